/*
 * Builds primitive meshes from sizes and segment counts. The makers add vertices with outward
 * normals and join them by index through AddFacing, which settles the winding from those normals;
 * a wrong normal therefore turns the triangle as well as the shading. Vertices are shared where
 * the surface is smooth and repeated at hard edges, texture seams and a cone's apex. The torus and
 * the knot only describe a path and leave vertices and triangles to Sweep. Segment, band, slice
 * and division counts are divisors and have to be at least 1.
 */
#include "media_gen/Primitives.h"

#include <cmath>

namespace
{

const double c_pi = 3.14159265358979323846;

// Appends a triangle turned so that it faces the way its vertex normals point.
void AddFacing(SGenMesh& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    // The cross product of the two edges points to the side from which a, b, c run
    // counter-clockwise. Summing the three normals lets a curved surface decide by its average; a
    // product of exactly 0 keeps the given order.
    const SGenVec3 face = Cross(mesh.Position(b) - mesh.Position(a), mesh.Position(c) - mesh.Position(a));
    const SGenVec3 normals = mesh.Normal(a) + mesh.Normal(b) + mesh.Normal(c);
    if (Dot(face, normals) < 0.0)
        mesh.AddTriangle(a, c, b);
    else
        mesh.AddTriangle(a, b, c);
}

// The corners have to go round the edge of the quad, since a-c is the shared diagonal. Each half
// is turned on its own.
void AddFacingQuad(SGenMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    AddFacing(mesh, a, b, c);
    AddFacing(mesh, a, c, d);
}

// Point on the circle of the given radius around the Y axis at height y.
SGenVec3 Around(double radius, double angle, double y)
{
    // Angle 0 is +X and a quarter turn is -Z, so angles grow counter-clockwise seen from above.
    return {radius * std::cos(angle), y, -radius * std::sin(angle)};
}

// A flat disc at height y facing along n: a centre vertex and a ring of segments around it.
void AddDisc(SGenMesh& mesh, double radius, double y, int segments, const SGenVec3& n)
{
    const uint32_t centre = mesh.AddVertex({0, y, 0}, n);
    for (int s = 0; s < segments; ++s)
        mesh.AddVertex(Around(radius, 2 * c_pi * s / segments, y), n);
    for (int s = 0; s < segments; ++s)
        AddFacing(mesh, centre, centre + 1 + s, centre + 1 + (s + 1) % segments);
}

} // namespace

SGenMesh MakeBox(const std::string& name, const SGenVec3& min, const SGenVec3& max, bool withUV)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = withUV;
    const SGenVec3 centre = (min + max) * 0.5;
    const SGenVec3 half = (max - min) * 0.5;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int sign = -1; sign <= 1; sign += 2)
        {
            SGenVec3 n;
            (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
            // Two directions spanning the face.
            SGenVec3 s;
            SGenVec3 t;
            (axis == 0 ? s.y : axis == 1 ? s.z : s.x) = 1.0;
            // s x t equals n for either sign, so the corners below run counter-clockwise seen from
            // outside on all six faces.
            t = Cross(n, s);
            uint32_t v[4];
            const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k)
            {
                SGenVec3 p = n + s * corners[k][0] + t * corners[k][1];
                // p is a corner of the cube from -1 to 1, now scaled and moved into the box. For
                // min (-8, 0, -10) and max (8, 30, 10), centre is (0, 15, 0) and half is (8, 15,
                // 10), so (1, -1, -1) lands on (8, 0, -10).
                p = {centre.x + p.x * half.x, centre.y + p.y * half.y, centre.z + p.z * half.z};
                v[k] = mesh.AddVertex(p, n, (corners[k][0] + 1) / 2, (1 - corners[k][1]) / 2);
            }
            AddFacingQuad(mesh, v[0], v[1], v[2], v[3]);
        }
    }
    return mesh;
}

