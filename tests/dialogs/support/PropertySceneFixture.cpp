/*
 * Writes a two-frame scene of lights and cameras to a file and loads it behind a fake engine host.
 * SetUp fills a scene record, saves it and loads the result through LoadCopy, which tests can also
 * use for an independent scene to compare with. RewriteSavedScene changes the file itself and
 * leaves the host without a scene. The dump functions turn a light or camera into one line of text
 * for comparison.
 */
#include "PropertySceneFixture.h"
#include "NumberText.h"

#include "support/kiv_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Six significant digits hide rounding noise, so 0.7f reads 0.7, but floats that differ only
// beyond the sixth digit give the same text.
std::string Num(float v)
{
    return dialogtest::NumberText(v, 6);
}

std::string Nums(const float* v, int n)
{
    return dialogtest::NumbersText(v, n, 6);
}

std::string Vec(const MOXTVec3& v)
{
    const float f[3] = {v.x, v.y, v.z};
    return Nums(f, 3);
}

// The node's name is a heap string released with free, so the old one is freed before the pointer
// is replaced. A string literal must not be stored here directly.
void Rename(SKIVNode& node, const char* name)
{
    std::free(node.name);
    node.name = kivfixture::String(name);
}

// Two position keys: the node moves between the frames.
void Moving(SKIVNode& node, float x, float y, float z)
{
    std::free(node.positions);
    // Two keys of three floats, one per frame: a start of 40, 20, 30 gives a second key of 45, 20,
    // 30. The flags are assigned, not added, so any others the node had are dropped.
    node.positions = kivfixture::Floats({x, y, z, x + 5, y, z});
    node.animationFlags = MOXTKIVAnimPosition;
}
} // namespace

void PropertySceneTest::SetUp()
{
    GuiFixture::SetUp();
    host = std::make_unique<scenefixture::FakeHost>();
    path = homePath() + "/lights.kiv";
    {
        scenefixture::SceneRecord record(1, 1, 0, 4, 4);
        SKIVScene& k = record.scene;
        // Must match the data below: each moving node has two position keys and the animated field
        // of view has two values.
        k.numFrames = 2;
        // Nodes lie in one array, meshes first, then lights, then cameras. With one mesh and four
        // lights, the lights start at node 1 and the cameras at node 5.
        SKIVNode* lights = k.nodes + k.numMeshNodes;
        SKIVNode* cameras = lights + k.numLights;

        SKIVLight& point = k.lights[0];
        point.lightType = 0;
        point.colour[1] = 0.5f;
        point.colour[2] = 0.25f;
        point.constantAttenuation = 1.0f;
        point.linearAttenuation = 0.5f;
        point.quadraticAttenuation = 0.25f;
        Rename(lights[0], "Point");
        k.lights[1].lightType = 1;
        // Node 0 is the scene's only mesh node.
        k.lights[1].targetNodeIndex = 0;
        Rename(lights[1], "Sun");
        SKIVLight& spot = k.lights[2];
        spot.lightType = 2;
        spot.colour[0] = 150.0f;
        spot.constantAttenuation = 1.0f;
        spot.linearAttenuation = 2.0f;
        spot.quadraticAttenuation = -2.0f;
        spot.falloffAngle = 45.0f;
        spot.falloffExponent = 5.0f;
        Rename(lights[2], "Spot");
        Rename(lights[3], "L\xC3\xA4mpchen");
        Moving(lights[3], 40, 20, 30);

        Rename(cameras[1], "Kamera \xC3\x9C");
        k.cameras[1].fovAnimation = kivfixture::Floats({0.5f, 0.6f});
        Rename(cameras[2], "Tracker");
        Moving(cameras[2], 0, 0, 50);
        Rename(cameras[3], "Wide");
        k.cameras[3].fov = 4.0f;
        ASSERT_TRUE(record.Write(path));
    }
    scene = LoadCopy();
    host->scene = scene.get();
    Quiet();
}

void PropertySceneTest::TearDown()
{
    host->scene = nullptr;
    scene.reset();
    host.reset();
    GuiFixture::TearDown();
}

std::unique_ptr<CScene> PropertySceneTest::LoadCopy() const
{
    auto copy = std::make_unique<CScene>(path);
    copy->Load();
    return copy;
}

// The file is read twice: once to fetch the options and history texts, and once for the model that
// edit changes. The zeroed buffers are passed one byte short, so the texts stay terminated. After
// this call, or a failed read, both scene pointers are null until the test sets them again.
void PropertySceneTest::RewriteSavedScene(const std::function<void(CMOXTModelKIV&)>& edit)
{
    host->scene = nullptr;
    scene.reset();
    char options[4096] = {};
    char history[4096] = {};
    CMOXTModelKIV texts;
    ASSERT_EQ(texts.ReadFromFile(path.c_str(), options, sizeof(options) - 1, history, sizeof(history) - 1), 0);
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile(path.c_str()), 0);
    edit(model);
    ASSERT_EQ(model.SaveKIV(path.c_str(), options, history), 0);
}

SCamera PropertySceneTest::ViewCamera()
{
    SCamera view;
    view.fov = 0.9f;
    view.nearPlane = 0.5f;
    view.farPlane = 500.0f;
    view.position = MOXTVec3(1, 2, 3);
    view.target = MOXTVec3(4, 5, 6);
    view.up = MOXTVec3(0, 1, 0);
    return view;
}

// The attributes are the constant, linear and quadratic attenuation, then the falloff angle and
// exponent. The "animated" ending appears only when the flag is set.
std::string PropertySceneTest::DumpLight(const CScene& s, int l)
{
    const SLight v = s.GetLight(l);
    const float attributes[5] = {v.constantAttenuation, v.linearAttenuation, v.quadraticAttenuation,
                                 v.falloffAngle, v.falloffExponent};
    return s.GetLightName(l) + " | colour " + Nums(v.colour, 3) + " | type " + std::to_string(v.type) +
           " | position " + Nums(v.position, 4) + " | direction " + Nums(v.direction, 4) + " | attributes " +
           Nums(attributes, 5) + (v.animated ? " | animated" : "");
}

// The far plane comes before the near one: "Camera0" starts as "Camera0 | fov 0.7 | far 1000 |
// near 1".
std::string PropertySceneTest::DumpCamera(const CScene& s, int c)
{
    const SCamera v = s.GetCamera(c);
    return s.GetCameraName(c) + " | fov " + Num(v.fov) + " | far " + Num(v.farPlane) + " | near " +
           Num(v.nearPlane) + " | from " + Vec(v.position) + " | to " + Vec(v.target) + " | up " + Vec(v.up);
}
