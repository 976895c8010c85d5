/*
 * Walks the triangles of one scene object, one per call, from lists or strips, with or without
 * indices. NextTriangle gives vertex numbers and Corner the unskinned position of one vertex;
 * NextPoly gives three positions and applies the bones of a skinned mesh. Both Next methods
 * advance the same cursor, which only moves forward, so a second pass needs a new object. The
 * scene pointer is kept and used for bone matrices during the walk, so the scene must outlive the
 * grabber.
 */
#include "engine/PolyGrabber.h"

#include "engine/CScene.h"
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTVertexData.h"

#include <cstring>

namespace
{

// The corner's x, y, z as a point (w 1) through m, in the row-vector convention.
void TransformPoint(MOXTVec4& corner, const MOXTMATRIXf& m)
{
    const MOXTVECTOR4f in = {corner.x, corner.y, corner.z, 1.0f};
    MOXTVECTOR4f out;
    MOXTTransform(&out, &in, &m);
    corner = MOXTVec4(out.x, out.y, out.z, 1.0f);
}

} // namespace

PolyGrabber::PolyGrabber(CScene* scene, int object)
    : m_pScene(scene), m_nObject(object), m_Mesh(), m_bHasMesh(false), m_pVertices(nullptr), m_nStripBase(0),
      m_nStrip(0), m_nTriangle(0), m_nReturned(0), m_bPaletteValid(false), m_nBatch(0), m_nPaletteBatch(0)
{
    std::memset(m_Weights, 0, sizeof(m_Weights));
    std::memset(m_Bones, 0, sizeof(m_Bones));
    const SKIVMesh* mesh = scene ? scene->GetObjectMesh(object) : nullptr;
    // Leaves m_bHasMesh false, which makes both Next methods return false at once.
    if (!mesh)
        return;
    m_Mesh = *mesh;
    m_bHasMesh = m_Mesh.vertex.numComponents != 0;
    // For interleaved data the channel's pointer field is a byte offset into the block.
    m_pVertices = m_Mesh.interleaved ? m_Mesh.interleaved + reinterpret_cast<uintptr_t>(m_Mesh.vertex.data)
                                     : static_cast<const uint8_t*>(m_Mesh.vertex.data);
    if (!m_pVertices)
        m_bHasMesh = false;
    // Read once: a later change of the object's matrix does not reach this grabber.
    m_World = scene->GetObjectWorldMatrix(object);
    // A world matrix without inverse leaves the identity: skinned corners then stay in world space.
    MOXTMatrixInverseF(m_InverseWorld, m_World);
}

PolyGrabber::~PolyGrabber() = default;

// Works for any channel of the mesh, but checks neither the channel's data nor the vertex number.
// The cast to size_t comes before the multiplication, so that the product is not limited to 32
// bits.
const uint8_t* PolyGrabber::ChannelElement(const CKIVData& channel, uint32_t vertex) const
{
    const uint8_t* start = m_Mesh.interleaved ? m_Mesh.interleaved + reinterpret_cast<uintptr_t>(channel.data)
                                              : static_cast<const uint8_t*>(channel.data);
    return start + static_cast<size_t>(vertex) * channel.stride;
}

