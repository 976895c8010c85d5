// Saving: edits survive a save and reload, the history line, built-in scenes written back
// unchanged, and failed saves that leave the old file and the modified flag.
#include "../support/FileSizeLimit.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "engine/CScene.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace scenefixture;

namespace
{

std::string SaveError(CScene& scene, const std::string& path)
{
    return ErrorOf([&] { scene.SaveKiv(path); });
}

// The files below folder with their bytes, its links with their texts (never followed) and its
// folders, by path, sorted.
std::vector<std::pair<std::string, std::string>> FolderState(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        std::string what = "<folder>";
        if (entry.is_symlink())
            what = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            what = ReadBytes(entry.path());
        files.emplace_back(entry.path().string(), what);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(SceneSave, BuiltInScenesWriteBackEqual)
{
    FakeHost host;
    TempDir dir;
    for (const char* name : {"__teapot.kiv", "__sphere.kiv", "__camera.kiv", "__light_direction.kiv", "__quad.kiv"})
    {
        SCOPED_TRACE(name);
        CScene scene(name);
        scene.Load();
        const std::string path = dir.File("copy.kiv");
        scene.SaveKiv(path);
        EXPECT_FALSE(scene.GetModified());
        EXPECT_EQ(SceneBytesOf(path), SceneBytesOf(name));
        EXPECT_EQ(host.settings->savedPath, path);
        EXPECT_EQ(host.settings->savedBuiltIn, "");
        EXPECT_EQ(scene.GetKIVFilePath(), name); // the path it was loaded from
        CScene again(path);
        EXPECT_EQ(again.GetCoordSystem(), scene.GetCoordSystem());
    }
}

TEST(SceneSave, CoordinateSystemOneWritesRotationsAsRead)
{
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 1, 0, 1, 1);
    record.scene.nodes[1].rotations[0] = 0.6f;
    record.scene.nodes[1].rotations[3] = 0.8f;
    ASSERT_TRUE(record.Write(dir.File("cs1.kiv"), "cS=1\n"));
    CScene scene(dir.File("cs1.kiv"));
    const SLight before = scene.GetLight(0);
    scene.SaveKiv(dir.File("cs1-saved.kiv"));
    EXPECT_EQ(SceneBytesOf(dir.File("cs1-saved.kiv")), SceneBytesOf(dir.File("cs1.kiv")));
    const SLight after = scene.GetLight(0); // the scene in memory is as before the save
    EXPECT_FLOAT_EQ(after.direction[0], before.direction[0]);
    EXPECT_FLOAT_EQ(after.direction[1], before.direction[1]);
    EXPECT_FLOAT_EQ(after.direction[2], before.direction[2]);
}

TEST(SceneSave, EditsSurviveSaveAndReload)
{
    FakeHost host;
    TempDir dir;
    host.settings->kivDirectory = dir.Path();
    SceneRecord record(2, 2, 1, 1, 1);
    ASSERT_TRUE(record.Write(dir.File("edit.kiv")));
    {
        CScene scene(dir.File("edit.kiv"));
        scene.Load();
        scene.SetMaterialBlendMode(0, eBlendModeAdditive);
        scene.SetMaterialName(1, "Second");
        scene.SetMaterialDiffuse(1, MOXTVec3(0.1f, 0.2f, 0.3f));
        scene.SetMaterialBumpTexIndex(1, 0);
        scene.SetMaterialToUseEffectFile(1, "glow.jex", "Glow");
        scene.SetObjectMaterial(1, 1);
        scene.SetBackgroundColour(MOXTVec3(0.25f, 0.5f, 0.75f));
        SCamera camera = scene.GetCamera(0);
        camera.fov = 1.1f;
        camera.position = MOXTVec3(1, 2, 3);
        scene.SetCamera(0, camera);
        scene.SetLightColour(0, MOXTVec3(0.5f, 0.25f, 1.0f));
        scene.SetLightPosition(0, 7, 8, 9);
        scene.SetLightName(0, "Key");
        scene.SetClientData(0, 3, SGenericUniform{});
        EXPECT_TRUE(scene.GetModified());
        scene.SaveKiv(dir.File("edit.kiv"));
        EXPECT_FALSE(scene.GetModified());
    }
    CScene scene(dir.File("edit.kiv"));
    scene.Load();
    EXPECT_FALSE(scene.GetModified());
    // Blend mode 2 comes back as custom with the additive functions.
    EXPECT_EQ(scene.GetMaterialBlendMode(0), eBlendModeCustom);
    EXPECT_EQ(scene.GetMaterialBlendSourceRGB(0), EKIVBlendFuncOne);
    EXPECT_EQ(scene.GetMaterialBlendSourceAlpha(0), EKIVBlendFuncOne);
    EXPECT_EQ(scene.GetMaterialBlendDestRGB(0), EKIVBlendFuncOne);
    EXPECT_EQ(scene.GetMaterialBlendDestAlpha(0), EKIVBlendFuncZero);
    EXPECT_EQ(scene.GetMaterialName(1), "Second");
    EXPECT_FLOAT_EQ(scene.GetMaterialDiffuse(1).z, 0.3f);
    EXPECT_EQ(scene.GetMaterial(1)->bumpTexture, 0);
    EXPECT_EQ(scene.GetMaterialEffectFileName(1), dir.File("glow.jex"));
    EXPECT_EQ(scene.GetMaterialEffectName(1), "Glow");
    EXPECT_EQ(scene.GetObjectMaterial(1), 1);
    EXPECT_FLOAT_EQ(scene.GetBackgroundColour().y, 0.5f);
    const SCamera camera = scene.GetCamera(0);
    EXPECT_FLOAT_EQ(camera.fov, 1.1f);
    EXPECT_FLOAT_EQ(camera.position.z, 3.0f);
    EXPECT_FLOAT_EQ(scene.GetLightColour(0).y, 0.25f);
    EXPECT_FLOAT_EQ(scene.GetLight(0).position[1], 8.0f);
    EXPECT_EQ(scene.GetLightName(0), "Key");
    EXPECT_EQ(scene.GetClientData(0, 3), nullptr); // client data is not written
}

TEST(SceneSave, HistoryGainsTheModificationLineOnce)
{
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 0, 0, 0, 0);
    const std::string line = host.settings->modifiedLine;
    struct Case
    {
        std::string history;
        std::string saved;
    };
    const Case cases[] = {
        {"exported", "exported\n" + line},
        {"exported\n" + line + "\nlater", "exported\n" + line + "\nlater"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(record.Write(dir.File("h.kiv"), "cS=2\n", c.history.c_str()));
        CScene scene(dir.File("h.kiv"));
        scene.SaveKiv(dir.File("h.kiv"));
        scene.SaveKiv(dir.File("h.kiv"));
        EXPECT_EQ(scene.GetKivExporterHistory(), c.saved);
        EXPECT_EQ(CScene(dir.File("h.kiv")).GetKivExporterHistory(), c.saved);
    }
    FakeHost noSettings(false);
    ASSERT_TRUE(record.Write(dir.File("h.kiv"), "cS=2\n", "plain"));
    CScene scene(dir.File("h.kiv"));
    scene.SaveKiv(dir.File("h.kiv"));
    EXPECT_EQ(scene.GetKivExporterHistory(), "plain");
}

// A scene opened through a symbolic link (kept in a shared folder) whose file another program
// deleted: saving it again makes the file where the link leads, and the link stays a link.
TEST(SceneSave, ASceneWhoseLinkedFileIsGoneIsWrittenWhereTheLinkLeads)
{
    namespace fs = std::filesystem;
    FakeHost host;
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(dir.File("project")));
    ASSERT_TRUE(fs::create_directory(dir.File("shared")));
    const std::string file = dir.File("shared/scene.kiv");
    const std::string link = dir.File("project/scene.kiv");
    SceneRecord record(1, 1, 0, 0, 0);
    ASSERT_TRUE(record.Write(file));
    ASSERT_EQ(symlink("../shared/scene.kiv", link.c_str()), 0);
    CScene scene(link);
    scene.Load();
    ASSERT_TRUE(fs::remove(file));
    scene.SetMaterialName(0, "Again");

