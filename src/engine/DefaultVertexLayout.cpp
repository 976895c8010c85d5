#include "engine/DefaultVertexLayout.h"

#include "engine/SceneMesh.h"

#include <cstdlib>
#include <cstring>

namespace defaultlayout
{

namespace
{

// What the layout holds in one channel.
struct SLayoutChannel
{
    EMOXTDataType type;
    uint32_t components;
    uint32_t bytes; ///< of one vertex
    bool bytesOut;  ///< converted with ConvertDataToUByte (absent: 200s), else to floats (absent: zeros)
};

constexpr SLayoutChannel c_layout[eChannelCount] = {
    {EMOXTDataTypeFloat, 3, 12, false},      {EMOXTDataTypeFloat, 3, 12, false},
    {EMOXTDataTypeFloat, 2, 8, false},       {EMOXTDataTypeARGB, 1, 4, true},
    {EMOXTDataTypeUnsignedByte, 4, 4, true}, {EMOXTDataTypeFloat, 4, 16, false},
};

// The fill: 200s for the byte channels, then zeros for the widest float channel.
constexpr uint32_t c_fillBytesPerVertex = 4;
constexpr uint32_t c_fillZerosPerVertex = 16;

// The mesh's channel a layout channel is made from; null when the mesh has none at all.
const CKIVData* SourceChannel(const SKIVMesh& mesh, unsigned channel)
{
    switch (channel)
    {
    case ePosition: return &mesh.vertex;
    case eNormal: return &mesh.normals;
    case eTexCoord: return mesh.uvws && mesh.numUVWChannels ? &mesh.uvws[0] : nullptr;
    case eColour: return &mesh.vertexColours;
    case eBoneIndices: return &mesh.boneIndices;
    default: return &mesh.boneWeights;
    }
}

bool Stored(const SKIVMesh& mesh, const CKIVData* c)
{
    // Without an interleaved buffer a channel's data is its array, and a null one holds nothing.
    return c && c->numComponents != 0 && (mesh.interleaved || c->data);
}

// The four bytes of a packed type are taken as stored.
bool PackedAsStored(EMOXTDataType type)
{
    return type == EMOXTDataTypeARGB || type == EMOXTDataTypeD3DCOLOR || type == EMOXTDataTypeUBYTE4;
}

// Whether the stored bytes are the layout's values, vertex by vertex at the channel's stride.
// A stride of 0 repeats one element for the conversion but means tightly packed to GL.
bool StoredAsLaidOut(const CKIVData& c, unsigned channel)
{
    if (c.stride == 0)
        return false;
    switch (channel)
    {
    case eColour: return PackedAsStored(c.dataType);
    case eBoneIndices:
        return PackedAsStored(c.dataType) ||
               ((c.dataType == EMOXTDataTypeUnsignedByte || c.dataType == EMOXTDataTypeByte) && c.numComponents >= 4);
    default: return c.dataType == EMOXTDataTypeFloat && c.numComponents >= c_layout[channel].components;
    }
}

const uint8_t* Address(const SKIVMesh& mesh, const CKIVData& c)
{
    return mesh.interleaved ? mesh.interleaved + reinterpret_cast<uintptr_t>(c.data)
                            : static_cast<const uint8_t*>(c.data);
}

void Describe(CKIVData& out, unsigned channel, uint32_t stride, const void* data)
{
    out.dataType = c_layout[channel].type;
    out.numComponents = c_layout[channel].components;
    out.stride = stride;
    out.data = const_cast<void*>(data);
}

// Whether the mesh stores any per-vertex data. Only stored data vouches for the vertex
// count: a mesh without any may claim any number of vertices.
bool HasVertexData(const SKIVMesh& mesh)
{
    if (mesh.interleaved)
        return true;
    for (const CKIVData* c : {&mesh.vertex, &mesh.normals, &mesh.tangents, &mesh.binormals, &mesh.vertexColours,
                              &mesh.boneIndices, &mesh.boneWeights})
        if (c->numComponents && c->data)
            return true;
    for (uint32_t k = 0; mesh.uvws && k < mesh.numUVWChannels; ++k)
        if (mesh.uvws[k].numComponents && mesh.uvws[k].data)
            return true;
    return false;
}

// The record's channel that a layout channel fills; null for the texture coordinate of a
// record without its descriptor.
CKIVData* OutputChannel(SKIVMesh& copy, unsigned channel)
{
    if (channel == eTexCoord)
        return copy.uvws;
    return const_cast<CKIVData*>(SourceChannel(copy, channel));
}

// Converts the channel of every vertex into a tight array at out.
void Convert(const SKIVMesh& mesh, const CKIVData* source, const SLayoutChannel& layout, uint8_t* out)
{
    for (uint32_t v = 0; v < mesh.numVertices; ++v)
    {
        uint8_t* element = out + static_cast<size_t>(v) * layout.bytes;
        if (layout.bytesOut)
        {
            ConvertDataToUByte(element, layout.bytes, source, mesh.interleaved, v);
            continue;
        }
        float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ConvertDataToFloat(f, layout.components, source, mesh.interleaved, v);
        std::memcpy(element, f, layout.bytes);
    }
}

} // namespace

Sources SourcesOf(const SKIVMesh& mesh)
{
    Sources sources;
    for (unsigned channel = 0; channel < eChannelCount; ++channel)
    {
        const CKIVData* c = SourceChannel(mesh, channel);
        if (!Stored(mesh, c))
            sources[channel] = ESource::eFill;
        else if (StoredAsLaidOut(*c, channel))
            sources[channel] = ESource::eFile;
        else
            sources[channel] = ESource::eOwn;
    }
    return sources;
}

uint32_t FillVertices(const SKIVMesh& mesh)
{
    if (!HasVertexData(mesh))
        return 0;
    for (ESource source : SourcesOf(mesh))
        if (source == ESource::eFill)
            return mesh.numVertices;
    return 0;
}

size_t FillBytes(uint32_t vertices)
{
    return static_cast<size_t>(vertices) * (c_fillBytesPerVertex + c_fillZerosPerVertex);
}

std::shared_ptr<const uint8_t> MakeFill(uint32_t vertices)
{
    const size_t bytes = FillBytes(vertices);
    uint8_t* fill = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!fill)
        return nullptr;
    std::memset(fill, 200, static_cast<size_t>(vertices) * c_fillBytesPerVertex);
    return std::shared_ptr<const uint8_t>(fill, [](const uint8_t* p) { std::free(const_cast<uint8_t*>(p)); });
}

