// The object data viewer's texts without a window: the 14-character cells, every data type's
// formatting, interleaved and separate addressing, strips, bone batches and user data, on mesh
// records whose blocks are exactly as long as their content (the sanitizers catch a read past).
#include "dialogs/ObjectDataText.h"

#include "support/kiv_fixture.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kivfixture;

namespace
{
// Tests the text builders from the smallest piece up: one padded cell, one value, the rows of a
// channel, a title, a single pane, and last BuildObjectDataTexts on meshes put together by hand.
// Expected rows are joined by this helper, which calls PadString itself, so only the cell test,
// with its literal strings, pins down the width and the cutting. The byte helpers lay out vertex
// data exactly as long as the mesh describes it. A channel is read either from its own array or,
// in an interleaved mesh, at an offset into the shared buffer, and both ways are covered.
std::string Cells(std::initializer_list<const char*> texts)
{
    std::string out;
    for (const char* t : texts)
        out += PadString(t);
    return out;
}

// Lowest byte first whatever the machine: 0xFF102030 becomes 30 20 10 FF.
std::vector<uint8_t> Word(uint32_t w)
{
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

// Copies the value as it lies in memory, so T has to be trivially copyable and the byte order is
// the machine's own.
template <typename T> std::vector<uint8_t> BytesOf(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Allocated with malloc at exactly the content's length, so it has to be released with free, and
// one byte read too many falls outside the block.
uint8_t* Block(const std::vector<uint8_t>& bytes)
{
    auto* p = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// The argument's type decides how many bytes are added, which is why callers cast: a plain int
// would add four bytes where a short channel needs two.
template <typename T> void Append(std::vector<uint8_t>& out, T value)
{
    const auto b = BytesOf(value);
    out.insert(out.end(), b.begin(), b.end());
}
} // namespace

// A text of up to 13 characters is filled up with blanks; from 14 on it is cut to 13 and a '-'
// marks the cut. "12345678901234" is exactly as wide as the cell and still loses its 4, so a value
// never runs into the next cell unmarked.
TEST(ObjectDataText, CellsAreFourteenCharacters)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"1", "1" + std::string(13, ' ')},    {"", std::string(14, ' ')},
        {"-2147483648", "-2147483648   "},    {"1234567890123", "1234567890123 "},
        {"12345678901234", "1234567890123-"}, {"a much longer text than fits", "a much longer-"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PadString(c.in), c.out) << c.in;
        EXPECT_EQ(PadString(c.in).size(), 14u);
    }
}

