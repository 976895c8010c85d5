/*
 * Checks the mesh layout functions on small hand-built meshes: corner reordering, interleaving,
 * index expansion and strip toggling. The helpers build malloc-owned channels and index blocks,
 * hang them on a mesh inside an SMeshHolder, and read elements or indices back in whichever
 * storage form the mesh has at that moment. Positive tests compare decoded values and exact
 * offsets, strides and counts. Refusal tests spoil one property of a good mesh and then expect the
 * same pointers or bytes as before the call.
 */
#include "toolkit/MOXTMeshDataIndices.h"
#include "toolkit/MOXTMeshDataInterleave.h"
#include "toolkit/MOXTMeshDataStrips.h"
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

// An owning channel of `count` elements whose bytes are b0, b0 + 1, ...; exact-size block.
CKIVData Channel(EMOXTDataType type, uint32_t components, uint32_t count, uint8_t b0, uint32_t stride = 0)
{
    // A stride of 0 asks for dense elements, so three floats get 12 bytes. The block comes from
    // malloc because some tests below release channel data with std::free.
    CKIVData c;
    c.dataType = type;
    c.numComponents = components;
    c.stride = stride ? stride : MOXTModelKIVDataTypeSize(type) * components;
    c.data = std::malloc(static_cast<size_t>(count) * c.stride);
    for (size_t i = 0; i < static_cast<size_t>(count) * c.stride; ++i)
        static_cast<uint8_t*>(c.data)[i] = static_cast<uint8_t>(b0 + i);
    return c;
}

CKIVData Indices(EMOXTDataType type, const std::vector<uint32_t>& values)
{
    // Each value is written in the given type, so a 16-bit block cannot hold 65540 and keeps 65540
    // - 65536 = 4 instead.
    CKIVData c;
    c.dataType = type;
    c.numComponents = 1;
    c.stride = MOXTModelKIVDataTypeSize(type);
    c.data = std::malloc(values.size() * c.stride);
    for (size_t i = 0; i < values.size(); ++i)
        MOXTVertexWrite(static_cast<uint8_t*>(c.data) + i * c.stride, type, values[i]);
    return c;
}

std::vector<uint32_t> IndexValues(const SKIVMesh& m)
{
    // The count follows the current form of the mesh, so the same helper reads a list (three
    // indices per triangle) and strips (triangles plus two per strip).
    std::vector<uint32_t> out(MOXTModelKIVCountIndices(m));
    for (size_t i = 0; i < out.size(); ++i)
        MOXTVertexRead(&out[i], static_cast<const uint8_t*>(m.faces.data) + i * m.faces.stride,
                       m.faces.dataType);
    return out;
}

// Element bytes of vertex v of a channel, in either storage.
std::vector<uint8_t> ElementBytes(const SKIVMesh& m, const CKIVData& c, uint32_t v)
{
    // This is the size of the element alone, not the distance between elements, so padding and
    // neighbouring channels stay out of the comparison.
    const size_t size = MOXTModelKIVDataStride(c);
    // In an interleaved mesh a channel's data field holds a byte offset inside the vertex, not an
    // address, and the vertex channel's stride spans the whole vertex. With a stride of 20 and an
    // offset of 12, vertex 2 starts at 2 * 20 + 12 = 52.
    const uint8_t* p =
        m.interleaved
            ? m.interleaved + static_cast<size_t>(v) * m.vertex.stride + reinterpret_cast<uintptr_t>(c.data)
            : static_cast<const uint8_t*>(c.data) + static_cast<size_t>(v) * c.stride;
    return std::vector<uint8_t>(p, p + size);
}

// ---- Counting and reordering ----------------------------------------------------------

TEST(MeshDataIndices, CountIndices)
{
    SKIVMesh m = kivfixture::Mesh();
    m.numFaces = 10;
    EXPECT_EQ(MOXTModelKIVCountIndices(m), 30u);
    m.numStrips = 2;
    // Ten triangles in two strips need 10 + 2 * 2 = 14 indices, as each strip spends two extra
    // indices on its start.
    EXPECT_EQ(MOXTModelKIVCountIndices(m), 14u);
}

