#include "panels/SceneCameraMotion.h"

#include "toolkit/MOXTGeometry.h"

#include <cmath>

namespace
{
MOXTVec3 Add(const MOXTVec3& a, const MOXTVec3& b)
{
    return MOXTVec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

MOXTVec3 Sub(const MOXTVec3& a, const MOXTVec3& b)
{
    return MOXTVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

MOXTVec3 Scale(const MOXTVec3& v, float k)
{
    return MOXTVec3(v.x * k, v.y * k, v.z * k);
}

MOXTVec3 Cross(const MOXTVec3& a, const MOXTVec3& b)
{
    MOXTVECTOR3f out;
    MOXTMatrixVec3CrossProductF(out, a, b);
    return out;
}

// False for a vector of no length, which has no direction.
bool Normalised(const MOXTVec3& v, MOXTVec3& out)
{
    const float length = MOXTMatrixVec3LengthF(v);
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    MOXTVECTOR3f n;
    MOXTMatrixVec3NormalizeF(n, v);
    out = n;
    return true;
}
} // namespace

namespace scenecamera
{
int DollyStep(int amount, float sensitivity)
{
    const float step = static_cast<float>(amount) * (sensitivity * sensitivity * 0.5f);
    return static_cast<int>(std::trunc(step));
}

void Dolly(SCamera& camera, int step)
{
    MOXTVec3 forward;
    if (step == 0 || !Normalised(Sub(camera.target, camera.position), forward))
        return;
    const MOXTVec3 delta = Scale(forward, static_cast<float>(step));
    camera.position = Add(camera.position, delta);
    camera.target = Add(camera.target, delta);
}

float PanFactor(float sceneRadius, float sensitivity)
{
    const double r = sceneRadius;
    const double s = sensitivity;
    return static_cast<float>(r * r * r * 1e-8 * s * s);
}

void Pan(SCamera& camera, int dx, int dy, float k)
{
    MOXTVec3 forward;
    if (!Normalised(Sub(camera.target, camera.position), forward))
        return;
    const MOXTVec3 right = Cross(forward, camera.up);
    const MOXTVec3 up = Cross(forward, right);
    const MOXTVec3 delta =
        Add(Scale(right, static_cast<float>(dx) * k), Scale(up, static_cast<float>(dy) * k));
    camera.position = Add(camera.position, delta);
    camera.target = Add(camera.target, delta);
}

void Orbit(SCamera& camera, float tiltAngle, float turnAngle, const MOXTVec3& pivot)
{
    MOXTMATRIXf toPivot, tilt, turn, back;
    MOXTMatrixTranslationF(toPivot, -pivot.x, -pivot.y, -pivot.z);
    MOXTMatrixTranslationF(back, pivot.x, pivot.y, pivot.z);
    MOXTMatrixRotationYF(turn, turnAngle);
    MOXTVec3 axis;
    if (Normalised(Cross(camera.up, Sub(camera.position, camera.target)), axis))
    {
        MOXTQUATERNIONf q;
        MOXTMatrixQuaternionRotationAxisF(q, axis, tiltAngle);
        MOXTMatrixRotationQuaternionF(tilt, q);
    }
    else
    {
        MOXTMatrixIdentityF(tilt);
    }

    MOXTMATRIXf m;
    MOXTMatrixMultiplyF(m, toPivot, tilt);
    MOXTMatrixMultiplyF(m, m, turn);
    MOXTMatrixMultiplyF(m, m, back);

    const MOXTVECTOR3f points[2] = {camera.target, camera.position};
    MOXTVECTOR3f moved[2];
    MOXTTransformArray(moved, points, 2, &m, 1.0f);
    const MOXTVECTOR3f up = camera.up;
    MOXTVECTOR3f turnedUp;
    MOXTTransformArray(&turnedUp, &up, 1, &m, 0.0f);
    camera.target = moved[0];
    camera.position = moved[1];
    camera.up = turnedUp;
}

float CentreOn(SCamera& camera, const MOXTVec3& centre)
{
    MOXTVec3 backward;
    if (!Normalised(Sub(camera.position, camera.target), backward))
        return 0.0f;
    const float distance = MOXTMatrixVec3DotProductF(Sub(camera.position, centre), backward);
    camera.position = Add(centre, Scale(backward, distance));
    camera.target = centre;
    KeepInPlanes(camera, distance);
    return distance;
}

void KeepInPlanes(SCamera& camera, float distance)
{
    if (distance < camera.nearPlane)
    {
        camera.nearPlane = distance;
        if (distance < 0.1f)
            camera.nearPlane = 0.1f;
    }
    if (8.0f * distance > camera.farPlane)
        camera.farPlane = 8.0f * distance;
}
} // namespace scenecamera
