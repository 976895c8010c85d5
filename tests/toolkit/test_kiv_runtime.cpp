/*
 * Drives CMOXTModelKIV with hand-built data and checks what it computes at a chosen frame: key
 * lookup, matrices, caching, cameras, lights and skin packing, and also how scenes enter and leave
 * it. Frame tests mostly pass nodes through SetNodes, which gives their heap arrays to the model
 * and ends with InitImpl; SetFrame then selects the time that later getters use. The copy and
 * adoption tests fill a SKIVScene instead and differ in ownership: a copied scene may be freed at
 * once, while an adopted one must stay alive as long as the model uses it.
 */
#include "support/kiv_fixture.h"
#include "support/maths_expect.h"
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kivfixture;

namespace
{

using mathstest::ExpectNear;

const float c_Pi = 3.14159265358979f;

// A model that owns nodes built by the test; numFrames frames.
void SetNodes(CMOXTModelKIV& model, std::vector<SKIVNode> nodes, uint32_t numFrames,
              uint32_t numMeshNodes = 0)
{
    // Releases what an earlier call installed, so one test can refill the same model. Anything set
    // on the model before SetNodes is at risk, which is why lights and cameras are added after it.
    model.Destroy();
    model.numFrames = numFrames;
    model.numNodes = static_cast<uint32_t>(nodes.size());
    model.numMeshNodes = numMeshNodes;
    model.nodes = Records<SKIVNode>(model.numNodes);
    // Only the records are copied; the key arrays behind them now belong to the model, so a built
    // node must not be given to two models or freed by the test.
    for (size_t i = 0; i < nodes.size(); ++i)
        model.nodes[i] = nodes[i];
    // Runs last because it prepares the evaluation state from the counts and nodes set above, and
    // starts the model at frame 0.
    ASSERT_EQ(model.InitImpl(), 0);
}

// Position keys x = 10 * frame for frames 0 .. n-1, as one exact-size array.
SKIVNode PositionTrack(uint32_t n)
{
    SKIVNode node = Node(-1);
    node.animationFlags = MOXTKIVAnimPosition;
    // Exactly n keys of three floats: 48 bytes for n = 4, so reading a key for frame 4 would leave
    // the block.
    node.positions = static_cast<float*>(std::malloc(n * 3 * sizeof(float)));
    for (uint32_t f = 0; f < n; ++f)
    {
        node.positions[3 * f] = 10.0f * f;
        node.positions[3 * f + 1] = -1.0f * f;
        node.positions[3 * f + 2] = 0.0f;
    }
    return node;
}

// Uses the toolkit's own axis-angle conversion, so expected values built from the same quaternion
// hold whichever way the toolkit turns.
MOXTQUATERNIONf AxisAngle(MOXTVECTOR3f axis, float angle)
{
    MOXTQUATERNIONf q;
    MOXTMatrixQuaternionRotationAxisF(q, axis, angle);
    return q;
}

// The closing 1.0f treats p as a point, so the matrix's translation is added; the world matrix
// tests depend on that.
MOXTVECTOR3f Apply(const MOXTMATRIXf& m, MOXTVECTOR3f p)
{
    MOXTVECTOR3f out;
    MOXTTransformArray(&out, &p, 1, &m, 1.0f);
    return out;
}

} // namespace

// Frame numbers map to key index and blend; frames at and past the last key read
// the last key only (the sanitizers catch a read past the exact-size array).
TEST(KIVTime, FrameSelectsKeyAndBlend)
{
    CMOXTModelKIV model;
    SetNodes(model, {PositionTrack(4)}, 4);
    struct Case
    {
        float frame;
        float x;
    };
    // Frame 2.25 is key 2 with blend 0.25: 20 + 0.25 x 10 = 22.5. Frame -0.5 truncates to key 0
    // and extrapolates to -5, whereas -7.25 lies a whole key or more before the start and gives
    // plain key 0.
    const Case cases[] = {
        {0.0f, 0.0f},  {2.25f, 22.5f}, {1.0f, 10.0f},  {-0.5f, -5.0f}, // index 0, blend -0.5
        {3.0f, 30.0f}, {3.5f, 30.0f},  {10.0f, 30.0f}, {-7.25f, 0.0f},
    };
    for (const Case& c : cases)
    {
        model.SetFrame(c.frame);
        EXPECT_FLOAT_EQ(model.GetTranslation(model.nodes[0]).x, c.x) << "frame " << c.frame;
    }
}

