// The names a saved scene gives the files its materials use: each leads back, from the folder
// the scene is written to, to the file the user chose, and reopening the scene finds that file;
// names nothing changed keep their bytes and their form.
#include "engine/CScene.h"
#include "engine/EffectFileUtils.h"
#include "engine/SceneFileNames.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTKernelPath.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace scenefixture;

namespace
{
namespace fs = std::filesystem;

const char c_effect[] = "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                        "[/VERTEXSHADER]\n[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\tvoid main(){}\n"
                        "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n[EFFECT]\n\tNAME Textured\n\tVERTEXSHADER VS\n"
                        "\tFRAGMENTSHADER FS\n[/EFFECT]\n";

// A folder and a file name with an accent, CJK characters, a blank and an apostrophe.
const std::string c_odd = "l'\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";

// A project: the scene in project/scenes, effect and texture files in its folder, below it and
// beside it, and an empty folder elsewhere to save copies into. The program's data names the
// scene's folder, as an open does.
struct Project
{
    FakeHost host;
    TempDir dir;
    const std::string scenes = dir.File("project/scenes");
    const std::string copies = dir.File("elsewhere/copies");

    Project()
    {
        for (const char* folder :
             {"project/scenes/fx", "project/scenes/tex", "project/common", "elsewhere/copies"})
            fs::create_directories(dir.File(folder));
        fs::create_directories(scenes + "/" + c_odd);
        for (const std::string& effect : std::vector<std::string>{
                 "local.jex", "fx/bt.jex", "../common/glow.jex", c_odd + "/b t'" + c_odd + ".jex"})
            WriteText(In(effect), c_effect);
        for (const std::string& texture : std::vector<std::string>{
                 "wood.png", "tex/wood.png", "../common/stone.png", c_odd + "/" + c_odd + ".png"})
            WriteText(In(texture), "not read");
        SceneRecord record(1, 1, 0, 0, 0);
        EXPECT_TRUE(record.Write(Kiv()));
        host.settings->kivDirectory = scenes;
    }
    std::string Kiv() const { return scenes + "/scene.kiv"; }
    // The file at a path from the scene's folder, as the kernel names it.
    std::string In(const std::string& relative) const { return MOXTKernelPath(scenes + "/" + relative); }
    // Opens the scene at kiv as the program's open does: the folder where its file lies (a link
    // to it followed) becomes the scene's.
    std::unique_ptr<CScene> Open(const std::string& kiv)
    {
        host.settings->kivDirectory = MOXTNamesFolder(kiv);
        auto scene = std::make_unique<CScene>(kiv);
        scene->Load();
        return scene;
    }
};

// The name a KIV file holds for material 0's effect file, or for its diffuse texture.
std::string NameIn(const std::string& kiv, bool effect)
{
    CMOXTModelKIV model;
    EXPECT_EQ(model.ReadFromFile(kiv.c_str()), 0) << kiv;
    if (model.numMaterials == 0)
        return "<no material>";
    const SKIVMaterial& m = model.materials[0];
    if (effect)
        return m.effectFile ? m.effectFile : "<none>";
    if (m.diffuseTexture < 0 || static_cast<uint32_t>(m.diffuseTexture) >= model.numTextures)
        return "<none>";
    return model.textures[m.diffuseTexture].name;
}

// The name the scene in memory holds, as NameIn.
std::string NameHeld(CScene& scene, int material, bool effect)
{
    const SKIVMaterial* m = scene.GetMaterial(material);
    if (effect)
        return m->effectFile ? m->effectFile : "<none>";
    return m->diffuseTexture < 0 ? "<none>" : scene.GetTexture(unsigned(m->diffuseTexture))->name;
}

// The file material's effect or texture leads to, and, where the file is not there, why.
std::string FileUsed(CScene& scene, int material, bool effect, const std::string& folder)
{
    std::string path = effect ? scene.GetMaterialEffectFileName(unsigned(material))
                              : scene.GetMaterialTextureFileName(unsigned(material));
    if (!path.empty() && path[0] != '/')
        path = folder + "/" + path; // a texture in the scene's folder is named alone
    if (!fs::exists(path))
        return "File not found: " + path;
    if (effect && UtilGetFirstEffectName(path) != "Textured")
        return "not the effect written: " + path;
    return path;
}

} // namespace

TEST(SceneSaveNames, ASavedSceneNamesEachFileFromItsFolderAndFindsItAgain)
{
    const struct
    {
        const char* what;
        bool effect;
        std::string file;   // from the scene's folder
        std::string saved;  // the name the scene's file holds
        std::string copied; // the name a copy in elsewhere/copies holds
    } cases[] = {
        {"an effect beside the scene", true, "local.jex", "local.jex", "../../project/scenes/local.jex"},
        {"an effect in fx/", true, "fx/bt.jex", "fx/bt.jex", "../../project/scenes/fx/bt.jex"},
        {"an effect in the parent's folder", true, "../common/glow.jex", "../common/glow.jex",
         "../../project/common/glow.jex"},
        {"an effect with odd names", true, c_odd + "/b t'" + c_odd + ".jex", c_odd + "/b t'" + c_odd + ".jex",
         "../../project/scenes/" + c_odd + "/b t'" + c_odd + ".jex"},
        {"a texture beside the scene", false, "wood.png", "wood.png", "../../project/scenes/wood.png"},
        {"a texture in tex/", false, "tex/wood.png", "tex/wood.png", "../../project/scenes/tex/wood.png"},
        {"a texture in the parent's folder", false, "../common/stone.png", "../common/stone.png",
         "../../project/common/stone.png"},
        {"a texture with odd names", false, c_odd + "/" + c_odd + ".png", c_odd + "/" + c_odd + ".png",
         "../../project/scenes/" + c_odd + "/" + c_odd + ".png"},
    };
    for (const auto& c : cases)
        for (const bool absolute : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) +
                         (absolute ? ", chosen by its full path" : ", chosen from the scene's folder"));
            Project p;
            std::unique_ptr<CScene> scene = p.Open(p.Kiv());
            const std::string chosen = absolute ? p.In(c.file) : c.file;
            if (c.effect)
                scene->SetMaterialToUseEffectFile(0, chosen, "Textured");
            else
                scene->SetMaterialToUseNoEffectFileEffect(0, chosen);
            ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(p.Kiv()); }), "");
            EXPECT_EQ(NameIn(p.Kiv(), c.effect), c.saved);
            EXPECT_EQ(FileUsed(*p.Open(p.Kiv()), 0, c.effect, p.scenes), p.In(c.file)) << "reopened";

            // Save KIV As into another folder: the names lead there from the copy's folder, in
            // the file and in the scene, which the program's data now places there.
            const std::string copy = p.copies + "/copy.kiv";
            p.host.settings->kivDirectory = p.scenes;
            ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(copy); }), "");
            p.host.settings->kivDirectory = p.copies;
            EXPECT_EQ(NameIn(copy, c.effect), c.copied);
            EXPECT_EQ(NameHeld(*scene, 0, c.effect), c.copied);
            EXPECT_EQ(NameIn(p.Kiv(), c.effect), c.saved) << "the first file stays";
            EXPECT_EQ(FileUsed(*p.Open(copy), 0, c.effect, p.copies), p.In(c.file)) << "the copy reopened";
            EXPECT_TRUE(p.host.output.rows.empty());
        }
}