    EXPECT_EQ(SaveError(scene, link), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(fs::read_symlink(link), "../shared/scene.kiv");
    EXPECT_EQ(CScene(file).GetMaterialName(0), "Again");
    EXPECT_FALSE(scene.GetModified());
    EXPECT_EQ(host.settings->savedPath, link);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        names.push_back(entry.path().lexically_relative(dir.Path()).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"project", "project/scene.kiv", "shared", "shared/scene.kiv"}));
}

// A scene named through a folder that is a link, "work/scenes" to "data/scenes", and "..": the
// kernel follows the link before "..", so the path reads "data/levels/lake.kiv", and that is the
// file the save writes, whatever stands at "work/levels/lake.kiv", where the same text tidied
// would lead.
TEST(SceneSave, APathThroughALinkedFolderAndDotDotWritesTheFileItReads)
{
    namespace fs = std::filesystem;
    const struct
    {
        const char* what;
        bool workFolder; // "work/levels" is there
        bool olderCopy;  // and holds an older "lake.kiv"
    } cases[] = {
        {"no folder where the tidied text leads", false, false},
        {"an empty folder where the tidied text leads", true, false},
        {"an older copy where the tidied text leads", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeHost host;
        TempDir dir;
        ASSERT_TRUE(fs::create_directories(dir.File("data/scenes")));
        ASSERT_TRUE(fs::create_directories(dir.File("data/levels")));
        ASSERT_TRUE(fs::create_directories(dir.File("work")));
        ASSERT_EQ(symlink("../data/scenes", dir.File("work/scenes").c_str()), 0);
        SceneRecord record(1, 1, 0, 0, 0);
        const std::string file = dir.File("data/levels/lake.kiv");
        ASSERT_TRUE(record.Write(file));
        if (c.workFolder)
        {
            ASSERT_TRUE(fs::create_directories(dir.File("work/levels")));
        }
        if (c.olderCopy)
            WriteText(dir.File("work/levels/lake.kiv"), "an older copy");
        const std::string named = dir.File("work/scenes/../levels/lake.kiv");
        CScene scene(named);
        scene.Load();
        scene.SetMaterialName(0, "Water");
        auto expected = FolderState(dir.Path());

        EXPECT_EQ(SaveError(scene, named), "");
        EXPECT_FALSE(scene.GetModified());
        EXPECT_EQ(host.settings->savedPath, named);
        EXPECT_EQ(CScene(file).GetMaterialName(0), "Water");
        for (auto& entry : expected)
            if (entry.first == file)
                entry.second = ReadBytes(file);
        EXPECT_NE(ReadBytes(file), std::string()) << "the scene is written";
        EXPECT_EQ(FolderState(dir.Path()), expected) << "the scene's file alone is new";
    }
}

// Each failed save names its cause after "Cannot save file.", leaves every file on disk as it
// was (no temporary either) and keeps the scene modified, so a later save still writes it all.
TEST(SceneSave, FailedSaveNamesItsCauseAndKeepsTheOldFileAndTheModifiedFlag)
{
    namespace fs = std::filesystem;
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 1, 0, 0, 0);
    const std::string path = dir.File("keep.kiv");
    ASSERT_TRUE(record.Write(path));
    const std::string old = ReadBytes(path);
    ASSERT_FALSE(old.empty());
    // A folder the scene was opened from, deleted by another program since.
    const std::string gone = dir.File("gone");
    ASSERT_TRUE(fs::create_directory(gone));
    ASSERT_TRUE(record.Write(gone + "/scene.kiv"));

    // Enough new material data that the new file is much larger than the old one.
    const auto edit = [](CScene& scene)
    {
        for (int i = 0; i < 100; ++i)
            scene.AddMaterial(std::string(200, 'm').c_str());
    };
    CScene scene(path);
    ASSERT_EQ(fs::remove_all(gone), 2u);
    edit(scene);
    ASSERT_TRUE(scene.GetModified());

    // A link into a folder deleted since, and a loop of links.
    ASSERT_EQ(symlink("gone/linked.kiv", dir.File("lost.kiv").c_str()), 0);
    ASSERT_EQ(symlink("loop2.kiv", dir.File("loop1.kiv").c_str()), 0);
    ASSERT_EQ(symlink("loop1.kiv", dir.File("loop2.kiv").c_str()), 0);

    const auto folder = [&dir]() { return FolderState(dir.Path()); };
    const auto filesBefore = folder();

    const struct
    {
        const char* what;
        std::string target;
        const char* message;
        bool fullDisk;
    } cases[] = {
        // A file-size limit: the write stops with EFBIG instead of the signal.
        {"a full disk", path, "Cannot save file. File too large.\n", true},
        {"a folder deleted after opening", gone + "/scene.kiv",
         "Cannot save file. No such file or directory.\n", false},
        {"a parent that is a file", path + "/inside.kiv", "Cannot save file. Not a directory.\n", false},
        {"a link into a folder deleted since", dir.File("lost.kiv"),
         "Cannot save file. No such file or directory.\n", false},
        {"a loop of links", dir.File("loop1.kiv"), "Cannot save file. Too many levels of symbolic links.\n",
         false},
        {"no name", "", "Cannot save file. No file name was given.\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        if (c.fullDisk)
        {
            moxtest::FileSizeLimit limit(old.size() + 512);
            ASSERT_TRUE(limit.Held());
            error = SaveError(scene, c.target);
        }
        else
        {
            error = SaveError(scene, c.target);
        }
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(scene.GetModified());
        EXPECT_EQ(host.settings->savedPath, "<none>");
        EXPECT_EQ(folder(), filesBefore);
    }

    // A folder that cannot be written (root writes anyway, so that case is skipped there).
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    const bool writable = access(dir.Path().c_str(), W_OK) == 0;
    if (!writable)
    {
        EXPECT_EQ(SaveError(scene, path), "Cannot save file. Permission denied.\n");
        EXPECT_TRUE(scene.GetModified());
    }
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EQ(folder(), filesBefore);

    // Nothing was lost: a later save writes what the same edit saved at once writes.
    EXPECT_EQ(SaveError(scene, path), "");
    EXPECT_FALSE(scene.GetModified());
    EXPECT_EQ(host.settings->savedPath, path);
    TempDir elsewhere;
    ASSERT_TRUE(record.Write(elsewhere.File("keep.kiv")));
    CScene direct(elsewhere.File("keep.kiv"));
    edit(direct);
    direct.SaveKiv(elsewhere.File("keep.kiv"));
    EXPECT_EQ(SceneBytesOf(path), SceneBytesOf(elsewhere.File("keep.kiv")));
    EXPECT_EQ(CScene(path).NumberOfMaterials(), 101);
}

// The scene's save writes where its path's links lead and refuses a scene its owner made
// read-only as an in-place write would: the message names the cause, every file stays as it was
// and the scene stays modified. Run without the power that lets root write any file.
TEST(SceneSave, WritesWhereTheLinksLeadAndRefusesAReadOnlyScene)
{
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        FakeHost host;
        TempDir dir;
        const std::string source = dir.File("source.kiv");
        SceneRecord record(1, 1, 0, 0, 0);
        ASSERT_TRUE(record.Write(source));
        const std::string named = dir.File("tree/project/scene.kiv");
        const std::string file = dir.File("tree/shared/scene.kiv");
        moxtest::LaySaveRuleCase(c, named, file, ReadBytes(source));
        CScene scene(named);
        scene.Load();
        scene.SetMaterialName(0, "Saved");
        ASSERT_TRUE(scene.GetModified());
        const auto before = moxtest::SaveRuleTree(dir.File("tree"));
        std::string error;
        {
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            error = SaveError(scene, named);
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, dir.File("tree"), before, written, error.empty(), error);
        if (c.readOnly)
        {
            EXPECT_EQ(error, "Cannot save file. Permission denied.\n");
            EXPECT_TRUE(scene.GetModified());
            EXPECT_EQ(host.settings->savedPath, "<none>");
        }
        else
        {
            EXPECT_FALSE(scene.GetModified());
            EXPECT_EQ(CScene(written).GetMaterialName(0), "Saved");
        }
    }
}
