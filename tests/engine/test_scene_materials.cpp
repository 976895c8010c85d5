// Materials, effect assignment, blend modes, textures, adding and deleting materials.
#include "engine/CScene.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

using namespace scenefixture;

namespace
{

// A scene of 3 mesh nodes, 3 materials and 2 textures in a folder of its own.
struct MaterialScene
{
    // Declared before the scene and so destroyed after it, as is the folder.
    FakeHost host;
    TempDir dir;
    std::unique_ptr<CScene> scene;
    // The argument of each SceneHasEffects signal since the load, in order.
    std::vector<bool> hasEffects;

    // The edit changes the record before it is written, so its values reach the scene through the
    // file and the load, as those of a real scene do. Without an edit the record is written as it
    // is.
    explicit MaterialScene(const std::function<void(SKIVScene&)>& edit = nullptr)
    {
        SceneRecord record(3, 3, 2, 1, 1);
        if (edit)
            edit(record.scene);
        EXPECT_TRUE(record.Write(dir.File("materials.kiv")));
        // Set before Load, which resolves the names of effect files and textures against this
        // folder.
        host.settings->kivDirectory = dir.Path();
        scene = std::make_unique<CScene>(dir.File("materials.kiv"));
        scene->Load();
        QObject::connect(scene.get(), &CScene::SceneHasEffects, [this](bool b) { hasEffects.push_back(b); });
        // Drops what the load reported, so a test sees the notifications of its own edits only.
        host.updates.clear();
    }
    // Looks the record up at each call, so a check made after an edit reads the current one.
    const SKIVMaterial& Material(int i) const { return *scene->GetMaterial(i); }
};

} // namespace

