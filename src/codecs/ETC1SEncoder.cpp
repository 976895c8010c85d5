/*
 * Encodes RGBA images as ETC1S slices that share one endpoint codebook and one selector codebook.
 * EncodeETC1S cuts the images into 4x4 blocks and fits each alone, clusters the fitted endpoints,
 * chooses the selectors again for the shared endpoints and clusters those too. The vector of
 * blocks carries the state from step to step, so the steps can't be reordered. sliceSymbols then
 * turns each slice's codebook indices into symbols. These are collected and counted for the whole
 * set before any is written, because the Huffman tables come from the totals.
 */
#include "codecs/ETC1SEncoder.h"

#include "codecs/BasisLZEncoder.h"
#include "codecs/CodecJobs.h"
#include "codecs/ETCTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <queue>

namespace moxtexture
{

namespace
{

// Four 2-bit predictions fill the symbols 0 to 255, so this is the first value after them. It
// sizes the prediction alphabet; sliceSymbols never emits it.
constexpr uint32_t kPredRepeat = 256;
// The slices use no selector history, but decoders refuse a history of size 0
// and a run-length table without a used symbol: both are written minimal.
constexpr uint32_t kHistorySize = 1;
constexpr uint32_t kHistoryRunSymbols = 64;

struct Endpoint
{
    uint8_t rgb[3]; // 5 bits each
    // Row of etc::kModifiers, 0 to 7.
    uint8_t inten;
};

/// One block: its texels (RGB) and what the encoder chose for it.
struct Block
{
    uint8_t texels[16][3];
    uint8_t weight[3] = {1, 1, 1}; // what an error in each channel counts
    Endpoint own;                  // its own best endpoint
    uint8_t selector[16];          // 0-3: -b, -a, +a, +b
    // Indices into the two shared codebooks, meaningful only once EncodeETC1S has clustered the
    // blocks.
    uint32_t endpoint = 0, selectorEntry = 0;
};

// Selector s of table t as a modifier.
int modifier(unsigned inten, unsigned s)
{
    // Selectors run from darkest to brightest here, which is what lets the selector clustering
    // average them as plain numbers.
    static const unsigned column[4] = {3, 2, 0, 1}; // -b, -a, +a, +b in the table's +a, +b, -a, -b order
    return etc::kModifiers[inten][column[s]];
}

// Repeats the top three bits at the bottom so that the full range is reached: 0 gives 0, 16 gives
// 132 and 31 gives 255.
uint8_t expand5(unsigned v)
{
    return uint8_t((v << 3) | (v >> 2));
}

// The best selectors of a block for an endpoint; returns the squared error.
uint32_t chooseSelectors(const Block& b, const Endpoint& e, uint8_t selector[16])
{
    int base[3];
    for (unsigned c = 0; c < 3; ++c)
        base[c] = expand5(e.rgb[c]);
    // The four paints are worked out once per endpoint, clamped to 0..255, so the errors below are
    // measured on the clamped colours.
    int value[4][3];
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned c = 0; c < 3; ++c)
            value[s][c] = std::min(255, std::max(0, base[c] + modifier(e.inten, s)));
    // Cannot overflow: with weights summing to 10 a texel costs at most 10 x 255^2 = 650250, and
    // sixteen of them about 10.4 million.
    uint32_t total = 0;
    for (unsigned t = 0; t < 16; ++t)
    {
        uint32_t best = ~0u;
        for (unsigned s = 0; s < 4; ++s)
        {
            uint32_t err = 0;
            for (unsigned c = 0; c < 3; ++c)
            {
                const int d = value[s][c] - b.texels[t][c];
                err += uint32_t(d * d) * b.weight[c];
            }
            // The strict comparison keeps the lowest selector on a tie, for instance when clamping
            // makes two paints equal.
            if (err < best)
            {
                best = err;
                selector[t] = uint8_t(s);
            }
        }
        total += best;
    }
    return total;
}

// The block's own endpoint: every table with colours around its mean.
void searchBlock(Block& b)
{
    float mean[3] = {0, 0, 0};
    for (unsigned t = 0; t < 16; ++t)
        for (unsigned c = 0; c < 3; ++c)
            mean[c] += b.texels[t][c] / 16.0f;
    int centre[3];
    // Scales the mean to 5 bits: a mean of 100 gives 12.16, so the search is centred on 12.
    for (unsigned c = 0; c < 3; ++c)
        centre[c] = int(std::lround(mean[c] * 31.0f / 255.0f));
    uint32_t best = ~0u;
    // Scratch space: chooseSelectors overwrites its output on every trial, so the best selectors
    // so far have to live elsewhere, in the block.
    uint8_t selector[16];
    // Eight tables times 27 colours make 216 trials per block.
    for (unsigned inten = 0; inten < 8; ++inten)
        for (int dr = -1; dr <= 1; ++dr)
            for (int dg = -1; dg <= 1; ++dg)
                for (int db = -1; db <= 1; ++db)
                {
                    // Clamping at 0 and 31 can repeat a colour already tried; a repeat has an
                    // equal error and so never replaces the first.
                    Endpoint e{{uint8_t(std::min(31, std::max(0, centre[0] + dr))),
                                uint8_t(std::min(31, std::max(0, centre[1] + dg))),
                                uint8_t(std::min(31, std::max(0, centre[2] + db)))},
                               uint8_t(inten)};
                    const uint32_t err = chooseSelectors(b, e, selector);
                    if (err < best)
                    {
                        best = err;
                        b.own = e;
                        std::memcpy(b.selector, selector, 16);
                    }
                }
}

/// Splits points (dims floats each) into at most k clusters: the cluster of
/// largest squared error is split at its mean along its widest axis until k
/// are reached or none can be split. Returns each point's cluster and the
/// clusters' means.
std::vector<uint32_t> cluster(const std::vector<float>& points, unsigned dims, unsigned k,
                              std::vector<std::vector<float>>& means)
{
    const size_t n = points.size() / dims;
    struct Cluster
    {
        std::vector<uint32_t> members;
        std::vector<float> mean;
        double error = 0;
        unsigned axis = 0;
    };
    // Fills in the mean, the total squared error and the widest axis from the members. It divides
    // by the member count, so the cluster must not be empty.
    auto measure = [&points, dims](Cluster& c)
    {
        c.mean.assign(dims, 0.0f);
        for (uint32_t m : c.members)
            for (unsigned d = 0; d < dims; ++d)
                c.mean[d] += points[size_t(m) * dims + d];
        for (float& v : c.mean)
            v /= float(c.members.size());
        std::vector<double> variance(dims, 0.0);
        for (uint32_t m : c.members)
            for (unsigned d = 0; d < dims; ++d)
            {
                const double v = points[size_t(m) * dims + d] - c.mean[d];
                variance[d] += v * v;
            }
        c.error = 0;
        for (unsigned d = 0; d < dims; ++d)
        {
            c.error += variance[d];
            // Starts from axis 0 of a fresh cluster and moves only to a strictly larger variance,
            // so the lowest axis wins a tie.
            if (variance[d] > variance[c.axis])
                c.axis = d;
        }
    };
    std::vector<Cluster> clusters(1);
    clusters[0].members.resize(n);
    for (size_t i = 0; i < n; ++i)
        clusters[0].members[i] = uint32_t(i);
    measure(clusters[0]);
    using Item = std::pair<double, size_t>;
    // Holds error and cluster index, largest error first. A cluster is popped before its halves
    // are pushed, so no entry describes a cluster that has since changed.
    std::priority_queue<Item> queue;
    queue.push({clusters[0].error, 0});
    while (clusters.size() < k && !queue.empty())
    {
        const size_t c = queue.top().second;
        queue.pop();
        // The top has the largest error, so if it is zero the remaining clusters are made of
        // identical points too and more splitting would gain nothing.
        if (clusters[c].error <= 0)
            break;
        Cluster low, high;
        const unsigned axis = clusters[c].axis;
        // Points on the mean go low. Values 1, 2 and 6 on the axis have the mean 3 and split into
        // {1, 2} and {6}.
        for (uint32_t m : clusters[c].members)
            (points[size_t(m) * dims + axis] <= clusters[c].mean[axis] ? low : high).members.push_back(m);
        // Float rounding of the mean can put all members on one side. The cluster was already
        // popped and is not queued again, so the loop still ends.
        if (low.members.empty() || high.members.empty())
            continue; // cannot be split; leave it
        measure(low);
        measure(high);
        // The low half takes over the old index and the high half goes to the end, so the indices
        // of other queued clusters stay valid.
        clusters[c] = std::move(low);
        clusters.push_back(std::move(high));
        queue.push({clusters[c].error, c});
        queue.push({clusters.back().error, clusters.size() - 1});
    }
    std::vector<uint32_t> of(n, 0);
    // The caller passes the same vector for both codebooks, so the earlier means have to go.
    means.clear();
    for (size_t c = 0; c < clusters.size(); ++c)
    {
        // Each point sits in exactly one cluster, and its number is that cluster's position in
        // means.
        for (uint32_t m : clusters[c].members)
            of[m] = uint32_t(c);
        means.push_back(clusters[c].mean);
    }
    return of;
}

unsigned colourModel(unsigned previous)
{
    // Picks the table from the previous value of the channel: 0 to 9, 10 to 21, or 22 to 31.
    return previous <= 9 ? 0 : previous <= 21 ? 1 : 2;
}

// Writes each endpoint as differences from the one before it, in two passes: the first collects
// symbols, the second writes them with codes built from their counts.
void encodeEndpoints(const std::vector<Endpoint>& endpoints, SETC1SOutput& out)
{
    struct Symbol
    {
        unsigned model; // 0-2 colour, 3 intensity
        uint32_t value;
    };
    std::vector<Symbol> symbols;
    std::vector<uint32_t> counts[4] = {std::vector<uint32_t>(32, 0), std::vector<uint32_t>(32, 0),
                                       std::vector<uint32_t>(32, 0), std::vector<uint32_t>(8, 0)};
    // Starting predictors for the first endpoint. A decoder must start from the same values, or
    // the whole codebook comes out shifted.
    unsigned prevInten = 0, prev[3] = {16, 16, 16};
    for (const Endpoint& e : endpoints)
    {
        // Differences wrap modulo 8, so three bits are enough: going from 6 to 1 stores 3, since 6
        // + 3 = 9 wraps to 1.
        symbols.push_back({3, (e.inten - prevInten) & 7u});
        prevInten = e.inten;
        for (unsigned c = 0; c < 3; ++c)
        {
            // Wraps modulo 32: going from 30 to 2 stores 4. The model depends on the value before
            // the update below, the only one a decoder knows at this point.
            symbols.push_back({colourModel(prev[c]), (e.rgb[c] - prev[c]) & 31u});
            prev[c] = e.rgb[c];
        }
    }
    for (const Symbol& s : symbols)
        ++counts[s.model][s.value];
    const BasisLZHuffmanEncoder models[4] = {
        BasisLZHuffmanEncoder(counts[0]), BasisLZHuffmanEncoder(counts[1]), BasisLZHuffmanEncoder(counts[2]),
        BasisLZHuffmanEncoder(counts[3])};
    BasisLZBitWriter w;
    // The tables go out in model order, three colour and then intensity, ahead of the symbols that
    // need them.
    for (const BasisLZHuffmanEncoder& m : models)
        m.writeTable(w);
    w.put(0, 1); // colour endpoints
    for (const Symbol& s : symbols)
        models[s.model].write(w, s.value);
    out.endpoints = w.bytes();
}

void encodeSelectors(const std::vector<std::array<uint8_t, 16>>& selectors, SETC1SOutput& out)
{
    BasisLZBitWriter w;
    w.put(0, 2); // reserved
    w.put(1, 1); // stored raw
    // One byte per row with the leftmost texel in the lowest two bits: selectors 0, 1, 2, 3 give 0
    // + 4 + 32 + 192 = 228.
    for (const auto& s : selectors)
        for (unsigned y = 0; y < 4; ++y)
            w.put(uint32_t(s[y * 4] | s[y * 4 + 1] << 2 | s[y * 4 + 2] << 4 | s[y * 4 + 3] << 6), 8);
    out.selectors = w.bytes();
}

/// The references of one slice, in decoding order.
struct SliceSymbols
{
    std::vector<std::pair<unsigned, uint32_t>> items; // 0 prediction, 1 delta, 2 selector
};

// Works in two passes because the prediction symbol of a 2x2 group precedes its blocks and
// includes the row below, so all predictions must be known before the first item is emitted.
SliceSymbols sliceSymbols(const std::vector<Block>& blocks, size_t first, uint32_t bx, uint32_t by,
                          uint32_t endpointCount)
{
    std::vector<uint32_t> pred(size_t(bx) * by, 0), delta(size_t(bx) * by, 0);
    // The last block in raster order. It carries over from the end of one row to the start of the
    // next, where a delta is still taken from it.
    uint32_t prev = 0;
    for (uint32_t y = 0; y < by; ++y)
        for (uint32_t x = 0; x < bx; ++x)
        {
            const size_t i = size_t(y) * bx + x;
            const uint32_t e = blocks[first + i].endpoint;
            // At x = 0 the previous block is the end of the row above, not a left neighbour, hence
            // the test on x.
            if (x > 0 && e == prev)
                pred[i] = 0;
            else if (y > 0 && e == blocks[first + i - bx].endpoint)
                pred[i] = 1;
            else if (x > 0 && y > 0 && e == blocks[first + i - bx - 1].endpoint)
                pred[i] = 2;
            else
            {
                pred[i] = 3;
                // Adding the count first keeps the unsigned subtraction from wrapping below zero:
                // from 5 to 2 among 10 endpoints gives 7.
                delta[i] = (e + endpointCount - prev) % endpointCount;
            }
            prev = e;
        }
    SliceSymbols out;
    for (uint32_t y = 0; y < by; ++y)
        for (uint32_t x = 0; x < bx; ++x)
        {
            const size_t i = size_t(y) * bx + x;
            if ((x & 1) == 0 && (y & 1) == 0)
            {
                uint32_t sym = 0;
                for (unsigned k = 0; k < 4; ++k)
                {
                    const uint32_t gx = x + (k & 1), gy = y + (k >> 1);
                    // Groups on the right or bottom edge may lack blocks, whose two bits stay 0. A
                    // full group predicted 3, 0, 1, 2 gives 3 + 0 + 16 + 128 = 147.
                    if (gx < bx && gy < by)
                        sym |= pred[size_t(gy) * bx + gx] << (2 * k);
                }
                out.items.push_back({0, sym});
            }
            // Within a block the delta comes before the selector, and only prediction 3 has one.
            if (pred[i] == 3)
                out.items.push_back({1, delta[i]});
            out.items.push_back({2, blocks[first + i].selectorEntry});
        }
    return out;
}

} // namespace