SGenMesh MakePyramid(const std::string& name, double depth, double halfSize)
{
    SGenMesh mesh;
    mesh.name = name;
    const SGenVec3 apex{0, 0, 0};
    const SGenVec3 base[4] = {{-halfSize, -depth, -halfSize},
                              {halfSize, -depth, -halfSize},
                              {halfSize, -depth, halfSize},
                              {-halfSize, -depth, halfSize}};
    for (int k = 0; k < 4; ++k)
    {
        const SGenVec3& p = base[k];
        const SGenVec3& q = base[(k + 1) % 4];
        SGenVec3 n = Normalize(Cross(p - apex, q - apex));
        const SGenVec3 middle = (p + q) * 0.5;
        // The cross product may point inwards, so it is tested against the direction from the base
        // centre to the middle of the edge. With depth 15 and halfSize 8 the first side gives (0,
        // -128, 240) before scaling and the direction (0, 0, -8); the negative product flips it.
        if (Dot(n, middle - SGenVec3{0, -depth, 0}) < 0)
            n = n * -1.0;
        AddFacing(mesh, mesh.AddVertex(apex, n), mesh.AddVertex(p, n), mesh.AddVertex(q, n));
    }
    const SGenVec3 down{0, -1, 0};
    const uint32_t centre = mesh.AddVertex({0, -depth, 0}, down);
    uint32_t ring[4];
    for (int k = 0; k < 4; ++k)
        ring[k] = mesh.AddVertex(base[k], down);
    for (int k = 0; k < 4; ++k)
        AddFacing(mesh, centre, ring[k], ring[(k + 1) % 4]);
    return mesh;
}

SGenMesh MakeCylinder(const std::string& name, double radius, double y0, double y1, int segments, int bands)
{
    SGenMesh mesh;
    mesh.name = name;
    const uint32_t side = mesh.VertexCount();
    for (int b = 0; b <= bands; ++b)
    {
        const double y = y0 + (y1 - y0) * b / bands;
        for (int s = 0; s < segments; ++s)
        {
            const double a = 2 * c_pi * s / segments;
            mesh.AddVertex(Around(radius, a, y), Around(1.0, a, 0.0));
        }
    }
    for (int b = 0; b < bands; ++b)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t s1 = (s + 1) % segments;
            AddFacingQuad(mesh, side + b * segments + s, side + b * segments + s1,
                          side + (b + 1) * segments + s1, side + (b + 1) * segments + s);
        }
    }
    // Comparing with the larger height turns the caps outwards even when y0 is above y1. The caps
    // add rim vertices of their own because the side's normals are radial.
    for (double y : {y0, y1})
        AddDisc(mesh, radius, y, segments, {0, y == std::fmax(y0, y1) ? 1.0 : -1.0, 0});
    return mesh;
}

SGenMesh MakeCone(const std::string& name, double radius, double yBase, double yApex, int segments, int bands)
{
    SGenMesh mesh;
    mesh.name = name;
    const double height = yApex - yBase;
    const double slant = std::sqrt(radius * radius + height * height);
    // Normal of the side at angle a: outwards by height, along the axis by radius.
    auto sideNormal = [&](double a)
    {
        // The vector already has length 1, since slant squared is radius squared plus height
        // squared. For radius 6 and height -15 the slant is about 16.16, giving 0.93 outwards and
        // -0.37 along Y, towards the apex.
        SGenVec3 n = Around(std::fabs(height) / slant, a, (height > 0 ? 1.0 : -1.0) * radius / slant);
        return n;
    };
    const uint32_t apex = mesh.VertexCount();
    // Each apex copy takes the angle halfway through its segment and so carries the normal of the
    // middle of its own side.
    for (int s = 0; s < segments; ++s)
        mesh.AddVertex({0, yApex, 0}, sideNormal(2 * c_pi * (s + 0.5) / segments));
    const uint32_t rings = mesh.VertexCount();
    for (int b = 1; b <= bands; ++b)
    {
        const double f = double(b) / bands;
        for (int s = 0; s < segments; ++s)
        {
            const double a = 2 * c_pi * s / segments;
            mesh.AddVertex(Around(radius * f, a, yApex - height * f), sideNormal(a));
        }
    }
    for (int s = 0; s < segments; ++s)
        AddFacing(mesh, apex + s, rings + s, rings + (s + 1) % segments);
    for (int b = 0; b + 1 < bands; ++b)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t s1 = (s + 1) % segments;
            AddFacingQuad(mesh, rings + b * segments + s, rings + (b + 1) * segments + s,
                          rings + (b + 1) * segments + s1, rings + b * segments + s1);
        }
    }
    AddDisc(mesh, radius, yBase, segments, {0, height > 0 ? -1.0 : 1.0, 0});
    return mesh;
}

