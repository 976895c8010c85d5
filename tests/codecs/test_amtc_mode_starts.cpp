/*
 * Checks which modes a region is asked to try and what each mode's starting colour pairs look like
 * before any refinement. ConstructListOfNeededModes turns the bit depth, generation, engine option
 * and sub-mode into a list, and SetUpRepStartForMode fills one entry of a region's Modes from
 * statistics that must already be in place. Some tests build those statistics by hand to control a
 * single choice, while others let AmtcRegions and runAll produce them from an image. Fresh pairs
 * carry AMTC_UNMEASURED_ERROR until something measures them.
 */
#include "codecs/AMTCModeStarts.h"
#include "support/AmtcRegions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using codectest::AmtcRegions;

namespace
{

typedef std::array<uint8_t, 4> Rgba;

void put(uint8_t* p, Rgba c)
{
    std::memcpy(p, c.data(), 4);
}

// A 4 bpp second-generation window for the palette start: black and white
// pixels inside the disc as pattern(x, y) says, grey outside it.
struct PaletteWindow
{
    // The region is value-initialised and starts as zeros; the constructor then writes the 81
    // window pixels and one box.
    SearchParams params{};
    std::unique_ptr<StatsScratch> scratch{new StatsScratch};
    std::unique_ptr<RegionStats> region{new RegionStats{}};

