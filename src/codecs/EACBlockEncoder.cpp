/*
 * Searches for the EAC base, multiplier and modifier table that reproduce 16 values with the least
 * squared error. For each table it fits a multiplier to the spread of the values and a base to
 * their middle, then tries neighbours of both within the reach the effort allows. Candidates go
 * through the same palette and error functions that finally produce the indices, so the stored
 * indices belong to the palette that was scored.
 */
#include "codecs/EACBlockEncoder.h"

#include "codecs/ETCTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace moxtexture
{
namespace etc
{
namespace
{

struct Range
{
    // The base and multiplier limits bound what the search may write, and the value limits are
    // where decoded results are clamped.
    int baseLow, baseHigh, multLow, valueLow, valueHigh;
    int start; // added to base * 8 by the 11-bit kinds
    int baseScale;
};

Range RangeOf(EACKind kind)
{
    switch (kind)
    {
    case EACKind::Alpha8:
        // A zero multiplier is left alone: it makes every texel the base.
        return {0, 255, 1, 0, 255, 0, 1};
    case EACKind::Unsigned11:
        return {0, 255, 0, 0, 2047, 4, 8};
    case EACKind::Signed11:
        // -128 reads as -127, so it is never written.
        return {-127, 127, 0, -1023, 1023, 0, 8};
    }
    return {0, 255, 1, 0, 255, 0, 1};
}

// The values the eight indices give, as the decoder computes them.
void Palette(const Range& r, int base, int mult, int table, int out[8])
{
    const int start = base * r.baseScale + r.start;
    for (int i = 0; i < 8; ++i)
    {
        const int m = kEACModifiers[table][i];
        // For the 11-bit kinds a zero multiplier stands for one eighth.
        const int step = r.baseScale == 1 ? m * mult : (mult ? m * mult * 8 : m);
        out[i] = std::min(r.valueHigh, std::max(r.valueLow, start + step));
    }
}

// With indices given, all 16 are filled and the limit is ignored. Without them, the sum stops once
// it reaches the limit, since that candidate can no longer win. Differences stay within 2047, so
// the total fits 32 bits.
uint32_t PaletteError(const int palette[8], const int values[16], uint32_t limit, uint8_t* indices)
{
    uint32_t total = 0;
    for (int p = 0; p < 16; ++p)
    {
        uint32_t best = 0xFFFFFFFFu;
        int bestIndex = 0;
        for (int i = 0; i < 8; ++i)
        {
            const int d = palette[i] - values[p];
            const uint32_t e = uint32_t(d * d);
            if (e < best)
            {
                best = e;
                bestIndex = i;
            }
        }
        total += best;
        if (indices)
            indices[p] = uint8_t(bestIndex);
        else if (total >= limit)
            return total;
    }
    return total;
}

struct Choice
{
    uint32_t error = 0xFFFFFFFFu;
    int base = 0, mult = 0, table = 0;
};

} // namespace

uint64_t EncodeEACBlock(const int values[16], EACKind kind, int effort)
{
    const Range r = RangeOf(kind);
    int low = values[0], high = values[0];
    for (int p = 1; p < 16; ++p)
    {
        low = std::min(low, values[p]);
        high = std::max(high, values[p]);
    }
    // Neighbourhoods of the fitted multiplier and base: each effort's set holds the
    // lower one's, so a higher effort never finds a worse block.
    const int multReach = effort >= 100 ? 2 : effort >= 40 ? 1 : 0;
    const int baseReach = effort >= 100 ? 3 : effort >= 40 ? 1 : 0;

    Choice best;
    const double middle = 0.5 * (low + high);
    for (int t = 0; t < 16 && best.error; ++t)
    {
        const int minMod = kEACModifiers[t][3], maxMod = kEACModifiers[t][7];
        const double unit = r.baseScale == 1 ? 1.0 : 8.0;
        // Matches the table's span to the span of the values. For 8-bit values from 10 to 68 and
        // extreme modifiers -15 and 14, the multiplier is 58 / 29 = 2 and the base below is 39 + 1
        // = 40, which reaches 40 - 30 = 10 and 40 + 28 = 68.
        int fitMult = int(std::lround((high - low) / ((maxMod - minMod) * unit)));
        fitMult = std::min(15, std::max(r.multLow, fitMult));
        for (int dm = -multReach; dm <= multReach; ++dm)
        {
            const int mult = fitMult + dm;
            // Multipliers out of range are skipped, while bases are clamped. A clamped base may
            // repeat a candidate, which the strict comparison below then ignores.
            if (mult < r.multLow || mult > 15)
                continue;
            const double step = r.baseScale == 1 ? mult : (mult ? mult * 8.0 : 1.0);
            const double centre = middle - 0.5 * (minMod + maxMod) * step - r.start;
            const int fitBase = int(std::lround(centre / r.baseScale));
            for (int db = -baseReach; db <= baseReach; ++db)
            {
                const int base = std::min(r.baseHigh, std::max(r.baseLow, fitBase + db));
                int palette[8];
                Palette(r, base, mult, t, palette);
                const uint32_t e = PaletteError(palette, values, best.error, nullptr);
                if (e < best.error)
                {
                    best.error = e;
                    best.base = base;
                    best.mult = mult;
                    best.table = t;
                }
            }
        }
    }

    int palette[8];
    uint8_t indices[16];
    Palette(r, best.base, best.mult, best.table, palette);
    PaletteError(palette, values, 0xFFFFFFFFu, indices);
    // The cast stores a signed base as two's complement, so -127 becomes 0x81.
    uint64_t block =
        uint64_t(uint8_t(best.base)) << 56 | uint64_t(best.mult) << 52 | uint64_t(best.table) << 48;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Values arrive row by row but indices are stored column by column, the first in bits
            // 47 to 45. The texel at x = 1, y = 0 has k = 4 and shift 33.
            const unsigned k = unsigned(x * 4 + y);
            block |= uint64_t(indices[y * 4 + x]) << (45 - 3 * k);
        }
    return block;
}

} // namespace etc
} // namespace moxtexture
