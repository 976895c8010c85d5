// Mesh preparation (fixed point, default vertex layout, channel conversions), object
// bounds and the triangle walker.
#include "engine/CScene.h"
#include "engine/DefaultVertexLayout.h"
#include "engine/PolyGrabber.h"
#include "engine/SceneMesh.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace scenefixture;
using namespace kivfixture;

namespace
{

// Copies n bytes out of p, so the result stays valid after the source is freed or changed.
// Comparing such vectors lets a failed EXPECT_EQ print the bytes.
std::vector<uint8_t> Raw(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// The bytes come in the machine's own memory order, the same order in which the conversions under
// test read them back. T has to be a plain value without pointers or padding.
template <typename T> std::vector<uint8_t> Le(T v)
{
    return Raw(&v, sizeof(v));
}

// Mesh 0 of a written-and-loaded one-object scene, set up by edit.
struct MeshScene
{
    // Members are destroyed in reverse order, so the scene goes first, while the directory its
    // file lies in and the host still exist.
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;

    // Builds the record, lets edit change it in memory, then writes it and loads it back, so the
    // tests see what survives the file and not the record itself. The extra nodes are added before
    // edit runs, so edit may use nodes[1] when helpers is 1.
    explicit MeshScene(const std::function<void(SKIVScene&, SKIVMesh&)>& edit, uint32_t helpers = 0)
    {
        SceneRecord record(1, 1, 0, 0, 0);
        if (helpers)
        {
            SKIVNode* nodes = Records<SKIVNode>(1 + helpers);
            // A shallow copy: whatever arrays node 0 points to now belong to the new entry. That
            // is why only the old node array is freed below and not what its node refers to.
            nodes[0] = record.scene.nodes[0];
            for (uint32_t i = 1; i <= helpers; ++i)
                nodes[i] = Node(-1);
            std::free(record.scene.nodes);
            record.scene.nodes = nodes;
            record.scene.numNodes = 1 + helpers;
        }
        edit(record.scene, record.scene.meshes[0]);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow. A failed write is therefore reported and the load is still tried.
        EXPECT_TRUE(record.Write(dir.File("mesh.kiv")));
        scene = std::make_unique<CScene>(dir.File("mesh.kiv"));
    }

    // Collects the corners of object 0, three per triangle, in the order the walker gives them.
    // Each call makes a new walker and so starts again at the first triangle, which lets a test
    // walk once, change the frame and walk again.
    std::vector<std::array<float, 3>> Walk()
    {
        std::vector<std::array<float, 3>> corners;
        PolyGrabber walk(scene.get(), 0);
        MOXTVec4 c[3];
        while (walk.NextPoly(c))
            for (const MOXTVec4& v : c)
                corners.push_back({v.x, v.y, v.z});
        EXPECT_FALSE(walk.NextPoly(c)); // stays finished
        return corners;
    }
};

// Vertex v sits at (v, 10 v, 100 v), so a walked corner tells its index.
void Positions(SKIVMesh& m, uint32_t count)
{
    // The old array is released with std::free, so its replacement has to come from malloc as
    // well. Each vertex takes 12 bytes, three floats without gaps, which matches the stride set
    // below.
    std::free(m.vertex.data);
    float* p = static_cast<float*>(std::malloc(count * 12));
    for (uint32_t v = 0; v < count; ++v)
    {
        p[3 * v] = static_cast<float>(v);
        p[3 * v + 1] = 10.0f * v;
        p[3 * v + 2] = 100.0f * v;
    }
    m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, p};
    m.numVertices = count;
}

// Replaces the index array only. The caller sets numFaces, or numStrips and stripLengths, to agree
// with the number of indices given.
void Indices(SKIVMesh& m, std::initializer_list<uint16_t> indices)
{
    std::free(m.faces.data);
    m.faces = CKIVData{EMOXTDataTypeUnsignedShort, 1, 2, Shorts(indices)};
}

// With zero components and no data the mesh counts as not indexed, and the walker then takes the
// vertices in stored order: two triangles use vertices 0 to 5.
void NoIndices(SKIVMesh& m)
{
    std::free(m.faces.data);
    m.faces = CKIVData{EMOXTDataTypeUnsignedShort, 0, 0, nullptr};
}

// Strips of the given lengths over vertices 0 .. count - 1, indexed when indices are given.
void Strips(SKIVMesh& m, uint32_t count, std::initializer_list<uint16_t> indices,
            std::initializer_list<uint32_t> lengths)
{
    Positions(m, count);
    if (indices.size())
        Indices(m, indices);
    else
        NoIndices(m);
    // Lengths count triangles, not indices, so numFaces is their sum. A strip of n triangles takes
    // n + 2 entries: lengths {1, 2} give 3 faces and use 3 + 4 = 7 indices or vertices.
    m.numFaces = 0;
    for (uint32_t l : lengths)
        m.numFaces += l;
    m.numStrips = static_cast<uint32_t>(lengths.size());
    m.stripLengths = UInts(lengths);
}

// Recovers the vertex index from x alone, which Positions sets to the index. This holds only while
// the unpack matrix leaves x unchanged.
std::vector<int> CornerIndices(const std::vector<std::array<float, 3>>& corners)
{
    std::vector<int> out;
    for (const auto& c : corners)
        out.push_back(static_cast<int>(std::lround(c[0])));
    return out;
}

// Vertex v of a default layout as GL reads it: each channel's bytes at its address and stride.
struct SLaidOut
{
    // Everything starts at zero, so a channel that a reader leaves untouched compares as zeros and
    // not as chance memory.
    float position[3] = {}, normal[3] = {}, uv[2] = {}, weights[4] = {};
    uint8_t colour[4] = {}, bones[4] = {};
};

void ReadChannel(void* out, size_t bytes, const CKIVData& c, const SKIVMesh& d, uint32_t v)
{
    // In an interleaved mesh the data field holds a byte offset into the shared block, otherwise
    // it is a real address. Dereferencing it without this choice would read from an address such
    // as 12.
    const uint8_t* base = d.interleaved ? d.interleaved + reinterpret_cast<uintptr_t>(c.data)
                                        : static_cast<const uint8_t*>(c.data);
    std::memcpy(out, base + static_cast<size_t>(v) * c.stride, bytes);
}

SLaidOut LaidOut(const SKIVMesh& d, uint32_t v)
{
    // The byte counts are those of the layout's types: three floats are 12 bytes, two are 8, four
    // are 16, and a colour or a set of bone indices is 4. They hold only for a default layout
    // mesh, not for the file's mesh, whose types may differ.
    SLaidOut out;
    ReadChannel(out.position, 12, d.vertex, d, v);
    ReadChannel(out.normal, 12, d.normals, d, v);
    ReadChannel(out.uv, 8, d.uvws[0], d, v);
    ReadChannel(out.colour, 4, d.vertexColours, d, v);
    ReadChannel(out.bones, 4, d.boneIndices, d, v);
    ReadChannel(out.weights, 16, d.boneWeights, d, v);
    return out;
}

// What the layout holds for vertex v of the file's mesh m: each channel converted on its own.
SLaidOut Converted(const SKIVMesh& m, uint32_t v)
{
    SLaidOut out;
    // An absent channel leaves the float outputs alone, so they keep their zeros, while the byte
    // conversion writes 200 into each output. Both are the values the layout is expected to hold
    // for channels the mesh lacks.
    ConvertDataToFloat(out.position, 3, &m.vertex, m.interleaved, v);
    ConvertDataToFloat(out.normal, 3, &m.normals, m.interleaved, v);
    // Unlike the other channels, the coordinates sit in an array that may not exist, so both the
    // pointer and the count are checked before the first entry is used.
    if (m.uvws && m.numUVWChannels)
        ConvertDataToFloat(out.uv, 2, &m.uvws[0], m.interleaved, v);
    ConvertDataToUByte(out.colour, 4, &m.vertexColours, m.interleaved, v);
    ConvertDataToUByte(out.bones, 4, &m.boneIndices, m.interleaved, v);
    ConvertDataToFloat(out.weights, 4, &m.boneWeights, m.interleaved, v);
    return out;
}

std::vector<uint8_t> AsBytes(const SLaidOut& v)
{
    // The struct is 12 floats followed by 8 bytes, 56 in all and without padding, so comparing its
    // bytes compares exactly the values. It is stricter than comparing floats: 0 and -0 would
    // differ.
    return Raw(&v, sizeof(v));
}

// Every channel of d has the default layout's type and component count.
void ExpectDefaultLayoutTypes(const SKIVMesh& d)
{
    const struct
    {
        const CKIVData* c;
        EMOXTDataType type;
        uint32_t components;
    } channels[] = {{&d.vertex, EMOXTDataTypeFloat, 3},        {&d.normals, EMOXTDataTypeFloat, 3},
                    {&d.uvws[0], EMOXTDataTypeFloat, 2},       {&d.vertexColours, EMOXTDataTypeARGB, 1},
                    {&d.boneIndices, EMOXTDataTypeUnsignedByte, 4}, {&d.boneWeights, EMOXTDataTypeFloat, 4}};
    for (const auto& c : channels)
    {
        EXPECT_EQ(c.c->dataType, c.type);
        EXPECT_EQ(c.c->numComponents, c.components);
    }
    // The layout carries a single coordinate channel. A mesh with two, as in the last case of
    // DefaultLayoutFillsEveryVertex, keeps the first.
    EXPECT_EQ(d.numUVWChannels, 1u);
    EXPECT_EQ(d.tangents.numComponents, 0u);
    EXPECT_EQ(d.binormals.numComponents, 0u);
}

// A scene of meshes made by Mesh(), released with it.
struct SMeshesHolder
{
    // The braces zero every field, so the release in the destructor finds null pointers and zero
    // counts for all that the constructor does not set.
    SKIVScene scene{};
    explicit SMeshesHolder(uint32_t count)
    {
        scene.meshes = Records<SKIVMesh>(count);
        scene.numMeshes = count;
        for (uint32_t i = 0; i < count; ++i)
            scene.meshes[i] = Mesh();
    }
    ~SMeshesHolder() { MOXTModelKIVFreeScene(scene); }
    // A copy would hold the same pointers, and both destructors would free them.
    SMeshesHolder(const SMeshesHolder&) = delete;
    SMeshesHolder& operator=(const SMeshesHolder&) = delete;
};

} // namespace

