#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Each test works in a fresh folder used as the read path, and restores the defaults afterwards.
class ResourceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = getenv("HOME");
        std::string base = std::string(home && *home ? home : "/tmp") + "/resfileXXXXXX";
        std::vector<char> buffer(base.begin(), base.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_dir = buffer.data();
        CMOXTResourceFile::SetReadPath((m_dir + "/").c_str());
    }

    void TearDown() override
    {
        CMOXTResourceFile::SetReadPath(nullptr);
        CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    void WriteFile(const std::string& name, const std::string& content)
    {
        FILE* f = fopen((m_dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }

    static std::string Content(const CMOXTResourceFile& file)
    {
        return file.IsOpen() ? std::string(file.DataPtr(), file.Size()) : std::string("<closed>");
    }

    std::string m_dir;
};

int g_releaseCalls = 0;
std::string g_lastPath;

bool CountingRelease(void* handle)
{
    ++g_releaseCalls;
    return CMOXTResourceFile::ReleaseFileFunc(handle);
}

void* RecordingLoad(const char* path, char** data, size_t& size)
{
    g_lastPath = path;
    return CMOXTResourceFile::LoadFileFunc(path, data, size);
}

const char c_registered[] = "registered bytes";

} // namespace

TEST_F(ResourceFileTest, DiskCopyComesBeforeTheRegisteredOne)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("both.txt", c_registered, sizeof c_registered - 1, false);
    WriteFile("both.txt", "disk bytes");
    {
        CMOXTResourceFile file("both.txt");
        EXPECT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.IsMemoryFile());
        EXPECT_EQ(Content(file), "disk bytes");
    }
    ASSERT_EQ(unlink((m_dir + "/both.txt").c_str()), 0);
    CMOXTResourceFile file("both.txt");
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_EQ(Content(file), "registered bytes");
    EXPECT_EQ(file.DataPtr(), c_registered);
}

TEST_F(ResourceFileTest, EmptyOrUnreadableDiskFilesCountAsAbsent)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("empty.txt", c_registered, sizeof c_registered - 1, false);
    WriteFile("empty.txt", "");
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    g_releaseCalls = 0;
    {
        CMOXTResourceFile file("empty.txt");
        EXPECT_TRUE(file.IsMemoryFile());
        EXPECT_EQ(Content(file), "registered bytes");
        EXPECT_EQ(g_releaseCalls, 1); // the empty block from the disk attempt
    }
    EXPECT_EQ(g_releaseCalls, 1); // registry data is never released

    WriteFile("solo-empty.txt", "");
    CMOXTResourceFile solo("solo-empty.txt");
    EXPECT_FALSE(solo.IsOpen());
    EXPECT_EQ(solo.Size(), 0u);
    EXPECT_EQ(solo.DataPtr(), nullptr);

    ASSERT_EQ(mkdir((m_dir + "/folder").c_str(), 0700), 0);
    CMOXTResourceFile folder("folder");
    EXPECT_FALSE(folder.IsOpen());

    CMOXTResourceFile nothing(static_cast<const char*>(nullptr));
    EXPECT_FALSE(nothing.IsOpen());
}

TEST_F(ResourceFileTest, RegistryLookupIsExact)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("Exact/Name.jex", c_registered, 4, false);
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Exact/Name.jex", true},      {"exact/name.jex", false}, {"Name.jex", false},
        {"dir/Exact/Name.jex", false}, {"Exact/Name.je", false},
    };
    for (const Case& c : cases)
    {
        CMOXTResourceFile file(c.name);
        EXPECT_EQ(file.IsOpen(), c.found) << c.name;
        EXPECT_EQ(file.IsMemoryFile(), c.found) << c.name;
    }
}

TEST_F(ResourceFileTest, ReadPathPrefixesOnlyTheDiskAttempt)
{
    WriteFile("a.bin", std::string("\0\1\2", 3));
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CMOXTResourceFile::ReleaseFileFunc);
    CMOXTResourceFile file("a.bin");
    EXPECT_EQ(g_lastPath, m_dir + "/a.bin");
    EXPECT_EQ(Content(file), std::string("\0\1\2", 3));
    EXPECT_EQ(CMOXTResourceFile::GetReadPath() == (m_dir + "/").c_str(), true);

    CMOXTResourceFile::SetReadPath(nullptr);
    EXPECT_TRUE(CMOXTResourceFile::GetReadPath().empty());
}