TEST(KIVTime, SceneWithoutFramesReadsFirstKey)
{
    CMOXTModelKIV model;
    SKIVNode node = PositionTrack(2);
    // The node has two keys but the scene declares zero frames, so 3.7 must fall back to key 0
    // instead of the last key.
    SetNodes(model, {node}, 0);
    model.SetFrame(3.7f);
    EXPECT_EQ(model.GetTranslation(model.nodes[0]).x, 0.0f);
    // The cache is still keyed by 3.7: the answer is the frame-0 world matrix.
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 0.0f);
}

TEST(KIVKeys, IndexArrayHoldsFloatOffsets)
{
    CMOXTModelKIV model;
    SKIVNode node = Node(-1);
    node.animationFlags = MOXTKIVAnimPosition;
    node.positions = Floats({1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0});
    node.positionIndices = UInts({0, 3, 3, 9}); // frames 1 and 2 share the second key
    SetNodes(model, {node}, 4);
    const float expected[] = {1, 2, 2, 4};
    for (int f = 0; f < 4; ++f)
    {
        model.SetFrame(static_cast<float>(f));
        EXPECT_EQ(model.GetTranslation(model.nodes[0]).x, expected[f]) << f;
    }
    // Blends the keys of frames 2 and 3, at offsets 3 and 9: 2 + 0.5 x (4 - 2) = 3. Taking the
    // next key in storage, at offset 6, would give 2.5.
    model.SetFrame(2.5f);
    EXPECT_FLOAT_EQ(model.GetTranslation(model.nodes[0]).x, 3.0f);
}

TEST(KIVKeys, StaticKeysAndMissingChannels)
{
    CMOXTModelKIV model;
    SKIVNode node = Node(-1);
    StaticPosition(node, 5, 6, 7);
    SKIVNode bare = Node(-1);
    SetNodes(model, {node, bare}, 3);
    // A fractional frame must not blend a static position, which has no following key.
    model.SetFrame(1.5f);
    const MOXTVec3 p = model.GetTranslation(model.nodes[0]);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.z, 7.0f);

    // Without position keys, the overload that fills an argument leaves it alone, while the one
    // returning a value gives zero. Callers of the first must initialise their vector.
    MOXTVECTOR3f untouched = {9, 9, 9};
    model.GetTranslation(untouched, model.nodes[1]);
    EXPECT_EQ(untouched.x, 9.0f);
    EXPECT_EQ(model.GetTranslation(model.nodes[1]).x, 0.0f);
    MOXTMATRIXf id;
    MOXTMatrixIdentityF(id);
    // A tolerance of 0 demands an exact identity for each of these matrices.
    ExpectNear(model.GetWorldMatrix(model.nodes[1]), id, 0.0f);
    ExpectNear(model.GetRotationMatrix(model.nodes[1]), id, 0.0f);
    ExpectNear(model.GetScalingMatrix(model.nodes[1]), id, 0.0f);
    ExpectNear(model.GetTranslationMatrix(model.nodes[1]), id, 0.0f);
    MOXTMATRIXf t;
    model.GetTransformationMatrix(t, model.nodes[1]);
    ExpectNear(t, id, 0.0f);
}

TEST(KIVKeys, RotationSlerpsAndScaleUsesFirstThreeFloats)
{
    CMOXTModelKIV model;
    SKIVNode node = Node(-1);
    const MOXTQUATERNIONf q90 = AxisAngle({0, 0, 1}, c_Pi / 2);
    node.animationFlags = MOXTKIVAnimRotation | MOXTKIVAnimScale;
    // Two keys, identity and a quarter turn about z; halfway between them is an eighth of a turn,
    // the c_Pi / 4 expected below.
    node.rotations = Floats({0, 0, 0, 1, q90.x, q90.y, q90.z, q90.w});
    // The four trailing floats of each scale key are carried but never used.
    node.scales = Floats({1, 1, 1, 99, 99, 99, 99, 3, 5, 7, -99, -99, -99, -99});
    SetNodes(model, {node}, 2);
    model.SetFrame(0.5f);

    MOXTMATRIXf expected;
    MOXTMatrixRotationZF(expected, c_Pi / 4);
    ExpectNear(model.GetRotationMatrix(model.nodes[0]), expected);

    const MOXTMat4 s = model.GetScalingMatrix(model.nodes[0]);
    EXPECT_FLOAT_EQ(s.f[0], 2.0f);
    EXPECT_FLOAT_EQ(s.f[5], 3.0f);
    EXPECT_FLOAT_EQ(s.f[10], 4.0f);
    EXPECT_EQ(s.f[15], 1.0f);
}

