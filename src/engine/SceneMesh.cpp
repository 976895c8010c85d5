#include "engine/SceneMesh.h"

#include "engine/DefaultVertexLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

template <typename T> T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// The value of one stored unit as a number; false for a type that has no numeric rule
// (the packed colour types, DEC3N, unknown values).
bool UnitValue(const uint8_t* p, EMOXTDataType type, double& value, bool& normalised)
{
    normalised = false;
    switch (type)
    {
    case EMOXTDataTypeFloat: value = Load<float>(p); return true;
    case EMOXTDataTypeInt: value = Load<int32_t>(p); return true;
    case EMOXTDataTypeUnsignedInt: value = Load<uint32_t>(p); return true;
    case EMOXTDataTypeUnsignedShort: value = Load<uint16_t>(p); return true;
    case EMOXTDataTypeShort: value = Load<int16_t>(p); return true;
    case EMOXTDataTypeFixed16_16: value = Load<int32_t>(p) / 65536.0; return true;
    case EMOXTDataTypeUnsignedByte: value = Load<uint8_t>(p); return true;
    case EMOXTDataTypeByte: value = Load<int8_t>(p); return true;
    case EMOXTDataTypeShortNorm: value = Load<int16_t>(p) / 32767.0; normalised = true; return true;
    case EMOXTDataTypeByteNorm: value = Load<int8_t>(p) / 127.0; normalised = true; return true;
    case EMOXTDataTypeUnsignedByteNorm: value = Load<uint8_t>(p) / 255.0; normalised = true; return true;
    case EMOXTDataTypeUnsignedShortNorm: value = Load<uint16_t>(p) / 65535.0; normalised = true; return true;
    default: return false;
    }
}

// Truncation toward zero keeping the low 8 bits, defined for every input: values far
// outside the integer range and NaN must not reach an integer conversion.
uint8_t LowByteOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double wrapped = std::fmod(std::trunc(value), 256.0); // in (-256, 256)
    return static_cast<uint8_t>(static_cast<int>(wrapped) & 0xFF);
}

// Integer types keep their stored low byte exactly, whatever their size.
bool IntegerLowByte(const uint8_t* p, EMOXTDataType type, uint8_t& out)
{
    switch (type)
    {
    case EMOXTDataTypeInt:
    case EMOXTDataTypeUnsignedInt:
    case EMOXTDataTypeUnsignedShort:
    case EMOXTDataTypeShort:
    case EMOXTDataTypeUnsignedByte:
    case EMOXTDataTypeByte: out = p[0]; return true; // little-endian: the first byte is the low one
    default: return false;
    }
}

// Byte for one unit; false when the type has no per-unit rule.
bool UnitByte(const uint8_t* p, EMOXTDataType type, bool scaleFloat, uint8_t& out)
{
    if (IntegerLowByte(p, type, out))
        return true;
    double value;
    bool normalised;
    if (!UnitValue(p, type, value, normalised))
        return false;
    if (type == EMOXTDataTypeFloat && scaleFloat)
        value *= 255.0;
    out = LowByteOf(value);
    return true;
}

// Element index of a typed array as a byte; 0 for a type without a rule.
uint8_t ElementByte(const uint8_t* array, unsigned index, EMOXTDataType type, bool scaleFloat)
{
    uint8_t out = 0;
    if (array)
        UnitByte(array + static_cast<size_t>(index) * MOXTModelKIVDataTypeSize(type), type, scaleFloat, out);
    return out;
}

// Packed 32-bit colour words re-ordered into the default layout's byte order (a, r, g, b).
bool PackedColour(const uint8_t* p, EMOXTDataType type, uint8_t out[4])
{
    switch (type)
    {
    case EMOXTDataTypeRGBA: // stored r, g, b, a
        out[0] = p[3]; out[1] = p[0]; out[2] = p[1]; out[3] = p[2];
        return true;
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
    case EMOXTDataTypeUBYTE4:
        std::memcpy(out, p, 4);
        return true;
    case EMOXTDataTypeABGR: // stored a, b, g, r
        out[0] = p[0]; out[1] = p[3]; out[2] = p[2]; out[3] = p[1];
        return true;
    default: return false;
    }
}

