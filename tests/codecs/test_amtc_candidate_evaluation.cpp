/*
 * Checks the evaluation of candidate colours against a window of source pixels, from the error of
 * one pixel up to whole windows, and then the adjusting and sorting of candidates. The window
 * tests share one sequence: set the modes of a 3x3 neighbourhood, let
 * CreateBlendingAndUpdateWeights fill the BlendPixel array, give nine A/B colour pairs, then
 * evaluate. Results come back in two places: error sums in WindowErrors, and choices, weights and
 * residuals per pixel in the fitting parameters. The strongest check decodes random blocks and
 * expects their own colours and modes to reproduce the windows with zero error.
 */
#include "codecs/AMTCCandidateEvaluation.h"
#include "codecs/AMTCDecompress.h"
#include "codecs/AMTCUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

// Ties the buffers of the fitting parameters to a scope. The constructor uses EXPECT_TRUE because
// the ASSERT macros return from the function, which a constructor does not allow.
struct Fit
{
    PackedFittingParams p{};
    explicit Fit(uint32_t n) { EXPECT_TRUE(InitialisePackedFittingParams(n, false, 0, nullptr, &p)); }
    ~Fit() { ReleasePackedFittingParams(&p); }
};

// Nine zeroed records in row-major 3x3 order, entry 4 being the block itself, that share one
// chosen mode. ptrs points into the same object, so a copy would still refer to the records of the
// first one.
struct Neighbourhood
{
    RegionStats stats[9];
    const RegionStats* ptrs[9];
    explicit Neighbourhood(uint32_t mode)
    {
        std::memset(stats, 0, sizeof(stats));
        for (int k = 0; k < 9; ++k)
        {
            stats[k].ChosenMode = mode;
            ptrs[k] = &stats[k];
        }
    }
};

SearchParams Params(uint32_t bpp, uint8_t second, uint8_t option4bpp = 0)
{
    SearchParams p{};
    InitSearchParams(&p, bpp, 64, 64, 4, second, option4bpp);
    return p;
}

// Interleaves the block coordinates with by in the even bits and bx in the odd bits: (bx 1, by 0)
// gives 2 and (bx 2, by 1) gives 8 + 1 = 9. Eight bits of each coordinate are used.
uint32_t Morton(uint32_t bx, uint32_t by)
{
    uint32_t n = 0;
    for (int k = 0; k < 8; ++k)
        n |= ((by >> k) & 1u) << (2 * k) | ((bx >> k) & 1u) << (2 * k + 1);
    return n;
}

// A colour of a colour word as the engine holds it: 8 bits, top bits replicated.
uint32_t ColourOf(uint32_t word, bool isB, bool second)
{
    // Colour B has 15 bits, 16 to 30. Colour A has only 14, 1 to 14, because bit 0 of the word
    // carries a mode flag.
    const uint32_t f = isB ? (word >> 16) & 0x7FFF : (word >> 1) & 0x3FFF;
    // In the second generation bit 31 decides for both colours. In the first each colour has its
    // own flag, bit 31 for B and bit 15 for A.
    const bool opaque = second ? (word >> 31) != 0 : (isB ? (word >> 31) != 0 : ((word >> 15) & 1) != 0);
    // Widens to 5 bits by repeating the top bits below, so zero stays zero and full stays full:
    // 4-bit 10 becomes 21, and 3-bit 5 becomes 22.
    auto w4 = [](uint32_t v) { return (v << 1) | (v >> 3); };
    auto w3 = [](uint32_t v) { return (v << 2) | (v >> 1); };
    uint32_t r, g, b, a;
    if (opaque)
    {
        r = isB ? (f >> 10) & 31 : (f >> 9) & 31;
        g = isB ? (f >> 5) & 31 : (f >> 4) & 31;
        // Opaque A stores 4 bits of blue against 5 for B, so it is widened first to reach the
        // common 5 bits.
        b = isB ? f & 31 : w4(f & 15);
        a = 15;
    }
    else if (isB)
    {
        r = w4((f >> 8) & 15), g = w4((f >> 4) & 15), b = w4(f & 15);
        // Three alpha bits become four. The new low bit is 1 only for B in the second generation:
        // a stored 4 ends up as 0x88 in the first and 0x99 in the second, while A keeps a low bit
        // of 0.
        a = ((f >> 12) & 7) << 1 | (second ? 1 : 0);
    }
    else
    {
        r = w4((f >> 7) & 15), g = w4((f >> 3) & 15), b = w3(f & 7);
        a = ((f >> 11) & 7) << 1;
    }
    const uint8_t v[4] = {uint8_t((r << 3) | (r >> 2)), uint8_t((g << 3) | (g >> 2)), uint8_t((b << 3) | (b >> 2)),
                          uint8_t((a << 4) | a)};
    return PackRGBA8(v);
}

} // namespace

