#pragma once

// The steps both affine inverses share (MOXTMatrixInverseF and MOXTMat4::inverse);
// they differ only in how they sum the determinant and what a singular matrix gives.

/// The six products whose sum is the determinant of the upper-left 3x3 of f.
inline void MOXTAffineDeterminantTerms(const float* f, float terms[6])
{
    terms[0] = f[0] * f[5] * f[10];
    terms[1] = f[4] * f[9] * f[2];
    terms[2] = f[8] * f[1] * f[6];
    terms[3] = -(f[2] * f[5] * f[8]);
    terms[4] = -(f[10] * f[4] * f[1]);
    terms[5] = -(f[0] * f[9] * f[6]);
}

/// r = the inverse of the affine matrix f, given k = 1 / its determinant. r must not alias f.
inline void MOXTAffineInverse(const float* f, float k, float* r)
{
    r[0] = (f[5] * f[10] - f[9] * f[6]) * k;
    r[1] = -(f[10] * f[1] - f[9] * f[2]) * k;
    r[2] = (f[1] * f[6] - f[5] * f[2]) * k;
    r[3] = 0.0f;
    r[4] = -(f[10] * f[4] - f[8] * f[6]) * k;
    r[5] = (f[0] * f[10] - f[2] * f[8]) * k;
    r[6] = -(f[0] * f[6] - f[4] * f[2]) * k;
    r[7] = 0.0f;
    r[8] = (f[4] * f[9] - f[5] * f[8]) * k;
    r[9] = -(f[0] * f[9] - f[8] * f[1]) * k;
    r[10] = (f[0] * f[5] - f[4] * f[1]) * k;
    r[11] = 0.0f;
    r[12] = -(f[12] * r[0] + f[13] * r[4] + f[14] * r[8]);
    r[13] = -(f[12] * r[1] + f[13] * r[5] + f[14] * r[9]);
    r[14] = -(f[12] * r[2] + f[13] * r[6] + f[14] * r[10]);
    r[15] = 1.0f;
}