// Follows a fixed-point, interleaved mesh through PrepareMeshes: the prepared copy must hold
// floats in separate tight arrays, while the file's mesh keeps its type, stride and block.
TEST(SceneMesh, FixedPointMeshesGetTightFloatCopies)
{
    SMeshHolder holder;
    SKIVMesh& m = holder.mesh;
    m.numVertices = 2;
    // Interleaved: fixed-point position (12 bytes), float normal (12), RGBA colour (4).
    std::vector<uint8_t> bytes;
    // Appends one 28-byte vertex. The position is (x, 2x, -x) in 16.16 form, where 65536 stands
    // for 1, so -32768 gives (-0.5, -1, 0.5). Different signs and sizes per axis show up swapped
    // components.
    auto vertex = [&bytes](int32_t x, float n, std::array<uint8_t, 4> colour)
    {
        for (int32_t v : {x, 2 * x, -x})
            for (uint8_t b : Le(v))
                bytes.push_back(b);
        for (float v : {n, n, n})
            for (uint8_t b : Le(v))
                bytes.push_back(b);
        bytes.insert(bytes.end(), colour.begin(), colour.end());
    };
    vertex(65536, 0.5f, {1, 2, 3, 4});
    vertex(-32768, 0.25f, {5, 6, 7, 8});
    m.interleaved = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(m.interleaved, bytes.data(), bytes.size());
    // Since interleaved is set, the data fields are offsets: position at 0, normal at 12, colour
    // at 24, and each channel steps by the whole vertex of 28 bytes.
    m.vertex = CKIVData{EMOXTDataTypeFixed16_16, 3, 28, reinterpret_cast<void*>(uintptr_t{0})};
    m.normals = CKIVData{EMOXTDataTypeFloat, 3, 28, reinterpret_cast<void*>(uintptr_t{12})};
    m.vertexColours = CKIVData{EMOXTDataTypeRGBA, 1, 28, reinterpret_cast<void*>(uintptr_t{24})};
    // Zero components mark the channel as absent, yet its offset is not null. If it were carried
    // over after interleaved becomes null, 8 would look like an address.
    m.boneWeights = CKIVData{EMOXTDataTypeFloat, 0, 0, reinterpret_cast<void*>(uintptr_t{8})};

    ASSERT_TRUE(NeedsConversionFromFixedPoint(&m));
    std::vector<SMeshExt> ext;
    PrepareMeshes(holder.scene, ext);
    ASSERT_EQ(ext.size(), 1u);
    const SKIVMesh& p = ext[0].preparedMesh;
    EXPECT_EQ(p.interleaved, nullptr);
    EXPECT_EQ(p.vertex.dataType, EMOXTDataTypeFloat);
    EXPECT_EQ(p.vertex.stride, 12u);
    const float* pos = static_cast<const float*>(p.vertex.data);
    EXPECT_EQ(std::vector<float>(pos, pos + 6), (std::vector<float>{1, 2, -1, -0.5f, -1, 0.5f}));
    EXPECT_EQ(p.normals.stride, 12u);
    // Element 3 is the x of the second normal only because the copy is tight, with three floats
    // per vertex.
    EXPECT_FLOAT_EQ(static_cast<const float*>(p.normals.data)[3], 0.25f);
    EXPECT_EQ(p.vertexColours.stride, 4u);
    EXPECT_EQ(Raw(p.vertexColours.data, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p.boneWeights.data, nullptr); // an absent channel keeps no stale offset
    // The file's mesh is left as read.
    EXPECT_EQ(m.vertex.dataType, EMOXTDataTypeFixed16_16);
    EXPECT_EQ(m.vertex.stride, 28u);
    EXPECT_NE(m.interleaved, nullptr);
    // The default layout reads the fixed-point data too.
    EXPECT_FLOAT_EQ(LaidOut(ext[0].defaultLayoutMesh, 1).position[0], -0.5f);
    // The prepared meshes are released while the holder still owns the scene, since the call needs
    // both. It also empties ext.
    DestroyPreparedMeshes(holder.scene, ext);
    EXPECT_TRUE(ext.empty());
}

// A mesh without fixed-point data needs no copy, so the prepared mesh points at the file's own
// array. The prepared mesh is therefore usable only as long as the scene it was made from.
TEST(SceneMesh, PlainMeshesShareTheFileData)
{
    SMeshHolder holder;
    holder.mesh.numVertices = 1;
    holder.mesh.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, Floats({1, 2, 3})};
    std::vector<SMeshExt> ext;
    PrepareMeshes(holder.scene, ext);
    EXPECT_EQ(ext[0].preparedMesh.vertex.data, holder.mesh.vertex.data);
    DestroyPreparedMeshes(holder.scene, ext);
}

