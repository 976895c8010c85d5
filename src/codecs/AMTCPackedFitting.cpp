/*
 * Fits block colours to the errors of a pixel window by weighted least squares, and manages the
 * buffers this takes. A caller initialises a record, fills in its weights, modulation values and
 * colour errors, runs the fit, and releases the record at the end. The fit writes coefficient rows
 * 8 and 9 and reads them back to form a 2 x 2 system. The Cholesky pair works on plain arrays
 * instead: the solver takes the factor and diagonal left by the decomposition, and a zero on that
 * diagonal marks an unknown to leave out.
 */
#include "codecs/AMTCPackedFitting.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// With 81 pixels in rows of 9, entry 4 runs from pixel 10 (row 1, column 1) up to pixel 70 (row 7,
// column 7).
const uint32_t NonZeroRange_4bpp[9][2] = {{0, 31},  {1, 35},  {5, 36},  {9, 67}, {10, 71},
                                          {14, 72}, {45, 76}, {46, 80}, {50, 81}};
const uint32_t NonZeroRange_2bpp[9][2] = {{0, 59},   {1, 67},   {9, 68},   {17, 127}, {18, 135},
                                          {26, 136}, {85, 144}, {86, 152}, {94, 153}};

namespace
{

// Widened to 64 bits before the addition, so a count near the 32-bit limit cannot wrap. 81 gives
// 84; a multiple of 4 is unchanged.
uint64_t paddedCount(uint32_t pixelCount)
{
    return (uint64_t(pixelCount) + 3) & ~uint64_t(3);
}

} // namespace

bool InitialisePackedFittingParams(uint32_t pixelCount, bool neighbourhoodWeights, int colourSource,
                                   void* callerColours, PackedFittingParams* params)
{
    // The pointers must be null before the first allocation: a failure further down skips the
    // remaining ones and releases the whole record, and free ignores null.
    std::memset(params, 0, sizeof *params);
    params->NumPixels = pixelCount;
    const uint64_t n = pixelCount;
    const uint64_t n4 = paddedCount(pixelCount);
    bool ok = true;
    params->CentralWeights = static_cast<int32_t*>(std::malloc((neighbourhoodWeights ? 9 : 1) * n * sizeof(int32_t)));
    ok = ok && params->CentralWeights;
    params->ModulationValues = ok ? static_cast<int32_t*>(std::malloc(n * sizeof(int32_t))) : nullptr;
    ok = ok && params->ModulationValues;
    params->PixelWeights = ok ? static_cast<float*>(std::malloc(n * sizeof(float))) : nullptr;
    ok = ok && params->PixelWeights;
    if (ok)
    {
        switch (colourSource)
        {
        case 0: params->ErrorColoursF = static_cast<float*>(std::malloc(4 * n * sizeof(float))); break;
        case 1: params->ErrorColoursI = static_cast<uint8_t*>(std::malloc(4 * n)); break;
        case 2:
            params->ErrorColoursF = static_cast<float*>(callerColours);
            params->BorrowedColours = 1;
            break;
        default:
            params->ErrorColoursI = static_cast<uint8_t*>(callerColours);
            params->BorrowedColours = 1;
            break;
        }
        ok = params->ErrorColoursF || params->ErrorColoursI;
    }
    // Zeroed because the fit adds up whole groups of four and so reads entries just outside the
    // range it has written.
    float* block = ok ? static_cast<float*>(std::calloc(AMTC_FIT_UNKNOWNS * n4, sizeof(float))) : nullptr;
    // The rows' owner is row 0: set it now so that a later failure frees it.
    params->CoefficientRows[0] = block;
    ok = ok && block;
    params->NormalMatrix =
        ok ? static_cast<float*>(std::malloc(AMTC_FIT_UNKNOWNS * AMTC_FIT_UNKNOWNS * sizeof(float))) : nullptr;
    ok = ok && params->NormalMatrix;
    params->RightHandSides = ok ? static_cast<float*>(std::malloc(AMTC_FIT_UNKNOWNS * 4 * sizeof(float))) : nullptr;
    ok = ok && params->RightHandSides;
    params->PixelChoices = ok ? static_cast<uint8_t*>(std::malloc(n ? n : 1)) : nullptr;
    ok = ok && params->PixelChoices;
    if (!ok)
    {
        ReleasePackedFittingParams(params);
        return false;
    }
    // Rows 1 and up point into row 0's allocation and must not be freed themselves. For 81 pixels
    // a row takes 84 floats, so row 8 starts at float 672.
    for (int r = 0; r < AMTC_FIT_UNKNOWNS; ++r)
        params->CoefficientRows[r] = block + uint64_t(r) * n4;
    return true;
}

