/*
 * Plain C++ versions of the encoder's inner loops, which the inline functions in the header fall
 * back on without SSE2 and must match bit for bit, ties included. One group fits a half-block of
 * up to eight texels to a base colour and a modifier table. The other weighs whole blocks:
 * PrepareBlockLanes lays the texels out, PaintCostsOfPortable prices a paint against them,
 * LeastCostsPortable merges prices and CostsErrorPortable turns the result into an error. A change
 * to rounding or tie-breaking here has to be made in the vector path too.
 */
#include "codecs/ETCEncodeKernels.h"

#include <algorithm>
#include <cmath>

namespace moxtexture
{
namespace etc
{

int ChooseTableByLumaPortable(const int luma[8], int baseLuma, int count)
{
    using kernel_detail::kLumaTables;
    int32_t cost[8];
    for (int t = 0; t < 8; ++t)
    {
        const kernel_detail::LumaTable& table = kLumaTables[t];
        cost[t] = 0;
        for (int i = 0; i < count; ++i)
        {
            const int difference = luma[i] - baseLuma;
            // Plain division truncates towards zero, so negatives are handled apart: -1 gives -(32
            // / 32) = -1 and -33 gives -(64 / 32) = -2, as a shift right by 5 would.
            const int delta = difference >= 0 ? difference / 32 : -((31 - difference) / 32); // floored
            const int a = delta < 0 ? -delta : delta;
            const int d = a - (a > table.threshold ? table.large : table.small);
            // With 8-bit channels delta is at most 255 * 1024 / 32 = 8160 either way, so eight
            // squares stay within 32 bits.
            cost[t] += d * d;
        }
    }
    return kernel_detail::LeastOf(cost);
}

int32_t LumaTermsPortable(const int luma[8], int baseLuma, int count, int table, uint8_t index[8])
{
    const int small = kModifiers[table][0], large = kModifiers[table][1];
    // For magnitudes 2 and 8 this is 5120, where both terms below come to -16384; the tie goes to
    // the small one.
    const int threshold = 512 * (small + large); // where both magnitudes cost the same
    int32_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        const int d = luma[i] - baseLuma;
        const int a = d < 0 ? -d : d;
        const bool useLarge = a > threshold;
        // This is 1024 * (m - |D| / 1024)^2 without its D^2 / 1024 part, which is the same for all
        // tables. The sum is therefore often negative and only means something beside others for
        // the same texels and base.
        total += useLarge ? 1024 * large * large - 2 * large * a : 1024 * small * small - 2 * small * a;
        index[i] = uint8_t((d < 0 ? 2 : 0) | (useLarge ? 1 : 0));
    }
    return total;
}

uint32_t BestSignedPaintsPortable(const int lanes[3][8], const int luma[8], int baseLuma, int count,
                                  const int paint[4][3], uint8_t index[8])
{
    uint32_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        // A texel exactly as bright as the base takes the positive pair.
        const int side = luma[i] < baseLuma ? 2 : 0;
        uint32_t best = 0xFFFFFFFFu;
        for (int k = side; k < side + 2; ++k)
        {
            const int dr = paint[k][0] - lanes[0][i], dg = paint[k][1] - lanes[1][i],
                      db = paint[k][2] - lanes[2][i];
            const uint32_t e =
                uint32_t(kLumaWeights[0] * dr * dr + kLumaWeights[1] * dg * dg + kLumaWeights[2] * db * db);
            if (e < best)
            {
                best = e;
                index[i] = uint8_t(k);
            }
        }
        total += best;
    }
    return total;
}

void TableErrorsPortable(const int lanes[3][8], int count, const int base[3], const uint8_t allowed[8],
                         bool punchThrough, uint32_t error[8], uint8_t index[8][8])
{
    for (int t = 0; t < 8; ++t)
    {
        int paint[4][3];
        for (int k = 0; k < 4; ++k)
        {
            // Even indices lose their modifier with punch-through, so paint 0 is the base colour
            // itself.
            const int m = punchThrough && (k & 1) == 0 ? 0 : kModifiers[t][k];
            // Clamping can move the channels by different amounts, which is why the errors here
            // are measured per channel and not from luma.
            for (int c = 0; c < 3; ++c)
                paint[k][c] = std::min(255, std::max(0, base[c] + m));
        }
        uint32_t total = 0;
        for (int i = 0; i < count; ++i)
        {
            uint32_t least = 0xFFFFFFFFu;
            for (int k = 0; k < 4; ++k)
            {
                // A texel with no allowed bit would add 0xFFFFFFFF to the total and leave its
                // index unwritten, hence the need for at least one.
                if (!(allowed[i] >> k & 1))
                    continue;
                const int dr = paint[k][0] - lanes[0][i], dg = paint[k][1] - lanes[1][i],
                          db = paint[k][2] - lanes[2][i];
                const uint32_t e =
                    uint32_t(kLumaWeights[0] * dr * dr + kLumaWeights[1] * dg * dg + kLumaWeights[2] * db * db);
                if (e < least)
                {
                    least = e;
                    // Texel first, table second: the vector path stores one texel's eight choices
                    // in a single write.
                    index[i][t] = uint8_t(k);
                }
            }
            total += least;
        }
        error[t] = total;
    }
}

void PrepareBlockLanes(const int texels[16][3], BlockLanes& lanes)
{
    for (int p = 0; p < 16; ++p)
    {
        const int r = texels[p][0], g = texels[p][1], b = texels[p][2];
        // The vector path multiplies these by -109 and -122 times the paint, and blue by -74. As
        // 16 * 109 = 8 * 218, 48 * 122 = 8 * 732 and 8 * 74 carry the luma weights times 8, the
        // sum is -8D, the 4 * -2D of a paint cost. 48 * 255 = 12240 still fits a signed 16-bit
        // half.
        lanes.redGreen[p] = 16 * r | (48 * g) << 16;
        lanes.blue[p] = 8 * b;
        lanes.squares[p] = kLumaWeights[0] * r * r + kLumaWeights[1] * g * g + kLumaWeights[2] * b * b;
    }
}