TEST(SceneMesh, DefaultLayoutFillsEveryVertex)
{
    struct Case
    {
        const char* what;
        std::function<void(SKIVMesh&)> setup;
        std::array<uint8_t, 4> colour, bones;
        std::array<float, 2> uv;
    };
    // The expected colours are in ARGB byte order. RGBA bytes 10, 20, 30, 40 have alpha last and
    // become 40, 10, 20, 30; ABGR keeps its first byte and reverses the other three. Float colours
    // are scaled by 255 and cut off: 0.5 gives 127.5 and so 127. Absent colours and bones become
    // 200 in every byte.
    const Case cases[] = {
        {"no colours, bones or coordinates", [](SKIVMesh&) {}, {200, 200, 200, 200}, {200, 200, 200, 200}, {0, 0}},
        {"float colour",
         [](SKIVMesh& m) { m.vertexColours = CKIVData{EMOXTDataTypeFloat, 4, 16, Floats({0.5f, 1.0f, 0.0f, 1.0f})}; },
         {127, 255, 0, 255}, {200, 200, 200, 200}, {0, 0}},
        {"packed RGBA", [](SKIVMesh& m) { m.vertexColours = CKIVData{EMOXTDataTypeRGBA, 1, 4, Bytes({10, 20, 30, 40})}; },
         {40, 10, 20, 30}, {200, 200, 200, 200}, {0, 0}},
        {"packed ARGB", [](SKIVMesh& m) { m.vertexColours = CKIVData{EMOXTDataTypeARGB, 1, 4, Bytes({10, 20, 30, 40})}; },
         {10, 20, 30, 40}, {200, 200, 200, 200}, {0, 0}},
        {"packed ABGR", [](SKIVMesh& m) { m.vertexColours = CKIVData{EMOXTDataTypeABGR, 1, 4, Bytes({10, 20, 30, 40})}; },
         {10, 40, 30, 20}, {200, 200, 200, 200}, {0, 0}},
        {"bones and coordinates",
         [](SKIVMesh& m)
         {
             m.boneIndices = CKIVData{EMOXTDataTypeUnsignedByte, 4, 4, Bytes({1, 2, 3, 4})};
             m.numUVWChannels = 2;
             m.uvws = Records<CKIVData>(2);
             // Three shorts per coordinate, of which the layout keeps two. 0xFFFF read as a signed
             // short is -1, so the result is (7, -1) and the 9 is dropped. The second channel's
             // fives must not appear.
             m.uvws[0] = CKIVData{EMOXTDataTypeShort, 3, 6, Shorts({7, 0xFFFF, 9})};
             m.uvws[1] = CKIVData{EMOXTDataTypeFloat, 2, 8, Floats({5, 5})};
         },
         {200, 200, 200, 200}, {1, 2, 3, 4}, {7, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SMeshHolder holder;
        holder.mesh.numVertices = 1;
        holder.mesh.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, Floats({1, 2, 3})};
        // Signed normalized bytes are divided by 127: 127 gives 1, and 0x81, which is -127, gives
        // -1.
        holder.mesh.normals = CKIVData{EMOXTDataTypeByteNorm, 3, 3, Bytes({127, 0, 0x81})};
        c.setup(holder.mesh);
        std::vector<SMeshExt> ext;
        PrepareMeshes(holder.scene, ext);
        const SKIVMesh& d = ext[0].defaultLayoutMesh;
        ExpectDefaultLayoutTypes(d);
        const SLaidOut v = LaidOut(d, 0);
        EXPECT_EQ(std::vector<float>(v.position, v.position + 3), (std::vector<float>{1, 2, 3}));
        EXPECT_EQ(std::vector<float>(v.normal, v.normal + 3), (std::vector<float>{1, 0, -1}));
        EXPECT_EQ(std::vector<float>(v.uv, v.uv + 2), std::vector<float>(c.uv.begin(), c.uv.end()));
        EXPECT_EQ(Raw(v.colour, 4), std::vector<uint8_t>(c.colour.begin(), c.colour.end()));
        EXPECT_EQ(Raw(v.bones, 4), std::vector<uint8_t>(c.bones.begin(), c.bones.end()));
        // None of the cases supplies bone weights, so all four must be zero, not the 200 that
        // absent byte channels get.
        EXPECT_EQ(std::vector<float>(v.weights, v.weights + 4), std::vector<float>(4, 0.0f));
        DestroyPreparedMeshes(holder.scene, ext);
    }
}

// Channels that already hold the layout's values are read where the file keeps them, channels
// the mesh lacks from one fill, and only the others are converted into arrays of the layout's
// own; vertex by vertex the layout holds the same values in every case.
TEST(SceneMesh, DefaultLayoutCopiesOnlyWhatItMustConvert)
{
    using defaultlayout::ESource;
    const ESource F = ESource::eFile, L = ESource::eFill, O = ESource::eOwn;
    struct Case
    {
        const char* what;
        std::function<void(SKIVMesh&)> setup;
        // One source per channel, in the order position, normal, texture coordinate, colour, bone
        // indices, bone weights.
        defaultlayout::Sources sources;
    };
    // Three vertices; position, normal and texture coordinate interleaved in 32 bytes.
    const auto interleaved = [](SKIVMesh& m)
    {
        // Eight floats per vertex make the stride of 32. The position starts at offset 0, which is
        // why its data field below is null although the channel is present; the normal follows at
        // 12 and the coordinate at 24.
        m.interleaved = reinterpret_cast<uint8_t*>(Floats({1, 2, 3, 0, 0, 1, 0.5f, 0.25f, //
                                                           4, 5, 6, 0, 1, 0, 0.75f, 1,     //
                                                           7, 8, 9, 1, 0, 0, 1, 0}));
        m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 32, nullptr};
        m.normals = CKIVData{EMOXTDataTypeFloat, 3, 32, reinterpret_cast<void*>(uintptr_t{12})};
        m.numUVWChannels = 1;
        m.uvws = Records<CKIVData>(1);
        m.uvws[0] = CKIVData{EMOXTDataTypeFloat, 2, 32, reinterpret_cast<void*>(uintptr_t{24})};
    };
    const auto separate = [](SKIVMesh& m)
    {
        // The fourth component, 9, does not force a copy: with a stride of 16 a reader of three
        // floats steps over it. The layout only needs its values at the start of each element.
        m.vertex = CKIVData{EMOXTDataTypeFloat, 4, 16, Floats({1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9})};
        m.normals = CKIVData{EMOXTDataTypeFloat, 3, 12, Floats({0, 0, 1, 0, 1, 0, 1, 0, 0})};
    };
    const Case cases[] = {
        {"interleaved floats", interleaved, {F, F, F, L, L, L}},
        {"separate floats, four positions", separate, {F, F, L, L, L, L}},
        {"packed colours, bones and float weights",
         [&](SKIVMesh& m)
         {
             separate(m);
             // This type and UBYTE4 below already have the layout's four bytes in place, so they
             // are read from the file. Only the description changes, to ARGB and to four unsigned
             // bytes.
             m.vertexColours = CKIVData{EMOXTDataTypeD3DCOLOR, 1, 4, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})};
             m.boneIndices = CKIVData{EMOXTDataTypeUBYTE4, 1, 4, Bytes({0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1})};
             m.boneWeights = CKIVData{EMOXTDataTypeFloat, 4, 16,
                                      Floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f})};
         },
         {F, F, L, F, F, F}},
        {"byte bone indices", [&](SKIVMesh& m)
         {
             separate(m);
             m.boneIndices = CKIVData{EMOXTDataTypeUnsignedByte, 4, 4, Bytes({0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1})};
         },
         {F, F, L, L, F, L}},
        {"RGBA colours are reordered", [&](SKIVMesh& m)
         {
             separate(m);
             // The same bytes as in the packed case above, but with alpha last. No choice of
             // address or stride can reorder them, so the colours need an array of their own.
             m.vertexColours = CKIVData{EMOXTDataTypeRGBA, 1, 4, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})};
         },
         {F, F, L, O, L, L}},
        {"short positions, two-float normals", [&](SKIVMesh& m)
         {
             // Shorts are not floats, and a two-float normal has no z to read in place, so both
             // are converted. The missing z becomes 0, and 0xFFFF becomes -1.
             m.vertex = CKIVData{EMOXTDataTypeShort, 3, 6, Shorts({1, 2, 3, 4, 5, 6, 0xFFFF, 8, 9})};
             m.normals = CKIVData{EMOXTDataTypeFloat, 2, 8, Floats({0, 1, 1, 0, 1, 1})};
         },
         {O, O, L, L, L, L}},
        {"a stride of 0 repeats the first element", [&](SKIVMesh& m)
         {
             separate(m);
             // The conversions multiply the vertex number by the stride, so 0 gives every vertex
             // the first normal. GL takes a stride of 0 to mean tightly packed and would step on
             // by 12 bytes, so the repeated values have to be written out in an own array.
             m.normals.stride = 0;
         },
         {F, O, L, L, L, L}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SMeshHolder holder;
        holder.mesh.numVertices = 3;
        c.setup(holder.mesh);
        EXPECT_EQ(defaultlayout::SourcesOf(holder.mesh), c.sources);
        std::vector<SMeshExt> ext;
        PrepareMeshes(holder.scene, ext);
        const SKIVMesh& d = ext[0].defaultLayoutMesh;
        ExpectDefaultLayoutTypes(d);
        // With no interleaved block, each data field must be a real address, even for the mesh
        // whose file channels were offsets.
        EXPECT_EQ(d.interleaved, nullptr);
        EXPECT_EQ(d.numVertices, 3u);
        // The layout's own storage exists exactly when at least one channel has to be converted.
        // Channels from the file or the fill alone must not cause an allocation.
        const bool converts = std::find(c.sources.begin(), c.sources.end(), O) != c.sources.end();
        EXPECT_EQ(ext[0].defaultLayoutData != nullptr, converts);
        // The position comes first in the interleaved case, at offset 0, so the start of the block
        // is also the address the layout's position must have.
        const uint8_t* file = holder.mesh.interleaved ? holder.mesh.interleaved
                                                      : static_cast<const uint8_t*>(holder.mesh.vertex.data);
        if (c.sources[0] == F)
        {
            EXPECT_EQ(d.vertex.data, file);
        }
        for (uint32_t v = 0; v < 3; ++v)
            EXPECT_EQ(AsBytes(LaidOut(d, v)), AsBytes(Converted(holder.mesh, v))) << "vertex " << v;
        DestroyPreparedMeshes(holder.scene, ext);
    }
}

