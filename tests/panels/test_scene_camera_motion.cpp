// The scene view's camera motions as plain maths: how far a dolly, a pan and an orbit move
// the camera for a given sensitivity and scene size, and centring on an object.

#include "panels/SceneCameraMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
SCamera LookingDownZ(float distance)
{
    SCamera c;
    c.position = MOXTVec3(0.0f, 0.0f, distance);
    c.target = MOXTVec3(0.0f, 0.0f, 0.0f);
    c.up = MOXTVec3(0.0f, 1.0f, 0.0f);
    c.nearPlane = 4.0f;
    c.farPlane = 5000.0f;
    return c;
}

void ExpectVec(const MOXTVec3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST(SceneCameraMotion, DollyStepsKeepHalfAUnitWhereThatSuitsTheSceneAndFollowItsRadiusElsewhere)
{
    // A wheel notch dollies by the sensitivity truncated; a zoom drag by its pixels. Half a
    // unit per notch or pixel (times s²) stays where it is a usable step for the scene's size;
    // a notch moves between a 25th and a 5th of the radius, a pixel between a 500th and a
    // 100th, and nothing is dropped as a fraction.
    const struct
    {
        bool wheel;
        int amount;
        float sensitivity, radius, step;
    } cases[] = {
        {true, 1, 1.0f, 10.0f, 0.5f},         // the default notch moves a 20th of this scene
        {true, 2, 2.0f, 10.0f, 4.0f},         // 2 × 4 / 2
        {true, 1, 1.5f, 10.0f, 1.125f},       // the fraction is kept
        {true, -1, 1.0f, 10.0f, -0.5f},       // backwards
        {true, 1, 1.0f, 0.01f, 0.002f},       // a scene of a hundredth: a 5th of its radius
        {true, 1, 1.0f, 1.4f, 0.28f},         // a small model
        {true, 1, 1.0f, 100000.0f, 4000.0f},  // a landscape: a 25th of its radius
        {true, 2, 2.0f, 100000.0f, 32000.0f}, // the band grows with s² as the formula does
        {false, 5, 1.0f, 100.0f, 2.5f},       // a zoom drag of 5 pixels
        {false, 1, 1.0f, 100.0f, 0.5f},       // 1 pixel is no longer lost
        {false, -5, 1.0f, 100.0f, -2.5f},
        {false, 0, 10.0f, 100.0f, 0.0f},
        {false, 10, 10.0f, 100.0f, 500.0f},
        {false, 100, 1.0f, 0.01f, 0.01f},        // 100 pixels move a tiny scene by its radius
        {false, 100, 1.0f, 100000.0f, 20000.0f}, // and a huge one by a fifth of it
        {false, 4, 1.0f, 0.0f, 2.0f},            // no radius: the formula alone
    };
    for (const auto& c : cases)
    {
        const float step = c.wheel ? scenecamera::WheelStep(c.amount, c.sensitivity, c.radius)
                                   : scenecamera::DollyStep(c.amount, c.sensitivity, c.radius);
        EXPECT_NEAR(step, c.step, std::fabs(c.step) * 1e-5f + 1e-9f)
            << (c.wheel ? "wheel " : "drag ") << c.amount << " at " << c.sensitivity << ", radius "
            << c.radius;
    }
}

TEST(SceneCameraMotion, DollyMovesPositionAndTargetAlongTheLineOfSight)
{
    SCamera c = LookingDownZ(100.0f);
    c.target = MOXTVec3(0.0f, 0.0f, 20.0f);
    scenecamera::Dolly(c, 4.0f);
    ExpectVec(c.position, 0, 0, 96, "position");
    ExpectVec(c.target, 0, 0, 16, "target");
    scenecamera::Dolly(c, -10.5f);
    ExpectVec(c.position, 0, 0, 106.5f, "position back");
    ExpectVec(c.target, 0, 0, 26.5f, "target back");
}

TEST(SceneCameraMotion, PanMovesByTheCubeOfTheRadiusOnlyWhereThatIsProportionate)
{
    // r³ × 1e-8 per pixel suits scenes of a few hundred units; smaller and larger scenes
    // pan by a 500th to a 100th of their radius per pixel.
    const struct
    {
        float radius, sensitivity, perPixel;
    } cases[] = {
        {1000.0f, 1.0f, 10.0f},                         // the formula: 10 units
        {600.0f, 1.0f, 2.16f},                          // the formula
        {100.0f, 1.0f, 0.2f},                           // r³ × 1e-8 would be 0.01: a 500th of the radius
        {100.0f, 2.0f, 0.8f},    {1.4f, 1.0f, 0.0028f}, // a small model no longer stands still
        {0.01f, 1.0f, 0.00002f}, {100000.0f, 1.0f, 1000.0f}, // r³ × 1e-8 would be ten million: a 100th
        {0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(scenecamera::PanFactor(c.radius, c.sensitivity), c.perPixel, c.perPixel * 1e-5f + 1e-12f)
            << c.radius << " at " << c.sensitivity;

    // Looking down -z with y up: right is f × up = +x, and the second axis f × right = -y.
    SCamera c = LookingDownZ(100.0f);
    scenecamera::Pan(c, 3, -2, 0.5f);
    ExpectVec(c.position, 1.5f, 1.0f, 100.0f, "position");
    ExpectVec(c.target, 1.5f, 1.0f, 0.0f, "target");
}

TEST(SceneCameraMotion, HundredPixelsOfOrbitTurnOneRadianAboutTheWorldYAxisThroughThePivot)
{
    const MOXTVec3 pivot(10.0f, 0.0f, 0.0f);
    SCamera c = LookingDownZ(100.0f);
    c.target = pivot;
    c.position = MOXTVec3(10.0f, 0.0f, 100.0f);
    // RotateScene turns by dx × -0.01: 100 pixels to the left (dx = 100) is -1 radian.
    scenecamera::Orbit(c, 0.0f, 100 * -0.01f, pivot);
    ExpectVec(c.target, 10.0f, 0.0f, 0.0f, "the pivot stays");
    const float dx = c.position.x - pivot.x;
    const float dz = c.position.z - pivot.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 100.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::atan2(dx, dz)), 1.0f, 1e-5f);
    EXPECT_NEAR(c.position.y, 0.0f, 1e-4f);
    ExpectVec(c.up, 0, 1, 0, "up");

    // A tilt turns about up × (position - target), here the x axis, up included.
    SCamera t = LookingDownZ(100.0f);
    scenecamera::Orbit(t, 0.5f, 0.0f, MOXTVec3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(t.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(t.position.y, t.position.z), 100.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::atan2(t.position.y, t.position.z)), 0.5f, 1e-5f);
    EXPECT_NEAR(t.up.x * t.position.x + t.up.y * t.position.y + t.up.z * t.position.z, 0.0f, 1e-3f)
        << "up stays square to the line of sight";
}

TEST(SceneCameraMotion, ACameraWithoutALineOfSightIsLeftAloneInsteadOfBecomingNaN)
{
    SCamera c = LookingDownZ(0.0f); // position == target
    scenecamera::Dolly(c, 5.0f);
    scenecamera::Pan(c, 5, 5, 1.0f);
    EXPECT_FLOAT_EQ(scenecamera::CentreOn(c, MOXTVec3(1.0f, 2.0f, 3.0f)), 0.0f);
    ExpectVec(c.position, 0, 0, 0, "position");
    ExpectVec(c.target, 0, 0, 0, "target");

    // Up along the line of sight: the tilt has no axis, the turn about y still happens.
    SCamera u = LookingDownZ(10.0f);
    u.up = MOXTVec3(0.0f, 0.0f, 1.0f);
    scenecamera::Orbit(u, 0.3f, 0.0f, MOXTVec3(0.0f, 0.0f, 0.0f));
    ExpectVec(u.position, 0, 0, 10, "no tilt");
    scenecamera::Orbit(u, 0.3f, 1.0f, MOXTVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(u.position.x) && std::isfinite(u.up.x));
    EXPECT_NEAR(std::hypot(u.position.x, u.position.z), 10.0f, 1e-4f);
}

TEST(SceneCameraMotion, CentringKeepsTheDistanceAlongTheLineOfSightAndOpensThePlanes)
{
    const struct
    {
        MOXTVec3 centre;
        float nearIn, farIn;
        float distance, nearOut, farOut;
    } cases[] = {
        // Off to the side, 100 units down the line of sight: the planes already fit.
        {MOXTVec3(30.0f, 40.0f, 0.0f), 4.0f, 5000.0f, 100.0f, 4.0f, 5000.0f},
        // 2 units ahead: near comes in to 2; far stays.
        {MOXTVec3(5.0f, 0.0f, 98.0f), 4.0f, 5000.0f, 2.0f, 2.0f, 5000.0f},
        // 0.05 units ahead: near comes in that far too, and stops at 0.001.
        {MOXTVec3(0.0f, 0.0f, 99.95f), 4.0f, 5000.0f, 0.05f, 0.05f, 5000.0f},
        {MOXTVec3(0.0f, 0.0f, 99.9995f), 4.0f, 5000.0f, 0.0005f, 0.001f, 5000.0f},
        // Far away: far goes out to eight times the distance.
        {MOXTVec3(0.0f, 0.0f, -900.0f), 4.0f, 5000.0f, 1000.0f, 4.0f, 8000.0f},
    };
    for (const auto& c : cases)
    {
        SCamera cam = LookingDownZ(100.0f);
        cam.nearPlane = c.nearIn;
        cam.farPlane = c.farIn;
        const float d = scenecamera::CentreOn(cam, c.centre);
        const std::string what = "distance " + std::to_string(c.distance);
        EXPECT_NEAR(d, c.distance, 1e-3f) << what;
        ExpectVec(cam.target, c.centre.x, c.centre.y, c.centre.z, what);
        ExpectVec(cam.position, c.centre.x, c.centre.y, c.centre.z + c.distance, what);
        EXPECT_NEAR(cam.nearPlane, c.nearOut, 1e-4f) << what;
        EXPECT_NEAR(cam.farPlane, c.farOut, 1e-2f) << what;
    }
}
} // namespace
