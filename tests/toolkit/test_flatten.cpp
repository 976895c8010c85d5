/*
 * Builds small models in memory, passes them through MOXTModelKIVFlattenToWorldSpace and compares
 * the output model with positions worked out by hand. The helpers allocate channels, Load hands
 * them to a model and calls InitImpl, and a test may then pick a frame with SetFrame before it
 * flattens and reads vertices back through Element. Static, animated and skinned meshes come
 * first, then models spoiled in one way each, which must give a return of 1 and an empty output.
 * Buffers pass to the model together with the records, so a test that frees one must also clear
 * the pointer to it.
 */
#include "toolkit/MOXTFlatten.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTVertexData.h"

#include "support/kiv_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kivfixture;

namespace
{

// Serves two purposes: as the z and w of a quaternion it gives a turn of 2 x 45 = 90 degrees, and
// as two components of a normal it gives unit length, since 0.5 + 0.5 = 1.
const float c_Half = 0.70710678f; // sin and cos of 45 degrees

// An owning channel from its values, exactly count x stride bytes.
CKIVData Channel(EMOXTDataType type, uint32_t components, const std::vector<MOXTVECTOR4f>& values)
{
    CKIVData c;
    c.dataType = type;
    c.numComponents = components;
    // The elements are packed without gaps: three Float components of 4 bytes give a stride of 12.
    c.stride = MOXTModelKIVDataTypeSize(type) * components;
    c.data = std::malloc(values.size() * c.stride);
    // A packed type counts as one component but holds several values. UBYTE4 with one component
    // must write four values here, or the bones after the first would be lost.
    const int count = static_cast<int>(components * MOXTModelKIVDataTypeComponentCount(type));
    for (size_t i = 0; i < values.size(); ++i)
        MOXTVertexWrite(static_cast<uint8_t*>(c.data) + i * c.stride, type, count, &values[i]);
    return c;
}

// The indices are stored in 16 bits, so a value above 65535 would not fit.
CKIVData Indices(const std::vector<uint32_t>& values)
{
    // The fields are set in order: data type, components per element, stride in bytes, buffer. The
    // stride of 2 has to match the step in the loop below.
    CKIVData c = {EMOXTDataTypeUnsignedShort, 1, 2, std::malloc(values.size() * 2)};
    for (size_t i = 0; i < values.size(); ++i)
        MOXTVertexWrite(static_cast<uint8_t*>(c.data) + 2 * i, EMOXTDataTypeUnsignedShort, values[i]);
    return c;
}

MOXTVECTOR4f Element(const CKIVData& c, uint32_t i)
{
    MOXTVECTOR4f v;
    // The read takes the number of components as the channel states it, so a packed element is
    // asked for as one unit, unlike the write in Channel, which counts single values.
    MOXTVertexRead(&v, static_cast<const uint8_t*>(c.data) + static_cast<size_t>(i) * c.stride, c.dataType,
                   static_cast<int>(c.numComponents));
    return v;
}

// Leaves w out of the comparison. The default tolerance suits Float data; callers that start from
// packed data pass a wider one.
void ExpectXYZ(const MOXTVECTOR4f& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A triangle mesh over three vertices with Float positions.
SKIVMesh Triangle(const std::vector<MOXTVECTOR4f>& positions)
{
    SKIVMesh m = Mesh();
    // The count follows the positions given, while the one face names vertices 0 to 2. A fourth
    // position therefore becomes a vertex that no triangle uses, which the skinning test relies
    // on.
    m.numVertices = static_cast<uint32_t>(positions.size());
    m.numFaces = 1;
    m.faces = Indices({0, 1, 2});
    m.vertex = Channel(EMOXTDataTypeFloat, 3, positions);
    return m;
}

// Makes the model own the given records and builds its caches.
void Load(CMOXTModelKIV& model, std::vector<SKIVNode> nodes, uint32_t numMeshNodes,
          std::vector<SKIVMesh> meshes, uint32_t numFrames = 0)
{
    // Empties the model first, so Load also works on one that already holds data. Anything a test
    // adds beyond nodes and meshes has to be set after this call, or it is released here.
    model.Destroy();
    model.numFrames = numFrames;
    model.fps = 30;
    model.numNodes = static_cast<uint32_t>(nodes.size());
    model.numMeshNodes = numMeshNodes;
    model.nodes = Records<SKIVNode>(model.numNodes);
    // The records are copied with their pointers, not with the data behind them. From here on the
    // model owns those buffers and the caller must not load the same ones into a second model.
    for (size_t i = 0; i < nodes.size(); ++i)
        model.nodes[i] = nodes[i];
    model.numMeshes = static_cast<uint32_t>(meshes.size());
    model.meshes = Records<SKIVMesh>(model.numMeshes);
    for (size_t i = 0; i < meshes.size(); ++i)
        model.meshes[i] = meshes[i];
    // Comes last because the caches are built from the nodes and meshes as they stand now. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(model.InitImpl(), 0);
}

bool Empty(const CMOXTModelKIV& m)
{
    // Tests the pointers as well as the counts, so an output that reset its counts but kept an old
    // array would not pass as empty.
    return !m.IsLoaded() && m.numNodes == 0 && !m.nodes && m.numMeshes == 0 && !m.meshes && !m.materials;
}

// ---- Static meshes -----------------------------------------------------------------------

// Node 0: the mesh, moved by (0, 0, 5) under node 2, which turns a quarter about Z;
// node 1: a light, child of node 2 as well.
void Hierarchy(CMOXTModelKIV& model)
{
    // The parent index 2 is higher than the child's own index, so the flattening can't count on
    // parents coming before their children.
    SKIVNode meshNode = Node(0, 2);
    StaticPosition(meshNode, 0, 0, 5);
    meshNode.name = String("mesh");
    // The object index 0 is the same as for the mesh node, but here it selects the first light:
    // only the first numMeshNodes nodes refer to meshes.
    SKIVNode light = Node(0, 2);
    StaticPosition(light, 1, 2, 3);
    SKIVNode parent = Node(-1);
    StaticRotation(parent, 0, 0, c_Half, c_Half);
    Load(model, {meshNode, light, parent}, 1, {Triangle({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}})});
    // Lights, materials and textures are attached after Load, whose opening Destroy would have
    // released them.
    model.numLights = 1;
    model.lights = Records<SKIVLight>(1);
    model.lights[0].colour[1] = 0.5f;
    model.numMaterials = 1;
    model.materials = Records<SKIVMaterial>(1);
    model.materials[0] = Material();
    model.materials[0].name = String("stone");
    model.numTextures = 1;
    model.textures = Records<SKIVTexture>(1);
    model.textures[0].name = String("stone.png");
    model.backgroundColour[2] = 0.25f;
    model.flags = 0;
}

TEST(Flatten, StaticHierarchyBakesWorldPositions)
{
    CMOXTModelKIV in, out;
    Hierarchy(in);
    // ASSERT instead of EXPECT, because the checks below read through the output's arrays, which
    // are null after a refusal.
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    ASSERT_TRUE(out.IsLoaded());
    EXPECT_EQ(out.numFrames, 0u);
    EXPECT_EQ(out.numNodes, 3u);
    EXPECT_EQ(out.numMeshNodes, 1u);
    EXPECT_EQ(out.numMeshes, 1u);
    EXPECT_EQ(out.backgroundColour[2], 0.25f);

    // The quarter turn maps (x, y, z) to (y, -x, z); the translation applies first.
    const SKIVMesh& m = out.meshes[0];
    EXPECT_EQ(m.vertex.dataType, EMOXTDataTypeFloat);
    EXPECT_EQ(m.vertex.stride, 12u);
    // Vertex 0 starts at (1, 0, 0), the translation makes it (1, 0, 5), and the turn then gives
    // (0, -1, 5). Turning first would give the same result for this vertex only because both act
    // on the Z axis.
    ExpectXYZ(Element(m.vertex, 0), 0, -1, 5);
    ExpectXYZ(Element(m.vertex, 1), 1, 0, 5);
    ExpectXYZ(Element(m.vertex, 2), 0, 0, 6);

    // The vertices already hold world positions, so the mesh node must end up without parent or
    // tracks. A transform left on it would be applied a second time.
    const SKIVNode& node = out.nodes[0];
    EXPECT_STREQ(node.name, "mesh");
    EXPECT_EQ(node.parentIndex, -1);
    EXPECT_EQ(node.animationFlags, 0u);
    EXPECT_EQ(node.objectIndex, 0);
    EXPECT_EQ(node.positions, nullptr);
    EXPECT_EQ(node.rotations, nullptr);
    EXPECT_EQ(node.scales, nullptr);
    EXPECT_EQ(node.matrices, nullptr);

    // The light keeps its world placement as one matrix key.
    for (uint32_t r = 1; r < 3; ++r)
    {
        // With its parent cut off, the node's matrix has to contain the whole chain of transforms
        // by itself.
        EXPECT_EQ(out.nodes[r].parentIndex, -1);
        ASSERT_NE(out.nodes[r].matrices, nullptr);
        EXPECT_EQ(out.nodes[r].positions, nullptr);
        EXPECT_EQ(out.nodes[r].rotations, nullptr);
    }
    const MOXTVec4 before = in.GetLightPosition(0);
    const MOXTVec4 after = out.GetLightPosition(0);
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
    // The comparison with the input alone would pass if both models were wrong in the same way, so
    // one value is fixed by hand: the light at (1, 2, 3) turns to (2, -1, 3).
    EXPECT_NEAR(after.x, 2.0f, 1e-5f);
    EXPECT_EQ(out.lights[0].colour[1], 0.5f);
    EXPECT_STREQ(out.materials[0].name, "stone");
    // Different pointers show that the name was duplicated. A shared string would be released by
    // both models.
    EXPECT_NE(out.materials[0].name, in.materials[0].name);
    EXPECT_STREQ(out.textures[0].name, "stone.png");
}

TEST(Flatten, AnimatedModelBakesTheCurrentFrame)
{
    CMOXTModelKIV in, out;
    SKIVNode meshNode = Node(0);
    meshNode.animationFlags = MOXTKIVAnimPosition;
    // One x, y, z triple per frame, so the three frames stand at x = 0, 10 and 20.
    meshNode.positions = Floats({0, 0, 0, 10, 0, 0, 20, 0, 0});
    Load(in, {meshNode}, 1, {Triangle({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}})}, 3);
    in.SetFrame(1.5f);
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    // Frame 1.5 lies halfway between 10 and 20, so the node is at x = 15 and the vertex at x = 1
    // ends at 16. Rounding to a whole frame would give 11 or 21.
    ExpectXYZ(Element(out.meshes[0].vertex, 0), 16, 0, 0);
    // The output is one frozen pose, so neither frames nor animation flags may remain.
    EXPECT_EQ(out.numFrames, 0u);
    EXPECT_EQ(out.nodes[0].animationFlags, 0u);
    EXPECT_EQ(out.nodes[0].positions, nullptr);
}

