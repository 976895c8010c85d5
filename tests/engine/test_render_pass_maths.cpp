/*
 * Compares the RenderPassMaths functions and the CSortObjects ordering with values worked out by
 * hand. The projection and view tests take a coordinate system number: 1 is left-handed, while 0
 * and 2 are right-handed, and 2 maps depth to -1..1 instead of 0..1. Matrices are flat arrays of
 * 16 floats with the translation in elements 12 to 14. The sorting test is the one that needs a
 * scene, which it writes to a temporary directory and opens again.
 */
#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "engine/CSortObjects.h"
#include "engine/RenderPassMaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace scenefixture;
namespace rpm = RenderPassMaths;

namespace
{

// Clip-space depth of a point at eye distance d along the view direction of the system.
float NdcDepth(const MOXTMat4& p, float d, int system)
{
    // Right-handed systems look down -z, the left-handed one down +z.
    const float z = system == 1 ? d : -d;
    // The point lies on the view axis, so x and y are zero and only the elements for z and w
    // contribute.
    const float clipZ = p.f[10] * z + p.f[14];
    const float clipW = p.f[11] * z + p.f[15];
    return clipZ / clipW;
}

TEST(RenderPassMaths, ProjectionPerCoordinateSystem)
{
    const float fov = 1.0f;
    const float aspect = 2.0f;
    const float n = 2.0f;
    const float f = 100.0f;
    // Half of the field of view of 1.0, so fov is the full vertical angle; the aspect ratio enters
    // only the horizontal element 0.
    const float t = std::tan(0.5f);
    struct SCase
    {
        int system;
        float e10, e11, e14, nearDepth, farDepth;
    };
    // For system 0 at distance 2, z is -2 and clip z is 200/98 - 200/98 = 0. At distance 100 it is
    // 10000/98 - 200/98 = 100, and dividing by w = 100 gives 1.
    const SCase cases[] = {
        {0, f / (n - f), -1.0f, n * f / (n - f), 0.0f, 1.0f},
        {1, f / (f - n), 1.0f, n * f / (n - f), 0.0f, 1.0f},
        {2, (n + f) / (n - f), -1.0f, 2 * n * f / (n - f), -1.0f, 1.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.system);
        const MOXTMat4 p = rpm::Projection(c.system, fov, aspect, n, f);
        // Elements not named below must be zero, including 15, because w comes from the eye z
        // through element 11.
        for (int e = 0; e < 16; ++e)
        {
            float expected = 0.0f;
            if (e == 0)
                expected = 1.0f / (aspect * t);
            else if (e == 5)
                expected = 1.0f / t;
            else if (e == 10)
                expected = c.e10;
            else if (e == 11)
                expected = c.e11;
            else if (e == 14)
                expected = c.e14;
            EXPECT_FLOAT_EQ(p.f[e], expected) << "element " << e;
        }
        EXPECT_NEAR(NdcDepth(p, n, c.system), c.nearDepth, 1e-5f);
        EXPECT_NEAR(NdcDepth(p, f, c.system), c.farDepth, 1e-5f);
    }
}

TEST(RenderPassMaths, ViewIsLeftHandedOnlyInSystemOne)
{
    SCamera camera;
    camera.position = MOXTVec3(0, 0, 10);
    camera.target = MOXTVec3(0, 0, 0);
    camera.up = MOXTVec3(0, 1, 0);
    // A point in front of the camera lands on negative eye z right-handed, positive left-handed.
    for (int system : {0, 1, 2})
    {
        const MOXTMat4 v = rpm::View(camera, system);
        // This transforms the world origin, so only the translation element 14 remains; the camera
        // stands 10 units away.
        const float eyeZ = v.f[2] * 0 + v.f[6] * 0 + v.f[10] * 0 + v.f[14];
        EXPECT_NEAR(eyeZ, system == 1 ? 10.0f : -10.0f, 1e-4f) << system;
    }
}

TEST(RenderPassMaths, GridVerticesAndColours)
{
    std::vector<SLineVertex> fine, centre;
    rpm::BuildGrid(22.0f, 0xFF102030u, 0xFF808080u, fine, centre);
    ASSERT_EQ(fine.size(), 180u);
    ASSERT_EQ(centre.size(), 4u);
    // 45 lines from -22 to 22 leave 44 gaps, so the spacing is 44 / 44 = 1. Two directions of 45
    // lines with two vertices each make the 180 fine vertices.
    const float step = 1.0f;
    for (int line = 0; line < 45; ++line)
    {
        const SLineVertex& a = fine[2 * line];
        const SLineVertex& b = fine[2 * line + 1];
        EXPECT_NEAR(a.position[0], -22.0f + step * line, 1e-4f);
        EXPECT_FLOAT_EQ(a.position[2], 22.0f);
        EXPECT_FLOAT_EQ(b.position[2], -22.0f);
        EXPECT_FLOAT_EQ(a.position[0], b.position[0]);
        // The second half of the list, from vertex 90, holds the lines that run along x and step
        // down in z.
        const SLineVertex& c = fine[90 + 2 * line];
        const SLineVertex& d = fine[90 + 2 * line + 1];
        EXPECT_NEAR(c.position[2], 22.0f - step * line, 1e-4f);
        EXPECT_FLOAT_EQ(c.position[0], 22.0f);
        EXPECT_FLOAT_EQ(d.position[0], -22.0f);
    }
    EXPECT_NEAR(fine[88].position[0], 22.0f, 1e-4f);
    EXPECT_NEAR(fine[178].position[2], -22.0f, 1e-4f);
    for (const SLineVertex& v : fine)
    {
        EXPECT_EQ(v.position[1], 0.0f);
        EXPECT_EQ(std::vector<int>(v.colour, v.colour + 4), (std::vector<int>{128, 128, 128, 255}));
    }
    const float expected[4][3] = {{-22, 0, 0}, {22, 0, 0}, {0, 0, -22}, {0, 0, 22}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(std::vector<float>(centre[i].position, centre[i].position + 3),
                  std::vector<float>(expected[i], expected[i] + 3));
        // The packed colour 0xFF102030 is unpacked as red 0x10, green 0x20, blue 0x30 and alpha
        // 0xFF. The first colour argument goes to the centre lines, the second to the fine ones.
        EXPECT_EQ(std::vector<int>(centre[i].colour, centre[i].colour + 4),
                  (std::vector<int>{0x10, 0x20, 0x30, 0xFF}));
    }
}

TEST(RenderPassMaths, GridOfAZeroRadiusSceneSitsAtTheOrigin)
{
    std::vector<SLineVertex> fine, centre;
    rpm::BuildGrid(0.0f, 0, 0, fine, centre);
    // A zero radius collapses the lines to a point but does not change the vertex count.
    ASSERT_EQ(fine.size(), 180u);
    for (const auto* list : {&fine, &centre})
        for (const SLineVertex& v : *list)
            for (float p : v.position)
                EXPECT_EQ(p, 0.0f);
}

TEST(RenderPassMaths, ScaleFactorGrowsWithDistance)
{
    // The distance is measured to the transformed point (0.5, 0.5, 0.5), hence sqrt(0.75) here.
    // Moved by -1000 in z, the same point lies at z = -999.5, which gives the sum used below.
    EXPECT_FLOAT_EQ(rpm::ScaleFactor(MOXTMat4()), 0.0002f * std::sqrt(0.75f));
    const float near = rpm::ScaleFactor(rpm::Translation(0, 0, -10));
    const float far = rpm::ScaleFactor(rpm::Translation(0, 0, -1000));
    EXPECT_NEAR(far, 0.0002f * std::sqrt(0.25f + 0.25f + 999.5f * 999.5f), 1e-6f);
    EXPECT_GT(far, 50 * near);
}

TEST(RenderPassMaths, GizmoColours)
{
    const MOXTVec4 light0 = rpm::InfoObjectColourLight(0), light1 = rpm::InfoObjectColourLight(1);
    const MOXTVec4 camera0 = rpm::InfoObjectColourCamera(0), camera1 = rpm::InfoObjectColourCamera(1);
    EXPECT_EQ(std::vector<float>({light0.x, light0.y, light0.z, light0.w}),
              std::vector<float>({1, 1, 0.2f, 1}));
    // The vectors compare floats exactly, so the blue value is written as a sum to carry the same
    // rounding as 0.6f * 1 + 0.2f.
    EXPECT_EQ(std::vector<float>({light1.x, light1.y, light1.z, light1.w}),
              std::vector<float>({1, 1, 0.6f * 1 + 0.2f, 1}));
    EXPECT_EQ(std::vector<float>({camera0.x, camera0.y, camera0.z}), std::vector<float>({0.2f, 1, 0.2f}));
    EXPECT_FLOAT_EQ(camera1.x, 0.8f);
}

TEST(RenderPassMaths, AxisHelperTables)
{
    ASSERT_EQ(rpm::AxisLines().size(), 6u);
    // Vertices 1, 3 and 5 are the far ends of the x, y and z axes; the even ones before them start
    // each line.
    EXPECT_EQ(rpm::AxisLines()[1].position[0], 300.0f);
    EXPECT_EQ(rpm::AxisLines()[1].colour[0], 255);
    EXPECT_EQ(rpm::AxisLines()[1].colour[1], 0);
    EXPECT_EQ(rpm::AxisLines()[3].position[1], 300.0f);
    EXPECT_EQ(rpm::AxisLines()[5].colour[2], 255);
    EXPECT_EQ(rpm::AxisLetterX().size(), 4u);
    EXPECT_EQ(rpm::AxisLetterY().size(), 6u);
    EXPECT_EQ(rpm::AxisLetterZ().size(), 6u);
}

TEST(RenderPassMaths, DirectionalGizmoStandsTwiceTheRadiusAgainstTheLight)
{
    // The direction is normalised first: (0, -2, 0) becomes (0, -1, 0), and y is 2 + 2 * 10 = 22.
    // Using its raw length would give 42.
    const MOXTVec3 p = rpm::DirectionalGizmoPosition(MOXTVec3(1, 2, 3), 10.0f, MOXTVec4(0, -2, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 22.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // No direction: no division by zero, the gizmo stays at the centre.
    const MOXTVec3 q = rpm::DirectionalGizmoPosition(MOXTVec3(1, 2, 3), 10.0f, MOXTVec4());
    EXPECT_FLOAT_EQ(q.y, 2.0f);
}

TEST(RenderPassMaths, TransparentObjectsSortFarToNear)
{
    FakeHost host;
    TempDir dir;
    // Object 0's box centre is (0.5, 0.5, 0), object 1's (1, 1, 0).
    SceneRecord record(2, 1, 0, 0, 0);
    ASSERT_TRUE(record.Write(dir.File("two.kiv")));
    CScene scene(dir.File("two.kiv"));
    struct SCase
    {
        MOXTVec3 eye;
        std::vector<int> order;
    };
    // From (10, 10, 0) object 0 is about 13.4 away and object 1 about 12.7, so 0 comes first. From
    // the opposite side the distances are about 14.8 and 15.6, and the order flips.
    const SCase cases[] = {{MOXTVec3(10, 10, 0), {0, 1}}, {MOXTVec3(-10, -10, 0), {1, 0}}};
    for (const SCase& c : cases)
    {
        SCamera camera;
        camera.position = c.eye;
        const CSortObjects sort(&scene, &camera);
        std::vector<int> objects = {0, 1};
        std::sort(objects.begin(), objects.end(), sort);
        EXPECT_EQ(objects, c.order);
        std::vector<int> reversed = {1, 0};
        std::sort(reversed.begin(), reversed.end(), sort);
        EXPECT_EQ(reversed, c.order);
        // std::sort needs a strict ordering, so an object must not come before itself.
        EXPECT_FALSE(sort(0, 0));
    }
}

} // namespace