TEST(SceneMaterials, EveryEditMarksModifiedAndNotifies)
{
    struct Case
    {
        const char* what;
        std::function<void(CScene&)> edit;
        // The notifications expected, in order and number.
        std::vector<unsigned> codes;
    };
    // An edit of a material's values reports 0 alone. One that can change which effects are
    // needed, including the deletion of a material, reports 7 first and then 0.
    const std::vector<unsigned> material = {0};
    const std::vector<unsigned> effect = {7, 0};
    const Case cases[] = {
        {"name", [](CScene& s) { s.SetMaterialName(1, "Renamed"); }, material},
        {"opacity", [](CScene& s) { s.SetMaterialOpacity(1, 0.5f); }, material},
        {"shininess", [](CScene& s) { s.SetMaterialShininess(1, 0.5f); }, material},
        {"ambient", [](CScene& s) { s.SetMaterialAmbient(1, MOXTVec3(1, 0, 0)); }, material},
        {"diffuse", [](CScene& s) { s.SetMaterialDiffuse(1, MOXTVec3(1, 0, 0)); }, material},
        {"specular", [](CScene& s) { s.SetMaterialSpecular(1, MOXTVec3(1, 0, 0)); }, material},
        {"diffuse slot", [](CScene& s) { s.SetMaterialDiffuseTexIndex(1, 1); }, material},
        {"ambient slot", [](CScene& s) { s.SetMaterialAmbientTexIndex(1, 1); }, material},
        {"specular colour slot", [](CScene& s) { s.SetMaterialSpecularColourTexIndex(1, 1); }, material},
        {"specular level slot", [](CScene& s) { s.SetMaterialSpecularLevelTexIndex(1, 1); }, material},
        {"bump slot", [](CScene& s) { s.SetMaterialBumpTexIndex(1, 1); }, material},
        {"emissive slot", [](CScene& s) { s.SetMaterialEmissiveTexIndex(1, 1); }, material},
        {"glossiness slot", [](CScene& s) { s.SetMaterialGlossinessTexIndex(1, 1); }, material},
        {"opacity slot", [](CScene& s) { s.SetMaterialOpacityTexIndex(1, 1); }, material},
        {"reflection slot", [](CScene& s) { s.SetMaterialReflectionTexIndex(1, 1); }, material},
        {"refraction slot", [](CScene& s) { s.SetMaterialRefractionTexIndex(1, 1); }, material},
        {"blend mode", [](CScene& s) { s.SetMaterialBlendMode(1, eBlendModeAdditive); }, material},
        {"source rgb", [](CScene& s) { s.SetMaterialBlendSourceRGB(1, EKIVBlendFuncDstAlpha); }, material},
        {"source alpha", [](CScene& s) { s.SetMaterialBlendSourceAlpha(1, EKIVBlendFuncDstAlpha); }, material},
        {"dest rgb", [](CScene& s) { s.SetMaterialBlendDestRGB(1, EKIVBlendFuncDstAlpha); }, material},
        {"dest alpha", [](CScene& s) { s.SetMaterialBlendDestAlpha(1, EKIVBlendFuncDstAlpha); }, material},
        {"rgb op", [](CScene& s) { s.SetMaterialBlendRGBOp(1, EKIVBlendOpMax); }, material},
        {"alpha op", [](CScene& s) { s.SetMaterialBlendAlphaOp(1, EKIVBlendOpMax); }, material},
        {"blend colour", [](CScene& s) { s.SetMaterialBlendColour(1, MOXTVec4(1, 2, 3, 4)); }, material},
        {"blend factor", [](CScene& s) { s.SetMaterialBlendFactor(1, MOXTVec4(1, 2, 3, 4)); }, material},
        {"object material", [](CScene& s) { s.SetObjectMaterial(0, 2); }, material},
        {"object material by name", [](CScene& s) { s.SetObjectMaterial(std::string("Object1"), 2); }, material},
        {"add", [](CScene& s) { s.AddMaterial("New"); }, material},
        {"delete", [](CScene& s) { s.DeleteMaterial(1); }, effect},
        {"effect file", [](CScene& s) { s.SetMaterialToUseEffectFile(1, "a.jex", "Effect"); }, effect},
        {"no effect file", [](CScene& s) { s.SetMaterialToUseNoEffectFileEffect(1, "t.png"); }, effect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new scene for each case: once modified, a scene would pass the check for every later
        // edit as well.
        MaterialScene m;
        ASSERT_FALSE(m.scene->GetModified());
        c.edit(*m.scene);
        EXPECT_TRUE(m.scene->GetModified());
        // Compares the whole list, so a setter that notifies twice fails too.
        EXPECT_EQ(m.host.updates, c.codes);
    }
}

// These calls change the scene's data without marking it modified or notifying, so a caller that
// needs either has to see to it.
TEST(SceneMaterials, QuietOperationsLeaveTheSceneUnmodified)
{
    MaterialScene m;
    // The result is the index of the new texture: the file has 0 and 1, so the next is 2.
    EXPECT_EQ(m.scene->AddTexture("extra.png"), 2);
    m.scene->SetMaterialBlendEnable(0);
    // Blending is bit 0 of the flags; the other bits are not looked at here.
    EXPECT_EQ(m.Material(0).flags & 1u, 1u);
    m.scene->SetMaterialBlendDisable(0);
    EXPECT_EQ(m.Material(0).flags & 1u, 0u);
    SGenericUniform u{};
    m.scene->SetClientData(0, 1, u);
    EXPECT_FALSE(m.scene->GetModified());
    EXPECT_TRUE(m.host.updates.empty());
    EXPECT_STREQ(m.scene->GetTexture(2)->name, "extra.png");
}

// Starts every field from a value that shows whether a mode wrote to it, then checks each mode's
// functions, flag and resets.
TEST(SceneMaterials, BlendModesWriteTheirFunctions)
{
    struct Case
    {
        int mode;
        bool flag;
        uint32_t srcRGB, srcAlpha, dstRGB, dstAlpha;
        bool reset; // operations ADD, colour and factor zero
    };
    // The material starts with DST_ALPHA everywhere, MAX operations and non-zero colours.
    const uint32_t k = EKIVBlendFuncDstAlpha;
    // Mode 0 only clears the flag, and modes 4 and 5 only set it, keeping the functions. Modes 1
    // to 3 write all four functions and also reset the operations, the colour and the factor.
    const Case cases[] = {
        {0, false, k, k, k, k, false},
        {1, true, 0x302, 1, 0x303, 0, true},
        {2, true, 1, 1, 1, 0, true},
        {3, true, 0x306, 0, 0, 0, true},
        {4, true, k, k, k, k, false},
        {5, true, k, k, k, k, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        MaterialScene m(
            [](SKIVScene& s)
            {
                SKIVMaterial& mat = s.materials[0];
                mat.blendSrcRGB = mat.blendSrcAlpha = mat.blendDstRGB = mat.blendDstAlpha = EKIVBlendFuncDstAlpha;
                mat.blendOpRGB = mat.blendOpAlpha = EKIVBlendOpMax;
                // One element of each is enough to tell a reset from values left alone.
                mat.blendColour[2] = mat.blendFactor[3] = 0.5f;
                // With the flag set in the file, the load takes the mode as custom, which the
                // check below confirms before the mode is changed.
                mat.flags = 1;
            });
        EXPECT_EQ(m.scene->GetMaterialBlendMode(0), eBlendModeCustom);
        m.scene->SetMaterialBlendMode(0, static_cast<EBlendMode>(c.mode));
        const SKIVMaterial& mat = m.Material(0);
        // Modes 4 and 5 leave the same values in the material, so the scene has to keep the mode
        // itself to give the right one back.
        EXPECT_EQ(m.scene->GetMaterialBlendMode(0), c.mode);
        EXPECT_EQ((mat.flags & 1u) != 0, c.flag);
        EXPECT_EQ(mat.blendSrcRGB, c.srcRGB);
        EXPECT_EQ(mat.blendSrcAlpha, c.srcAlpha);
        EXPECT_EQ(mat.blendDstRGB, c.dstRGB);
        EXPECT_EQ(mat.blendDstAlpha, c.dstAlpha);
        EXPECT_EQ(mat.blendOpRGB, c.reset ? EKIVBlendOpAdd : EKIVBlendOpMax);
        EXPECT_EQ(mat.blendColour[2], c.reset ? 0.0f : 0.5f);
        EXPECT_EQ(mat.blendFactor[3], c.reset ? 0.0f : 0.5f);
    }
}

TEST(SceneMaterials, LoadResolvesEffectAndTexturePathsAgainstTheKivFolder)
{
    MaterialScene m(
        [](SKIVScene& s)
        {
            // The name is allocated with strdup because the strings of a record are released with
            // free.
            s.materials[0].effectFile = strdup("shiny.jex");
            s.materials[0].diffuseTexture = 1; // ignored beside an effect file
            s.materials[1].diffuseTexture = 1;
            s.materials[2].flags = 1;
        });
    // An effect file is given with its full path, unlike a texture beside the scene, of which only
    // the name is given.
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(0), m.dir.File("shiny.jex"));
    // The material has texture 1 in its diffuse slot, but the effect file takes precedence, so no
    // texture is shown.
    EXPECT_EQ(m.scene->GetMaterialTextureFileName(0), "");
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(1), "");
    EXPECT_EQ(m.scene->GetMaterialTextureFileName(1), "tex1.png"); // in the KIV folder: the name alone
    EXPECT_EQ(m.scene->GetMaterialBlendMode(1), eBlendModeDisabled);
    // The flag alone decides after a load: set gives custom, clear gives disabled as for material
    // 1.
    EXPECT_EQ(m.scene->GetMaterialBlendMode(2), eBlendModeCustom);
    EXPECT_TRUE(m.scene->IsMaterialEffectFileEffect(0));
    EXPECT_FALSE(m.scene->IsMaterialEffectFileEffect(1));
    // The API is looked up at each call, so changing the setting changes the answer without
    // another load. Under OGLES1 a material with an effect file does not count as using it.
    m.host.settings->api = OGLES1;
    EXPECT_FALSE(m.scene->IsMaterialEffectFileEffect(0));
}

