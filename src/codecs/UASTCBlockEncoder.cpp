/*
 * Turns 16 RGBA texels into one packed block by fitting a line segment through their colours. A
 * block of one colour is packed at once; others are loaded into a Work, which fixes the channels,
 * their error weights and the endpoint table. A Candidate then passes through the principal-axis
 * fit, an optional least-squares refit and optional one-step endpoint moves. Each stage quantises
 * or shifts endpoints as table indices and has chooseWeights pick weights and measure the error,
 * so candidates are compared by decoded result.
 */
#include "codecs/UASTCBlockEncoder.h"

#include "codecs/UASTCBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace moxtexture
{

namespace
{

constexpr unsigned kWeightBits = 4; // modes 0, 10 and 15 alike
constexpr unsigned kMaxWeight = (1u << kWeightBits) - 1;

/// The values of one endpoint range, sorted by their unquantised value.
struct EndpointRange
{
    // value is the decoded endpoint that the search compares; tq and bits are the two parts that
    // the packed block stores for it.
    struct Entry
    {
        uint8_t value, tq, bits;
    };
    std::vector<Entry> entries;
    // Maps an 8-bit value to an index into entries, not to an endpoint value. The largest range
    // has 256 entries, so an index fits a byte.
    uint8_t nearest[256];

    EndpointRange(unsigned tq, unsigned bits)
    {
        // Without a trit or quint part (tq 0) one pass over the plain bits remains: (0, 8) gives
        // 256 entries, (3, 4) gives 3 * 16 = 48.
        const unsigned levels = tq ? tq : 1;
        for (unsigned t = 0; t < levels; ++t)
            for (unsigned m = 0; m < (1u << bits); ++m)
                entries.push_back({UnquantiseASTCEndpoint(tq, bits, t, m), uint8_t(t), uint8_t(m)});
        // Sorting makes neighbouring indices neighbouring values, which nudge relies on when it
        // steps an index by one.
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.value < b.value; });
        for (unsigned v = 0; v < 256; ++v)
        {
            unsigned best = 0;
            // The strict comparison settles a tie on the lower index, hence the smaller value.
            for (unsigned i = 1; i < entries.size(); ++i)
                if (std::abs(int(entries[i].value) - int(v)) < std::abs(int(entries[best].value) - int(v)))
                    best = i;
            nearest[v] = uint8_t(best);
        }
    }
};

const EndpointRange& rangeOf(unsigned mode)
{
    // Built once, on first use, and kept until exit, so a Work may hold a pointer to one. A mode
    // other than 0 or 10 gets the mode 15 table.
    static const EndpointRange mode0(3, 6), mode10(3, 4), mode15(0, 8);
    return mode == 0 ? mode0 : mode == 10 ? mode10 : mode15;
}

// The ASTC 16-bit interpolation, rounded to 8 bits as the decoder (astcenc) does.
uint8_t interpolate(uint8_t lo, uint8_t hi, unsigned w)
{
    // Repeating the byte multiplies it by 257, so 255 becomes 65535. With lo 0, hi 255 and w 32, v
    // is 32768 and the result 128; w 0 returns lo and w 64 returns hi.
    const unsigned l = unsigned(lo) << 8 | lo, h = unsigned(hi) << 8 | hi;
    const unsigned v = (l * (64 - w) + h * w + 32) >> 6;
    return uint8_t((v * 255 + 32767) / 65535);
}

/// One block in the working channels of its mode: red, green, blue (mode 0),
/// red, green, blue, alpha (mode 10) or luminance, alpha (mode 15).
struct Work
{
    unsigned mode = 0;
    unsigned comps = 3;
    float texels[16][4] = {};
    unsigned channelWeight[4] = {1, 1, 1, 1}; // luminance stands for three channels
    const EndpointRange* range = nullptr;
};

/// A candidate: endpoint indices into the range, weights and their error.
struct Candidate
{
    unsigned lo[4] = {}, hi[4] = {};
    uint8_t weights[16] = {};
    double error = 0;
};

// Sums squared differences between the decoded colour at weight w and the source texel, each
// scaled by its channel's weight.
double texelError(const Work& work, const Candidate& c, unsigned texel, unsigned w)
{
    double e = 0;
    for (unsigned k = 0; k < work.comps; ++k)
    {
        const double d =
            double(interpolate(work.range->entries[c.lo[k]].value, work.range->entries[c.hi[k]].value,
                               UnquantiseUASTCWeight(kWeightBits, w))) -
            work.texels[texel][k];
        e += d * d * work.channelWeight[k];
    }
    return e;
}