// Packed colours give four cells from one value. For 0xFF102030 the ARGB and D3DCOLOR types print
// the top byte and then the rest from the low end: 255/255, 48/255, 32/255, 16/255. RGBA and ABGR
// go from the high byte to the low one, and so does UBYTE4, but undivided. Signed normalised types
// divide by the largest positive value, so -32768 / 32767 gives -1.00003 and -128 / 127 gives
// -1.00787. Fixed16_16 divides by 65536: 0x18000 is 98304, hence 1.5. DEC3N, None and a number
// outside the known types give an empty string.
TEST(ObjectDataText, EveryTypeFormatsItsComponent)
{
    const struct
    {
        EMOXTDataType type;
        // Only as many bytes as the type takes up, so reading a one-byte type as something wider
        // leaves the vector.
        std::vector<uint8_t> bytes;
        std::string cells;
    } cases[] = {
        {EMOXTDataTypeFloat, BytesOf(1.0f), Cells({"1"})},
        {EMOXTDataTypeFloat, BytesOf(0.5f), Cells({"0.5"})},
        {EMOXTDataTypeFloat, BytesOf(1e6f), Cells({"1e+06"})},
        {EMOXTDataTypeFloat, BytesOf(-1.23457e-05f), Cells({"-1.23457e-05"})},
        {EMOXTDataTypeInt, BytesOf(int32_t(-2147483647 - 1)), Cells({"-2147483648"})},
        {EMOXTDataTypeUnsignedShort, BytesOf(uint16_t(65535)), Cells({"65535"})},
        // Bytes from high to low FF 10 20 30.
        {EMOXTDataTypeARGB, Word(0xFF102030), Cells({"1", "0.188235", "0.12549", "0.0627451"})},
        {EMOXTDataTypeD3DCOLOR, Word(0xFF102030), Cells({"1", "0.188235", "0.12549", "0.0627451"})},
        {EMOXTDataTypeRGBA, Word(0xFF102030), Cells({"1", "0.0627451", "0.12549", "0.188235"})},
        {EMOXTDataTypeABGR, Word(0xFF102030), Cells({"1", "0.0627451", "0.12549", "0.188235"})},
        {EMOXTDataTypeUBYTE4, Word(0xFF102030), Cells({"255", "16", "32", "48"})},
        {EMOXTDataTypeDEC3N, Word(0x3FFFFFFF), ""},
        {EMOXTDataTypeFixed16_16, BytesOf(int32_t(0x18000)), Cells({"1.5"})},
        {EMOXTDataTypeFixed16_16, BytesOf(int32_t(-65536)), Cells({"-1"})},
        {EMOXTDataTypeUnsignedByte, {200}, Cells({"200"})},
        {EMOXTDataTypeShort, BytesOf(int16_t(-5)), Cells({"-5"})},
        // Normalised values are not clamped.
        {EMOXTDataTypeShortNorm, BytesOf(int16_t(-32768)), Cells({"-1.00003"})},
        {EMOXTDataTypeShortNorm, BytesOf(int16_t(32767)), Cells({"1"})},
        {EMOXTDataTypeByte, {0x80}, Cells({"-128"})},
        {EMOXTDataTypeByteNorm, {0x80}, Cells({"-1.00787"})},
        {EMOXTDataTypeUnsignedByteNorm, {51}, Cells({"0.2"})},
        {EMOXTDataTypeUnsignedShortNorm, BytesOf(uint16_t(65535)), Cells({"1"})},
        {EMOXTDataTypeUnsignedInt, Word(0xFFFFFFFF), Cells({"4294967295"})},
        {EMOXTDataTypeNone, Word(1), ""},
        {EMOXTDataType(19), Word(1), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetValueAsString(c.bytes.data(), c.type, 0, 0, 0), c.cells) << "type " << c.type;
}

TEST(ObjectDataText, ComponentsAreAddressedByStrideAndWidth)
{
    // Two vertices of stride 8: a short pair and 4 bytes of padding each.
    std::vector<uint8_t> buffer;
    for (int16_t v : {1, 2})
        Append(buffer, v);
    Append(buffer, uint32_t(0xDEADBEEF));
    for (int16_t v : {3, -4})
        Append(buffer, v);
    Append(buffer, uint32_t(0xDEADBEEF));
    // Vertex 1, stride 8, component 1: byte 1 x 8 + 1 x 2 = 10, where -4 lies. If the stride were
    // ignored, the read would land in the padding.
    EXPECT_EQ(GetValueAsString(buffer.data(), EMOXTDataTypeShort, 1, 8, 1), Cells({"-4"}));

    // The channel's own data pointer stays null because the start address is passed separately;
    // only type, component count and stride are used from here.
    const CKIVData channel{EMOXTDataTypeShort, 2, 8, nullptr};
    EXPECT_EQ(GetDataValuesAsString(buffer.data(), 2, channel),
              Cells({"1", "2"}) + "\n" + Cells({"3", "-4"}) + "\n");
    EXPECT_EQ(GetDataValuesAsString(buffer.data(), 0, channel), "");
    // Without a buffer each vertex still gets its line, only without cells.
    EXPECT_EQ(GetDataValuesAsString(nullptr, 2, channel), "\n\n");
}

// A count of 0 gives "none" whatever the components and type say. Zero components of type None
// leave the bare count, the form the plain lists use.
TEST(ObjectDataText, Titles)
{
    EXPECT_EQ(GetDataTitle("Vertices", 137, 3, EMOXTDataTypeFloat), "Vertices: 137 x 3 Float");
    EXPECT_EQ(GetDataTitle("Normals", 0, 3, EMOXTDataTypeFloat), "Normals: none");
    EXPECT_EQ(GetDataTitle("Strip Lengths", 4, 0, EMOXTDataTypeNone), "Strip Lengths: 4");
    EXPECT_EQ(GetDataTitle("Colours", 2, 1, EMOXTDataTypeUnsignedShortNorm),
              "Colours: 2 x 1 UnsignedShortNorm");
}

// One channel pane on its own: a channel without data is absent, except the positions of an
// interleaved mesh, which may sit at offset 0 (the name decides, exactly as written).
TEST(ObjectDataText, ChannelPaneListsOnlyAPresentChannel)
{
    std::vector<uint8_t> bytes;
    for (int16_t v : {1, 2, 3, -4})
        Append(bytes, v);
    // The same four shorts read in two ways: this channel takes both shorts of each 4-byte step,
    // the next one takes one and skips the other.
    const CKIVData pair{EMOXTDataTypeShort, 2, 4, nullptr};
    const CKIVData single{EMOXTDataTypeShort, 1, 4, nullptr};
    const void* const atZero = nullptr;
    // An offset of 2 bytes stored in a pointer; it may only be added to a buffer, never read
    // through. From there, steps of 4 bytes find 2 and -4.
    const void* const atTwo = reinterpret_cast<void*>(uintptr_t(2));
    const struct
    {
        const char* name;
        const CKIVData& channel;
        const uint8_t* buffer;
        // With a buffer this is an offset into it; without one it is the address of the data
        // itself, as in the "Indices" case, which reads 1 and 3.
        const void* data;
        std::string title, text;
    } cases[] = {
        {"Vertices", pair, bytes.data(), atZero, "Vertices: 2 x 2 Short",
         Cells({"1", "2"}) + "\n" + Cells({"3", "-4"}) + "\n"},
        {"Normals", pair, bytes.data(), atZero, "Normals: none", ""},
        {"vertices", pair, bytes.data(), atZero, "vertices: none", ""},
        {"Vertices", pair, nullptr, atZero, "Vertices: none", ""},
        {"Normals", single, bytes.data(), atTwo, "Normals: 2 x 1 Short",
         Cells({"2"}) + "\n" + Cells({"-4"}) + "\n"},
        {"Indices", single, nullptr, bytes.data(), "Indices: 2 x 1 Short",
         Cells({"1"}) + "\n" + Cells({"3"}) + "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Filled beforehand, so a pane that is left alone instead of set to "none" and emptied
        // shows up.
        SObjectDataPane pane{"old", "old"};
        CreateDataSet(pane, c.name, 2, c.channel, c.buffer, c.data);
        EXPECT_EQ(pane.title, c.title);
        EXPECT_EQ(pane.text, c.text);
    }
}

// The element type decides how the same 32 bits read: all ones is -1 in the signed list and
// 4294967295 in the unsigned one. One pane serves all the calls, so each has to replace what the
// last one left.
TEST(ObjectDataText, ListPanesOfSignedAndUnsignedValues)
{
    // The smallest int is written as a difference because 2147483648 by itself does not fit an
    // int.
    const int32_t signedValues[] = {7, -1, -2147483647 - 1};
    const uint32_t unsignedValues[] = {0, 4294967295u};
    SObjectDataPane pane{"old", "old"};
    CreateSingleDataSet(pane, "Bone indices", 3, signedValues);
    EXPECT_EQ(pane.title, "Bone indices: 3");
    EXPECT_EQ(pane.text, Cells({"7"}) + "\n" + Cells({"-1"}) + "\n" + Cells({"-2147483648"}) + "\n");
    CreateSingleDataSet(pane, "Triangle offset", 2, unsignedValues);
    EXPECT_EQ(pane.title, "Triangle offset: 2");
    EXPECT_EQ(pane.text, Cells({"0"}) + "\n" + Cells({"4294967295"}) + "\n");
    // The cast gives the null pointer an element type. A count of 3 without data counts as none,
    // as does a count of 0 with data below.
    CreateSingleDataSet(pane, "Num bone indices", 3, static_cast<const int32_t*>(nullptr));
    EXPECT_EQ(pane.title, "Num bone indices: none");
    EXPECT_EQ(pane.text, "");
    CreateSingleDataSet(pane, "Strip Lengths", 0, unsignedValues);
    EXPECT_EQ(pane.title, "Strip Lengths: none");
    EXPECT_EQ(pane.text, "");
}

// Without an interleaved buffer each channel's data pointer is the address of its own array, with
// its own stride.
TEST(ObjectDataText, SeparateChannelsAndUserData)
{
    SMeshHolder h;
    SKIVMesh& m = h.mesh;
    m.numVertices = 2;
    m.numFaces = 1;
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, Floats({0, 0.5f, 1, 2, 3, 4})};
    m.vertexColours = CKIVData{EMOXTDataTypeARGB, 1, 4, UInts({0xFF102030, 0x00000000})};
    m.boneWeights = CKIVData{EMOXTDataTypeDEC3N, 1, 4, UInts({1, 2})};
    // One face without strips means 1 x 3 indices, just what this array holds.
    m.faces = CKIVData{EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 1})};
    m.numUVWChannels = 2;
    m.uvws = Records<CKIVData>(2);
    m.uvws[0] = CKIVData{EMOXTDataTypeFloat, 2, 8, Floats({0.25f, 0.75f, 1, 0})};
    m.uvws[1] = CKIVData{EMOXTDataTypeUnsignedByteNorm, 1, 1, Bytes({255, 0})};
    SKIVNode node = Node(0);
    node.userDataSize = 3;
    node.userData = Bytes({0, 15, 171});

    const SObjectDataTexts t = BuildObjectDataTexts("Teapot", &m, &node);
    // Released before the texts are compared, so they must not refer to the node's bytes any more.
    std::free(node.userData);

    EXPECT_EQ(t.windowTitle, "Object Data - Teapot");
    EXPECT_EQ(t.vertices.title, "Vertices: 2 x 3 Float");
    EXPECT_EQ(t.vertices.text, Cells({"0", "0.5", "1"}) + "\n" + Cells({"2", "3", "4"}) + "\n");
    // The title counts one component per vertex, yet each row has four cells, because the packed
    // colour is unfolded.
    EXPECT_EQ(t.vertexColours.title, "Vertex Colours: 2 x 1 ARGB");
    EXPECT_EQ(t.vertexColours.text,
              Cells({"1", "0.188235", "0.12549", "0.0627451"}) + "\n" + Cells({"0", "0", "0", "0"}) + "\n");
    // DEC3N: one empty line per vertex, while the title names the channel in full.
    EXPECT_EQ(t.boneWeights.title, "Bone Weights: 2 x 1 DEC3N");
    EXPECT_EQ(t.boneWeights.text, "\n\n");
    EXPECT_EQ(t.normals.title, "Normals: none");
    EXPECT_EQ(t.normals.text, "");
    EXPECT_EQ(t.indices.title, "Indices: 3 x 1 UnsignedShort");
    EXPECT_EQ(t.indices.text, Cells({"0"}) + "\n" + Cells({"1"}) + "\n" + Cells({"1"}) + "\n");
    EXPECT_EQ(t.stripLengths.title, "Strip Lengths: none");
    // Channels x vertices, whereas the heading of each channel in the text below is vertices x
    // components and type. An empty line closes each channel.
    EXPECT_EQ(t.uvs.title, "UVs: 2 x 2");
    EXPECT_EQ(t.uvs.text, "2 x 2 Float\n" + Cells({"0.25", "0.75"}) + "\n" + Cells({"1", "0"}) + "\n\n" +
                              "2 x 1 UnsignedByteNorm\n" + Cells({"1"}) + "\n" + Cells({"0"}) + "\n\n");
    EXPECT_EQ(t.userData.title, "Data length: 3");
    // Upper-case hexadecimal without a leading zero, with a blank after each byte, the last one
    // included: 15 is F and 171 is AB.
    EXPECT_EQ(t.userData.text, "0 F AB ");
}

