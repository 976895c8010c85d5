/*
 * Checks the colour arithmetic behind the AMTC codec against hand-worked values: level tables,
 * eigenvectors of a colour covariance, oriented boxes, snapping to storable colours and mixing.
 * One helper gathers moments with UpdateCovarSumI for the eigen solver, the other runs a pair
 * through MapToRepresentableColours and picks one end. Values that come out exact are compared
 * with equality, those that round with a tolerance. The tests share no state; within a test, a box
 * is initialised first, then grown by colours, then measured or used for clamping.
 */
#include "codecs/AMTCColourGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include <algorithm>

namespace
{

typedef std::array<uint8_t, 4> Rgba;

// Sums of unit weights over colours, divided by the count, and their mean.
void momentsOf(const std::vector<Rgba>& colours, CovarSum& sum, float mean[4])
{
    // The update call adds to what the sums already hold, so they have to start at zero.
    std::memset(&sum, 0, sizeof sum);
    double m[4] = {0, 0, 0, 0};
    for (const Rgba& c : colours)
    {
        UpdateCovarSumI(&sum, 0, c.data(), 1.0f);
        for (int k = 0; k < 4; ++k)
            m[k] += c[size_t(k)];
    }
    // Dividing by the count turns the sums into mean products; subtracting the product of two
    // means then gives a covariance entry. The list must not be empty, as the count is the
    // divisor.
    for (double& s : sum.Sum)
        s /= double(colours.size());
    for (int k = 0; k < 4; ++k)
        mean[k] = float(m[k] / double(colours.size()));
}

// Both ends go in together because the result of one depends on the other: in the cases below a B
// of 12 becomes 16 beside an A of 12, but 8 beside an A of 13.
Rgba mapped(int second, Rgba a, Rgba b, bool wantB)
{
    const float fa[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3])};
    const float fb[4] = {float(b[0]), float(b[1]), float(b[2]), float(b[3])};
    Rgba oa, ob;
    MapToRepresentableColours(second, fa, fb, oa.data(), ob.data());
    return wantB ? ob : oa;
}

} // namespace