// Without strips, m_nTriangle counts through the whole mesh; with strips it counts within the
// current strip and m_nStripBase holds that strip's first position. Without indices the position
// itself is the vertex number.
bool PolyGrabber::ReadTriangle(uint32_t v[3])
{
    const bool indexed = m_Mesh.faces.data != nullptr;
    if (m_Mesh.numStrips == 0)
    {
        if (m_nTriangle >= m_Mesh.numFaces)
            return false;
        const uint64_t first = static_cast<uint64_t>(m_nTriangle) * 3;
        for (int k = 0; k < 3; ++k)
            v[k] = indexed ? moxtmesh::IndexAt(m_Mesh.faces, first + k) : static_cast<uint32_t>(first + k);
        ++m_nTriangle;
        return true;
    }

    // Strips that hold no triangle still take their two extra indices.
    while (m_nStrip < m_Mesh.numStrips && m_Mesh.stripLengths && m_Mesh.stripLengths[m_nStrip] == 0)
    {
        m_nStripBase += 2;
        ++m_nStrip;
    }
    if (m_nStrip >= m_Mesh.numStrips || !m_Mesh.stripLengths)
        return false;
    const uint32_t t = m_nTriangle;
    // Odd triangles swap their first two corners to keep the winding: from base 0, triangle 0 is
    // (0, 1, 2), triangle 1 is (2, 1, 3) and triangle 2 is (2, 3, 4).
    const uint64_t positions[3] = {m_nStripBase + t + (t & 1), m_nStripBase + t + 1 - (t & 1), m_nStripBase + t + 2};
    for (int k = 0; k < 3; ++k)
        v[k] = indexed ? moxtmesh::IndexAt(m_Mesh.faces, positions[k]) : static_cast<uint32_t>(positions[k]);
    if (++m_nTriangle >= m_Mesh.stripLengths[m_nStrip])
    {
        // A strip of n triangles takes n + 2 positions: lengths 2, 0, 1 start at 0, 4 and 6.
        m_nStripBase += static_cast<uint64_t>(m_Mesh.stripLengths[m_nStrip]) + 2;
        m_nTriangle = 0;
        ++m_nStrip;
    }
    return true;
}

// Fills up to four bone numbers and weights per corner. Other data types are not read and keep the
// zeros NextPoly wrote beforehand. The bone numbers index the batch's palette, not the scene's
// nodes.
void PolyGrabber::ReadBones(const uint32_t v[3])
{
    const CKIVData& indices = m_Mesh.boneIndices;
    const CKIVData& weights = m_Mesh.boneWeights;
    for (int c = 0; c < 3; ++c)
    {
        if (indices.dataType == EMOXTDataTypeUnsignedByte)
        {
            const uint8_t* p = ChannelElement(indices, v[c]);
            for (uint32_t k = 0; k < 4 && k < indices.numComponents; ++k)
                m_Bones[c][k] = p[k];
        }
        if (weights.dataType == EMOXTDataTypeFloat && weights.numComponents)
        {
            const uint8_t* p = ChannelElement(weights, v[c]);
            // Copied bytewise, since a float inside a vertex block need not be aligned.
            for (uint32_t k = 0; k < 4 && k < weights.numComponents; ++k)
                std::memcpy(&m_Weights[c][k], p + 4 * k, 4);
        }
    }
}

void PolyGrabber::GetAllPalleteMatricies()
{
    if (!m_Mesh.batchBoneCounts || m_nBatch >= m_Mesh.batchCount)
        return;
    const int32_t count = m_Mesh.batchBoneCounts[m_nBatch];
    // A negative count gives an empty palette.
    m_Palette.assign(count > 0 ? static_cast<size_t>(count) : 0, MOXTMat4());
    for (int32_t k = 0; k < count; ++k)
    {
        // Every batch owns a row of batchBoneMax entries: with a maximum of 8, bone 3 of batch 2
        // is entry 19.
        const int32_t bone = m_Mesh.batchBones[static_cast<uint64_t>(m_nBatch) * m_Mesh.batchBoneMax + k];
        MOXTMATRIXf inverseRest;
        MOXTMatrixIdentityF(inverseRest);
        MOXTMatrixInverseF(inverseRest, m_pScene->GetNodeWorldMatrixFrameZero(bone));
        MOXTMATRIXf m;
        // In row-vector order, a point goes from object to world space, then into the bone's space
        // at frame zero, and the next product places it with the bone's present matrix.
        MOXTMatrixMultiplyF(m, m_World, inverseRest);
        MOXTMatrixMultiplyF(m_Palette[k], m, m_pScene->GetNodeWorldMatrix(bone));
    }
    m_bPaletteValid = true;
    m_nPaletteBatch = m_nBatch;
}