// An alpha difference counts 30 times when the source alpha is 0 or 255, before squaring: 1 off
// from 255 costs 30 * 30 = 900, 2 off from 0 costs 60 * 60 = 3600. At a source alpha of 200 the
// same step of 1 costs 1.
TEST(AmtcEvaluation, PixelMetricScalesAlphaAtTheEnds)
{
    struct Case
    {
        uint8_t source[4], decoded[4];
        uint32_t error;
    } cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 254}, 900},
        {{10, 20, 30, 200}, {10, 20, 30, 199}, 1},
        {{10, 20, 30, 0}, {10, 20, 30, 2}, 3600},
        {{0, 0, 0, 128}, {3, 4, 0, 128}, 25},
    };
    for (const Case& k : cases)
        EXPECT_EQ(AMTCPixelMetric(k.source, k.decoded), k.error);
}

// Ties between the four choices, given colours on a grey line around 100.
TEST(AmtcEvaluation, BestChoiceTies)
{
    struct Case
    {
        const char* name;
        uint8_t greys[4];
        bool twoLevel;
        uint8_t modulationCode;
        uint32_t choice;
    } cases[] = {
        {"e1 = e2 picks 2", {0, 98, 102, 255}, false, 0, 2},
        {"e0 = e3 picks 0", {99, 0, 255, 101}, false, 0, 0},
        {"middle tied with end picks the middle", {98, 102, 200, 250}, false, 0, 1},
        {"middle 2 tied with end 3 picks 2", {0, 50, 98, 102}, false, 0, 2},
        {"two-level e3 = e0 picks 3", {98, 100, 100, 102}, true, 1, 3},
        {"two-level ignored for a stored two-bit pixel", {98, 100, 100, 102}, true, 0, 2},
    };
    // At grey 100 the candidates 98 and 102 both cost 3 * 2 * 2 = 12, which makes the ties exact.
    // In the two-level case the perfect match of 100 in the middle must be passed over, because
    // only the end choices are allowed.
    const uint8_t source[4] = {100, 100, 100, 255};
    for (const Case& k : cases)
    {
        BlendPixel pixel{};
        pixel.ModulationCode = k.modulationCode;
        uint8_t colours[4][4];
        // The first two lists have four different values each, so a weight stored for the wrong
        // choice would show up.
        ChoiceWeights w{{1, 2, 3, 4}, {0, 3, 5, 8}, {128, 128, 1, 128}};
        for (int c = 0; c < 4; ++c)
            colours[c][0] = colours[c][1] = colours[c][2] = k.greys[c], colours[c][3] = 255;
        Fit fit(81);
        // 99 is not one of the four choices, so a call that leaves the output untouched is
        // noticed.
        uint32_t choice = 99;
        // Here the four colours and their weights are handed in, so no quadrant groups are needed.
        // The transparency test below uses the other form, with groups given and null for both
        // tables.
        const uint32_t e = SynthCandsAndBestFitPixel(source, &pixel, nullptr, 7, k.twoLevel, &fit.p, &choice, true,
                                                     colours, &w);
        EXPECT_EQ(choice, k.choice) << k.name;
        EXPECT_EQ(e, AMTCPixelMetric(source, colours[choice])) << k.name;
        EXPECT_EQ(fit.p.PixelChoices[7], choice) << k.name;
        EXPECT_EQ(fit.p.CentralWeights[7], w.Central[choice]) << k.name;
        EXPECT_EQ(fit.p.ModulationValues[7], w.Modulation[choice]) << k.name;
        EXPECT_EQ(fit.p.PixelWeights[7], float(w.Pixel[choice])) << k.name;
        // Residuals take four floats per pixel and are signed, source minus decoded, so 4 * 7 is
        // the red of pixel 7.
        EXPECT_EQ(fit.p.ErrorColoursF[4 * 7], float(100 - k.greys[choice])) << k.name;
    }
}

