#include "toolkit/MOXTKIVReader.h"
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"

#include <cstdlib>
#include <cstring>

namespace kivread
{

namespace
{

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

// Count items may appear once per block: a second one would leave arrays sized by
// the first count.
bool CountOnce(bool& seen)
{
    if (seen)
        return false;
    seen = true;
    return true;
}

} // namespace

bool ReadChannel(CKIVData& channel, CSource& src, uint32_t tag, bool ownsData, SChannelInfo& info)
{
    // A channel block that repeats replaces the earlier one.
    if (info.owns)
        std::free(channel.data);
    std::memset(static_cast<void*>(&channel), 0, sizeof(channel));
    info = SChannelInfo();
    info.owns = ownsData;

    bool typeSeen = false;
    for (;;)
    {
        uint32_t itemTag, length;
        if (!src.ReadMarker(itemTag, length))
            return false;
        if (itemTag == (tag | MOXTKIVTag::EndBit))
            return true;
        bool ok = true;
        switch (itemTag)
        {
        case MOXTKIVTag::DataType:
        {
            uint32_t type;
            ok = ReadFixedU32(src, length, type);
            channel.dataType = static_cast<EMOXTDataType>(type);
            typeSeen = true;
            break;
        }
        case MOXTKIVTag::NumComponents:
            ok = ReadFixedU32(src, length, channel.numComponents);
            break;
        case MOXTKIVTag::Stride:
            ok = ReadFixedU32(src, length, channel.stride);
            break;
        case MOXTKIVTag::Data:
            if (ownsData)
            {
                // The unit size decides how the payload is stored: without a known type
                // first, the payload cannot be read and is stepped over.
                const uint32_t size = typeSeen ? MOXTModelKIVDataTypeSize(channel.dataType) : 0;
                if (size == 0)
                {
                    ok = src.Skip(length);
                    break;
                }
                const uint32_t units = length / size;
                uint8_t* p = nullptr;
                if (units && !ReadBlock(src, units * size, 0, p))
                    return false;
                if (p && size > 1 && !MOXTIsLittleEndian())
                    SwapUnits(p, units, size);
                if (!src.Skip(length - units * size))
                {
                    std::free(p);
                    return false;
                }
                if (units || size != 1)
                {
                    std::free(channel.data);
                    channel.data = p;
                    info.bytes = static_cast<uint64_t>(units) * size;
                }
            }
            else
            {
                uint32_t offset;
                ok = ReadFixedU32(src, length, offset);
                channel.data = reinterpret_cast<void*>(static_cast<uintptr_t>(offset));
            }
            break;
        default:
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

bool ReadMesh(SKIVMesh& mesh, CSource& src, SMeshInfo& info)
{
    for (int i = 0; i < 16; ++i)
        mesh.unpackMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;

    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        if (tag == (MOXTKIVTag::Mesh | MOXTKIVTag::EndBit))
            return info.uvwsRead == info.declaredUVWs;

        // Vertex channels met after the interleaved buffer hold offsets into it.
        const bool owns = mesh.interleaved == nullptr;
        bool ok = true;
        switch (tag)
        {
        case MOXTKIVTag::NumVertices:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, mesh.numVertices);
            break;
        case MOXTKIVTag::NumFaces:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, mesh.numFaces);
            break;
        case MOXTKIVTag::NumUVWChannels:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, info.declaredUVWs);
            break;
        case MOXTKIVTag::NumStrips:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, mesh.numStrips);
            break;
        case MOXTKIVTag::BatchBoneMax:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, mesh.batchBoneMax);
            break;
        case MOXTKIVTag::BatchCount:
            ok = CountOnce(info.seenCount[tag - 6000]) && ReadFixedU32(src, length, mesh.batchCount);
            break;
        case MOXTKIVTag::Faces:
            ok = ReadChannel(mesh.faces, src, tag, true, info.faces);
            break;
        case MOXTKIVTag::StripLengths:
            ok = ReadWordArray(src, length, mesh.stripLengths, info.stripCount);
            break;
        case MOXTKIVTag::Vertex:
            ok = ReadChannel(mesh.vertex, src, tag, owns, info.vertex);
            break;
        case MOXTKIVTag::Normals:
            ok = ReadChannel(mesh.normals, src, tag, owns, info.normals);
            break;
        case MOXTKIVTag::Tangents:
            ok = ReadChannel(mesh.tangents, src, tag, owns, info.tangents);
            break;
        case MOXTKIVTag::Binormals:
            ok = ReadChannel(mesh.binormals, src, tag, owns, info.binormals);
            break;
        case MOXTKIVTag::UVW:
        {
            if (info.uvwsRead >= info.declaredUVWs)
                return false;
            // The channel array grows with the channels actually present, up to the
            // declared count, so a count the file cannot back costs nothing.
            if (info.uvwsRead == mesh.numUVWChannels)
            {
                uint32_t grown = mesh.numUVWChannels ? mesh.numUVWChannels * 2 : 4;
                if (grown > info.declaredUVWs || grown < mesh.numUVWChannels)
                    grown = info.declaredUVWs;
                CKIVData* p = static_cast<CKIVData*>(std::realloc(mesh.uvws, grown * sizeof(CKIVData)));
                if (!p)
                    return false;
                std::memset(static_cast<void*>(p + mesh.numUVWChannels), 0,
                            (grown - mesh.numUVWChannels) * sizeof(CKIVData));
                mesh.uvws = p;
                mesh.numUVWChannels = grown;
                info.uvws.resize(grown);
            }
            const uint32_t k = info.uvwsRead++;
            ok = ReadChannel(mesh.uvws[k], src, tag, owns, info.uvws[k]);
            break;
        }
        case MOXTKIVTag::VertexColours:
            ok = ReadChannel(mesh.vertexColours, src, tag, owns, info.vertexColours);
            break;
        case MOXTKIVTag::BoneIndices:
            ok = ReadChannel(mesh.boneIndices, src, tag, owns, info.boneIndices);
            break;
        case MOXTKIVTag::BoneWeights:
            ok = ReadChannel(mesh.boneWeights, src, tag, owns, info.boneWeights);
            break;
        case MOXTKIVTag::Interleaved:
        {
            uint8_t* p = nullptr;
            if (length && !ReadBlock(src, length, 0, p))
                return false;
            std::free(mesh.interleaved);
            mesh.interleaved = p;
            info.interleavedBytes = length;
            break;
        }
        case MOXTKIVTag::BatchBones:
            ok = ReadWordArray(src, length, mesh.batchBones, info.batchBonesCount);
            break;
        case MOXTKIVTag::BatchBoneCounts:
            ok = ReadWordArray(src, length, mesh.batchBoneCounts, info.batchBoneCountsCount);
            break;
        case MOXTKIVTag::BatchOffsets:
            ok = ReadWordArray(src, length, mesh.batchOffsets, info.batchOffsetsCount);
            break;
        case MOXTKIVTag::UnpackMatrix:
            ok = ReadFixedFloats(src, length, mesh.unpackMatrix, 16);
            break;
        default:
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

} // namespace kivread

bool ReadCKIVData(CKIVData& channel, CSource& source, uint32_t tag, bool ownsData)
{
    kivread::SChannelInfo info;
    return kivread::ReadChannel(channel, source, tag, ownsData, info);
}
