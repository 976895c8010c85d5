// The inner loops of the quick ETC search: the vector paths give what the
// portable ones give for every input, and the portable ones give what the
// error they stand for says.
#include "codecs/ETCEncodeKernels.h"
#include "codecs/ETCTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace moxtexture::etc;

namespace
{

// One half-block as the kernels take it. Every array is filled for all eight texels, whatever
// count says, so a test may raise count to 8 without refilling anything.
struct HalfInput
{
    // Channel first, texel second, so the eight values of one channel lie side by side.
    int lanes[3][8];
    // Weighted sums as Luma returns them, on the same scale as baseLuma, so the two can be
    // subtracted directly.
    int luma[8];
    int base[3];
    int baseLuma;
    // Only the first count texels take part; results past them are not compared.
    int count;
};

// The weighted sum stays undivided: integer luma loses nothing here, and a difference of two sums
// is the weighted sum of the channel differences.
int Luma(int r, int g, int b)
{
    return kLumaWeights[0] * r + kLumaWeights[1] * g + kLumaWeights[2] * b;
}

// Texels around a base colour, from flat to wild, with saturated channels often
// enough that clamping paints are common; count 1 to 8.
HalfInput RandomHalf(std::mt19937& rng)
{
    HalfInput h;
    // A power of two from 1 to 256. Texels lie within spread of the base on either side: a spread
    // of 1 gives offsets of -1, 0 or 1, while 256 can reach either end of the range from any base.
    const int spread = 1 << (rng() % 9);
    for (int c = 0; c < 3; ++c)
    {
        // One channel in eight starts at 0 and one in eight at 255, besides the random values that
        // happen to land there.
        const int pick = int(rng() % 8);
        h.base[c] = pick == 0 ? 0 : pick == 1 ? 255 : int(rng() % 256);
    }
    for (int i = 0; i < 8; ++i)
    {
        for (int c = 0; c < 3; ++c)
            h.lanes[c][i] = std::min(255, std::max(0, h.base[c] + int(rng() % (2 * spread + 1)) - spread));
        // Taken from the clamped channels, so luma and lanes always describe the same texel.
        h.luma[i] = Luma(h.lanes[0][i], h.lanes[1][i], h.lanes[2][i]);
    }
    h.baseLuma = Luma(h.base[0], h.base[1], h.base[2]);
    // About three halves in four are full; the rest draw 1 to 8, which covers the short counts a
    // vector loop could get wrong.
    h.count = rng() % 4 == 0 ? 1 + int(rng() % 8) : 8;
    return h;
}

// The four paints of one modifier table: the same modifier is added to all three channels, then
// each channel is clamped alone. A modifier of 10 on a base channel of 250 paints 255, not 260,
// which is where the luma model and the true error part.
void Paints(const int base[3], int table, int paint[4][3])
{
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            paint[k][c] = std::min(255, std::max(0, base[c] + kModifiers[table][k]));
}

// The reference error the kernels are held to: weighted squared differences, summed over the
// channels. Each product is formed in int and is never negative, so the cast to unsigned loses
// nothing.
uint32_t TexelError(const HalfInput& h, int i, const int paint[3])
{
    uint32_t e = 0;
    for (int c = 0; c < 3; ++c)
        e += uint32_t(kLumaWeights[c] * (paint[c] - h.lanes[c][i]) * (paint[c] - h.lanes[c][i]));
    return e;
}

} // namespace