// Weights by projection onto the quantised endpoints, then the better of the
// neighbouring weights by the error the decoder will see.
void chooseWeights(const Work& work, Candidate& c)
{
    float lo[4], dir[4], len2 = 0;
    for (unsigned k = 0; k < work.comps; ++k)
    {
        lo[k] = work.range->entries[c.lo[k]].value;
        dir[k] = float(work.range->entries[c.hi[k]].value) - lo[k];
        // Channel weights enter both the length and the dot product below, so the projection
        // minimises the same weighted error that texelError measures.
        len2 += dir[k] * dir[k] * float(work.channelWeight[k]);
    }
    c.error = 0;
    for (unsigned i = 0; i < 16; ++i)
    {
        float t = 0;
        // Equal endpoints leave no direction to project on; t stays 0 and the division by zero is
        // avoided.
        if (len2 > 0)
        {
            for (unsigned k = 0; k < work.comps; ++k)
                t += (work.texels[i][k] - lo[k]) * dir[k] * float(work.channelWeight[k]);
            t /= len2;
        }
        const int guess = int(std::lround(std::min(std::max(t, 0.0f), 1.0f) * float(kMaxWeight)));
        double best = 1e30;
        // Rounding in the weight and colour interpolation can make a neighbour beat the projected
        // guess. The bounds keep w within 0 to 15, so a guess of 15 tries only 14 and 15.
        for (int w = std::max(guess - 1, 0); w <= std::min(guess + 1, int(kMaxWeight)); ++w)
        {
            const double e = texelError(work, c, i, unsigned(w));
            if (e < best)
            {
                best = e;
                c.weights[i] = uint8_t(w);
            }
        }
        c.error += best;
    }
}

void quantiseEndpoints(const Work& work, const float lo[4], const float hi[4], Candidate& c)
{
    for (unsigned k = 0; k < work.comps; ++k)
    {
        // Fitted endpoints can lie outside the byte range; clamping before rounding keeps the
        // lookup inside nearest.
        c.lo[k] = work.range->nearest[unsigned(std::lround(std::min(std::max(lo[k], 0.0f), 255.0f)))];
        c.hi[k] = work.range->nearest[unsigned(std::lround(std::min(std::max(hi[k], 0.0f), 255.0f)))];
    }
    chooseWeights(work, c);
}

Candidate principalAxis(const Work& work)
{
    float mean[4] = {};
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned k = 0; k < work.comps; ++k)
            mean[k] += work.texels[i][k] / 16.0f;
    float cov[4][4] = {};
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned a = 0; a < work.comps; ++a)
            for (unsigned b = 0; b < work.comps; ++b)
                cov[a][b] += (work.texels[i][a] - mean[a]) * (work.texels[i][b] - mean[b]);
    float axis[4] = {1, 1, 1, 1};
    // Power iteration: repeated multiplication by the covariance turns the axis towards the
    // direction of greatest spread. Dividing by the largest component keeps the numbers bounded,
    // and a zero product leaves the axis as it was.
    for (unsigned iter = 0; iter < 8; ++iter)
    {
        float next[4] = {}, norm = 0;
        for (unsigned a = 0; a < work.comps; ++a)
        {
            for (unsigned b = 0; b < work.comps; ++b)
                next[a] += cov[a][b] * axis[b];
            norm = std::max(norm, std::fabs(next[a]));
        }
        if (norm <= 0)
            break;
        for (unsigned a = 0; a < work.comps; ++a)
            axis[a] = next[a] / norm;
    }
    float tmin = 0, tmax = 0, len2 = 0;
    for (unsigned k = 0; k < work.comps; ++k)
        len2 += axis[k] * axis[k];
    for (unsigned i = 0; i < 16; ++i)
    {
        float t = 0;
        for (unsigned k = 0; k < work.comps; ++k)
            t += (work.texels[i][k] - mean[k]) * axis[k];
        // len2 is at least 1, since the axis is either all ones or scaled so that its largest
        // component has magnitude 1.
        t /= len2;
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
    }
    float lo[4], hi[4];
    for (unsigned k = 0; k < work.comps; ++k)
    {
        lo[k] = mean[k] + tmin * axis[k];
        hi[k] = mean[k] + tmax * axis[k];
    }
    Candidate c;
    quantiseEndpoints(work, lo, hi, c);
    return c;
}