TEST(SceneMaterials, NamesWrittenWithBackslashesAreFoundBesideTheScene)
{
    MaterialScene m(
        [](SKIVScene& s)
        {
            s.materials[0].effectFile = strdup("fx\\shiny.jex");
            // The record's own name is freed before it is replaced, or it would leak.
            free(s.textures[0].name);
            s.textures[0].name = strdup(".\\SpiderTex.jpg");
            free(s.textures[1].name);
            s.textures[1].name = strdup("textures\\brick.png");
            s.materials[1].diffuseTexture = 0;
            s.materials[2].diffuseTexture = 1;
        });
    // The backslash is read as a folder separator, so fx\shiny.jex is found as fx/shiny.jex in the
    // scene's folder.
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(0), m.dir.File("fx/shiny.jex"));
    EXPECT_EQ(m.scene->GetMaterialTextureFileName(1), "SpiderTex.jpg");
    // A texture in a subfolder is not beside the scene and is given with its full path.
    EXPECT_EQ(m.scene->GetMaterialTextureFileName(2), m.dir.File("textures/brick.png"));
    // The scene keeps the names as the file has them.
    EXPECT_STREQ(m.Material(0).effectFile, "fx\\shiny.jex");
    EXPECT_STREQ(m.scene->GetTexture(0)->name, ".\\SpiderTex.jpg");
    EXPECT_STREQ(m.scene->GetTexture(1)->name, "textures\\brick.png");
}

