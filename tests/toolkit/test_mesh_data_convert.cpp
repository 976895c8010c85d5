/*
 * Exercises the routines that change the storage of vertex channels: converting their type,
 * packing positions with a matrix that undoes the packing, and selecting components. Tests build a
 * heap block through the vertex writer, run one routine, then read elements back through the
 * vertex reader and check type, component count and stride beside the values. Another group feeds
 * in inconsistent channels and requires them to come back unchanged. A routine may replace a
 * channel's block, so the pointer must be taken from the channel after the call.
 */
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTMeshDataConvert.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTVertexData.h"

#include "support/kiv_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using kivfixture::SMeshHolder;

// A channel whose block holds exactly count x stride bytes, filled through the vertex writer.
CKIVData Channel(EMOXTDataType type, uint32_t components, const std::vector<MOXTVECTOR4f>& values,
                 uint32_t stride = 0)
{
    // The block comes from the C allocator because the tests release it with std::free, possibly
    // after the routine under test has swapped it. The caller owns it.
    CKIVData c;
    c.dataType = type;
    c.numComponents = components;
    // A stride of 0 asks for tightly packed elements, the type size times the component count. A
    // larger one leaves padding, which calloc keeps at zero.
    c.stride = stride ? stride : MOXTModelKIVDataTypeSize(type) * components;
    const size_t bytes = values.size() * c.stride;
    // An empty value list still requests one byte, since calloc may return null for a size of
    // zero.
    c.data = std::calloc(bytes ? bytes : 1, 1);
    // The writer wants single values, not stored components: one RGBA component holds four, so the
    // count is 1 * 4.
    const int count = static_cast<int>(components * MOXTModelKIVDataTypeComponentCount(type));
    for (size_t i = 0; i < values.size(); ++i)
        MOXTVertexWrite(static_cast<uint8_t*>(c.data) + i * c.stride, type, count, &values[i]);
    return c;
}

// Reads by the channel's current type and stride, so it works both before and after a conversion.
// Components that are not stored come back as 0, 0, 1 in the y, z and w places.
MOXTVECTOR4f Element(const CKIVData& c, size_t i)
{
    MOXTVECTOR4f v;
    MOXTVertexRead(&v, static_cast<const uint8_t*>(c.data) + i * c.stride, c.dataType,
                   static_cast<int>(c.numComponents));
    return v;
}

// Copies whole strides, padding included. The channel's stride must still describe the block, or
// the range would run past its end.
std::vector<uint8_t> Bytes(const CKIVData& c, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(c.data);
    return std::vector<uint8_t>(p, p + count * c.stride);
}

void ExpectVector(const MOXTVECTOR4f& v, const MOXTVECTOR4f& want, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, want.x, tol);
    EXPECT_NEAR(v.y, want.y, tol);
    EXPECT_NEAR(v.z, want.z, tol);
    EXPECT_NEAR(v.w, want.w, tol);
}

// ---- Converting a channel ---------------------------------------------------------

struct SConvertCase
{
    // One row describes a source channel and the layout it must have afterwards. A packed colour
    // counts as a single component, so Float3 becomes one RGBA word of 4 bytes, and RGBA becomes
    // four floats of 16.
    const char* name;
    EMOXTDataType from;
    uint32_t components;
    uint32_t stride; // 0: the element size
    EMOXTDataType to;
    uint32_t wantComponents;
    uint32_t wantStride;
    // Set where the block pointer must survive. In these rows that is where the element keeps its
    // size, as with two floats turned into two ints at 8 bytes each.
    bool inPlace;
    std::vector<MOXTVECTOR4f> values; // written as `from`
    std::vector<MOXTVECTOR4f> want;   // read back as `to`
};