// The three arguments name, for each new corner, the old corner it is taken from. The second call
// repeats corner 2 and drops corner 1, turning {0, 2, 1} into {1, 1, 0}. This only works if all
// three old values are read before one is written: overwriting in place would give {1, 1, 1}.
TEST(MeshDataIndices, ReorderSwapsCornersOfEveryTriangle)
{
    for (EMOXTDataType type : {EMOXTDataTypeUnsignedShort, EMOXTDataTypeUnsignedInt})
    {
        SMeshHolder h;
        h.mesh.numVertices = 70000;
        h.mesh.numFaces = 2;
        h.mesh.faces = Indices(type, {0, 1, 2, 3, 4, 65540});
        MOXTModelKIVReorderFaces(h.mesh, 0, 2, 1);
        const uint32_t last = type == EMOXTDataTypeUnsignedShort ? 4 : 65540; // 16 bits keep 65540 as 4
        EXPECT_EQ(IndexValues(h.mesh), (std::vector<uint32_t>{0, 2, 1, 3, last, 4}));
        MOXTModelKIVReorderFaces(h.mesh, 2, 2, 0);
        EXPECT_EQ(IndexValues(h.mesh), (std::vector<uint32_t>{1, 1, 0, 4, 4, 3}));
    }
}

// Corner numbers outside 0 to 2, strips and non-integer indices must each make the call a no-op.
TEST(MeshDataIndices, ReorderLeavesOtherMeshesAlone)
{
    struct SCase
    {
        const char* name;
        int a, b, c;
        uint32_t numStrips;
        EMOXTDataType type;
    };
    const SCase cases[] = {
        {"corner 3", 0, 3, 1, 0, EMOXTDataTypeUnsignedShort},
        {"corner -1", -1, 0, 1, 0, EMOXTDataTypeUnsignedShort},
        // Strips hold numFaces + 2 indices, not three per triangle.
        {"strips", 0, 2, 1, 1, EMOXTDataTypeUnsignedShort},
        {"float indices", 0, 2, 1, 0, EMOXTDataTypeFloat},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        h.mesh.numVertices = 6;
        h.mesh.numFaces = 2;
        h.mesh.numStrips = k.numStrips;
        if (k.numStrips)
            h.mesh.stripLengths = kivfixture::UInts({2});
        // The block holds six 16-bit values, 12 bytes. The float case then relabels it with a
        // 4-byte stride, under which six elements would need 24 bytes, so the type has to be
        // rejected before the data is walked.
        h.mesh.faces = Indices(EMOXTDataTypeUnsignedShort, {0, 1, 2, 3, 4, 5});
        h.mesh.faces.dataType = k.type;
        h.mesh.faces.stride = MOXTModelKIVDataTypeSize(k.type) == 4 ? 4 : 2;
        // Raw bytes are compared because the float case has no meaningful index values. Eight
        // bytes cover the first four 16-bit indices, which is also all that a strip of two
        // triangles uses.
        const std::vector<uint8_t> before(static_cast<uint8_t*>(h.mesh.faces.data),
                                          static_cast<uint8_t*>(h.mesh.faces.data) + 8);
        MOXTModelKIVReorderFaces(h.mesh, k.a, k.b, k.c);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(h.mesh.faces.data),
                                       static_cast<uint8_t*>(h.mesh.faces.data) + 8),
                  before);
    }
}

// ---- Interleaving ------------------------------------------------------------------------

// Float positions (12 bytes), UnsignedByte colours x 4 (4 bytes), ShortNorm uvs x 2 (4 bytes).
void ThreeChannels(SKIVMesh& m, uint32_t n)
{
    // The start values 0, 100 and 200 keep the byte ranges of the channels apart for the few
    // vertices used here, so a channel copied to the wrong slot shows up as wrong bytes.
    m.numVertices = n;
    m.vertex = Channel(EMOXTDataTypeFloat, 3, n, 0);
    m.vertexColours = Channel(EMOXTDataTypeUnsignedByte, 4, n, 100);
    m.uvws = kivfixture::Records<CKIVData>(1);
    m.numUVWChannels = 1;
    m.uvws[0] = Channel(EMOXTDataTypeShortNorm, 2, n, 200);
}

