// A scene's load on a file system that keeps no extended attributes (FAT, exFAT, older NFS): a
// read finds a save's kept copy there only by looking at the folder, and a scene reads many files
// of one folder. This program's own attribute calls answer as such a file system's do, and its
// own opendir counts the looks at each folder.
#include "support/RecordingOutput.h"
#include "support/scene_fixture.h"

#include "../support/SaveLeftovers.h"
#include "engine/C3DCapabilities.h"
#include "engine/CEffect.h"
#include "engine/CEffectManager.h"
#include "engine/CRenderPass.h"
#include "engine/CScene.h"
#include "texture/Platform.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

using namespace scenefixture;

extern "C" ssize_t fgetxattr(int, const char*, void*, size_t) noexcept
{
    errno = ENOTSUP;
    return -1;
}

extern "C" int fsetxattr(int, const char*, const void*, size_t, int) noexcept
{
    errno = ENOTSUP;
    return -1;
}

extern "C" int fremovexattr(int, const char*) noexcept
{
    errno = ENOTSUP;
    return -1;
}

namespace
{
std::mutex s_looksMutex;
// The folders opened for a look, by device and inode, while counted.
std::map<std::pair<dev_t, ino_t>, int> s_looks;
std::atomic<bool> s_counting{false};
} // namespace

extern "C" DIR* opendir(const char* name)
{
    using Real = DIR* (*)(const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "opendir"));
    struct stat st;
    if (s_counting && stat(name, &st) == 0)
    {
        const std::lock_guard<std::mutex> lock(s_looksMutex);
        ++s_looks[{st.st_dev, st.st_ino}];
    }
    return real(name);
}

namespace
{

int LooksAt(const std::string& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return -1;
    const std::lock_guard<std::mutex> lock(s_looksMutex);
    const auto found = s_looks.find({st.st_dev, st.st_ino});
    return found == s_looks.end() ? 0 : found->second;
}

// A material effect that reads its effect file as the program's effects do, and nothing more.
class CReadingEffect : public CEffect
{
public:
    CReadingEffect(const CScene* scene, int material, std::vector<std::string>& read)
        : CEffect(scene, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), m_material(material)
    {
        if (material < 0)
            return;
        const std::string path = m_pScene->GetMaterialEffectFileName(static_cast<unsigned>(material));
        std::string bytes;
        read.push_back(MOXTReadRegularFile(path.c_str(), bytes) ? bytes : "<not read>");
    }
    bool Load() override { return true; }
    void InitNode(SMatrixData*, ERenderMode, const CRenderPass&, unsigned) override {}
    void InitBoneBatch(SMatrixData*, unsigned) override {}
    void InitPass(SMatrixData*) override {}
    bool HasMorePasses() override { return false; }
    void Disable() override {}
    bool HasAlpha() override { return false; }
    bool CorrectType() override { return m_material >= 0; }
    bool RequiesDefaultVertexLayout() override { return false; }
    int GetMaterialNumber() const override { return m_material; }
    void SetMaterialNumber(unsigned material) override { m_material = static_cast<int>(material); }
    bool HasChanged() override { return false; }
    const SKIVMesh* GetMesh(unsigned) const override { return nullptr; }
    void OutputMessage(bool) override {}
    bool TimeStampOld() override { return false; }
    std::string GetEffectFileContents() override { return std::string(); }

private:
    int m_material;
};

class CReadingManager : public CEffectManager
{
public:
    using CEffectManager::CEffectManager;
    std::vector<std::string> read;

protected:
    CEffect* MakeDefaultEffect() override { return new CReadingEffect(m_pScene, -1, read); }
    CEffect* MakeMaterialEffect(unsigned material, bool) override
    {
        return new CReadingEffect(m_pScene, static_cast<int>(material), read);
    }
    bool IsShaderEffectOfKind(CEffect* effect, bool) const override
    {
        return dynamic_cast<CReadingEffect*>(effect) != nullptr;
    }
};

} // namespace