TEST(AmtcEvaluation, TransparentSourceTakesThePunchThroughChoice)
{
    for (uint8_t second : {0, 1})
    {
        const SearchParams params = Params(4, second, 1);
        Neighbourhood hood(1);
        BlendPixel blend[81];
        CreateBlendingAndUpdateWeights(1, hood.ptrs, 0, &params, blend);
        uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
        // Packed colours keep red in the lowest byte: 0xFF102030 is red 0x30, green 0x20, blue
        // 0x10, the same values as the source below.
        for (uint32_t n = 0; n < 9; ++n)
            pairs[2 * n] = 0xFF102030u, pairs[2 * n + 1] = 0xFFE0D0C0u;
        QuadrantGroups groups;
        BuildQuadrantGroups(pairs, &groups);
        // A transparent source exactly at colour A would otherwise take choice 0.
        const uint8_t source[4] = {0x30, 0x20, 0x10, 0};
        // Pixel 40 is the centre of the 9x9 window, row 4 and column 4.
        Fit fit(81);
        uint32_t choice = 99;
        EXPECT_EQ(SynthCandsAndBestFitPixel(source, &blend[40], &groups, 40, false, &fit.p, &choice, false, nullptr,
                                            nullptr),
                  0u);
        EXPECT_EQ(choice, 2u) << int(second);
        EXPECT_EQ(fit.p.PixelWeights[40], 1.0f);
    }
}

// All blocks black and white in the four-way 2 bpp mode, the window flat grey
// 100: stored pixels take 95, their interpolated neighbours 95 too and hand
// back a residual of 5 each; four reports move the target by 20/8.
TEST(AmtcEvaluation, TwoBppTargetsTakeTheResidualsOfTheirNeighbours)
{
    const SearchParams params = Params(2, 0);
    Neighbourhood hood(9);
    std::vector<BlendPixel> blend(153);
    CreateBlendingAndUpdateWeights(9, hood.ptrs, 0, &params, blend.data());
    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
    for (uint32_t n = 0; n < 9; ++n)
        pairs[2 * n] = 0xFF000000u, pairs[2 * n + 1] = 0xFFFFFFFFu;
    std::vector<uint8_t> window(153 * 4);
    for (uint32_t p = 0; p < 153; ++p)
        window[4 * p] = window[4 * p + 1] = window[4 * p + 2] = 100, window[4 * p + 3] = 255;
    Fit fit(153);
    WindowErrors errors{};
    EvalAllCandsAndGetErrors2BPP(blend.data(), window.data(), pairs, &fit.p, &errors);
    // Row 4, column 6 of the 17x9 window. The checks that follow confirm that this pixel is stored
    // and its four direct neighbours are interpolated, which the expected residuals depend on.
    const uint32_t stored = 4 * 17 + 6;
    ASSERT_EQ(blend[stored].ModulationCode, 0);
    for (uint32_t q : {stored - 1, stored + 1, stored - 17, stored + 17})
        ASSERT_EQ(blend[q].ModulationCode, 2);
    // Choice 1 mixes in 3/8 of white: 255 * 3 / 8 is 95 after truncation, the nearest of the four
    // greys to 100.
    EXPECT_EQ(fit.p.PixelChoices[stored], 1);
    EXPECT_EQ(fit.p.ErrorColoursF[4 * stored], 102.0f - 95.0f); // 100 + 20/8, truncated
    EXPECT_EQ(fit.p.ErrorColoursF[4 * stored + 3], 0.0f);
    EXPECT_EQ(fit.p.ModulationValues[stored + 1], 3);
    EXPECT_EQ(fit.p.ErrorColoursF[4 * (stored + 1)], 5.0f);
    // One-bit texels (0 or 255) pull their neighbours away from 95, so only
    // bounds hold for the sums: 75 is the least any grey-100 pixel can cost.
    EXPECT_GE(errors.OwnError, 32 * 75);
    // The 48 pixels on the rim of the 17x9 window, 2 * 17 + 2 * 7, are left out of the bound. The
    // other 73 outside the block cost at least 3 * 5 * 5 = 75 each.
    EXPECT_GE(errors.WindowError, errors.OwnError + (153 - 32 - 48) * 75);
    EXPECT_EQ(errors.BorderError, 0);
}