// A scene another tool wrote, its names in forms of their own: saved where it lies, its scene
// part is written back byte for byte; saved into another folder, every name of a file on disk
// leads there from the new folder, an absolute name stays absolute, and a name no file has
// (a missing one, one of the memory registry) stays as it is.
TEST(SceneSaveNames, NamesNothingChangedKeepTheirForm)
{
    Project p;
    const std::string glow = p.In("../common/glow.jex");
    SceneRecord record(1, 6, 4, 0, 0);
    const auto name = [](char*& field, const std::string& text)
    {
        std::free(field);
        field = strdup(text.c_str());
    };
    name(record.scene.materials[0].effectFile, "fx\\bt.jex");
    name(record.scene.materials[1].effectFile, "./local.jex");
    name(record.scene.materials[2].effectFile, glow);
    name(record.scene.materials[3].effectFile, "..\\common\\glow.jex");
    name(record.scene.materials[4].effectFile, "missing.jex");
    name(record.scene.textures[0].name, "tex\\wood.png");
    name(record.scene.textures[1].name, "../common/stone.png");
    name(record.scene.textures[2].name, "missing.png");
    name(record.scene.textures[3].name, ".\\wood.png");
    record.scene.materials[5].diffuseTexture = 0;
    record.scene.materials[5].bumpTexture = 1;
    record.scene.materials[5].ambientTexture = 2;
    record.scene.materials[5].opacityTexture = 3;
    ASSERT_TRUE(record.Write(p.Kiv()));
    const std::string original = SceneBytesOf(p.Kiv());

    std::unique_ptr<CScene> scene = p.Open(p.Kiv());
    scene->SetMaterialName(0, "Renamed"); // an edit that names no file
    ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(p.Kiv()); }), "");
    std::unique_ptr<CScene> again = p.Open(p.Kiv());
    again->SetMaterialName(0, "Material0");
    ASSERT_EQ(ErrorOf([&] { again->SaveKiv(p.Kiv()); }), "");
    EXPECT_EQ(SceneBytesOf(p.Kiv()), original);

    const std::string copy = p.copies + "/copy.kiv";
    ASSERT_EQ(ErrorOf([&] { again->SaveKiv(copy); }), "");
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile(copy.c_str()), 0);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < model.numMaterials; ++i)
        names.push_back(model.materials[i].effectFile ? model.materials[i].effectFile : "");
    for (uint32_t k = 0; k < model.numTextures; ++k)
        names.push_back(model.textures[k].name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"../../project/scenes/fx/bt.jex", "../../project/scenes/local.jex",
                                        glow, "../../project/common/glow.jex", "missing.jex", "",
                                        "../../project/scenes/tex/wood.png", "../../project/common/stone.png",
                                        "missing.png", "../../project/scenes/wood.png"}));
    EXPECT_TRUE(p.host.output.rows.empty());

    std::unique_ptr<CScene> reopened = p.Open(copy);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(reopened->GetMaterialEffectFileName(unsigned(m)),
                  scene->GetMaterialEffectFileName(unsigned(m)))
            << m;
    EXPECT_EQ(FileUsed(*reopened, 5, false, p.copies), p.In("tex/wood.png"));
}

