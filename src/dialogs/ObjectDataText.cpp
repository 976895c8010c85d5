/*
 * Turns the streams of a mesh and the user data of its node into titles and plain text, with no
 * window involved. BuildObjectDataTexts fills the panes one by one: vertex channels and face
 * indices go through CreateDataSet, plain lists through ListPane, and texture coordinates and user
 * data through their own helpers. Channel values pass from GetDataValuesAsString to
 * GetValueAsString, which decodes one component and pads it into fixed-width cells. Missing data
 * is handled before any read, by a count of 0 or a null pointer.
 */
#include "dialogs/ObjectDataText.h"

#include "engine/KIVUtils.h"
#include "toolkit/MOXTCLocale.h"
#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdio>
#include <cstring>

namespace
{
// The colour types scale each byte by this single-precision constant rather than dividing.
const float c_byteScale = 0.003921569f;

// Copies the bytes out instead of casting the pointer, because an offset or stride may leave a
// value unaligned for its type.
template <typename T> T Read(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Prints at most six significant digits. The decimal sign follows the current locale, so callers
// hold a CMOXTCLocaleScope. The longest normal value, such as -1.17549e-38, takes 12 characters
// and still fits a cell.
std::string General(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::string Cell(const std::string& text)
{
    return PadString(text);
}

// Four bytes of the word, high byte first when order is {3, 2, 1, 0}.
std::string ByteCells(uint32_t word, const int (&shifts)[4], bool scaled)
{
    std::string out;
    for (int shift : shifts)
    {
        // The scaled form maps 0..255 to 0..1: byte 17 prints as 0.0666667 and byte 255 as 1.
        const uint32_t byte = (word >> shift) & 0xFFu;
        out += Cell(scaled ? General(static_cast<float>(byte) * c_byteScale) : std::to_string(byte));
    }
    return out;
}

// Shifts in print order. Unscaled, the word 0x11223344 gives 17, 34, 51, 68.
const int c_rgbaOrder[4] = {24, 16, 8, 0};
// Top byte first, then the other three from the lowest up: 0x11223344 yields the bytes 0x11, 0x44,
// 0x33, 0x22.
const int c_argbOrder[4] = {24, 0, 8, 16};

// Shared body of both CreateSingleDataSet overloads; T only decides whether std::to_string prints
// signed or unsigned.
template <typename T>
void ListPane(SObjectDataPane& pane, const std::string& name, uint64_t count, const T* values)
{
    // Must come before the title and the loop: it makes the title say "none" and keeps the loop
    // from reading a null list.
    if (!values)
        count = 0;
    pane.title = GetDataTitle(name, count, 0, EMOXTDataTypeNone);
    pane.text.clear();
    // Exact size, as a cell is always 14 characters and the line break adds one.
    pane.text.reserve(count * (c_objectDataCellWidth + 1));
    for (uint64_t i = 0; i < count; ++i)
    {
        pane.text += Cell(std::to_string(values[i]));
        pane.text += '\n';
    }
}

void UVPane(SObjectDataPane& pane, const SKIVMesh& mesh)
{
    // The title shows the counts the mesh states, even when the channel array is null and the text
    // stays empty.
    pane.title = "UVs: " + std::to_string(mesh.numUVWChannels) + " x " + std::to_string(mesh.numVertices);
    pane.text.clear();
    if (!mesh.uvws)
        return;
    for (uint32_t k = 0; k < mesh.numUVWChannels; ++k)
    {
        const CKIVData& channel = mesh.uvws[k];
        pane.text += std::to_string(mesh.numVertices) + " x " + std::to_string(channel.numComponents) + " " +
                     KIVUtils::GetStringFromEnumDataType(channel.dataType).c_str() + "\n";
        // In an interleaved mesh channel.data is an offset, and 0 is a valid one, so the buffer
        // alone makes a channel present. Otherwise the base is null and channel.data is itself the
        // address. An absent channel passes null and gets one empty line per vertex.
        const bool present = channel.data || mesh.interleaved;
        const uint8_t* data =
            present ? mesh.interleaved + reinterpret_cast<uintptr_t>(channel.data) : nullptr;
        pane.text += GetDataValuesAsString(data, mesh.numVertices, channel);
        pane.text += "\n";
    }
}

void UserDataPane(SObjectDataPane& pane, const SKIVNode* node)
{
    // A null node or null user data gives size 0, so the loop below never touches node.
    const uint32_t size = node && node->userData ? node->userDataSize : 0;
    pane.title = "Data length: " + std::to_string(size);
    pane.text.clear();
    for (uint32_t i = 0; i < size; ++i)
    {
        // Room for two hexadecimal digits and the terminator. There is no zero padding: a byte of
        // 10 prints as "A", not "0A".
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(node->userData[i]));
        pane.text += buffer;
        pane.text += ' ';
    }
}
} // namespace

void CreateDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count, const CKIVData& channel,
                   const uint8_t* interleavedBuffer, const void* channelData)
{
    // In an interleaved mesh the positions may sit at offset 0, which reads as "no data".
    const bool present = channelData || (name == "Vertices" && interleavedBuffer);
    // With a buffer, channelData counts as a byte offset; without one the base is null and the sum
    // is the channel's own address.
    const uint8_t* data = present ? interleavedBuffer + reinterpret_cast<uintptr_t>(channelData) : nullptr;
    // Set before the title and text are made, so that both agree: "none" above and no lines below.
    if (!present)
        count = 0;
    pane.title = GetDataTitle(name, count, channel.numComponents, channel.dataType);
    pane.text = GetDataValuesAsString(data, count, channel);
}

void CreateSingleDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count,
                         const int32_t* values)
{
    ListPane(pane, name, count, values);
}

void CreateSingleDataSet(SObjectDataPane& pane, const std::string& name, uint64_t count,
                         const uint32_t* values)
{
    ListPane(pane, name, count, values);
}

std::string PadString(const std::string& text)
{
    // Uses >= so that a text of exactly 14 characters is cut too: "12345678901234" becomes
    // "1234567890123-". The result is 14 characters long in either case, which keeps columns
    // aligned.
    if (text.size() >= c_objectDataCellWidth)
        return text.substr(0, c_objectDataCellWidth - 1) + "-";
    return text + std::string(c_objectDataCellWidth - text.size(), ' ');
}

std::string GetValueAsString(const uint8_t* data, EMOXTDataType type, uint64_t vertexIndex, uint32_t stride,
                             uint32_t component)
{
    const uint32_t width = MOXTModelKIVDataTypeSize(type);
    // Leaves before any address is formed. DEC3N is named separately, so it prints nothing
    // whatever its unit size.
    if (!data || width == 0 || type == EMOXTDataTypeDEC3N)
        return std::string();
    CMOXTCLocaleScope locale;
    // Computed in 64 bits so large meshes do not wrap. Vertex 2 with stride 32, component 1 of a
    // 4-byte float, starts at 2 x 32 + 1 x 4 = 68.
    const uint8_t* p = data + vertexIndex * stride + static_cast<uint64_t>(component) * width;
    switch (type)
    {
    case EMOXTDataTypeFloat:
        return Cell(General(Read<float>(p)));
    case EMOXTDataTypeInt:
        return Cell(std::to_string(Read<int32_t>(p)));
    case EMOXTDataTypeUnsignedShort:
        return Cell(std::to_string(Read<uint16_t>(p)));
    case EMOXTDataTypeRGBA:
    case EMOXTDataTypeABGR:
        return ByteCells(Read<uint32_t>(p), c_rgbaOrder, true);
    case EMOXTDataTypeARGB:
    case EMOXTDataTypeD3DCOLOR:
        return ByteCells(Read<uint32_t>(p), c_argbOrder, true);
    case EMOXTDataTypeUBYTE4:
        return ByteCells(Read<uint32_t>(p), c_rgbaOrder, false);
    case EMOXTDataTypeFixed16_16:
        // The low 16 bits are the fraction: a stored 98304 prints as 1.5.
        return Cell(General(static_cast<float>(Read<int32_t>(p)) * (1.0f / 65536.0f)));
    case EMOXTDataTypeUnsignedByte:
        return Cell(std::to_string(Read<uint8_t>(p)));
    case EMOXTDataTypeShort:
        return Cell(std::to_string(Read<int16_t>(p)));
    case EMOXTDataTypeShortNorm:
        // Divides by the largest positive value without clamping: 32767 prints as 1 and -32768 as
        // -1.00003.
        return Cell(General(static_cast<float>(Read<int16_t>(p)) / 32767.0f));
    case EMOXTDataTypeByte:
        return Cell(std::to_string(Read<int8_t>(p)));
    case EMOXTDataTypeByteNorm:
        return Cell(General(static_cast<float>(Read<int8_t>(p)) / 127.0f));
    case EMOXTDataTypeUnsignedByteNorm:
        return Cell(General(static_cast<float>(Read<uint8_t>(p)) / 255.0f));
    case EMOXTDataTypeUnsignedShortNorm:
        return Cell(General(static_cast<float>(Read<uint16_t>(p)) / 65535.0f));
    case EMOXTDataTypeUnsignedInt:
        return Cell(std::to_string(Read<uint32_t>(p)));
    default:
        return std::string();
    }
}

