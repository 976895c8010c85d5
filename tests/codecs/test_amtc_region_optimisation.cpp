/*
 * Checks the refinement of AMTC blocks, from its small helpers up to whole calls of
 * OptimiseRegion. The helper tests pin step normalisation, the order of palette variants, the
 * choice of mode and the list of start pairs. The block tests build regions and a job, gather a
 * block's window into the Workspace scratch, and only then optimise that block. Remeasure
 * evaluates the chosen pair again from the current neighbours, so a kept error can be compared
 * with it only while those neighbours have not moved since.
 */
#include "support/AmtcOptimise.h"

#include "codecs/AMTCCandidateEvaluation.h"
#include "codecs/AMTCSingleColour.h"
#include "codecs/AMTCRegionOptimisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using codectest::AmtcRegions;
using codectest::OptimiseSetup;

namespace
{

// Owns the buffers that OptimiseWorkspace refers to by raw pointer, so it must outlive every call
// given ws. The unique_ptr member rules out copying, which would otherwise leave two objects
// releasing the same Fit.
struct Workspace
{
    OptimiseWorkspace ws{};
    std::vector<BlendPixel> blend;
    std::unique_ptr<StatsScratch> scratch{new StatsScratch};
    explicit Workspace(const SearchParams& p) : blend(size_t(p.WindowWidth) * p.WindowHeight)
    {
        // An EXPECT is used because a fatal ASSERT cannot return from a constructor. Fit is sized
        // for one entry per window pixel, the same count as blend.
        EXPECT_TRUE(InitialisePackedFittingParams(uint32_t(blend.size()), false, 0, nullptr, &ws.Fit));
        ws.Blend = blend.data();
        ws.Scratch = scratch.get();
    }
    ~Workspace() { ReleasePackedFittingParams(&ws.Fit); }
};

// Opaque, repeatable pixels that vary from one to the next. The casts wrap modulo 256: at (15, 15)
// the first channel is 300, stored as 44.
void Noisy(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(x * 13 + y * 7);
    px[1] = uint8_t((x * y * 5) ^ 0x5A);
    px[2] = uint8_t(200 - x * 3 - y * 9);
    px[3] = 255;
}

// Re-measures the chosen pair of block (r, c) as the refinement measured it.
int64_t Remeasure(OptimiseSetup& s, Workspace& w, uint32_t r, uint32_t c)
{
    const SearchParams& p = s.regions.params;
    RegionStats* region = &s.regions.at(r, c);
    const RegionStats* hood[9];
    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
    for (uint32_t dr = 0; dr < 3; ++dr)
        for (uint32_t dc = 0; dc < 3; ++dc)
        {
            // The neighbourhood wraps round the image edges. Adding BlocksHigh before subtracting
            // 1 keeps the unsigned sum from going below zero: row 0 of 4 with dr = 0 gives (0 + 4
            // + 0 - 1) % 4 = 3.
            RegionStats* n = &s.regions.at((r + p.BlocksHigh + dr - 1) % p.BlocksHigh,
                                           (c + p.BlocksWide + dc - 1) % p.BlocksWide);
            // Neighbours are stored row by row, so the block itself is at index 4 and its two
            // colours are at pairs[8] and pairs[9].
            hood[3 * dr + dc] = n;
            const ModeReps* chosen = ChosenModeReps(n);
            pairs[2 * (3 * dr + dc)] = PackRGBA8(chosen->RepPairs[0].ColourA);
            pairs[2 * (3 * dr + dc) + 1] = PackRGBA8(chosen->RepPairs[0].ColourB);
        }
    const RepPair& best = ChosenModeReps(region)->RepPairs[0];
    // The blend depends on the chosen mode and the pair's HEVariation, so it is rebuilt here. This
    // and the gathering below overwrite the workspace's blend and window.
    CreateBlendingAndUpdateWeights(int32_t(region->ChosenMode), hood, best.HEVariation, &p, w.ws.Blend);
    GatherWindow(s.regions.image.get(), &p, r, c, w.ws.Scratch);
    WindowErrors e{};
    EvalAllCandsAndGetErrors4BPP(w.ws.Blend, &w.ws.Scratch->WindowPixels[0][0], pairs, &w.ws.Fit, 1, &e);
    return e.WindowError + e.BorderError;
}

} // namespace