TEST(SceneMaterials, EffectFileAssignmentStoresTheNameFromTheScenesFolder)
{
    MaterialScene m;
    // Puts a texture into the diffuse slot first, so that the -1 checked below shows the effect
    // file clearing it.
    m.scene->SetMaterialToUseNoEffectFileEffect(0, "tex0.png");
    m.scene->SetMaterialToUseEffectFile(0, m.dir.File("fx/glow.jex"), "Glow");
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(0), m.dir.File("fx/glow.jex"));
    // The getter gives the full path, while the material stores the part below the scene's folder,
    // so scene and effects can be moved together.
    EXPECT_STREQ(m.Material(0).effectFile, "fx/glow.jex");
    EXPECT_EQ(m.scene->GetMaterialEffectName(0), "Glow");
    EXPECT_EQ(m.Material(0).diffuseTexture, -1);
    EXPECT_EQ(m.scene->GetMaterialTextureFileName(0), "");
    // A relative name is kept as given, both in the material and in what the getter returns.
    m.scene->SetMaterialToUseEffectFile(1, "sub/local.jex", "Local");
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(1), "sub/local.jex");
    EXPECT_STREQ(m.Material(1).effectFile, "sub/local.jex");
    m.scene->SetMaterialToUseEffectFile(2, m.dir.File("beside.jex"), "Beside");
    EXPECT_STREQ(m.Material(2).effectFile, "beside.jex");
    // One signal per assignment: false for the texture, when no material had an effect file, then
    // true for each of the three effect files.
    EXPECT_EQ(m.hasEffects, (std::vector<bool>{false, true, true, true}));
}

// Another effect of the file a material uses keeps the name the file gave it.
TEST(SceneMaterials, AnotherEffectOfTheSameFileKeepsItsName)
{
    MaterialScene m([](SKIVScene& s) { s.materials[0].effectFile = strdup("fx\\shiny.jex"); });
    // The path passed in is the resolved one with a forward slash. It leads to the file the
    // material already names, so only the effect's name changes and the backslash stays.
    m.scene->SetMaterialToUseEffectFile(0, m.scene->GetMaterialEffectFileName(0), "Other");
    EXPECT_STREQ(m.Material(0).effectFile, "fx\\shiny.jex");
    EXPECT_EQ(m.scene->GetMaterialEffectName(0), "Other");
    // A different file replaces the stored name, now written with a forward slash.
    m.scene->SetMaterialToUseEffectFile(0, m.dir.File("fx/dull.jex"), "Dull");
    EXPECT_STREQ(m.Material(0).effectFile, "fx/dull.jex");
}

