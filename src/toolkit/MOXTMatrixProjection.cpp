/*
 * Builds view, perspective and orthographic matrices. The public functions forward to three shared
 * builders with a handedness flag, so a change in one builder reaches both of its forms. A builder
 * starts from zeroed terms and fills in the non-zero ones; the projections can also multiply in a
 * quarter turn. Projected depth runs from 0 to 1, except in the right-handed perspective, where it
 * runs from -1 to 1.
 */
#include "toolkit/MOXTMatrix.h"

#include <cmath>
#include <cstring>

namespace
{

// Single-precision cosine of the single-precision pi/2.
const float c_QuarterTurnCos = -4.3711388e-08f;

void LookAt(MOXTMATRIXf& out, const MOXTVECTOR3f& eye, const MOXTVECTOR3f& at, const MOXTVECTOR3f& up,
            bool rightHanded)
{
    MOXTVECTOR3f d;
    // Either way -d becomes the view z axis, so a right-handed view looks along -z and a
    // left-handed one along +z. Eye and at must differ, or d has no direction.
    if (rightHanded)
        d = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
    else
        d = {eye.x - at.x, eye.y - at.y, eye.z - at.z};
    MOXTMatrixVec3NormalizeF(d, d);

    MOXTVECTOR3f s, u;
    MOXTMatrixVec3CrossProductF(s, d, up);
    // The cross product's length depends on up's length and its angle to d, so up need be neither
    // unit nor perpendicular, but it must not be parallel to d.
    MOXTMatrixVec3NormalizeF(s, s);
    MOXTMatrixVec3CrossProductF(u, s, d);
    MOXTMatrixVec3NormalizeF(u, u);

    MOXTMATRIXf r;
    std::memset(r.f, 0, sizeof(r.f));
    r.f[0] = s.x;
    r.f[1] = u.x;
    r.f[2] = -d.x;
    r.f[4] = s.y;
    r.f[5] = u.y;
    r.f[6] = -d.y;
    r.f[8] = s.z;
    r.f[9] = u.z;
    r.f[10] = -d.z;
    r.f[15] = 1.0f;

    MOXTMATRIXf t;
    MOXTMatrixTranslationF(t, -eye.x, -eye.y, -eye.z);
    // Row vectors meet t first: the eye moves to the origin before r turns the axes.
    MOXTMatrixMultiplyF(out, t, r);
}

// Quarter turn about Z; positive selects +pi/2, otherwise -pi/2.
void QuarterTurn(MOXTMATRIXf& m, bool positive)
{
    std::memset(m.f, 0, sizeof(m.f));
    m.f[0] = m.f[5] = c_QuarterTurnCos;
    m.f[10] = m.f[15] = 1.0f;
    // Apart from the tiny diagonal, positive sends (1, 0) to (0, -1), and the other case sends it
    // to (0, 1).
    m.f[1] = positive ? -1.0f : 1.0f;
    m.f[4] = positive ? 1.0f : -1.0f;
}

void Perspective(MOXTMATRIXf& out, float fovy, float aspect, float nearPlane, float farPlane, bool rotate,
                 bool rightHanded)
{
    const float t = std::tan(fovy * 0.5f);
    const float a = rotate ? 1.0f / aspect : aspect;
    MOXTMATRIXf p;
    std::memset(p.f, 0, sizeof(p.f));
    p.f[0] = (1.0f / t) / a;
    p.f[5] = 1.0f / t;
    if (rightHanded)
    {
        // With planes 1 and 3, f[10] is -2 and f[14] is -3: z = -1 gives -1/1 = -1 and z = -3
        // gives 3/3 = 1.
        const float g = 1.0f / (nearPlane - farPlane);
        p.f[10] = (farPlane + nearPlane) * g;
        p.f[11] = -1.0f;
        p.f[14] = (2.0f * farPlane) * nearPlane * g;
    }
    else
    {
        // With planes 1 and 3, f[10] is 1.5 and f[14] is -1.5: z = 1 gives 0 and z = 3 gives 3/3 =
        // 1.
        const float g = 1.0f / (farPlane - nearPlane);
        p.f[10] = farPlane * g;
        p.f[11] = 1.0f;
        p.f[14] = -(nearPlane * farPlane * g);
    }
    if (rotate)
    {
        MOXTMATRIXf rz;
        QuarterTurn(rz, !rightHanded);
        MOXTMatrixMultiplyF(out, p, rz);
    }
    else
    {
        out = p;
    }
}

void Ortho(MOXTMATRIXf& out, float w, float h, float nearPlane, float farPlane, bool rotate, bool rightHanded)
{
    MOXTMATRIXf p;
    std::memset(p.f, 0, sizeof(p.f));
    p.f[0] = 2.0f / w;
    p.f[5] = 2.0f / h;
    p.f[10] = rightHanded ? 1.0f / (nearPlane - farPlane) : 1.0f / (farPlane - nearPlane);
    // One offset serves both hands, because f[10] changes sign together with the view direction:
    // the near plane maps to 0 and the far plane to 1.
    p.f[14] = nearPlane / (nearPlane - farPlane);
    p.f[15] = 1.0f;
    if (rotate)
    {
        // Both forms turn by -pi/2, and the turn comes before the projection.
        MOXTMATRIXf rz;
        QuarterTurn(rz, false);
        MOXTMatrixMultiplyF(out, rz, p);
    }
    else
    {
        out = p;
    }
}

} // namespace

void MOXTMatrixLookAtLHF(MOXTMATRIXf& out, const MOXTVECTOR3f& eye, const MOXTVECTOR3f& at,
                         const MOXTVECTOR3f& up)
{
    LookAt(out, eye, at, up, false);
}

void MOXTMatrixLookAtRHF(MOXTMATRIXf& out, const MOXTVECTOR3f& eye, const MOXTVECTOR3f& at,
                         const MOXTVECTOR3f& up)
{
    LookAt(out, eye, at, up, true);
}

void MOXTMatrixPerspectiveFovLHF(MOXTMATRIXf& out, float fovy, float aspect, float nearPlane, float farPlane,
                                 bool rotate)
{
    Perspective(out, fovy, aspect, nearPlane, farPlane, rotate, false);
}

void MOXTMatrixPerspectiveFovRHF(MOXTMATRIXf& out, float fovy, float aspect, float nearPlane, float farPlane,
                                 bool rotate)
{
    Perspective(out, fovy, aspect, nearPlane, farPlane, rotate, true);
}

void MOXTMatrixOrthoLHF(MOXTMATRIXf& out, float w, float h, float nearPlane, float farPlane, bool rotate)
{
    Ortho(out, w, h, nearPlane, farPlane, rotate, false);
}

void MOXTMatrixOrthoRHF(MOXTMATRIXf& out, float w, float h, float nearPlane, float farPlane, bool rotate)
{
    Ortho(out, w, h, nearPlane, farPlane, rotate, true);
}