// The largest magnitude in the step decides the scale, and all channels are scaled together. A
// largest value of 3 is raised to 4.1, so (3, 1) becomes about (4.1, 1.37); 1.5 and 2 stay as they
// are; 40 comes down to 32 and sets the large flag.
TEST(AmtcRegionOptimisation, FitStepsAreNormalised)
{
    struct Case
    {
        float in[4];
        float out0; // first channel after normalising
        bool large;
    } cases[] = {
        {{3, 1, 0, 0}, 4.1f, false},
        {{40, -20, 0, 0}, 32.0f, true},
        {{1.5f, 0, 0, 0}, 1.5f, false},
        {{100, 50, 0, 0}, 32.0f, true}, // 50 first, then 32
        {{2, 0, 0, 0}, 2.0f, false},
        {{0, -3, 0, 0}, 0.0f, false},
    };
    for (const Case& k : cases)
    {
        float step[4];
        std::memcpy(step, k.in, sizeof(step));
        // Starts as true, so the cases that expect false show that the call clears the flag
        // itself.
        bool large = true;
        NormaliseFitStep(step, &large);
        EXPECT_FLOAT_EQ(step[0], k.out0) << k.in[0];
        EXPECT_EQ(large, k.large) << k.in[0];
        // A zero first channel would make both ratios a division by zero; that step is checked
        // through its second channel after the loop.
        if (k.in[0] != 0)
        {
            EXPECT_FLOAT_EQ(step[1] / step[0], k.in[1] / k.in[0]) << k.in[0]; // direction kept
        }
    }
    // The size is judged by magnitude and the sign is kept, so -3 becomes -4.1.
    float step[4] = {0, -3, 0, 0};
    bool large = false;
    NormaliseFitStep(step, &large);
    EXPECT_FLOAT_EQ(step[1], -4.1f);
}

// Three entries give three unordered pairs and so six ordered ones. Parity selects which
// orientation is tried first, and an index past the last variant returns false, which is how a
// caller learns that the list has ended.
TEST(AmtcRegionOptimisation, PaletteVariantsInParityOrder)
{
    RegionStats region{};
    region.NumPaletteEntries = 3;
    for (uint8_t e = 0; e < 3; ++e)
        region.PaletteEntries[e][0] = uint8_t(10 * (e + 1));
    // Pairs (0, 1), (0, 2), (1, 2), then the other orientation.
    const int even[6][2] = {{10, 20}, {10, 30}, {20, 30}, {20, 10}, {30, 10}, {30, 20}};
    for (uint32_t parity : {0u, 1u})
    {
        for (uint32_t a = 0; a < 6; ++a)
        {
            uint8_t A[4], B[4];
            ASSERT_TRUE(PaletteVariant(&region, a, parity, A, B));
            // Odd parity starts three rows further on and wraps: a = 0 reads row 3, (20, 10), and
            // a = 3 reads row 0, (10, 20).
            const uint32_t row = parity ? (a + 3) % 6 : a;
            EXPECT_EQ(A[0], even[row][0]) << parity << " " << a;
            EXPECT_EQ(B[0], even[row][1]) << parity << " " << a;
        }
        uint8_t A[4], B[4];
        EXPECT_FALSE(PaletteVariant(&region, 6, parity, A, B));
    }
    region.NumPaletteEntries = 1;
    uint8_t A[4], B[4];
    // A single entry is paired with itself and still accepts index 1, while index 2 is refused.
    // With no entries even index 0 fails.
    EXPECT_TRUE(PaletteVariant(&region, 1, 0, A, B));
    EXPECT_EQ(A[0], 10);
    EXPECT_EQ(B[0], 10);
    EXPECT_FALSE(PaletteVariant(&region, 2, 0, A, B));
    region.NumPaletteEntries = 0;
    EXPECT_FALSE(PaletteVariant(&region, 0, 0, A, B));
}

