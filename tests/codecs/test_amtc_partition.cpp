/*
 * Drives the AMTC partition routines on small hand-made inputs and checks the results against
 * values that can be worked out by hand. The pair-picking tests fill a Window, whose parameters,
 * pixels, weights and axes reach the routine together through pick. The ImprovePartition tests
 * feed it sorted projections with running sums built by sortedRecords, while the palette tests
 * pass masked window pixels straight to GeneratePaletteEntries. Two death tests at the end pin the
 * exit taken for a pixel count that the routine does not accept.
 */
#include "codecs/AMTCPartition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <vector>

namespace
{

// An array type rather than a plain uint8_t[4], so that EXPECT_EQ can compare whole colours and
// pick can return them by value.
typedef std::array<uint8_t, 4> Rgba;

struct Window
{
    SearchParams params{};
    StatsScratch scratch{};
    // One weight per window pixel, at the same index as its colour in scratch.WindowPixels.
    std::vector<float> weights;
    OrientedBBox box{};

    // bpp decides the window size: 81 pixels at 4 bpp and 153 at 2 bpp. Each weight is 1/81 in
    // both cases, so the weights sum to 1 at 4 bpp but to about 1.89 at 2 bpp.
    explicit Window(uint32_t bpp = 4, uint8_t second = 0)
    {
        InitSearchParams(&params, bpp, 64, 64, 4, second, 0);
        weights.assign(size_t(params.WindowWidth) * params.WindowHeight, 1.0f / 81.0f);
        // Axis 0 along grey; the others complete an orthonormal set.
        const float h = 0.5f;
        // Four rows of four. Each row has length 1 (4 x 0.25), and two different rows agree in
        // sign in two places and differ in two, so their dot product is 0.
        const float axes[16] = {h, h, h, h, h, -h, h, -h, h, h, -h, -h, h, -h, -h, h};
        InitOrientedBBox(&box, axes);
    }
    uint32_t count() const { return uint32_t(weights.size()); }
    void fill(Rgba c)
    {
        for (uint32_t i = 0; i < count(); ++i)
            std::memcpy(scratch.WindowPixels[i], c.data(), 4);
    }
    void set(uint32_t i, Rgba c) { std::memcpy(scratch.WindowPixels[i], c.data(), 4); }
    // Being const, it hands over the window's data read-only, so one window can be picked from
    // repeatedly with different flags.
    std::pair<Rgba, Rgba> pick(int alphaFilter, int exhaustive, int snap) const
    {
        Rgba a, b;
        PickRepsByProjectingPixelsOntoAxis(&params, alphaFilter, exhaustive, snap, &scratch, weights.data(),
                                           count(), &box, a.data(), b.data());
        return {a, b};
    }
};

// Builds records with exclusive running sums: record i holds the sums over the points before it,
// and one extra record at the end holds the totals. The sums over points a to b - 1 are then
// record b minus record a. Points (2, 1) and (4, 3) give prefix weights 0, 1, 4 and weighted
// projections 0, 2, 14. The points must arrive sorted by projection, as nothing here sorts them.
std::vector<PixelInfo> sortedRecords(const std::vector<std::pair<float, float>>& projectionWeight)
{
    std::vector<PixelInfo> r(projectionWeight.size() + 1);
    double w = 0, wt = 0, wt2 = 0;
    for (size_t i = 0; i <= projectionWeight.size(); ++i)
    {
        r[i].PrefixWeight = w;
        r[i].PrefixWeightedProjection = wt;
        r[i].PrefixWeightedSquare = wt2;
        // The extra record takes only the sums, since no point is left to read for its other
        // fields.
        if (i == projectionWeight.size())
            break;
        r[i].Projection = projectionWeight[i].first;
        r[i].Weight = projectionWeight[i].second;
        r[i].PixelIndex = uint32_t(i);
        const float x = r[i].Weight * r[i].Projection;
        w += r[i].Weight;
        wt += x;
        wt2 += double(x * r[i].Projection);
    }
    return r;
}

} // namespace