uint32_t NearestPaintsPortable(const BlockLanes& lanes, uint16_t counted, unsigned allowed, const int paint[4][3],
                               uint8_t index[16])
{
    uint32_t total = 0;
    for (int p = 0; p < 16; ++p)
    {
        if (!(counted >> p & 1))
        {
            if (index)
                index[p] = 2;
            continue;
        }
        const int r = lanes.redGreen[p] & 0xFFFF, g = lanes.redGreen[p] >> 16, b = lanes.blue[p];
        // The divisions are exact and give back the 8-bit levels.
        const int texel[3] = {r / 16, g / 48, b / 8};
        uint32_t least = 0xFFFFFFFFu;
        for (int k = 0; k < 4; ++k)
        {
            if (!(allowed >> k & 1))
                continue;
            uint32_t e = 0;
            for (int c = 0; c < 3; ++c)
                e += uint32_t(kLumaWeights[c] * (paint[k][c] - texel[c]) * (paint[k][c] - texel[c]));
            if (e < least)
            {
                least = e;
                // index may be null when only the error is wanted.
                if (index)
                    index[p] = uint8_t(k);
            }
        }
        total += least;
    }
    return total;
}

void PaintCostsOfPortable(const BlockLanes& lanes, const int paint[3], int k, PaintCosts& out)
{
    const int q = kLumaWeights[0] * paint[0] * paint[0] + kLumaWeights[1] * paint[1] * paint[1] +
                  kLumaWeights[2] * paint[2] * paint[2];
    for (int p = 0; p < 16; ++p)
    {
        const int r = (lanes.redGreen[p] & 0xFFFF) / 16, g = (lanes.redGreen[p] >> 16) / 48, b = lanes.blue[p] / 8;
        const int d = kLumaWeights[0] * r * paint[0] + kLumaWeights[1] * g * paint[1] + kLumaWeights[2] * b * paint[2];
        // The factor 4 leaves the two low bits for k, so a plain minimum also settles ties: if
        // paints 1 and 3 both have Q - 2D = 10, they cost 41 and 43 and paint 1 wins.
        out.cost[p] = 4 * (q - 2 * d) + k;
    }
}

void LeastCostsPortable(const PaintCosts& a, const PaintCosts& b, PaintCosts& out)
{
    // Each entry depends only on its own position, so out may be a or b; LeastCostsErrorPortable
    // relies on that.
    for (int p = 0; p < 16; ++p)
        out.cost[p] = std::min(a.cost[p], b.cost[p]);
}

uint32_t CostsErrorPortable(const BlockLanes& lanes, uint16_t counted, const PaintCosts& costs)
{
    uint32_t total = 0;
    for (int p = 0; p < 16; ++p)
        if (counted >> p & 1)
        {
            // An arithmetic shift floors, as the vector path's does.
            const int32_t c = costs.cost[p];
            // Flooring strips the index: Q - 2D = -10 with k = 3 costs -37, and -((3 + 37) / 4)
            // gives -10 back, where truncation would give -9. Adding the texel's square sum
            // completes the squared distance.
            total += uint32_t(lanes.squares[p] + (c >= 0 ? c / 4 : -((3 - c) / 4)));
        }
    return total;
}

uint32_t PlanarErrorPortable(const int16_t values[16], int o, int h, int v, int weight)
{
    uint32_t sum = 0;
    for (int p = 0; p < 16; ++p)
    {
        const int x = p & 3, y = p >> 2;
        // With o = 10, h = 50 and v = 10, texel (3, 0) gives (120 + 40 + 2) >> 2 = 40. The 2
        // rounds to nearest, and the clamp follows the shift.
        const int d = std::min(255, std::max(0, (x * (h - o) + y * (v - o) + 4 * o + 2) >> 2)) - values[p];
        sum += uint32_t(d * d);
    }
    return uint32_t(weight) * sum;
}

uint32_t LeastCostsErrorPortable(const BlockLanes& lanes, uint16_t counted, const PaintCosts& kept,
                                 const PaintCosts* extra, const int paints[][3], const int k[], int count)
{
    // Works on a copy, so the caller can reuse kept for the next candidate colours.
    PaintCosts least = kept;
    if (extra)
        LeastCostsPortable(least, *extra, least);
    for (int j = 0; j < count; ++j)
    {
        PaintCosts costs;
        PaintCostsOfPortable(lanes, paints[j], k[j], costs);
        LeastCostsPortable(least, costs, least);
    }
    return CostsErrorPortable(lanes, counted, least);
}

void TexelToBytesPortable(const float texel[4], int out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        const float v = texel[c];
        if (std::isnan(v))
        {
            out[c] = 0;
            continue;
        }
        const float scaled = v * 255.0f;
        // Only values strictly between 0 and 255 reach the cast below. 0.5 scales to 127.5 and
        // becomes 128, and nothing can round past 255.
        if (!(scaled > 0.0f))
            out[c] = 0;
        else if (!(scaled < 255.0f))
            out[c] = 255;
        else
        {
            // The fraction of a float this small is exact.
            const int whole = int(scaled);
            out[c] = whole + (scaled - float(whole) >= 0.5f ? 1 : 0);
        }
    }
}

// Settled at compile time by the same macro that selects the header's vector paths.
bool EncodeKernelsAreVectorised()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

} // namespace etc
} // namespace moxtexture