// Slots are ordered by the size of the component type, not by the order of the channels in the
// mesh: floats at 0, shorts at 12, bytes at 16, for a vertex of 12 + 4 + 4 = 20 bytes. The uvs
// therefore come before the colours.
TEST(MeshDataInterleave, PlacesFourTwoThenOneByteTypes)
{
    SMeshHolder h;
    ThreeChannels(h.mesh, 3);
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t v = 0; v < 3; ++v)
        for (const CKIVData* c : {&h.mesh.vertex, &h.mesh.uvws[0], &h.mesh.vertexColours})
            before.push_back(ElementBytes(h.mesh, *c, v));

    MOXTModelKIVToggleInterleaved(h.mesh, 0);
    ASSERT_NE(h.mesh.interleaved, nullptr);
    EXPECT_EQ(h.mesh.vertex.stride, 20u);
    EXPECT_EQ(h.mesh.uvws[0].stride, 20u);
    EXPECT_EQ(h.mesh.vertexColours.stride, 20u);
    // Offset 0 looks the same as a null pointer, so in an interleaved mesh a null data field does
    // not mean that the channel is absent. The number of components tells that.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mesh.vertex.data), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mesh.uvws[0].data), 12u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mesh.vertexColours.data), 16u);
    EXPECT_EQ(h.mesh.normals.data, nullptr);
    size_t k = 0;
    for (uint32_t v = 0; v < 3; ++v)
        for (const CKIVData* c : {&h.mesh.vertex, &h.mesh.uvws[0], &h.mesh.vertexColours})
            EXPECT_EQ(ElementBytes(h.mesh, *c, v), before[k++]);

    // Back to separate channels with every slot raised to a multiple of 8.
    MOXTModelKIVToggleInterleaved(h.mesh, 8);
    ASSERT_EQ(h.mesh.interleaved, nullptr);
    // The 12-byte positions grow to 16 and the two 4-byte channels to 8. Only the strides change,
    // so the element bytes must still match the first snapshot.
    EXPECT_EQ(h.mesh.vertex.stride, 16u);
    EXPECT_EQ(h.mesh.uvws[0].stride, 8u);
    EXPECT_EQ(h.mesh.vertexColours.stride, 8u);
    k = 0;
    for (uint32_t v = 0; v < 3; ++v)
        for (const CKIVData* c : {&h.mesh.vertex, &h.mesh.uvws[0], &h.mesh.vertexColours})
            EXPECT_EQ(ElementBytes(h.mesh, *c, v), before[k++]);
}

TEST(MeshDataInterleave, AlignmentPadsEverySlot)
{
    SMeshHolder h;
    ThreeChannels(h.mesh, 2);
    MOXTModelKIVToggleInterleaved(h.mesh, 16);
    // Each slot is rounded up to 16 on its own, giving offsets 0, 16 and 32 and a vertex of 48
    // bytes, rather than padding just the end of the 20-byte vertex.
    EXPECT_EQ(h.mesh.vertex.stride, 48u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mesh.uvws[0].data), 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.mesh.vertexColours.data), 32u);
}

// A channel with zero components counts as absent even when it still points to a block. Once its
// pointer is cleared nothing else in the mesh leads to that block, so the toggle has to release it
// itself.
TEST(MeshDataInterleave, ChannelsWithoutComponentsOwnNothingAfterwards)
{
    SMeshHolder h;
    ThreeChannels(h.mesh, 2);
    h.mesh.normals = Channel(EMOXTDataTypeFloat, 3, 2, 0);
    h.mesh.normals.numComponents = 0; // absent, yet holding a block
    MOXTModelKIVToggleInterleaved(h.mesh, 0);
    ASSERT_NE(h.mesh.interleaved, nullptr);
    EXPECT_EQ(h.mesh.normals.data, nullptr);
    EXPECT_EQ(h.mesh.normals.stride, 0u);
    MOXTModelKIVToggleInterleaved(h.mesh, 0);
    ASSERT_EQ(h.mesh.interleaved, nullptr);
    EXPECT_EQ(h.mesh.normals.data, nullptr);
}