TEST(AmtcPickReps, DegenerateWindows)
{
    struct Case
    {
        const char* name;
        int snap;
        int weighted; ///< -1 none, else the one pixel with a weight
        Rgba expected;
    };
    const Case cases[] = {
        {"all weights zero", 0, -1, {0, 0, 0, 0}},
        {"all weights zero, snapped", 1, -1, {0, 0, 0, 0}},
        {"one weighted pixel", 0, 40, {10, 200, 30, 255}},
    };
    for (const Case& c : cases)
    {
        Window w;
        for (uint32_t i = 0; i < w.count(); ++i)
            w.set(i, Rgba{uint8_t(i), uint8_t(2 * i), 7, 255});
        // Pixel 40 is row 4, column 4, the centre of the 9 x 9 window. It has this colour in the
        // unweighted cases too, where the expected zeros show that it is not picked.
        w.set(40, Rgba{10, 200, 30, 255});
        for (uint32_t i = 0; i < w.count(); ++i)
            w.weights[i] = int(i) == c.weighted ? 0.25f : 0.0f;
        const auto pair = w.pick(0, 1, c.snap);
        EXPECT_EQ(pair.first, c.expected) << c.name;
        EXPECT_EQ(pair.second, c.expected) << c.name;
    }
    // The snapped form of black in the second generation gives B its lowest alpha.
    Window second(4, 1);
    std::fill(second.weights.begin(), second.weights.end(), 0.0f);
    const auto snapped = second.pick(0, 0, 1);
    EXPECT_EQ(snapped.first, (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(snapped.second, (Rgba{0, 0, 0, 17}));
}

TEST(AmtcPickReps, AlphaFilterDropsTransparentPixelsAtFourBpp)
{
    Window w;
    w.fill(Rgba{90, 30, 60, 0});
    // Every pixel has alpha 0, so the filter leaves nothing to pick from and the result is the
    // same all-zero pair as for a window without weights.
    const auto filtered = w.pick(1, 0, 0);
    EXPECT_EQ(filtered.first, (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(filtered.second, (Rgba{0, 0, 0, 0}));
    // Without the filter the same window is one flat colour.
    const auto kept = w.pick(0, 0, 0);
    EXPECT_EQ(kept.first, (Rgba{90, 30, 60, 0}));
    // The second generation filters only fully black transparent pixels.
    Window second(4, 1);
    second.fill(Rgba{90, 30, 60, 0});
    EXPECT_EQ(second.pick(1, 0, 0).first, (Rgba{90, 30, 60, 0}));
}

TEST(AmtcPickReps, EqualProjectionsTakeFirstAndLastSortedPixels)
{
    Window w;
    // (100, 50, ...) and (50, 100, ...) project equally on the grey axis.
    for (uint32_t i = 0; i < w.count(); ++i)
        w.set(i, i % 2 ? Rgba{100, 50, 70, 255} : Rgba{50, 100, 70, 255});
    // The channels of both colours add up to 475, so every pixel projects to 237.5 and the
    // projection alone gives no order.
    const auto pair = w.pick(0, 1, 0);
    // The stable sort keeps window order: pixel 0 first, pixel 80 last.
    EXPECT_EQ(pair.first, (Rgba{50, 100, 70, 255}));
    // Pixels 0 and 80 both have even indices, so both ends hold the even colour; an odd pixel
    // would give (100, 50, 70, 255).
    EXPECT_EQ(pair.second, (Rgba{50, 100, 70, 255}));
}

// Negating axis 0 reverses the sorted order: as dot products, black and white give 127.5 and 510
// on the grey axis but -127.5 and -510 on the negated one. The pair must still come out black
// first, with either search setting, snapped or not.
TEST(AmtcPickReps, BlackAndWhiteEndUpInOrder)
{
    for (float sign : {1.0f, -1.0f})
    {
        Window w;
        for (int k = 0; k < 4; ++k)
            w.box.Axes[0][k] *= sign;
        for (uint32_t i = 0; i < w.count(); ++i)
            w.set(i, i % 3 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255});
        for (int exhaustive = 0; exhaustive < 2; ++exhaustive)
        {
            const auto pair = w.pick(0, exhaustive, 0);
            EXPECT_EQ(pair.first, (Rgba{0, 0, 0, 255})) << sign << " " << exhaustive;
            EXPECT_EQ(pair.second, (Rgba{255, 255, 255, 255})) << sign << " " << exhaustive;
            const auto snapped = w.pick(0, exhaustive, 1);
            EXPECT_EQ(snapped.first, (Rgba{0, 0, 0, 255}));
            EXPECT_EQ(snapped.second, (Rgba{255, 255, 255, 255}));
        }
    }
}

TEST(AmtcPickReps, TwoBppWindowFindsTheTwoClusters)
{
    Window w(2);
    ASSERT_EQ(w.count(), 153u);
    for (uint32_t i = 0; i < w.count(); ++i)
        w.set(i, i % 4 == 0 ? Rgba{200, 180, 160, 255} : Rgba{40, 30, 20, 255});
    // Indices divisible by 4 make 39 bright pixels against 114 dark ones. The uneven split must
    // not pull either result away from its cluster's exact colour.
    const auto pair = w.pick(0, 1, 0);
    EXPECT_EQ(pair.first, (Rgba{40, 30, 20, 255}));
    EXPECT_EQ(pair.second, (Rgba{200, 180, 160, 255}));
}

TEST(AmtcImprovePartition, DegenerateInputsAndFixedPoints)
{
    const auto one = sortedRecords({{5.0f, 1.0f}});
    float lo = 1.0f, hi = 2.0f;
    // The arguments after the two endpoints are the reciprocal of the total weight, the lowest and
    // highest projection, and the distance between those. With a single point that distance is 0,
    // and the call returns 0 without touching the endpoints.
    EXPECT_EQ(ImprovePartition(one.data(), 1, &lo, &hi, 1.0f, 5.0f, 5.0f, 0.0f), 0.0f);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 2.0f);

    // Two equal clusters at 0 and 8: the pair (0, 8) fits them exactly and
    // the first fit returns it unchanged, so no error was ever recorded.
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 8; ++i)
        pts.push_back({i < 4 ? 0.0f : 8.0f, 1.0f});
    const auto two = sortedRecords(pts);
    // The start pair is given the wrong way round, yet it comes back in ascending order.
    lo = 8.0f;
    hi = 0.0f;
    EXPECT_EQ(ImprovePartition(two.data(), 8, &lo, &hi, 1.0f / 8.0f, 0.0f, 8.0f, 8.0f), FLT_MAX);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 8.0f);
}