// Local transform order: scale, then rotation, then translation.
TEST(KIVWorld, LocalTransformOrder)
{
    CMOXTModelKIV model;
    SKIVNode node = Node(-1);
    StaticScale(node, 2, 2, 2);
    const MOXTQUATERNIONf q = AxisAngle({0, 0, 1}, c_Pi / 2);
    StaticRotation(node, q.x, q.y, q.z, q.w);
    StaticPosition(node, 10, 0, 0);
    SetNodes(model, {node}, 0);

    // Traced by hand: (1,0,0) scales to (2,0,0), a quarter turn takes it to (0,±2,0), and the
    // translation ends at x = 10. The sign of y depends on the rotation convention, hence the fabs
    // check.
    const MOXTVECTOR3f p = Apply(model.GetWorldMatrix(model.nodes[0]), {1, 0, 0});
    MOXTMATRIXf r;
    MOXTMatrixRotationQuaternionF(r, q);
    const MOXTVECTOR3f rotated = Apply(r, {2, 0, 0});
    EXPECT_NEAR(p.x, rotated.x + 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, rotated.y, 1e-5f);
    EXPECT_NEAR(std::fabs(p.y), 2.0f, 1e-5f); // rotated by a quarter turn, not translated then scaled
}

TEST(KIVWorld, ParentChainAppliesChildFirst)
{
    CMOXTModelKIV model;
    SKIVNode parent = Node(-1);
    const MOXTQUATERNIONf q = AxisAngle({0, 0, 1}, c_Pi / 2);
    StaticRotation(parent, q.x, q.y, q.z, q.w);
    StaticPosition(parent, 0, 5, 0);
    // The second argument is the parent's index in the node array, so the order given to SetNodes
    // must match.
    SKIVNode child = Node(-1, 0);
    StaticPosition(child, 1, 0, 0);
    SKIVNode grandchild = Node(-1, 1);
    StaticPosition(grandchild, 0, 0, 2);
    SetNodes(model, {parent, child, grandchild}, 0);

    MOXTMATRIXf pw, cl, expected;
    model.GetWorldMatrixNoCache(pw, model.nodes[0]);
    model.GetTranslationMatrix(cl, model.nodes[1]);
    // Local matrix on the left, parent's world matrix on the right. The zero tolerance requires
    // the model to form this same product.
    MOXTMatrixMultiplyF(expected, cl, pw);
    ExpectNear(model.GetWorldMatrixNoCache(model.nodes[1]), expected, 0.0f);

    const MOXTVECTOR3f origin = Apply(model.GetWorldMatrix(model.nodes[2]), {0, 0, 0});
    MOXTMATRIXf r;
    MOXTMatrixRotationQuaternionF(r, q);
    // The grandchild's origin is (0,0,2) in its parent and (1,0,2) in the root's space, where the
    // root's rotation and then its shift of 5 along y apply.
    const MOXTVECTOR3f arm = Apply(r, {1, 0, 2});
    EXPECT_NEAR(origin.x, arm.x, 1e-5f);
    EXPECT_NEAR(origin.y, arm.y + 5.0f, 1e-5f);
    EXPECT_NEAR(origin.z, arm.z, 1e-5f);
}

TEST(KIVWorld, MatrixKeysOverrideAndAreNotInterpolated)
{
    CMOXTModelKIV model;
    SKIVNode node = Node(-1);
    StaticPosition(node, 100, 100, 100);
    // Both flags are set on purpose: the matrix track must win, and the 100s in the position must
    // not show up in the result.
    node.animationFlags = MOXTKIVAnimMatrix | MOXTKIVAnimPosition;
    node.matrices = static_cast<float*>(std::malloc(4 * 16 * sizeof(float)));
    for (int f = 0; f < 4; ++f)
    {
        MOXTMATRIXf t;
        MOXTMatrixTranslationF(t, static_cast<float>(f), 0, 0);
        std::memcpy(node.matrices + 16 * f, t.f, sizeof(t.f));
    }
    SetNodes(model, {node}, 4);
    model.SetFrame(2.0f);
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 2.0f);
    // With blending, 2.9 would give x = 2.9; matrix keys instead hold the value of the truncated
    // frame.
    model.SetFrame(2.9f);
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 2.0f);
    model.SetFrame(3.0f);
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 3.0f);
}