SGenMesh MakeSphere(const std::string& name, double radius, int slices, int rings, bool withUV)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = withUV;
    // With texture coordinates u has to reach 1 at the seam; sharing the first column would make
    // the last of 32 slices run from 31/32 back to 0.
    const int columns = withUV ? slices + 1 : slices;
    const int bands = rings + 1;
    auto point = [&](int ring, double a)
    {
        // Dividing by rings + 1 keeps the circles off the poles: 15 rings lie 11.25 degrees apart
        // and ring 8 is the equator.
        const double theta = c_pi * ring / bands;
        return Around(std::sin(theta), a, std::cos(theta));
    };
    // Circles of latitude, from the north pole down.
    const uint32_t first = mesh.VertexCount();
    for (int r = 1; r <= rings; ++r)
    {
        for (int s = 0; s < columns; ++s)
        {
            const double a = 2 * c_pi * s / slices;
            const SGenVec3 n = point(r, a);
            mesh.AddVertex(n * radius, n, double(s) / slices, double(r) / bands);
        }
    }
    // r counts from 1. The modulo wraps s = slices to column 0 when there is no seam column and
    // leaves it alone when there is one.
    auto at = [&](int r, int s) { return first + uint32_t((r - 1) * columns + s % columns); };
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < slices; ++s)
            AddFacingQuad(mesh, at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1));
    for (int pole = 0; pole < 2; ++pole)
    {
        const SGenVec3 n{0, pole == 0 ? 1.0 : -1.0, 0};
        const int r = pole == 0 ? 1 : rings;
        if (!withUV)
        {
            const uint32_t p = mesh.AddVertex(n * radius, n);
            for (int s = 0; s < slices; ++s)
                AddFacing(mesh, p, at(r, s), at(r, s + 1));
            continue;
        }
        for (int s = 0; s < slices; ++s)
        {
            // Each slice has its own pole vertex with u at the middle of the slice; one shared
            // vertex could hold only a single u.
            const uint32_t p = mesh.AddVertex(n * radius, n, (s + 0.5) / slices, pole == 0 ? 0.0 : 1.0);
            AddFacing(mesh, p, at(r, s), at(r, s + 1));
        }
    }
    return mesh;
}

SGenMesh MakePlane(const std::string& name, double halfSize, int divisions)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = true;
    const int n = divisions + 1;
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            const double u = double(i) / divisions;
            const double v = double(j) / divisions;
            mesh.AddVertex({(2 * u - 1) * halfSize, 0, (2 * v - 1) * halfSize}, {0, 1, 0}, u, v);
        }
    }
    // In this corner order the triangles would face -Y, so AddFacing swaps two corners of each to
    // match the +Y normals.
    for (int j = 0; j < divisions; ++j)
        for (int i = 0; i < divisions; ++i)
            AddFacingQuad(mesh, j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i);
    return mesh;
}