// The meshes of a scene share one fill, long enough for the longest of them.
TEST(SceneMesh, MeshesWithoutAChannelShareOneFill)
{
    SMeshesHolder holder(3);
    // The longest mesh is in the middle, so a fill sized by the first or the last mesh would be
    // too short for it.
    const uint32_t vertices[3] = {2, 5, 4};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SKIVMesh& m = holder.scene.meshes[i];
        m.numVertices = vertices[i];
        std::vector<float> p(3 * vertices[i], static_cast<float>(i));
        m.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, std::malloc(p.size() * sizeof(float))};
        std::memcpy(m.vertex.data, p.data(), p.size() * sizeof(float));
    }
    // The third mesh has all but its texture coordinates: its fill is the shared one.
    SKIVMesh& full = holder.scene.meshes[2];
    // These arrays cover the mesh's 4 vertices, and their zeros are valid values in the layout's
    // own types, so no channel of this mesh has to be converted.
    full.normals = CKIVData{EMOXTDataTypeFloat, 3, 12, std::calloc(4, 12)};
    full.vertexColours = CKIVData{EMOXTDataTypeARGB, 1, 4, std::calloc(4, 4)};
    full.boneIndices = CKIVData{EMOXTDataTypeUnsignedByte, 4, 4, std::calloc(4, 4)};
    full.boneWeights = CKIVData{EMOXTDataTypeFloat, 4, 16, std::calloc(4, 16)};

    std::vector<SMeshExt> ext;
    PrepareMeshes(holder.scene, ext);
    ASSERT_EQ(ext.size(), 3u);
    EXPECT_EQ(ext[0].defaultLayoutFill, ext[1].defaultLayoutFill);
    EXPECT_EQ(ext[1].defaultLayoutFill, ext[2].defaultLayoutFill);
    EXPECT_NE(ext[0].defaultLayoutFill, nullptr);
    // Sharing has to reach the channels themselves: two meshes that lack the same channel point at
    // the same address, whatever their vertex counts.
    EXPECT_EQ(ext[0].defaultLayoutMesh.vertexColours.data, ext[1].defaultLayoutMesh.vertexColours.data);
    EXPECT_EQ(ext[0].defaultLayoutMesh.uvws[0].data, ext[2].defaultLayoutMesh.uvws[0].data);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ext[i].defaultLayoutData, nullptr) << "mesh " << i;
        // The last vertex is the one that would lie past the end of a fill that is too short, such
        // as vertex 4 of the five in mesh 1.
        const uint32_t last = vertices[i] - 1;
        EXPECT_EQ(AsBytes(LaidOut(ext[i].defaultLayoutMesh, last)), AsBytes(Converted(holder.scene.meshes[i], last)))
            << "mesh " << i;
    }
    DestroyPreparedMeshes(holder.scene, ext);
    EXPECT_TRUE(ext.empty());
}