TEST(AmtcRegionOptimisation, ModeChoiceKeepsTheCurrentModeOnEqualErrors)
{
    struct Case
    {
        int64_t errors[3];
        uint32_t chosen;
        uint32_t winner;
    } cases[] = {
        {{50, 40, 40}, 2, 2},  // equal errors: the current mode stays
        {{50, 40, 40}, 0, 1},  // neither current: the earlier
        {{30, 40, 40}, 2, 0},  // strictly smaller wins
        {{40, 40, 40}, 1, 1},
    };
    for (const Case& k : cases)
    {
        ModeReps modes[3]{};
        for (uint8_t m = 0; m < 3; ++m)
        {
            // Mode equals the array index, so the expected winner reads the same as either. The
            // error compared is that of the first pair in each mode.
            modes[m].Mode = m;
            modes[m].RepPairs[0].Error = k.errors[m];
        }
        EXPECT_EQ(ChooseRegionMode(modes, 3, k.chosen), k.winner);
    }
}

// Pass 0 measures every block's pairs once: the kept error is exactly what an
// evaluation of the chosen pair gives, and the block is dated as changed.
TEST(AmtcRegionOptimisation, PassZeroMeasuresAndMarksTheBlock)
{
    // A 16 x 16 image at 4 bpp makes 4 x 4 blocks.
    AmtcRegions regions(4, 1, 16, 16, Noisy);
    OptimiseSetup setup(regions, 2);
    Workspace w(regions.params);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
        {
            GatherWindow(regions.image.get(), &regions.params, r, c, w.ws.Scratch);
            // The fourth argument is the stamp that dates the block. It runs from 7 to 22 and
            // differs for each block, so a stamp left by another call would be noticed.
            OptimiseRegion(&setup.job, r, c, 7 + r * 4 + c, 0, &setup.passes[0], 0, &w.ws);
            EXPECT_EQ(regions.at(r, c).LastOptimisedPass, 7 + r * 4 + c);
            EXPECT_EQ(regions.at(r, c).LastChangePass, 7 + r * 4 + c);
        }
    // Neighbours moved after the first blocks were measured: measure block
    // (0, 0) again in a pass of its own before comparing.
    GatherWindow(regions.image.get(), &regions.params, 0, 0, w.ws.Scratch);
    OptimiseRegion(&setup.job, 0, 0, 99, 0, &setup.passes[0], 0, &w.ws);
    const RepPair& best = ChosenModeReps(&regions.at(0, 0))->RepPairs[0];
    EXPECT_LT(best.Error, AMTC_UNMEASURED_ERROR);
    EXPECT_EQ(best.Error, Remeasure(setup, w, 0, 0));
    // Later passes refine with the fit: the error never grows for an
    // unchanged neighbourhood.
    const int64_t before = best.Error;
    // before is a copy because best refers into the region, which the next call may rewrite.
    GatherWindow(regions.image.get(), &regions.params, 0, 0, w.ws.Scratch);
    OptimiseRegion(&setup.job, 0, 0, 100, 1, &setup.passes[1], 0, &w.ws);
    // Looked up again because the refinement may have chosen another mode, in which case best
    // would name the wrong pair.
    const RepPair& refined = ChosenModeReps(&regions.at(0, 0))->RepPairs[0];
    EXPECT_LE(refined.Error, before);
    EXPECT_EQ(refined.Error, Remeasure(setup, w, 0, 0));
}