// The rows also fix the rounding, which cuts off towards zero: 0.5 * 255 = 127.5 is stored as 127,
// 1.9 becomes 1 and -2.9 becomes -2. Padding is not carried over, so a 16-byte stride of three
// floats turns into 6 bytes of shorts.
TEST(MeshDataConvert, ChannelTypes)
{
    // clang-format off
    const SConvertCase cases[] = {
        // The missing fourth component reads as 1 and packs as alpha 255.
        {"Float3 to RGBA", EMOXTDataTypeFloat, 3, 0, EMOXTDataTypeRGBA, 1, 4, false,
         {{1, 0.5f, 0, 0}, {0, 0, 1, 0}}, {{1, 127 / 255.0f, 0, 1}, {0, 0, 1, 1}}},
        {"RGBA to Float", EMOXTDataTypeRGBA, 1, 0, EMOXTDataTypeFloat, 4, 16, false,
         {{1, 0, 0, 1}, {0, 1, 0, 0}}, {{1, 0, 0, 1}, {0, 1, 0, 0}}},
        {"Float to Int in place", EMOXTDataTypeFloat, 2, 0, EMOXTDataTypeInt, 2, 8, true,
         {{1.9f, -2.9f, 0, 0}, {100, 7, 0, 0}}, {{1, -2, 0, 1}, {100, 7, 0, 1}}},
        {"DEC3N to Float", EMOXTDataTypeDEC3N, 1, 0, EMOXTDataTypeFloat, 3, 12, false,
         {{-1, 0, 1, 0}}, {{-1, 0, 1, 1}}},
        {"padded Float3 to Short", EMOXTDataTypeFloat, 3, 16, EMOXTDataTypeShort, 3, 6, false,
         {{1, 2, 3, 0}, {-4, 5, -6, 0}}, {{1, 2, 3, 1}, {-4, 5, -6, 1}}},
        {"UnsignedByteNorm4 to ABGR", EMOXTDataTypeUnsignedByteNorm, 4, 0, EMOXTDataTypeABGR, 1, 4, true,
         {{1, 0, 1, 0}}, {{1, 0, 1, 0}}},
    };
    // clang-format on
    for (const SConvertCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        CKIVData c = Channel(k.from, k.components, k.values, k.stride);
        // Kept for the pointer comparison only; after the conversion the block behind it may be
        // gone, so it must not be read.
        const void* before = c.data;
        MOXTModelKIVDataConvert(c, static_cast<unsigned>(k.values.size()), k.to);
        EXPECT_EQ(c.dataType, k.to);
        EXPECT_EQ(c.numComponents, k.wantComponents);
        EXPECT_EQ(c.stride, k.wantStride);
        EXPECT_EQ(c.data == before, k.inPlace);
        for (size_t i = 0; i < k.want.size(); ++i)
            ExpectVector(Element(c, i), k.want[i], 1e-6f);
        // Frees through the channel, which holds whichever block is current.
        std::free(c.data);
    }
}