TEST_F(ResourceFileTest, WrappedBlocksAreNeverReleased)
{
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    g_releaseCalls = 0;
    const char block[] = "caller";
    {
        CMOXTResourceFile file(block, 6);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsMemoryFile());
        EXPECT_EQ(file.Size(), 6u);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.IsMemoryFile());
        EXPECT_EQ(file.Size(), 0u);
        EXPECT_EQ(file.DataPtr(), nullptr);
    }
    EXPECT_EQ(g_releaseCalls, 0);

    WriteFile("disk.txt", "x");
    {
        CMOXTResourceFile file("disk.txt");
        file.Close();
        file.Close();
    }
    EXPECT_EQ(g_releaseCalls, 1);
}

TEST_F(ResourceFileTest, NullLoadCallbackRestoresTheDefaults)
{
    WriteFile("d.txt", "data");
    CMOXTResourceFile::SetLoadReleaseFunctions(&CMOXTResourceFile::LoadFileFunc, &CountingRelease);
    CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, &CountingRelease);
    g_releaseCalls = 0;
    {
        CMOXTResourceFile file("d.txt");
        EXPECT_EQ(Content(file), "data");
    }
    EXPECT_EQ(g_releaseCalls, 0);

    // A null release callback means nothing is released (the block leaks by the caller's choice),
    // so use a load callback that hands out static data.
    CMOXTResourceFile::SetLoadReleaseFunctions(
        [](const char*, char** data, size_t& size) -> void*
        {
            static char fixed[] = "fixed";
            *data = fixed;
            size = 5;
            return fixed;
        },
        nullptr);
    CMOXTResourceFile file("anything");
    EXPECT_EQ(Content(file), "fixed");
    file.Close();
}

TEST(MemoryFileSystem, RegistrationCopiesAndLookups)
{
    char data[] = "original";
    CMOXTMemoryFileSystem::RegisterMemoryFile("copied.dat", data, 8, true);
    CMOXTMemoryFileSystem::RegisterMemoryFile("shared.dat", data, 8, false);
    CMOXTMemoryFileSystem::RegisterMemoryFile("copied.dat", "second", 6, true);
    memcpy(data, "CHANGED!", 8);

    const void* found = nullptr;
    size_t size = 0;
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("copied.dat", &found, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(found), size), "original");
    ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile("shared.dat", &found, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(found), size), "CHANGED!");
    EXPECT_TRUE(CMOXTMemoryFileSystem::GetFile("shared.dat", nullptr, nullptr));

    found = &size;
    size = 77;
    EXPECT_FALSE(CMOXTMemoryFileSystem::GetFile("missing.dat", &found, &size));
    EXPECT_FALSE(CMOXTMemoryFileSystem::GetFile(nullptr, &found, &size));
    EXPECT_EQ(found, &size);
    EXPECT_EQ(size, 77u);

    const int count = CMOXTMemoryFileSystem::GetNumFiles();
    EXPECT_STREQ(CMOXTMemoryFileSystem::GetFilename(count - 1), "copied.dat");
    EXPECT_EQ(CMOXTMemoryFileSystem::GetFilename(count), nullptr);
    EXPECT_EQ(CMOXTMemoryFileSystem::GetFilename(-1), nullptr);
}

TEST(MemoryFileSystem, CapacityGrowsTenEntriesAtATime)
{
    static CMOXTMemoryFileSystem s_byObject("static-object.dat", "x", 1, false);
    EXPECT_TRUE(CMOXTMemoryFileSystem::GetFile("static-object.dat", nullptr, nullptr));

    for (int i = 0; i < 25; ++i)
    {
        CMOXTMemoryFileSystem::RegisterMemoryFile("growth.dat", "g", 1, false);
        const int count = CMOXTMemoryFileSystem::GetNumFiles();
        EXPECT_EQ(CMOXTMemoryFileSystem::GetCapacity(), (count + 9) / 10 * 10) << count;
    }
}

TEST_F(ResourceFileTest, AbsoluteNamesAreNotPutUnderTheReadPath)
{
    WriteFile("absolute.txt", "absolute bytes");
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CountingRelease);
    const std::string absolute = m_dir + "/absolute.txt";
    CMOXTResourceFile file(absolute.c_str());
    EXPECT_EQ(g_lastPath, absolute);
    EXPECT_EQ(Content(file), "absolute bytes");
    CMOXTResourceFile relative("absolute.txt");
    EXPECT_EQ(g_lastPath, absolute); // the read path ends in '/'
    EXPECT_EQ(Content(relative), "absolute bytes");
}

TEST_F(ResourceFileTest, AViewIsReleasedThroughTheCallbackItWasLoadedWith)
{
    WriteFile("kept.txt", "kept");
    g_releaseCalls = 0;
    CMOXTResourceFile::SetLoadReleaseFunctions(&RecordingLoad, &CountingRelease);
    CMOXTResourceFile file("kept.txt");
    ASSERT_TRUE(file.IsOpen());
    CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr);
    file.Close();
    EXPECT_EQ(g_releaseCalls, 1);
}
