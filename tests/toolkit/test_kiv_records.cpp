/*
 * Checks the record layer under the KIV model: element sizes and strides, the number of key floats
 * a track spans, and which pointers get released. The first two tests call helpers on literal
 * values. The later ones give heap blocks to a channel or a scene, release them, and then expect
 * cleared pointers and counts.
 */
#include "support/kiv_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace kivfixture;

TEST(KIVDataType, SizeAndValueTable)
{
    struct Row
    {
        uint32_t type, size, values;
    };
    // Types 0, 19 and 0xFFFFFFFF must yield zero for both size and value count.
    const Row rows[] = {
        {0, 0, 0},  {1, 4, 1},  {2, 4, 1},  {3, 2, 1},  {4, 4, 4},  {5, 4, 4},  {6, 4, 4},
        {7, 4, 4},  {8, 4, 3},  {9, 4, 1},  {10, 1, 1}, {11, 2, 1}, {12, 2, 1}, {13, 1, 1},
        {14, 1, 1}, {15, 1, 1}, {16, 2, 1}, {17, 4, 1}, {18, 4, 4}, {19, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (const Row& r : rows)
    {
        const EMOXTDataType t = static_cast<EMOXTDataType>(r.type);
        EXPECT_EQ(MOXTModelKIVDataTypeSize(t), r.size) << r.type;
        EXPECT_EQ(MOXTModelKIVDataTypeComponentCount(t), r.values) << r.type;
        // Stored stride is 0, so the result must come from type and count: 3 x 2 = 6 for type 3.
        CKIVData c = {t, 3, 0, nullptr};
        EXPECT_EQ(MOXTModelKIVDataStride(c), 3 * r.size) << r.type;
    }
}

TEST(KIVAnimArraySize, IndexedAndPlain)
{
    // Entries are float offsets, so the largest, 9, plus one 3-float key gives 12. Without indices
    // it is 4 frames x 3, and zero frames still count one key.
    const uint32_t indices[] = {0, 3, 3, 9};
    EXPECT_EQ(MOXTModelKIVGetAnimArraySize(indices, 4, 3), 12u);
    EXPECT_EQ(MOXTModelKIVGetAnimArraySize(nullptr, 4, 3), 12u);
    EXPECT_EQ(MOXTModelKIVGetAnimArraySize(indices, 0, 3), 3u);
    // Only the first frame-count entries count, and the largest is not necessarily the last.
    const uint32_t unordered[] = {8, 4, 0, 100};
    EXPECT_EQ(MOXTModelKIVGetAnimArraySize(unordered, 3, 4), 12u);
}

TEST(KIVData, ResetFreesOwnedData)
{
    CKIVData c = {EMOXTDataTypeShort, 2, 4, std::malloc(16)};
    c.Reset();
    EXPECT_EQ(c.dataType, EMOXTDataTypeFloat);
    EXPECT_EQ(c.numComponents, 0u);
    EXPECT_EQ(c.stride, 0u);
    EXPECT_EQ(c.data, nullptr);
    c.Reset(); // nothing left to free
}

// An interleaved mesh's channels hold offsets; freeing the scene must not pass them
// to free (the sanitizers report an invalid free otherwise).
TEST(KIVFreeScene, InterleavedChannelsOwnNothing)
{
    SKIVScene scene;
    std::memset(&scene, 0, sizeof(scene));
    scene.numMeshes = 1;
    scene.meshes = Records<SKIVMesh>(1);
    SKIVMesh& m = scene.meshes[0];
    m = Mesh();
    m.numVertices = 2;
    // Each 32-byte vertex holds position at 0, normal at 12 and UVW at 24.
    m.interleaved = static_cast<uint8_t*>(std::calloc(2, 32));
    // Null here means offset 0, not a missing channel.
    m.vertex = {EMOXTDataTypeFloat, 3, 32, nullptr};
    m.normals = {EMOXTDataTypeFloat, 3, 32, reinterpret_cast<void*>(uintptr_t{12})};
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);
    m.uvws[0] = {EMOXTDataTypeFloat, 2, 32, reinterpret_cast<void*>(uintptr_t{24})};
    // Faces own a real block even when the vertices are interleaved, so this one must be freed.
    m.faces = {EMOXTDataTypeUnsignedShort, 1, 2, std::calloc(3, 2)};
    m.numFaces = 1;

    // The offset reads the 12th byte of the buffer.
    float* base = reinterpret_cast<float*>(m.interleaved);
    base[3] = 7.0f;
    float first;
    std::memcpy(&first, m.interleaved + reinterpret_cast<uintptr_t>(m.normals.data), sizeof(first));
    EXPECT_EQ(first, 7.0f);

    scene.numNodes = 1;
    scene.nodes = Records<SKIVNode>(1);
    scene.nodes[0] = Node(0);
    scene.nodes[0].name = String("mesh");
    StaticPosition(scene.nodes[0], 1, 2, 3);
    scene.numMaterials = 1;
    scene.materials = Records<SKIVMaterial>(1);
    scene.materials[0] = Material();
    scene.materials[0].effectFile = String("a.jex");
    scene.userDataSize = 2;
    scene.userData = Bytes({1, 2});

    MOXTModelKIVFreeScene(scene);
    EXPECT_EQ(scene.meshes, nullptr);
    EXPECT_EQ(scene.numMeshes, 0u);
    EXPECT_EQ(scene.userData, nullptr);
}

TEST(KIVModel, FreshModelOwnsNothing)
{
    CMOXTModelKIV model;
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(model.numNodes, 0u);
    EXPECT_EQ(model.nodes, nullptr);
    model.Destroy();
    EXPECT_FALSE(model.IsLoaded());
}