// Three kernels are run in turn on each random half: the choice of table, the luma terms with
// their indices, and the search over clamped paints.
TEST(EtcEncodeKernels, VectorPathsMatchThePortableOnes)
{
    // The generator and its seed are fixed, so the round number in a failure message leads back to
    // the same input on the next run.
    std::mt19937 rng(44);
    for (int round = 0; round < 20000; ++round)
    {
        const HalfInput h = RandomHalf(rng);
        // The portable choice is handed to both LumaTerms calls below, so they are compared on the
        // same table.
        const int table = ChooseTableByLumaPortable(h.luma, h.baseLuma, h.count);
        ASSERT_EQ(ChooseTableByLuma(h.luma, h.baseLuma, h.count), table) << "round " << round;

        uint8_t portable[8], fast[8];
        const int32_t terms = LumaTermsPortable(h.luma, h.baseLuma, h.count, table, portable);
        ASSERT_EQ(LumaTerms(h.luma, h.baseLuma, h.count, table, fast), terms) << "round " << round;
        // Only count bytes are compared: the arrays start uninitialised, and entries past count
        // need not agree.
        ASSERT_EQ(0, std::memcmp(portable, fast, size_t(h.count))) << "round " << round;

        int paint[4][3];
        // This table is drawn afresh instead of reusing the chosen one, so paints are also tried
        // that suit the texels badly or clamp.
        Paints(h.base, int(rng() % 8), paint);
        const uint32_t error =
            BestSignedPaintsPortable(h.lanes, h.luma, h.baseLuma, h.count, paint, portable);
        ASSERT_EQ(BestSignedPaints(h.lanes, h.luma, h.baseLuma, h.count, paint, fast), error)
            << "round " << round;
        ASSERT_EQ(0, std::memcmp(portable, fast, size_t(h.count))) << "round " << round;
    }
}

// Every table weighed exactly, clamping included: the vector path gives the
// portable one's errors and indices for every set of allowed modifiers the
// encoder passes (either sign, all four, punch-through's three), and the
// portable one gives the best allowed paint by the error it stands for.
TEST(EtcEncodeKernels, TableErrorsVectorMatchesPortableAndExact)
{
    std::mt19937 rng(91);
    for (int round = 0; round < 40000; ++round)
    {
        const HalfInput h = RandomHalf(rng);
        // Picks which modifiers the texels may use; bit k of a mask allows modifier k. Kind 0
        // allows one sign by luma, 0x3 for indices 0 and 1 or 0xC for 2 and 3. Kind 1 allows all
        // four, kind 2 draws a mask per texel from 1 to 15 so that it is never empty, and kind 3
        // is 0xB, which leaves out index 2.
        const int kind = int(rng() % 4);
        const bool punchThrough = kind == 3;
        uint8_t allowed[8];
        for (int i = 0; i < 8; ++i)
            allowed[i] = kind == 0 ? (h.luma[i] < h.baseLuma ? 0xC : 0x3) : kind == 1 ? 0xF : kind == 2 ? uint8_t(1 + rng() % 15) : 0xB;
        uint32_t portable[8], fast[8];
        // Texel first, table second: the kernel reports a best index for each texel under each of
        // the eight tables.
        uint8_t portableIndex[8][8], fastIndex[8][8];
        TableErrorsPortable(h.lanes, h.count, h.base, allowed, punchThrough, portable, portableIndex);
        TableErrors(h.lanes, h.count, h.base, allowed, punchThrough, fast, fastIndex);
        for (int t = 0; t < 8; ++t)
        {
            ASSERT_EQ(fast[t], portable[t]) << "round " << round << " table " << t;
            int paint[4][3];
            Paints(h.base, t, paint);
            // In punch-through blocks index 0 paints the unmodified base. Index 2 stands for
            // transparency and is not in the 0xB mask, so the colour given to it here is never
            // weighed.
            if (punchThrough)
                for (int c = 0; c < 3; ++c)
                    paint[0][c] = paint[2][c] = h.base[c];
            uint32_t sum = 0;
            for (int i = 0; i < h.count; ++i)
            {
                ASSERT_EQ(fastIndex[i][t], portableIndex[i][t]) << "round " << round << " table " << t;
                const int k = portableIndex[i][t];
                ASSERT_TRUE(allowed[i] >> k & 1);
                const uint32_t e = TexelError(h, i, paint[k]);
                for (int other = 0; other < 4; ++other)
                    if (allowed[i] >> other & 1)
                    {
                        const uint32_t o = TexelError(h, i, paint[other]);
                        // The reported index must be the lowest among equals. When two modifiers
                        // clamp to the same colour their errors tie, and both paths have to settle
                        // on the smaller index or the blocks they lead to would differ.
                        ASSERT_TRUE(o > e || (o == e && other >= k)) << "round " << round;
                    }
                sum += e;
            }
            ASSERT_EQ(portable[t], sum) << "round " << round;
        }
    }
}

