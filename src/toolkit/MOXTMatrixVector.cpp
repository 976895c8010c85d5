/*
 * Computes the 3-vector helpers as direct component formulas; results build a complete record
 * before assignment, which is what lets out alias an input.
 */
#include "toolkit/MOXTMatrix.h"

#include <cmath>

void MOXTMatrixVec3NormalizeF(MOXTVECTOR3f& out, const MOXTVECTOR3f& v)
{
    const float sq = (v.x * v.x + v.y * v.y) + v.z * v.z;
    // The reciprocal root is worked out in double and rounded once to float.
    const float k = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sq)));
    out = {v.x * k, v.y * k, v.z * k};
}

void MOXTMatrixVec3CrossProductF(MOXTVECTOR3f& out, const MOXTVECTOR3f& a, const MOXTVECTOR3f& b)
{
    out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float MOXTMatrixVec3DotProductF(const MOXTVECTOR3f& a, const MOXTVECTOR3f& b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

float MOXTMatrixVec3LengthF(const MOXTVECTOR3f& v)
{
    return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

void MOXTMatrixVec3LerpF(MOXTVECTOR3f& out, const MOXTVECTOR3f& a, const MOXTVECTOR3f& b, float t)
{
    // t is not clamped: 2 and 6 at t = 1.5 give 8.
    out = {(b.x - a.x) * t + a.x, (b.y - a.y) * t + a.y, (b.z - a.z) * t + a.z};
}
