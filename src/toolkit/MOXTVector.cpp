/*
 * Implements the conversions that drop trailing components and the vector-by-matrix products,
 * where each result component is the dot product of the vector with one consecutive run of matrix
 * floats.
 */
#include "toolkit/MOXTVector.h"

MOXTVec2::MOXTVec2(const MOXTVec3& v) : MOXTVECTOR2f{v.x, v.y} {}

MOXTVec3::MOXTVec3(const MOXTVec4& v) : MOXTVECTOR3f{v.x, v.y, v.z} {}

MOXTVec3 MOXTVec3::operator*(const MOXTMat3& m) const
{
    const float* f = m.f;
    return MOXTVec3(f[2] * z + (f[1] * y + f[0] * x), f[5] * z + (f[4] * y + f[3] * x),
                    f[8] * z + (f[6] * x + f[7] * y));
}

MOXTVec3& MOXTVec3::operator*=(const MOXTMat3& m)
{
    *this = *this * m;
    return *this;
}

MOXTVec4 MOXTVec4::operator*(const MOXTMat4& m) const
{
    const float* f = m.f;
    float out[4];
    // For i = 1 this reads f[4] to f[7]; collecting in out leaves the vector unchanged.
    for (int i = 0; i < 4; ++i)
        out[i] = ((f[4 * i] * x + f[4 * i + 1] * y) + f[4 * i + 2] * z) + f[4 * i + 3] * w;
    return MOXTVec4(out[0], out[1], out[2], out[3]);
}

MOXTVec4& MOXTVec4::operator*=(const MOXTMat4& m)
{
    *this = *this * m;
    return *this;
}