    explicit PaletteWindow(bool (*white)(int x, int y))
    {
        // Second generation with engine option 0 at 4 bpp; the window is 9 x 9, hence the 81
        // pixels and the split of i into i % 9 and i / 9.
        InitSearchParams(&params, 4, 64, 64, 0, 1, 0);
        for (int i = 0; i < 81; ++i)
        {
            const Rgba c = white(i % 9, i / 9) ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
            // The grey is a trap: if a pixel outside the disc were counted, it would add a palette
            // entry and break the expected counts of one and two.
            put(scratch->WindowPixels[i], PalettePixels4bpp[i] ? c : Rgba{128, 128, 128, 255});
        }
        // Four axes of four channels each. The first is the grey diagonal at unit length (4 * 0.25
        // = 1), and the others are single channels.
        const float axes[16] = {0.5f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        InitOrientedBBox(&region->WindowStats.Box, axes);
    }
    // Fills entry 0 for mode 3. The returned reference points into the region, so the next call
    // overwrites what it shows. Row and column matter through the parity of their sum.
    const ModeReps& start(uint32_t row, uint32_t column)
    {
        SetUpRepStartForMode(&params, region.get(), 0, 3, scratch.get(), nullptr, row, column);
        return region->Modes[0];
    }
};

Rgba colourA(const RepPair& p)
{
    return Rgba{p.ColourA[0], p.ColourA[1], p.ColourA[2], p.ColourA[3]};
}

Rgba colourB(const RepPair& p)
{
    return Rgba{p.ColourB[0], p.ColourB[1], p.ColourB[2], p.ColourB[3]};
}

} // namespace

TEST(AmtcModeList, EveryConfiguration)
{
    struct Case
    {
        uint32_t bpp;
        uint8_t second, engineOption, allModes;
        uint32_t subMode;
        std::vector<int32_t> modes;
    };
    // At 2 bpp sub-mode 0 gives modes 8 to 11, and 1, 2 and 3 pair mode 8 with 9, 10 and 11;
    // sub-mode 7 acts like 3. The second generation repeats the list four higher, but only when
    // all modes are wanted. At 4 bpp the second generation adds modes 2 and 3 when all modes are
    // wanted and the modes four higher with engine option 0, so both together give 0 to 7.
    const Case cases[] = {
        {2, 0, 4, 1, 0, {8, 9, 10, 11}},
        {2, 1, 4, 1, 0, {8, 9, 10, 11, 12, 13, 14, 15}},
        {2, 1, 4, 0, 0, {8, 9, 10, 11}},
        {2, 1, 4, 1, 1, {8, 9, 12, 13}},
        {2, 1, 4, 1, 2, {8, 10, 12, 14}},
        {2, 0, 4, 1, 3, {8, 11}},
        {2, 1, 4, 0, 7, {8, 11}},
        {4, 0, 4, 1, 0, {0, 1}},
        {4, 0, 0, 0, 0, {0, 1}},
        {4, 1, 4, 1, 0, {0, 1, 2, 3}},
        {4, 1, 0, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 1, 4, 0, 0, {0, 1}},
        {4, 1, 0, 0, 0, {0, 1, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SearchParams p;
        InitSearchParams(&p, c.bpp, 64, 64, c.engineOption, c.second, 0);
        RegionStats r{};
        r.TwoBppSubMode = c.subMode;
        int32_t list[AMTC_MODES_PER_REGION];
        const uint32_t n = ConstructListOfNeededModes(&p, &r, c.allModes, list);
        // Only the first n entries are written, so the comparison stops there.
        EXPECT_EQ(std::vector<int32_t>(list, list + n), c.modes)
            << c.bpp << " bpp, generation " << int(c.second) << ", option " << int(c.engineOption) << ", all "
            << int(c.allModes) << ", sub-mode " << c.subMode;
    }
}

TEST(AmtcModeListDeathTest, OtherBitDepthsAbort)
{
    SearchParams p;
    // InitSearchParams accepts 1 bpp; it is the mode list that stops the program. The death test
    // runs that call in a child process and matches its error output.
    InitSearchParams(&p, 1, 64, 64, 4, 1, 0);
    RegionStats r{};
    int32_t list[AMTC_MODES_PER_REGION];
    EXPECT_DEATH(ConstructListOfNeededModes(&p, &r, 1, list), "1bpp not yet implemented");
}

TEST(AmtcModeStarts, TwoBppCopiesTheModeEightStart)
{
    AmtcRegions regions(2, 1, 32, 16,
                        [](uint32_t x, uint32_t y, uint8_t* p)
                        { put(p, Rgba{uint8_t(7 * x), uint8_t(13 * y), uint8_t(x * y), 255}); });
    regions.runAll();
    // This has to be a reference: StartStats points into the region's own record, and a copy's
    // BlockStats would have another address.
    const RegionStats& r = regions.at(1, 1);
    EXPECT_EQ(r.ChosenMode, 9u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(r.Modes[k].Mode, 8 + k);
    for (int k = 1; k < 4; ++k)
    {
        // memcmp covers the whole entry, so Mode, the one field meant to differ, is set back in
        // the copy first. Modes 9 to 11 must equal mode 8, and 13 to 15 must equal mode 12.
        ModeReps copy = r.Modes[k];
        copy.Mode = 8;
        EXPECT_EQ(std::memcmp(&copy, &r.Modes[0], sizeof copy), 0) << k;
    }
    for (int k = 5; k < 8; ++k)
    {
        ModeReps copy = r.Modes[k];
        copy.Mode = 12;
        EXPECT_EQ(std::memcmp(&copy, &r.Modes[4], sizeof copy), 0) << k;
    }
    EXPECT_EQ(r.Modes[4].StartStats, &r.BlockStats);
}

TEST(AmtcModeStarts, FirstChosenModeWithTransparency)
{
    struct Case
    {
        uint8_t second, option4bpp;
        uint32_t chosen;
    };
    // A transparent pixel moves the first choice from mode 0 to mode 1 when either the 4 bpp
    // option or the second generation is on; with neither it stays at 0.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}};
    for (const Case& c : cases)
    {
        AmtcRegions regions(4, c.second, 16, 16,
                            [](uint32_t x, uint32_t y, uint8_t* p)
                            {
                                // Pixel (5, 5) belongs to block (1, 1). The window of block (0, 0)
                                // runs from -2 to 6 and takes it in too, yet that block must still
                                // start with mode 0.
                                put(p, x == 5 && y == 5 ? Rgba{0, 0, 0, 0}
                                                        : Rgba{uint8_t(9 * x), uint8_t(5 * y), 77, 255});
                            },
                            c.option4bpp);
        regions.runAll();
        EXPECT_EQ(regions.at(1, 1).HasTransparency, 1);
        EXPECT_EQ(regions.at(1, 1).ChosenMode, c.chosen) << int(c.second) << " " << int(c.option4bpp);
        EXPECT_EQ(regions.at(0, 0).ChosenMode, 0u); // no transparent pixel of its own
    }
}

TEST(AmtcModeStarts, StandardStartChoosesTheSmallerBox)
{
    struct Case
    {
        float windowExtent, residualExtent;
        bool fromResidual;
    };
    // The residual box wins only when it is strictly smaller: 9 against 10 takes it, while a tie
    // at 10 keeps the window box.
    for (const Case& c : {Case{10.0f, 10.0f, false}, Case{10.0f, 9.0f, true}, Case{9.0f, 10.0f, false}})
    {
        SearchParams p;
        InitSearchParams(&p, 4, 64, 64, 4, 0, 0);
        std::unique_ptr<RegionStats> r(new RegionStats{});
        const float colour[4] = {50, 60, 70, 255};
        InitOrientedBBoxToSingleColour(&r->WindowStats.Box, colour);
        InitOrientedBBoxToSingleColour(&r->ResidualStats.Box, colour);
        r->WindowStats.Box.Max[1] += c.windowExtent;
        r->ResidualStats.Box.Max[2] += c.residualExtent;
        // Only the window statistics are marked as a single colour. Both boxes were built from
        // that same colour, so the expected pair is the same whichever box is chosen.
        r->WindowStats.SingleColour = 1;
        std::memcpy(r->WindowStats.Colour, Rgba{50, 60, 70, 255}.data(), 4);
        std::unique_ptr<StatsScratch> scratch(new StatsScratch);
        SetUpRepStartForMode(&p, r.get(), 0, 0, scratch.get(), nullptr, 0, 0);
        EXPECT_EQ(r->Modes[0].StartStats, c.fromResidual ? &r->ResidualStats : &r->WindowStats);
        EXPECT_EQ(colourA(r->Modes[0].RepPairs[0]), (Rgba{50, 60, 70, 255}));
        EXPECT_EQ(r->Modes[0].NumRepPairs, 1);
        EXPECT_EQ(r->Modes[0].RepPairs[0].HEVariation, 0u);
    }
}

TEST(AmtcModeStarts, PaletteStarts)
{
    // One colour: one pair (its swapped copy is the same and is removed).
    PaletteWindow flat([](int, int) { return true; });
    const ModeReps& one = flat.start(0, 0);
    EXPECT_EQ(flat.region->NumPaletteEntries, 1u);
    EXPECT_EQ(one.NumRepPairs, 1);
    EXPECT_EQ(one.Mode, 3);
    EXPECT_EQ(colourA(one.RepPairs[0]), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(colourB(one.RepPairs[0]), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(one.StartStats, &flat.region->WindowStats);

    // Black and white tie between the two orders: an even row + column takes
    // the swapped order, an odd one the given order; either way the swapped
    // copy follows.
    PaletteWindow halves([](int x, int) { return x >= 4; });
    // The region starts as zeros, so without this marker the later check for 0 would pass even if
    // HEVariation were never written.
    for (RepPair& p : halves.region->Modes[0].RepPairs)
        p.HEVariation = 0xDEAD;
    struct Case
    {
        uint32_t row, column;
    };
    // The sums are 0, 1, 8 and 5, two even and two odd, so the result is shown to follow the
    // parity and not just row or column 0.
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{3, 5}, Case{2, 3}})
    {
        const ModeReps& m = halves.start(c.row, c.column);
        ASSERT_EQ(halves.region->NumPaletteEntries, 2u);
        ASSERT_EQ(m.NumRepPairs, 2);
        // Looked up after the start has run, and compared by index, so the test does not depend on
        // whether black or white becomes entry 0.
        const uint8_t* e0 = halves.region->PaletteEntries[0];
        const uint8_t* e1 = halves.region->PaletteEntries[1];
        const bool even = (c.row + c.column) % 2 == 0;
        EXPECT_EQ(std::memcmp(m.RepPairs[0].ColourA, even ? e1 : e0, 4), 0) << c.row << "," << c.column;
        EXPECT_EQ(std::memcmp(m.RepPairs[0].ColourB, even ? e0 : e1, 4), 0) << c.row << "," << c.column;
        EXPECT_EQ(colourA(m.RepPairs[1]), colourB(m.RepPairs[0]));
        EXPECT_EQ(colourB(m.RepPairs[1]), colourA(m.RepPairs[0]));
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(m.RepPairs[k].Error, AMTC_UNMEASURED_ERROR);
            EXPECT_EQ(m.RepPairs[k].OwnError, AMTC_UNMEASURED_ERROR);
            EXPECT_EQ(m.RepPairs[k].HEVariation, 0u); // set, not left as found
        }
    }
}

TEST(AmtcModeStarts, UnexpectedModePrintsAndGoesOn)
{
    SearchParams p;
    InitSearchParams(&p, 4, 64, 64, 4, 0, 0);
    std::unique_ptr<RegionStats> r(new RegionStats{});
    // A recognisable colour, to show later that the unknown mode leaves the pair's colours
    // untouched.
    std::memcpy(r->Modes[2].RepPairs[0].ColourA, Rgba{1, 2, 3, 4}.data(), 4);
    testing::internal::CaptureStderr();
    // Entry 2, mode 42. The message goes to stderr, so the capture must already be running. The
    // mode number is still stored, and the pair still gets its count and its unmeasured error.
    SetUpRepStartForMode(&p, r.get(), 2, 42, nullptr, nullptr, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unexpected mode in SetUpStandardRepStarts()!\n");
    EXPECT_EQ(r->Modes[2].Mode, 42);
    EXPECT_EQ(r->Modes[2].NumRepPairs, 1);
    EXPECT_EQ(colourA(r->Modes[2].RepPairs[0]), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(r->Modes[2].RepPairs[0].Error, AMTC_UNMEASURED_ERROR);
}