// The count comes from the file and may be far larger than its data. At 12 bytes each, 200000000
// positions alone would need 2.4 GB, so the layout must drop to zero vertices, and to zero faces
// with them, instead of allocating by the count.
TEST(SceneMesh, VertexCountWithoutDataGivesAnEmptyLayout)
{
    SMeshHolder holder;
    holder.mesh.numVertices = 200000000; // nothing stored vouches for it
    holder.mesh.numFaces = 1;
    std::vector<SMeshExt> ext;
    PrepareMeshes(holder.scene, ext);
    EXPECT_EQ(ext[0].defaultLayoutMesh.numVertices, 0u);
    EXPECT_EQ(ext[0].defaultLayoutMesh.numFaces, 0u);
    DestroyPreparedMeshes(holder.scene, ext);
}

// Runs each type through both the channel conversions and the single-value readers, which must
// agree.
TEST(SceneMesh, ChannelConversions)
{
    struct Case
    {
        EMOXTDataType type;
        std::vector<uint8_t> bytes;
        float asFloat;
        uint8_t asByte;
    };
    const float big = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the float type is scaled by 255 on its way to a byte: -1 gives -255, whose low byte is
    // 1. Integers keep their low byte, so 300 gives 300 - 256 = 44 and -300 gives 212, or 0xD4.
    // Fixed-point and normalized values are converted to their real value and cut off without
    // scaling: 3.5 gives 3, and a full 32767 gives 1, not 255.
    const Case cases[] = {
        {EMOXTDataTypeFloat, Le(0.5f), 0.5f, 127},
        {EMOXTDataTypeFloat, Le(-1.0f), -1.0f, 1},    // -255 keeps its low byte
        {EMOXTDataTypeFloat, Le(big), big, 0},        // far beyond any integer
        {EMOXTDataTypeInt, Le(int32_t{-2}), -2.0f, 0xFE},
        {EMOXTDataTypeUnsignedInt, Le(uint32_t{0x1234}), 4660.0f, 0x34},
        {EMOXTDataTypeUnsignedShort, Le(uint16_t{300}), 300.0f, 44},
        {EMOXTDataTypeShort, Le(int16_t{-300}), -300.0f, 0xD4},
        {EMOXTDataTypeFixed16_16, Le(int32_t{3 << 16 | 0x8000}), 3.5f, 3},
        {EMOXTDataTypeUnsignedByte, {250}, 250.0f, 250},
        {EMOXTDataTypeByte, {0xFF}, -1.0f, 0xFF},
        {EMOXTDataTypeShortNorm, Le(int16_t{32767}), 1.0f, 1},
        {EMOXTDataTypeByteNorm, {0x81}, -1.0f, 0xFF},
        {EMOXTDataTypeUnsignedByteNorm, {255}, 1.0f, 1},
        {EMOXTDataTypeUnsignedShortNorm, Le(uint16_t{0}), 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.asFloat));
        // The channel borrows the case's bytes. The cast is needed only because the data field is
        // not a pointer to const.
        CKIVData channel{c.type, 1, static_cast<uint32_t>(c.bytes.size()), const_cast<uint8_t*>(c.bytes.data())};
        // None of the cases expects 99, here or for the byte below, so a conversion that writes
        // nothing is noticed.
        float f = 99.0f;
        ConvertDataToFloat(&f, 1, &channel, nullptr, 0);
        EXPECT_FLOAT_EQ(f, c.asFloat);
        uint8_t b = 99;
        ConvertDataToUByte(&b, 1, &channel, nullptr, 0);
        EXPECT_EQ(b, c.asByte);
        EXPECT_FLOAT_EQ(AsFloat(c.bytes.data(), 0, c.type), c.asFloat);
        EXPECT_EQ(AsUnsignedByte(c.bytes.data(), 0, c.type), c.asByte);
    }
    // Types without a rule leave the output alone; an absent channel gives 200s to bytes only.
    std::vector<uint8_t> word = {1, 2, 3, 4};
    CKIVData dec3n{EMOXTDataTypeDEC3N, 1, 4, word.data()};
    float f = 99.0f;
    ConvertDataToFloat(&f, 1, &dec3n, nullptr, 0);
    EXPECT_FLOAT_EQ(f, 99.0f);
    CKIVData absent{EMOXTDataTypeFloat, 0, 0, nullptr};
    ConvertDataToFloat(&f, 1, &absent, nullptr, 0);
    EXPECT_FLOAT_EQ(f, 99.0f);
    uint8_t bytes[3] = {0, 0, 0};
    ConvertDataToUByte(bytes, 3, &absent, nullptr, 0);
    EXPECT_EQ(Raw(bytes, 3), (std::vector<uint8_t>{200, 200, 200}));
    // C++ leaves the conversion of NaN to an integer undefined, so NaN needs a rule of its own,
    // and it gives 0.
    const std::vector<uint8_t> nanBytes = Le(nan);
    EXPECT_EQ(AsUnsignedByte(nanBytes.data(), 0, EMOXTDataTypeFloat), 0);
    // Scaling by 255 would have given about 739 before the cut, so the 2 shows that signed bytes
    // take the plain value.
    EXPECT_EQ(AsByte(Le(2.9f).data(), 0, EMOXTDataTypeFloat), 2); // not scaled
    EXPECT_FLOAT_EQ(AsFloat(word.data(), 0, EMOXTDataTypeRGBA), 0.0f);
}