TEST(ObjectDataText, InterleavedChannelsAreOffsetsIntoTheBuffer)
{
    // Stride 20: position (3 floats) at 0, colour (UBYTE4) at 12, texture coordinate
    // (2 unsigned shorts) at 16. Normals "at offset 0" mean none.
    std::vector<uint8_t> buffer;
    for (int v = 0; v < 2; ++v)
    {
        for (float f : {float(v), 1.0f, -2.0f})
            Append(buffer, f);
        // The second vertex gets 0x02040608, so its row reads 2 4 6 8 and cannot be mistaken for
        // the first vertex's 1 2 3 4.
        Append(buffer, uint32_t(0x01020304 * (v + 1)));
        Append(buffer, uint16_t(10 + v));
        Append(buffer, uint16_t(20 + v));
    }
    SMeshHolder h;
    SKIVMesh& m = h.mesh;
    m.numVertices = 2;
    // Two vertices of 20 bytes, 40 in all, with nothing after the last texture coordinate.
    m.interleaved = Block(buffer);
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 20, nullptr};
    // The same record as the positions, null offset included; only the pane's name makes one of
    // them present and the other "none".
    m.normals = CKIVData{EMOXTDataTypeFloat, 3, 20, nullptr};
    m.vertexColours = CKIVData{EMOXTDataTypeUBYTE4, 1, 20, reinterpret_cast<void*>(uintptr_t(12))};
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);
    m.uvws[0] = CKIVData{EMOXTDataTypeUnsignedShort, 2, 20, reinterpret_cast<void*>(uintptr_t(16))};

    const SObjectDataTexts t = BuildObjectDataTexts("Strip", &m, nullptr);
    EXPECT_EQ(t.vertices.title, "Vertices: 2 x 3 Float");
    EXPECT_EQ(t.vertices.text, Cells({"0", "1", "-2"}) + "\n" + Cells({"1", "1", "-2"}) + "\n");
    EXPECT_EQ(t.normals.title, "Normals: none");
    EXPECT_EQ(t.vertexColours.text, Cells({"1", "2", "3", "4"}) + "\n" + Cells({"2", "4", "6", "8"}) + "\n");
    EXPECT_EQ(t.uvs.text,
              "2 x 2 UnsignedShort\n" + Cells({"10", "20"}) + "\n" + Cells({"11", "21"}) + "\n\n");
    EXPECT_EQ(t.indices.title, "Indices: none");
    EXPECT_EQ(t.userData.title, "Data length: 0");
    EXPECT_EQ(t.userData.text, "");
}