const uint8_t* ElementAt(const CKIVData* channel, const uint8_t* base, unsigned v)
{
    const uint8_t* start = base ? base + reinterpret_cast<uintptr_t>(channel->data)
                                : static_cast<const uint8_t*>(channel->data);
    return start + static_cast<size_t>(v) * channel->stride;
}

// Every vertex channel of a mesh except the texture coordinates.
CKIVData SKIVMesh::*const c_plainChannels[] = {&SKIVMesh::vertex,        &SKIVMesh::normals,
                                               &SKIVMesh::tangents,      &SKIVMesh::binormals,
                                               &SKIVMesh::vertexColours, &SKIVMesh::boneIndices,
                                               &SKIVMesh::boneWeights};

void PrepareFixedPoint(SKIVMesh& copy)
{
    if (copy.uvws && copy.numUVWChannels)
    {
        CKIVData* uvws = static_cast<CKIVData*>(std::calloc(copy.numUVWChannels, sizeof(CKIVData)));
        if (uvws)
            std::memcpy(uvws, copy.uvws, copy.numUVWChannels * sizeof(CKIVData));
        copy.uvws = uvws;
        if (!uvws)
            copy.numUVWChannels = 0;
    }
    for (CKIVData SKIVMesh::*c : c_plainChannels)
        AssembleDataForItem(&copy, &(copy.*c));
    for (uint32_t k = 0; k < copy.numUVWChannels; ++k)
        AssembleDataForItem(&copy, &copy.uvws[k]);
    // Absent channels may still carry an offset into the interleaved buffer, which this
    // copy no longer has: nothing may take it for an array.
    for (CKIVData SKIVMesh::*c : c_plainChannels)
        if ((copy.*c).numComponents == 0)
            (copy.*c).data = nullptr;
    for (uint32_t k = 0; k < copy.numUVWChannels; ++k)
        if (copy.uvws[k].numComponents == 0)
            copy.uvws[k].data = nullptr;
    copy.interleaved = nullptr;
}

} // namespace

bool NeedsConversionFromFixedPoint(const SKIVMesh* mesh)
{
    if (!mesh)
        return false;
    for (CKIVData SKIVMesh::*c : c_plainChannels)
        if ((mesh->*c).dataType == EMOXTDataTypeFixed16_16)
            return true;
    return mesh->uvws && mesh->numUVWChannels && mesh->uvws[0].dataType == EMOXTDataTypeFixed16_16;
}

void AssembleDataForItem(SKIVMesh* mesh, CKIVData* channel)
{
    if (!mesh || !channel || channel->numComponents == 0)
        return;
    const size_t unit = MOXTModelKIVDataTypeSize(channel->dataType);
    const size_t element = unit * channel->numComponents;
    const size_t bytes = element * mesh->numVertices;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!out)
    {
        // Nothing to point at: the channel is dropped rather than left aliasing the file data.
        *channel = CKIVData{EMOXTDataTypeNone, 0, 0, nullptr};
        return;
    }
    const bool fixed = channel->dataType == EMOXTDataTypeFixed16_16;
    for (uint32_t v = 0; v < mesh->numVertices; ++v)
    {
        const uint8_t* in = ElementAt(channel, mesh->interleaved, v);
        uint8_t* dst = out + v * element;
        if (!fixed)
        {
            std::memcpy(dst, in, element);
            continue;
        }
        for (uint32_t i = 0; i < channel->numComponents; ++i)
        {
            const float f = static_cast<float>(Load<int32_t>(in + i * 4) / 65536.0);
            std::memcpy(dst + i * 4, &f, 4);
        }
    }
    if (fixed)
        channel->dataType = EMOXTDataTypeFloat;
    channel->data = out;
    channel->stride = static_cast<uint32_t>(element);
}