TEST(AmtcLevels, TablesFollowTheLevelSets)
{
    const int threeBit[8] = {0, 33, 74, 107, 148, 181, 222, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(MapU8_3Through5BitTo8[0][threeBit[i]], threeBit[i]);
    // Exact ties between two levels take the lower: 4 lies between 0 and 8.
    EXPECT_EQ(MapU8_3Through5BitTo8[2][4], 0);
    // 5 is 3 away from 8 and 5 away from 0, so it goes up.
    EXPECT_EQ(MapU8_3Through5BitTo8[2][5], 8);
    // 5-bit entry 1 holds the midpoint 12 of 8 and 16; the range 128 .. 136
    // holds no midpoint and is covered by 132 alone.
    EXPECT_EQ(FloatMap3Through5BitTo8[2][1].Threshold, 12.0f);
    EXPECT_EQ(FloatMap3Through5BitTo8[2][1].Lower, 8);
    EXPECT_EQ(FloatMap3Through5BitTo8[2][1].Upper, 16);
    // No byte reaches 256, so the comparison picks Lower, and Upper holds the same level in any
    // case.
    EXPECT_EQ(FloatMap3Through5BitTo8[2][16].Threshold, 256.0f);
    EXPECT_EQ(FloatMap3Through5BitTo8[2][16].Lower, 132);
    EXPECT_EQ(FloatMap3Through5BitTo8[2][16].Upper, 132);
    // 28.5 is halfway between 24 and 33. No byte can tie here: 28 goes down and 29 goes up.
    EXPECT_EQ(FloatMap3Through5BitTo8[2][3].Threshold, 28.5f);
    // Every byte snapped through the float map agrees with the byte map.
    for (int row = 0; row < 3; ++row)
        for (int v = 1; v < 255; ++v)
        {
            // One entry serves eight neighbouring bytes, hence v >> 3. In row 2, byte 12 reaches
            // the threshold 12 of entry 1 and goes to 16, while the byte map resolves that tie to
            // 8.
            const LevelThreshold& e = FloatMap3Through5BitTo8[row][v >> 3];
            const int viaFloat = float(v) >= e.Threshold ? e.Upper : e.Lower;
            const int nearest = MapU8_3Through5BitTo8[row][v];
            // Only an exact tie may differ (the float map takes the upper).
            if (viaFloat != nearest)
            {
                EXPECT_EQ(std::abs(viaFloat - v), std::abs(nearest - v)) << row << " " << v;
            }
        }
}

TEST(AmtcEigen, DiagonalCovarianceNeedsNoRotation)
{
    CovarSum sum{};
    const float mean[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // Diagonal variances 5, 9, 2, 7 and off-diagonal sums equal to the mean products.
    const float var[4] = {5.0f, 9.0f, 2.0f, 7.0f};
    // n walks the upper triangle row by row, ten entries in all: 00, 01, 02, 03, 11 and so on. The
    // solver takes the mean products off again, so entry 4, stored as 2 * 2 + 9 = 13, leaves the
    // variance 9.
    int n = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            sum.Sum[n++] = double(mean[i] * mean[j]) + (i == j ? var[i] : 0.0);
    float values[4], vectors[16];
    CovarSumToSortedEigenVecs(&sum, mean, values, vectors);
    // Eigenvalues come out in descending order. axisOf names the channel each one came from: 9
    // from channel 1, 7 from channel 3, 5 from channel 0 and 2 from channel 2.
    const float expectedValues[4] = {9.0f, 7.0f, 5.0f, 2.0f};
    const int axisOf[4] = {1, 3, 0, 2};
    for (int k = 0; k < 4; ++k)
    {
        // Exact comparison works because the inputs are small integers and a matrix that is
        // already diagonal needs no rounding rotation.
        EXPECT_EQ(values[k], expectedValues[k]);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(vectors[k * 4 + c], c == axisOf[k] ? 1.0f : 0.0f) << k << " " << c;
    }
}

TEST(AmtcEigen, EqualEigenvaluesKeepTheirOrder)
{
    CovarSum sum{};
    const float mean[4] = {0, 0, 0, 0};
    // The value 3 occurs in channels 0, 1 and 3. Sorting has to move the 1 of channel 2 to the end
    // while those three stay in channel order, which gives 0, 1, 3, 2.
    const double diag[4] = {3.0, 3.0, 1.0, 3.0};
    int n = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            sum.Sum[n++] = i == j ? diag[i] : 0.0;
    float values[4], vectors[16];
    CovarSumToSortedEigenVecs(&sum, mean, values, vectors);
    const int axisOf[4] = {0, 1, 3, 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(vectors[k * 4 + axisOf[k]], 1.0f) << k;
}

TEST(AmtcEigen, SpreadColoursGiveOrthonormalSortedAxes)
{
    // A fixed seed and raw generator values, reduced with % instead of a library distribution,
    // give the same colours on every platform.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 20; ++trial)
    {
        std::vector<Rgba> colours;
        for (int i = 0; i < 81; ++i)
        {
            const int t = int(rng() % 256);
            // Channel 1 follows channel 0 apart from noise and wrap-around, so the solver gets
            // correlated channels to rotate. Alpha stays within 200 .. 255, a much narrower spread
            // than the others.
            colours.push_back(Rgba{uint8_t(t), uint8_t((t * 3 + int(rng() % 40)) % 256), uint8_t(rng() % 256),
                                   uint8_t(200 + rng() % 56)});
        }
        CovarSum sum;
        float mean[4], values[4], vectors[16];
        momentsOf(colours, sum, mean);
        CovarSumToSortedEigenVecs(&sum, mean, values, vectors);
        for (int k = 0; k < 3; ++k)
            EXPECT_GE(values[k], values[k + 1]);
        // V^T D V reproduces the covariance and V is orthonormal.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
            {
                // Eigenvector k fills the four floats from k * 4. dot multiplies rows i and j,
                // while c sums value times component i times component j over the vectors, which
                // rebuilds covariance entry (i, j).
                double dot = 0, c = 0;
                for (int k = 0; k < 4; ++k)
                {
                    dot += double(vectors[i * 4 + k]) * vectors[j * 4 + k];
                    c += double(vectors[k * 4 + i]) * values[k] * vectors[k * 4 + j];
                }
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-5);
                const int a = std::min(i, j), b = std::max(i, j);
                // Maps a row and column to the packed index of the ten stored sums. The matrix is
                // symmetric, so i = 3, j = 1 is looked up as (1, 3), which is entry 6.
                const int idx[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};
                const double expected = sum.Sum[idx[a][b]] - double(mean[a]) * mean[b];
                // Rounding error grows with the size of the covariance, so the tolerance scales
                // with the largest eigenvalue; the added 1 keeps it from shrinking to nothing.
                EXPECT_NEAR(c, expected, 1e-3 * (1.0 + std::fabs(double(values[0]))));
            }
    }
}

TEST(AmtcOrientedBox, EmptySingleAndClamp)
{
    // With identity axes the extents of the box are simply the ranges of the four channels.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OrientedBBox box;
    InitOrientedBBox(&box, identity);
    EXPECT_TRUE(OrientedBBoxIsEmpty(&box));
    const uint8_t c1[4] = {10, 20, 30, 40};
    AddIColourToOrientedBBox(&box, c1);
    EXPECT_FALSE(OrientedBBoxIsEmpty(&box));
    // A single colour has zero extent along each axis, so a size of 0 does not mean an empty box;
    // emptiness has its own query.
    EXPECT_EQ(SizeOfOrientedBBox(&box), 0.0f);
    const uint8_t c2[4] = {50, 25, 30, 30};
    AddIColourToOrientedBBox(&box, c2);
    // The size is the sum of the extents, not their product, so the unchanged third channel does
    // not cancel the rest: the total is 55.
    EXPECT_EQ(SizeOfOrientedBBox(&box), 40.0f + 5.0f + 0.0f + 10.0f);

    // Rotated axes: a colour inside stays bit-identical (rebuilding it from
    // its projections would round), one outside moves onto the box.
    const float s = std::sqrt(0.5f);
    // The first two axes are turned by 45 degrees in the plane of channels 0 and 1; s keeps them
    // at unit length. The other two remain plain channels.
    const float rotated[16] = {s, s, 0, 0, -s, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OrientedBBox r;
    InitOrientedBBox(&r, rotated);
    const float corners[2][4] = {{0.1f, 0.3f, 0.7f, 0.9f}, {200.3f, 100.7f, 150.1f, 250.9f}};
    AddFColourToOrientedBBox(&r, corners[0]);
    AddFColourToOrientedBBox(&r, corners[1]);
    // Along the first axis this colour projects to about 106.3, within 0.3 .. 212.8, and along the
    // second to about -35.5, within -70.4 .. 0.14. Channels 2 and 3 also lie between the corners.
    float inside[4] = {100.3f, 50.1f, 70.7f, 100.9f};
    const float before[4] = {inside[0], inside[1], inside[2], inside[3]};
    ClampToOrientedBBox(&r, inside);
    EXPECT_EQ(std::memcmp(inside, before, sizeof inside), 0);
    // Channel 2 alone leaves the box, 200 against a maximum of 150.1. Channel 0 has to survive the
    // trip through the rotated axes, hence the tolerance.
    float outside[4] = {100.0f, 50.0f, 200.0f, 100.0f};
    ClampToOrientedBBox(&r, outside);
    EXPECT_NEAR(outside[2], 150.1f, 1e-3f);
    EXPECT_NEAR(outside[0], 100.0f, 1e-3f);

    OrientedBBox single;
    const float colour[4] = {1, 2, 3, 4};
    InitOrientedBBoxToSingleColour(&single, colour);
    EXPECT_EQ(SizeOfOrientedBBox(&single), 0.0f);
    EXPECT_EQ(single.Axes[2][2], 1.0f);
    EXPECT_EQ(single.Min[3], 4.0f);
    // The offset moves both bounds: Min[3] goes from 4 to 5 and Max[0] from 1 to 2.
    const uint8_t offset[4] = {1, 1, 1, 1};
    OffsetOrientedBBox(&single, offset);
    EXPECT_EQ(single.Min[3], 5.0f);
    EXPECT_EQ(single.Max[0], 2.0f);
}

TEST(AmtcSnap, RepresentablePairs)
{
    struct Case
    {
        const char* name;
        int second;
        Rgba a, b, expectedA, expectedB;
    };
    // In the translucent second-generation case the ends use different levels: A's blue 100 goes
    // to 107, a level of the 3-bit set, and B's to 99. Alpha differs too: B's 237 becomes 221
    // although A can hold 238, and two zero alphas end as 0 and 17.
    const Case cases[] = {
        {"opaque grey, first generation", 0, {100, 100, 100, 255}, {100, 100, 100, 255}, {99, 99, 99, 255},
         {99, 99, 99, 255}},
        {"second generation 250/240 opaque", 1, {100, 100, 100, 250}, {100, 100, 100, 240}, {99, 99, 99, 255},
         {99, 99, 99, 255}},
        {"second generation 250/237 translucent", 1, {100, 100, 100, 250}, {100, 100, 100, 237},
         {99, 99, 107, 238}, {99, 99, 99, 221}},
        {"threshold tie, equal: A down, B up", 0, {12, 12, 0, 255}, {12, 12, 0, 255}, {8, 8, 0, 255},
         {16, 16, 0, 255}},
        {"threshold tie of B below A: B down", 0, {13, 0, 0, 255}, {12, 0, 0, 255}, {16, 0, 0, 255},
         {8, 0, 0, 255}},
        {"first generation decides each colour", 0, {50, 50, 50, 255}, {50, 50, 50, 100}, {49, 49, 49, 255},
         {49, 49, 49, 102}},
        {"second generation zero alphas", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 17}},
    };
    for (const Case& c : cases)
    {
        const Rgba a = mapped(c.second, c.a, c.b, false);
        const Rgba b = mapped(c.second, c.a, c.b, true);
        EXPECT_EQ(a, c.expectedA) << c.name;
        EXPECT_EQ(b, c.expectedB) << c.name;
        // The integer variant is held to the float results themselves, so both must break ties the
        // same way.
        Rgba ia, ib;
        MapToRepresentableColoursInt(c.second, c.a.data(), c.b.data(), ia.data(), ib.data());
        EXPECT_EQ(ia, a) << c.name;
        EXPECT_EQ(ib, b) << c.name;
    }
}

TEST(AmtcSnap, MakeApproximately5554)
{
    struct Case
    {
        Rgba in, out;
    };
    // Blue tells the channel depths apart: 200 becomes 198 with five bits and 206 with four,
    // whereas 100 and 13 land on 99 and 16 either way.
    const Case cases[] = {
        {{100, 13, 200, 252}, {99, 16, 198, 252}}, // alpha kept, 5-bit channels
        {{100, 13, 200, 0}, {99, 16, 206, 0}},     // transparent: 4-bit channels
        {{100, 13, 200, 247}, {99, 16, 198, 255}}, // snaps up to opaque
        {{100, 13, 200, 120}, {99, 16, 206, 136}}, // translucent level
    };
    for (const Case& c : cases)
    {
        Rgba x = c.in;
        MakeApproximately5554(x.data());
        EXPECT_EQ(x, c.out) << int(c.in[3]);
    }
}

TEST(AmtcMix, ClampsOnlyOutsideTheSegment)
{
    const uint8_t a[4] = {200, 0, 10, 255};
    const uint8_t b[4] = {250, 100, 0, 255};
    float out[4];
    // The mix is a + t * (b - a), limited to 0 .. 255. At 1.5 channel 0 would be 275 and channel 2
    // would be -5, so both are clamped, while channel 1 reaches 150 freely.
    MixPixelF(out, a, b, 1.5f);
    EXPECT_EQ(out[0], 255.0f);
    EXPECT_EQ(out[1], 150.0f);
    EXPECT_EQ(out[2], 0.0f);
    MixPixelF(out, a, b, 0.5f);
    EXPECT_EQ(out[0], 225.0f);
    EXPECT_EQ(out[2], 5.0f);
    // Going backwards, channel 1 would be -100 and stops at 0; channel 2 rises to 10 + 10 = 20.
    MixPixelF(out, a, b, -1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 20.0f);
}