// The paint search of the T and H modes: vector and portable paths agree, and
// give the nearest allowed paint of every counted texel by the error itself.
TEST(EtcEncodeKernels, NearestPaintsVectorMatchesPortableAndExact)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round)
    {
        int texels[16][3], paint[4][3];
        // Ordinary channels run from 0 to spread, 256 being cut to 255, and a third of them jump
        // to 0 or 255. Small spreads thus give dark, nearly flat blocks with a few extreme values
        // among them.
        const int spread = 1 << (rng() % 9);
        for (auto& t : texels)
            for (int& c : t)
                c = rng() % 3 == 0 ? int(rng() % 2) * 255 : std::min(255, int(rng() % (spread + 1)));
        for (auto& k : paint)
            for (int& c : k)
                c = int(rng() % 256);
        // Bit p set means texel p counts. The random third may hold any pattern, even 0, where the
        // error must be 0 and every index 2.
        const uint16_t counted = rng() % 3 == 0 ? uint16_t(rng()) : uint16_t(0xFFFF);
        // All four paints half the time, 0xB a quarter, otherwise a random mask. Adding 1 keeps
        // the mask from being empty, since a counted texel needs at least one paint to choose.
        const unsigned allowed = rng() % 2 ? 0xFu : rng() % 2 ? 0xBu : 1u + unsigned(rng() % 15);
        BlockLanes lanes;
        PrepareBlockLanes(texels, lanes);
        uint8_t portable[16], fast[16];
        const uint32_t error = NearestPaintsPortable(lanes, counted, allowed, paint, portable);
        ASSERT_EQ(NearestPaints(lanes, counted, allowed, paint, fast), error) << "round " << round;
        // Indices are optional: a null pointer must still give the same error.
        ASSERT_EQ(NearestPaints(lanes, counted, allowed, paint, nullptr), error) << "round " << round;
        // All 16 bytes can be compared here, because uncounted texels get a fixed index too.
        ASSERT_EQ(0, std::memcmp(portable, fast, sizeof(fast))) << "round " << round;
        uint32_t sum = 0;
        for (int p = 0; p < 16; ++p)
        {
            if (!(counted >> p & 1))
            {
                // An uncounted texel is given index 2 and adds nothing to the error.
                ASSERT_EQ(portable[p], 2);
                continue;
            }
            uint32_t least = std::numeric_limits<uint32_t>::max();
            int which = -1;
            for (int k = 0; k < 4; ++k)
            {
                if (!(allowed >> k & 1))
                    continue;
                uint32_t e = 0;
                for (int c = 0; c < 3; ++c)
                    e += uint32_t(kLumaWeights[c] * (paint[k][c] - texels[p][c]) * (paint[k][c] - texels[p][c]));
                // Strictly less, so the first of equal paints stays: the lowest-index rule the
                // kernels must follow.
                if (e < least)
                {
                    least = e;
                    which = k;
                }
            }
            ASSERT_EQ(portable[p], which) << "round " << round;
            sum += least;
        }
        ASSERT_EQ(error, sum) << "round " << round;

        // The same through paint costs: one table per allowed paint, the
        // least of them, and its error.
        PaintCosts least{}, portableLeast{};
        bool first = true;
        for (int k = 0; k < 4; ++k)
        {
            if (!(allowed >> k & 1))
                continue;
            PaintCosts fastCosts, portableCosts;
            // The paint's index goes in with its colour, because the table records it in the low
            // two bits of each cost; the last check of this round reads it back.
            PaintCostsOf(lanes, paint[k], k, fastCosts);
            PaintCostsOfPortable(lanes, paint[k], k, portableCosts);
            ASSERT_EQ(0, std::memcmp(fastCosts.cost, portableCosts.cost, sizeof(fastCosts.cost))) << "round " << round;
            // Both running minima may start from the fast table, as it has just been shown equal
            // to the portable one.
            if (first)
                least = portableLeast = fastCosts;
            else
            {
                // The output is also the first input: the merge has to work in place.
                LeastCosts(least, fastCosts, least);
                LeastCostsPortable(portableLeast, portableCosts, portableLeast);
            }
            first = false;
        }
        ASSERT_EQ(0, std::memcmp(least.cost, portableLeast.cost, sizeof(least.cost))) << "round " << round;
        // The sum must equal the plain error, so the index bits carried in each cost may not leak
        // into it.
        ASSERT_EQ(CostsError(lanes, counted, least), error) << "round " << round;
        if (allowed == 0xF)
        {
            // One colour's costs kept, the other's paints weighed on the way.
            PaintCosts kept, extra;
            PaintCostsOf(lanes, paint[0], 0, kept);
            PaintCostsOf(lanes, paint[1], 1, extra);
            // Paints 2 and 3 with their own indices. Together with the tables of paints 0 and 1
            // they make up all four, which is why this part runs only when every paint is allowed
            // and can expect the same error.
            const int k[2] = {2, 3};
            ASSERT_EQ(LeastCostsError(lanes, counted, kept, &extra, paint + 2, k, 2), error) << "round " << round;
            ASSERT_EQ(LeastCostsErrorPortable(lanes, counted, kept, &extra, paint + 2, k, 2), error) << "round " << round;
            PaintCosts keptBoth;
            LeastCosts(kept, extra, keptBoth);
            // The same search with the two tables merged beforehand and none passed as the second.
            ASSERT_EQ(LeastCostsError(lanes, counted, keptBoth, nullptr, paint + 2, k, 2), error) << "round " << round;
        }
        ASSERT_EQ(CostsErrorPortable(lanes, counted, least), error) << "round " << round;
        for (int p = 0; p < 16; ++p)
            if (counted >> p & 1)
            {
                // The low two bits name the winning paint. They must agree with the direct search
                // on ties as well.
                ASSERT_EQ(least.cost[p] & 3, portable[p]) << "round " << round;
            }
    }
}