TEST(KIVWorld, CachesAreKeyedByFrameUntilFlushed)
{
    CMOXTModelKIV model;
    SetNodes(model, {PositionTrack(3)}, 3);
    SKIVNode& node = model.nodes[0];
    model.SetFrame(1.5f);
    // Key 1 plus half the step to key 2 gives 15. This call also fills the cache entry for frame
    // 1.5 that the next checks rely on.
    EXPECT_FLOAT_EQ(model.GetWorldMatrix(node).f[12], 15.0f);

    // Edit the keys behind the caches' back: both caches keep answering.
    node.positions[0] = 1000.0f;
    node.positions[3] = 1000.0f;
    node.positions[6] = 1000.0f;
    EXPECT_FLOAT_EQ(model.GetWorldMatrix(node).f[12], 15.0f);
    EXPECT_FLOAT_EQ(model.GetWorldMatrixNoCache(node).f[12], 1000.0f);
    // Frame 0 has not been requested since SetNodes, so the old 0 can only come from a frame-0
    // cache filled during InitImpl.
    model.SetFrame(0.0f);
    EXPECT_EQ(model.GetWorldMatrix(node).f[12], 0.0f);

    model.SetFrame(2.0f);
    model.FlushCache(); // back to frame 0 with fresh caches
    EXPECT_EQ(model.GetWorldMatrix(node).f[12], 1000.0f);
    EXPECT_EQ(model.GetTranslation(node).x, 1000.0f);
    // This frame number was cached as 15 before the flush; 1000 shows that the entry was dropped
    // and not matched again.
    model.SetFrame(1.5f);
    EXPECT_EQ(model.GetWorldMatrix(node).f[12], 1000.0f);
}

TEST(KIVWorld, DeepAndCyclicParentChainsEnd)
{
    CMOXTModelKIV model;
    // Deep enough that one stack frame per parent could exhaust the stack, so the walk up the
    // chain has to be iterative.
    const uint32_t depth = 200000;
    std::vector<SKIVNode> chain;
    chain.reserve(depth);
    for (uint32_t i = 0; i < depth; ++i)
    {
        // Node 0 gets parent -1, meaning none, and each later node hangs from the one before it.
        // Every thousandth node shifts x by 1, and 200000 / 1000 gives the 200 expected at the
        // end.
        SKIVNode n = Node(-1, static_cast<int32_t>(i) - 1);
        if (i % 1000 == 0)
            StaticPosition(n, 1, 0, 0);
        chain.push_back(n);
    }
    SetNodes(model, chain, 0);
    EXPECT_FLOAT_EQ(model.GetWorldMatrixNoCache(model.nodes[depth - 1]).f[12], 200.0f);

    // 0 -> 1 -> 2 -> 0: evaluation stops instead of recursing for ever.
    SKIVNode a = Node(-1, 2), b = Node(-1, 0), c = Node(-1, 1), outOfRange = Node(-1, 57);
    StaticPosition(a, 1, 0, 0);
    SetNodes(model, {a, b, c, outOfRange}, 0);
    const MOXTMat4 m = model.GetWorldMatrixNoCache(model.nodes[0]);
    // The value for a cycle is left open; the test asks only that evaluation ends with a finite
    // number. Parent 57 does not exist among four nodes, and that node must still get a usable
    // matrix.
    EXPECT_TRUE(std::isfinite(m.f[12]));
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[3]).f[15], 1.0f);
}

TEST(KIVBones, BoneMatrixAndTimeKept)
{
    CMOXTModelKIV model;
    SKIVNode mesh = Node(0);
    SKIVNode bone = Node(-1);
    bone.animationFlags = MOXTKIVAnimPosition;
    // Key 0 doubles as the rest pose, so the bone matrix at frame 1 carries the difference, 3 - 1
    // = 2 along y.
    bone.positions = Floats({0, 1, 0, 0, 3, 0});
    SetNodes(model, {mesh, bone}, 2, 1);

    model.SetFrame(1.0f);
    const MOXTMat4 b = model.GetBoneWorldMatrix(model.nodes[0], model.nodes[1]);
    EXPECT_FLOAT_EQ(b.f[13], 2.0f); // rest pose (0,1,0) undone, current pose (0,3,0) applied
    EXPECT_FLOAT_EQ(b.f[12], 0.0f);
    // The model is still at frame 1.
    EXPECT_FLOAT_EQ(model.GetTranslation(model.nodes[1]).y, 3.0f);
    // At frame 0.5 the bone is at y = 1 + 0.5 x 2 = 2, and its matrix moves by 2 - 1 = 1. Reading
    // 2 afterwards shows that the blend survives the rest-pose evaluation as well as the key
    // index.
    model.SetFrame(0.5f);
    EXPECT_FLOAT_EQ(model.GetBoneWorldMatrix(model.nodes[0], model.nodes[1]).f[13], 1.0f);
    EXPECT_FLOAT_EQ(model.GetTranslation(model.nodes[1]).y, 2.0f);
}

