#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** A three-component vector in double precision for building geometry. */
struct SGenVec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

SGenVec3 operator+(const SGenVec3& a, const SGenVec3& b);
SGenVec3 operator-(const SGenVec3& a, const SGenVec3& b);
SGenVec3 operator*(const SGenVec3& a, double k);
double Dot(const SGenVec3& a, const SGenVec3& b);
SGenVec3 Cross(const SGenVec3& a, const SGenVec3& b);
double Length(const SGenVec3& a);
/** The vector scaled to unit length; the zero vector stays zero. */
SGenVec3 Normalize(const SGenVec3& a);

/**
 * An indexed triangle list with a normal per vertex and, when hasUV is set, one texture
 * coordinate pair per vertex. Triangles wind counter-clockwise seen from outside.
 */
struct SGenMesh
{
    std::string name;
    bool hasUV = false;
    std::vector<float> positions;  ///< x, y, z per vertex
    std::vector<float> normals;    ///< x, y, z per vertex
    std::vector<float> uvs;        ///< u, v per vertex (only with hasUV)
    std::vector<uint32_t> indices; ///< three per triangle

    /** Appends a vertex; the normal is stored at unit length. Returns its index. */
    uint32_t AddVertex(const SGenVec3& position, const SGenVec3& normal, double u = 0.0, double v = 0.0);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    /** Two triangles a-b-c and a-c-d. */
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    uint32_t VertexCount() const { return uint32_t(positions.size() / 3); }
    uint32_t TriangleCount() const { return uint32_t(indices.size() / 3); }
    SGenVec3 Position(uint32_t i) const;
    SGenVec3 Normal(uint32_t i) const;
    /** Moves every vertex by offset. */
    void Translate(const SGenVec3& offset);
};

/**
 * Volume enclosed by the triangles, positive when they face outwards. For an open
 * mesh it is still a useful orientation check as long as the openings are small.
 */
double SignedVolume(const SGenMesh& mesh);
/** Number of vertices that no triangle uses. */
uint32_t UnusedVertexCount(const SGenMesh& mesh);