void ReleasePackedFittingParams(PackedFittingParams* params)
{
    params->NumPixels = 0;
    std::free(params->CentralWeights);
    std::free(params->ModulationValues);
    std::free(params->PixelWeights);
    if (!params->BorrowedColours)
    {
        std::free(params->ErrorColoursF);
        std::free(params->ErrorColoursI);
    }
    params->BorrowedColours = 0;
    std::free(params->CoefficientRows[0]);
    std::free(params->NormalMatrix);
    std::free(params->RightHandSides);
    std::free(params->PixelChoices);
    std::memset(params, 0, sizeof *params);
}

// Builds one coefficient per pixel for A and for B, sums their products into a symmetric 2 x 2
// matrix, inverts it in closed form and multiplies by the weighted errors of each channel. The
// deltas are cleared first, so a bad record leaves them at zero.
uint8_t FitOnlyCentralRepPairsToWeights(int pixelCount, PackedFittingParams* params, float deltas[8])
{
    for (int i = 0; i < 8; ++i)
        deltas[i] = 0.0f;
    const uint32_t(*ranges)[2] = pixelCount == 81 ? NonZeroRange_4bpp : NonZeroRange_2bpp;
    const uint32_t s = ranges[4][0];
    const uint32_t e = ranges[4][1];
    // The widened range below reads up to e rounded up to 4 in the padded rows.
    if (params->NumPixels < e || !params->CentralWeights || !params->ModulationValues || !params->PixelWeights ||
        !params->CoefficientRows[0] || (!params->ErrorColoursF && !params->ErrorColoursI))
        return AMTC_FIT_BAD_RECORD;

    float* a = params->CoefficientRows[8];
    float* b = params->CoefficientRows[9];
    const int32_t* cw = params->CentralWeights;
    const int32_t* mod = params->ModulationValues;
    const float* pw = params->PixelWeights;
    for (uint32_t i = s; i < e; ++i)
    {
        // 64ths times eighths make 512ths. Weight 64, modulation 2 and pixel weight 1 give h =
        // 0.125, hence a = 0.75 and b = 0.25.
        const float h = float(cw[i]) * pw[i] * (1.0f / 512.0f);
        a[i] = float(8 - mod[i]) * h;
        b[i] = float(mod[i]) * h;
    }

    // Four lanes over the range widened to whole groups of four; outside
    // [s, e) the rows hold zeros.
    float laa[4] = {0, 0, 0, 0};
    float lab[4] = {0, 0, 0, 0};
    float lbb[4] = {0, 0, 0, 0};
    // The range 10 .. 71 widens to 8 .. 72, and 18 .. 135 to 16 .. 136. The zeros outside the
    // range add nothing to the sums.
    for (uint32_t i = s & ~3u; i < ((e + 3) & ~3u); i += 4)
        for (int l = 0; l < 4; ++l)
        {
            laa[l] += a[i + l] * a[i + l];
            lab[l] += a[i + l] * b[i + l];
            lbb[l] += b[i + l] * b[i + l];
        }
    float saa = (laa[0] + laa[1]) + (laa[2] + laa[3]);
    float sab = (lab[0] + lab[1]) + (lab[2] + lab[3]);
    float sbb = (lbb[0] + lbb[1]) + (lbb[2] + lbb[3]);

    // A colour whose sum is over 100 times smaller than the other's is dropped, cross term
    // included, so that it does not get a huge, ill-founded change. With saa = 50 and sbb = 0.4
    // the determinant becomes 0 and only A moves, by ra / 50.
    if (std::fabs(double(saa)) > 100.0 * std::fabs(double(sbb)))
    {
        sbb = 0.0f;
        sab = 0.0f;
    }
    else if (std::fabs(double(sbb)) > 100.0 * std::fabs(double(saa)))
    {
        sab = 0.0f;
        saa = 0.0f;
    }

    // Zero when a and b are proportional over the range, for example when each weighted pixel has
    // modulation 4, and also after a colour was dropped above.
    const float det = sbb * saa - sab * sab;
    float m11, m12, m22;
    uint8_t code;
    if (det > 0.0f)
    {
        const float inv = 1.0f / det;
        m11 = sbb * inv;
        m12 = -sab * inv;
        m22 = saa * inv;
        code = AMTC_FIT_BOTH;
    }
    else if (saa == 0.0f && sbb == 0.0f)
    {
        m11 = m12 = m22 = 0.0f;
        code = AMTC_FIT_ONLY_B;
    }
    else if (saa == 0.0f)
    {
        m11 = 0.0f;
        m12 = 0.0f;
        m22 = 1.0f / sbb;
        code = AMTC_FIT_ONLY_B;
    }
    else if (sbb == 0.0f)
    {
        m11 = 1.0f / saa;
        m12 = 0.0f;
        m22 = 0.0f;
        code = AMTC_FIT_ONLY_A;
    }
    else
    {
        m11 = 1.0f / sbb;
        m12 = -sab / sbb;
        m22 = saa / sbb;
        code = AMTC_FIT_INSEPARABLE;
    }

    float ra[4] = {0, 0, 0, 0};
    float rb[4] = {0, 0, 0, 0};
    for (uint32_t i = s; i < e; ++i)
    {
        // The coefficient already holds one factor of the pixel weight; this second one matches
        // the squared weight in the matrix sums. The errors themselves are stored unweighted.
        const float wa = a[i] * pw[i];
        const float wb = b[i] * pw[i];
        for (int c = 0; c < 4; ++c)
        {
            const float err = params->ErrorColoursF ? params->ErrorColoursF[4 * i + c]
                                                    : float(params->ErrorColoursI[4 * i + c]);
            ra[c] += wa * err;
            rb[c] += wb * err;
        }
    }
    for (int c = 0; c < 4; ++c)
    {
        deltas[c] = m11 * ra[c] + m12 * rb[c];
        deltas[4 + c] = m12 * ra[c] + m22 * rb[c];
    }
    return code;
}