TEST(Flatten, FrameZeroUsesTheFrameZeroCache)
{
    CMOXTModelKIV in, out;
    SKIVNode meshNode = Node(0);
    StaticPosition(meshNode, 1, 0, 0);
    Load(in, {meshNode}, 1, {Triangle({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}})});
    // An edit without FlushCache: frame 0 still answers from the cache built before.
    in.nodes[0].positions[0] = 7.0f;
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    // The cached matrix still holds x = 1. A result of 7 would mean that the matrix was computed
    // again from the edited track.
    ExpectXYZ(Element(out.meshes[0].vertex, 0), 1, 0, 0);
}

TEST(Flatten, DirectionsUseTheInverseTransposeAndStayUnitLength)
{
    CMOXTModelKIV in, out;
    SKIVNode meshNode = Node(0);
    // The scale must be uneven: with equal factors the matrix and its inverse transpose give the
    // same direction after normalising, and the test could not tell them apart.
    StaticScale(meshNode, 2, 1, 1);
    SKIVMesh mesh = Triangle({{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    const std::vector<MOXTVECTOR4f> normals = {{c_Half, c_Half, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    mesh.normals = Channel(EMOXTDataTypeFloat, 3, normals);
    // The same directions are given in three storage formats, so one set of expected values covers
    // the conversion of each to Float.
    mesh.tangents = Channel(EMOXTDataTypeShortNorm, 3, normals);
    // Packed normals keep all three values when they become Float.
    mesh.binormals = Channel(EMOXTDataTypeDEC3N, 1, normals);
    Load(in, {meshNode}, 1, {mesh});
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);

    const SKIVMesh& m = out.meshes[0];
    // Positions use the matrix itself, so x doubles from 1 to 2.
    ExpectXYZ(Element(m.vertex, 0), 2, 1, 0);
    // The inverse transpose halves x, so (1, 1, 0) becomes (0.5, 1, 0), or about (0.447, 0.894, 0)
    // at unit length. Using the matrix itself would swap the two values.
    const float a = 1.0f / std::sqrt(1.25f); // (0.5, 1, 0) normalised
    for (const CKIVData* c : {&m.normals, &m.tangents, &m.binormals})
    {
        EXPECT_EQ(c->dataType, EMOXTDataTypeFloat);
        EXPECT_EQ(c->numComponents, 3u);
        EXPECT_EQ(c->stride, 12u);
        // The packed channels hold rounded values, hence 2e-3 in place of the default 1e-5.
        ExpectXYZ(Element(*c, 0), 0.5f * a, a, 0, 2e-3f);
        ExpectXYZ(Element(*c, 1), 0, 0, 1, 2e-3f);
        ExpectXYZ(Element(*c, 2), 1, 0, 0, 2e-3f);
    }
}

// ---- Skinned meshes ------------------------------------------------------------------------

// Node 0 the mesh at rest; nodes 1 and 2 bones. Bone 1 moves from the origin at frame 0
// to (1, 0, 0) at frame 1; bone 2 stays.
std::vector<SKIVNode> Bones()
{
    // The mesh node stays first because Load is told that there is one mesh node. The bones carry
    // object index -1 and serve only as transforms.
    SKIVNode meshNode = Node(0);
    SKIVNode moving = Node(-1);
    moving.animationFlags = MOXTKIVAnimPosition;
    // Bone 1 sits at the origin in frame 0, so the shift it gives the vertices at frame 1 is
    // exactly (1, 0, 0).
    moving.positions = Floats({0, 0, 0, 1, 0, 0});
    SKIVNode still = Node(-1);
    return {meshNode, moving, still};
}

// Loads the mesh with Bones() over two frames, in one batch skinned by both bones.
void LoadSkinnedByBothBones(CMOXTModelKIV& in, SKIVMesh mesh)
{
    mesh.batchCount = 1;
    mesh.batchBoneMax = 2;
    // These are node indices, while the vertices store positions in this list: bone index 0 means
    // node 1, the moving bone, and bone index 1 means node 2.
    mesh.batchBones = Ints({1, 2});
    mesh.batchBoneCounts = Ints({2});
    // Offsets count triangles, so the single batch starts at triangle 0 and covers the whole mesh.
    mesh.batchOffsets = UInts({0});
    Load(in, Bones(), 1, {mesh}, 2);
}

// The two channels point to buffers that the model takes over once a case is loaded, so a case can
// be loaded only once.
struct SSkinCase
{
    const char* name;
    CKIVData indices;
    CKIVData weights;
    MOXTVECTOR4f want0; // vertex 0 at (0, 0, 0)
    MOXTVECTOR4f want1; // vertex 1 at (0, 2, 0)
};

TEST(FlattenSkinned, BonesDeformTheVertices)
{
    // Vertex 0 follows the moving bone alone, vertex 1 both bones half each; vertex 3
    // is named by no triangle and keeps its place.
    const SSkinCase cases[] = {
        {"Float bone data",
         Channel(EMOXTDataTypeFloat, 2, {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}),
         Channel(EMOXTDataTypeFloat, 2, {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}),
         {1, 0, 0, 0},
         {0.5f, 2, 0, 0}},
        // Four bones packed in one unit: every one of them counts.
        {"UBYTE4 indices",
         Channel(EMOXTDataTypeUBYTE4, 1, {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}),
         Channel(EMOXTDataTypeFloat, 4, {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}),
         {1, 0, 0, 0},
         {0.5f, 2, 0, 0}},
    };
    for (const SSkinCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        CMOXTModelKIV in, out;
        SKIVMesh mesh = Triangle({{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {5, 5, 5, 0}});
        mesh.normals =
            Channel(EMOXTDataTypeFloat, 3, {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}});
        mesh.boneIndices = k.indices;
        mesh.boneWeights = k.weights;
        LoadSkinnedByBothBones(in, mesh);
        // At frame 0 the bones would be at rest and the vertices would not move, which would hide
        // a missing skinning step.
        in.SetFrame(1.0f);
        ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
        const SKIVMesh& m = out.meshes[0];
        ExpectXYZ(Element(m.vertex, 0), k.want0.x, k.want0.y, k.want0.z);
        // The moving bone puts vertex 1 at (1, 2, 0) and the still bone leaves it at (0, 2, 0).
        // Half of each gives (0.5, 2, 0).
        ExpectXYZ(Element(m.vertex, 1), k.want1.x, k.want1.y, k.want1.z);
        ExpectXYZ(Element(m.vertex, 2), 0, 0, 2);
        // The weight of this vertex lies fully on the moving bone, so a pass over all vertices
        // instead of over the triangles would give (6, 5, 5).
        ExpectXYZ(Element(m.vertex, 3), 5, 5, 5);
        // The bone only translates, and a translation must not change a direction.
        ExpectXYZ(Element(m.normals, 0), 0, 0, 1);
        // Bone data left in the output would deform the baked vertices once more.
        EXPECT_EQ(m.batchCount, 0u);
        EXPECT_EQ(m.batchBones, nullptr);
        EXPECT_EQ(m.batchOffsets, nullptr);
        EXPECT_EQ(m.boneIndices.numComponents, 0u);
        EXPECT_EQ(m.boneIndices.data, nullptr);
        EXPECT_EQ(m.boneWeights.data, nullptr);
        // Unlike the batch arrays, this number is carried over.
        EXPECT_EQ(m.batchBoneMax, 2u);
        // Element 12 is the x translation. It would be 0 if the flattening had left the input at
        // frame 0.
        EXPECT_EQ(in.GetWorldMatrix(in.nodes[1]).f[12], 1.0f); // the input's time is kept
    }
}

TEST(FlattenSkinned, StripBatchesContinueThroughTheStrips)
{
    // Strip 0 (two triangles over vertices 0-3) belongs to batch 0, skinned by the
    // moving bone; strip 1 (one triangle over vertices 4-6) to batch 1, skinned by the
    // still bone.
    CMOXTModelKIV in, out;
    SKIVMesh mesh = Mesh();
    mesh.numVertices = 7;
    mesh.numFaces = 3;
    mesh.numStrips = 2;
    // Strip lengths count triangles, and a strip of n triangles takes n + 2 indices: 4 for the
    // first and 3 for the second, which makes the 7 below.
    mesh.stripLengths = UInts({2, 1});
    mesh.faces = Indices({0, 1, 2, 3, 4, 5, 6});
    std::vector<MOXTVECTOR4f> p, zero;
    for (int i = 0; i < 7; ++i)
    {
        p.push_back({static_cast<float>(i), 0, 0, 0});
        zero.push_back({0, 0, 0, 0});
    }
    mesh.vertex = Channel(EMOXTDataTypeFloat, 3, p);
    // Each vertex uses bone index 0, so the node that moves it depends on its batch alone.
    mesh.boneIndices = Channel(EMOXTDataTypeFloat, 1, zero);
    std::vector<MOXTVECTOR4f> ones(7, MOXTVECTOR4f{1, 0, 0, 0});
    mesh.boneWeights = Channel(EMOXTDataTypeFloat, 1, ones);
    mesh.batchCount = 2;
    mesh.batchBoneMax = 1;
    // With one slot per batch, batch 0 finds node 1 in slot 0 and batch 1 finds node 2 in slot 1.
    mesh.batchBones = Ints({1, 2});
    mesh.batchBoneCounts = Ints({1, 1});
    // Batch 1 begins at triangle 2, the first of strip 1, whose indices start at position 4.
    // Reading the indices as a plain triangle list would look at position 6 instead.
    mesh.batchOffsets = UInts({0, 2});
    Load(in, Bones(), 1, {mesh}, 2);
    in.SetFrame(1.0f);
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    // Vertices 0 to 3 move by 1 and the rest stay, so vertices 3 and 4 both end at x = 4.
    for (uint32_t v = 0; v < 7; ++v)
        ExpectXYZ(Element(out.meshes[0].vertex, v), static_cast<float>(v) + (v < 4 ? 1.0f : 0.0f), 0, 0);
    EXPECT_EQ(out.meshes[0].numStrips, 2u);
}

// ---- Refused models ------------------------------------------------------------------------

struct SRefusal
{
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(CMOXTModelKIV&);
};

// A skinned model that flattens, spoiled one way per case.
void SkinnedModel(CMOXTModelKIV& in)
{
    SKIVMesh mesh = Triangle({{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}});
    // Vertex 2 uses slot 1, the last one its batch has, so the case that writes 2 is just one past
    // the end.
    mesh.boneIndices = Channel(EMOXTDataTypeFloat, 1, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}});
    mesh.boneWeights = Channel(EMOXTDataTypeFloat, 1, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}});
    LoadSkinnedByBothBones(in, mesh);
}

