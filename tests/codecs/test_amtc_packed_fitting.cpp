/*
 * Checks the least-squares step that moves a block's two colours A and B to reduce the remaining
 * error, and the linear solver beside it. A PackedFittingParams record holds weights, modulations
 * and error colours per pixel; it must be initialised before use and released afterwards, and it
 * may borrow its colours from the caller. FitOnlyCentralRepPairsToWeights reads the record, writes
 * eight changes, four channels for A and then four for B, and returns a code saying which colours
 * could be fitted. The solver is used in two steps, decomposition first and then a solve for four
 * right-hand sides.
 */
#include "codecs/AMTCPackedFitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// A record of n pixels with own float errors, every pixel given the central
// weight, modulation, pixel weight and error colour the callbacks choose.
struct Fit
{
    PackedFittingParams p{};
    // The record owns its float colours here; the destructor gives them back even when an ASSERT
    // leaves the test early.
    explicit Fit(uint32_t n) { EXPECT_TRUE(InitialisePackedFittingParams(n, false, 0, nullptr, &p)); }
    ~Fit() { ReleasePackedFittingParams(&p); }
    // The callback gets references into the record, so what it assigns is stored directly; err
    // points at the four channels of pixel i.
    template <class F> void each(F f)
    {
        for (uint32_t i = 0; i < p.NumPixels; ++i)
            f(i, p.CentralWeights[i], p.ModulationValues[i], p.PixelWeights[i], &p.ErrorColoursF[4 * i]);
    }
};

} // namespace

TEST(AmtcFit, DegenerateWindowsAndTheirCodes)
{
    struct Case
    {
        const char* name;
        int centralWeight;
        float pixelWeight;
        int modulation;
        uint8_t code;
        bool aMoves, bMoves;
    };
    // With h = central weight * pixel weight / 512, a pixel counts (8 - modulation) * h towards A
    // and modulation * h towards B. Here h = 64 * 128 / 512 = 16, so modulation 4 gives 64 for
    // both and the two columns are identical; then A alone moves. With all weights zero the code
    // is still ONLY_B, but all eight changes must be exactly zero.
    const Case cases[] = {
        {"all pixel weights zero", 64, 0.0f, 3, AMTC_FIT_ONLY_B, false, false},
        {"all central weights zero", 0, 128.0f, 3, AMTC_FIT_ONLY_B, false, false},
        {"modulation all 0 (pure A)", 64, 128.0f, 0, AMTC_FIT_ONLY_A, true, false},
        {"modulation all 8 (pure B)", 64, 128.0f, 8, AMTC_FIT_ONLY_B, false, true},
        {"one modulation everywhere: A and B inseparable", 64, 128.0f, 4, AMTC_FIT_INSEPARABLE, true, false},
    };
    for (const Case& c : cases)
    {
        Fit f(81);
        f.each([&](uint32_t, int32_t& cw, int32_t& mod, float& pw, float* err)
               {
                   cw = c.centralWeight;
                   mod = c.modulation;
                   pw = c.pixelWeight;
                   // The last channel has no error, so neither colour may move in it.
                   const float e[4] = {8.0f, -4.0f, 2.0f, 0.0f};
                   std::memcpy(err, e, sizeof e);
               });
        float d[8];
        EXPECT_EQ(FitOnlyCentralRepPairsToWeights(81, &f.p, d), c.code) << c.name;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(d[k] != 0.0f, c.aMoves && k != 3) << c.name << " A" << k;
            EXPECT_EQ(d[4 + k] != 0.0f, c.bMoves && k != 3) << c.name << " B" << k;
        }
        // Pure A or pure B at full weight: Ra / Saa (Rb / Sbb) removes the whole error.
        if (c.code == AMTC_FIT_ONLY_A)
        {
            // A's coefficient is 8 * 16 = 128, the same as the pixel weight, so Ra / Saa is the
            // error itself, 8.
            EXPECT_FLOAT_EQ(d[0], 8.0f) << c.name;
        }
        if (c.code == AMTC_FIT_ONLY_B && c.bMoves)
        {
            EXPECT_FLOAT_EQ(d[4], 8.0f) << c.name;
        }
    }
}

TEST(AmtcFit, ConditioningIsStrict)
{
    // Pixel 40 pure A with h = 10, pixel 41 pure B with h = 1: Saa = 6400 is
    // exactly 100 Sbb and both stay; a larger A weight drops B's sums.
    struct Case
    {
        float weightA;
        uint8_t code;
    };
    // B's side is 8 * 1 = 8, so Sbb = 64 and the limit is 6400. Weight 80 gives A a coefficient of
    // 80 and Saa = 6400, still allowed; weight 81 gives h = 10.125, a coefficient of 81 and Saa =
    // 6561, just over.
    for (const Case& c : {Case{80.0f, AMTC_FIT_BOTH}, Case{81.0f, AMTC_FIT_ONLY_A}})
    {
        Fit f(81);
        f.each([](uint32_t, int32_t& cw, int32_t& mod, float& pw, float* err)
               {
                   // All pixels are silenced first, so the sums come from pixels 40 and 41 alone.
                   // Pixel 40 keeps modulation 0, which is pure A.
                   cw = 0;
                   mod = 0;
                   pw = 0.0f;
                   std::fill(err, err + 4, 1.0f);
               });
        f.p.CentralWeights[40] = 64;
        f.p.PixelWeights[40] = c.weightA;
        f.p.CentralWeights[41] = 64;
        f.p.PixelWeights[41] = 8.0f;
        f.p.ModulationValues[41] = 8;
        float d[8];
        EXPECT_EQ(FitOnlyCentralRepPairsToWeights(81, &f.p, d), c.code) << c.weightA;
    }
}

