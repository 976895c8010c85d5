// Edit states of the scene model: what putting a camera's, light's or material's state back
// restores (every key, target, text and texture-list entry the setters write), what it
// reports, and when two states count as equal.
#include "engine/CScene.h"
#include "engine/SSceneEditState.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

using namespace scenefixture;

namespace
{
using Updates = std::vector<unsigned>;

// Two frames, one object, two materials, two textures, two lights and two cameras:
//  light 0 moves (10, 20, 30) to (15, 20, 30) and is aimed at node 0; camera 0 moves (0, 0, 50)
//  to (5, 0, 50); light 1 and camera 1 are placed by two matrix keys only and have no name.
struct EditScene
{
    // Members are destroyed in reverse order, so the scene goes first, while the folder and the
    // host it was made with still exist.
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;
    std::vector<bool> hasEffects;

    EditScene()
    {
        SceneRecord record(1, 2, 2, 2, 2);
        SKIVScene& k = record.scene;
        k.numFrames = 2;
        // The node array holds mesh nodes first, then lights, then cameras. With one mesh node and
        // two lights, the lights are nodes 1 and 2 and the cameras nodes 3 and 4.
        SKIVNode* lights = k.nodes + k.numMeshNodes;
        SKIVNode* cameras = lights + k.numLights;
        Moving(lights[0], 10, 20, 30);
        k.lights[0].targetNodeIndex = 0;
        Moving(cameras[0], 0, 0, 50);
        for (SKIVNode* n : {&lights[1], &cameras[1]})
        {
            // Each pointer is set to null once freed, so the record neither writes nor frees the
            // old array again.
            std::free(n->name);
            n->name = nullptr;
            std::free(n->positions);
            n->positions = nullptr;
            std::free(n->rotations);
            n->rotations = nullptr;
            // One matrix of 16 floats per frame, with the translation in elements 12 to 14: (7, 8,
            // 9) in the first frame and (7, 8, 19) in the second.
            n->matrices = kivfixture::Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9,  1,
                                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 19, 1});
            n->animationFlags = MOXTKIVAnimMatrix;
        }
        k.lights[1].lightType = 2;
        k.materials[0].diffuseTexture = 0;
        std::free(k.materials[1].name);
        k.materials[1].name = nullptr;
        EXPECT_TRUE(record.Write(dir.File("scene.kiv")));
        host.settings->kivDirectory = dir.Path();
        scene = std::make_unique<CScene>(dir.File("scene.kiv"));
        scene->Load();
        // Connected only after Load, so hasEffects holds no signal of the load itself.
        QObject::connect(scene.get(), &CScene::SceneHasEffects, [this](bool b) { hasEffects.push_back(b); });
        // The current frame is set off the first key, so the shown values compared later are not
        // simply those of frame 0.
        scene->SetCurrentFrame(0.5f);
        host.updates.clear();
    }

    // Replaces the node's position keys by one key of three floats for each of the two frames;
    // (10, 20, 30) gives {10, 20, 30, 15, 20, 30}. Assigning the flags, instead of adding to them,
    // leaves position as the only animation the node declares.
    static void Moving(SKIVNode& node, float x, float y, float z)
    {
        std::free(node.positions);
        node.positions = kivfixture::Floats({x, y, z, x + 5, y, z});
        node.animationFlags = MOXTKIVAnimPosition;
    }

    // The file the scene saves now.
    std::string Saved()
    {
        // The flag is read before the save and put back after it, so taking the bytes does not
        // disturb what a test later reads from GetModified.
        const bool modified = scene->GetModified();
        scene->SaveKiv(dir.File("saved.kiv"));
        scene->RestoreModified(modified);
        return ReadBytes(dir.File("saved.kiv"));
    }
};

// %g keeps six significant digits, so differences below that do not show. A float takes at most 12
// characters this way, as in -1.17549e-38: nine of them, 12 characters of separators and the final
// zero make 121, within the 160.
std::string Values(const SCamera& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "%g %g %g | %g %g %g | %g %g %g", double(c.fov), double(c.nearPlane),
                  double(c.farPlane), double(c.position.x), double(c.position.y), double(c.position.z),
                  double(c.target.x), double(c.target.y), double(c.target.z));
    return text;
}

// Leaves out some members, such as the height of the position; the tests cover the stored values
// by comparing whole states and saved files as well.
std::string Values(const SLight& l)
{
    char text[200];
    std::snprintf(text, sizeof text, "%d | %g %g %g | %g %g %g | %g %g", l.type, double(l.colour[0]),
                  double(l.position[0]), double(l.position[2]), double(l.direction[0]),
                  double(l.direction[1]), double(l.direction[2]), double(l.falloffAngle),
                  double(l.constantAttenuation));
    return text;
}
} // namespace