// Windows cut from surfaces the landed decoder produced, evaluated with the
// pairs they were decoded from: every pixel can be met exactly (at 2 bpp in the
// direct modes, with and without hard transitions).
TEST(AmtcEvaluation, DecodedWindowsEvaluateToZero)
{
    // A fixed seed repeats the same blocks on each run, so a failing round and block can be found
    // again.
    std::mt19937 rng(153);
    for (uint32_t bpp : {4u, 2u})
        for (int second = 0; second < 2; ++second)
            for (int round = 0; round < 4; ++round)
            {
                const uint32_t W = bpp == 4 ? 4 : 8, n = 4, width = n * W, height = n * 4;
                std::vector<uint32_t> mod(n * n), col(n * n);
                std::vector<uint8_t> data(n * n * 8);
                for (uint32_t by = 0; by < n; ++by)
                    for (uint32_t bx = 0; bx < n; ++bx)
                    {
                        mod[by * n + bx] = rng();
                        col[by * n + bx] = rng();
                        // At 2 bpp only the direct mode: interpolated pixels at
                        // the window's edge interpolate from doubled values and
                        // hand wrong residuals inwards, so those windows are
                        // not exact.
                        if (bpp == 2)
                            col[by * n + bx] &= ~1u;
                        // The second generation stores blocks row by row, the first in interleaved
                        // order. The words stay row-major in mod and col, so the rest of the test
                        // can look them up by block position.
                        const uint32_t index = second ? by * n + bx : Morton(bx, by);
                        for (int k = 0; k < 4; ++k)
                        {
                            // The modulation word fills bytes 0 to 3 of a block and the colour
                            // word bytes 4 to 7, lowest byte first.
                            data[index * 8 + k] = uint8_t(mod[by * n + bx] >> (8 * k));
                            data[index * 8 + 4 + k] = uint8_t(col[by * n + bx] >> (8 * k));
                        }
                    }
                std::vector<uint8_t> image(width * height * 4);
                ASSERT_EQ(ruvev_decompress(data.data(), image.data(), width, height, second, bpp == 2 ? 1 : 0), 1);
                // Derives the mode number from the stored words. Bit 15 means hard transitions
                // only in the second generation; in the first it is the opaque flag of colour A.
                // With bit 0 cleared at 2 bpp, the 2 bpp modes reached here are 8 and 12.
                auto modeOf = [&](uint32_t bx, uint32_t by) {
                    const uint32_t c = col[by * n + bx], m = mod[by * n + bx];
                    const bool hard = second && (c & 0x8000u);
                    if (bpp == 4)
                        return (c & 1u) | (hard ? 2u : 0u);
                    const uint32_t sub = (c & 1u) == 0 ? 0u : ((m & 1u) == 0 ? 1u : ((m >> 20) & 1u ? 3u : 2u));
                    return 8u | sub | (hard ? 4u : 0u);
                };
                const SearchParams params = Params(bpp, uint8_t(second));
                const uint32_t ww = params.WindowWidth, wh = params.WindowHeight;
                for (uint32_t r = 0; r < n; ++r)
                    for (uint32_t c = 0; c < n; ++c)
                    {
                        Neighbourhood hood(0);
                        uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
                        for (uint32_t dr = 0; dr < 3; ++dr)
                            for (uint32_t dc = 0; dc < 3; ++dc)
                            {
                                // Neighbours wrap round the 4x4 grid: for c = 0 and dc = 0 the
                                // column is (0 + 4 + 0 - 1) % 4 = 3. Adding n first keeps the
                                // unsigned sum from going below zero.
                                const uint32_t bx = (c + n + dc - 1) % n, by = (r + n + dr - 1) % n;
                                hood.stats[3 * dr + dc].ChosenMode = modeOf(bx, by);
                                pairs[2 * (3 * dr + dc)] = ColourOf(col[by * n + bx], false, second);
                                pairs[2 * (3 * dr + dc) + 1] = ColourOf(col[by * n + bx], true, second);
                            }
                        std::vector<BlendPixel> blend(ww * wh);
                        CreateBlendingAndUpdateWeights(int32_t(modeOf(c, r)), hood.ptrs, 0, &params, blend.data());
                        std::vector<uint8_t> window(ww * wh * 4);
                        for (uint32_t i = 0; i < wh; ++i)
                            for (uint32_t j = 0; j < ww; ++j)
                            {
                                // The window starts half a block to the left of the block and two
                                // rows above it, wrapping at the image edges. At 4 bpp block
                                // column 1 starts at x = 4 + 2 - 4 = 2, and column 0 starts at x =
                                // 14 of 16.
                                const uint32_t x = (c * W + width + W / 2 - W + j) % width;
                                const uint32_t y = (r * 4 + height - 2 + i) % height;
                                std::memcpy(&window[(i * ww + j) * 4], &image[(y * width + x) * 4], 4);
                            }
                        Fit fit(ww * wh);
                        WindowErrors errors{};
                        if (bpp == 4)
                            EvalAllCandsAndGetErrors4BPP(blend.data(), window.data(), pairs, &fit.p, 1, &errors);
                        else
                            EvalAllCandsAndGetErrors2BPP(blend.data(), window.data(), pairs, &fit.p, &errors);
                        // Zero demands that the evaluation rounds exactly as the decoder does; a
                        // single step of difference in one channel would already add to the sum.
                        ASSERT_EQ(errors.WindowError, 0) << bpp << " bpp, generation " << second << ", round "
                                                         << round << ", block " << r << "," << c;
                        EXPECT_EQ(errors.OwnError, 0);
                        EXPECT_EQ(errors.BorderError, 0);
                    }
            }
}