// Camera n is node numMeshNodes + numLights + n; light n is node numMeshNodes + n.
TEST(KIVCameras, NodeOrderPositionTargetUpAndFov)
{
    CMOXTModelKIV model;
    std::vector<SKIVNode> nodes;
    for (int i = 0; i < 3; ++i)
        nodes.push_back(Node(i)); // mesh nodes
    for (int i = 0; i < 2; ++i)
    {
        SKIVNode light = Node(i);
        StaticPosition(light, 0, 0, static_cast<float>(50 + i));
        nodes.push_back(light);
    }
    SKIVNode cam = Node(0);
    StaticPosition(cam, 1, 2, 3);
    nodes.push_back(cam);
    SKIVNode target = Node(-1);
    StaticPosition(target, 7, 8, 9);
    nodes.push_back(target);
    // The resulting layout is meshes 0 to 2, lights 3 and 4, camera 5 and target 6.
    SetNodes(model, nodes, 3, 3);
    model.numLights = 2;
    model.numCameras = 1;
    model.cameras = Records<SKIVCamera>(1);
    // The animated values take precedence over the fixed 0.5: at frame 1.5 the result is 0.2 + 0.5
    // x (0.6 - 0.2) = 0.4.
    model.cameras[0] = {6, 0.5f, 100.0f, 1.0f, Floats({0.1f, 0.2f, 0.6f})};

    MOXTVECTOR3f pos, tgt, up;
    model.SetFrame(1.5f);
    // GetCamera takes its target from the camera node's own axes, even though a target node
    // exists; GetCameraPos below reads node 6 instead.
    const float fov = model.GetCamera(pos, tgt, up, 0);
    EXPECT_FLOAT_EQ(fov, 0.4f);
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(pos.z, 3.0f);
    EXPECT_EQ(tgt.y, 1.0f); // one unit along the node's -Y
    EXPECT_EQ(up.z, -1.0f); // the node's -Z

    model.SetFrame(2.0f); // last frame: no key after it is read
    MOXTVECTOR3f target2 = {0, 0, 0};
    EXPECT_FLOAT_EQ(model.GetCameraPos(pos, target2, 0), 0.6f);
    EXPECT_EQ(target2.x, 7.0f);
    EXPECT_EQ(target2.z, 9.0f);

    // With no target node the argument keeps its old contents, so the caller has to supply a
    // default.
    model.cameras[0].targetNodeIndex = -1;
    MOXTVECTOR3f keep = {4, 4, 4};
    model.GetCameraPos(pos, keep, 0);
    EXPECT_EQ(keep.x, 4.0f);

    model.GetLight(pos, tgt, 1);
    EXPECT_EQ(pos.z, 51.0f);
    EXPECT_EQ(tgt.y, -1.0f);
    const MOXTVec4 lp = model.GetLightPosition(0);
    EXPECT_EQ(lp.z, 50.0f);
    // Positions carry w = 1 and directions w = 0, so a later matrix translation moves the former
    // but not the latter.
    EXPECT_EQ(lp.w, 1.0f);
    const MOXTVec4 ld = model.GetLightDirection(0);
    EXPECT_EQ(ld.y, -1.0f);
    EXPECT_EQ(ld.w, 0.0f);
}

TEST(KIVCameras, NoMeshNodesTwoLightsPutsCameraAtNodeTwo)
{
    CMOXTModelKIV model;
    SKIVNode l0 = Node(0), l1 = Node(1), cam = Node(0);
    StaticPosition(cam, 0, 0, 42);
    SetNodes(model, {l0, l1, cam}, 0, 0);
    model.numLights = 2;
    model.numCameras = 1;
    model.cameras = Records<SKIVCamera>(1);
    // Without an animation array the stored 0.75 is returned. The camera is node 0 + 2 + 0 = 2, so
    // an index that ignored the lights would find z = 0.
    model.cameras[0] = {-1, 0.75f, 10.0f, 0.1f, nullptr};
    MOXTVECTOR3f pos, tgt, up;
    EXPECT_EQ(model.GetCamera(pos, tgt, up, 0), 0.75f);
    EXPECT_EQ(pos.z, 42.0f);
}

