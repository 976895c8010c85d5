/*
 * Builds small images from pixel callbacks, runs the block statistics over them and checks the
 * record of a chosen block, plus one comparison over a whole photo crop. An AmtcRegions object
 * holds the image, the search parameters and one RegionStats per block; runAll has to come before
 * the records are read. Flat images give exact expected values, images with zero-alpha pixels show
 * which statistics leave such pixels out, and the photo shows that a record does not depend on the
 * order in which blocks are visited.
 */
#include "codecs/AMTCBlockStatistics.h"
#include "support/AmtcRegions.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using codectest::AmtcRegions;

namespace
{

typedef std::array<uint8_t, 4> Rgba;

void put(uint8_t* p, Rgba c)
{
    std::memcpy(p, c.data(), 4);
}

// Compares bytes, so two boxes match only when their floats are bit for bit the same; there is no
// tolerance.
bool sameStats(const StatsSet& a, const StatsSet& b)
{
    return std::memcmp(&a.Box, &b.Box, sizeof a.Box) == 0 && std::memcmp(a.Colour, b.Colour, 4) == 0 &&
           a.SingleColour == b.SingleColour;
}

// For a single colour the axes must be exactly the four channel directions, so Min and Max on axis
// k are both the plain value of channel k and the box has no extent.
void expectIdentitySingle(const StatsSet& s, Rgba colour, const char* what)
{
    EXPECT_EQ(s.SingleColour, 1) << what;
    for (int k = 0; k < 4; ++k)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.Box.Axes[k][c], k == c ? 1.0f : 0.0f) << what;
        EXPECT_EQ(s.Box.Min[k], float(colour[size_t(k)])) << what;
        EXPECT_EQ(s.Box.Max[k], float(colour[size_t(k)])) << what;
        EXPECT_EQ(s.Colour[k], colour[size_t(k)]) << what;
    }
}

} // namespace

TEST(AmtcBlockStatistics, OneColourWindow)
{
    const Rgba colour{90, 140, 30, 255};
    // The 32x16 image is 8x4 blocks at 4 bpp and 4x4 blocks at 2 bpp, so block (1, 1) exists at
    // both depths.
    for (uint32_t bpp : {4u, 2u})
    {
        AmtcRegions regions(bpp, 1, 32, 16, [&](uint32_t, uint32_t, uint8_t* p) { put(p, colour); });
        regions.runAll();
        const RegionStats& r = regions.at(1, 1);
        expectIdentitySingle(r.WindowStats, colour, "window");
        expectIdentitySingle(r.BlockStats, colour, "block");
        expectIdentitySingle(r.PunchThroughStats, colour, "punch-through");
        EXPECT_EQ(r.IsSingleColour, 1);
        EXPECT_EQ(r.IsGraphics, 1);
        // Every standard start is the colour twice.
        EXPECT_EQ(std::memcmp(r.Modes[0].RepPairs[0].ColourA, colour.data(), 4), 0);
        EXPECT_EQ(std::memcmp(r.Modes[0].RepPairs[0].ColourB, colour.data(), 4), 0);
        // The pair is filled in but not yet evaluated, so its error must still hold the marker
        // value.
        EXPECT_EQ(r.Modes[0].RepPairs[0].Error, AMTC_UNMEASURED_ERROR);
    }
}

TEST(AmtcBlockStatistics, TransparencyOfOwnAndWindowPixels)
{
    // 4 bpp, first generation. Block (1, 1) owns pixels (4..7, 4..7); its
    // window spans (2..10, 2..10).
    struct Case
    {
        const char* name;
        uint32_t bpp;
        int tx, ty; ///< the transparent pixel
        uint8_t hasTransparency;
    };
    // At 2 bpp a block is 8 pixels wide, so block (1, 1) owns (8..15, 4..7) and pixel (9, 5) is
    // its own. The flag must stay 0 even so.
    const Case cases[] = {
        {"own pixel", 4, 5, 5, 1},
        {"window pixel outside the block", 4, 9, 9, 0},
        {"2 bpp never has transparency", 2, 9, 5, 0},
    };
    for (const Case& c : cases)
    {
        AmtcRegions regions(c.bpp, 0, 32, 16,
                            [&](uint32_t x, uint32_t y, uint8_t* p)
                            {
                                put(p, int(x) == c.tx && int(y) == c.ty ? Rgba{255, 0, 0, 0}
                                                                        : Rgba{uint8_t(8 * x), uint8_t(8 * y), 60, 200});
                            });
        regions.runAll();
        const RegionStats& r = regions.at(1, 1);
        EXPECT_EQ(r.HasTransparency, c.hasTransparency) << c.name;
        // At 4 bpp the punch-through statistics must differ from the plain ones even when the only
        // transparent pixel lies outside the block: HasTransparency looks at own pixels, the
        // statistics at the window.
        if (c.bpp == 2)
            EXPECT_TRUE(sameStats(r.PunchThroughStats, r.WindowStats)) << c.name;
        else
            EXPECT_FALSE(sameStats(r.PunchThroughStats, r.WindowStats)) << c.name;
    }
}