TEST(AmtcImprovePartition, ReportsTheBestPairItMeasured)
{
    // Four levels of an ideal block, unevenly weighted, from a poor start.
    std::vector<std::pair<float, float>> pts;
    // The levels come to 10, 40, 60 and 90.
    const float levels[4] = {10.0f, 10.0f + 0.375f * 80.0f, 10.0f + 0.625f * 80.0f, 90.0f};
    // Shifts of -1, 0 and 1 blur each level and the weights run from 1 to 5, so the projections
    // span 9 to 91 and the total weight is 120.
    for (int i = 0; i < 40; ++i)
        pts.push_back({levels[i % 4] + float(i % 3) - 1.0f, 1.0f + float(i % 5)});
    std::sort(pts.begin(), pts.end());
    const auto r = sortedRecords(pts);
    const float tmin = pts.front().first, tmax = pts.back().first;
    double total = 0;
    for (const auto& p : pts)
        total += p.second;
    // Weighted squared distance of each point to its nearest of the four levels.
    const auto errorOf = [&](float lo, float hi)
    {
        double e = 0;
        // For lo = 10 and hi = 90 this gives 10, 40, 60, 90. Swapping lo and hi gives the same
        // four values, so errorOf(30, 60) below also measures the reversed start pair.
        const float l[4] = {lo, 0.375f * hi + 0.625f * lo, 0.625f * hi + 0.375f * lo, hi};
        for (const auto& p : pts)
        {
            double best = 1e30;
            for (float x : l)
                best = std::min(best, double(p.first - x) * (p.first - x));
            e += p.second * best;
        }
        return e;
    };
    float lo = 60.0f, hi = 30.0f;
    const float error = ImprovePartition(r.data(), uint32_t(pts.size()), &lo, &hi, float(1.0 / total), tmin, tmax,
                                         tmax - tmin);
    EXPECT_LE(lo, hi);
    // FLT_MAX would mean that no error was recorded, as in the exact two-cluster case above.
    EXPECT_LT(error, FLT_MAX);
    // The returned error is the weighted sum itself, not divided by the total weight. The
    // tolerance grows with the error and never falls below 0.001, which leaves room for float
    // rounding.
    EXPECT_NEAR(error, errorOf(lo, hi), 1e-3 * (1.0 + errorOf(lo, hi)));
    EXPECT_LT(errorOf(lo, hi), 0.5 * errorOf(30.0f, 60.0f));
    EXPECT_GE(lo, tmin);
    EXPECT_LE(hi, tmax);
}