// Covers lists and strips, with and without indices. The corner numbers show both which vertices a
// triangle uses and their order, which decides the way it faces.
TEST(SceneMesh, WalkerReturnsListAndStripTriangles)
{
    struct Case
    {
        const char* what;
        std::function<void(SKIVMesh&)> setup;
        std::vector<int> corners;
    };
    // Every second triangle of a strip has its first two corners swapped to keep the facing: 0, 1,
    // 2, 3, 4 gives (0, 1, 2), (2, 1, 3), (2, 3, 4). The count starts afresh with each strip, so
    // after a strip of 1 the next begins unswapped with (3, 4, 5). An empty strip still uses up
    // its 0 + 2 indices, here the two sixes, and the third strip starts after them.
    const Case cases[] = {
        {"indexed list of 2", [](SKIVMesh& m) { Positions(m, 4); Indices(m, {0, 1, 2, 2, 1, 3}); m.numFaces = 2; },
         {0, 1, 2, 2, 1, 3}},
        {"plain list of 2",
         [](SKIVMesh& m) { Positions(m, 6); NoIndices(m); m.numFaces = 2; },
         {0, 1, 2, 3, 4, 5}},
        {"strip of 3", [](SKIVMesh& m) { Strips(m, 5, {0, 1, 2, 3, 4}, {3}); }, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"strips of 1 and 2", [](SKIVMesh& m) { Strips(m, 7, {0, 1, 2, 3, 4, 5, 6}, {1, 2}); },
         {0, 1, 2, 3, 4, 5, 5, 4, 6}},
        {"plain strips of 1 and 2", [](SKIVMesh& m) { Strips(m, 7, {}, {1, 2}); }, {0, 1, 2, 3, 4, 5, 5, 4, 6}},
        {"empty strip between", [](SKIVMesh& m) { Strips(m, 7, {0, 1, 2, 6, 6, 3, 4, 5}, {1, 0, 1}); },
         {0, 1, 2, 3, 4, 5}},
        {"no faces", [](SKIVMesh& m) { Positions(m, 3); std::free(m.faces.data); m.faces = CKIVData{}; m.numFaces = 0; }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshScene s([&c](SKIVScene&, SKIVMesh& m) { c.setup(m); });
        EXPECT_EQ(CornerIndices(s.Walk()), c.corners);
    }
}

// Separates the two transforms: the unpack matrix is part of the corners and the object's box,
// while the node's position enters only the world values.
TEST(SceneMesh, WalkerUnpacksButIgnoresTheWorldOfPlainMeshes)
{
    MeshScene s(
        [](SKIVScene& k, SKIVMesh& m)
        {
            StaticPosition(k.nodes[0], 50, 0, 0);
            // Element 0 scales x, so the corner at x = 1 comes out at 2.
            m.unpackMatrix[0] = 2.0f;
        });
    const auto corners = s.Walk();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1], (std::array<float, 3>{2, 0, 0}));
    // The object's box is in its own space, the world box is moved.
    const MOXTBOUNDINGBOX_TAG box = s.scene->GetObjectBoundingBox(0);
    // Point[0] is the corner with the smallest coordinates and Point[7] the one with the largest.
    EXPECT_FLOAT_EQ(box.Point[0].x, 0.0f);
    EXPECT_FLOAT_EQ(box.Point[7].x, 2.0f);
    EXPECT_FLOAT_EQ(box.Point[7].y, 1.0f);
    const MOXTVec3 centre = s.scene->GetObjectCentre(0);
    // The box runs from 0 to 2 in x, so its middle is 1, and the node adds 50. The far side of the
    // scene's box lies at 50 + 2 = 52 in the same way.
    EXPECT_FLOAT_EQ(centre.x, 51.0f);
    EXPECT_FLOAT_EQ(s.scene->GetSceneCentre().x, 51.0f);
    EXPECT_FLOAT_EQ(s.scene->GetBoundingBoxSizeWorld(0).x, 2.0f);
    EXPECT_FLOAT_EQ(s.scene->GetSceneBoundingBox().Point[7].x, 52.0f);

    // Elements 12 and 14 are the x and z of the translation: the corner (1, 0, 0) moves to (2, 0,
    // -1), and the smallest x of the box rises from 0 to 1.
    MeshScene moved([](SKIVScene&, SKIVMesh& m) { m.unpackMatrix[12] = 1.0f; m.unpackMatrix[14] = -1.0f; });
    EXPECT_EQ(moved.Walk()[1], (std::array<float, 3>{2, 0, -1}));
    EXPECT_FLOAT_EQ(moved.scene->GetObjectBoundingBox(0).Point[0].x, 1.0f);
}