// Each case notes the saved file, the shown values and the state, edits the camera, puts the state
// back and expects all three as they were.
TEST(SceneEditStates, ACameraStatePutBackUndoesTheSettersExactly)
{
    struct Case
    {
        const char* what;
        int camera;
        std::function<void(CScene&)> edit;
    };
    const Case cases[] = {
        // A new position lands in the first key of the moving camera.
        {"moving camera moved", 0,
         [](CScene& s)
         {
             // The whole camera is read first and one member changed, so SetCamera gets the
             // current values for the rest.
             SCamera c = s.GetCamera(0);
             c.position = MOXTVec3(9, 8, 7);
             s.SetCamera(0, c);
         }},
        {"moving camera narrowed and renamed", 0,
         [](CScene& s)
         {
             SCamera c = s.GetCamera(0);
             c.fov = 0.2f;
             c.farPlane = 5.0f;
             s.SetCamera(0, c);
             s.SetCameraName(0, "Renamed");
         }},
        {"matrix camera without a name moved and named", 1,
         [](CScene& s)
         {
             SCamera c = s.GetCamera(1);
             c.position = MOXTVec3(-1, -2, -3);
             s.SetCamera(1, c);
             // An empty name is a different state from no name, so putting the state back has to
             // take the name away again, not just empty it.
             s.SetCameraName(1, "");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditScene e;
        // The reference is a save of the unedited scene, not the file it was loaded from, so only
        // the edit can make the two saves differ.
        const std::string saved = e.Saved();
        const std::string shown = Values(e.scene->GetCamera(c.camera));
        const SCameraState state = e.scene->GetCameraState(c.camera);
        EXPECT_TRUE(e.scene->GetCameraState(c.camera) == state);
        c.edit(*e.scene);
        // Guards the case itself: an edit that changed nothing would let every later check pass
        // without proving anything.
        ASSERT_TRUE(e.scene->GetCameraState(c.camera) != state);
        // Drops the notifications of the edit, so that only those of SetCameraState are counted.
        e.host.updates.clear();
        e.scene->SetCameraState(c.camera, state);
        EXPECT_TRUE(e.scene->GetCameraState(c.camera) == state);
        // Exactly one notification, with code 2, however many parts of the camera the state brings
        // back.
        EXPECT_EQ(e.host.updates, Updates{2});
        // The scene still counts as modified, although its contents equal those of the loaded file
        // again.
        EXPECT_TRUE(e.scene->GetModified());
        // The caches follow at the current frame, and every frame's keys are as they were.
        EXPECT_EQ(Values(e.scene->GetCamera(c.camera)), shown);
        // Compared inside EXPECT_TRUE, so that a failure does not print two binary files.
        EXPECT_TRUE(e.Saved() == saved);
    }
}

TEST(SceneEditStates, ALightStatePutBackUndoesTheSettersExactly)
{
    struct Case
    {
        const char* what;
        int light;
        std::function<void(CScene&)> edit;
    };
    const Case cases[] = {
        // Turning or moving a light cuts it loose from its target.
        {"aimed moving light turned", 0, [](CScene& s) { s.SetLightDirection(0, 1, -1, 0); }},
        {"aimed moving light moved", 0, [](CScene& s) { s.SetLightPosition(0, 7, 8, 9); }},
        {"aimed moving light made a spot and recoloured", 0,
         [](CScene& s)
         {
             SLight l = s.GetLight(0);
             l.type = 2;
             l.falloffAngle = 30.0f;
             s.SetLight(0, l);
             // The colour has a setter of its own, so this case changes the light through two
             // calls that one state must undo together.
             s.SetLightColour(0, MOXTVec3(0.1f, 0.2f, 0.3f));
         }},
        {"matrix spot without a name moved and named", 1,
         [](CScene& s)
         {
             s.SetLightPosition(1, 4, 5, 6);
             s.SetLightName(1, "Named");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditScene e;
        const std::string saved = e.Saved();
        const std::string shown = Values(e.scene->GetLight(c.light));
        // Taken while light 0 is still aimed at node 0, so the state has to carry the target that
        // the edits cut.
        const SLightState state = e.scene->GetLightState(c.light);
        c.edit(*e.scene);
        ASSERT_TRUE(e.scene->GetLightState(c.light) != state);
        e.host.updates.clear();
        e.scene->SetLightState(c.light, state);
        EXPECT_TRUE(e.scene->GetLightState(c.light) == state);
        // Lights notify with code 3, once per state put back, where cameras use 2.
        EXPECT_EQ(e.host.updates, Updates{3});
        EXPECT_EQ(Values(e.scene->GetLight(c.light)), shown);
        EXPECT_TRUE(e.Saved() == saved);
    }
}

TEST(SceneEditStates, AMaterialStatePutBackDropsTheTexturesAppendedSince)
{
    struct Case
    {
        const char* what;
        int material;
        std::function<void(CScene&)> edit;
        Updates updates;              // of putting the state back
        std::vector<bool> hasEffects; // signalled by putting it back
        int textures;                 // afterwards
        // What SetMaterialState returns: true if the scene is exactly as it was when the state was
        // taken, false if an appended texture had to stay.
        bool exact;
    };
    const Case cases[] = {
        {"numbers only", 0, [](CScene& s) { s.SetMaterialOpacity(0, 0.25f); }, {0}, {}, 2, true},
        {"new textures in slots",
         0,
         [](CScene& s)
         {
             s.SetMaterialBumpTexIndex(0, s.AddTexture("bump.png"));
             s.SetMaterialToUseNoEffectFileEffect(0, "new.png");
         },
         {7, 0},
         {false},
         2,
         true},
        {"an effect file chosen",
         0,
         [](CScene& s) { s.SetMaterialToUseEffectFile(0, "glow.jex", "Glow"); },
         {7, 0},
         {false},
         2,
         true},
        {"a material without name renamed",
         1,
         [](CScene& s) { s.SetMaterialName(1, "Named"); },
         {0},
         {},
         2,
         true},
        // Another material took up the first appended texture: it stays, the one after it goes.
        {"an appended texture another material uses",
         0,
         [](CScene& s)
         {
             // shared.png becomes texture 2 and own.png texture 3. Material 1 then takes texture
             // 2, so only 3 can go and three textures remain.
             s.SetMaterialAmbientTexIndex(0, s.AddTexture("shared.png"));
             s.SetMaterialGlossinessTexIndex(0, s.AddTexture("own.png"));
             s.SetMaterialBumpTexIndex(1, 2);
         },
         {0},
         {},
         3,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditScene e;
        const std::string saved = e.Saved();
        const std::string effectFile = e.scene->GetMaterialEffectFileName(unsigned(c.material));
        const std::string texture = e.scene->GetMaterialTextureFileName(unsigned(c.material));
        const SMaterialState state = e.scene->GetMaterialState(c.material);
        c.edit(*e.scene);
        ASSERT_TRUE(e.scene->GetMaterialState(c.material) != state);
        e.host.updates.clear();
        e.hasEffects.clear();
        EXPECT_EQ(e.scene->SetMaterialState(c.material, state), c.exact);
        EXPECT_EQ(e.host.updates, c.updates);
        EXPECT_EQ(e.hasEffects, c.hasEffects);
        EXPECT_EQ(e.scene->NumberOfTextures(), c.textures);
        // The effect file and the texture shown must come back even where the texture list cannot.
        EXPECT_EQ(e.scene->GetMaterialEffectFileName(unsigned(c.material)), effectFile);
        EXPECT_EQ(e.scene->GetMaterialTextureFileName(unsigned(c.material)), texture);
        // With a texture left over, the list is longer than when the state was taken, so neither
        // the state nor the saved file can be expected to match.
        if (c.exact)
        {
            EXPECT_TRUE(e.scene->GetMaterialState(c.material) == state);
            EXPECT_TRUE(e.Saved() == saved);
        }
    }
}

// Comparing floats with == would call a NaN different from itself and 0 equal to -0; the cases
// expect the opposite of both.
TEST(SceneEditStates, StatesAreEqualBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        // The first function is applied to both states, the second to the latter alone, so only
        // the second can make them differ.
        std::function<void(SCameraState&)> both, second;
        bool equal;
    };
    auto none = [](SCameraState&) {};
    const Case cases[] = {
        {"the same", none, none, true},
        {"a NaN field of view in both", [nan](SCameraState& s) { s.fov = nan; }, none, true},
        {"zero and negative zero", none, [](SCameraState& s) { s.node.position[1] = -0.0f; }, false},
        {"one matrix element", none, [](SCameraState& s) { s.node.matrix[15] = 1.0000001f; }, false},
        {"no name and an empty name", none, [](SCameraState& s) { s.node.name = std::string(); }, false},
        {"the target", none, [](SCameraState& s) { s.targetNodeIndex = 3; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SCameraState a, b;
        c.both(a);
        c.both(b);
        c.second(b);
        EXPECT_EQ(a == b, c.equal);
        // Checked apart from ==, so the two operators cannot disagree unnoticed.
        EXPECT_EQ(a != b, !c.equal);
    }
}