bool PolyGrabber::NextTriangle(uint32_t vertices[3])
{
    if (!m_bHasMesh || !ReadTriangle(vertices))
        return false;
    // Counted here too, so that NextPoly still finds the right batch when the two methods are
    // mixed.
    ++m_nReturned;
    return true;
}

// Expects a vertex number from NextTriangle, and so a grabber that has a mesh. Bones are ignored,
// even for a skinned mesh.
MOXTVec4 PolyGrabber::Corner(uint32_t vertex) const
{
    MOXTVECTOR4f p;
    MOXTVertexRead(&p, m_pVertices + static_cast<size_t>(vertex) * m_Mesh.vertex.stride, m_Mesh.vertex.dataType,
                   static_cast<int>(m_Mesh.vertex.numComponents < 4 ? m_Mesh.vertex.numComponents : 4));
    MOXTVec4 corner(p.x, p.y, p.z, 1.0f);
    MOXTMATRIXf unpack;
    std::memcpy(unpack.f, m_Mesh.unpackMatrix, sizeof(unpack.f));
    TransformPoint(corner, unpack);
    return corner;
}

bool PolyGrabber::NextPoly(MOXTVec4 corners[3])
{
    if (!m_bHasMesh)
        return false;
    std::memset(m_Weights, 0, sizeof(m_Weights));
    std::memset(m_Bones, 0, sizeof(m_Bones));
    uint32_t v[3];
    if (!ReadTriangle(v))
        return false;
    // The triangle's number from 0 across all strips and batches, taken before the count goes up.
    const uint32_t number = m_nReturned++;

    for (int c = 0; c < 3; ++c)
    {
        MOXTVECTOR4f p;
        MOXTVertexRead(&p, m_pVertices + static_cast<size_t>(v[c]) * m_Mesh.vertex.stride, m_Mesh.vertex.dataType,
                       static_cast<int>(m_Mesh.vertex.numComponents < 4 ? m_Mesh.vertex.numComponents : 4));
        corners[c] = MOXTVec4(p.x, p.y, p.z, 1.0f);
    }

    MOXTMATRIXf unpack;
    std::memcpy(unpack.f, m_Mesh.unpackMatrix, sizeof(unpack.f));
    if (m_Mesh.boneIndices.numComponents == 0)
    {
        for (int c = 0; c < 3; ++c)
        {
            TransformPoint(corners[c], unpack);
        }
        return true;
    }

    if (m_Mesh.batchCount > 1)
    {
        // Finds the last batch that starts at or before this triangle: with offsets 0, 10, 25,
        // triangle 12 belongs to batch 1.
        uint32_t b = 0;
        while (b + 1 < m_Mesh.batchCount && m_Mesh.batchOffsets[b + 1] <= number)
            ++b;
        m_nBatch = b;
    }
    // The palette is rebuilt only when the batch changes, so a new pose set in the scene during a
    // batch is not picked up.
    if (!m_bPaletteValid || m_nBatch != m_nPaletteBatch)
        GetAllPalleteMatricies();

    ReadBones(v);
    for (int c = 0; c < 3; ++c)
    {
        MOXTMATRIXf m;
        // Starts from zero because the loop adds up the bone matrices, each scaled by its weight.
        std::memset(m.f, 0, sizeof(m.f));
        const uint32_t n = m_Mesh.boneIndices.numComponents < 4 ? m_Mesh.boneIndices.numComponents : 4;
        for (uint32_t k = 0; k < n; ++k)
        {
            // A bone number past the palette adds nothing, which avoids reading beyond the vector.
            if (m_Bones[c][k] >= m_Palette.size())
                continue;
            const MOXTMat4& bone = m_Palette[m_Bones[c][k]];
            for (int e = 0; e < 16; ++e)
                m.f[e] += m_Weights[c][k] * bone.f[e];
        }
        // The palette leads to world space; this brings the result back into the object's space.
        MOXTMatrixMultiplyF(m, m, m_InverseWorld);
        MOXTMatrixMultiplyF(m, m, unpack);
        TransformPoint(corners[c], m);
    }
    return true;
}