// Columns 5 and 9 of the window (2..10, 2..10) are transparent, 18 of its 81 pixels. Their zero
// alpha pulls the plain window colour below 200, while the punch-through colour must stay at
// exactly 200.
TEST(AmtcBlockStatistics, FirstGenerationTransparentPixelsTakeTheMeanAlphaButStayOutOfTheBox)
{
    // Every fourth column transparent red; the rest a gradient at alpha 200.
    AmtcRegions regions(4, 0, 16, 16,
                        [](uint32_t x, uint32_t y, uint8_t* p)
                        {
                            put(p, x % 4 == 1 ? Rgba{255, 0, 0, 0}
                                              : Rgba{uint8_t(10 * x), uint8_t(12 * y), uint8_t(100 + x), 200});
                        });
    regions.runAll();
    RegionStats& r = regions.at(1, 1);
    EXPECT_EQ(r.PunchThroughStats.Colour[3], 200); // A* is 200 everywhere
    EXPECT_LT(r.WindowStats.Colour[3], 200);
    // The box holds exactly the non-transparent window pixels.
    OrientedBBox expected;
    // Starts from the axes already computed, so only the extents are checked here, not the choice
    // of axes. With the same axes and the same accumulating function, Min and Max can be compared
    // byte for byte.
    InitOrientedBBox(&expected, &r.PunchThroughStats.Box.Axes[0][0]);
    StatsScratch scratch;
    GatherWindow(regions.image.get(), &regions.params, 1, 1, &scratch);
    for (int i = 0; i < 81; ++i)
        if (scratch.WindowPixels[i][3] != 0)
            AddIColourToOrientedBBox(&expected, scratch.WindowPixels[i]);
    EXPECT_EQ(std::memcmp(expected.Min, r.PunchThroughStats.Box.Min, sizeof expected.Min), 0);
    EXPECT_EQ(std::memcmp(expected.Max, r.PunchThroughStats.Box.Max, sizeof expected.Max), 0);
}

TEST(AmtcBlockStatistics, AllInteriorTransparentGivesTheWindowColour)
{
    // Transparent everywhere but with colours: residuals exist, yet the
    // residual sets collapse onto the window's own colour.
    AmtcRegions regions(4, 0, 16, 16,
                        [](uint32_t x, uint32_t y, uint8_t* p) { put(p, Rgba{uint8_t(15 * x), uint8_t(9 * y), 40, 0}); });
    regions.runAll();
    const RegionStats& r = regions.at(2, 1);
    EXPECT_EQ(r.ResidualStats.SingleColour, 1);
    EXPECT_EQ(std::memcmp(r.ResidualStats.Colour, r.WindowStats.Colour, 4), 0);
    EXPECT_EQ(std::memcmp(r.OpaqueResidualStats.Colour, r.WindowStats.Colour, 4), 0);
    EXPECT_EQ(std::memcmp(r.OpaqueResidualStats.Box.Axes, r.ResidualStats.Box.Axes, sizeof r.ResidualStats.Box.Axes),
              0);
    // The opaque box saw no residual: it is the window colour alone.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(r.OpaqueResidualStats.Box.Min[k], float(r.WindowStats.Colour[k]));
        EXPECT_EQ(r.OpaqueResidualStats.Box.Max[k], float(r.WindowStats.Colour[k]));
    }
}

TEST(AmtcBlockStatistics, VisitingOrderDoesNotMatter)
{
    std::string error;
    const auto photos = codectest::loadTestPhotos(&error);
    if (photos.empty())
        GTEST_SKIP() << error;
    const codectest::TestImage& photo = photos.front();
    ASSERT_GE(photo.width, 256u);
    ASSERT_GE(photo.height, 256u);
    // Reads the top left 256x256 corner of the photo; the row stride is the photo's own width, not
    // 256.
    const auto pixel = [&](uint32_t x, uint32_t y, uint8_t* p)
    { std::memcpy(p, photo.rgba.data() + (size_t(y) * photo.width + x) * 4, 4); };
    for (uint8_t second : {0, 1})
    {
        AmtcRegions forward(4, second, 256, 256, pixel, 0, 0);
        AmtcRegions backward(4, second, 256, 256, pixel, 0, 0);
        forward.runAll(false);
        backward.runAll(true);
        for (size_t b = 0; b < forward.stats.size(); ++b)
        {
            // Works on copies, so that the pointers can be cleared below without changing the
            // records themselves.
            RegionStats f = forward.stats[b];
            RegionStats g = backward.stats[b];
            // StartStats point into their own record: compare them as offsets.
            for (uint32_t m = 0; m < AMTC_MODES_PER_REGION; ++m)
            {
                ASSERT_EQ(f.Modes[m].StartStats == nullptr, g.Modes[m].StartStats == nullptr) << "block " << b;
                if (f.Modes[m].StartStats)
                {
                    // The copied pointers still point into the original records, so the offsets
                    // are taken from forward.stats[b] and backward.stats[b], not from f and g.
                    ASSERT_EQ(reinterpret_cast<const char*>(f.Modes[m].StartStats) -
                                  reinterpret_cast<const char*>(&forward.stats[b]),
                              reinterpret_cast<const char*>(g.Modes[m].StartStats) -
                                  reinterpret_cast<const char*>(&backward.stats[b]))
                        << "block " << b;
                }
                // The addresses differ between the two runs by nature and would make the
                // whole-record comparison below fail.
                f.Modes[m].StartStats = g.Modes[m].StartStats = nullptr;
            }
            ASSERT_EQ(std::memcmp(&f, &g, sizeof f), 0) << "block " << b << " generation " << int(second);
        }
    }
}
