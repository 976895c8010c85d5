/*
 * Builds the box as a grid of vertices, rings from top to bottom by columns around Y, then joins
 * neighbouring rings with triangles and closes the two ends with flat caps. Each grid vertex is a
 * corner centre pushed out by the radius along its normal, so the flat sides are simply the quads
 * between two corners. Winding is settled per triangle from the vertex normals, which must
 * therefore be set before the triangles are added.
 */
#include "media_gen/ChamferBox.h"

#include <cmath>
#include <vector>

namespace
{

const double c_pi = 3.14159265358979323846;

// Swaps two corners when the cross product points against the summed vertex normals, so callers
// may pass the corners in either order.
void AddFacing(SGenMesh& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    const SGenVec3 face = Cross(mesh.Position(b) - mesh.Position(a), mesh.Position(c) - mesh.Position(a));
    if (Dot(face, mesh.Normal(a) + mesh.Normal(b) + mesh.Normal(c)) < 0.0)
        mesh.AddTriangle(a, c, b);
    else
        mesh.AddTriangle(a, b, c);
}

} // namespace

SGenMesh MakeChamferBox(const std::string& name, const SGenVec3& halfSize, double radius, int filletSegments,
                        int heightSegments)
{
    SGenMesh mesh;
    mesh.name = name;
    mesh.hasUV = true;

    // The corner centres lie here; the radius must not exceed the smallest half size, or they
    // would cross over.
    const SGenVec3 inner = halfSize - SGenVec3{radius, radius, radius};
    // Corners in ring order; corner c covers the outward directions from angle
    // (c - 1) x 90 degrees to c x 90 degrees, angles measured from +X towards +Z.
    const double cornerX[4] = {1, 1, -1, -1};
    const double cornerZ[4] = {-1, 1, 1, -1};
    const int perCorner = filletSegments + 1;
    const int ringPoints = 4 * perCorner;
    const int columns = ringPoints + 1;

    // Horizontal corner point k of a ring: the corner's centre and the outward direction.
    std::vector<SGenVec3> centres;
    std::vector<SGenVec3> outwards;
    for (int c = 0; c < 4; ++c)
    {
        for (int f = 0; f < perCorner; ++f)
        {
            // With two segments corner 0 gives -90, -45 and 0 degrees and corner 1 starts again at
            // 0, so the quad between them is the flat +X side. filletSegments must be at least 1
            // for the division.
            const double a = c_pi / 2 * (c + double(f) / filletSegments) - c_pi / 2;
            centres.push_back({cornerX[c] * inner.x, 0, cornerZ[c] * inner.z});
            outwards.push_back({std::cos(a), 0, std::sin(a)});
        }
    }

    // Vertical profile: down over the top edge, down the side, round the bottom edge.
    struct SRing
    {
        double theta;
        double y;
    };
    std::vector<SRing> rings;
    for (int f = 0; f <= filletSegments; ++f)
        rings.push_back({c_pi / 2 * f / filletSegments, inner.y});
    // Starts at 1 because the last fillet ring already lies at the top of the side. Two fillet and
    // five height segments give 3 + 5 + 2 = 10 rings.
    for (int h = 1; h <= heightSegments; ++h)
        rings.push_back({c_pi / 2, inner.y - 2 * inner.y * h / heightSegments});
    for (int f = 1; f <= filletSegments; ++f)
        rings.push_back({c_pi / 2 * (1 + double(f) / filletSegments), -inner.y});

    const int ringCount = int(rings.size());
    for (int r = 0; r < ringCount; ++r)
    {
        const double s = std::sin(rings[r].theta);
        const double c = std::cos(rings[r].theta);
        for (int k = 0; k < columns; ++k)
        {
            // The modulo brings the extra last column back to point 0, with u = 1 instead of 0.
            const SGenVec3& centre = centres[k % ringPoints];
            const SGenVec3& out = outwards[k % ringPoints];
            const SGenVec3 normal{s * out.x, c, s * out.z};
            const SGenVec3 position = SGenVec3{centre.x, rings[r].y, centre.z} + normal * radius;
            mesh.AddVertex(position, normal, double(k) / ringPoints, double(r) / (ringCount - 1));
        }
    }

    // Needs a tolerance: the sine of the rounded pi is not exactly zero, so the bottom ring's
    // corner points differ minutely.
    auto at = [&](int r, int k) { return uint32_t(r * columns + k); };
    auto samePoint = [&](uint32_t a, uint32_t b)
    { return Length(mesh.Position(a) - mesh.Position(b)) < 1e-9; };
    for (int r = 0; r + 1 < ringCount; ++r)
    {
        for (int k = 0; k < ringPoints; ++k)
        {
            const uint32_t a = at(r, k);
            const uint32_t b = at(r, k + 1);
            const uint32_t c = at(r + 1, k + 1);
            const uint32_t d = at(r + 1, k);
            if (samePoint(a, b))
                AddFacing(mesh, a, c, d);
            else if (samePoint(c, d))
                AddFacing(mesh, a, b, d);
            else
            {
                AddFacing(mesh, a, b, c);
                AddFacing(mesh, a, c, d);
            }
        }
    }

    for (int side = 0; side < 2; ++side)
    {
        const double y = side == 0 ? halfSize.y : -halfSize.y;
        const SGenVec3 n{0, side == 0 ? 1.0 : -1.0, 0};
        uint32_t v[4];
        for (int c = 0; c < 4; ++c)
        {
            const SGenVec3 p{cornerX[c] * inner.x, y, cornerZ[c] * inner.z};
            v[c] = mesh.AddVertex(p, n, (cornerX[c] + 1) / 2, (cornerZ[c] + 1) / 2);
        }
        AddFacing(mesh, v[0], v[1], v[2]);
        AddFacing(mesh, v[0], v[2], v[3]);
    }
    return mesh;
}