// Planar channels: vector and portable paths give the weighted squared error
// of the decoded plane, clamping included.
TEST(EtcEncodeKernels, PlanarErrorVectorMatchesPortableAndExact)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 20000; ++round)
    {
        int16_t values[16];
        for (int16_t& v : values)
            v = int16_t(rng() % 4 == 0 ? int(rng() % 2) * 255 : int(rng() % 256));
        const int o = int(rng() % 256), h = int(rng() % 256), v = int(rng() % 256);
        const int weight = kLumaWeights[rng() % 3];
        uint32_t sum = 0;
        for (int p = 0; p < 16; ++p)
        {
            const int x = p & 3, y = p >> 2;
            // Texels run row by row here, x along h and y along v. With o = 10, h = 20, v = 30,
            // texel 6 has x = 2, y = 1 and gives (20 + 20 + 40 + 2) >> 2 = 20. With o = 255 and h
            // = v = 0, texel 15 comes to -127 and clamps to 0.
            const int decoded = std::min(255, std::max(0, (x * (h - o) + y * (v - o) + 4 * o + 2) >> 2));
            sum += uint32_t(weight * (decoded - values[p]) * (decoded - values[p]));
        }
        ASSERT_EQ(PlanarErrorPortable(values, o, h, v, weight), sum) << "round " << round;
        ASSERT_EQ(PlanarError(values, o, h, v, weight), sum) << "round " << round;
    }
}