TEST(KIVSkin, IndexAndWeightPacking)
{
    struct Case
    {
        const char* name;
        int numBones;
        int indices[4];
        float weights[4];
        int result;
        uint8_t outIndices[4];
        uint8_t outWeights[4];
    };
    // Weights are multiplied by 255 and truncated, then the shortfall from 255 is handed out one
    // step at a time to the non-zero slots in turn. Two weights of 0.3 give 76 each, 152 in all;
    // the missing 103 steps split 52 and 51, making 128 and 127.
    const Case cases[] = {
        {"two halves", 2, {3, 9}, {0.5f, 0.5f}, 0, {3, 9, 0, 0}, {128, 127, 0, 0}},
        {"overweight clamps", 1, {4}, {1.2f}, 0, {4, 0, 0, 0}, {255, 0, 0, 0}},
        {"thirds", 3, {1, 2, 3}, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}, 0, {1, 2, 3, 0}, {85, 85, 85, 0}},
        {"rounded up in turn", 2, {1, 2}, {0.3f, 0.3f}, 0, {1, 2, 0, 0}, {128, 127, 0, 0}},
        // 127 + 124 = 251: the four missing steps alternate between the two non-zero slots.
        {"zero weight slot skipped", 3, {1, 2, 3}, {0.5f, 0.0f, 0.49f}, 0, {1, 2, 3, 0}, {129, 0, 126, 0}},
        {"negative weight counts as 0", 2, {1, 2}, {-0.5f, 0.5f}, 0, {1, 2, 0, 0}, {0, 255, 0, 0}},
        {"no bones", 0, {}, {}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    CMOXTModelKIV model;
    for (const Case& c : cases)
    {
        // The 77s prove that all four slots are written, including those beyond numBones.
        uint8_t idx[4] = {77, 77, 77, 77}, w[4] = {77, 77, 77, 77};
        ASSERT_EQ(model.CreateSkinIdxWeight(idx, w, c.numBones, c.indices, c.weights), c.result) << c.name;
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(idx[k], c.outIndices[k]) << c.name << " slot " << k;
            EXPECT_EQ(w[k], c.outWeights[k]) << c.name << " slot " << k;
        }
    }
}

TEST(KIVSkin, Failures)
{
    CMOXTModelKIV model;
    uint8_t idx[4], w[4];
    // The bad index is in the second slot, so checking the first alone is not enough; 300 does not
    // fit the byte it would be stored in.
    const int big[] = {1, 300};
    const float half[] = {0.5f, 0.5f};
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.CreateSkinIdxWeight(idx, w, 2, big, half), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many bones (highest index is 255).\n");

    const int negative[] = {-1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.CreateSkinIdxWeight(idx, w, 1, negative, half), 1);
    // Ends the capture so that the next one can start; the message text itself is not compared
    // here.
    testing::internal::GetCapturedStderr();

    const int ok[] = {1, 2};
    // 0.255 and 0.51 both truncate to 0, which leaves no non-zero slot to receive the missing 255
    // steps. The call must report failure, without a message, instead of looping.
    const float tiny[] = {0.001f, 0.002f}; // both truncate to 0
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.CreateSkinIdxWeight(idx, w, 2, ok, tiny), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace
{

// A scene with one of everything, built from exact-size blocks.
void BuildScene(SKIVScene& s)
{
    std::memset(&s, 0, sizeof(s));
    s.numFrames = 3;
    s.fps = 25;
    s.backgroundColour[1] = 0.5f;
    s.numNodes = 2;
    s.numMeshNodes = 1;
    s.nodes = Records<SKIVNode>(2);
    s.nodes[0] = Node(0);
    s.nodes[0].name = String("box");
    s.nodes[0].materialIndex = 0;
    s.nodes[0].animationFlags = MOXTKIVAnimPosition;
    s.nodes[0].positions = Floats({0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
    // The largest offset is in the middle: 9 + 3 = 12 floats are needed. Sizing the copy from the
    // last entry would give 6 floats, and three frames x 3 only 9, both losing the key of frame 1.
    s.nodes[0].positionIndices = UInts({0, 9, 3});
    s.nodes[0].userDataSize = 3;
    s.nodes[0].userData = Bytes({1, 2, 3});
    s.nodes[1] = Node(0);
    StaticPosition(s.nodes[1], 0, 0, 10);

    s.numMeshes = 2;
    s.meshes = Records<SKIVMesh>(2);
    // A separate-channel mesh whose positions are padded to a 16-byte stride.
    SKIVMesh& m = s.meshes[0];
    m = Mesh();
    m.numVertices = 3;
    m.numFaces = 1;
    m.faces = {EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 2})};
    // Three vertices of 16 bytes make 12 floats; the -1 closing each group of four is padding.
    m.vertex = {EMOXTDataTypeFloat, 3, 16, Floats({0, 0, 0, -1, 1, 0, 0, -1, 0, 1, 0, -1})};
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);
    m.uvws[0] = {EMOXTDataTypeFloat, 2, 8, Floats({0, 0, 1, 0, 0, 1})};
    m.batchCount = 1;
    m.batchBoneMax = 2;
    // The array has batchCount x batchBoneMax = 2 entries, although the single batch uses one. The
    // unused -1 has to be copied too.
    m.batchBones = Ints({1, -1});
    m.batchBoneCounts = Ints({1});
    m.batchOffsets = UInts({0});
    m.reserved = 77;
    // An interleaved mesh: position at 0, normal at 12, stride 24.
    SKIVMesh& im = s.meshes[1];
    im = Mesh();
    im.numVertices = 2;
    // Two vertices x 24 bytes = 48 bytes, the twelve floats listed; the normals channel below
    // holds an offset into this block.
    im.interleaved = reinterpret_cast<uint8_t*>(Floats({1, 2, 3, 0, 0, 1, 4, 5, 6, 0, 1, 0}));
    im.vertex = {EMOXTDataTypeFloat, 3, 24, nullptr};
    im.normals = {EMOXTDataTypeFloat, 3, 24, reinterpret_cast<void*>(uintptr_t{12})};
    im.numStrips = 1;
    im.stripLengths = UInts({0});

    s.numCameras = 1;
    s.cameras = Records<SKIVCamera>(1);
    s.cameras[0] = {-1, 1.0f, 50.0f, 0.5f, Floats({1, 2, 3})};
    s.numLights = 1;
    s.lights = Records<SKIVLight>(1);
    s.lights[0].lightType = 2;
    s.lights[0].falloffAngle = 0.3f;
    s.numTextures = 1;
    s.textures = Records<SKIVTexture>(1);
    s.textures[0].name = String("t.mox");
    s.numMaterials = 1;
    s.materials = Records<SKIVMaterial>(1);
    s.materials[0] = Material();
    s.materials[0].name = String("mat");
    s.materials[0].effectFile = String("fx.jex");
    s.materials[0].diffuseTexture = 0;
    s.userDataSize = 4;
    s.userData = Bytes({9, 8, 7, 6});
}

} // namespace