void ConvertDataToFloat(float* out, unsigned count, const CKIVData* channel, const uint8_t* base, unsigned v)
{
    if (!out || !channel || channel->numComponents == 0 || count == 0)
        return;
    const uint32_t unit = MOXTModelKIVDataTypeSize(channel->dataType);
    const uint8_t* element = ElementAt(channel, base, v);
    const unsigned n = count < channel->numComponents ? count : channel->numComponents;
    // Floats, by far the most common, without the dispatch per component; the same values.
    if (channel->dataType == EMOXTDataTypeFloat)
    {
        for (unsigned i = 0; i < n; ++i)
            out[i] = static_cast<float>(static_cast<double>(Load<float>(element + i * 4)));
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        double value;
        bool normalised;
        if (UnitValue(element + i * unit, channel->dataType, value, normalised))
            out[i] = static_cast<float>(value);
    }
}

void ConvertDataToUByte(uint8_t* out, unsigned count, const CKIVData* channel, const uint8_t* base, unsigned v)
{
    if (!out || !channel)
        return;
    if (channel->numComponents == 0)
    {
        std::memset(out, 200, count);
        return;
    }
    if (count == 0)
        return;
    const uint8_t* element = ElementAt(channel, base, v);
    uint8_t packed[4];
    if (PackedColour(element, channel->dataType, packed))
    {
        std::memcpy(out, packed, count < 4 ? count : 4);
        return;
    }
    const uint32_t unit = MOXTModelKIVDataTypeSize(channel->dataType);
    const unsigned n = count < channel->numComponents ? count : channel->numComponents;
    for (unsigned i = 0; i < n; ++i)
        UnitByte(element + i * unit, channel->dataType, true, out[i]);
}

float AsFloat(const uint8_t* array, unsigned index, EMOXTDataType type)
{
    double value;
    bool normalised;
    const uint32_t unit = MOXTModelKIVDataTypeSize(type);
    if (!array || !UnitValue(array + static_cast<size_t>(index) * unit, type, value, normalised))
        return 0.0f;
    return static_cast<float>(value);
}

int8_t AsByte(const uint8_t* array, unsigned index, EMOXTDataType type)
{
    return static_cast<int8_t>(ElementByte(array, index, type, false));
}

uint8_t AsUnsignedByte(const uint8_t* array, unsigned index, EMOXTDataType type)
{
    return ElementByte(array, index, type, true);
}

void PrepareMeshes(const SKIVScene& scene, std::vector<SMeshExt>& out)
{
    const uint32_t count = scene.meshes ? scene.numMeshes : 0;
    out.assign(count, SMeshExt{});
    // One fill for every mesh of the scene that lacks a channel, as long as the longest.
    uint32_t fillVertices = 0;
    for (uint32_t i = 0; i < count; ++i)
        fillVertices = std::max(fillVertices, defaultlayout::FillVertices(scene.meshes[i]));
    const std::shared_ptr<const uint8_t> fill = fillVertices ? defaultlayout::MakeFill(fillVertices) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SKIVMesh& mesh = scene.meshes[i];
        out[i].preparedMesh = mesh;
        if (NeedsConversionFromFixedPoint(&mesh))
            PrepareFixedPoint(out[i].preparedMesh);
        defaultlayout::Build(mesh, out[i], fill, fill ? fillVertices : 0);
    }
}

void DestroyPreparedMeshes(const SKIVScene& scene, std::vector<SMeshExt>& records)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        SKIVMesh& prepared = records[i].preparedMesh;
        if (scene.meshes && i < scene.numMeshes && NeedsConversionFromFixedPoint(&scene.meshes[i]))
        {
            for (CKIVData SKIVMesh::*c : c_plainChannels)
                if ((prepared.*c).numComponents)
                    std::free((prepared.*c).data);
            for (uint32_t k = 0; prepared.uvws && k < prepared.numUVWChannels; ++k)
                if (prepared.uvws[k].numComponents)
                    std::free(prepared.uvws[k].data);
            std::free(prepared.uvws);
        }
        defaultlayout::Release(records[i]);
    }
    records.clear();
}
