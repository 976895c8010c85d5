// The light position the fixed-function effects hand to GL for one object: the scene's light
// brought into the object's own space.
#include "engine/CScene.h"
#include "engine/OGLFixedFunction.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTMatrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace scenefixture;

namespace
{

// A loaded scene with one object, one material and the given number of lights. host and dir are
// declared before scene, so they exist before it is created and outlive it.
struct LitScene
{
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;

    explicit LitScene(uint32_t lights)
    {
        SceneRecord record(1, 1, 0, lights, 0);
        // ASSERT_TRUE contains a return statement that a constructor does not accept. With
        // EXPECT_TRUE, Load still runs after a failed write.
        EXPECT_TRUE(record.Write(dir.File("lit.kiv")));
        scene = std::make_unique<CScene>(dir.File("lit.kiv"));
        scene->Load();
    }
};

MOXTMat4 Translation(float x, float y, float z)
{
    MOXTMat4 m;
    MOXTMatrixTranslationF(m, x, y, z);
    return m;
}

MOXTMat4 RotationZ(float angle)
{
    MOXTMat4 m;
    MOXTMatrixRotationZF(m, angle);
    return m;
}

// m applied to the column vector v.
MOXTVec4 Apply(const MOXTMat4& m, const MOXTVec4& v)
{
    // The array is column-major: f[12] to f[14] hold the translation and are weighted by v.w, so a
    // point with w 1 is moved and a direction with w 0 is not.
    const float* f = m.f;
    return MOXTVec4(f[0] * v.x + f[4] * v.y + f[8] * v.z + f[12] * v.w,
                    f[1] * v.x + f[5] * v.y + f[9] * v.z + f[13] * v.w,
                    f[2] * v.x + f[6] * v.y + f[10] * v.z + f[14] * v.w,
                    f[3] * v.x + f[7] * v.y + f[11] * v.z + f[15] * v.w);
}

void ExpectVec4(const MOXTVec4& v, float x, float y, float z, float w)
{
    EXPECT_NEAR(v.x, x, 1e-3f);
    EXPECT_NEAR(v.y, y, 1e-3f);
    EXPECT_NEAR(v.z, z, 1e-3f);
    // w is held tighter than the coordinates because it decides between point and direction; the
    // others leave room for float rounding.
    EXPECT_NEAR(v.w, w, 1e-6f);
}

} // namespace

TEST(FixedFunctionLight, ALightAtTheOriginSeenFromAMovedObject)
{
    LitScene s(1);
    s.scene->SetLightPosition(0, 0.0f, 0.0f, 0.0f);
    ExpectVec4(OGLFixedFunction::LightPosition(*s.scene, Translation(100.0f, 0.0f, 0.0f)), -100.0f, 0.0f, 0.0f,
               1.0f);
}

TEST(FixedFunctionLight, TheObjectsTransformTakesTheResultBackToTheLight)
{
    struct Case
    {
        const char* what;
        MOXTMat4 world;
    };
    MOXTMat4 turnedAndMoved;
    MOXTMatrixMultiplyF(turnedAndMoved, RotationZ(1.5707964f), Translation(5.0f, -3.0f, 2.0f));
    const Case cases[] = {
        {"moved", Translation(100.0f, 20.0f, -4.0f)},
        {"turned", RotationZ(1.5707964f)},
        {"turned and moved", turnedAndMoved},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LitScene lit(1);
        lit.scene->SetLightPosition(0, 10.0f, 0.0f, 0.0f);
        const MOXTVec4 local = OGLFixedFunction::LightPosition(*lit.scene, c.world);
        // The world matrix takes the local position back, so no inverse is written out here. In
        // the moved case local is (-90, -20, 4), and adding (100, 20, -4) gives the light at (10,
        // 0, 0).
        ExpectVec4(Apply(c.world, local), 10.0f, 0.0f, 0.0f, 1.0f);

        // Without scene lights the light comes from world (1, 1, 1), a direction: a move
        // leaves it alone and a turn is undone.
        LitScene dark(0);
        const MOXTVec4 direction = OGLFixedFunction::LightPosition(*dark.scene, c.world);
        ExpectVec4(Apply(c.world, direction), 1.0f, 1.0f, 1.0f, 0.0f);
    }
}