// A save that fails writes no name into the scene: the next save writes the names as before.
TEST(SceneSaveNames, AFailedSaveAsKeepsTheNames)
{
    Project p;
    std::unique_ptr<CScene> scene = p.Open(p.Kiv());
    scene->SetMaterialToUseEffectFile(0, p.In("fx/bt.jex"), "Textured");
    EXPECT_NE(ErrorOf([&] { scene->SaveKiv(p.dir.File("gone/copy.kiv")); }), "");
    EXPECT_EQ(NameHeld(*scene, 0, true), "fx/bt.jex");
    EXPECT_TRUE(scene->GetModified());
    ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(p.Kiv()); }), "");
    EXPECT_EQ(NameIn(p.Kiv(), true), "fx/bt.jex");
}

// Names read from a scene lead from its folder, with '\' as a separator where the name as
// written names nothing, and an absolute name as it stands.
TEST(SceneSaveNames, NamesReadLeadFromTheScenesFolder)
{
    Project p;
    const std::string glow = p.In("../common/glow.jex");
    const std::string stone = p.In("../common/stone.png");
    for (const std::string& written :
         {std::string("../common/glow.jex"), std::string("..\\common\\glow.jex"), glow})
    {
        SCOPED_TRACE(written);
        SceneRecord record(1, 2, 1, 0, 0);
        record.scene.materials[0].effectFile = strdup(written.c_str());
        std::string texture = written;
        texture.replace(texture.size() - 8, 8, "stone.png");
        std::free(record.scene.textures[0].name);
        record.scene.textures[0].name = strdup(texture.c_str());
        record.scene.materials[1].diffuseTexture = 0;
        ASSERT_TRUE(record.Write(p.Kiv()));
        std::unique_ptr<CScene> scene = p.Open(p.Kiv());
        EXPECT_EQ(FileUsed(*scene, 0, true, p.scenes), glow);
        EXPECT_EQ(FileUsed(*scene, 1, false, p.scenes), stone);
    }
}