TEST(KIVCopy, DeepCopyIsIndependent)
{
    SKIVScene src;
    BuildScene(src);
    CMOXTModelKIV model;
    ASSERT_EQ(model.CopyFromMemory(src), 0);
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_NE(model.nodes, src.nodes);
    EXPECT_NE(model.nodes[0].name, src.nodes[0].name);
    EXPECT_NE(model.meshes[1].interleaved, src.meshes[1].interleaved);
    // Offsets are copied as they are.
    EXPECT_EQ(model.meshes[1].normals.data, src.meshes[1].normals.data);
    // Freed before the contents are checked, so a pointer still shared with the source would be
    // read after its release.
    MOXTModelKIVFreeScene(src);

    EXPECT_EQ(model.numFrames, 3u);
    EXPECT_EQ(model.fps, 25u);
    EXPECT_EQ(model.numMeshNodes, 1u);
    EXPECT_STREQ(model.nodes[0].name, "box");
    EXPECT_EQ(model.nodes[0].userData[2], 3);
    EXPECT_STREQ(model.materials[0].effectFile, "fx.jex");
    EXPECT_EQ(model.materials[0].effectName, nullptr);
    EXPECT_STREQ(model.textures[0].name, "t.mox");
    EXPECT_EQ(model.cameras[0].fovAnimation[2], 3.0f);
    EXPECT_EQ(model.lights[0].falloffAngle, 0.3f);
    EXPECT_EQ(model.userData[3], 6);
    EXPECT_EQ(model.meshes[0].reserved, 77u);
    EXPECT_EQ(model.meshes[0].batchBones[1], -1);
    EXPECT_EQ(model.meshes[1].stripLengths[0], 0u);

    // The padded channel keeps its stride and the copy holds count x stride bytes,
    // so the last element is reachable at (n - 1) x stride.
    const SKIVMesh& m = model.meshes[0];
    EXPECT_EQ(m.vertex.stride, 16u);
    const float* v = static_cast<const float*>(m.vertex.data);
    // Floats 4 and 9 are the second vertex's x and the third's y; float 11 is the very last
    // padding value, showing that the copy reaches the end of the block.
    EXPECT_EQ(v[4], 1.0f);
    EXPECT_EQ(v[9], 1.0f);
    EXPECT_EQ(v[11], -1.0f);

    // Indexed keys copied up to the largest index plus one key.
    model.SetFrame(1.0f);
    EXPECT_EQ(model.GetTranslation(model.nodes[0]).x, 3.0f);
    model.SetFrame(2.0f);
    EXPECT_EQ(model.GetTranslation(model.nodes[0]).x, 1.0f);
}