TEST(AmtcPalette, EntriesOfFlatTwoAndThreeColourBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<Rgba> colours; ///< cycled over the masked pixels
        uint32_t requested;
        uint32_t expectedEntries;
        // False where fewer entries than colours are asked for, so an entry may be a colour that
        // the input does not contain.
        bool entriesAreInputColours;
    };
    const Case cases[] = {
        {"one colour", {{99, 99, 99, 255}}, 4, 1, true},
        {"two colours", {{0, 0, 0, 255}, {255, 255, 255, 255}}, 4, 2, true},
        {"three colours, three asked", {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}}, 3, 3, true},
        {"three colours, two asked", {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}}, 2, 2, false},
    };
    for (const Case& c : cases)
    {
        Window w;
        std::vector<uint8_t> mask(81, 0);
        size_t n = 0;
        for (uint32_t i = 0; i < 81; ++i)
        {
            if (!WindowPixelIsOwn(&w.params, i / 9, i % 9))
            {
                w.set(i, Rgba{1, 2, 3, 4}); // outside the mask: never seen
                continue;
            }
            mask[i] = 1;
            // n advances only on masked pixels, so the colours take equal turns within the mask
            // wherever it lies in the window.
            w.set(i, c.colours[n++ % c.colours.size()]);
        }
        const float axis[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        PaletteOutput palette{};
        GeneratePaletteEntries(axis, &w.scratch, mask.data(), 81, c.requested, 0, &palette);
        ASSERT_EQ(palette.NumEntries, c.expectedEntries) << c.name;
        for (uint32_t e = 0; e < palette.NumEntries; ++e)
        {
            Rgba entry;
            std::memcpy(entry.data(), palette.Entries[e], 4);
            bool found = false;
            for (const Rgba& colour : c.colours)
            {
                // Entries come back in snapped form, so each input colour is snapped the same way
                // before the comparison.
                Rgba snapped = colour;
                MakeApproximately5554(snapped.data());
                found = found || snapped == entry;
            }
            EXPECT_TRUE(found || !c.entriesAreInputColours) << c.name << " entry " << e;
            // Entries must differ pairwise: one flat colour with four entries requested has to
            // give a single entry, not four copies.
            for (uint32_t f = 0; f < e; ++f)
                EXPECT_NE(std::memcmp(palette.Entries[f], palette.Entries[e], 4), 0) << c.name;
        }
    }
}

// Uses the 153 pixels of a 2 bpp window where the other palette test passes 81. EXPECT_EXIT runs
// the call in a child process, so its exit with code 1 does not end the test run, and the last
// argument must match what the child writes to stderr.
TEST(AmtcPaletteDeathTest, OtherWindowSizesEndWithFailure)
{
    Window w(2);
    std::vector<uint8_t> mask(153, 1);
    const float axis[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    PaletteOutput palette{};
    EXPECT_EXIT(GeneratePaletteEntries(axis, &w.scratch, mask.data(), 153, 4, 0, &palette),
                ::testing::ExitedWithCode(1), "GeneratePaletteEntries");
}

TEST(AmtcPickRepsDeathTest, MorePixelsThanAWindowHoldsEndWithFailure)
{
    Window w;
    // Sized to the count passed below, so that the weights cover every index the call is told
    // about.
    std::vector<float> weights(AMTC_MAX_WINDOW_PIXELS + 1, 1.0f);
    Rgba a, b;
    EXPECT_EXIT(PickRepsByProjectingPixelsOntoAxis(&w.params, 0, 0, 0, &w.scratch, weights.data(),
                                                   AMTC_MAX_WINDOW_PIXELS + 1, &w.box, a.data(), b.data()),
                ::testing::ExitedWithCode(1), "PickRepsByProjectingPixelsOntoAxis");
}