TEST(SceneMesh, WalkerPosesSkinnedVertices)
{
    // Vertex 1 hangs on bone node 1 with full weight; the bone moves by (5, 0, 0) at frame 1.
    auto skin = [](SKIVScene& k, SKIVMesh& m)
    {
        k.numFrames = 2;
        // Node 0 carries the object. Its z of 30 must not show in the corners, which are checked
        // for z = 0 below.
        StaticPosition(k.nodes[0], 0, 0, 30);
        std::free(k.nodes[1].positions);
        // Three floats for each of the two frames. The flag set below marks the positions as
        // animated.
        k.nodes[1].positions = Floats({0, 0, 0, 5, 0, 0});
        k.nodes[1].animationFlags = MOXTKIVAnimPosition;
        // The bone index 0 in each vertex is a place in the batch's bone list, not a node number.
        // batchBones maps place 0 to node 1, and the first weight of 1 gives that bone full
        // control.
        m.boneIndices = CKIVData{EMOXTDataTypeUnsignedByte, 4, 4, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
        m.boneWeights = CKIVData{EMOXTDataTypeFloat, 4, 16, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})};
        m.batchCount = 1;
        m.batchBoneMax = 1;
        m.batchBones = Ints({1});
        m.batchBoneCounts = Ints({1});
        m.batchOffsets = UInts({0});
    };
    // The one helper is node 1, which the setup above edits; without it that entry would not
    // exist.
    MeshScene s(skin, 1);
    auto corners = s.Walk();
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1], (std::array<float, 3>{1, 0, 0})); // unmoved since frame 0
    s.scene->SetCurrentFrame(1.0f / 2);
    corners = s.Walk();
    // The bone is then halfway between its two positions, at x = 2.5, so the corner from x = 1
    // lands at 3.5. Interpolation and matrix products may round, hence the tolerance.
    EXPECT_NEAR(corners[1][0], 3.5f, 1e-4f);
    EXPECT_NEAR(corners[1][2], 0.0f, 1e-4f);
}

// With nothing to measure, an object gets a box from -2 to 2 on each axis, while a scene without
// objects gets zeros.
TEST(SceneMesh, BoxesOfObjectsWithoutUsablePositions)
{
    MeshScene noPositions([](SKIVScene&, SKIVMesh& m)
                          { m.vertex.numComponents = 0; });
    MOXTBOUNDINGBOX_TAG box = noPositions.scene->GetObjectBoundingBox(0);
    EXPECT_FLOAT_EQ(box.Point[0].x, -2.0f);
    EXPECT_FLOAT_EQ(box.Point[7].z, 2.0f);
    EXPECT_TRUE(noPositions.Walk().empty());

    // The positions are still there, but the box is made from triangle corners, so without faces
    // they do not count.
    MeshScene noFaces([](SKIVScene&, SKIVMesh& m) { std::free(m.faces.data); m.faces = CKIVData{}; m.numFaces = 0; });
    box = noFaces.scene->GetObjectBoundingBox(0);
    EXPECT_FLOAT_EQ(box.Point[0].y, -2.0f);
    EXPECT_FLOAT_EQ(box.Point[7].y, 2.0f);

    FakeHost host;
    TempDir dir;
    SceneRecord empty(0, 0, 0, 1, 1);
    ASSERT_TRUE(empty.Write(dir.File("empty.kiv")));
    CScene scene(dir.File("empty.kiv"));
    EXPECT_EQ(scene.NumberOfObjects(), 0);
    const MOXTVec3 centre = scene.GetSceneCentre();
    EXPECT_EQ(std::vector<float>({centre.x, centre.y, centre.z}), std::vector<float>(3, 0.0f));
    const MOXTBOUNDINGBOX_TAG sceneBox = scene.GetSceneBoundingBox();
    // Comparing the raw bytes covers all points of the box at once.
    EXPECT_EQ(Raw(&sceneBox, sizeof(sceneBox)), std::vector<uint8_t>(sizeof(sceneBox), 0));
}

