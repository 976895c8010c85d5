/*
 * Checks the optimise phase from its small helpers up to whole runs on several threads. Within a
 * pass the blocks of a band are visited in an interleaved order and stamped. The stamps decide in
 * later passes whether a block is worth refining again, since it is left alone when its neighbours
 * have not changed after its own last refinement. Neighbouring bands keep in step through two
 * integers per band, whose final values setup.run leaves in lastTops. Repeatability is checked by
 * comparing byte snapshots of the regions.
 */
#include "support/AmtcOptimise.h"

#include "codecs/AMTCOptimisePhase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using codectest::AmtcRegions;
using codectest::OptimiseSetup;

namespace
{

// A fixed function of the position, so each run sees the same image. Alpha is 0 wherever x + y is
// a multiple of 7, which mixes transparent pixels in.
void Noisy(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(x * 13 + y * 7);
    px[1] = uint8_t((x * y * 5) ^ 0x5A);
    px[2] = uint8_t(200 - x * 3 - y * 9);
    px[3] = uint8_t((x + y) % 7 == 0 ? 0 : 255);
}

// Positions first to end - 1 are mapped one at a time, so the result is the full visiting order of
// the range.
std::vector<uint32_t> Order(uint32_t first, uint32_t end)
{
    std::vector<uint32_t> order;
    for (uint32_t u = first; u < end; ++u)
        order.push_back(InterleavedIndex(u, first, end));
    return order;
}

// What the phase leaves behind: every block's choice, pairs and stamps.
std::vector<uint8_t> Snapshot(AmtcRegions& regions)
{
    std::vector<uint8_t> bytes;
    for (const RegionStats& r : regions.stats)
    {
        // Fields are copied singly, not as whole records: StartStats points into a region's own
        // memory and would differ between two equal runs.
        auto put = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        put(&r.ChosenMode, sizeof(r.ChosenMode));
        put(&r.LastChangePass, sizeof(r.LastChangePass));
        put(&r.LastOptimisedPass, sizeof(r.LastOptimisedPass));
        for (const ModeReps& m : r.Modes)
        {
            put(&m.Mode, 1);
            put(&m.NumRepPairs, 1);
            // All pair slots are taken, including those past NumRepPairs, so leftovers there have
            // to match as well.
            for (const RepPair& p : m.RepPairs)
            {
                put(p.ColourA, 4);
                put(p.ColourB, 4);
                put(&p.Error, sizeof(p.Error));
                put(&p.OwnError, sizeof(p.OwnError));
                put(&p.HEVariation, sizeof(p.HEVariation));
            }
        }
    }
    return bytes;
}

} // namespace