// Works column by column: each pivot loses the squares of the factor entries to its left, then the
// column below is scaled by the pivot's root. Only the lower triangle is written, so the input on
// and above the diagonal survives. A leading 4, 2, 5 gives diagonal 2, factor entry 1, then sqrt(5
// - 1) = 2.
bool CholeskyDecomp_18(float* m, float* diagonal)
{
    const int n = AMTC_FIT_UNKNOWNS;
    for (int i = 0; i < n; ++i)
    {
        float d = m[i * n + i];
        for (int k = 0; k < i; ++k)
            d -= m[i * n + k] * m[i * n + k];
        // An unknown without weight, or one that depends on earlier unknowns, ends here. Its zero
        // column adds nothing to later pivots, and the return value does not report it.
        if (d <= 0.0f)
        {
            diagonal[i] = 0.0f;
            for (int j = i + 1; j < n; ++j)
                m[j * n + i] = 0.0f;
            continue;
        }
        diagonal[i] = std::sqrt(d);
        const float inv = 1.0f / diagonal[i];
        for (int j = i + 1; j < n; ++j)
        {
            float x = m[i * n + j];
            for (int k = 0; k < i; ++k)
                x -= m[i * n + k] * m[j * n + k];
            m[j * n + i] = x * inv;
        }
    }
    return true;
}

// Forward substitution fills solution with y, then back substitution turns y into x in place. Row
// i of rhs is read before row i of solution is written. With diagonal 2, 2, factor entry 1 and rhs
// 8, 9, y is 4, 2.5 and x is 1.375, 1.25.
void SolveUsingCholeskyDecomp_18x4(const float* factor, const float* diagonal, const float* rhs, float* solution)
{
    const int n = AMTC_FIT_UNKNOWNS;
    for (int i = 0; i < n; ++i)
    {
        if (diagonal[i] == 0.0f)
        {
            for (int c = 0; c < 4; ++c)
                solution[i * 4 + c] = 0.0f;
            continue;
        }
        const float inv = 1.0f / diagonal[i];
        for (int c = 0; c < 4; ++c)
        {
            float y = rhs[i * 4 + c];
            for (int k = 0; k < i; ++k)
                y -= factor[i * n + k] * solution[k * 4 + c];
            solution[i * 4 + c] = y * inv;
        }
    }
    // Runs from the last unknown up, because row i needs the finished values of the rows after it.
    // The factor is read down column i, which is row i of its transpose.
    for (int i = n - 1; i >= 0; --i)
    {
        if (diagonal[i] == 0.0f)
            continue;
        const float inv = 1.0f / diagonal[i];
        for (int c = 0; c < 4; ++c)
        {
            float x = solution[i * 4 + c];
            for (int k = i + 1; k < n; ++k)
                x -= factor[k * n + i] * solution[k * 4 + c];
            solution[i * 4 + c] = x * inv;
        }
    }
}