TEST(MeshDataInterleave, InconsistentMeshesAreLeftAlone)
{
    struct SCase
    {
        const char* name;
        bool interleaveFirst;
        void (*spoil)(SKIVMesh&);
    };
    // Each entry breaks one rule. Four one-byte colours do not fit a stride of 2, and an offset of
    // 17 plus 4 bytes ends at 21, past the 20-byte vertex. Entries with interleaveFirst set spoil
    // the interleaved form, where data is an offset; the others spoil separate channels.
    const SCase cases[] = {
        {"stride shorter than the element", false, [](SKIVMesh& m) { m.vertexColours.stride = 2; }},
        {"channel without data", false,
         [](SKIVMesh& m)
         {
             // The block is released before its pointer is cleared, as the holder could no longer
             // reach it afterwards.
             std::free(m.vertexColours.data);
             m.vertexColours.data = nullptr;
         }},
        {"unknown type", false,
         [](SKIVMesh& m) { m.vertexColours.dataType = static_cast<EMOXTDataType>(0); }},
        {"no positions", false,
         [](SKIVMesh& m)
         {
             std::free(m.vertex.data);
             m.vertex = {EMOXTDataTypeFloat, 0, 0, nullptr};
         }},
        {"offset past the vertex", true,
         [](SKIVMesh& m) { m.vertexColours.data = reinterpret_cast<void*>(uintptr_t{17}); }},
        {"vertex stride 0", true,
         [](SKIVMesh& m)
         {
             // All channels get the same stride, so they still agree with each other and it is the
             // value 0 itself that must be refused.
             for (CKIVData* c : {&m.vertex, &m.vertexColours, &m.uvws[0]})
                 c->stride = 0;
         }},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        ThreeChannels(h.mesh, 3);
        if (k.interleaveFirst)
            MOXTModelKIVToggleInterleaved(h.mesh, 0);
        k.spoil(h.mesh);
        // This copies pointers, not the blocks behind them, so it serves to check identity and
        // owns nothing. The uv record lives in an array that the copy shares with the mesh, which
        // is why it is saved by value on its own.
        const SKIVMesh before = h.mesh;
        const CKIVData uv = h.mesh.uvws[0];
        MOXTModelKIVToggleInterleaved(h.mesh, 4);
        EXPECT_EQ(h.mesh.interleaved, before.interleaved);
        EXPECT_EQ(h.mesh.vertex.data, before.vertex.data);
        EXPECT_EQ(h.mesh.vertexColours.data, before.vertexColours.data);
        EXPECT_EQ(h.mesh.uvws[0].data, uv.data);
        EXPECT_EQ(h.mesh.uvws[0].stride, uv.stride);
        // Interleaving placed the colours at 16, so this undoes the 17 and changes nothing in the
        // stride case.
        if (k.interleaveFirst) // restore what the holder releases
            h.mesh.vertexColours.data = reinterpret_cast<void*>(uintptr_t{16});
    }
}

// ---- Expanding indices ---------------------------------------------------------------------