// The current folder is a built-in scene's folder: an effect chosen for one of its materials
// leaves it where it is (the effect's names lead from the effect's folder without it).
TEST(SceneMaterials, BuiltInSceneKeepsTheCurrentFolder)
{
    MaterialScene m;
    // Returns an allocated string, which is copied and freed at once so that a failing check
    // cannot leak it.
    char* was = get_current_dir_name();
    const std::string before = was;
    free(was);
    // Set only now, after the fixture has loaded its own scene, so that just the assignment below
    // sees a built-in scene.
    m.host.settings->builtIn = "__teapot.kiv";
    m.scene->SetMaterialToUseEffectFile(0, m.dir.File("glow.jex"), "Glow");
    char* now = get_current_dir_name();
    EXPECT_EQ(std::string(now), before);
    free(now);
    // The current folder belongs to the whole process. If the check above failed, this still puts
    // it back for the tests that follow.
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(SceneMaterials, NoEffectFileTextureFindsOrAppendsItsName)
{
    struct Case
    {
        const char* texture;
        int32_t diffuse;
        int textures;
        const char* shown;
    };
    // A name already in the list gives its index and leaves two textures, so tex1.png gives 1. An
    // unknown one is appended as index 2 and makes three. An empty name clears the slot and adds
    // nothing.
    const Case cases[] = {
        {"tex1.png", 1, 2, "tex1.png"},
        {"/other/tex0.png", 2, 3, "/other/tex0.png"}, // another folder's tex0.png is another file
        {"<dir>/tex0.png", 0, 2, "tex0.png"},
        {"", -1, 2, ""},
        {"new.png", 2, 3, "new.png"},
        {"Tex1.png", 2, 3, "Tex1.png"}, // names are compared case-sensitively
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture);
        // Material 0 starts with an effect file, so the checks below can show that choosing a
        // texture removes it.
        MaterialScene m([](SKIVScene& s) { s.materials[0].effectFile = strdup("fx.jex"); });
        // The folder's path is known only at run time, so the table writes <dir> for it; the five
        // characters of the mark are replaced here and other texts pass unchanged.
        const auto inDir = [&m](std::string text)
        { return text.rfind("<dir>", 0) == 0 ? m.dir.Path() + text.substr(5) : text; };
        m.scene->SetMaterialToUseNoEffectFileEffect(0, inDir(c.texture));
        EXPECT_EQ(m.Material(0).diffuseTexture, c.diffuse);
        EXPECT_EQ(m.scene->NumberOfTextures(), c.textures);
        EXPECT_EQ(m.Material(0).effectFile, nullptr);
        EXPECT_EQ(m.scene->GetMaterialEffectFileName(0), "");
        EXPECT_EQ(m.scene->GetMaterialTextureFileName(0), inDir(c.shown));
        // The only effect file of the scene is gone, hence a single signal with false.
        EXPECT_EQ(m.hasEffects, std::vector<bool>{false});
    }
    // With effect files on two materials, taking one away does not change whether the scene has
    // effects.
    MaterialScene two([](SKIVScene& s) { s.materials[0].effectFile = strdup("a.jex"); s.materials[1].effectFile = strdup("b.jex"); });
    two.scene->SetMaterialToUseNoEffectFileEffect(0, "");
    EXPECT_TRUE(two.hasEffects.empty()); // material 1 still has its effect
}

TEST(SceneMaterials, AddMaterialUsesTheDefaults)
{
    MaterialScene m;
    // The new material goes to the end: indices 0 to 2 are taken, so it gets 3.
    EXPECT_EQ(m.scene->AddMaterial("Added"), 3);
    EXPECT_EQ(m.scene->NumberOfMaterials(), 4);
    const SKIVMaterial& mat = m.Material(3);
    EXPECT_EQ(m.scene->GetMaterialName(3), "Added");
    // No slot may be left at 0, which would name the first texture instead of none.
    for (int32_t t : {mat.diffuseTexture, mat.ambientTexture, mat.specularColourTexture, mat.specularLevelTexture,
                      mat.bumpTexture, mat.emissiveTexture, mat.glossinessTexture, mat.opacityTexture,
                      mat.reflectionTexture, mat.refractionTexture})
        EXPECT_EQ(t, -1);
    EXPECT_FLOAT_EQ(mat.opacity, 1.0f);
    // One channel stands for the colour here and in the next two checks.
    EXPECT_FLOAT_EQ(mat.ambient[1], 0.2f);
    EXPECT_FLOAT_EQ(mat.diffuse[1], 0.7f);
    EXPECT_FLOAT_EQ(mat.specular[1], 0.3f);
    EXPECT_FLOAT_EQ(mat.shininess, 0.25f);
    EXPECT_EQ(mat.blendSrcRGB, 1u);
    EXPECT_EQ(mat.blendDstRGB, 0u);
    EXPECT_EQ(mat.blendOpAlpha, 0x8006u);
    EXPECT_EQ(mat.flags, 0u);
    EXPECT_EQ(m.scene->GetMaterialBlendMode(3), eBlendModeDisabled);
    EXPECT_EQ(m.scene->GetMaterialEffectFileName(3), "");
}

