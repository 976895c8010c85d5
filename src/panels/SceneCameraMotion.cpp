#include "panels/SceneCameraMotion.h"

#include "toolkit/MOXTGeometry.h"

#include <algorithm>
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
// Fractions of the scene's radius a step at sensitivity 1 stays between. A framed scene
// fills the view's height with about two radii, so a pixel of drag moves the scene between
// about a third of a pixel and one and a half pixels on a view 300 pixels high.
constexpr float c_dragBand[2] = {1.0f / 500.0f, 1.0f / 100.0f};
constexpr float c_wheelBand[2] = {1.0f / 25.0f, 1.0f / 5.0f};

constexpr float c_nearestPlane = 0.001f;

float WithinRadius(float step, float radius, float low, float high)
{
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return step;
    return std::min(std::max(step, radius * low), radius * high);
}
} // namespace

namespace scenecamera
{
float DollyStep(int pixels, float sensitivity, float sceneRadius)
{
    return static_cast<float>(pixels) * sensitivity * sensitivity *
           WithinRadius(0.5f, sceneRadius, c_dragBand[0], c_dragBand[1]);
}

float WheelStep(int amount, float sensitivity, float sceneRadius)
{
    return static_cast<float>(amount) * sensitivity * sensitivity *
           WithinRadius(0.5f, sceneRadius, c_wheelBand[0], c_wheelBand[1]);
}

void Dolly(SCamera& camera, float step)
{
    MOXTVec3 forward;
    if (step == 0.0f || !std::isfinite(step) || !Normalised(Sub(camera.target, camera.position), forward))
        return;
    const MOXTVec3 delta = Scale(forward, step);
    camera.position = Add(camera.position, delta);
    camera.target = Add(camera.target, delta);
}

float PanFactor(float sceneRadius, float sensitivity)
{
    const double r = sceneRadius;
    const float cubic = static_cast<float>(r * r * r * 1e-8);
    return sensitivity * sensitivity * WithinRadius(cubic, sceneRadius, c_dragBand[0], c_dragBand[1]);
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
    // The floor only keeps the projection finite: a floor of a tenth of a unit would put
    // a scene of a few hundredths of a unit wholly in front of the near plane, out of sight.
    if (distance < camera.nearPlane)
    {
        camera.nearPlane = distance;
        if (distance < c_nearestPlane)
            camera.nearPlane = c_nearestPlane;
    }
    if (8.0f * distance > camera.farPlane)
        camera.farPlane = 8.0f * distance;
}
} // namespace scenecamera
