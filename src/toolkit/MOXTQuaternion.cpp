/*
 * Quaternion arithmetic with w as the scalar part: building from an axis, normalising,
 * interpolating, multiplying and converting to axis-angle or a matrix. Multiplication and the
 * weighted slerp work in a local, normalise it and only then write the result, so the output may
 * also be an input.
 */
#include "toolkit/MOXTMatrix.h"

#include <algorithm>
#include <cmath>

void MOXTMatrixQuaternionIdentityF(MOXTQUATERNIONf& q)
{
    q = {0.0f, 0.0f, 0.0f, 1.0f};
}

void MOXTMatrixQuaternionNormalizeF(MOXTQUATERNIONf& q)
{
    const float len = std::sqrt(q.z * q.z + (q.y * q.y + (q.w * q.w + q.x * q.x)));
    // A zero quaternion has no direction and stays zero instead of being divided by 0.
    if (len != 0.0f)
    {
        const float k = 1.0f / len;
        q.x *= k;
        q.y *= k;
        q.z *= k;
        q.w *= k;
    }
}

// The axis must have unit length: normalising afterwards fixes the quaternion's length, not its
// angle. Axis (2, 0, 0) with 90 degrees would end up as about 127.
void MOXTMatrixQuaternionRotationAxisF(MOXTQUATERNIONf& q, const MOXTVECTOR3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    const float c = std::cos(angle * 0.5f);
    q = {axis.x * s, axis.y * s, axis.z * s, c};
    MOXTMatrixQuaternionNormalizeF(q);
}

void MOXTMatrixQuaternionToAxisAngleF(const MOXTQUATERNIONf& q, MOXTVECTOR3f& axis, float& angle)
{
    const MOXTQUATERNIONf in = q;
    angle = 2.0f * std::acos(in.w);
    float k = std::sqrt(1.0f - in.w * in.w);
    // k is the sine of the half angle. Near no rotation it vanishes, so dividing by 1 instead
    // yields a tiny or zero axis; the identity gives angle 0 and axis (0, 0, 0).
    if (std::fabs(k) < 0.0005f)
        k = 1.0f;
    axis = {in.x / k, in.y / k, in.z / k};
}

void MOXTMatrixQuaternionSlerpF(MOXTQUATERNIONf& out, const MOXTQUATERNIONf& a, const MOXTQUATERNIONf& b,
                                float t)
{
    // A t outside 0..1 is not clamped but yields the identity.
    if (t < 0.0f || t > 1.0f)
    {
        MOXTMatrixQuaternionIdentityF(out);
        return;
    }
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f)
    {
        // Take the short way round: interpolate towards -b instead.
        const MOXTQUATERNIONf nb = {-b.x, -b.y, -b.z, -b.w};
        // Recurses once at most, since the dot product with -b is positive.
        MOXTMatrixQuaternionSlerpF(out, a, nb, t);
        return;
    }
    // Rounding can push d just above 1, where acos would return NaN.
    const float theta = std::acos(std::min(d, 1.0f));
    if (theta == 0.0f)
    {
        out = a;
        return;
    }
    const float sinTheta = std::sin(theta);
    // At theta 60 degrees and t 0.5 both weights are 0.5 / 0.866 = 0.577.
    const float ka = std::sin((1.0f - t) * theta) / sinTheta;
    const float kb = std::sin(t * theta) / sinTheta;
    MOXTQUATERNIONf r = {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
    MOXTMatrixQuaternionNormalizeF(r);
    out = r;
}

// Assumes a unit quaternion. For (0, 0, 0.7071, 0.7071), f[0] and f[5] are about 0, f[1] is -1 and
// f[4] is 1.
void MOXTMatrixRotationQuaternionF(MOXTMATRIXf& m, const MOXTQUATERNIONf& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float* f = m.f;
    f[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    f[1] = 2.0f * x * y - 2.0f * z * w;
    f[2] = 2.0f * y * w + 2.0f * x * z;
    f[3] = 0.0f;
    f[4] = 2.0f * z * w + 2.0f * x * y;
    f[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    f[6] = 2.0f * y * z - 2.0f * x * w;
    f[7] = 0.0f;
    f[8] = 2.0f * x * z - 2.0f * y * w;
    f[9] = 2.0f * x * w + 2.0f * y * z;
    f[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    f[11] = 0.0f;
    f[12] = f[13] = f[14] = 0.0f;
    f[15] = 1.0f;
}

// Order matters: (1,0,0,0) times (0,1,0,0) gives z = 1, swapped it gives z = -1.
void MOXTMatrixQuaternionMultiplyF(MOXTQUATERNIONf& out, const MOXTQUATERNIONf& a, const MOXTQUATERNIONf& b)
{
    MOXTQUATERNIONf r;
    r.x = (a.y * b.z - b.y * a.z) + a.x * b.w + a.w * b.x;
    r.y = (b.x * a.z - a.x * b.z) + a.y * b.w + a.w * b.y;
    r.z = (b.y * a.x - a.y * b.x) + a.z * b.w + a.w * b.z;
    r.w = b.w * a.w - (b.z * a.z + a.y * b.y + a.x * b.x);
    MOXTMatrixQuaternionNormalizeF(r);
    out = r;
}