// Endpoints refitted by least squares to the chosen weights.
Candidate refine(const Work& work, const Candidate& from)
{
    double aa = 0, ab = 0, bb = 0, ax[4] = {}, bx[4] = {};
    for (unsigned i = 0; i < 16; ++i)
    {
        // b is the share of the high endpoint and a that of the low one; these sums form the
        // normal equations of a two-unknown fit, solved separately for each channel.
        const double b = UnquantiseUASTCWeight(kWeightBits, from.weights[i]) / 64.0, a = 1.0 - b;
        aa += a * a;
        ab += a * b;
        bb += b * b;
        for (unsigned k = 0; k < work.comps; ++k)
        {
            ax[k] += a * work.texels[i][k];
            bx[k] += b * work.texels[i][k];
        }
    }
    const double det = aa * bb - ab * ab;
    // Sixteen equal weights make the determinant zero: the texels then can't tell the two
    // endpoints apart, so the candidate is returned unchanged.
    if (std::fabs(det) < 1e-9)
        return from;
    float lo[4], hi[4];
    for (unsigned k = 0; k < work.comps; ++k)
    {
        lo[k] = float((bb * ax[k] - ab * bx[k]) / det);
        hi[k] = float((aa * bx[k] - ab * ax[k]) / det);
    }
    Candidate c;
    quantiseEndpoints(work, lo, hi, c);
    // Quantising and clamping can undo the gain of the exact solution, so the refit must prove a
    // lower error.
    return c.error < from.error ? c : from;
}

// Greedy search: an accepted move becomes the base for the trials after it, and weights are chosen
// anew for each trial. Four channels cost up to 16 calls of chooseWeights per pass.
void nudge(const Work& work, Candidate& best)
{
    const int last = int(work.range->entries.size()) - 1;
    for (unsigned k = 0; k < work.comps; ++k)
        for (unsigned end = 0; end < 2; ++end)
            for (int step : {-1, 1})
            {
                Candidate c = best;
                unsigned& index = end ? c.hi[k] : c.lo[k];
                const int moved = int(index) + step;
                if (moved < 0 || moved > last)
                    continue;
                index = unsigned(moved);
                chooseWeights(work, c);
                if (c.error < best.error)
                    best = c;
            }
}

} // namespace

void EncodeUASTCBlock(const uint8_t rgba[64], unsigned searchDepth, uint8_t out[16], bool perceptual)
{
    SUASTCBlock block;
    bool solid = true, grey = true, opaque = true;
    for (unsigned i = 0; i < 16; ++i)
    {
        const uint8_t* p = rgba + 4 * i;
        solid = solid && std::memcmp(p, rgba, 4) == 0;
        grey = grey && p[0] == p[1] && p[1] == p[2];
        opaque = opaque && p[3] == 255;
    }
    if (solid)
    {
        block.mode = kUASTCSolidMode;
        std::memcpy(block.solid, rgba, 4);
        PackUASTCBlock(block, out);
        return;
    }

    Work work;
    // Grey is tested first, so a grey block takes mode 15 whether or not it is opaque, and ignores
    // perceptual below.
    work.mode = grey ? 15 : opaque ? 0 : 10;
    work.comps = grey ? 2 : opaque ? 3 : 4;
    work.range = &rangeOf(work.mode);
    if (grey)
        work.channelWeight[0] = 3;
    else if (perceptual)
    {
        static const unsigned perceptualWeight[4] = {3, 6, 1, 10};
        std::copy(perceptualWeight, perceptualWeight + 4, work.channelWeight);
    }
    for (unsigned i = 0; i < 16; ++i)
    {
        const uint8_t* p = rgba + 4 * i;
        if (grey)
        {
            work.texels[i][0] = p[0];
            work.texels[i][1] = p[3];
        }
        else
            for (unsigned k = 0; k < work.comps; ++k)
                work.texels[i][k] = p[k];
    }

    // Level 0 is the quickest: the principal-axis endpoints as they quantise.
    Candidate best = searchDepth == 0 ? principalAxis(work) : refine(work, principalAxis(work));
    // The test for depths below 2 also stops the unsigned subtraction from wrapping at 0, which
    // would otherwise yield three passes.
    const unsigned passes = searchDepth < 2 ? 0 : std::min(searchDepth - 1, 3u);
    for (unsigned pass = 0; pass < passes; ++pass)
        nudge(work, best);

    // Texel 0 is the anchor: its weight's top bit is implied zero.
    if (best.weights[0] > kMaxWeight / 2)
    {
        // Swapping the ends and mirroring the weights together keeps each texel at its place on
        // the segment: a first weight of 11 becomes 4, within the 0 to 7 that three bits hold.
        std::swap(best.lo, best.hi);
        for (uint8_t& w : best.weights)
            w = uint8_t(kMaxWeight - w);
    }

    block.mode = int(work.mode);
    for (unsigned k = 0; k < work.comps; ++k)
    {
        const EndpointRange::Entry& lo = work.range->entries[best.lo[k]];
        const EndpointRange::Entry& hi = work.range->entries[best.hi[k]];
        // Endpoints are stored in low, high pairs per channel, so in mode 15 luminance fills slots
        // 0 and 1 and alpha 2 and 3.
        block.tq[2 * k] = lo.tq;
        block.bits[2 * k] = lo.bits;
        block.tq[2 * k + 1] = hi.tq;
        block.bits[2 * k + 1] = hi.bits;
    }
    std::memcpy(block.weights[0], best.weights, 16);
    PackUASTCBlock(block, out);
}

} // namespace moxtexture