std::string GetDataValuesAsString(const uint8_t* data, uint64_t count, const CKIVData& channel)
{
    // Without data nothing is read: each vertex keeps its (empty) line.
    const uint32_t components = data ? channel.numComponents : 0;
    // Used only to size the reservation below; GetValueAsString decides for itself how many cells
    // it returns.
    const uint32_t cells =
        channel.dataType == EMOXTDataTypeDEC3N ? 0 : MOXTModelKIVDataTypeComponentCount(channel.dataType);
    CMOXTCLocaleScope locale;
    std::string out;
    // For 100 vertices of 3 floats this is 100 x (3 x 1 x 14 + 1) = 4300 characters.
    out.reserve(count * (static_cast<uint64_t>(components) * cells * c_objectDataCellWidth + 1));
    for (uint64_t v = 0; v < count; ++v)
    {
        for (uint32_t c = 0; c < components; ++c)
            out += GetValueAsString(data, channel.dataType, v, channel.stride, c);
        // Written even when no cell was, so line numbers keep matching vertex indices.
        out += '\n';
    }
    return out;
}

std::string GetDataTitle(const std::string& name, uint64_t count, uint32_t components, EMOXTDataType type)
{
    std::string title = name + ": ";
    // A count of 0 drops the component count and type as well, since they describe nothing.
    if (count == 0)
        return title + "none";
    title += std::to_string(count);
    if (components != 0)
        title += " x " + std::to_string(components);
    if (type != EMOXTDataTypeNone)
        title += std::string(" ") + KIVUtils::GetStringFromEnumDataType(type).c_str();
    return title;
}

SObjectDataTexts BuildObjectDataTexts(const std::string& objectName, const SKIVMesh* mesh,
                                      const SKIVNode* node)
{
    SObjectDataTexts t;
    t.windowTitle = "Object Data - " + objectName;
    UserDataPane(t.userData, node);
    // An object without a mesh shows every pane empty.
    static const SKIVMesh c_noMesh{};
    // Stands in for a null mesh, so the code below needs no null checks; its zeroed counts and
    // pointers lead every pane down its empty path.
    if (!mesh)
        mesh = &c_noMesh;

    const uint8_t* buffer = mesh->interleaved;
    const uint64_t n = mesh->numVertices;
    CreateDataSet(t.vertices, "Vertices", n, mesh->vertex, buffer, mesh->vertex.data);
    CreateDataSet(t.normals, "Normals", n, mesh->normals, buffer, mesh->normals.data);
    CreateDataSet(t.vertexColours, "Vertex Colours", n, mesh->vertexColours, buffer,
                  mesh->vertexColours.data);
    CreateDataSet(t.tangents, "Tangents", n, mesh->tangents, buffer, mesh->tangents.data);
    CreateDataSet(t.binormals, "Binormals", n, mesh->binormals, buffer, mesh->binormals.data);
    CreateDataSet(t.boneIndices, "Bone Indices", n, mesh->boneIndices, buffer, mesh->boneIndices.data);
    CreateDataSet(t.boneWeights, "Bone Weights", n, mesh->boneWeights, buffer, mesh->boneWeights.data);
    // Face indices are never interleaved; a strip mesh stores fewer than three per face.
    CreateDataSet(t.indices, "Indices", moxtmesh::IndexCount(*mesh), mesh->faces, nullptr, mesh->faces.data);

    // Every batch has batchBoneMax slots; only the first batch's are listed. A mesh without
    // batches may leave its bone table out even when it names a slot count.
    const bool bones = mesh->batchBones && mesh->batchCount > 0;
    // The count is forced to 0 here because batchBoneMax may be set without batches; the lists
    // below rely on batchCount or numStrips and on ListPane's null check.
    CreateSingleDataSet(t.boneBatchIndices, "Bone indices", bones ? mesh->batchBoneMax : 0, mesh->batchBones);
    CreateSingleDataSet(t.boneBatchNumIndices, "Num bone indices", mesh->batchCount, mesh->batchBoneCounts);
    CreateSingleDataSet(t.triangleOffsets, "Triangle offset", mesh->batchCount, mesh->batchOffsets);
    CreateSingleDataSet(t.stripLengths, "Strip Lengths", mesh->numStrips, mesh->stripLengths);
    UVPane(t.uvs, *mesh);
    return t;
}