// The name for a file from a folder: the shortest that leads back, through a folder reached by
// a symbolic link too; the full path, which a save then notes, only where no path leads back.
TEST(SceneSaveNames, TheStoredNameLeadsBackToTheFile)
{
    TempDir dir;
    fs::create_directories(dir.File("project/scenes/fx"));
    fs::create_directories(dir.File("project/common"));
    WriteText(dir.File("project/common/glow.jex"), c_effect);
    WriteText(dir.File("project/scenes/a.jex"), c_effect);
    WriteText(dir.File("project/scenes/fx/b.jex"), c_effect);
    ASSERT_EQ(symlink("project/scenes", dir.File("link").c_str()), 0);
    // A link beside the folder it leads to, as `ln -s scenes scenes-link` makes it: ".." from
    // it climbs to the same parent, so a longer path from it leads back too.
    ASSERT_EQ(symlink("scenes", dir.File("project/scenes-link").c_str()), 0);
    const struct
    {
        const char* what;
        std::string folder;
        std::string file;
        std::string name;
        bool full;
    } cases[] = {
        {"a file in the folder", dir.File("project/scenes"), dir.File("project/scenes/a.jex"), "a.jex",
         false},
        {"a file below", dir.File("project/scenes"), dir.File("project/scenes/fx/b.jex"), "fx/b.jex", false},
        {"a file beside", dir.File("project/scenes"), dir.File("project/common/glow.jex"),
         "../common/glow.jex", false},
        {"a relative file", dir.File("project/scenes"), "fx/../fx/b.jex", "fx/b.jex", false},
        {"from a folder that is a link", dir.File("link"), dir.File("project/common/glow.jex"),
         "../common/glow.jex", false},
        {"a file in a linked folder, named by the folder the link leads to", dir.File("project/scenes-link"),
         dir.File("project/scenes/a.jex"), "a.jex", false},
        {"a file below a linked folder, named by the folder the link leads to",
         dir.File("project/scenes-link"), dir.File("project/scenes/fx/b.jex"), "fx/b.jex", false},
        {"a file beside a linked folder", dir.File("project/scenes-link"),
         dir.File("project/common/glow.jex"), "../common/glow.jex", false},
        {"from a folder not there", dir.File("gone/scenes"), dir.File("project/common/glow.jex"),
         dir.File("project/common/glow.jex"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const scenefilenames::SStoredName stored = scenefilenames::NameFor(c.folder, c.file);
        EXPECT_EQ(stored.name, c.name);
        EXPECT_EQ(stored.full, c.full);
        const std::string file = MOXTKernelPath(c.file[0] == '/' ? c.file : c.folder + "/" + c.file);
        EXPECT_TRUE(scenefilenames::LeadsTo(c.folder, stored.name, file))
            << scenefilenames::Resolve(c.folder, stored.name);
    }
}

// Save KIV As into another folder names every file from there, and saving back into the first
// folder, the copy reopened or not, gives each name the form it had there: the bare name in
// that folder, the path from it elsewhere, not the path the copy's folder needed.
TEST(SceneSaveNames, SavedElsewhereAndBackTheNamesLeadFromEachFolder)
{
    const struct
    {
        const char* what;
        std::string folder; // from the project's folder
        std::vector<std::string> copied;
    } cases[] = {
        {"beside", "project/other",
         {"../scenes/fx/bt.jex", "../common/glow.jex", "../scenes/tex/wood.png", "../scenes/wood.png"}},
        {"below", "project/scenes/sub",
         {"../fx/bt.jex", "../../common/glow.jex", "../tex/wood.png", "../wood.png"}},
        {"above", "project",
         {"scenes/fx/bt.jex", "common/glow.jex", "scenes/tex/wood.png", "scenes/wood.png"}},
    };
    const std::vector<std::string> first = {"fx/bt.jex", "../common/glow.jex", "tex/wood.png", "wood.png"};
    const auto namesIn = [](const std::string& kiv)
    {
        CMOXTModelKIV model;
        EXPECT_EQ(model.ReadFromFile(kiv.c_str()), 0) << kiv;
        std::vector<std::string> names;
        for (uint32_t i = 0; i < 2 && i < model.numMaterials; ++i)
            names.push_back(model.materials[i].effectFile ? model.materials[i].effectFile : "");
        for (uint32_t k = 0; k < model.numTextures; ++k)
            names.push_back(model.textures[k].name);
        return names;
    };
    for (const auto& c : cases)
        for (const bool reopen : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (reopen ? ", the copy reopened" : ", the scene kept open"));
            Project p;
            SceneRecord record(1, 3, 2, 0, 0);
            const auto name = [](char*& field, const std::string& text)
            {
                std::free(field);
                field = strdup(text.c_str());
            };
            name(record.scene.materials[0].effectFile, first[0]);
            name(record.scene.materials[1].effectFile, first[1]);
            name(record.scene.textures[0].name, first[2]);
            name(record.scene.textures[1].name, first[3]);
            record.scene.materials[2].diffuseTexture = 0;
            record.scene.materials[0].bumpTexture = 1;
            ASSERT_TRUE(record.Write(p.Kiv()));
            const std::string folder = p.dir.File(c.folder);
            fs::create_directories(folder);

            std::unique_ptr<CScene> scene = p.Open(p.Kiv());
            scene->SetMaterialName(0, "Renamed");
            const std::string copy = folder + "/copy.kiv";
            ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(copy); }), "");
            p.host.settings->kivDirectory = folder;
            EXPECT_EQ(namesIn(copy), c.copied);
            if (reopen)
                scene = p.Open(copy);
            scene->SetMaterialName(0, "Material0");
            const std::string back = p.scenes + "/back.kiv";
            ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(back); }), "");
            EXPECT_EQ(namesIn(back), first);
            p.host.settings->kivDirectory = p.scenes;
            std::unique_ptr<CScene> reopened = p.Open(back);
            EXPECT_EQ(FileUsed(*reopened, 0, true, p.scenes), p.In("fx/bt.jex"));
            EXPECT_EQ(FileUsed(*reopened, 2, false, p.scenes), p.In("tex/wood.png"));
            EXPECT_TRUE(p.host.output.rows.empty());
        }
}