// An island of plain pixels shares one choice; palette and finer pixels are
// evaluated on their own. A flat window at colour A of flat blocks: every
// plain pixel's best shared choice is 0 and the errors vanish.
TEST(AmtcEvaluation, IslandsShareOneChoice)
{
    struct Case
    {
        const char* name;
        uint8_t grey;
        uint8_t choice;
        int64_t error; // per category-1 or -2 pixel
    } cases[] = {
        {"at A", 0x00, 0, 0},
        {"at B", 0xFF, 3, 0},
        {"between", 96, 1, 3}, // choice 1 decodes to 95
    };
    const SearchParams params = Params(4, 1);
    Neighbourhood hood(0);
    BlendPixel blend[81];
    CreateBlendingAndUpdateWeights(0, hood.ptrs, 0, &params, blend);
    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
    for (uint32_t n = 0; n < 9; ++n)
        pairs[2 * n] = 0xFF000000u, pairs[2 * n + 1] = 0xFFFFFFFFu;
    // One id for the whole window makes a single island. The order array still names each pixel
    // once, but backwards, so the result must not rely on ascending positions.
    uint8_t ids[81], order[81];
    for (uint32_t p = 0; p < 81; ++p)
        ids[p] = 0, order[p] = uint8_t(80 - p);
    for (const Case& k : cases)
    {
        uint8_t window[81 * 4];
        for (uint32_t p = 0; p < 81; ++p)
            window[4 * p] = window[4 * p + 1] = window[4 * p + 2] = k.grey, window[4 * p + 3] = 255;
        Fit fit(81);
        WindowErrors errors{};
        EvalIslandCandsAndGetErrors4BPP(blend, window, pairs, &fit.p, true, ids, order, &errors);
        int64_t own = 0, all = 0;
        for (uint32_t p = 0; p < 81; ++p)
        {
            // Pixels of category 0 are not compared and must add nothing to either sum. Category 1
            // counts towards both the block's own error and the window error, the other categories
            // towards the window error alone.
            if (blend[p].Category != 0)
            {
                EXPECT_EQ(fit.p.PixelChoices[p], k.choice) << k.name << " pixel " << p;
            }
            own += blend[p].Category == 1 ? k.error : 0;
            all += blend[p].Category != 0 ? k.error : 0;
        }
        EXPECT_EQ(errors.OwnError, own) << k.name;
        EXPECT_EQ(errors.WindowError, all) << k.name;
    }
}