TEST(AmtcFit, SolvesTheWeightedLeastSquaresPair)
{
    // The fixed seed gives the same values on each run. Central weights run from 0 to 64,
    // modulations from 0 to 8, pixel weights from 1 to 200 and errors from -30 to 30.
    std::mt19937 rng(11);
    for (uint32_t n : {81u, 153u})
    {
        Fit f(n);
        f.each([&](uint32_t, int32_t& cw, int32_t& mod, float& pw, float* err)
               {
                   cw = int32_t(rng() % 65);
                   mod = int32_t(rng() % 9);
                   pw = float(1 + rng() % 200);
                   for (int c = 0; c < 4; ++c)
                       err[c] = float(int(rng() % 61) - 30);
               });
        float d[8];
        ASSERT_EQ(FitOnlyCentralRepPairsToWeights(int(n), &f.p, d), AMTC_FIT_BOTH);
        // Reference in double over the central block's range.
        const uint32_t s = n == 81 ? NonZeroRange_4bpp[4][0] : NonZeroRange_2bpp[4][0];
        // Index 4 is the central block and the range is half open. The random weights outside it
        // are mostly not zero, so the reference has to skip the same pixels as the fit or the sums
        // would differ.
        const uint32_t e = n == 81 ? NonZeroRange_4bpp[4][1] : NonZeroRange_2bpp[4][1];
        double saa = 0, sab = 0, sbb = 0, ra[4] = {}, rb[4] = {};
        for (uint32_t i = s; i < e; ++i)
        {
            // Dividing by 512 = 64 * 8 scales out the largest central weight and the largest
            // modulation.
            const double h = f.p.CentralWeights[i] * double(f.p.PixelWeights[i]) / 512.0;
            const double a = (8 - f.p.ModulationValues[i]) * h, b = f.p.ModulationValues[i] * h;
            saa += a * a;
            sab += a * b;
            sbb += b * b;
            for (int c = 0; c < 4; ++c)
            {
                // The pixel weight is already inside a through h; it enters again here because the
                // error is weighted as well.
                ra[c] += a * f.p.PixelWeights[i] * f.p.ErrorColoursF[4 * i + c];
                rb[c] += b * f.p.PixelWeights[i] * f.p.ErrorColoursF[4 * i + c];
            }
        }
        const double det = saa * sbb - sab * sab;
        for (int c = 0; c < 4; ++c)
        {
            // Cramer's rule on the two equations Saa * dA + Sab * dB = Ra and Sab * dA + Sbb * dB
            // = Rb, solved per channel.
            const double da = (sbb * ra[c] - sab * rb[c]) / det;
            const double db = (saa * rb[c] - sab * ra[c]) / det;
            // The tolerance grows with the value, and the added 1 keeps it usable when the
            // expected change is close to zero.
            EXPECT_NEAR(d[c], da, 1e-3 * (1 + std::fabs(da))) << n;
            EXPECT_NEAR(d[4 + c], db, 1e-3 * (1 + std::fabs(db))) << n;
        }
        // Rows 8 and 9 outside the central range are left zero.
        for (uint32_t i = 0; i < s; ++i)
            ASSERT_EQ(f.p.CoefficientRows[8][i], 0.0f);
    }
}

TEST(AmtcFit, PixelCountSelectsTheRangeTable)
{
    // Pixel 100 lies inside the 2 bpp central range (18 .. 135) but past the
    // 4 bpp one (10 .. 71).
    struct Case
    {
        int count;
        uint8_t code;
    };
    // Pixel 100 is the only one with a central weight, and it is pure A. A count of 81 never
    // reaches it and finds nothing but zeros, hence ONLY_B as in the all-zero case. Both 153 and
    // the odd count 100 use the wider range and find it.
    for (const Case& c : {Case{81, AMTC_FIT_ONLY_B}, Case{153, AMTC_FIT_ONLY_A}, Case{100, AMTC_FIT_ONLY_A}})
    {
        Fit f(153);
        f.each([](uint32_t i, int32_t& cw, int32_t& mod, float& pw, float* err)
               {
                   cw = i == 100 ? 64 : 0;
                   mod = 0;
                   pw = 128.0f;
                   std::fill(err, err + 4, 2.0f);
               });
        float d[8];
        EXPECT_EQ(FitOnlyCentralRepPairsToWeights(c.count, &f.p, d), c.code) << c.count;
    }
    // A record too small for the window it is asked about is refused.
    Fit small(40);
    float d[8];
    EXPECT_EQ(FitOnlyCentralRepPairsToWeights(81, &small.p, d), AMTC_FIT_BAD_RECORD);
}