// A scene opened through a link to its folder, beside that folder: a texture given by the path
// the link leads to (as a name typed in the current folder is, the kernel naming that folder so)
// is shown, held and saved by its name from the scene's folder, as one given through the link is.
TEST(SceneSaveNames, AFileGivenByTheFolderALinkedSceneFolderLeadsToIsNamedFromTheScene)
{
    Project p;
    ASSERT_EQ(symlink("scenes", p.dir.File("project/scenes-link").c_str()), 0);
    WriteText(p.In(c_odd + ".png"), "not read");
    const std::string folder = p.dir.File("project/scenes-link");
    const std::string kiv = folder + "/scene.kiv";
    const struct
    {
        std::string file;  // from the folder the link leads to
        std::string shown; // in the explorer's row; empty: the full path given
        std::string held;  // in the scene and its file
    } cases[] = {
        {"wood.png", "wood.png", "wood.png"},
        {c_odd + ".png", c_odd + ".png", c_odd + ".png"},
        {"tex/wood.png", "", "tex/wood.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::unique_ptr<CScene> scene = p.Open(kiv);
        ASSERT_GT(scene->NumberOfMaterials(), 0);
        scene->SetMaterialToUseNoEffectFileEffect(0, p.In(c.file));
        EXPECT_EQ(scene->GetMaterialTextureFileName(0), c.shown.empty() ? p.In(c.file) : c.shown);
        EXPECT_EQ(NameHeld(*scene, 0, false), c.held);
        scene->SaveKiv(kiv);
        EXPECT_EQ(NameIn(kiv, false), c.held);
        EXPECT_EQ(FileUsed(*p.Open(kiv), 0, false, folder), folder + "/" + c.file);
    }
}

// A scene opened and saved through a link to its file (elsewhere/copies/lk.kiv ->
// ../../project/scenes/scene.kiv): the save writes the file the link leads to, the link stays a
// link, and each name leads from the folder where the file lies, so the file opened by its own
// name finds the files chosen. Decoys of the same names beside the link are never named.
TEST(SceneSaveNames, ASceneSavedThroughALinkToItsFileNamesFromWhereTheFileLies)
{
    const struct
    {
        bool effect;
        std::string file;  // from the scene's folder
        std::string saved; // the name the scene's file holds
    } cases[] = {
        {true, "../common/glow.jex", "../common/glow.jex"},
        {true, "fx/bt.jex", "fx/bt.jex"},
        {false, "../common/stone.png", "../common/stone.png"},
        {false, "wood.png", "wood.png"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        Project p;
        const std::string link = p.copies + "/lk.kiv";
        ASSERT_EQ(symlink("../../project/scenes/scene.kiv", link.c_str()), 0);
        for (const std::string& decoy : {p.copies + "/" + c.file, p.copies + "/../common/glow.jex"})
        {
            fs::create_directories(fs::path(decoy).parent_path());
            WriteText(decoy, c_effect);
        }
        std::unique_ptr<CScene> scene = p.Open(link);
        if (c.effect)
            scene->SetMaterialToUseEffectFile(0, p.In(c.file), "Textured");
        else
            scene->SetMaterialToUseNoEffectFileEffect(0, p.In(c.file));
        ASSERT_EQ(ErrorOf([&] { scene->SaveKiv(link); }), "");
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        EXPECT_EQ(NameIn(p.Kiv(), c.effect), c.saved);
        EXPECT_EQ(FileUsed(*p.Open(p.Kiv()), 0, c.effect, p.scenes), p.In(c.file)) << "opened by its own name";
        EXPECT_EQ(FileUsed(*p.Open(link), 0, c.effect, p.scenes), p.In(c.file)) << "opened through the link";
        EXPECT_TRUE(p.host.output.rows.empty());
    }
}

// A name an effect holds leads from the effect file's folder: for an effect in the scene's folder
// to the same file as the scene's own names, for one in fx/, in ../common/, reached through a
// linked folder from there or through a link to the effect file itself, whatever folder is
// current; a texture name nothing on disk has is the built-in texture of its bare name, where
// there is one.
TEST(SceneSaveNames, NamesInAnEffectLeadFromTheEffectsFolder)
{
    Project p;
    fs::create_directories(p.dir.File("project/real/inner"));
    fs::create_symlink("../real/inner", p.In("link"));
    WriteText(p.dir.File("project/real/shader.vsh"), "x");
    fs::create_symlink("../common/glow.jex", p.In("glowlink.jex"));
    const std::string common = p.In("../common");
    const struct
    {
        const char* what;
        std::string effect; // the effect file
        std::string name;   // a name it holds
        std::string file;   // where it leads
    } cases[] = {
        {"beside the scene", p.In("local.jex"), "tex/wood.png", p.In("tex/wood.png")},
        {"in fx/", p.In("fx/bt.jex"), "shaders/a.vsh", p.In("fx/shaders/a.vsh")},
        {"in ../common/", common + "/glow.jex", "stone.png", common + "/stone.png"},
        {"in ../common/, named up again", common + "/glow.jex", "../scenes/wood.png", p.In("wood.png")},
        {"a name written on Windows", common + "/glow.jex", "..\\scenes\\tex\\wood.png", p.In("tex/wood.png")},
        {"an absolute name", p.In("fx/bt.jex"), common + "/stone.png", common + "/stone.png"},
        {"through a linked folder and ..", p.In("link/e.jex"), "../shader.vsh", p.dir.File("project/real/shader.vsh")},
        {"an effect file that is a link", p.In("glowlink.jex"), "stone.png", common + "/stone.png"},
    };
    struct CurrentBack
    {
        fs::path before = fs::current_path();
        ~CurrentBack() { fs::current_path(before); }
    } back;
    for (const char* current : {"/", "elsewhere/copies"})
    {
        fs::current_path(current[0] == '/' ? std::string(current) : p.dir.File(current));
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " from " + current);
            EXPECT_EQ(scenefilenames::FromEffect(c.effect, c.name), MOXTKernelPath(c.file));
        }
    }
    // Where the effect lies in the scene's folder, its names lead where the scene's would.
    EXPECT_EQ(scenefilenames::FromEffect(p.In("local.jex"), "../common/stone.png"),
              scenefilenames::Resolve(p.scenes, "../common/stone.png"));

    static const CMOXTMemoryFileSystem registered("savenames_builtin.mox", "x", 1, false);
    EXPECT_TRUE(scenefilenames::IsBuiltInTexture(p.In("fx/savenames_builtin.mox")));
    WriteText(p.In("fx/savenames_builtin.mox"), "the user's own");
    EXPECT_FALSE(scenefilenames::IsBuiltInTexture(p.In("fx/savenames_builtin.mox"))) << "a file on disk is drawn";
    EXPECT_FALSE(scenefilenames::IsBuiltInTexture(p.In("fx/nothing.mox")));
}