TEST(Flatten, InconsistentModelsAreRefusedWithAnEmptyOutput)
{
    // The first entry is the control: it shows that the base model passes, so each refusal comes
    // from its own change. Several changes go just past a limit, such as node 3 of three nodes,
    // vertex 3 of three vertices, or 3 bones where the maximum is 2.
    const SRefusal cases[] = {
        {"nothing wrong", [](CMOXTModelKIV&) {}},
        {"interleaved mesh",
         [](CMOXTModelKIV& m)
         {
             SKIVMesh& mesh = m.meshes[0];
             // Ownership of the buffer moves to the interleaved pointer, and the null left in
             // vertex.data then reads as offset 0.
             mesh.interleaved = static_cast<uint8_t*>(mesh.vertex.data);
             mesh.vertex.data = nullptr;
             // The bone channels are removed as well, so that their separate buffers can't be the
             // reason for the refusal.
             std::free(mesh.boneIndices.data);
             std::free(mesh.boneWeights.data);
             mesh.boneIndices = mesh.boneWeights = {EMOXTDataTypeFloat, 0, 0, nullptr};
         }},
        {"bone index outside the batch",
         [](CMOXTModelKIV& m) { static_cast<float*>(m.meshes[0].boneIndices.data)[2] = 2.0f; }},
        {"negative bone index",
         [](CMOXTModelKIV& m) { static_cast<float*>(m.meshes[0].boneIndices.data)[0] = -1.0f; }},
        {"NaN bone index",
         [](CMOXTModelKIV& m) { static_cast<float*>(m.meshes[0].boneIndices.data)[0] = NAN; }},
        {"batch bone not a node", [](CMOXTModelKIV& m) { m.meshes[0].batchBones[1] = 3; }},
        {"batch uses more bones than its maximum",
         [](CMOXTModelKIV& m) { m.meshes[0].batchBoneCounts[0] = 3; }},
        {"batch offset past the triangles", [](CMOXTModelKIV& m) { m.meshes[0].batchOffsets[0] = 2; }},
        {"index past the vertices",
         [](CMOXTModelKIV& m) { static_cast<uint16_t*>(m.meshes[0].faces.data)[1] = 3; }},
        {"strip lengths beyond the triangles",
         [](CMOXTModelKIV& m)
         {
             m.meshes[0].numStrips = 1;
             // Three triangles in the strip against one in the mesh.
             m.meshes[0].stripLengths = UInts({3});
         }},
        {"position stride shorter than the element", [](CMOXTModelKIV& m) { m.meshes[0].vertex.stride = 8; }},
        {"positions without data",
         [](CMOXTModelKIV& m)
         {
             std::free(m.meshes[0].vertex.data);
             // Cleared after the free, so the model doesn't release the buffer again.
             m.meshes[0].vertex.data = nullptr;
         }},
        {"mesh node naming no mesh", [](CMOXTModelKIV& m) { m.nodes[0].objectIndex = 1; }},
        {"more mesh nodes than nodes", [](CMOXTModelKIV& m) { m.numMeshNodes = 4; }},
        {"no cache record", [](CMOXTModelKIV& m) { m.DestroyImpl(); }},
    };
    for (const SRefusal& k : cases)
    {
        SCOPED_TRACE(k.name);
        CMOXTModelKIV in, out;
        SkinnedModel(in);
        Hierarchy(out); // whatever the output held goes
        in.SetFrame(1.0f);
        // Copies the plain fields before the spoiling. The arrays behind the pointers are shared,
        // so a change inside a node or mesh can't be undone from this copy.
        SKIVScene saved = in;
        k.spoil(in);
        // The expected result hangs on this text, so it has to change together with the name of
        // the first case.
        const bool valid = std::strcmp(k.name, "nothing wrong") == 0;
        EXPECT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), valid ? 0u : 1u);
        EXPECT_TRUE(valid || Empty(out));
        // Put back what the spoiling changed so the model releases what it owns.
        in.numMeshNodes = saved.numMeshNodes;
        // Written as a constant because the saved copy points to the same node and would show the
        // spoiled value.
        in.nodes[0].objectIndex = 0;
        // The case that called DestroyImpl gets its cache record back here.
        if (!in.IsLoaded())
        {
            ASSERT_EQ(in.InitImpl(), 0);
        }
        SKIVMesh& mesh = in.meshes[0];
        if (mesh.interleaved)
        {
            // Returns the buffer to the channel it came from, so it has one owner again.
            mesh.vertex.data = mesh.interleaved;
            mesh.interleaved = nullptr;
        }
    }
}