// Checks both halves of the rule that -1 means no mesh: validation sets it, and the scene's
// accessors and the walker accept it.
TEST(SceneMesh, ObjectWithoutMeshHasNoMeshAnywhere)
{
    FakeHost host;
    SceneRecord record(2, 0, 0, 0, 0);
    // Index 5 names no mesh in this small scene. Validation still succeeds, but it changes the
    // record it is given and replaces the index by -1.
    record.scene.nodes[1].objectIndex = 5;
    ASSERT_TRUE(CScene::ValidateKIV(record.scene));
    EXPECT_EQ(record.scene.nodes[1].objectIndex, -1);
    // A scene in that state: the object has no mesh to draw, box or pick.
    TempDir dir;
    record.scene.nodes[1].objectIndex = 1;
    ASSERT_TRUE(record.Write(dir.File("two.kiv")));
    CScene scene(dir.File("two.kiv"));
    // The index is changed after loading, because the accessor gives read-only access and the file
    // was written with a valid index.
    const_cast<SKIVNode*>(scene.GetObjectNode(1))->objectIndex = -1;
    EXPECT_EQ(scene.GetObjectMesh(1), nullptr);
    EXPECT_EQ(scene.GetObjectMeshDefault(1), nullptr);
    EXPECT_EQ(scene.GetObjectMeshRaw(1), nullptr);
    PolyGrabber walk(&scene, 1);
    MOXTVec4 corners[3];
    EXPECT_FALSE(walk.NextPoly(corners));
    // Elements 0 and 5 lie on the diagonal, so a 1 there fits an identity matrix: callers may
    // multiply by the result without first asking whether there is a mesh.
    EXPECT_FLOAT_EQ(scene.GetObjectUnpackMatrix(1).f[0], 1.0f);
    EXPECT_FLOAT_EQ(scene.GetObjectBoneWorldMatrix(1, 0).f[5], 1.0f);
}

// The object's box spans the corners the walker gives, computed with the rule the box
// uses (the first corner taken as it is, a later one where it lies outside): shared
// vertices, strips, an unpack matrix, a vertex of no triangle outside the rest, and a
// NaN coordinate first or later all give the box of the walked corners.
TEST(SceneMesh, BoxesSpanTheWalkedCorners)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        std::function<void(SKIVMesh&)> setup;
    };
    // In the strips case the indices run 6 to 0, so the extremes lie in different strips. The case
    // with an unused vertex stores 0 to 8 but uses 1 to 3, so its box must span x from 1 to 3.
    const Case cases[] = {
        {"shared vertices", [](SKIVMesh& m) { Positions(m, 5); Indices(m, {3, 1, 2, 2, 1, 3, 0, 3, 2}); m.numFaces = 3; }},
        {"strips", [](SKIVMesh& m) { Strips(m, 7, {6, 1, 2, 3, 4, 5, 0}, {1, 2}); }},
        {"unpacked", [](SKIVMesh& m) { Positions(m, 4); Indices(m, {0, 1, 2, 2, 1, 3}); m.numFaces = 2;
                                       // The negative scale turns the order in x around: vertex 3
                                       // becomes the smallest at -9 and vertex 0 the largest.
                                       m.unpackMatrix[0] = -3.0f; m.unpackMatrix[13] = 7.0f; }},
        {"unused vertex outside", [](SKIVMesh& m) { Positions(m, 9); Indices(m, {2, 1, 3}); m.numFaces = 1; }},
        {"NaN first", [nan](SKIVMesh& m) { Positions(m, 4); static_cast<float*>(m.vertex.data)[7] = nan;
                                           // Element 7 is the y of vertex 2, the first corner
                                           // walked. Both bounds start as NaN, and as every
                                           // comparison with NaN is false, no later corner
                                           // replaces them.
                                           Indices(m, {2, 1, 3, 0, 1, 2}); m.numFaces = 2; }},
        {"NaN later", [nan](SKIVMesh& m) { Positions(m, 4); static_cast<float*>(m.vertex.data)[4] = nan;
                                           // Element 4 is the y of vertex 1, the second corner
                                           // walked. It fails both comparisons and is passed over,
                                           // so y spans the other corners, from 0 to 30.
                                           Indices(m, {2, 1, 3, 0, 1, 2}); m.numFaces = 2; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshScene s([&c](SKIVScene&, SKIVMesh& m) { c.setup(m); });
        const auto corners = s.Walk();
        // The bounds below start from corners[0], so an empty walk has to end the test here.
        ASSERT_FALSE(corners.empty());
        std::array<float, 3> lo = corners[0], hi = corners[0];
        for (const auto& p : corners)
            for (int a = 0; a < 3; ++a)
            {
                // The order of the comparison matters: with p[a] on the left, a NaN keeps the old
                // bound. std::min and std::max are avoided since their result with NaN depends on
                // the order of the arguments.
                lo[a] = p[a] < lo[a] ? p[a] : lo[a];
                hi[a] = p[a] > hi[a] ? p[a] : hi[a];
            }
        const MOXTBOUNDINGBOX_TAG box = s.scene->GetObjectBoundingBox(0);
        const float got[2][3] = {{box.Point[0].x, box.Point[0].y, box.Point[0].z},
                                 {box.Point[7].x, box.Point[7].y, box.Point[7].z}};
        for (int a = 0; a < 3; ++a)
        {
            // NaN is not equal to itself, so its presence is compared first and the values only
            // where there is a number. The values must then match exactly, as both sides come from
            // the same corners.
            EXPECT_EQ(std::isnan(got[0][a]), std::isnan(lo[a])) << a;
            EXPECT_EQ(std::isnan(got[1][a]), std::isnan(hi[a])) << a;
            if (!std::isnan(lo[a]))
            {
                EXPECT_EQ(got[0][a], lo[a]) << a;
            }
            if (!std::isnan(hi[a]))
            {
                EXPECT_EQ(got[1][a], hi[a]) << a;
            }
        }
    }
}
