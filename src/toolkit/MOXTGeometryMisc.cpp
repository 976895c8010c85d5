/*
 * Solves plane intersections, builds a skybox mesh and rounds sizes to powers of two. Both plane
 * functions use the parametric form p + t * direction; the polygon one applies it to rays from the
 * eye and to the edges of the view's far rectangle. The skybox arrays come from malloc, so they
 * must go back through MOXTDestroySkybox. The functions keep no state between calls.
 */
#include "toolkit/MOXTGeometry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

float Dot(const MOXTVECTOR3f& a, const MOXTVECTOR3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

MOXTVECTOR3f Sub(const MOXTVECTOR3f& a, const MOXTVECTOR3f& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

MOXTVECTOR3f AddScaled(const MOXTVECTOR3f& a, const MOXTVECTOR3f& d, float t)
{
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}

// Where the line from p in direction d meets the plane n.x + dist = 0.
MOXTVECTOR3f MeetPlane(const MOXTVECTOR3f& n, float dist, const MOXTVECTOR3f& p, const MOXTVECTOR3f& d)
{
    const float t = -(Dot(n, p) + dist) / Dot(n, d);
    return AddScaled(p, d, t);
}

} // namespace

void MOXTMiscCalculateIntersectionLinePlane(MOXTVECTOR3f* out, const float plane[4], const MOXTVECTOR3f* p0,
                                            const MOXTVECTOR3f* p1)
{
    const float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    const MOXTVECTOR3f dir = Sub(*p1, *p0);
    // t is 0 at p0 and 1 at p1 and is not clamped, so the hit may lie outside the segment. Plane
    // (0, 0, 1, -2) with p0 at the origin and p1 at (0, 0, 4) gives t = 2 / 4 = 0.5, the point (0,
    // 0, 2).
    const float t = -(a * p0->x + b * p0->y + c * p0->z + d) / (a * dir.x + b * dir.y + c * dir.z);
    *out = AddScaled(*p0, dir, t);
}

int MOXTMiscCalculateInfinitePlane(float* out, int stride, const MOXTVECTOR4f* plane, const MOXTMATRIXf* m,
                                   const MOXTVECTOR3f* from, float far)
{
    const MOXTVECTOR3f n = {plane->x, plane->y, plane->z};
    const float d = plane->w;
    // Works out to n.p + d * |n|^2, which agrees with the plane equation in MeetPlane when n has
    // unit length.
    auto side = [&](const MOXTVECTOR3f& p) { return Dot(n, {p.x + d * n.x, p.y + d * n.y, p.z + d * n.z}); };
    if (side(*from) < 0.0f)
        return 0;

    // The view's four far corners: the point (sx, sy, 1, 1) times the matrix, scaled by far.
    const float* f = m->f;
    const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    MOXTVECTOR3f corner[4];
    bool below[4];
    for (int k = 0; k < 4; ++k)
    {
        float v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = (f[12 + i] + f[8 + i] + signs[k][0] * f[i] + signs[k][1] * f[4 + i]) * far;
        corner[k] = {v[0], v[1], v[2]};
        below[k] = side(corner[k]) < 0.0f;
    }

    int count = 0;
    auto emit = [&](const MOXTVECTOR3f& p)
    {
        float* o = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(out) +
                                            static_cast<long>(count) * stride);
        o[0] = p.x;
        o[1] = p.y;
        o[2] = p.z;
        ++count;
    };
    // Runs only for corners below the plane while the eye is not below it, so the ray does cross
    // the plane and the divisor is not zero.
    auto rayVertex = [&](int k) { emit(MeetPlane(n, d, *from, Sub(corner[k], *from))); };

    // Walks the rectangle's edges in a ring, which keeps the vertices in polygon order. A corner
    // below the plane gives a ray hit and an edge that changes sides gives a crossing: one corner
    // below makes 1 + 2 = 3 vertices, three make 3 + 2 = 5.
    const int walk[5] = {0, 3, 2, 1, 0};
    if (below[0])
        rayVertex(0);
    for (int s = 0; s < 4; ++s)
    {
        const int x = walk[s], y = walk[s + 1];
        if (below[x] != below[y])
            emit(MeetPlane(n, d, corner[x], Sub(corner[y], corner[x])));
        // Corner 0 was emitted before the loop, so the closing edge must not add it again.
        if (below[y] && s != 3)
            rayVertex(y);
    }
    return count;
}

void MOXTCreateSkybox(float scale, bool adjustUV, int textureSize, float** vertices, float** uvs)
{
    static const float c_Faces[6][4][3] = {
        {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, -1}, {1, 1, 1}, {1, -1, -1}, {1, -1, 1}},
        {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
    };
    float* v = static_cast<float*>(std::malloc(72 * sizeof(float)));
    float* t = static_cast<float*>(std::malloc(48 * sizeof(float)));
    // Either allocation may have failed alone; free accepts null, so both are released and the
    // caller gets two nulls.
    if (!v || !t)
    {
        std::free(v);
        std::free(t);
        *vertices = nullptr;
        *uvs = nullptr;
        return;
    }
    float lo = 0.0f, hi = 1.0f;
    if (adjustUV)
    {
        // Moves the coordinates four texels in from each edge: size 256 gives 0.015625 to
        // 0.984375. The size must be above 8, or lo reaches hi.
        lo = (1.0f / static_cast<float>(textureSize)) * 4.0f;
        hi = 1.0f - lo;
    }
    const float uv[4][2] = {{lo, hi}, {hi, hi}, {lo, lo}, {hi, lo}};
    for (int face = 0; face < 6; ++face)
    {
        for (int k = 0; k < 4; ++k)
        {
            const int i = face * 4 + k;
            for (int c = 0; c < 3; ++c)
                v[i * 3 + c] = c_Faces[face][k][c] * scale;
            t[i * 2] = uv[k][0];
            t[i * 2 + 1] = uv[k][1];
        }
    }
    *vertices = v;
    *uvs = t;
}

void MOXTDestroySkybox(float* vertices, float* uvs)
{
    std::free(vertices);
    std::free(uvs);
}

namespace
{

// Smallest power of two >= value (value >= 1); 0 when none fits in 32 bits.
std::uint64_t PowerAtLeast(unsigned int value)
{
    // Needs 64 bits: a value above 0x80000000 ends at 0x100000000, where a 32-bit p would wrap to
    // 0 and loop forever.
    std::uint64_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

} // namespace

unsigned int MOXTGetPOTHigher(unsigned int value, int n)
{
    if (value == 0 || n < 0)
        return 0;
    std::uint64_t p = PowerAtLeast(value);
    // Value 5 with n = 3 gives 8 << 2 = 32. Shifts of 32 or more give 0 at once, which keeps the
    // 64-bit shift in range.
    if (n >= 2)
        p = (n - 1 >= 32) ? 0 : p << (n - 1);
    return p > 0xFFFFFFFFu ? 0u : static_cast<unsigned int>(p);
}

unsigned int MOXTGetPOTLower(unsigned int value, int n)
{
    if (value == 0 || n < 0)
        return 0;
    // Halving the power at or above value lands strictly below it: 5 gives 8 / 2 = 4, and 8 also
    // gives 4.
    std::uint64_t p = PowerAtLeast(value) / 2;
    for (int i = 1; i < n && p > 1; ++i)
        p /= 2;
    return static_cast<unsigned int>(p);
}
