#include "panels/ScenePicking.h"

#include "engine/CScene.h"
#include "engine/PolyGrabber.h"
#include "toolkit/MOXTGeometry.h"

#include <cmath>

namespace
{
MOXTVec3 Sub(const MOXTVec3& a, const MOXTVec3& b)
{
    return MOXTVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

MOXTVec3 Cross(const MOXTVec3& a, const MOXTVec3& b)
{
    MOXTVECTOR3f out;
    MOXTMatrixVec3CrossProductF(out, a, b);
    return out;
}

float Dot(const MOXTVec3& a, const MOXTVec3& b)
{
    return MOXTMatrixVec3DotProductF(a, b);
}

float Component(const MOXTVec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

MOXTVec3 Transform(const MOXTVECTOR4f& v, const MOXTMATRIXf& m)
{
    MOXTVECTOR4f out;
    MOXTTransform(&out, &v, &m);
    return MOXTVec3(out.x, out.y, out.z);
}

// Distance in front of the camera of an object-space point, with m object to view.
float Depth(const MOXTVec3& p, const MOXTMATRIXf& m)
{
    return -Transform(MOXTVECTOR4f{p.x, p.y, p.z, 1.0f}, m).z;
}

bool Within(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

// Where the ray from o through p enters the box, trying the faces the ray can enter
// through in a fixed order; false when it misses the box.
bool EntryPoint(const MOXTVec3& o, const MOXTVec3& p, const MOXTVec3& lo, const MOXTVec3& hi, MOXTVec3& entry)
{
    struct SFace
    {
        int axis;
        bool maximum;
    };
    static const SFace c_faces[] = {{2, true}, {2, false}, {0, true}, {0, false}, {1, true}, {1, false}};
    for (const SFace& face : c_faces)
    {
        const float oc = Component(o, face.axis);
        const float pc = Component(p, face.axis);
        const float e = Component(face.maximum ? hi : lo, face.axis);
        const bool facing = face.maximum ? (oc > e && oc > pc) : (oc < e && pc > oc);
        if (!facing)
            continue;
        const float t = (e - oc) / (pc - oc);
        const MOXTVec3 q(o.x + t * (p.x - o.x), o.y + t * (p.y - o.y), o.z + t * (p.z - o.z));
        const int a = (face.axis + 1) % 3;
        const int b = (face.axis + 2) % 3;
        if (Within(Component(q, a), Component(lo, a), Component(hi, a)) &&
            Within(Component(q, b), Component(lo, b), Component(hi, b)))
        {
            entry = q;
            return true;
        }
    }
    return false;
}

bool Inside(const MOXTVec3& o, const MOXTVec3& lo, const MOXTVec3& hi)
{
    return Within(o.x, lo.x, hi.x) && Within(o.y, lo.y, hi.y) && Within(o.z, lo.z, hi.z);
}

// Whether the ray from o along d passes through the triangle, which must wind
// counter-clockwise as seen from o. Edges and corners count: a ray through the edge two
// triangles of a surface share (the centre of a split quad) hits the surface there.
bool Crosses(const MOXTVec3 (&v)[3], const MOXTVec3& o, const MOXTVec3& d)
{
    for (int e = 0; e < 3; ++e)
    {
        const MOXTVec3& a = v[e];
        const MOXTVec3& b = v[(e + 1) % 3];
        if (Dot(Sub(a, o), Cross(Sub(b, a), d)) > 0.0f)
            return false;
    }
    return true;
}
} // namespace

int PickSceneObject(CScene& scene, const SCamera& camera, int x, int y, int width, int height)
{
    const float hw = static_cast<float>(width) * 0.5f;
    const float hh = static_cast<float>(height) * 0.5f;
    if (!(hh > 0.0f) || !(hw > 0.0f))
        return -1;

    const MOXTVECTOR4f origin{0.0f, 0.0f, 0.0f, 1.0f};
    MOXTVECTOR4f point{(static_cast<float>(x) - hw) / hh, -(static_cast<float>(y) - hh) / hh,
                       -1.0f / std::tan(camera.effectiveFov * 0.5f), 1.0f};
    if (scene.GetCoordSystem() == 1)
        point.x = -point.x;

    MOXTMATRIXf view;
    MOXTMatrixLookAtRHF(view, camera.position, camera.target, camera.up);

    int best = -1;
    float bestDepth = 0.0f;
    for (int i = 0; i < scene.NumberOfObjects(); ++i)
    {
        const MOXTMat4 world = scene.GetObjectWorldMatrix(i);
        MOXTMATRIXf toView;
        MOXTMatrixMultiplyF(toView, world, view);
        MOXTMATRIXf fromView;
        MOXTMatrixIdentityF(fromView);
        MOXTMatrixInverseF(fromView, toView);
        const MOXTVec3 o = Transform(origin, fromView);
        const MOXTVec3 p = Transform(point, fromView);

        const MOXTBOUNDINGBOX_TAG box = scene.GetObjectBoundingBox(i);
        const MOXTVec3 lo = box.Point[0];
        const MOXTVec3 hi = box.Point[7];
        if (!Inside(o, lo, hi))
        {
            MOXTVec3 entry;
            if (!EntryPoint(o, p, lo, hi, entry))
                continue;
            if (best != -1 && Depth(entry, toView) > bestDepth)
                continue;
        }

        const MOXTVec3 d = Sub(p, o);
        PolyGrabber triangles(&scene, i);
        MOXTVec4 corners[3];
        while (triangles.NextPoly(corners))
        {
            const MOXTVec3 v[3] = {MOXTVec3(corners[0]), MOXTVec3(corners[1]), MOXTVec3(corners[2])};
            if (!Crosses(v, o, d))
                continue;
            const MOXTVec3 n = Cross(Sub(v[0], v[2]), Sub(v[0], v[1]));
            const float plane[4] = {n.x, n.y, n.z, -Dot(n, v[0])};
            MOXTVECTOR3f hit;
            MOXTMiscCalculateIntersectionLinePlane(&hit, plane, &o, &p);
            const float depth = Depth(hit, toView);
            // A ray along the triangle's plane meets it nowhere.
            if (!std::isfinite(depth) || depth < camera.nearPlane)
                continue;
            if (best == -1 || depth < bestDepth)
            {
                best = i;
                bestDepth = depth;
            }
        }
    }
    return best;
}
