/*
 * Answers whether a mesh record's fields agree with each other, and reads or writes single face
 * indices. The channel checks build on element sizes computed in 64 bits, so large 32-bit fields
 * cannot wrap into plausible values. The mesh checks go from structure to contents: pointers,
 * types and counts are tested before any index or bone is read through them.
 */
#include "toolkit/MOXTMeshDataCheck.h"

#include "toolkit/MOXTVertexData.h"

namespace moxtmesh
{

uint64_t ElementBytes(const CKIVData& c)
{
    return static_cast<uint64_t>(MOXTModelKIVDataTypeSize(c.dataType)) * c.numComponents;
}

uint64_t ElementValues(const CKIVData& c)
{
    return static_cast<uint64_t>(MOXTModelKIVDataTypeComponentCount(c.dataType)) * c.numComponents;
}

bool FitsVector(const CKIVData& c)
{
    // One RGBA unit decodes to four values and passes; two units would need eight and fail.
    const uint64_t values = ElementValues(c);
    return values >= 1 && values <= 4;
}

bool OwnChannelUsable(const CKIVData& c, uint32_t count)
{
    if (c.numComponents == 0)
        return true;
    if (!FitsVector(c) || c.stride < ElementBytes(c))
        return false;
    // Null data is acceptable when there is nothing to read.
    return count == 0 || c.data != nullptr;
}

bool InterleavedChannelUsable(const CKIVData& c, uint32_t vertexStride)
{
    if (c.numComponents == 0)
        return true;
    const uint64_t element = ElementBytes(c);
    // In an interleaved mesh the data field holds a byte offset into the vertex, not an address. A
    // 12-byte element at offset 12 fits a stride of 24 but not one of 20.
    const uint64_t offset = reinterpret_cast<uintptr_t>(c.data);
    return element != 0 && offset + element <= vertexStride;
}

std::vector<CKIVData*> VertexChannels(SKIVMesh& m)
{
    // Absent channels are listed too, so callers must test numComponents. The pointers refer into
    // m and its uvws array and last only as long as those do.
    std::vector<CKIVData*> channels = {&m.vertex, &m.normals, &m.tangents, &m.binormals, &m.vertexColours};
    if (m.uvws)
        for (uint32_t k = 0; k < m.numUVWChannels; ++k)
            channels.push_back(&m.uvws[k]);
    channels.push_back(&m.boneIndices);
    channels.push_back(&m.boneWeights);
    return channels;
}

uint64_t IndexCount(const SKIVMesh& m)
{
    if (m.numStrips == 0)
        return 3ull * m.numFaces;
    // A strip of n triangles takes n + 2 indices: strips of 3 and 5 triangles hold 5 + 7 = 12,
    // which is 8 + 2 x 2.
    return static_cast<uint64_t>(m.numFaces) + 2ull * m.numStrips;
}

bool StripsConsistent(const SKIVMesh& m)
{
    if (m.numStrips == 0)
        return true;
    if (!m.stripLengths)
        return false;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < m.numStrips; ++i)
        sum += m.stripLengths[i];
    return sum == m.numFaces;
}

bool FacesUsable(const SKIVMesh& m, bool checkValues)
{
    const CKIVData& f = m.faces;
    if (!f.data || f.numComponents != 1)
        return false;
    if (f.dataType != EMOXTDataTypeUnsignedShort && f.dataType != EMOXTDataTypeUnsignedInt)
        return false;
    // The stride must equal the index size exactly, so padded indices are refused.
    if (f.stride != MOXTModelKIVDataTypeSize(f.dataType) || !StripsConsistent(m))
        return false;
    if (!checkValues)
        return true;
    const uint64_t count = IndexCount(m);
    for (uint64_t i = 0; i < count; ++i)
        if (IndexAt(f, i) >= m.numVertices)
            return false;
    return true;
}

bool BatchOffsetsConsistent(const SKIVMesh& m)
{
    if (m.batchCount == 0)
        return true;
    if (!m.batchOffsets)
        return false;
    uint32_t previous = 0;
    for (uint32_t b = 0; b < m.batchCount; ++b)
    {
        // Equal neighbours are allowed and mean an empty batch: with 10 faces, offsets 0, 4, 4
        // pass and 0, 4, 3 fail.
        if (m.batchOffsets[b] < previous || m.batchOffsets[b] > m.numFaces)
            return false;
        previous = m.batchOffsets[b];
    }
    return true;
}

bool BatchesConsistent(const SKIVMesh& m, uint32_t numNodes)
{
    if (m.batchCount == 0)
        return true;
    if (!m.batchBoneCounts || !BatchOffsetsConsistent(m))
        return false;
    for (uint32_t b = 0; b < m.batchCount; ++b)
    {
        const int32_t used = m.batchBoneCounts[b];
        if (used < 0 || static_cast<uint32_t>(used) > m.batchBoneMax)
            return false;
        if (used > 0 && !m.batchBones)
            return false;
        for (int32_t j = 0; j < used; ++j)
        {
            // Each batch owns a row of batchBoneMax slots, so with a maximum of 9, slot 3 of batch
            // 2 is entry 21. Slots beyond the batch's own count are not examined.
            const int32_t bone = m.batchBones[static_cast<uint64_t>(b) * m.batchBoneMax + j];
            if (bone < 0 || static_cast<uint32_t>(bone) >= numNodes)
                return false;
        }
    }
    return true;
}

uint32_t IndexAt(const CKIVData& faces, uint64_t position)
{
    unsigned int value = 0;
    MOXTVertexRead(&value, static_cast<const uint8_t*>(faces.data) + position * faces.stride, faces.dataType);
    return value;
}

// The value is not compared with numVertices here; the caller must keep it in range.
void SetIndexAt(CKIVData& faces, uint64_t position, uint32_t value)
{
    MOXTVertexWrite(static_cast<uint8_t*>(faces.data) + position * faces.stride, faces.dataType, value);
}

} // namespace moxtmesh