SGenMesh MakeQuad(const std::string& name, double halfSize)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = true;
    const SGenVec3 n{0, 0, 1};
    const uint32_t a = mesh.AddVertex({-halfSize, -halfSize, 0}, n, 0, 0);
    const uint32_t b = mesh.AddVertex({halfSize, -halfSize, 0}, n, 1, 0);
    const uint32_t c = mesh.AddVertex({halfSize, halfSize, 0}, n, 1, 1);
    const uint32_t d = mesh.AddVertex({-halfSize, halfSize, 0}, n, 0, 1);
    AddFacingQuad(mesh, a, b, c, d);
    return mesh;
}

namespace
{

// Sweeps a circle of tubeRadius along a closed path: the frame of each ring comes from
// the path's tangent and a reference direction, both given per path parameter t.
template <typename Path>
SGenMesh Sweep(const std::string& name, Path path, double tubeRadius, int segments, int tubeSegments)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = true;
    for (int i = 0; i <= segments; ++i)
    {
        // t = 1 repeats the first ring with u = 1, so the path has to return to the same point and
        // frame there.
        const double t = double(i) / segments;
        SGenVec3 centre;
        SGenVec3 tangent;
        SGenVec3 reference;
        path(t, centre, tangent, reference);
        // n becomes the part of the reference at right angles to the tangent, and b completes the
        // frame. A reference parallel to the tangent gives zero vectors and collapses the ring
        // onto its centre.
        const SGenVec3 b = Normalize(Cross(tangent, reference));
        const SGenVec3 n = Normalize(Cross(b, tangent));
        for (int j = 0; j <= tubeSegments; ++j)
        {
            const double a = 2 * c_pi * j / tubeSegments;
            const SGenVec3 dir = n * std::cos(a) + b * std::sin(a);
            mesh.AddVertex(centre + dir * tubeRadius, dir, t, double(j) / tubeSegments);
        }
    }
    const int stride = tubeSegments + 1;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < tubeSegments; ++j)
            AddFacingQuad(mesh, i * stride + j, (i + 1) * stride + j, (i + 1) * stride + j + 1,
                          i * stride + j + 1);
    return mesh;
}

} // namespace

SGenMesh MakeTorus(const std::string& name, double majorRadius, double minorRadius, int majorSegments,
                   int minorSegments)
{
    auto path = [&](double t, SGenVec3& centre, SGenVec3& tangent, SGenVec3& reference)
    {
        const double a = 2 * c_pi * t;
        centre = Around(majorRadius, a, 0.0);
        // A quarter turn ahead on the circle is the direction of travel. The +Y reference is at
        // right angles to it, so v = 0 lies on top of the tube and v = 0.25 on the outer rim.
        tangent = Around(1.0, a + c_pi / 2, 0.0);
        reference = {0, 1, 0};
    };
    return Sweep(name, path, minorRadius, majorSegments, minorSegments);
}

SGenMesh MakeTorusKnot(const std::string& name, int p, int q, double radius, double tubeRadius, int segments,
                       int tubeSegments)
{
    auto at = [&](double t)
    {
        const double a = 2 * c_pi * t;
        const double r = radius * (2 + std::cos(q * a)) / 3;
        return SGenVec3{r * std::cos(p * a), radius * std::sin(q * a) / 3, -r * std::sin(p * a)};
    };
    auto path = [&](double t, SGenVec3& centre, SGenVec3& tangent, SGenVec3& reference)
    {
        // Central differences over this small step replace the derivatives. t - h and t + h may
        // leave the range 0 to 1, which works because whole p and q make the curve periodic.
        const double h = 1e-4;
        centre = at(t);
        tangent = Normalize(at(t + h) - at(t - h));
        // Towards the knot's centre line gives a frame that turns with the knot.
        const SGenVec3 towards = Normalize(at(t + h) + at(t - h) - centre * 2.0);
        // The second difference vanishes where the curve has no bend; +Y then stands in, as Sweep
        // needs a reference that is not zero.
        reference = Length(towards) > 0 ? towards : SGenVec3{0, 1, 0};
    };
    return Sweep(name, path, tubeRadius, segments, tubeSegments);
}
