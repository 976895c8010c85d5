// Cameras, lights, frames, nodes, scene values and client data of the scene model.
#include "engine/CScene.h"
#include "engine/KIVUtils.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace scenefixture;

namespace
{

// Writes a generated scene to disk, then opens and loads it, so an edit made by a test passes
// through the file format before CScene sees it. Mesh nodes come first in the node list; in a
// scene with one mesh node, the first light or camera node is therefore node 1.
struct LoadedScene
{
    // Members are destroyed in reverse order, so the scene goes first, while the host and the
    // temporary directory still exist.
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;

    LoadedScene(uint32_t meshNodes, uint32_t lights, uint32_t cameras,
                const std::function<void(SKIVScene&)>& edit = nullptr, const char* options = "cS=2\n")
    {
        SceneRecord record(meshNodes, 1, 0, lights, cameras);
        // The edit has to run before the record is written, since later changes to it would not
        // reach the file.
        if (edit)
            edit(record.scene);
        // ASSERT macros return from the function and do not compile in a constructor, so a failed
        // write is reported here and construction goes on.
        EXPECT_TRUE(record.Write(dir.File("scene.kiv"), options));
        scene = std::make_unique<CScene>(dir.File("scene.kiv"));
        scene->Load();
        // Loading may leave notices behind; clearing them lets a test compare the list with what
        // its own calls caused.
        host.updates.clear();
    }
};

void ExpectVec(const MOXTVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

} // namespace

TEST(SceneFrames, SetCurrentFrameWraps)
{
    struct Case
    {
        uint32_t frames;
        float in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last valid frame is numFrames - 1. With 10 frames, 9.0 is kept, while 9.01 and 100 both
    // go to 0 rather than to a remainder, and -0.5 goes to 9. With one frame or none the result is
    // 0, so a count of zero does not yield -1. NaN also becomes 0.
    const Case cases[] = {
        {10, 9.0f, 9.0f}, {10, 9.01f, 0.0f}, {10, -0.5f, 9.0f}, {10, 4.5f, 4.5f}, {10, 8.99f, 8.99f},
        {10, 100.0f, 0.0f}, {1, 0.0f, 0.0f}, {1, 0.5f, 0.0f}, {1, -3.0f, 0.0f}, {0, -0.5f, 0.0f},
        {0, 3.0f, 0.0f}, {10, nan, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.in));
        LoadedScene s(1, 0, 0, [&c](SKIVScene& k) { k.numFrames = c.frames; });
        s.scene->SetCurrentFrame(c.in);
        EXPECT_FLOAT_EQ(s.scene->GetCurrentFrame(), c.out);
        EXPECT_FLOAT_EQ(s.scene->GetTotalFrames(), static_cast<float>(c.frames));
        // Playback changes the frame through here too: the scene counts it as an edit.
        EXPECT_TRUE(s.scene->GetModified());
        // Braces make this a list holding the single value 8, so exactly one notice is expected in
        // each case, wrapped or not.
        EXPECT_EQ(s.host.updates, std::vector<unsigned>{8});
    }
}

TEST(SceneFrames, AnimatedNodeFollowsTheFrame)
{
    LoadedScene s(1, 0, 0,
                  [](SKIVScene& k)
                  {
                      k.numFrames = 3;
                      SKIVNode& n = k.nodes[0];
                      // The record owns its arrays as malloc memory, so the old one is freed
                      // before the pointer is replaced, and the new one must come from the same
                      // kind of allocation.
                      std::free(n.positions);
                      // Three floats for each of the three frames: x is 0, 10 and 20.
                      n.positions = kivfixture::Floats({0, 0, 0, 10, 0, 0, 20, 0, 0});
                      // Without this flag the array would not be treated as one key per frame.
                      n.animationFlags = MOXTKIVAnimPosition;
                  });
    s.scene->SetCurrentFrame(1.0f);
    EXPECT_FLOAT_EQ(s.scene->GetObjectWorldMatrix(0).f[12], 10.0f);
    // This asks for frame zero while the scene stands at frame 1. The next check repeats the first
    // query to show that the detour did not leave the scene at the wrong frame.
    EXPECT_FLOAT_EQ(s.scene->GetNodeWorldMatrixFrameZero(0).f[12], 0.0f);
    EXPECT_FLOAT_EQ(s.scene->GetObjectWorldMatrix(0).f[12], 10.0f); // back at the current frame
    EXPECT_EQ(s.scene->GetAnimationInterval(), 30u);
}

TEST(SceneCameras, GetAndSetCamera)
{
    LoadedScene s(1, 0, 2,
                  [](SKIVScene& k)
                  {
                      k.numFrames = 2;
                      // One field of view per frame; the presence of this array is what makes the
                      // camera report fovAnimated.
                      k.cameras[1].fovAnimation = kivfixture::Floats({0.5f, 0.6f});
                      // Node 0 is the mesh and nodes 1 and 2 belong to the cameras, so this
                      // animates camera 1 and leaves camera 0 static.
                      k.nodes[2].animationFlags = MOXTKIVAnimPosition;
                      std::free(k.nodes[2].positions);
                      k.nodes[2].positions = kivfixture::Floats({0, 0, 50, 0, 0, 60});
                  });
    SCamera c0 = s.scene->GetCamera(0);
    EXPECT_EQ(c0.number, 0);
    EXPECT_FLOAT_EQ(c0.fov, 0.7f);
    EXPECT_FLOAT_EQ(c0.effectiveFov, 0.7f);
    EXPECT_FLOAT_EQ(c0.nearPlane, 1.0f);
    EXPECT_FLOAT_EQ(c0.farPlane, 1000.0f);
    ExpectVec(c0.position, 0, 0, 100);
    EXPECT_FALSE(c0.fovAnimated);
    EXPECT_FALSE(c0.positionAnimated);
    const SCamera c1 = s.scene->GetCamera(1);
    EXPECT_TRUE(c1.fovAnimated);
    EXPECT_TRUE(c1.positionAnimated);
    EXPECT_EQ(s.scene->GetCameraName(1), "Camera1");
    EXPECT_EQ(s.scene->NumberOfCameras(), 2);

    // A new target and up are not stored; position, fov and clip distances are.
    SCamera changed = c0;
    changed.fov = 1.2f;
    changed.nearPlane = 2.0f;
    changed.farPlane = 20.0f;
    changed.position = MOXTVec3(5, 6, 7);
    changed.target = MOXTVec3(100, 100, 100);
    changed.up = MOXTVec3(1, 0, 0);
    s.scene->SetCamera(0, changed);
    const SCamera after = s.scene->GetCamera(0);
    EXPECT_FLOAT_EQ(after.fov, 1.2f);
    EXPECT_FLOAT_EQ(after.nearPlane, 2.0f);
    EXPECT_FLOAT_EQ(after.farPlane, 20.0f);
    ExpectVec(after.position, 5, 6, 7);
    // The target follows the position by the same offset: moving from (0, 0, 100) to (5, 6, 7)
    // shifts it by (5, 6, -93), whatever target was passed in.
    ExpectVec(after.target, c0.target.x + 5, c0.target.y + 6, c0.target.z - 93);
    ExpectVec(after.up, c0.up.x, c0.up.y, c0.up.z);
    EXPECT_FLOAT_EQ(s.scene->GetCameraWorldMatrix(0).f[14], 7.0f);
    s.scene->SetCameraName(0, "Main");
    EXPECT_EQ(s.scene->GetCameraName(0), "Main");
    // One notice comes from SetCamera and one from SetCameraName; the getters in between send
    // none.
    EXPECT_EQ(s.host.updates, (std::vector<unsigned>{2, 2}));
    EXPECT_TRUE(s.scene->GetModified());
}

TEST(SceneCameras, SaveCurrentViewAsNewCameraKeepsReferencesValid)
{
    // One mesh node, one camera, then two helper nodes: helper 3 is the parent of the mesh
    // node and the camera's target.
    LoadedScene s(1, 0, 1,
                  [](SKIVScene& k)
                  {
                      SKIVNode* nodes = kivfixture::Records<SKIVNode>(4);
                      // A shallow copy hands the names and key arrays of the first two nodes to
                      // the new array. That is why only the old array itself is freed below, not
                      // what its nodes point to.
                      std::memcpy(nodes, k.nodes, 2 * sizeof(SKIVNode));
                      nodes[2] = kivfixture::Node(-1);
                      nodes[2].name = kivfixture::String("Helper2");
                      // The second argument is the parent, so Helper3 hangs under Helper2. This
                      // gives a reference between helpers that must also be renumbered.
                      nodes[3] = kivfixture::Node(-1, 2);
                      nodes[3].name = kivfixture::String("Helper3");
                      kivfixture::StaticPosition(nodes[3], 0, 5, 0);
                      std::free(k.nodes);
                      k.nodes = nodes;
                      // The count must match the new array, and the references set below are valid
                      // only with four nodes.
                      k.numNodes = 4;
                      k.nodes[0].parentIndex = 3;
                      k.cameras[0].targetNodeIndex = 3;
                  });
    s.host.settings->currentCamera.fov = 0.9f;
    s.host.settings->currentCamera.nearPlane = 3.0f;
    s.host.settings->currentCamera.farPlane = 300.0f;
    const MOXTMat4 meshWorld = s.scene->GetObjectWorldMatrix(0);
    // The new camera node goes in at index 2, after the existing camera node, and its target is
    // appended at the end as node 5. Helper2 and Helper3 move from 2 and 3 to 3 and 4, so
    // references to them have to rise by one: the mesh's parent goes from 3 to 4 and Helper3's
    // parent from 2 to 3.
    s.scene->SaveCurrentViewAsNewCamera();
    EXPECT_EQ(s.scene->NumberOfCameras(), 2);
    EXPECT_EQ(s.scene->InternalData_GetTotalNumberOfNodes(), 6);
    EXPECT_EQ(s.scene->InternalData_GetNumberOfHelperNodes(), 3);
    EXPECT_EQ(s.scene->GetCameraName(1), "NewCamera");
    EXPECT_EQ(s.scene->GetNodeName(2), "NewCamera");
    EXPECT_EQ(s.scene->GetNodeName(3), "Helper2");
    EXPECT_EQ(s.scene->GetNodeName(4), "Helper3");
    EXPECT_EQ(s.scene->GetNodeName(5), "NewCameraTarget");
    EXPECT_EQ(s.scene->GetNodeParentIdx(0), 4);
    EXPECT_EQ(s.scene->GetNodeParentIdx(4), 3);
    // Counts the helper that the first camera aims at and the new camera's own target.
    EXPECT_EQ(s.scene->InternalData_GetNumberOfCameraTargetNodes(), 2);
    // An unchanged height shows that the mesh still hangs under the same helper, which sits at y =
    // 5, and not just under some valid index.
    EXPECT_FLOAT_EQ(s.scene->GetObjectWorldMatrix(0).f[13], meshWorld.f[13]);
    const SCamera added = s.scene->GetCamera(1);
    EXPECT_FLOAT_EQ(added.fov, 0.9f);
    EXPECT_FLOAT_EQ(added.nearPlane, 3.0f);
    EXPECT_FLOAT_EQ(added.farPlane, 300.0f);
    ExpectVec(added.position, 3.4f, 302.0f, 508.0f);
    EXPECT_EQ(s.host.updates, std::vector<unsigned>{8});
    EXPECT_TRUE(s.scene->GetModified());
    // The grown scene still saves and reads.
    s.scene->SaveKiv(s.dir.File("grown.kiv"));
    CScene again(s.dir.File("grown.kiv"));
    EXPECT_EQ(again.NumberOfCameras(), 2);
}

TEST(SceneLights, GetAndSetLights)
{
    LoadedScene s(1, 3, 0,
                  [](SKIVScene& k)
                  {
                      k.lights[1].lightType = EKIVLightTypeDirectional;
                      k.lights[2].lightType = EKIVLightTypeSpot;
                      k.lights[2].falloffAngle = 0.5f;
                      // Node 3 belongs to light 2, as the mesh node takes index 0. The rotation
                      // key set below leaves the light pointing down, so it changes the animated
                      // flag but not the direction.
                      k.nodes[3].animationFlags = MOXTKIVAnimRotation;
                      std::free(k.nodes[3].rotations);
                      k.nodes[3].rotations = kivfixture::Floats({0, 0, 0, 1});
                      k.numFrames = 1;
                  });
    const SLight point = s.scene->GetLight(0);
    EXPECT_EQ(point.type, 0);
    EXPECT_FLOAT_EQ(point.position[0], 10.0f);
    EXPECT_FLOAT_EQ(point.position[3], 1.0f);
    // A point light reports a position and a zero direction, a directional light a direction and a
    // zero position, and a spot light both.
    EXPECT_FLOAT_EQ(point.direction[1], 0.0f);
    EXPECT_FALSE(point.animated);
    const SLight directional = s.scene->GetLight(1);
    EXPECT_FLOAT_EQ(directional.position[0], 0.0f);
    EXPECT_FLOAT_EQ(directional.direction[1], -1.0f); // the node's negated Y axis
    const SLight spot = s.scene->GetLight(2);
    EXPECT_FLOAT_EQ(spot.position[0], 30.0f);
    EXPECT_FLOAT_EQ(spot.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(spot.falloffAngle, 0.5f);
    EXPECT_TRUE(spot.animated);

    // Starting from the light as read keeps its type and the values not edited here, since
    // SetLight takes the whole record.
    SLight edited = spot;
    edited.colour[0] = 0.25f;
    edited.quadraticAttenuation = 0.125f;
    edited.position[0] = 1;
    edited.position[1] = 2;
    edited.position[2] = 3;
    edited.direction[0] = 0;
    edited.direction[1] = 0;
    edited.direction[2] = -1;
    s.scene->SetLight(2, edited);
    const SLight back = s.scene->GetLight(2);
    EXPECT_FLOAT_EQ(back.colour[0], 0.25f);
    EXPECT_FLOAT_EQ(back.quadraticAttenuation, 0.125f);
    EXPECT_FLOAT_EQ(back.position[2], 3.0f);
    EXPECT_TRUE(s.scene->GetModified());
    // Colour, direction, position, then the closing notice.
    EXPECT_EQ(s.host.updates, (std::vector<unsigned>{3, 3, 3, 3}));
}

TEST(SceneLights, DirectionFromNothingIsTakenAsOneOneOne)
{
    // The light starts out aimed at node 0, so that the test can also see the target being
    // dropped.
    LoadedScene s(1, 1, 0, [](SKIVScene& k) { k.lights[0].targetNodeIndex = 0; });
    // A length of 1e-7 is too short to normalise, so the direction (1, 1, 1) is used instead.
    s.scene->SetLightDirection(0, 0, 0, 1e-7f);
    const float len = std::sqrt(3.0f);
    // Here 1 / len is about 0.577, which makes q about 0.888 and the other two non-zero parts
    // about 0.325. The key is then (0.888, -0.325, 0, 0.325), which has unit length.
    const float q = std::sqrt((1.0f / len + 1.0f) * 0.5f);
    const float* key = s.scene->GetObjectNode(1)->rotations;
    EXPECT_FLOAT_EQ(key[0], q);
    EXPECT_FLOAT_EQ(key[1], -(1.0f / len) / (2 * q));
    EXPECT_FLOAT_EQ(key[2], 0.0f);
    EXPECT_FLOAT_EQ(key[3], (1.0f / len) / (2 * q));
    // Setting a direction detaches the light from its target node, because a target would
    // otherwise go on deciding where it points.
    EXPECT_EQ(s.scene->InternalData_GetNumberOfLightTargetNodes(), 0);
    EXPECT_EQ(s.host.updates, std::vector<unsigned>{3});
}

TEST(SceneLights, DirectionAndPositionToLightAnObjectWith)
{
    LoadedScene s(4, 2, 0, [](SKIVScene& k) { k.lights[1].lightType = EKIVLightTypeDirectional; });
    const MOXTVec3 fallbackDir(-0.5773502588f, -0.5773502588f, -0.5773502588f);
    // With two lights the valid indices are 0 and 1, so these cover a negative index, the first
    // one past the end and one far beyond it. They get a fixed direction and position instead of
    // an error.
    for (int light : {-1, 2, 100})
    {
        ExpectVec(s.scene->GetLightDirection(light, 0), fallbackDir.x, fallbackDir.y, fallbackDir.z);
        const MOXTVec4 p = s.scene->GetLightPosition(light, 0);
        EXPECT_FLOAT_EQ(p.x, 1000.0f);
        EXPECT_FLOAT_EQ(p.w, 1.0f);
    }
    // A point light points at the object's centre.
    const MOXTVec3 centre = s.scene->GetObjectCentre(3);
    const MOXTVec3 d = s.scene->GetLightDirection(0, 3);
    // The light stands at (10, 20, 30), so the direction runs from there to the object's centre
    // and is then normalised.
    const float dx = centre.x - 10, dy = centre.y - 20, dz = centre.z - 30;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    ExpectVec(d, dx / len, dy / len, dz / len);
    // An invalid object index leads to the same fallback even though the light itself exists.
    ExpectVec(s.scene->GetLightDirection(0, -1), fallbackDir.x, fallbackDir.y, fallbackDir.z);
    // A directional light stands 4 world radii back from the object along its direction.
    const float radius = s.scene->GetBoundingBoxSphereRadiusWorld(3);
    // With a radius of zero the position would equal the centre, and the checks below would not
    // test the distance at all.
    EXPECT_GT(radius, 0.0f);
    const MOXTVec3 dir = s.scene->GetLightDirection(1, 3);
    const MOXTVec4 p = s.scene->GetLightPosition(1, 3);
    EXPECT_NEAR(p.x, centre.x - 4 * radius * dir.x, 1e-4f);
    EXPECT_NEAR(p.y, centre.y - 4 * radius * dir.y, 1e-4f);
    EXPECT_NEAR(p.z, centre.z - 4 * radius * dir.z, 1e-4f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    EXPECT_FLOAT_EQ(s.scene->GetLightPosition(1, -1).x, 1000.0f);
    // A point light keeps its own position whichever object is lit; only the directional light's
    // position is worked out from the object.
    EXPECT_FLOAT_EQ(s.scene->GetLightPosition(0, 3).x, 10.0f);
}

TEST(SceneLights, RotationMatrixHasUnitAxesAndNoTranslation)
{
    // Unequal scales on the light's node would show up in the axis lengths if the rotation matrix
    // did not remove them.
    LoadedScene s(1, 1, 0, [](SKIVScene& k) { kivfixture::StaticScale(k.nodes[1], 2, 3, 4); });
    const MOXTMat4 m = s.scene->GetLightWorldRotationMatrix(0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(std::sqrt(m.f[c] * m.f[c] + m.f[c + 4] * m.f[c + 4] + m.f[c + 8] * m.f[c + 8]), 1.0f, 1e-5f);
    for (int e : {3, 7, 11, 12, 13, 14})
        EXPECT_FLOAT_EQ(m.f[e], 0.0f);
    EXPECT_FLOAT_EQ(m.f[15], 1.0f);
    // The full world matrix still carries the translation that the rotation matrix leaves out.
    EXPECT_FLOAT_EQ(s.scene->GetLightWorldMatrix(0).f[12], 10.0f);
}

TEST(SceneValues, ClientDataIsKeptPerMaterialAndUniform)
{
    LoadedScene s(1, 0, 0);
    SGenericUniform u{};
    u.desc = {SGenericUniformDesc::eVector, SGenericUniformDesc::eFloat, 3, 1};
    u.values[0].f = 1.5f;
    u.values[15].i = -4;
    s.scene->SetClientData(2, 5, u);
    const SGenericUniform* got = s.scene->GetClientData(2, 5);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, &u, sizeof(u)), 0);
    // The order of the two indices matters, so swapping material and uniform finds nothing.
    EXPECT_EQ(s.scene->GetClientData(5, 2), nullptr);
    // The map key holds the material in the upper 16 bits and the uniform in the lower 16: for 2
    // and 5 it is 131072 + 5 = 131077. A uniform index above 65535 would run into the material
    // part.
    EXPECT_EQ(s.scene->GetClientDataMap().count((2u << 16) | 5u), 1u);
    u.values[0].f = 2.5f;
    s.scene->SetClientData(2, 5, u);
    EXPECT_FLOAT_EQ(s.scene->GetClientData(2, 5)->values[0].f, 2.5f);
    // A null pointer is ignored and does not erase the entry; DeleteClientData is the way to
    // remove it.
    s.scene->SetClientData(2, 5, static_cast<const SGenericUniform*>(nullptr));
    EXPECT_FLOAT_EQ(s.scene->GetClientData(2, 5)->values[0].f, 2.5f);
    s.scene->DeleteClientData(2, 5);
    // Deleting an entry that is already gone has no effect.
    s.scene->DeleteClientData(2, 5);
    EXPECT_TRUE(s.scene->GetClientDataMap().empty());
    // Client data does not count as an edit of the scene, so it neither marks the scene modified
    // nor notifies the host.
    EXPECT_FALSE(s.scene->GetModified());
    EXPECT_TRUE(s.host.updates.empty());
}

TEST(SceneValues, CountsNamesUserDataAndBackground)
{
    LoadedScene s(3, 1, 1,
                  [](SKIVScene& k)
                  {
                      // Only node 1 gets a material, which leaves two of the three mesh nodes
                      // without one.
                      k.nodes[1].materialIndex = 0;
                      k.userData = kivfixture::Bytes({'a', 'b', 'c'});
                      k.userDataSize = 3;
                      k.backgroundColour[2] = 0.5f;
                  });
    EXPECT_EQ(s.scene->NumberOfObjects(), 3);
    EXPECT_EQ(s.scene->NumberOfInstancedMeshes(), 1);
    EXPECT_EQ(s.scene->InternalData_GetNumberOfMeshNodesWithoutMaterials(), 2);
    EXPECT_EQ(s.scene->InternalData_GetNumberOfHelperNodes(), 0);
    EXPECT_EQ(s.scene->GetObjectName(2), "Object2");
    EXPECT_EQ(s.scene->GetLightName(0), "Light0");
    EXPECT_EQ(s.scene->GetNodeParentIdx(0), -1);
    EXPECT_EQ(s.scene->GetSceneUserDataSize(), 3u);
    char* copy = s.scene->GetSceneUserDataCopy();
    // The stored data has three bytes and no terminator; the copy adds one, so it can be read as a
    // string.
    EXPECT_STREQ(copy, "abc");
    // The caller owns the copy and must release it with delete[].
    delete[] copy;
    EXPECT_FLOAT_EQ(s.scene->GetBackgroundColour().z, 0.5f);
    s.scene->SetBackgroundColour(MOXTVec3(1, 1, 1));
    EXPECT_EQ(s.host.updates, std::vector<unsigned>{8});
    EXPECT_TRUE(s.scene->GetModified());
    s.scene->FlushCache();
    s.scene->DestroyAndInitCache();
    // After the cache is flushed and set up again, the matrix has to be worked out afresh from the
    // node.
    EXPECT_FLOAT_EQ(s.scene->GetObjectWorldMatrix(0).f[15], 1.0f);
}

// The scene as saved and read back: a node's position keys, and a light's target.
struct SSavedNode
{
    std::vector<float> positions;
    // -1 means a light without a target, so -2 marks a value that was not read.
    int32_t lightTarget = -2;
};

// Looks at the stored keys by saving the scene and reading the file with the plain model reader,
// since the scene's getters return values interpolated at the current frame.
SSavedNode SavedNode(LoadedScene& s, uint32_t node, int light)
{
    const std::string path = s.dir.File("saved.kiv");
    const bool modified = s.scene->GetModified();
    s.scene->SaveKiv(path);
    // Puts back the flag noted before saving, so that a caller can still check whether its own
    // edit marked the scene modified.
    s.scene->RestoreModified(modified);
    CMOXTModelKIV kiv;
    SSavedNode saved;
    // On a failed read or a bad node index the defaults are returned, an empty key list and -2, so
    // the caller's comparison fails instead of reading past the array.
    if (kiv.ReadFromFile(path.c_str()) != 0 || node >= kiv.numNodes)
        return saved;
    if (kiv.nodes[node].positions)
        saved.positions.assign(kiv.nodes[node].positions, kiv.nodes[node].positions + 3 * kiv.numFrames);
    // The sign is tested before the cast, as -1 would otherwise turn into a huge unsigned index.
    // Callers pass -1 when they have no light to look up.
    if (light >= 0 && uint32_t(light) < kiv.numLights)
        saved.lightTarget = kiv.lights[light].targetNodeIndex;
    return saved;
}

// Every edit of one of a camera's or light's values writes the others back as they were read
// at the current frame; what is written back unchanged must leave keys and targets alone.
TEST(SceneCameras, WritingBackWhatAMovingCameraShowsKeepsItsKeys)
{
    LoadedScene s(1, 0, 1,
                  [](SKIVScene& k)
                  {
                      k.numFrames = 2;
                      k.nodes[1].animationFlags = MOXTKIVAnimPosition;
                      std::free(k.nodes[1].positions);
                      k.nodes[1].positions = kivfixture::Floats({0, 0, 50, 5, 0, 50});
                  });
    s.scene->SetCurrentFrame(0.5f);
    // SetCurrentFrame sends a notice of its own, which must not be counted with those of the edit.
    s.host.updates.clear();
    SCamera shown = s.scene->GetCamera(0);
    // Halfway between the keys (0, 0, 50) and (5, 0, 50), a position that is stored in neither of
    // them.
    ExpectVec(shown.position, 2.5f, 0, 50);
    shown.fov = 1.1f;
    s.scene->SetCamera(0, shown);
    // Storing the shown position would have turned the first key into (2.5, 0, 50) and changed the
    // movement.
    EXPECT_EQ(SavedNode(s, 1, -1).positions, (std::vector<float>{0, 0, 50, 5, 0, 50}));
    EXPECT_FLOAT_EQ(s.scene->GetCamera(0).fov, 1.1f);
    EXPECT_TRUE(s.scene->GetModified());
    EXPECT_EQ(s.host.updates, (std::vector<unsigned>{2}));

    // A position of its own still lands in the first key.
    shown.position = MOXTVec3(1, 2, 3);
    s.scene->SetCamera(0, shown);
    // Only the first key takes the new position; the second stays at (5, 0, 50).
    EXPECT_EQ(SavedNode(s, 1, -1).positions, (std::vector<float>{1, 2, 3, 5, 0, 50}));
}

TEST(SceneLights, WritingBackWhatAnAimedMovingLightShowsKeepsItsTargetAndKeys)
{
    // A spot light at node 1, moving, aimed at the mesh node 0.
    LoadedScene s(1, 1, 0,
                  [](SKIVScene& k)
                  {
                      k.numFrames = 2;
                      k.lights[0].lightType = EKIVLightTypeSpot;
                      k.lights[0].targetNodeIndex = 0;
                      k.nodes[1].animationFlags = MOXTKIVAnimPosition;
                      std::free(k.nodes[1].positions);
                      k.nodes[1].positions = kivfixture::Floats({0, 10, 0, 10, 10, 0});
                  });
    s.scene->SetCurrentFrame(0.5f);
    s.host.updates.clear();
    SLight shown = s.scene->GetLight(0);
    // Frame 0.5 lies midway between x = 0 and x = 10.
    EXPECT_FLOAT_EQ(shown.position[0], 5.0f);
    shown.quadraticAttenuation = 0.5f;
    s.scene->SetLight(0, shown);
    const SSavedNode saved = SavedNode(s, 1, 0);
    // SetLight also passes the direction on, and a direction normally cuts the target. It survives
    // here because the direction equals the one the light already shows.
    EXPECT_EQ(saved.lightTarget, 0);
    EXPECT_EQ(saved.positions, (std::vector<float>{0, 10, 0, 10, 10, 0}));
    EXPECT_FLOAT_EQ(s.scene->GetLight(0).quadraticAttenuation, 0.5f);
    EXPECT_TRUE(s.scene->GetModified());
    // Colour, direction, position, closing notice: as many as when they are written.
    EXPECT_EQ(s.host.updates, (std::vector<unsigned>{3, 3, 3, 3}));

    // A direction of its own cuts the light loose from its target, as before.
    s.scene->SetLightDirection(0, 0, 0, -1);
    // This direction differs from the one towards the mesh node, so it is stored and the target
    // index becomes -1.
    EXPECT_EQ(SavedNode(s, 1, 0).lightTarget, -1);
}