TEST(MeshDataConvert, InconsistentChannelsAreLeftAlone)
{
    struct SCase
    {
        const char* name;
        CKIVData channel;
        EMOXTDataType to;
    };
    const std::vector<MOXTVECTOR4f> two = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    CKIVData shortStride = Channel(EMOXTDataTypeFloat, 3, two);
    shortStride.stride = 8; // the element is 12 bytes
    // Ten single floats are relabelled below as two elements of five, 2 * 20 = 40 bytes, so the
    // description fits the block and only the width of five can cause the refusal.
    CKIVData fiveWide = Channel(EMOXTDataTypeFloat, 1,
                                {{1, 0, 0, 0},
                                 {2, 0, 0, 0},
                                 {3, 0, 0, 0},
                                 {4, 0, 0, 0},
                                 {5, 0, 0, 0},
                                 {6, 0, 0, 0},
                                 {7, 0, 0, 0},
                                 {8, 0, 0, 0},
                                 {9, 0, 0, 0},
                                 {10, 0, 0, 0}});
    fiveWide.numComponents = 5; // more values than one vector holds
    fiveWide.stride = 20;
    CKIVData twoWords = Channel(EMOXTDataTypeRGBA, 2, two); // eight colour values per element
    CKIVData unknown = Channel(EMOXTDataTypeFloat, 2, two);
    // The type is altered after the block is filled, because the writer needs a real type to work
    // with.
    unknown.dataType = static_cast<EMOXTDataType>(19);
    // Copying a channel copies only its pointer, so the table shares blocks with the variables
    // above. Each block is released once, through the table.
    SCase cases[] = {
        {"target type 0", Channel(EMOXTDataTypeFloat, 3, two), EMOXTDataTypeNone},
        {"target type 19", Channel(EMOXTDataTypeFloat, 3, two), static_cast<EMOXTDataType>(19)},
        {"same type", Channel(EMOXTDataTypeShort, 3, two), EMOXTDataTypeShort},
        {"stride shorter than the element", shortStride, EMOXTDataTypeInt},
        {"five components", fiveWide, EMOXTDataTypeShort},
        {"two packed words", twoWords, EMOXTDataTypeFloat},
        {"unknown source type", unknown, EMOXTDataTypeFloat},
    };
    for (SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Taken before the call, together with a copy of the bytes. Comparing fields alone would
        // miss a routine that altered the data and then gave up.
        const CKIVData before = k.channel;
        const std::vector<uint8_t> bytes = Bytes(k.channel, 2);
        MOXTModelKIVDataConvert(k.channel, 2, k.to);
        EXPECT_EQ(k.channel.dataType, before.dataType);
        EXPECT_EQ(k.channel.numComponents, before.numComponents);
        EXPECT_EQ(k.channel.stride, before.stride);
        EXPECT_EQ(k.channel.data, before.data);
        EXPECT_EQ(Bytes(k.channel, 2), bytes);
        std::free(k.channel.data);
    }
    // Null data with a count of 5 must return early; reading even one element would dereference
    // null.
    CKIVData empty = {EMOXTDataTypeFloat, 3, 12, nullptr};
    MOXTModelKIVDataConvert(empty, 5, EMOXTDataTypeInt);
    EXPECT_EQ(empty.dataType, EMOXTDataTypeFloat);
}

// ---- Packing positions -----------------------------------------------------------------

void SetPositions(SKIVMesh& m, const std::vector<MOXTVECTOR4f>& p, uint32_t components = 3)
{
    m.vertex = Channel(EMOXTDataTypeFloat, components, p);
    m.numVertices = static_cast<uint32_t>(p.size());
}

MOXTVECTOR4f Unpack(const SKIVMesh& m, size_t i)
{
    MOXTVECTOR4f packed = Element(m.vertex, i);
    packed.w = 1.0f;
    MOXTVECTOR4f out;
    // The position is a row vector, so x uses elements 0, 4, 8 and the offset 12. A packed (0, 0,
    // 0) therefore gives the offset itself, which is (-2, -2, -2) for the cube packed as unsigned
    // shorts.
    const float* u = m.unpackMatrix;
    out.x = packed.x * u[0] + packed.y * u[4] + packed.z * u[8] + u[12];
    out.y = packed.x * u[1] + packed.y * u[5] + packed.z * u[9] + u[13];
    out.z = packed.x * u[2] + packed.y * u[6] + packed.z * u[10] + u[14];
    out.w = 1.0f;
    return out;
}

// The first two points are the corners of the bounding box, -2 to 2 on each axis, and the others
// lie within it. The fourth value is not stored when the channel has three components.
const std::vector<MOXTVECTOR4f> c_Cube = {{-2, -2, -2, 0}, {2, 2, 2, 0}, {0, 1, -1, 0}, {1.5f, -0.5f, 2, 0}};