TEST(AmtcFit, InitialiseAndRelease)
{
    PackedFittingParams p;
    std::vector<float> borrowed(4 * 81, 7.0f);
    // The third argument selects where the colours live: 0 means own floats, 1 own bytes, 2
    // borrowed floats and 5 borrowed bytes.
    ASSERT_TRUE(InitialisePackedFittingParams(81, true, 2, borrowed.data(), &p));
    EXPECT_EQ(p.ErrorColoursF, borrowed.data());
    EXPECT_EQ(p.BorrowedColours, 1);
    // Rows are padded from 81 to 84 floats, a multiple of four, and the padding must be zero too.
    EXPECT_EQ(p.CoefficientRows[1] - p.CoefficientRows[0], 84);
    for (int r = 0; r < AMTC_FIT_UNKNOWNS; ++r)
        for (int i = 0; i < 84; ++i)
            ASSERT_EQ(p.CoefficientRows[r][i], 0.0f);
    p.CentralWeights[9 * 81 - 1] = 1; // room for nine weights per pixel
    // Release clears the pointers and the pixel count, which is what makes a second release
    // harmless. The borrowed vector still owns its memory, so release must not free it.
    ReleasePackedFittingParams(&p);
    EXPECT_EQ(p.ErrorColoursF, nullptr);
    EXPECT_EQ(p.NumPixels, 0u);
    borrowed[0] = 1.0f; // still ours, still alive
    EXPECT_EQ(borrowed[1], 7.0f);
    ReleasePackedFittingParams(&p); // twice is harmless

    std::vector<uint8_t> bytes(4 * 81);
    ASSERT_TRUE(InitialisePackedFittingParams(81, false, 5, bytes.data(), &p));
    EXPECT_EQ(p.ErrorColoursI, bytes.data());
    ReleasePackedFittingParams(&p);
    ASSERT_TRUE(InitialisePackedFittingParams(153, false, 1, nullptr, &p));
    EXPECT_NE(p.ErrorColoursI, nullptr);
    EXPECT_EQ(p.ErrorColoursF, nullptr);
    ReleasePackedFittingParams(&p);

    // A borrowed form without a buffer fails cleanly.
    EXPECT_FALSE(InitialisePackedFittingParams(81, false, 2, nullptr, &p));
    // After a failed call no pointers are left behind, so there is nothing to release.
    EXPECT_EQ(p.CentralWeights, nullptr);
    EXPECT_EQ(p.CoefficientRows[0], nullptr);
}

TEST(AmtcCholesky, SolvesAndAbsorbsSingularUnknowns)
{
    std::mt19937 rng(5);
    const int n = AMTC_FIT_UNKNOWNS;
    // A = M M^T + I with row and column 7 cleared: unknown 7 has no coefficients.
    std::vector<float> m(n * n), a(n * n, 0.0f);
    for (float& x : m)
        x = float(int(rng() % 21) - 10) / 10.0f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            double s = i == j ? 1.0 : 0.0;
            for (int k = 0; k < n; ++k)
                s += double(m[i * n + k]) * m[j * n + k];
            a[i * n + j] = (i == 7 || j == 7) ? 0.0f : float(s);
        }
    std::vector<float> rhs(n * 4);
    for (float& x : rhs)
        x = float(int(rng() % 41) - 20);
    // The decomposition overwrites the part of a below the diagonal, so the check at the end needs
    // an untouched copy of the matrix.
    const std::vector<float> original = a;
    const std::vector<float> rhsCopy = rhs;
    std::vector<float> diag(n), x(n * 4);
    ASSERT_TRUE(CholeskyDecomp_18(a.data(), diag.data()));
    // The factor goes below the diagonal and its diagonal goes into diag, which is why the upper
    // triangle and the diagonal of a can stay as they were.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j)
            ASSERT_EQ(a[i * n + j], original[i * n + j]); // upper triangle and diagonal survive
    // A zero here marks the unknown as absent; the solve must then return 0 for it instead of
    // dividing by it.
    EXPECT_EQ(diag[7], 0.0f);
    SolveUsingCholeskyDecomp_18x4(a.data(), diag.data(), rhs.data(), x.data());
    EXPECT_EQ(rhs, rhsCopy);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(x[7 * 4 + c], 0.0f);
        for (int i = 0; i < n; ++i)
        {
            // Equation 7 reads 0 = rhs and cannot hold in general, so it is left out. The other
            // equations are unaffected, since their coefficient for unknown 7 is zero.
            if (i == 7)
                continue;
            double s = 0;
            for (int j = 0; j < n; ++j)
                s += double(original[i * n + j]) * x[j * 4 + c];
            EXPECT_NEAR(s, rhs[i * 4 + c], 1e-2) << i << " " << c;
        }
    }
}
