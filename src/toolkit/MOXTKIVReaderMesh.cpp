/*
 * Reads mesh blocks and the channel blocks inside them. ReadMesh sends counts to their fields and
 * channels to ReadChannel, which either loads data the channel owns or keeps an offset into the
 * interleaved buffer. That choice depends on whether the buffer has been read yet, so the order of
 * items matters here. Ownership, sizes and the largest face index are noted in SMeshInfo and
 * SChannelInfo as the data passes, for the later checks and clean-up.
 */
#include "toolkit/MOXTIndexRange.h"
#include "toolkit/MOXTKIVReader.h"
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"

#include <cstdlib>
#include <cstring>

namespace kivread
{

namespace
{

// Reverses the bytes of each unit in place: for size 4, bytes 1 2 3 4 become 4 3 2 1 by swapping
// the outer and then the inner pair. The size must not be 0, since size - 1 would wrap around.
void SwapUnits(uint8_t* p, uint64_t count, uint32_t size)
{
    for (uint64_t i = 0; i < count; ++i, p += size)
        for (uint32_t a = 0, b = size - 1; a < b; ++a, --b)
        {
            const uint8_t t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
}

// Where a count item of a mesh block goes; null for every other item.
uint32_t* MeshCount(SKIVMesh& mesh, SMeshInfo& info, uint32_t tag)
{
    switch (tag)
    {
    case MOXTKIVTag::NumVertices:
        return &mesh.numVertices;
    case MOXTKIVTag::NumFaces:
        return &mesh.numFaces;
    case MOXTKIVTag::NumUVWChannels:
        // Kept apart from mesh.numUVWChannels, which holds the number of records allocated so far
        // and grows through GrowFor.
        return &info.declaredUVWs;
    case MOXTKIVTag::NumStrips:
        return &mesh.numStrips;
    case MOXTKIVTag::BatchBoneMax:
        return &mesh.batchBoneMax;
    case MOXTKIVTag::BatchCount:
        return &mesh.batchCount;
    default:
        return nullptr;
    }
}

// The payload of a channel that owns its data: whole units of the data type, in
// the byte order of this machine.
// The largest face index, taken piece by piece as the indices are read.
class CLargestIndex : public CBlockVisitor
{
public:
    explicit CLargestIndex(uint32_t size) : m_Size(size) {}
    void Piece(const uint8_t* bytes, size_t size) override
    {
        // Pieces start at multiples of 16384 bytes, which 2 and 4 both divide, so no index is
        // split between two pieces.
        const uint32_t largest = m_Size == 2
                                     ? MOXTLargestIndex(reinterpret_cast<const uint16_t*>(bytes), size / 2)
                                     : MOXTLargestIndex(reinterpret_cast<const uint32_t*>(bytes), size / 4);
        Take(largest);
    }
    // Copies and compares in one pass instead of the default copy followed by Piece. The source
    // stays a byte pointer, so nothing is assumed here about its alignment.
    void Copy(uint8_t* to, const uint8_t* from, size_t size) override
    {
        Take(m_Size == 2 ? MOXTCopyIndicesLargest(reinterpret_cast<uint16_t*>(to), from, size / 2)
                         : MOXTCopyIndicesLargest(reinterpret_cast<uint32_t*>(to), from, size / 4));
    }
    uint32_t Largest() const { return m_Largest; }

private:
    void Take(uint32_t largest) { m_Largest = largest > m_Largest ? largest : m_Largest; }

    uint32_t m_Size;
    // Also the result when there are no indices; indexUnits tells that case from a real largest
    // index of 0.
    uint32_t m_Largest = 0;
};

bool ReadOwnedData(CKIVData& channel, CSource& src, uint32_t length, bool typeSeen, bool indices,
                   SChannelInfo& info)
{
    // The unit size decides how the payload is stored: without a known type first,
    // the payload cannot be read and is stepped over.
    const uint32_t size = typeSeen ? MOXTModelKIVDataTypeSize(channel.dataType) : 0;
    if (size == 0)
        return src.Skip(length);
    // A trailing part of a unit is dropped: length 10 with size 4 gives 2 units, so 8 bytes are
    // read and 2 are skipped below.
    const uint32_t units = length / size;
    // The validation needs the largest face index; taken while each piece is
    // fresh in cache, the indices need not be read from memory a second time.
    const bool little = MOXTIsLittleEndian();
    const bool largest = indices && (size == 2 || size == 4);
    CLargestIndex visitor(size);
    uint8_t* p = nullptr;
    // On a big-endian host the raw bytes aren't yet valid indices, so the visitor is left out and
    // runs after the swap instead.
    if (units && !ReadBlock(src, units * size, 0, p, largest && little ? &visitor : nullptr))
        return false;
    if (p && size > 1 && !little)
        SwapUnits(p, units, size);
    if (!src.Skip(length - units * size))
    {
        // The block isn't attached to the channel yet, so the scene's clean-up couldn't find it.
        std::free(p);
        return false;
    }
    if (units || size != 1)
    {
        // ReadChannel cleared the channel first, so this is null or the block of an earlier data
        // item in the same channel.
        std::free(channel.data);
        channel.data = p;
        info.bytes = static_cast<uint64_t>(units) * size;
        info.indexSize = 0;
        if (largest)
        {
            if (!little)
                visitor.Piece(p, info.bytes);
            info.indexSize = size;
            info.indexUnits = units;
            info.largestIndex = visitor.Largest();
        }
    }
    return true;
}

// The channel array grows with the channels actually present, up to the declared
// count, so a count the file cannot back costs nothing.
bool ReadUVW(SKIVMesh& mesh, CSource& src, SMeshInfo& info, bool owns)
{
    if (info.uvwsRead >= info.declaredUVWs)
        return false;
    if (!GrowFor(mesh.uvws, mesh.numUVWChannels, info.uvwsRead, info.declaredUVWs))
        return false;
    // Has to come before info.Uvw(k). With 6 channels declared, the array grows to 4 and then 6,
    // and the last 2 entries go to the vector.
    info.HoldUvws(mesh.numUVWChannels);
    const uint32_t k = info.uvwsRead++;
    return ReadChannel(mesh.uvws[k], src, MOXTKIVTag::UVW, owns, info.Uvw(k));
}

bool ReadInterleaved(SKIVMesh& mesh, CSource& src, uint32_t length, SMeshInfo& info)
{
    // The new block is complete before the old one is freed, so a failed read leaves the mesh as
    // it was. An item of length 0 leaves the pointer null, and later channels then still own their
    // data.
    uint8_t* p = nullptr;
    if (length && !ReadBlock(src, length, 0, p))
        return false;
    std::free(mesh.interleaved);
    mesh.interleaved = p;
    info.interleavedBytes = length;
    return true;
}

} // namespace

// Each row has to pair a channel with its own bookkeeping; a mix-up would apply the wrong
// ownership flag and free an offset or leak a block.
const SVertexChannel c_VertexChannels[7] = {
    {MOXTKIVTag::Vertex, &SKIVMesh::vertex, &SMeshInfo::vertex},
    {MOXTKIVTag::Normals, &SKIVMesh::normals, &SMeshInfo::normals},
    {MOXTKIVTag::Tangents, &SKIVMesh::tangents, &SMeshInfo::tangents},
    {MOXTKIVTag::Binormals, &SKIVMesh::binormals, &SMeshInfo::binormals},
    {MOXTKIVTag::VertexColours, &SKIVMesh::vertexColours, &SMeshInfo::vertexColours},
    {MOXTKIVTag::BoneIndices, &SKIVMesh::boneIndices, &SMeshInfo::boneIndices},
    {MOXTKIVTag::BoneWeights, &SKIVMesh::boneWeights, &SMeshInfo::boneWeights},
};

// The info passed in has to describe the channel as it stands, because data is freed only if owns
// is set; otherwise it may be an offset.
bool ReadChannel(CKIVData& channel, CSource& src, uint32_t tag, bool ownsData, SChannelInfo& info)
{
    // A channel block that repeats replaces the earlier one.
    if (info.owns)
        std::free(channel.data);
    std::memset(static_cast<void*>(&channel), 0, sizeof(channel));
    info = SChannelInfo();
    // Set before the first item, so that clean-up after a failure halfway through knows how to
    // treat data.
    info.owns = ownsData;

    bool typeSeen = false;
    auto item = [&](uint32_t itemTag, uint32_t length)
    {
        switch (itemTag)
        {
        case MOXTKIVTag::DataType:
        {
            uint32_t type = 0;
            const bool ok = ReadFixedU32(src, length, type);
            channel.dataType = static_cast<EMOXTDataType>(type);
            typeSeen = true;
            return ok;
        }
        case MOXTKIVTag::NumComponents:
            return ReadFixedU32(src, length, channel.numComponents);
        case MOXTKIVTag::Stride:
            return ReadFixedU32(src, length, channel.stride);
        case MOXTKIVTag::Data:
        {
            if (ownsData)
                return ReadOwnedData(channel, src, length, typeSeen, tag == MOXTKIVTag::Faces, info);
            uint32_t offset = 0;
            const bool ok = ReadFixedU32(src, length, offset);
            // An offset of 12 is stored as the pointer value 12. It must not be dereferenced or
            // freed as it stands.
            channel.data = reinterpret_cast<void*>(static_cast<uintptr_t>(offset));
            return ok;
        }
        default:
            return src.Skip(length);
        }
    };
    return ReadItems(src, tag | MOXTKIVTag::EndBit, item);
}

bool ReadMesh(SKIVMesh& mesh, CSource& src, SMeshInfo& info)
{
    // Presets the identity matrix: i % 5 is 0 for 0, 5, 10 and 15, the diagonal of a 4 by 4
    // matrix.
    for (int i = 0; i < 16; ++i)
        mesh.unpackMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;

    auto item = [&](uint32_t tag, uint32_t length)
    {
        if (uint32_t* count = MeshCount(mesh, info, tag))
            return ReadCountOnce(src, length, info.seenCount[tag - MOXTKIVTag::NumVertices], *count);

        // Vertex channels met after the interleaved buffer hold offsets into it.
        const bool owns = mesh.interleaved == nullptr;
        for (const SVertexChannel& c : c_VertexChannels)
            if (tag == c.tag)
                return ReadChannel(mesh.*c.data, src, tag, owns, info.*c.info);
        switch (tag)
        {
        case MOXTKIVTag::Faces:
            return ReadChannel(mesh.faces, src, tag, true, info.faces);
        case MOXTKIVTag::StripLengths:
            return ReadWordArray(src, length, mesh.stripLengths, info.stripCount);
        case MOXTKIVTag::UVW:
            return ReadUVW(mesh, src, info, owns);
        case MOXTKIVTag::Interleaved:
            return ReadInterleaved(mesh, src, length, info);
        case MOXTKIVTag::BatchBones:
            return ReadWordArray(src, length, mesh.batchBones, info.batchBonesCount);
        case MOXTKIVTag::BatchBoneCounts:
            return ReadWordArray(src, length, mesh.batchBoneCounts, info.batchBoneCountsCount);
        case MOXTKIVTag::BatchOffsets:
            return ReadWordArray(src, length, mesh.batchOffsets, info.batchOffsetsCount);
        case MOXTKIVTag::UnpackMatrix:
            return ReadFixedFloats(src, length, mesh.unpackMatrix, 16);
        default:
            return src.Skip(length);
        }
    };
    const bool complete = ReadItems(src, MOXTKIVTag::Mesh | MOXTKIVTag::EndBit, item);
    // Fewer UVW blocks than declared fail here. On success numUVWChannels equals the declared
    // count, as GrowFor stops there.
    return complete && info.uvwsRead == info.declaredUVWs;
}

} // namespace kivread

bool ReadCKIVData(CKIVData& channel, CSource& source, uint32_t tag, bool ownsData)
{
    // This bookkeeping is lost on return, so the caller has to remember ownsData itself. Earlier
    // data in the channel is overwritten without being freed, and a failed read can leave an owned
    // block for the caller to free.
    kivread::SChannelInfo info;
    return kivread::ReadChannel(channel, source, tag, ownsData, info);
}