TEST(MeshDataPack, UnsignedShortSpansTheBox)
{
    SMeshHolder h;
    SetPositions(h.mesh, c_Cube);
    // The result 0 means packed and 1 means refused. Asserting stops the test here, since the
    // reads below make sense only for a packed mesh.
    ASSERT_EQ(MOXTModelKIVScaleAndConvertVtxData(h.mesh, EMOXTDataTypeUnsignedShort), 0u);
    EXPECT_EQ(h.mesh.vertex.dataType, EMOXTDataTypeUnsignedShort);
    EXPECT_EQ(h.mesh.vertex.numComponents, 3u);
    EXPECT_EQ(h.mesh.vertex.stride, 6u);
    // The box minimum maps to 0 and the maximum to 65535, so the full range of the type is used
    // and one step is 4 / 65535, about 0.00006 units.
    ExpectVector(Element(h.mesh.vertex, 0), {0, 0, 0, 1});
    ExpectVector(Element(h.mesh.vertex, 1), {65535, 65535, 65535, 1});
    ExpectVector(Unpack(h.mesh, 1), {2, 2, 2, 1}, 1e-5f);
    ExpectVector(Unpack(h.mesh, 0), {-2, -2, -2, 1}, 1e-5f);
}

TEST(MeshDataPack, EveryPackingTypeUnpacksToThePositions)
{
    struct SCase
    {
        EMOXTDataType type;
        // An eight-bit unsigned type, for example, has steps of 4 / 255, about 0.016, which the
        // 0.02 in its row covers.
        float tolerance; // one step of the type over the box's 4 units
    };
    const SCase cases[] = {
        {EMOXTDataTypeInt, 1e-5f},
        {EMOXTDataTypeUnsignedShort, 1e-4f},
        {EMOXTDataTypeRGBA, 0.02f},
        {EMOXTDataTypeARGB, 0.02f},
        {EMOXTDataTypeD3DCOLOR, 0.02f},
        {EMOXTDataTypeABGR, 0.02f},
        {EMOXTDataTypeUBYTE4, 0.02f},
        {EMOXTDataTypeDEC3N, 0.01f},
        {EMOXTDataTypeFixed16_16, 1e-4f},
        {EMOXTDataTypeUnsignedByte, 0.02f},
        {EMOXTDataTypeShort, 1e-3f},
        {EMOXTDataTypeShortNorm, 1e-3f},
        {EMOXTDataTypeByte, 0.04f},
        {EMOXTDataTypeByteNorm, 0.04f},
        {EMOXTDataTypeUnsignedByteNorm, 0.02f},
        {EMOXTDataTypeUnsignedShortNorm, 1e-4f},
        {EMOXTDataTypeUnsignedInt, 1e-5f},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.type);
        // A new mesh for each type is required: a packed mesh no longer has float positions and
        // would be refused the second time.
        SMeshHolder h;
        SetPositions(h.mesh, c_Cube);
        ASSERT_EQ(MOXTModelKIVScaleAndConvertVtxData(h.mesh, k.type), 0u);
        EXPECT_EQ(h.mesh.vertex.dataType, k.type);
        for (size_t i = 0; i < c_Cube.size(); ++i)
        {
            // The cube's w is 0 but Unpack returns 1, so the expected point is rebuilt with 1.
            const MOXTVECTOR4f want = {c_Cube[i].x, c_Cube[i].y, c_Cube[i].z, 1};
            // The small addition covers float rounding in the unpack arithmetic, on top of the
            // type's own step.
            ExpectVector(Unpack(h.mesh, i), want, k.tolerance + 1e-5f);
        }
    }
}

TEST(MeshDataPack, FlatAxisUnpacksToTheBoxMinimum)
{
    SMeshHolder h;
    // Both points have z = 3, so the box has no depth and scaling by its extent would divide by
    // zero. The axis must still unpack to 3.
    SetPositions(h.mesh, {{0, 0, 3, 0}, {4, 2, 3, 0}}, 4);
    ASSERT_EQ(MOXTModelKIVScaleAndConvertVtxData(h.mesh, EMOXTDataTypeShort), 0u);
    EXPECT_EQ(h.mesh.vertex.numComponents, 4u);
    ExpectVector(Unpack(h.mesh, 0), {0, 0, 3, 1}, 1e-3f);
    ExpectVector(Unpack(h.mesh, 1), {4, 2, 3, 1}, 1e-3f);
    // The source w was 0 and the channel stores four components, so this 1 was written by the
    // packing and is not the reader's default.
    EXPECT_EQ(Element(h.mesh.vertex, 1).w, 1.0f); // the fourth component is written as 1
}

