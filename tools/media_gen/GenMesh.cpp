/*
 * Provides vector arithmetic in double precision and the building and checking of indexed triangle
 * meshes. AddVertex narrows to float and hands out the index that AddTriangle and AddQuad then
 * take unchecked. SignedVolume and UnusedVertexCount read a finished mesh back to test its winding
 * and its indexing.
 */
#include "media_gen/GenMesh.h"

#include <cmath>

SGenVec3 operator+(const SGenVec3& a, const SGenVec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

SGenVec3 operator-(const SGenVec3& a, const SGenVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

SGenVec3 operator*(const SGenVec3& a, double k)
{
    return {a.x * k, a.y * k, a.z * k};
}

double Dot(const SGenVec3& a, const SGenVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

SGenVec3 Cross(const SGenVec3& a, const SGenVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const SGenVec3& a)
{
    return std::sqrt(Dot(a, a));
}

SGenVec3 Normalize(const SGenVec3& a)
{
    const double l = Length(a);
    return l > 0.0 ? a * (1.0 / l) : a;
}

// hasUV has to be set before the first vertex is added: uvs grows only while it is set, and a
// later switch would leave the pairs out of step with positions. Without it u and v are dropped.
uint32_t SGenMesh::AddVertex(const SGenVec3& position, const SGenVec3& normal, double u, double v)
{
    const SGenVec3 n = Normalize(normal);
    positions.insert(positions.end(), {float(position.x), float(position.y), float(position.z)});
    normals.insert(normals.end(), {float(n.x), float(n.y), float(n.z)});
    if (hasUV)
        uvs.insert(uvs.end(), {float(u), float(v)});
    return VertexCount() - 1;
}

void SGenMesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    indices.insert(indices.end(), {a, b, c});
}

void SGenMesh::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

SGenVec3 SGenMesh::Position(uint32_t i) const
{
    return {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};
}

SGenVec3 SGenMesh::Normal(uint32_t i) const
{
    return {normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]};
}

void SGenMesh::Translate(const SGenVec3& offset)
{
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
    {
        positions[i] += float(offset.x);
        positions[i + 1] += float(offset.y);
        positions[i + 2] += float(offset.z);
    }
}

// Each triangle adds the signed volume of the tetrahedron it forms with the origin; on a closed
// mesh the parts outside cancel out. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6, and swapping
// two of its corners makes that -1/6.
double SignedVolume(const SGenMesh& mesh)
{
    double volume = 0.0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
    {
        const SGenVec3 a = mesh.Position(mesh.indices[t]);
        const SGenVec3 b = mesh.Position(mesh.indices[t + 1]);
        const SGenVec3 c = mesh.Position(mesh.indices[t + 2]);
        volume += Dot(a, Cross(b, c)) / 6.0;
    }
    return volume;
}

uint32_t UnusedVertexCount(const SGenMesh& mesh)
{
    std::vector<bool> used(mesh.VertexCount(), false);
    // An index past the last vertex is passed over, so it marks nothing and does not show in the
    // result.
    for (uint32_t i : mesh.indices)
        if (i < used.size())
            used[i] = true;
    uint32_t unused = 0;
    for (bool u : used)
        unused += u ? 0 : 1;
    return unused;
}