TEST(Flatten, SameModelOnBothSidesIsRefusedUntouched)
{
    CMOXTModelKIV model;
    Hierarchy(model);
    // Emptying the output first would destroy the input, so the call has to notice the shared
    // object before it changes anything.
    EXPECT_EQ(MOXTModelKIVFlattenToWorldSpace(model, model), 1u);
    ASSERT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.numNodes, 3u);
    // The local position is still there; a baked one would be (0, -1, 5).
    ExpectXYZ(Element(model.meshes[0].vertex, 0), 1, 0, 0);
}

TEST(Flatten, EmptyModelGivesAnEmptyLoadedOutput)
{
    CMOXTModelKIV in, out;
    Load(in, {}, 0, {});
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    // Being loaded is what tells a valid model without content from a refused one, as both have
    // zero nodes.
    EXPECT_TRUE(out.IsLoaded());
    EXPECT_EQ(out.numNodes, 0u);
}

TEST(Flatten, CamerasKeepTheirFieldOfViewTrack)
{
    CMOXTModelKIV in, out;
    // No mesh nodes are declared, so node 0 refers to the camera added below. The two frames set
    // the length of the field of view track.
    Load(in, {Node(0)}, 0, {}, 2);
    in.numCameras = 1;
    in.cameras = Records<SKIVCamera>(1);
    in.cameras[0].fov = 0.5f;
    in.cameras[0].targetNodeIndex = -1;
    in.cameras[0].fovAnimation = Floats({0.5f, 0.75f});
    ASSERT_EQ(MOXTModelKIVFlattenToWorldSpace(in, out), 0u);
    ASSERT_EQ(out.numCameras, 1u);
    EXPECT_EQ(out.cameras[0].fov, 0.5f);
    ASSERT_NE(out.cameras[0].fovAnimation, nullptr);
    EXPECT_NE(out.cameras[0].fovAnimation, in.cameras[0].fovAnimation);
    // The last value of the track proves that both frames were copied, not just the current one.
    EXPECT_EQ(out.cameras[0].fovAnimation[1], 0.75f);
}

} // namespace
