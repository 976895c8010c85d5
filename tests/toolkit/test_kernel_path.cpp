// A path made absolute and tidied as the kernel resolves it: "." and empty components go, ".."
// takes away a folder, resolves a symbolic link before it, and is left for the kernel where the
// kernel would refuse it; a link not followed by ".." keeps its name. Two paths are one file
// where the kernel says so when asked, or where they are one text.

#include "toolkit/MOXTKernelPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class KernelPath : public ::testing::Test
{
protected:
    // <base>/a/{b/, file.kiv, link -> ../real/inner, filelink.kiv -> ../real/target.kiv,
    // dangling -> nowhere}, <base>/real/{inner/, target.kiv}; the current folder <base>/a.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernelpathXXXXXX";
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        // The test's own folder may lie under a link: the cases name it as the kernel does.
        char* resolved = ::realpath(pattern.c_str(), nullptr);
        ASSERT_NE(resolved, nullptr);
        m_base = resolved;
        std::free(resolved);
        for (const char* folder : {"/a", "/a/b", "/real", "/real/inner"})
            ASSERT_EQ(::mkdir((m_base + folder).c_str(), 0700), 0) << folder;
        for (const char* file : {"/a/file.kiv", "/real/target.kiv"})
            std::ofstream(m_base + file) << "x";
        ASSERT_EQ(::symlink("../real/inner", (m_base + "/a/link").c_str()), 0);
        ASSERT_EQ(::symlink("../real/target.kiv", (m_base + "/a/filelink.kiv").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (m_base + "/a/dangling").c_str()), 0);
        char current[PATH_MAX];
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        m_previous = current;
        ASSERT_EQ(::chdir((m_base + "/a").c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(::chdir(m_previous.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }

    std::string m_base;
    std::string m_previous;
};

bool SameFile(const std::string& one, const std::string& other)
{
    struct stat a, b;
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

TEST_F(KernelPath, DotsGoAsTheKernelResolvesThem)
{
    const struct
    {
        const char* given; // '@' stands for the test's folder
        const char* tidy;
    } cases[] = {
        {"file.kiv", "@/a/file.kiv"},
        {"./file.kiv", "@/a/file.kiv"},
        {"../a/file.kiv", "@/a/file.kiv"},
        {"b/../file.kiv", "@/a/file.kiv"},
        {"./b/./../file.kiv", "@/a/file.kiv"},
        {".", "@/a"},
        {"..", "@"},
        {"@/a//b/", "@/a/b"},
        {"@//a/./file.kiv", "@/a/file.kiv"},
        // ".." after a link names the parent of the folder the link leads to.
        {"link/../target.kiv", "@/real/target.kiv"},
        {"link/../../a/file.kiv", "@/a/file.kiv"},
        {"@/a/link/..", "@/real"},
        // A link not followed by ".." keeps its name: a save through it writes its target.
        {"link/./x.jex", "@/a/link/x.jex"},
        {"./filelink.kiv", "@/a/filelink.kiv"},
        {"b/../filelink.kiv", "@/a/filelink.kiv"},
        // A folder that does not exist yet: the name of a file to be saved there.
        {"missing/new.kiv", "@/a/missing/new.kiv"},
        {"./missing/deeper/new.kiv", "@/a/missing/deeper/new.kiv"},
        // Where the kernel refuses ".." (nothing there, not a folder, a link leading nowhere),
        // it is left to refuse it, and nothing after it is guessed.
        {"missing/../file.kiv", "@/a/missing/../file.kiv"},
        {"missing/../b/../file.kiv", "@/a/missing/../b/../file.kiv"},
        {"file.kiv/../b", "@/a/file.kiv/../b"},
        {"dangling/../b", "@/a/dangling/../b"},
        {"filelink.kiv/../b", "@/a/filelink.kiv/../b"},
        // A '/' or "." after a name asks the kernel to go into it: after a folder or a link to
        // one it goes, after anything else it stays for the kernel to refuse (ENOTDIR, ENOENT).
        {"link/", "@/a/link"},
        {"b/./", "@/a/b"},
        {"file.kiv/", "@/a/file.kiv/"},
        {"./file.kiv/.", "@/a/file.kiv/"},
        {"filelink.kiv/", "@/a/filelink.kiv/"},
        {"dangling/.", "@/a/dangling/"},
        {"missing/", "@/a/missing/"},
        // The root's ".." is the root.
        {"/..", "/"},
        {"/../..", "/"},
        {"/./", "/"},
        {"//", "/"},
        {"", ""},
    };
    const auto expand = [this](std::string text)
    {
        if (!text.empty() && text[0] == '@')
            text.replace(0, 1, m_base);
        return text;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        const std::string given = expand(c.given);
        const std::string tidy = MOXTKernelPath(given);
        EXPECT_EQ(tidy, expand(c.tidy));
        // What the kernel opens by the given name, the tidy one names too.
        // What the kernel refuses by the given name, it refuses by the tidy one.
        struct stat st;
        if (!given.empty() && ::stat(given.c_str(), &st) == 0)
        {
            EXPECT_TRUE(SameFile(given, tidy));
        }
        else if (!given.empty())
        {
            EXPECT_NE(::stat(tidy.c_str(), &st), 0) << "the tidy path names " << tidy;
        }
        // Once tidy, a path stays as it is.
        EXPECT_EQ(MOXTKernelPath(tidy), tidy);
    }
}

// A name as long as PATH_MAX or longer the kernel refuses whole (ENAMETOOLONG), however few
// folders it names once its ".." are taken out: it stays so, taken in the current folder, and
// names no file.
TEST_F(KernelPath, ANameTooLongForTheKernelStaysRefused)
{
    const std::string round = "b/../link/../../a/";
    struct stat st;
    // Within the limit, the rounds lead back to the current folder.
    const std::string within = round + round + "file.kiv";
    ASSERT_EQ(::stat(within.c_str(), &st), 0);
    EXPECT_EQ(MOXTKernelPath(within), m_base + "/a/file.kiv");

    std::string given;
    while (given.size() < PATH_MAX)
        given += round;
    given += "file.kiv";
    ASSERT_NE(::stat(given.c_str(), &st), 0);
    ASSERT_EQ(errno, ENAMETOOLONG);
    const std::string tidy = MOXTKernelPath(given);
    EXPECT_EQ(tidy, m_base + "/a/" + given);
    EXPECT_NE(::stat(tidy.c_str(), &st), 0);
}

TEST_F(KernelPath, ARelativePathIsTakenInTheFolderCurrentWhenGiven)
{
    const std::string kept = MOXTKernelPath("./file.kiv");
    ASSERT_EQ(::chdir((m_base + "/real").c_str()), 0);
    EXPECT_EQ(kept, m_base + "/a/file.kiv");
    EXPECT_EQ(MOXTKernelPath("./target.kiv"), m_base + "/real/target.kiv");
    EXPECT_EQ(MOXTKernelPath(kept), kept);
}
// Pairs of paths as the kernel has them now: one file through a linked folder, a ".." after a
// link, a link to the file and a hard link's other name; a path with nothing there is one file
// only with its own text.
TEST_F(KernelPath, TwoPathsAreOneFileWhereTheKernelSaysSo)
{
    std::ofstream(m_base + "/real/inner/lit.jex") << "x";
    std::ofstream(m_base + "/a/other.kiv") << "x";
    ASSERT_EQ(::link((m_base + "/real/target.kiv").c_str(), (m_base + "/a/hard.kiv").c_str()), 0);
    const struct
    {
        const char* one; // '@' stands for the test's folder
        const char* other;
        bool same;
    } cases[] = {
        {"@/a/link/lit.jex", "@/real/inner/lit.jex", true},
        {"@/a/link/../target.kiv", "@/real/target.kiv", true},
        {"@/a/filelink.kiv", "@/real/target.kiv", true},
        {"@/a/hard.kiv", "@/real/target.kiv", true},
        {"@/a/hard.kiv", "@/a/filelink.kiv", true},
        {"@/a/file.kiv", "@/a/file.kiv", true},
        {"@/a/file.kiv", "@/a/other.kiv", false},
        {"@/a/link/target.kiv", "@/real/target.kiv", false},
        // Nothing there: the text alone tells.
        {"@/a/missing/new.kiv", "@/a/missing/new.kiv", true},
        {"@/a/link/new.jex", "@/real/inner/new.jex", false},
        {"@/a/missing.kiv", "@/a/file.kiv", false},
        {"@/a/dangling", "@/a/dangling", true},
        {"@/a/dangling", "@/a/nowhere", false},
        {"", "", false},
    };
    const auto expand = [this](std::string text)
    {
        if (!text.empty() && text[0] == '@')
            text.replace(0, 1, m_base);
        return MOXTKernelPath(text);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.one) + " and " + c.other);
        const SMOXTFileIdentity one = MOXTFileIdentity(expand(c.one));
        const SMOXTFileIdentity other = MOXTFileIdentity(expand(c.other));
        EXPECT_EQ(MOXTSameFile(one, other), c.same);
        EXPECT_EQ(MOXTSameFile(other, one), c.same);
    }
}

// A save that renames a new file over the old gives it a new inode, and a file removed and made
// again is another inode too: asked again, the link's name and the file's name are one file
// still, and the file that was there before (kept here by a second name) is another.
TEST_F(KernelPath, AFileReplacedIsStillOneFileWhenAskedAgain)
{
    const std::string plain = m_base + "/real/inner/lit.jex";
    const std::string linked = m_base + "/a/link/lit.jex";
    const std::string earlier = m_base + "/real/earlier.jex";
    const struct
    {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        {"renamed over",
         [&]
         {
             std::ofstream(m_base + "/real/inner/.lit.new") << "y";
             ASSERT_EQ(::rename((m_base + "/real/inner/.lit.new").c_str(), plain.c_str()), 0);
         }},
        {"removed and made again",
         [&]
         {
             ASSERT_EQ(::unlink(plain.c_str()), 0);
             std::ofstream(plain) << "y";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::ofstream(plain) << "x";
        ASSERT_EQ(::link(plain.c_str(), earlier.c_str()), 0);
        ASSERT_TRUE(MOXTSameFile(MOXTFileIdentity(linked), MOXTFileIdentity(earlier)));
        ASSERT_NO_FATAL_FAILURE(c.replace());
        const SMOXTFileIdentity now = MOXTFileIdentity(linked);
        EXPECT_TRUE(MOXTSameFile(MOXTFileIdentity(plain), now));
        EXPECT_FALSE(MOXTSameFile(MOXTFileIdentity(earlier), now));
        ASSERT_EQ(::unlink(earlier.c_str()), 0);
    }
}
} // namespace

// The folder a file's names lead from is where the file lies: a link to the file is followed to
// its end as the kernel follows it, each relative text from the link's own folder, while a linked
// folder on the way keeps its name (its ".." is the kernel's); a chain that cannot be followed
// leaves the folder of the name given.
TEST_F(KernelPath, TheNamesOfAFileLeadFromTheFolderWhereItLies)
{
    ASSERT_EQ(::mkdir((m_base + "/x").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../a/filelink.kiv", (m_base + "/x/chain.kiv").c_str()), 0);
    ASSERT_EQ((::symlink((m_base + "/real/target.kiv").c_str(), (m_base + "/x/absolute.kiv").c_str())), 0);
    // A link found through a linked folder, whose text climbs from the folder the link lies in.
    ASSERT_EQ(::symlink("../target.kiv", (m_base + "/real/inner/up.kiv").c_str()), 0);
    ASSERT_EQ(::symlink("gone/target.kiv", (m_base + "/x/dangling.kiv").c_str()), 0);
    ASSERT_EQ(::symlink("loop2.kiv", (m_base + "/x/loop1.kiv").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.kiv", (m_base + "/x/loop2.kiv").c_str()), 0);
    const struct
    {
        const char* given;
        const char* folder;
    } cases[] = {
        {"file.kiv", "@/a"},
        {"@/real/target.kiv", "@/real"},
        {"filelink.kiv", "@/real"},
        {"@/x/chain.kiv", "@/real"},
        {"@/x/absolute.kiv", "@/real"},
        {"link/up.kiv", "@/real"},
        {"link/../../x/chain.kiv", "@/real"},
        // A linked folder is where its files lie, by the name it was given.
        {"link/beside.jex", "@/a/link"},
        // A link whose file is gone leads where a save through it makes the file again.
        {"@/x/dangling.kiv", "@/x/gone"},
        {"@/x/loop1.kiv", "@/x"},
        {"", ""},
    };
    const auto expand = [this](std::string text)
    {
        if (!text.empty() && text[0] == '@')
            text.replace(0, 1, m_base);
        return text;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(MOXTNamesFolder(expand(c.given)), expand(c.folder));
    }
}

// The file a name leads to, as the kernel resolves it: every link followed to the file's own
// name, with that file's device and inode; nothing where no file is, and a pipe named without
// waiting for a writer.
TEST_F(KernelPath, ANameIsResolvedToTheFileItLeadsTo)
{
    ASSERT_EQ(::mkdir((m_base + "/x").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../a/filelink.kiv", (m_base + "/x/chain.kiv").c_str()), 0);
    ASSERT_EQ(::symlink("../target.kiv", (m_base + "/real/inner/up.kiv").c_str()), 0);
    ASSERT_EQ(::link((m_base + "/real/target.kiv").c_str(), (m_base + "/a/hard.kiv").c_str()), 0);
    ASSERT_EQ(::mkfifo((m_base + "/a/pipe").c_str(), 0600), 0);
    const struct
    {
        const char* given; // '@' stands for the test's folder
        const char* file;  // empty: no file
    } cases[] = {
        {"file.kiv", "@/a/file.kiv"},
        {"@/a/filelink.kiv", "@/real/target.kiv"},
        {"@/x/chain.kiv", "@/real/target.kiv"},
        {"link/up.kiv", "@/real/target.kiv"},
        {"@/a/link/../target.kiv", "@/real/target.kiv"},
        {"./b/../file.kiv", "@/a/file.kiv"},
        // A hard link's other name is a name of its own.
        {"hard.kiv", "@/a/hard.kiv"},
        {"link", "@/real/inner"},
        {"pipe", "@/a/pipe"},
        {"dangling", ""},
        {"missing.kiv", ""},
        {"file.kiv/", ""},
        {"", ""},
    };
    const auto expand = [this](std::string text)
    {
        if (!text.empty() && text[0] == '@')
            text.replace(0, 1, m_base);
        return text;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        const SMOXTFileIdentity resolved = MOXTResolvedFile(expand(c.given));
        EXPECT_EQ(resolved.path, expand(c.file));
        EXPECT_EQ(resolved.found, *c.file != '\0');
        if (!resolved.found)
            continue;
        struct stat status;
        ASSERT_EQ(::lstat(resolved.path.c_str(), &status), 0);
        EXPECT_EQ(resolved.device, static_cast<unsigned long long>(status.st_dev));
        EXPECT_EQ(resolved.inode, static_cast<unsigned long long>(status.st_ino));
    }
}