TEST(ObjectDataText, ReadsOnlyWhatTheMeshHolds)
{
    SMeshHolder h;
    SKIVMesh& m = h.mesh;
    // Two strips of 3 and 1 triangles: 4 + 2 x 2 = 8 stored indices, not 3 x 4 = 12.
    m.numVertices = 6;
    m.numFaces = 4;
    m.numStrips = 2;
    // A strip of n triangles has n + 2 indices: 5 for the first and 3 for the second. Reading
    // three per face would run four entries past the array below.
    m.stripLengths = UInts({3, 1});
    m.faces = CKIVData{EMOXTDataTypeUnsignedInt, 1, 4, UInts({0, 1, 2, 3, 4, 5, 0, 1})};
    // No position array in a mesh without an interleaved buffer.
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, nullptr};
    // A slot count, but no batches and hence no bone table.
    m.batchBoneMax = 4;
    m.batchCount = 0;
    // A texture-coordinate channel without components or data: empty lines, nothing read.
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);

    // Not const, since the same mesh is built a second time after the batches are added.
    SObjectDataTexts t = BuildObjectDataTexts("Strip", &m, nullptr);
    EXPECT_EQ(t.indices.title, "Indices: 8 x 1 UnsignedInt");
    std::string indices;
    for (const char* i : {"0", "1", "2", "3", "4", "5", "0", "1"})
        indices += Cells({i}) + "\n";
    EXPECT_EQ(t.indices.text, indices);
    EXPECT_EQ(t.stripLengths.title, "Strip Lengths: 2");
    EXPECT_EQ(t.stripLengths.text, Cells({"3"}) + "\n" + Cells({"1"}) + "\n");
    EXPECT_EQ(t.vertices.title, "Vertices: none");
    EXPECT_EQ(t.vertices.text, "");
    EXPECT_EQ(t.boneBatchIndices.title, "Bone indices: none");
    EXPECT_EQ(t.boneBatchNumIndices.title, "Num bone indices: none");
    EXPECT_EQ(t.triangleOffsets.title, "Triangle offset: none");
    EXPECT_EQ(t.uvs.title, "UVs: 1 x 6");
    // The heading, one empty line for each of the six vertices, and the empty line that closes the
    // channel.
    EXPECT_EQ(t.uvs.text, "6 x 0 None\n" + std::string(6, '\n') + "\n");

    // Two batches of up to 2 bones: the first batch's slots are listed, with negative values.
    m.batchBoneMax = 2;
    m.batchCount = 2;
    // Two slots for each batch: 7 and -1 belong to the first, 3 and 4 to the second. The first
    // batch counts only one bone, but its list is not shortened to that: -1 is shown as well.
    m.batchBones = Ints({7, -1, 3, 4});
    // One entry per batch here and in the offsets, so these lists are as long as batchCount, not
    // batchBoneMax.
    m.batchBoneCounts = Ints({1, 2});
    m.batchOffsets = UInts({0, 3});
    t = BuildObjectDataTexts("Strip", &m, nullptr);
    EXPECT_EQ(t.boneBatchIndices.title, "Bone indices: 2");
    EXPECT_EQ(t.boneBatchIndices.text, Cells({"7"}) + "\n" + Cells({"-1"}) + "\n");
    EXPECT_EQ(t.boneBatchNumIndices.text, Cells({"1"}) + "\n" + Cells({"2"}) + "\n");
    EXPECT_EQ(t.triangleOffsets.title, "Triangle offset: 2");
    EXPECT_EQ(t.triangleOffsets.text, Cells({"0"}) + "\n" + Cells({"3"}) + "\n");
}

// Null mesh and null node are accepted. The texture-coordinate and user data titles then show
// zeros, where the other panes say "none".
TEST(ObjectDataText, AnObjectWithoutMeshShowsEmptyPanes)
{
    const SObjectDataTexts t = BuildObjectDataTexts("Helper", nullptr, nullptr);
    EXPECT_EQ(t.vertices.title, "Vertices: none");
    EXPECT_EQ(t.indices.title, "Indices: none");
    EXPECT_EQ(t.uvs.title, "UVs: 0 x 0");
    EXPECT_EQ(t.uvs.text, "");
    EXPECT_EQ(t.userData.title, "Data length: 0");
}