// A flat colour the format stores exactly, on a one-block image: the first
// candidate costs nothing, which ends its mode; every neighbour pair is the
// candidate itself.
TEST(AmtcRegionOptimisation, ExactFlatBlockEndsAtErrorZero)
{
    AmtcRegions regions(4, 1, 4, 4, [](uint32_t, uint32_t, uint8_t* px) {
        px[0] = 0;
        px[1] = 0;
        px[2] = 0;
        px[3] = 255;
    });
    OptimiseSetup setup(regions, 2);
    Workspace w(regions.params);
    for (uint32_t pass = 0; pass < 2; ++pass)
    {
        GatherWindow(regions.image.get(), &regions.params, 0, 0, w.ws.Scratch);
        // The one block is its own neighbour on all sides. The second pass, stamped 11 after 1,
        // must keep the zero error reached by the first.
        OptimiseRegion(&setup.job, 0, 0, 10 * pass + 1, pass, &setup.passes[pass], 0, &w.ws);
        const RepPair& best = ChosenModeReps(&regions.at(0, 0))->RepPairs[0];
        EXPECT_EQ(best.Error, 0) << pass;
        EXPECT_EQ(best.OwnError, 0) << pass;
    }
}

// A single-coloured block in a single-coloured neighbourhood starts from three
// single-colour matches, otherwise from one; repeats are dropped.
TEST(AmtcRegionOptimisation, StartPairsOfASingleColouredBlock)
{
    SearchParams params{};
    InitSearchParams(&params, 4, 16, 16, 4, 1, 0);
    RegionStats region{};
    region.IsSingleColour = 1;
    // A colour whose three matches differ.
    uint8_t colour[4] = {0, 0, 0, 255};
    uint8_t matches[3][2][4];
    bool found = false;
    // Tries colours until the three variants give three different pairs. The loop stops before
    // colour or matches change again, so both still belong to the colour found. The second channel
    // wraps: g = 100 gives 703, stored as 191.
    for (uint32_t g = 0; g < 256 && !found; ++g)
    {
        colour[0] = uint8_t(g);
        colour[1] = uint8_t(g * 7 + 3);
        colour[2] = uint8_t(255 - g);
        for (int v = 0; v < 3; ++v)
        {
            uint8_t format[4];
            GetSingleColourBestMatchReps(colour, 0, 1, v, matches[v][0], matches[v][1], format);
        }
        // Eight bytes cover both colours of a match, so two matches count as different if either
        // end differs.
        found = std::memcmp(matches[0], matches[1], 8) != 0 && std::memcmp(matches[0], matches[2], 8) != 0 &&
                std::memcmp(matches[1], matches[2], 8) != 0;
    }
    ASSERT_TRUE(found);
    std::memcpy(region.WindowStats.Colour, colour, 4);
    region.Modes[0].Mode = 0;
    region.Modes[0].NumRepPairs = 1;
    // The kept pair is ColourA filled with 1 and ColourB left at zero, which makes it easy to
    // recognise at starts[0].
    std::memset(region.Modes[0].RepPairs[0].ColourA, 1, 4);
    region.Modes[1].Mode = 1;
    region.Modes[1].NumRepPairs = 1;
    std::memcpy(region.Modes[1].RepPairs[0].ColourA, matches[2][0], 4); // repeats a match
    std::memcpy(region.Modes[1].RepPairs[0].ColourB, matches[2][1], 4);

    RepPair starts[32];
    for (bool allSingle : {false, true})
    {
        const uint32_t count = CollectStartPairs(&params, &region, 0, 2, 0, allSingle, starts, 32);
        // With allSingle the list is the kept pair plus three matches, and mode 1's pair is
        // dropped as a repeat of the third, giving 4. Without it only the first match is added, so
        // mode 1's pair is new and the count is 3.
        const uint32_t expected = allSingle ? 4 : 3; // kept, matches, then mode 1's pair unless repeated
        ASSERT_EQ(count, expected) << allSingle;
        EXPECT_EQ(starts[0].ColourA[0], 1);
        // Compares just the slots that hold matches, which start right after the kept pair.
        for (uint32_t v = 0; v < (allSingle ? 3u : 1u); ++v)
        {
            EXPECT_EQ(std::memcmp(starts[1 + v].ColourA, matches[v][0], 4), 0) << v;
            EXPECT_EQ(std::memcmp(starts[1 + v].ColourB, matches[v][1], 4), 0) << v;
        }
    }
}