// A scene whose 400 effect files lie in one folder: its load looks at the scene's folder once, and
// at that folder only where a save in place left its sign there, once, and reads every file whole;
// a torn file among them is still put right.
TEST(SceneFolderLooks, ASceneLoadLooksAtEachFolderOnce)
{
    const int c_files = 400;
    FakeHost host;
    auto settings = std::make_shared<FakeSettings>();
    CRecordingOutput output;
    std::vector<CRenderPass> passes;
    TempDir dir;
    const std::string fx = dir.File("fx");
    std::filesystem::create_directories(fx);
    for (int i = 0; i < c_files; ++i)
        moxtest::Write(fx + "/e" + std::to_string(i) + ".jex", "effect " + std::to_string(i));
    // The last one left torn by a save in place cut short, as such a file system leaves it: no
    // mark, its copy and pair beside it, and its sign.
    const std::string torn = fx + "/e" + std::to_string(c_files - 1) + ".jex";
    const std::string tail = "2000000000.Qz7k2M";
    const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(torn)) + tail;
    const std::string pair = fx + "/.e" + std::to_string(c_files - 1) + ".jex." + tail;
    const auto leaveTorn = [&]
    {
        moxtest::Write(torn, moxtest::c_torn);
        moxtest::Write(kept, moxtest::c_oldBytes);
        moxtest::Write(pair, moxtest::c_newBytes);
        moxtest::SignCutShort(torn, kept, pair);
    };
    leaveTorn();
    SceneRecord record(1, c_files, 0, 0, 0);
    const std::string path = dir.File("scene.kiv");
    ASSERT_TRUE(record.Write(path));

    // Loaded twice: with the torn file, then with every file whole.
    for (const bool whole : {false, true})
    {
        SCOPED_TRACE(whole ? "every file whole" : "one file torn");
        {
            const std::lock_guard<std::mutex> lock(s_looksMutex);
            s_looks.clear();
        }
        s_counting = true;
        auto scene = std::make_unique<CScene>(path);
        scene->Load();
        for (int i = 0; i < c_files; ++i)
            scene->SetMaterialToUseEffectFile(static_cast<unsigned>(i),
                                              fx + "/e" + std::to_string(i) + ".jex", "Effect");
        CReadingManager manager(scene.get(), settings, &passes, &output, nullptr);
        manager.Init(nullptr, std::make_shared<CNull3DCapabilities>());
        s_counting = false;

        // A folder is looked at only where a save's sign lies in it.
        EXPECT_EQ(LooksAt(fx), whole ? 0 : 1) << "the folder of the effects";
        EXPECT_EQ(LooksAt(dir.File("")), 1) << "the scene's folder, by the scene's open";
        ASSERT_EQ(manager.read.size(), size_t(c_files));
        for (int i = 0; i + 1 < c_files; ++i)
            EXPECT_EQ(manager.read[size_t(i)], "effect " + std::to_string(i));
        EXPECT_TRUE(manager.read.back() == moxtest::c_oldBytes) << "the torn file put back";
        EXPECT_EQ(MOXTSaveTemp::TakeNotes().size(), whole ? 0u : 1u);
        EXPECT_EQ(std::filesystem::exists(MOXTSaveTemp::SignOf(torn)), false) << "its sign is gone";
    }

    // After the load a read looks again: nothing a look found is kept past it.
    leaveTorn();
    std::string bytes;
    EXPECT_TRUE(MOXTReadRegularFile(torn.c_str(), bytes));
    EXPECT_TRUE(bytes == moxtest::c_oldBytes);
    MOXTSaveTemp::TakeNotes();
}

// The texture library's stream reads under the file's shared lock for as long as it is open: its
// own open of the file through the descriptor's name would otherwise hold none.
TEST(SceneFolderLooks, TheTextureLibrarysStreamHoldsTheFilesLock)
{
    TempDir dir;
    const std::string path = dir.File("wall.mox");
    moxtest::Write(path, moxtest::c_oldBytes);
    const auto writable = [&path]
    {
        const int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool free = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0;
        if (probe >= 0)
            close(probe);
        return free;
    };
    {
        std::fstream in = MOXfstream(path.c_str(), std::ios_base::in | std::ios_base::binary);
        ASSERT_TRUE(in.is_open());
        EXPECT_FALSE(writable()) << "a save in place could write the file under the stream";
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(bytes == moxtest::c_oldBytes);
    }
    EXPECT_TRUE(writable());
}