// Where no paint clamps, the luma model's terms give the exact weighted error of
// its table's best modifiers, and its table is the best of those that do not
// clamp, but for the model's rounding of luma to 1/32 of a level.
TEST(EtcEncodeKernels, LumaModelIsExactWithoutClamping)
{
    std::mt19937 rng(7);
    // Counts the rounds that got past the clamping test below, so the closing check can tell that
    // enough of them were really compared.
    int checked = 0;
    for (int round = 0; round < 20000 && checked < 2000; ++round)
    {
        HalfInput h = RandomHalf(rng);
        h.count = 8;
        // Only the base moves; the texels stay where they were. An old base of 255 becomes 70 + 23
        // = 93 while its texels remain near 255, so baseLuma has to be taken again.
        for (int c = 0; c < 3; ++c)
            h.base[c] = 70 + h.base[c] % 116; // 70 to 185: tables 0 to 5 never clamp
        h.baseLuma = Luma(h.base[0], h.base[1], h.base[2]);
        // The distance from the base to the nearer end of the range, over all channels. A base of
        // 70, 120, 185 has a headroom of 70, and a table whose entry 1 is no larger cannot clamp.
        const int headroom =
            std::min({h.base[0], h.base[1], h.base[2], 255 - h.base[0], 255 - h.base[1], 255 - h.base[2]});
        const int table = ChooseTableByLumaPortable(h.luma, h.baseLuma, 8);
        if (kModifiers[table][1] > headroom)
            continue;
        uint32_t bestExact = std::numeric_limits<uint32_t>::max();
        // Stops at the first table that does not fit, relying on the modifiers growing with the
        // table number.
        for (int t = 0; t < 8 && kModifiers[t][1] <= headroom; ++t)
        {
            int paint[4][3];
            Paints(h.base, t, paint);
            uint32_t sum = 0;
            for (int i = 0; i < 8; ++i)
            {
                uint32_t e = std::numeric_limits<uint32_t>::max();
                for (int k = 0; k < 4; ++k)
                    e = std::min(e, TexelError(h, i, paint[k]));
                sum += e;
            }
            bestExact = std::min(bestExact, sum);
        }
        int paint[4][3];
        Paints(h.base, table, paint);
        uint8_t index[8];
        int64_t atBase = 0;
        for (int i = 0; i < 8; ++i)
            atBase += TexelError(h, i, h.base);
        // Expanding the square splits the error into the part at the base and the terms that
        // depend on the modifier, which need only luma. Per unit of weight, a texel 3 above the
        // base has 9 at the base; a modifier of 2 adds 4 - 12 = -8 and leaves 1, the square of 3 -
        // 2. The terms can be negative, hence the signed sum.
        const int64_t error = atBase + LumaTermsPortable(h.luma, h.baseLuma, 8, table, index);
        uint32_t fromIndices = 0;
        for (int i = 0; i < 8; ++i)
            fromIndices += TexelError(h, i, paint[index[i]]);
        ASSERT_EQ(error, int64_t(fromIndices)) << "round " << round;
        // The model sees luma in 1/32 of a level: its table may miss the best by
        // that rounding alone.
        EXPECT_LE(double(error), double(bestExact) * 1.01 + 8 * 1024) << "round " << round;
        ++checked;
    }
    EXPECT_EQ(checked, 2000);
}

TEST(EtcEncodeKernels, TexelLevels)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float texel[4];
        int expected[4];
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.5f, 0.25f}, {0, 255, 128, 64}},          // 127.5 and 63.75 round up
        {{nan, inf, -inf, -0.0f}, {0, 255, 0, 0}},               // non-finite values
        {{-3.0f, 7.0f, 0.5f / 255, 1.5f / 255}, {0, 255, 1, 2}}, // outside the range; halves
        {{0.49f / 255, 254.5f / 255, 254.49f / 255, 1e-30f}, {0, 255, 254, 0}},
    };
    for (const Case& c : cases)
    {
        int portable[4], fast[4];
        TexelToBytesPortable(c.texel, portable);
        TexelToBytes(c.texel, fast);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(portable[k], c.expected[k]) << "channel " << k << " of " << c.texel[k];
            EXPECT_EQ(fast[k], portable[k]) << "channel " << k << " of " << c.texel[k];
        }
    }
    // Every level's own value, and the points between levels.
    std::mt19937 rng(3);
    // The first 256 rounds put the same level in all four channels; the rest draw each channel
    // between -0.1 and 1.1, so both ends of the clamp are reached.
    for (int i = 0; i < 100000; ++i)
    {
        float texel[4];
        for (float& v : texel)
            v = i < 256 ? float(i) / 255.0f : std::uniform_real_distribution<float>(-0.1f, 1.1f)(rng);
        int portable[4], fast[4];
        TexelToBytesPortable(texel, portable);
        TexelToBytes(texel, fast);
        ASSERT_EQ(0, std::memcmp(portable, fast, sizeof(portable))) << texel[0];
        if (i < 256)
        {
            // One channel is enough: all four hold the same value in these rounds, and the fast
            // path has just been matched to the portable one.
            ASSERT_EQ(portable[0], i);
        }
    }
}

// Equal results cannot tell which path ran, so this pins the build itself: vectorised exactly when
// the compiler defines __SSE2__.
TEST(EtcEncodeKernels, BuildReportsItsPath)
{
#if defined(__SSE2__)
    EXPECT_TRUE(EncodeKernelsAreVectorised());
#else
    EXPECT_FALSE(EncodeKernelsAreVectorised());
#endif
}