TEST(MeshDataDeIndex, CopiesTheNamedVertices)
{
    // Expansion gives every index its own vertex, so vertices 1 and 2, named twice, are stored
    // twice and the count rises from 4 to 6.
    for (EMOXTDataType type : {EMOXTDataTypeUnsignedShort, EMOXTDataTypeUnsignedInt})
    {
        SMeshHolder h;
        ThreeChannels(h.mesh, 4);
        MOXTModelKIVToggleInterleaved(h.mesh, 0);
        h.mesh.numFaces = 2;
        h.mesh.faces = Indices(type, {3, 1, 2, 2, 1, 0});
        // The expected vertices are copied out first, because the call replaces the contents of
        // the interleaved buffer. The 20 is the stride that three unpadded channels produce.
        std::vector<uint8_t> vertices[4];
        for (uint32_t v = 0; v < 4; ++v)
            vertices[v].assign(h.mesh.interleaved + v * 20, h.mesh.interleaved + v * 20 + 20);

        MOXTModelKIVDeIndex(h.mesh);
        EXPECT_EQ(h.mesh.numVertices, 6u);
        EXPECT_EQ(h.mesh.numFaces, 2u);
        EXPECT_EQ(h.mesh.faces.data, nullptr);
        // The index type survives although the indices are gone; the missing data and the zero
        // component count mark the mesh as unindexed.
        EXPECT_EQ(h.mesh.faces.dataType, type);
        EXPECT_EQ(h.mesh.faces.numComponents, 0u);
        EXPECT_EQ(h.mesh.faces.stride, 0u);
        const uint32_t order[6] = {3, 1, 2, 2, 1, 0};
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(std::vector<uint8_t>(h.mesh.interleaved + i * 20, h.mesh.interleaved + i * 20 + 20),
                      vertices[order[i]])
                << i;
    }
}

// One strip of three triangles has 3 + 2 = 5 indices, so it expands to five vertices and not to
// the nine of a list. The strip count stays, since the vertices are still read in strip order.
TEST(MeshDataDeIndex, StripsKeepTheirIndexCount)
{
    SMeshHolder h;
    ThreeChannels(h.mesh, 5);
    MOXTModelKIVToggleInterleaved(h.mesh, 0);
    h.mesh.numFaces = 3;
    h.mesh.numStrips = 1;
    h.mesh.stripLengths = kivfixture::UInts({3});
    h.mesh.faces = Indices(EMOXTDataTypeUnsignedShort, {0, 1, 2, 3, 4});
    MOXTModelKIVDeIndex(h.mesh);
    EXPECT_EQ(h.mesh.numVertices, 5u);
    EXPECT_EQ(h.mesh.numStrips, 1u);
}

TEST(MeshDataDeIndex, RefusedMeshesKeepTheirIndices)
{
    struct SCase
    {
        const char* name;
        bool interleave;
        std::vector<uint32_t> indices;
        uint32_t numFaces;
        uint32_t stripSum; // 0: a list
    };
    // Expansion needs interleaved vertices, indices below the vertex count (4 is the first bad one
    // for four vertices) and strip lengths that add up to numFaces, here 1 against 2.
    const SCase cases[] = {
        {"separate channels", false, {0, 1, 2}, 1, 0},
        {"index past the vertices", true, {0, 1, 4}, 1, 0},
        {"strip lengths not summing to the triangles", true, {0, 1, 2, 3}, 2, 1},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        ThreeChannels(h.mesh, 4);
        if (k.interleave)
            MOXTModelKIVToggleInterleaved(h.mesh, 0);
        h.mesh.numFaces = k.numFaces;
        if (k.stripSum)
        {
            h.mesh.numStrips = 1;
            h.mesh.stripLengths = kivfixture::UInts({k.stripSum});
        }
        h.mesh.faces = Indices(EMOXTDataTypeUnsignedInt, k.indices);
        // Comparing addresses shows that neither block was replaced, which equal contents alone
        // would not prove.
        const void* faces = h.mesh.faces.data;
        const uint8_t* buffer = h.mesh.interleaved;
        MOXTModelKIVDeIndex(h.mesh);
        EXPECT_EQ(h.mesh.faces.data, faces);
        EXPECT_EQ(h.mesh.interleaved, buffer);
        EXPECT_EQ(h.mesh.numVertices, 4u);
    }
}

// ---- Strips ---------------------------------------------------------------------------------

