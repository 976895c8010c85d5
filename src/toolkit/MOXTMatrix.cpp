/*
 * Builds, combines and inverts 4x4 float matrices stored as sixteen consecutive values, with the
 * translation in elements 12 to 14. Read as rows of four, they act on row vectors. Functions that
 * take an input matrix compute into a local one and copy it at the end, so output and input may be
 * the same object. There are two ways to invert: a determinant-based one using the affine helpers,
 * and a general one that runs a recursive linear solver once per column.
 */
#include "toolkit/MOXTMatrix.h"

#include "toolkit/MOXTMatrixAffine.h"

#include <cmath>
#include <cstring>

void MOXTMatrixIdentityF(MOXTMATRIXf& m)
{
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = m.f[5] = m.f[10] = m.f[15] = 1.0f;
}

void MOXTMatrixTranslationF(MOXTMATRIXf& m, float x, float y, float z)
{
    MOXTMatrixIdentityF(m);
    m.f[12] = x;
    m.f[13] = y;
    m.f[14] = z;
}

void MOXTMatrixScalingF(MOXTMATRIXf& m, float x, float y, float z)
{
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = x;
    m.f[5] = y;
    m.f[10] = z;
    m.f[15] = 1.0f;
}

// The angle is in radians. At a quarter turn the row vector (0, 1, 0) becomes (0, 0, -1).
void MOXTMatrixRotationXF(MOXTMATRIXf& m, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = 1.0f;
    m.f[5] = c;
    m.f[6] = -s;
    m.f[9] = s;
    m.f[10] = c;
    m.f[15] = 1.0f;
}

void MOXTMatrixRotationYF(MOXTMATRIXf& m, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = c;
    m.f[2] = s;
    m.f[5] = 1.0f;
    m.f[8] = -s;
    m.f[10] = c;
    m.f[15] = 1.0f;
}

void MOXTMatrixRotationZF(MOXTMATRIXf& m, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = c;
    m.f[1] = -s;
    m.f[4] = s;
    m.f[5] = c;
    m.f[10] = 1.0f;
    m.f[15] = 1.0f;
}

void MOXTMatrixTransposeF(MOXTMATRIXf& out, const MOXTMATRIXf& in)
{
    MOXTMATRIXf t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.f[4 * i + j] = in.f[4 * j + i];
    out = t;
}

// With row vectors a takes effect first: scaling by 2 times a translation by 5 takes x = 1 to 1 *
// 2 + 5 = 7.
void MOXTMatrixMultiplyF(MOXTMATRIXf& out, const MOXTMATRIXf& a, const MOXTMATRIXf& b)
{
    // Each output row is a sum of four scaled rows of b, added left to right; the
    // order fixes the single-precision result.
    MOXTMATRIXf r;
    for (int i = 0; i < 4; ++i)
    {
        const float a0 = a.f[4 * i], a1 = a.f[4 * i + 1], a2 = a.f[4 * i + 2], a3 = a.f[4 * i + 3];
        for (int j = 0; j < 4; ++j)
            r.f[4 * i + j] = ((a0 * b.f[j] + a1 * b.f[4 + j]) + a2 * b.f[8 + j]) + a3 * b.f[12 + j];
    }
    out = r;
}

// When the determinant is rejected, out keeps its previous contents and nothing is reported to the
// caller.
void MOXTMatrixInverseF(MOXTMATRIXf& out, const MOXTMATRIXf& in)
{
    const float* f = in.f;
    float terms[6];
    MOXTAffineDeterminantTerms(f, terms);
    // Summed by sign, so pos - neg is the total size of the terms. Terms 8 and -8 cancel to 0 and
    // are rejected; a lone 1e-12 gives the ratio 1 and passes.
    double pos = 0.0, neg = 0.0;
    for (float t : terms)
    {
        if (t >= 0.0f)
            pos += t;
        else
            neg += t;
    }
    const double det = pos + neg;
    // Relative test: the determinant is compared with the size of the terms it
    // came from, so tiny but well-conditioned matrices still invert.
    if (det == 0.0 || std::fabs(det / (pos - neg)) < 1e-15)
        return;
    const float k = static_cast<float>(1.0 / det);

    MOXTMATRIXf r;
    MOXTAffineInverse(f, k, r.f);
    out = r;
}

// Solves n equations whose rows hold the constant at index 0 and the coefficients at 1 to n. It
// removes the last unknown, solves the rest recursively, then substitutes back. The rows are
// overwritten. For {5, 1, 1} and {1, 1, -1} the first row becomes 6 = 2x, so x = 3, then y = (1 -
// 3) / -1 = 2.
void MOXTMatrixLinearEqSolveF(float* res, float** rows, int n)
{
    if (n <= 0)
        return;
    if (n == 1)
    {
        res[0] = rows[0][0] / rows[0][1];
        return;
    }

    // Bring a row with a usable coefficient of the last variable to the bottom.
    // A NaN coefficient counts as usable.
    float* last = rows[n - 1];
    int pivot = -1;
    for (int r = n - 1; r >= 0; --r)
    {
        if (!(rows[r][n] == 0.0f))
        {
            pivot = r;
            break;
        }
    }
    if (pivot >= 0)
    {
        if (pivot != n - 1)
        {
            for (int k = 0; k <= n; ++k)
            {
                const float t = rows[pivot][k];
                rows[pivot][k] = last[k];
                last[k] = t;
            }
        }
        for (int r = 0; r < n - 1; ++r)
        {
            const float e = rows[r][n] / last[n];
            // Column n is left as it is, since the smaller system never reads it.
            for (int k = 0; k < n; ++k)
                rows[r][k] -= last[k] * e;
        }
    }

    MOXTMatrixLinearEqSolveF(res, rows, n - 1);

    float v = last[0];
    for (int k = 1; k < n; ++k)
        v -= last[k] * res[k - 1];
    res[n - 1] = v / last[n];
}

void MOXTMatrixInverseExF(MOXTMATRIXf& out, const MOXTMATRIXf& in)
{
    MOXTMATRIXf r;
    for (int c = 0; c < 4; ++c)
    {
        // Rebuilt for each column because the solver destroys its rows. Column c of the identity
        // is the constant side, so the solution is column c of the inverse.
        float data[4][5];
        float* rows[4];
        for (int i = 0; i < 4; ++i)
        {
            data[i][0] = (i == c) ? 1.0f : 0.0f;
            for (int k = 0; k < 4; ++k)
                data[i][k + 1] = in.f[4 * i + k];
            rows[i] = data[i];
        }
        float x[4];
        MOXTMatrixLinearEqSolveF(x, rows, 4);
        for (int k = 0; k < 4; ++k)
            r.f[4 * k + c] = x[k];
    }
    out = r;
}