TEST(MeshDataPack, NoVerticesGiveIdentity)
{
    SMeshHolder h;
    // A value other than 1 shows that the matrix is really reset. An empty mesh counts as success,
    // so 0 is returned.
    h.mesh.unpackMatrix[0] = 5.0f;
    EXPECT_EQ(MOXTModelKIVScaleAndConvertVtxData(h.mesh, EMOXTDataTypeShort), 0u);
    EXPECT_EQ(h.mesh.unpackMatrix[0], 1.0f);
}

TEST(MeshDataPack, RefusedMeshesKeepPositionsAndUnpackMatrix)
{
    struct SCase
    {
        const char* name;
        EMOXTDataType to;
        // Turns the good cube mesh into the refused one before any state is recorded. Captureless
        // lambdas convert to this plain pointer; one with captures would not.
        void (*prepare)(SKIVMesh&);
    };
    const SCase cases[] = {
        {"to Float", EMOXTDataTypeFloat, [](SKIVMesh&) {}},
        {"to type 0", EMOXTDataTypeNone, [](SKIVMesh&) {}},
        {"to type 19", static_cast<EMOXTDataType>(19), [](SKIVMesh&) {}},
        // An already packed mesh: its unpack matrix is what makes the positions meaningful.
        {"positions not Float", EMOXTDataTypeShort,
         [](SKIVMesh& m) { MOXTModelKIVDataConvert(m.vertex, m.numVertices, EMOXTDataTypeShort); }},
        {"two-component positions", EMOXTDataTypeShort,
         [](SKIVMesh& m)
         {
             m.vertex.numComponents = 2;
             m.vertex.stride = 8;
         }},
        {"stride shorter than the positions", EMOXTDataTypeShort, [](SKIVMesh& m) { m.vertex.stride = 8; }},
        {"interleaved", EMOXTDataTypeShort,
         [](SKIVMesh& m)
         {
             m.interleaved = static_cast<uint8_t*>(m.vertex.data);
             m.vertex.data = nullptr;
         }},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        SetPositions(h.mesh, c_Cube);
        k.prepare(h.mesh);
        // The values 1 to 16 differ from an identity in nearly every place, so a routine that
        // resets the matrix before refusing is caught.
        for (int i = 0; i < 16; ++i)
            h.mesh.unpackMatrix[i] = static_cast<float>(i + 1);
        // Recorded after prepare, which may change the type, the stride or the block itself.
        const CKIVData before = h.mesh.vertex;
        // An interleaved mesh has a null vertex pointer, so the bytes are watched through the
        // interleaved block instead.
        const void* source = h.mesh.interleaved ? static_cast<void*>(h.mesh.interleaved) : before.data;
        // Four vertices at the recorded stride; 12 is the size of the three floats now sitting in
        // the interleaved block. With a shortened stride of 8 only the first 32 bytes are
        // compared.
        const size_t size = 4 * (h.mesh.interleaved ? 12 : before.stride);
        const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(source),
                                         static_cast<const uint8_t*>(source) + size);
        EXPECT_EQ(MOXTModelKIVScaleAndConvertVtxData(h.mesh, k.to), 1u);
        EXPECT_EQ(h.mesh.vertex.dataType, before.dataType);
        EXPECT_EQ(h.mesh.vertex.data, before.data);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(source),
                                       static_cast<const uint8_t*>(source) + size),
                  bytes);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(h.mesh.unpackMatrix[i], static_cast<float>(i + 1));
    }
}

// ---- Selecting components ---------------------------------------------------------------