TEST(AmtcOptimisePhase, InterleavedVisitingOrder)
{
    // The first and last index keep their places and the ones between are exchanged in pairs: 0,
    // then 2 1, 4 3, 6 5, then 7. With an odd count one index is left over before the last and
    // stays put, as 5 does in 0 .. 7.
    struct Case
    {
        uint32_t first, end;
        std::vector<uint32_t> order;
    } cases[] = {
        {0, 8, {0, 2, 1, 4, 3, 6, 5, 7}},
        {0, 7, {0, 2, 1, 4, 3, 5, 6}},
        {2, 6, {2, 4, 3, 5}},
        {0, 4, {0, 2, 1, 3}}, // columns of 4 blocks
        {0, 5, {0, 2, 1, 3, 4}}, // columns of 5 blocks
        {0, 2, {0, 1}},
        {0, 3, {0, 1, 2}},
        {0, 1, {0}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Order(k.first, k.end), k.order) << k.first << ".." << k.end;
}

TEST(AmtcOptimisePhase, Stamps)
{
    // The cases fit 10 * pass + 1 + 3 * r + c, where r and c are 0 for an even and 1 for an odd
    // index, and 2 for the last index when the end or width is odd. Row 7, column 3 in pass 2
    // gives 20 + 1 + 3 + 1 = 25, and row 6, column 4 in pass 1 gives 10 + 1 + 6 + 2 = 19. Zero is
    // left to mean never stamped.
    struct Case
    {
        uint32_t pass, row, column, endRow, blocksWide, stamp;
    } cases[] = {
        {0, 0, 0, 8, 4, 1},  {0, 1, 0, 8, 4, 4},  {0, 1, 1, 8, 4, 5},  {2, 7, 3, 8, 4, 25},
        {1, 6, 4, 7, 5, 19}, // last row of an odd band end, last column of an odd width
        {1, 5, 4, 7, 4, 14}, {0, 2, 3, 7, 5, 2},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OptimiseStamp(k.pass, k.row, k.column, k.endRow, k.blocksWide), k.stamp)
            << k.pass << " " << k.row << "," << k.column;
}

TEST(AmtcOptimisePhase, PassThresholdRoundsHalfAwayFromZero)
{
    // The quotient is rounded but the product is cut off, which is why 1.5 ends as 1.
    EXPECT_EQ(PassThreshold(10, 4, 0.5f), 1);     // 2.5 -> 3 -> 1.5 -> 1
    EXPECT_EQ(PassThreshold(9, 4, 1.0f), 2);      // 2.25 -> 2
    EXPECT_EQ(PassThreshold(1000, 3, 0.001f), 0); // 333 x 0.001
    EXPECT_EQ(PassThreshold(7000, 2, 0.2f), 700);
}

TEST(AmtcOptimisePhase, GatingByTheNeighboursChanges)
{
    AmtcRegions regions(4, 1, 16, 16, Noisy);
    OptimiseSetup setup(regions, 2);
    for (RegionStats& r : regions.stats)
        r.LastChangePass = 3, r.LastOptimisedPass = 5;
    EXPECT_FALSE(BlockNeedsRefining(&setup.job, 1, 1, 0));
    // The same stamps with only the pass changed: pass 1 refines the block regardless of its
    // neighbours.
    EXPECT_TRUE(BlockNeedsRefining(&setup.job, 1, 1, 1));
    regions.at(0, 2).LastChangePass = 5; // a diagonal neighbour changed at the same stamp
    EXPECT_TRUE(BlockNeedsRefining(&setup.job, 1, 1, 0));
    // The neighbours of (2, 2) are rows 1 to 3 and columns 1 to 3, so the change at (0, 2) does
    // not reach it.
    EXPECT_FALSE(BlockNeedsRefining(&setup.job, 2, 2, 0));
    EXPECT_FALSE(BlockNeedsRefining(&setup.job, 2, 3, 0));
    regions.at(1, 0).LastChangePass = 9; // wraps: block (2, 3) touches (1, 0)
    EXPECT_TRUE(BlockNeedsRefining(&setup.job, 2, 3, 0));
    regions.at(2, 2).LastChangePass = 9; // the block's own change does not count
    EXPECT_FALSE(BlockNeedsRefining(&setup.job, 2, 2, 0));
}

TEST(AmtcOptimisePhase, BlockLeftAloneKeepsItsRecord)
{
    AmtcRegions regions(4, 1, 16, 16, Noisy);
    OptimiseSetup setup(regions, 3);
    setup.run({0, 4});
    // Stamps of the last pass are 21 and above: pretend nothing changed since.
    for (RegionStats& r : regions.stats)
        r.LastChangePass = 0;
    // Taken after LastChangePass is cleared, because the snapshot includes that field.
    const std::vector<uint8_t> before = Snapshot(regions);
    setup.passes[1].ParamsChanged = 0;
    setup.passes[2].ParamsChanged = 0;
    setup.job.NumPasses = 3;
    // Fresh integers: a rerun of passes whose blocks are all gated off.
    setup.passes[0].ParamsChanged = 0;
    setup.run({0, 4});
    EXPECT_EQ(Snapshot(regions), before);
}

TEST(AmtcOptimisePhase, OneBlockRowRaisesOwnTopWithoutWaiting)
{
    AmtcRegions regions(4, 0, 32, 4, Noisy);
    OptimiseSetup setup(regions, 3);
    setup.run({0, 1});
    // A single band of one block row raises its first integer to the number of passes and leaves
    // the second at 0.
    EXPECT_EQ(setup.lastTops, (std::vector<int32_t>{3, 0}));
    for (const RegionStats& r : regions.stats)
        EXPECT_GT(r.LastOptimisedPass, 20u); // refined in the last pass (parameters changed in pass 1 only)
}

// Two and four bands over the same image: each split gives the same blocks on
// every run, and every block was refined.
TEST(AmtcOptimisePhase, BandSplitsAreRepeatable)
{
    // Width 32 at 4 bpp and width 64 at 2 bpp both give 8 x 8 blocks, so the bounds are the same
    // row numbers. Results are compared between runs of one split, never between splits.
    struct Case
    {
        uint32_t bpp;
        uint32_t width;
        std::vector<uint32_t> bounds;
    } cases[] = {
        {4, 32, {0, 4, 8}},
        {4, 32, {0, 2, 4, 6, 8}},
        {2, 64, {0, 4, 8}},
        {2, 64, {0, 2, 4, 6, 8}},
    };
    for (const Case& k : cases)
    {
        std::vector<uint8_t> first;
        for (int run = 0; run < 2; ++run)
        {
            AmtcRegions regions(k.bpp, 1, k.width, 32, Noisy);
            OptimiseSetup setup(regions, 3);
            setup.run(k.bounds);
            // Starting pairs carry the unmeasured error, so a smaller one proves that the chosen
            // pair was measured. The cast is there because ChosenModeReps takes a non-const
            // pointer.
            for (const RegionStats& r : regions.stats)
                ASSERT_LT(ChosenModeReps(const_cast<RegionStats*>(&r))->RepPairs[0].Error, AMTC_UNMEASURED_ERROR);
            const size_t n = k.bounds.size() - 1;
            for (size_t b = 0; b < n; ++b)
            {
                EXPECT_EQ(setup.lastTops[2 * b], 3);
                EXPECT_EQ(setup.lastTops[2 * b + 1], 3);
            }
            if (run == 0)
                first = Snapshot(regions);
            else
                EXPECT_EQ(Snapshot(regions), first) << k.bpp << " bpp, " << n << " bands";
        }
    }
}
