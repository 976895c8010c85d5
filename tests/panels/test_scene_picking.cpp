// Picking without a window: the ray through a pixel of the view meets the nearest
// counter-clockwise triangle beyond the near plane; built-in scenes and small scenes of
// single triangles written for the test.

#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "panels/ScenePicking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace scenefixture;

namespace
{
constexpr int c_size = 200;

// Looking from eye at target, y up, with a field of view of 0.8 radians.
SCamera Camera(const MOXTVec3& eye, const MOXTVec3& target, float nearPlane = 1.0f)
{
    SCamera c;
    c.fov = c.effectiveFov = 0.8f;
    c.nearPlane = nearPlane;
    c.farPlane = 10000.0f;
    c.position = eye;
    c.target = target;
    c.up = MOXTVec3(0.0f, 1.0f, 0.0f);
    return c;
}

struct SOpenScene
{
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;

    explicit SOpenScene(const std::string& builtIn)
    {
        scene = std::make_unique<CScene>(builtIn);
        scene->Load();
    }
    // Mesh node i holds one triangle (0,0,0), (1,0,0), (0,1,0) scaled by i + 1, in the
    // plane z = 0, counter-clockwise as seen from +z.
    SOpenScene(uint32_t meshNodes, const std::function<void(SKIVScene&)>& edit)
    {
        SceneRecord record(meshNodes, 1, 0, 0, 0);
        if (edit)
            edit(record.scene);
        EXPECT_TRUE(record.Write(dir.File("triangles.kiv")));
        scene = std::make_unique<CScene>(dir.File("triangles.kiv"));
        scene->Load();
    }
};

// Each face of the box is split into quads, and the face's centre lies on the shared
// diagonal of two triangles: the ray through it must still hit the box.
TEST(ScenePicking, TheCentreOfTheChamferBoxHitsItAndEmptySpaceMisses)
{
    SOpenScene s("__chamferboxt.kiv");
    ASSERT_EQ(s.scene->NumberOfObjects(), 1);
    const MOXTVec3 centre = s.scene->GetSceneCentre();
    for (const MOXTVec3& eye :
         {MOXTVec3(centre.x, centre.y, centre.z + 300.0f), MOXTVec3(centre.x, centre.y, centre.z - 300.0f),
          MOXTVec3(centre.x + 300.0f, centre.y + 100.0f, centre.z)})
    {
        const SCamera cam = Camera(eye, centre);
        SCOPED_TRACE("eye " + std::to_string(eye.x) + " " + std::to_string(eye.y) + " " +
                     std::to_string(eye.z));
        EXPECT_EQ(PickSceneObject(*s.scene, cam, c_size / 2, c_size / 2, c_size, c_size), 0);
        EXPECT_EQ(PickSceneObject(*s.scene, cam, 2, 2, c_size, c_size), -1);
        EXPECT_EQ(PickSceneObject(*s.scene, cam, c_size - 3, c_size / 2, c_size, c_size), -1);
    }
    // A view of no size has no pixel under the cursor.
    EXPECT_EQ(PickSceneObject(*s.scene, Camera(MOXTVec3(0, 0, 300), centre), 0, 0, 0, 0), -1);
}

TEST(ScenePicking, OnlyTheCounterClockwiseSideOfATriangleIsHit)
{
    SOpenScene s(1, nullptr);
    const MOXTVec3 inside(0.25f, 0.25f, 0.0f);
    const SCamera front = Camera(MOXTVec3(0.25f, 0.25f, 10.0f), inside);
    const SCamera back = Camera(MOXTVec3(0.25f, 0.25f, -10.0f), inside);
    EXPECT_EQ(PickSceneObject(*s.scene, front, c_size / 2, c_size / 2, c_size, c_size), 0);
    EXPECT_EQ(PickSceneObject(*s.scene, back, c_size / 2, c_size / 2, c_size, c_size), -1);
    // Through the hypotenuse and through a corner: the front side hits, the back does not.
    for (const MOXTVec3& p : {MOXTVec3(0.5f, 0.5f, 0.0f), MOXTVec3(0.0f, 0.0f, 0.0f)})
    {
        const SCamera onEdgeFront = Camera(MOXTVec3(p.x, p.y, 10.0f), p);
        const SCamera onEdgeBack = Camera(MOXTVec3(p.x, p.y, -10.0f), p);
        EXPECT_EQ(PickSceneObject(*s.scene, onEdgeFront, c_size / 2, c_size / 2, c_size, c_size), 0) << p.x;
        EXPECT_EQ(PickSceneObject(*s.scene, onEdgeBack, c_size / 2, c_size / 2, c_size, c_size), -1) << p.x;
    }
    // Outside the triangle, though inside its flat box's outline: (0.75, 0.75) lies beyond
    // the hypotenuse.
    const SCamera beside = Camera(MOXTVec3(0.75f, 0.75f, 10.0f), MOXTVec3(0.75f, 0.75f, 0.0f));
    EXPECT_EQ(PickSceneObject(*s.scene, beside, c_size / 2, c_size / 2, c_size, c_size), -1);
}

TEST(ScenePicking, HitsCloserThanTheNearPlaneAreIgnored)
{
    SOpenScene s(1, nullptr);
    const MOXTVec3 inside(0.25f, 0.25f, 0.0f);
    EXPECT_EQ(PickSceneObject(*s.scene, Camera(MOXTVec3(0.25f, 0.25f, 3.0f), inside, 2.0f), c_size / 2,
                              c_size / 2, c_size, c_size),
              0);
    EXPECT_EQ(PickSceneObject(*s.scene, Camera(MOXTVec3(0.25f, 0.25f, 3.0f), inside, 4.0f), c_size / 2,
                              c_size / 2, c_size, c_size),
              -1);
}

TEST(ScenePicking, TheNearestObjectWinsAndTheLowerIndexOfEqualOnes)
{
    // Two triangles in the plane z = 0, the second twice the size of the first.
    SOpenScene flat(2, nullptr);
    const struct
    {
        float x, y;
        int expected;
    } flatCases[] = {{0.2f, 0.2f, 0}, {1.2f, 0.2f, 1}, {0.2f, 1.5f, 1}, {2.5f, 2.5f, -1}};
    for (const auto& c : flatCases)
    {
        const SCamera cam = Camera(MOXTVec3(c.x, c.y, 10.0f), MOXTVec3(c.x, c.y, 0.0f));
        EXPECT_EQ(PickSceneObject(*flat.scene, cam, c_size / 2, c_size / 2, c_size, c_size), c.expected)
            << c.x << ", " << c.y;
    }

    // The small triangle moved 5 units toward the camera, then 5 units away from it.
    for (float z : {5.0f, -5.0f})
    {
        SOpenScene raised(2,
                          [z](SKIVScene& k)
                          {
                              float* key = k.nodes[0].positions;
                              ASSERT_NE(key, nullptr);
                              key[2] = z;
                          });
        const SCamera cam = Camera(MOXTVec3(0.2f, 0.2f, 20.0f), MOXTVec3(0.2f, 0.2f, 0.0f));
        EXPECT_EQ(PickSceneObject(*raised.scene, cam, c_size / 2, c_size / 2, c_size, c_size), z > 0 ? 0 : 1)
            << "small triangle at z " << z;
    }
}

TEST(ScenePicking, APixelOffCentreFollowsTheFieldOfView)
{
    // With a field of view of 0.8 the top edge of a 200-pixel view looks tan(0.4) up: a
    // triangle 10 units away is hit 100 pixels above the centre only where it reaches that far.
    SOpenScene s(1, nullptr);
    const float reach = 10.0f * std::tan(0.4f); // about 4.23
    const SCamera cam =
        Camera(MOXTVec3(0.1f, 0.1f - reach * 0.5f, 10.0f), MOXTVec3(0.1f, 0.1f - reach * 0.5f, 0.0f));
    // The centre of the view lies below the triangle (y < 0): no hit.
    EXPECT_EQ(PickSceneObject(*s.scene, cam, c_size / 2, c_size / 2, c_size, c_size), -1);
    // Half way up the view: y = 0.1, inside.
    EXPECT_EQ(PickSceneObject(*s.scene, cam, c_size / 2, c_size / 4, c_size, c_size), 0);
}
} // namespace