TEST(MeshDataShred, CodesSelectAndNegate)
{
    struct SCase
    {
        const char* name;
        EMOXTDataType type;
        uint32_t components;
        // Each code is a letter from x, y, z, w, negative to flip the sign, and 0 ends the list.
        // The rows with four codes have no 0, so reading must stop after four at the latest.
        std::vector<int> codes;
        // Never more than the source had: the codes y, x, y, x on a two-component channel keep
        // only the first two.
        uint32_t wantComponents;
        // Places beyond the selected components show the reader's defaults. Selecting z and -x
        // from (1, 2, 3) stores (3, -1), which reads back as (3, -1, 0, 1).
        MOXTVECTOR4f want; // element 0 read back
    };
    const SCase cases[] = {
        {"z, -x", EMOXTDataTypeFloat, 3, {'z', -'x', 0}, 2, {3, -1, 0, 1}},
        {"w of a three-component element reads 1", EMOXTDataTypeFloat, 3, {'w', 'x', 0}, 2, {1, 1, 0, 1}},
        {"more codes than components", EMOXTDataTypeFloat, 2, {'y', 'x', 'y', 'x'}, 2, {2, 1, 0, 1}},
        {"Short keeps its type", EMOXTDataTypeShort, 3, {-'y', 0}, 1, {-2, 0, 0, 1}},
        {"four codes", EMOXTDataTypeFloat, 4, {'w', 'z', 'y', 'x'}, 4, {4, 3, 2, 1}},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        CKIVData c = Channel(k.type, k.components, {{1, 2, 3, 4}, {5, 6, 7, 8}});
        MOXTModelKIVDataShred(c, 2, k.codes.data());
        EXPECT_EQ(c.numComponents, k.wantComponents);
        // The stride shrinks with the selection, so two floats end up 8 bytes apart instead of 12.
        EXPECT_EQ(c.stride, k.wantComponents * MOXTModelKIVDataTypeSize(k.type));
        ExpectVector(Element(c, 0), k.want);
        std::free(c.data);
    }
}

TEST(MeshDataShred, NoCodesReleaseTheData)
{
    CKIVData c = Channel(EMOXTDataTypeFloat, 3, {{1, 2, 3, 4}});
    const int codes[] = {0};
    // An empty selection leaves nothing to store, so the routine frees the block itself and clears
    // the pointer. Freeing a saved copy of the pointer here would be a double free.
    MOXTModelKIVDataShred(c, 1, codes);
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.numComponents, 0u);
    EXPECT_EQ(c.stride, 0u);
}

TEST(MeshDataShred, UnknownCodesAndBrokenChannelsAreLeftAlone)
{
    // The second list has a good code before the bad one, so the whole list must be checked before
    // anything is written.
    const std::vector<std::vector<int>> badCodes = {{'q', 0}, {'x', 'a', 0}, {-'v', 0}};
    for (const std::vector<int>& codes : badCodes)
    {
        CKIVData c = Channel(EMOXTDataTypeFloat, 3, {{1, 2, 3, 4}});
        const void* before = c.data;
        MOXTModelKIVDataShred(c, 1, codes.data());
        EXPECT_EQ(c.data, before);
        EXPECT_EQ(c.numComponents, 3u);
        std::free(c.data);
    }
    CKIVData shortStride = Channel(EMOXTDataTypeFloat, 3, {{1, 2, 3, 4}});
    // Three elements at stride 4 span the 12 bytes of the block, yet one element alone needs 12,
    // so the channel must be refused.
    shortStride.stride = 4;
    const int codes[] = {'x', 0};
    MOXTModelKIVDataShred(shortStride, 3, codes);
    EXPECT_EQ(shortStride.numComponents, 3u);
    EXPECT_EQ(shortStride.stride, 4u);
    std::free(shortStride.data);
    CKIVData c = Channel(EMOXTDataTypeFloat, 3, {{1, 2, 3, 4}});
    // A null list differs from an empty one: it changes nothing, and the caller still has to free
    // the block.
    MOXTModelKIVDataShred(c, 1, nullptr);
    EXPECT_EQ(c.numComponents, 3u);
    std::free(c.data);
}

} // namespace