unsigned ETC1SClusters(LumakitCompressorQuality quality)
{
    static const unsigned levels[4] = {1, 64, 128, 255};
    if (quality == LCQ_VeryHigh)
        return 16128;
    // The cast to unsigned turns a negative quality into a large number, so it takes the fallback
    // as well.
    const unsigned level = unsigned(quality) < 4 ? levels[quality] : levels[LCQ_Normal];
    const double f = double(level - 1) / 254.0;
    return unsigned(std::lround(64 + 8000 * f * f));
}

// Returns false for no images, for an image with a zero side and when memory runs out. Each rgba
// pointer must give width x height x 4 readable bytes.
bool EncodeETC1S(const std::vector<SETC1SImage>& images, bool withAlpha, unsigned clusters, unsigned threads,
                 SETC1SOutput& out, bool perceptual)
{
    try
    {
        // Blocks of every slice, RGB then alpha of each image, edges repeated.
        std::vector<Block> blocks;
        struct SliceRange
        {
            size_t first;
            uint32_t bx, by;
        };
        // With alpha, even positions are colour slices and odd ones alpha slices; the final loop
        // relies on this order.
        std::vector<SliceRange> slices;
        for (const SETC1SImage& image : images)
            for (unsigned kind = 0; kind < (withAlpha ? 2u : 1u); ++kind)
            {
                if (image.width == 0 || image.height == 0)
                    return false;
                // Rounds up to whole blocks: a width of 5 takes 2.
                const uint32_t bx = (image.width + 3) / 4, by = (image.height + 3) / 4;
                slices.push_back({blocks.size(), bx, by});
                for (uint32_t y = 0; y < by; ++y)
                    for (uint32_t x = 0; x < bx; ++x)
                    {
                        Block b{};
                        // Colours of sRGB sources are measured as the eye sees them;
                        // an alpha slice's three channels are one value.
                        if (perceptual && kind == 0)
                        {
                            b.weight[0] = 3;
                            b.weight[1] = 6;
                            b.weight[2] = 1;
                        }
                        for (unsigned t = 0; t < 16; ++t)
                        {
                            // Texels past the edge take the last column or row: at width 5, the
                            // second block's columns 4 to 7 all read column 4.
                            const uint32_t sx = std::min(x * 4 + t % 4, image.width - 1);
                            const uint32_t sy = std::min(y * 4 + t / 4, image.height - 1);
                            // The offset is computed in 64 bits because the texel count times 4
                            // can exceed 32 bits.
                            const uint8_t* p = image.rgba + (uint64_t(sy) * image.width + sx) * 4;
                            for (unsigned c = 0; c < 3; ++c)
                                b.texels[t][c] = kind ? p[3] : p[c];
                        }
                        blocks.push_back(b);
                    }
            }
        if (blocks.empty())
            return false;
        // Each call touches only its own block, so the threads need no lock.
        parallelFor(blocks.size(), threads, [&blocks](size_t i) { searchBlock(blocks[i]); });

        // Endpoint codebook.
        const unsigned k = std::max(1u, std::min<unsigned>(clusters, 16128u));
        // The colour axes are stretched by the root of their weight, so that
        // distances there are the measured errors.
        float scale[3] = {1.0f, 1.0f, 1.0f};
        if (perceptual)
        {
            scale[0] = std::sqrt(3.0f);
            scale[1] = std::sqrt(6.0f);
        }
        std::vector<float> points(blocks.size() * 4);
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            for (unsigned c = 0; c < 3; ++c)
                points[i * 4 + c] = blocks[i].own.rgb[c] * scale[c];
            // One table step counts as 2 units, a squared distance of 4, against 1 for an
            // unweighted colour step.
            points[i * 4 + 3] = blocks[i].own.inten * 2.0f;
        }
        std::vector<std::vector<float>> means;
        const std::vector<uint32_t> endpointOf = cluster(points, 4, k, means);
        std::vector<Endpoint> endpoints(means.size());
        for (size_t c = 0; c < means.size(); ++c)
        {
            // Divides the stretch out again before rounding; without that, red and green would
            // come out too bright when perceptual is set.
            for (unsigned ch = 0; ch < 3; ++ch)
                endpoints[c].rgb[ch] =
                    uint8_t(std::min(31L, std::max(0L, std::lround(means[c][ch] / scale[ch]))));
            endpoints[c].inten = uint8_t(std::min(7L, std::max(0L, std::lround(means[c][3] / 2.0f))));
        }
        parallelFor(blocks.size(), threads,
                    [&](size_t i)
                    {
                        blocks[i].endpoint = endpointOf[i];
                        // Replaces the selectors searchBlock stored, which belonged to the block's
                        // own endpoint and may not suit the shared one.
                        chooseSelectors(blocks[i], endpoints[endpointOf[i]], blocks[i].selector);
                    });

        // Selector codebook.
        std::vector<float> rows(blocks.size() * 16);
        for (size_t i = 0; i < blocks.size(); ++i)
            for (unsigned t = 0; t < 16; ++t)
                rows[i * 16 + t] = blocks[i].selector[t];
        const std::vector<uint32_t> selectorOf = cluster(rows, 16, k, means);
        std::vector<std::array<uint8_t, 16>> selectors(means.size());
        // A mean selector of 1.6 becomes 2. The entry may match none of its members exactly.
        for (size_t c = 0; c < means.size(); ++c)
            for (unsigned t = 0; t < 16; ++t)
                selectors[c][t] = uint8_t(std::min(3L, std::max(0L, std::lround(means[c][t]))));
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].selectorEntry = selectorOf[i];

        // Reset only now, so a failure before this point leaves the caller's output as it was.
        out = SETC1SOutput();
        out.endpointCount = uint32_t(endpoints.size());
        out.selectorCount = uint32_t(selectors.size());
        encodeEndpoints(endpoints, out);
        encodeSelectors(selectors, out);

        // Slice tables from the references of every slice, then the slices.
        std::vector<SliceSymbols> symbols;
        // The selector alphabet: the codebook entries, the history entries,
        // then the history run code.
        std::vector<uint32_t> counts[4] = {std::vector<uint32_t>(kPredRepeat + 1, 0),
                                           std::vector<uint32_t>(out.endpointCount, 0),
                                           std::vector<uint32_t>(out.selectorCount + kHistorySize + 1, 0),
                                           std::vector<uint32_t>(kHistoryRunSymbols, 0)};
        counts[3][0] = 1;
        // The counts cover every slice because all slices share one set of tables.
        for (const SliceRange& s : slices)
        {
            symbols.push_back(sliceSymbols(blocks, s.first, s.bx, s.by, out.endpointCount));
            // The item's kind is also the index of its table, so the kinds and the order of counts
            // must stay in step.
            for (const auto& item : symbols.back().items)
                ++counts[item.first][item.second];
        }
        const BasisLZHuffmanEncoder models[4] = {
            BasisLZHuffmanEncoder(counts[0]), BasisLZHuffmanEncoder(counts[1]),
            BasisLZHuffmanEncoder(counts[2]), BasisLZHuffmanEncoder(counts[3])};
        BasisLZBitWriter t;
        for (const BasisLZHuffmanEncoder& m : models)
            m.writeTable(t);
        t.put(kHistorySize, 13);
        out.tables = t.bytes();
        // Symbols are in the order of the slices, so with alpha the parity of s tells colour from
        // alpha: 0 and 1 belong to the first image, 2 and 3 to the second.
        for (size_t s = 0; s < symbols.size(); ++s)
        {
            BasisLZBitWriter w;
            for (const auto& item : symbols[s].items)
                models[item.first].write(w, item.second);
            std::vector<uint8_t> bytes = w.bytes();
            if (bytes.empty())
                bytes.push_back(0); // a slice is never empty
            (withAlpha && s % 2 ? out.alpha : out.rgb).push_back(std::move(bytes));
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // Memory may run out after the reset above, so on false the output can be partly filled.
        return false;
    }
}

} // namespace moxtexture