// Deleting a material shifts everything after it down by one. Nodes and texture slots must follow,
// and a texture goes only if the deleted material used it and no other does.
TEST(SceneMaterials, DeleteRenumbersNodesAndDropsUnusedTextures)
{
    struct Case
    {
        const char* what;
        std::function<void(SKIVScene&)> setup;
        int textures;                 // after deleting material 1
        std::vector<int32_t> indices;  // diffuse of the remaining two, then the bump slot of the first
    };
    // In the first case texture 0 goes with material 1, so texture 1 becomes 0 and both slots that
    // held 1 now hold 0. In the last case the deleted material has no texture, and both textures
    // stay although nothing uses them.
    const Case cases[] = {
        {"own texture goes, higher indices move down",
         [](SKIVScene& s) { s.materials[1].diffuseTexture = 0; s.materials[2].diffuseTexture = 1; s.materials[0].bumpTexture = 1; },
         1, {-1, 0, 0}},
        {"shared diffuse texture stays",
         [](SKIVScene& s) { s.materials[1].diffuseTexture = 0; s.materials[2].diffuseTexture = 0; },
         2, {-1, 0, -1}},
        {"texture still used by another slot stays",
         [](SKIVScene& s) { s.materials[1].diffuseTexture = 0; s.materials[0].bumpTexture = 0; },
         2, {-1, -1, 0}},
        {"no texture", [](SKIVScene&) {}, 2, {-1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialScene m(
            [&c](SKIVScene& s)
            {
                // Each node has its own material, so one deletion shows all three outcomes: 0
                // stays 0, 1 becomes -1 for none, and 2 becomes 1.
                s.nodes[0].materialIndex = 0;
                s.nodes[1].materialIndex = 1;
                s.nodes[2].materialIndex = 2;
                c.setup(s);
            });
        m.scene->DeleteMaterial(1);
        EXPECT_EQ(m.scene->NumberOfMaterials(), 2);
        // The former material 2 is now at index 1 and keeps its name.
        EXPECT_EQ(m.scene->GetMaterialName(1), "Material2");
        EXPECT_EQ(m.scene->GetObjectMaterial(0), 0);
        EXPECT_EQ(m.scene->GetObjectMaterial(1), -1);
        EXPECT_EQ(m.scene->GetObjectMaterial(2), 1);
        EXPECT_EQ(m.scene->NumberOfTextures(), c.textures);
        EXPECT_EQ(m.Material(0).diffuseTexture, c.indices[0]);
        EXPECT_EQ(m.Material(1).diffuseTexture, c.indices[1]);
        EXPECT_EQ(m.Material(0).bumpTexture, c.indices[2]);
    }
}

// User values are stored by material and id, so a deletion has to drop the values of one material
// and move those of the later ones to their new index.
TEST(SceneMaterials, DeleteMovesUserValuesWithTheirMaterials)
{
    MaterialScene m;
    // Makes a scalar float value; the number tells later which of the stored values was found.
    const auto value = [](float f)
    {
        SGenericUniform u{};
        u.desc = {SGenericUniformDesc::eScalar, SGenericUniformDesc::eFloat, 1, 1};
        u.values[0].f = f;
        return u;
    };
    m.scene->SetClientData(0, 80, value(0.5f));
    m.scene->SetClientData(1, 80, value(1.5f));
    m.scene->SetClientData(1, 81, value(1.75f));
    m.scene->SetClientData(2, 81, value(2.5f));

    m.scene->DeleteMaterial(1);

    // The deleted material's values go with it; the last material's value follows it to index 1.
    ASSERT_NE(m.scene->GetClientData(0, 80), nullptr);
    EXPECT_FLOAT_EQ(m.scene->GetClientData(0, 80)->values[0].f, 0.5f);
    // The former material 2 had no value with id 80, so nothing takes this place.
    EXPECT_EQ(m.scene->GetClientData(1, 80), nullptr);
    ASSERT_NE(m.scene->GetClientData(1, 81), nullptr);
    // The deleted material held 1.75 under the same id; 2.5 shows that the follower's value was
    // moved here and not lost to the old one.
    EXPECT_FLOAT_EQ(m.scene->GetClientData(1, 81)->values[0].f, 2.5f);
    EXPECT_EQ(m.scene->GetClientData(2, 81), nullptr);
    // Of four values two are left: id 80 of material 0 and id 81 of the new material 1.
    EXPECT_EQ(m.scene->GetClientDataMap().size(), 2u);

    // Index 1 is now the former material 2, so this takes its value along and only that of
    // material 0 remains.
    m.scene->DeleteMaterial(1);
    ASSERT_EQ(m.scene->GetClientDataMap().size(), 1u);
    EXPECT_NE(m.scene->GetClientData(0, 80), nullptr);
}

// The names an effect registers at each load are those of the material's values: they move
// with a deleted material's followers and go with their value.
TEST(SceneMaterials, UserSemanticNamesFollowTheirValues)
{
    MaterialScene m;
    using Named = std::vector<std::pair<unsigned, std::string>>;
    // The value is stored before its name, because a name belongs to a value and goes when the
    // value is deleted.
    const auto add = [&m](unsigned material, unsigned id, const char* name)
    {
        SGenericUniform u{};
        u.desc = {SGenericUniformDesc::eScalar, SGenericUniformDesc::eFloat, 1, 1};
        m.scene->SetClientData(material, id, u);
        m.scene->SetUserSemanticName(material, id, name);
    };
    add(0, 73, "FIRST");
    add(1, 73, "GONE");
    add(2, 74, "LATER");
    add(2, 73, "EARLIER");
    // A value stored without a name (the program's own uniform overrides) registers nothing.
    m.scene->SetClientData(2, 75, SGenericUniform{});
    // The list is ordered by id, not by the order of the calls: 74 was added before 73 but comes
    // after it.
    EXPECT_EQ(m.scene->GetUserSemantics(2), (Named{{73, "EARLIER"}, {74, "LATER"}}));

    m.scene->DeleteMaterial(1);
    EXPECT_EQ(m.scene->GetUserSemantics(0), (Named{{73, "FIRST"}}));
    // The names moved from material 2 to 1, where EARLIER has taken the place of GONE under the
    // same id 73.
    EXPECT_EQ(m.scene->GetUserSemantics(1), (Named{{73, "EARLIER"}, {74, "LATER"}}));
    EXPECT_EQ(m.scene->GetUserSemantics(2), Named{});

    // Deleted, the value takes its name along: a value stored again there is nameless.
    m.scene->DeleteClientData(1, 74);
    // Only the name of the deleted value is gone; the other name of the material stays.
    EXPECT_EQ(m.scene->GetUserSemantics(1), (Named{{73, "EARLIER"}}));
    m.scene->SetClientData(1, 74, SGenericUniform{});
    EXPECT_EQ(m.scene->GetUserSemantics(1), (Named{{73, "EARLIER"}}));
}

TEST(SceneMaterials, SetObjectMaterialByNameChangesTheFirstMatchOnly)
{
    // Nodes 1 and 2 now share the name Object1, and node 0 has none.
    MaterialScene m(
        [](SKIVScene& s)
        {
            free(s.nodes[2].name);
            s.nodes[2].name = strdup("Object1");
            free(s.nodes[0].name);
            s.nodes[0].name = nullptr;
        });
    m.scene->SetObjectMaterial(std::string("Object1"), 2);
    EXPECT_EQ(m.scene->GetObjectMaterial(1), 2);
    // The second node of that name keeps -1, that is, no material.
    EXPECT_EQ(m.scene->GetObjectMaterial(2), -1);
    m.scene->SetObjectMaterial(std::string(""), 1); // a node without name counts as empty
    EXPECT_EQ(m.scene->GetObjectMaterial(0), 1);
    m.host.updates.clear();
    // Without a match nothing changes, and no notification is sent either.
    m.scene->SetObjectMaterial(std::string("Nobody"), 1);
    EXPECT_TRUE(m.host.updates.empty());
}

TEST(SceneMaterials, MaterialRecordsExistBeforeLoad)
{
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 2, 1, 0, 0);
    record.scene.materials[1].diffuseTexture = 0;
    ASSERT_TRUE(record.Write(dir.File("unloaded.kiv")));
    host.settings->kivDirectory = dir.Path();
    CScene scene(dir.File("unloaded.kiv"));
    // Before Load the getters can already be called for every material of the file, but give empty
    // names although material 1 has a diffuse texture.
    EXPECT_EQ(scene.GetMaterialTextureFileName(1), "");
    EXPECT_EQ(scene.GetMaterialEffectFileName(1), "");
    EXPECT_EQ(scene.GetMaterialBlendMode(1), eBlendModeDisabled);
    scene.Load();
    // Load is the step that resolves the slot to a file name; the same getter gave an empty one
    // just before.
    EXPECT_EQ(scene.GetMaterialTextureFileName(1), "tex0.png");
}