void SetList(SKIVMesh& m, EMOXTDataType type, const std::vector<uint32_t>& indices)
{
    // No vertex channels are set: toggling strips works on the indices, and the count of 100 is
    // just an upper bound above the values used in these tests.
    m.numVertices = 100;
    m.numFaces = static_cast<uint32_t>(indices.size() / 3);
    m.faces = Indices(type, indices);
}

std::vector<uint32_t> StripLengths(const SKIVMesh& m)
{
    return std::vector<uint32_t>(m.stripLengths, m.stripLengths + m.numStrips);
}

// Strip lengths count triangles, so 4 triangles take 6 indices instead of 12. Every odd triangle
// of a strip swaps its first two corners to keep the winding: 10, 11, 12, 13 stands for (10, 11,
// 12) and (12, 11, 13).
TEST(MeshDataStrips, OneStripRoundTrip)
{
    for (EMOXTDataType type : {EMOXTDataTypeUnsignedShort, EMOXTDataTypeUnsignedInt})
    {
        SMeshHolder h;
        const std::vector<uint32_t> list = {10, 11, 12, 12, 11, 13, 12, 13, 14, 14, 13, 15};
        SetList(h.mesh, type, list);
        MOXTModelKIVToggleStrips(h.mesh);
        EXPECT_EQ(StripLengths(h.mesh), (std::vector<uint32_t>{4}));
        EXPECT_EQ(IndexValues(h.mesh), (std::vector<uint32_t>{10, 11, 12, 13, 14, 15}));
        MOXTModelKIVToggleStrips(h.mesh);
        EXPECT_EQ(h.mesh.numStrips, 0u);
        EXPECT_EQ(h.mesh.stripLengths, nullptr);
        EXPECT_EQ(IndexValues(h.mesh), list);
    }
}

TEST(MeshDataStrips, ListToStripsTable)
{
    struct SCase
    {
        const char* name;
        std::vector<uint32_t> list;
        std::vector<uint32_t> batchOffsets;
        std::vector<uint32_t> wantLengths;
        std::vector<uint32_t> wantIndices;
    };
    // A triangle joins the strip only if its first two corners match, in order, what the next
    // strip triangle would have. After (0, 1, 2) that is (2, 1, x), so (1, 2, 3) opens a new strip
    // although it shares an edge.
    const SCase cases[] = {
        {"unconnected triangles", {0, 1, 2, 3, 4, 5}, {}, {1, 1}, {0, 1, 2, 3, 4, 5}},
        {"wrong winding breaks the strip", {0, 1, 2, 1, 2, 3}, {}, {1, 1}, {0, 1, 2, 1, 2, 3}},
        {"two strips", {0, 1, 2, 2, 1, 3, 7, 8, 9, 9, 8, 6}, {}, {2, 2}, {0, 1, 2, 3, 7, 8, 9, 6}},
        // A batch is drawn with its own bones: no strip crosses into it.
        {"batch start opens a strip", {0, 1, 2, 2, 1, 3, 2, 3, 4}, {0, 2}, {2, 1}, {0, 1, 2, 3, 2, 3, 4}},
        // A degenerate first triangle (0, 0, x) of a batch must not be glued onto the
        // previous strip as if it followed the triangle (0, 0, 0).
        {"degenerate batch start", {4, 5, 6, 0, 0, 7}, {0, 1}, {1, 1}, {4, 5, 6, 0, 0, 7}},
        // Triangles before the first batch still belong to the mesh.
        {"triangles before the first batch", {0, 1, 2, 2, 1, 3, 5, 6, 7}, {2}, {2, 1}, {0, 1, 2, 3, 5, 6, 7}},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        SetList(h.mesh, EMOXTDataTypeUnsignedShort, k.list);
        if (!k.batchOffsets.empty())
        {
            // Batch offsets count triangles, not indices: {0, 2} starts the second batch at the
            // third triangle.
            h.mesh.batchCount = static_cast<uint32_t>(k.batchOffsets.size());
            h.mesh.batchOffsets = static_cast<uint32_t*>(std::malloc(k.batchOffsets.size() * 4));
            std::memcpy(h.mesh.batchOffsets, k.batchOffsets.data(), k.batchOffsets.size() * 4);
            h.mesh.batchBoneCounts = static_cast<int32_t*>(std::calloc(k.batchOffsets.size(), 4));
        }
        MOXTModelKIVToggleStrips(h.mesh);
        EXPECT_EQ(StripLengths(h.mesh), k.wantLengths);
        EXPECT_EQ(IndexValues(h.mesh), k.wantIndices);
        // Going back must restore the original list exactly, including the order of corners within
        // each triangle.
        MOXTModelKIVToggleStrips(h.mesh);
        EXPECT_EQ(IndexValues(h.mesh), k.list);
    }
}