TEST(KIVCopy, ChannelCopyAllocatesStrideTimesCount)
{
    // A single short needs only 2 bytes, so ignoring the stored stride would copy 4 bytes and not
    // 12.
    const CKIVData src = {EMOXTDataTypeShort, 1, 6, Floats({1, 2, 3})}; // 3 elements of 6 bytes = 12 bytes
    CKIVData dst = {EMOXTDataTypeFloat, 0, 0, nullptr};
    MOXTModelKIVCopyCKIVData(src, dst, 2, false);
    ASSERT_NE(dst.data, nullptr);
    EXPECT_EQ(dst.stride, 6u);
    EXPECT_EQ(std::memcmp(dst.data, src.data, 12), 0);
    MOXTModelKIVCopyCKIVData(src, dst, 2, true); // frees the old block, shares the pointer
    EXPECT_EQ(dst.data, src.data);
    // One free is enough, because dst now points to the same block.
    std::free(src.data);
}

// A mesh without vertices still has its (empty) interleaved buffer; the copy must
// stay interleaved, or its offsets would later be freed as blocks.
TEST(KIVCopy, InterleavedMeshWithoutVerticesStaysInterleaved)
{
    SKIVScene src;
    std::memset(&src, 0, sizeof(src));
    src.numMeshes = 1;
    src.meshes = Records<SKIVMesh>(1);
    src.meshes[0] = Mesh();
    // A non-null buffer is what marks the channel pointers as offsets. With zero vertices, count x
    // stride is 0, yet the copy must still get a non-null buffer.
    src.meshes[0].interleaved = Bytes({0, 0, 0, 0});
    src.meshes[0].vertex = {EMOXTDataTypeFloat, 3, 12, nullptr};
    // An offset that is no valid block address, so treating it as an owned pointer would fail
    // visibly.
    src.meshes[0].normals = {EMOXTDataTypeFloat, 0, 12, reinterpret_cast<void*>(uintptr_t{0xFFFFFFFCu})};
    {
        CMOXTModelKIV model;
        ASSERT_EQ(model.CopyFromMemory(src), 0);
        EXPECT_NE(model.meshes[0].interleaved, nullptr);
        EXPECT_EQ(model.meshes[0].normals.data, src.meshes[0].normals.data);
    } // Destroy frees the buffer only
    MOXTModelKIVFreeScene(src);
}

TEST(KIVAdopt, AdoptedSceneIsNotFreed)
{
    SKIVScene src;
    BuildScene(src);
    {
        CMOXTModelKIV model;
        ASSERT_EQ(model.ReadFromMemory(src), 0);
        EXPECT_TRUE(model.IsLoaded());
        EXPECT_EQ(model.nodes, src.nodes);
        model.SetFrame(1.0f);
        EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 3.0f);
        // Destroy may only forget an adopted scene. Adopting the same src again below works
        // because its blocks are still intact.
        model.Destroy();
        EXPECT_EQ(model.nodes, nullptr);
        EXPECT_FALSE(model.IsLoaded());
        ASSERT_EQ(model.ReadFromMemory(src), 0);
    } // destructor: nothing freed either
    EXPECT_STREQ(src.nodes[0].name, "box");
    // The test remains the owner and releases the scene once, after the model is gone.
    MOXTModelKIVFreeScene(src);
}

TEST(KIVLifecycle, InitImplDestroyImplAndDestroy)
{
    CMOXTModelKIV model;
    SetNodes(model, {PositionTrack(3)}, 3);
    model.SetFrame(2.0f);
    // Drops only the runtime state: the nodes stay, so InitImpl can bring the model back without
    // loading them again.
    model.DestroyImpl();
    EXPECT_FALSE(model.IsLoaded());
    ASSERT_EQ(model.InitImpl(), 0);
    EXPECT_EQ(model.GetWorldMatrix(model.nodes[0]).f[12], 0.0f); // back at frame 0
    ASSERT_EQ(model.InitImpl(), 0); // a second InitImpl does not leak the first record
    model.Destroy();
    EXPECT_EQ(model.numNodes, 0u);
    EXPECT_FALSE(model.IsLoaded());
}