// P' is P plus the step, and Q' is normally a quarter of Q and three quarters of P': a step of 4
// towards Q gives 16 * 0.25 + 4 * 0.75 = 7. For the step away, the blend would give 16 * 0.25 + 36
// * 0.75 = 31, so the expected 32 shows that the old P was taken instead.
TEST(AmtcEvaluation, UnderusedColourFollowsTheMovedOne)
{
    struct Case
    {
        const char* name;
        uint32_t p, q;
        float step[4];
        float q0; // expected red of Q'
    } cases[] = {
        {"orthogonal step blends", 0x00000000u, 0x00000010u, {0, 4, 0, 0}, 0x10 * 0.25f},
        {"step towards Q blends", 0x00000000u, 0x00000010u, {4, 0, 0, 0}, 0x10 * 0.25f + 4 * 0.75f},
        {"step away from Q falls back on P", 0x00000020u, 0x00000010u, {4, 0, 0, 0}, 32.0f},
    };
    for (const Case& k : cases)
    {
        float pOut[4], qOut[4];
        AdjustUnderusedCandidates(k.p, k.q, k.step, pOut, qOut);
        EXPECT_EQ(pOut[0], float(k.p & 0xFF) + k.step[0]) << k.name;
        // Green is 0 in the P of these cases, so the moved green equals the step itself.
        EXPECT_EQ(pOut[1], k.step[1]) << k.name;
        EXPECT_EQ(qOut[0], k.q0) << k.name;
    }
}

TEST(AmtcEvaluation, CandidatesSortByErrorThenOwnErrorStably)
{
    RepPair pairs[5]{};
    const int64_t keys[5][2] = {{5, 1}, {3, 9}, {5, 0}, {3, 9}, {AMTC_UNMEASURED_ERROR, 0}};
    for (int k = 0; k < 5; ++k)
    {
        pairs[k].Error = keys[k][0];
        pairs[k].OwnError = keys[k][1];
        // HEVariation serves only as a tag here: it records the starting position, so the order
        // after sorting can be read back.
        pairs[k].HEVariation = uint32_t(k);
    }
    EXPECT_EQ(CompareCandidates(&pairs[1], &pairs[3]), 0);
    EXPECT_EQ(CompareCandidates(&pairs[0], &pairs[2]), 1);
    EXPECT_EQ(CompareCandidates(&pairs[4], &pairs[0]), 1);
    // The merge sort works in a caller's buffer with room for as many elements as are sorted.
    RepPair scratch[5];
    moxmergesort(pairs, scratch, 5, sizeof(RepPair), CompareCandidates);
    // Entries 1 and 3 have equal keys and keep their order. Entry 2 comes before entry 0 because
    // its own error is 0 against 1 at the same error of 5, and the unmeasured pair goes last.
    const uint32_t expected[5] = {1, 3, 2, 0, 4};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(pairs[k].HEVariation, expected[k]);
}
