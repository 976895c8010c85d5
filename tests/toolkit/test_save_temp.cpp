#include "support/writer_process.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using moxtest::CWriterProcess;

namespace
{

class SaveTemp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) +
                              "/savetempXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    bool Exists(const std::string& name) const { return access((m_folder + "/" + name).c_str(), F_OK) == 0; }
    void Touch(const std::string& name) const { std::ofstream(m_folder + "/" + name) << "x"; }
    std::string Prefix() const { return m_folder + "/.scene.kiv."; }

    std::string m_folder;
};

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace

TEST_F(SaveTemp, OnlyLeftoversOfEndedWritersOfThatTargetGo)
{
    CWriterProcess killed(Prefix(), CWriterProcess::eKilled);
    CWriterProcess running(Prefix(), CWriterProcess::eKeepsWriting);
    CWriterProcess otherTarget(m_folder + "/.other.kiv.", CWriterProcess::eKilled);
    ASSERT_FALSE(killed.path().empty());
    ASSERT_FALSE(running.path().empty());
    ASSERT_FALSE(otherTarget.path().empty());
    std::string mine;
    const int fd = MOXTSaveTemp::Create(Prefix(), -1, mine);
    ASSERT_GE(fd, 0);
    // Names that only look alike: a save of the earlier kind, a longer tail, a target whose
    // name starts the same, and the target itself.
    const std::string dead = std::to_string(killed.pid());
    const std::vector<std::string> others = {".scene.kiv.Ab12Cd", ".scene.kiv." + dead + ".Ab12Cd7",
                                             ".scene.kiv.x." + dead + ".Ab12Cd", "scene.kiv",
                                             ".scene.kiv." + dead + ".Ab-2Cd"};
    for (const std::string& n : others)
        Touch(n);

    EXPECT_EQ(MOXTSaveTemp::RemoveStale(Prefix()), 1u);
    EXPECT_FALSE(Exists(NameOf(killed.path())));
    EXPECT_TRUE(Exists(NameOf(running.path())));
    EXPECT_TRUE(Exists(NameOf(otherTarget.path())));
    EXPECT_TRUE(Exists(NameOf(mine)));
    for (const std::string& n : others)
        EXPECT_TRUE(Exists(n)) << n;

    // Once the writer has gone without finishing, its file goes too.
    running.stop();
    EXPECT_EQ(MOXTSaveTemp::RemoveStale(Prefix()), 1u);
    EXPECT_FALSE(Exists(NameOf(running.path())));
    close(fd);
}

TEST_F(SaveTemp, LockedFileOfAnUnknownProcessStays)
{
    // A writer this process cannot see (another pid namespace) still holds its lock.
    CWriterProcess killed(Prefix(), CWriterProcess::eKilled);
    ASSERT_FALSE(killed.path().empty());
    const int fd = open(killed.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(MOXTSaveTemp::RemoveStale(Prefix()), 0u);
    EXPECT_TRUE(Exists(NameOf(killed.path())));
    close(fd);
}

TEST_F(SaveTemp, NewFilesFollowTheUmaskAndTargetsKeepTheirMode)
{
    const mode_t old = umask(027);
    std::string fresh, kept;
    const int a = MOXTSaveTemp::Create(Prefix(), -1, fresh);
    const int b = MOXTSaveTemp::Create(Prefix(), 0666, kept);
    umask(old);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(fresh, kept);
    struct stat st;
    ASSERT_EQ(fstat(a, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(fstat(b, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(NameOf(fresh).rfind(".scene.kiv." + std::to_string(getpid()) + ".", 0), 0u);
    close(a);
    close(b);
}