// A strip of length 0 yields no triangle but still occupies two indices. The strips use 4 + 2 + 3
// = 9 indices, so the last one starts at position 6, and the pair 8, 8 must be skipped.
TEST(MeshDataStrips, EmptyStripsKeepTheirTwoIndices)
{
    SMeshHolder h;
    h.mesh.numVertices = 10;
    h.mesh.numFaces = 3;
    h.mesh.numStrips = 3;
    h.mesh.stripLengths = kivfixture::UInts({2, 0, 1});
    h.mesh.faces = Indices(EMOXTDataTypeUnsignedInt, {0, 1, 2, 3, 8, 8, 4, 5, 6});
    MOXTModelKIVToggleStrips(h.mesh);
    EXPECT_EQ(h.mesh.numStrips, 0u);
    EXPECT_EQ(IndexValues(h.mesh), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
}

TEST(MeshDataStrips, InconsistentMeshesAreLeftAlone)
{
    struct SCase
    {
        const char* name;
        void (*spoil)(SKIVMesh&);
    };
    // The base mesh is one strip of two triangles with four 16-bit indices. A length of 5 would
    // call for seven indices, and a stride of 4 would step past the same block, so both must be
    // caught before reading.
    const SCase cases[] = {
        {"strip lengths beyond the triangles", [](SKIVMesh& m) { m.stripLengths[0] = 5; }},
        {"strips without lengths",
         [](SKIVMesh& m)
         {
             std::free(m.stripLengths);
             m.stripLengths = nullptr;
         }},
        {"faces with two components", [](SKIVMesh& m) { m.faces.numComponents = 2; }},
        {"faces stride beyond the index", [](SKIVMesh& m) { m.faces.stride = 4; }},
        {"float faces", [](SKIVMesh& m) { m.faces.dataType = EMOXTDataTypeFloat; }},
        {"descending batch offsets",
         [](SKIVMesh& m)
         {
             m.batchCount = 2;
             m.batchOffsets = kivfixture::UInts({1, 0});
             m.batchBoneCounts = kivfixture::Ints({0, 0});
         }},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        SMeshHolder h;
        h.mesh.numVertices = 10;
        h.mesh.numFaces = 2;
        h.mesh.numStrips = 1;
        h.mesh.stripLengths = kivfixture::UInts({2});
        h.mesh.faces = Indices(EMOXTDataTypeUnsignedShort, {0, 1, 2, 3});
        k.spoil(h.mesh);
        const SKIVMesh before = h.mesh;
        MOXTModelKIVToggleStrips(h.mesh);
        EXPECT_EQ(h.mesh.faces.data, before.faces.data);
        EXPECT_EQ(h.mesh.stripLengths, before.stripLengths);
        EXPECT_EQ(h.mesh.numStrips, before.numStrips);
    }
}

// Without an index block the triangle is formed by the vertices in their stored order, so there is
// no list to join into strips and the mesh stays as it is.
TEST(MeshDataStrips, NothingWithoutIndexedTriangles)
{
    SMeshHolder h;
    h.mesh.numVertices = 3;
    h.mesh.numFaces = 1; // drawn without indices
    MOXTModelKIVToggleStrips(h.mesh);
    EXPECT_EQ(h.mesh.faces.data, nullptr);
    EXPECT_EQ(h.mesh.numStrips, 0u);
}

} // namespace
