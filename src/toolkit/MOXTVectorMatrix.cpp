/*
 * Builds and combines float matrices held as flat arrays, with translation in elements 12 to 14.
 * The 3x3 rotations are cut out of the 4x4 ones, and most 4x4 work is handed to the shared matrix
 * functions, while the view matrix is put together here from three perpendicular unit axes.
 */
#include "toolkit/MOXTVector.h"

#include "toolkit/MOXTMatrixAffine.h"

#include <cmath>
#include <cstring>

MOXTMat3::MOXTMat3() : f{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

MOXTMat3::MOXTMat3(const MOXTMat4& m)
    : f{m.f[0], m.f[1], m.f[2], m.f[4], m.f[5], m.f[6], m.f[8], m.f[9], m.f[10]}
{
}

MOXTMat3 MOXTMat3::RotationX(float angle)
{
    return MOXTMat3(MOXTMat4::RotationX(angle));
}

MOXTMat3 MOXTMat3::RotationY(float angle)
{
    return MOXTMat3(MOXTMat4::RotationY(angle));
}

MOXTMat3 MOXTMat3::RotationZ(float angle)
{
    return MOXTMat3(MOXTMat4::RotationZ(angle));
}

MOXTMat4::MOXTMat4()
{
    MOXTMatrixIdentityF(*this);
}

MOXTMat4 MOXTMat4::RotationX(float angle)
{
    MOXTMat4 m;
    MOXTMatrixRotationXF(m, angle);
    return m;
}

MOXTMat4 MOXTMat4::RotationY(float angle)
{
    MOXTMat4 m;
    MOXTMatrixRotationYF(m, angle);
    return m;
}

MOXTMat4 MOXTMat4::RotationZ(float angle)
{
    MOXTMat4 m;
    MOXTMatrixRotationZF(m, angle);
    return m;
}

MOXTMat4 MOXTMat4::operator*(const MOXTMat4& r) const
{
    MOXTMat4 p;
    // The operands go in swapped, r before *this; matrix products depend on order, so exchanging
    // them changes the result.
    MOXTMatrixMultiplyF(p, r, *this);
    return p;
}

MOXTMat4 MOXTMat4::inverse() const
{
    float terms[6];
    MOXTAffineDeterminantTerms(f, terms);
    float pos = 0.0f, neg = 0.0f;
    // Positive and negative terms are summed apart, so cancellation is left to one final addition:
    // 6, -2, 3, -1 give 9 and -3, then 6.
    for (float t : terms)
    {
        if (t >= 0.0f)
            pos += t;
        else
            neg += t;
    }
    const float det = pos + neg;
    // Callers (bone, light and object matrices) never test for a singular
    // matrix, so give them a defined one.
    if (det == 0.0f)
        return MOXTMat4();
    const float k = 1.0f / det;

    MOXTMat4 r;
    MOXTAffineInverse(f, k, r.f);
    return r;
}

MOXTMat4 MOXTMat4::inverseEx() const
{
    MOXTMat4 r;
    MOXTMatrixInverseExF(r, *this);
    return r;
}

namespace
{

MOXTVec3 Cross(const MOXTVec3& a, const MOXTVec3& b)
{
    return MOXTVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Needs a vector of non-zero length, so LookAt needs eye and target apart and up not parallel to
// the line between them.
MOXTVec3 Unit(const MOXTVec3& v)
{
    const float len = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    return MOXTVec3(v.x / len, v.y / len, v.z / len);
}

} // namespace

MOXTMat4 MOXTMat4::LookAt(const MOXTVec3& eye, const MOXTVec3& target, const MOXTVec3& up, bool rightHanded)
{
    const MOXTVec3 d = rightHanded ? MOXTVec3(eye.x - target.x, eye.y - target.y, eye.z - target.z)
                                   : MOXTVec3(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    const MOXTVec3 fw = Unit(d);
    const MOXTVec3 s = Unit(Cross(up, fw));
    const MOXTVec3 u = Unit(Cross(fw, s));

    MOXTMat4 m;
    m.f[0] = s.x;
    m.f[4] = s.y;
    m.f[8] = s.z;
    m.f[1] = u.x;
    m.f[5] = u.y;
    m.f[9] = u.z;
    m.f[2] = fw.x;
    m.f[6] = fw.y;
    m.f[10] = fw.z;
    m.f[3] = m.f[7] = m.f[11] = 0.0f;
    // Minus the dot product of each axis with eye moves eye to the origin. Right-handed with eye
    // (0, 0, 5) and target at the origin, fw is (0, 0, 1) and f[14] is -5.
    m.f[12] = -(s.x * eye.x) - s.y * eye.y - s.z * eye.z;
    m.f[13] = -(u.x * eye.x) - u.y * eye.y - u.z * eye.z;
    m.f[14] = -(fw.x * eye.x) - fw.y * eye.y - fw.z * eye.z;
    m.f[15] = 1.0f;
    return m;
}

void MOXTLinearEqSolve(float* res, float** rows, int n)
{
    MOXTMatrixLinearEqSolveF(res, rows, n);
}