void Build(const SKIVMesh& mesh, SMeshExt& record, const std::shared_ptr<const uint8_t>& fill,
           uint32_t fillVertices)
{
    SKIVMesh& copy = record.defaultLayoutMesh;
    copy = mesh;
    record.defaultLayoutData = nullptr;
    record.defaultLayoutFill.reset();

    const Sources sources = SourcesOf(mesh);
    size_t ownBytes = 0;
    bool needsFill = false;
    for (unsigned channel = 0; channel < eChannelCount; ++channel)
    {
        if (sources[channel] == ESource::eOwn)
            ownBytes += static_cast<size_t>(mesh.numVertices) * c_layout[channel].bytes;
        needsFill = needsFill || sources[channel] == ESource::eFill;
    }

    const bool stored = HasVertexData(mesh);
    CKIVData* uvw = static_cast<CKIVData*>(std::calloc(1, sizeof(CKIVData)));
    uint8_t* own = stored && ownBytes ? static_cast<uint8_t*>(std::calloc(ownBytes, 1)) : nullptr;
    // Out of memory or no data: a mesh without vertices draws nothing rather than reading
    // past a buffer.
    const bool laidOut = stored && uvw && (own || !ownBytes) &&
                         (!needsFill || (fill && fillVertices >= mesh.numVertices));

    copy.tangents = CKIVData{EMOXTDataTypeNone, 0, 0, nullptr};
    copy.binormals = CKIVData{EMOXTDataTypeNone, 0, 0, nullptr};
    copy.interleaved = nullptr;
    copy.uvws = uvw;
    copy.numUVWChannels = uvw ? 1 : 0;
    uint8_t* next = own;
    for (unsigned channel = 0; channel < eChannelCount; ++channel)
    {
        CKIVData* out = OutputChannel(copy, channel);
        if (!out)
            continue;
        const SLayoutChannel& layout = c_layout[channel];
        const CKIVData* source = SourceChannel(mesh, channel);
        if (!laidOut)
        {
            Describe(*out, channel, layout.bytes, nullptr);
            continue;
        }
        switch (sources[channel])
        {
        case ESource::eFile:
            Describe(*out, channel, source->stride, Address(mesh, *source));
            break;
        case ESource::eFill:
            Describe(*out, channel, layout.bytes,
                     fill.get() + (layout.bytesOut ? 0 : static_cast<size_t>(fillVertices) * c_fillBytesPerVertex));
            break;
        case ESource::eOwn:
            Convert(mesh, source, layout, next);
            Describe(*out, channel, layout.bytes, next);
            next += static_cast<size_t>(mesh.numVertices) * layout.bytes;
            break;
        }
    }
    if (!laidOut)
    {
        std::free(own);
        own = nullptr;
        copy.numVertices = 0;
        copy.numFaces = 0;
        copy.numStrips = 0;
    }
    record.defaultLayoutData = own;
    if (laidOut && needsFill)
        record.defaultLayoutFill = fill;
}

void Release(SMeshExt& record)
{
    std::free(record.defaultLayoutData);
    record.defaultLayoutData = nullptr;
    std::free(record.defaultLayoutMesh.uvws);
    record.defaultLayoutMesh.uvws = nullptr;
    record.defaultLayoutFill.reset();
}

} // namespace defaultlayout
