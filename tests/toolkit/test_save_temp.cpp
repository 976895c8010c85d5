#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "support/writer_process.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using moxtest::CWriterProcess;

namespace
{

class SaveTemp : public moxtest::CSaveFolderTest
{
protected:
    SaveTemp() : CSaveFolderTest("savetemp") {}

    bool Exists(const std::string& name) const { return access((m_folder + "/" + name).c_str(), F_OK) == 0; }
    void Touch(const std::string& name) const { std::ofstream(m_folder + "/" + name) << "x"; }
    std::string Prefix() const { return m_folder + "/.scene.kiv."; }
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

// A save through a symbolic link goes where the kernel would open the link, also when the file
// there is gone: link texts relative to the link's folder, chains, and ".." after a folder that
// is itself a link, which means the parent of the folder the link leads to.
TEST_F(SaveTemp, SaveTargetIsTheEndOfTheChainOfLinksEvenWhereItsFileIsGone)
{
    const std::string project = m_folder + "/project";
    const std::string shared = m_folder + "/shared";
    ASSERT_EQ(mkdir(project.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((shared + "/deep").c_str(), 0755), 0);
    Touch("shared/kept.fsh");
    ASSERT_EQ(symlink((shared + "/deep").c_str(), (project + "/deep").c_str()), 0);
    // A link in the folder that "project/deep/.." names: its text is taken from there.
    ASSERT_EQ(symlink("deep/hop.fsh", (shared + "/hop.fsh").c_str()), 0);

    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in project, link text
        std::string saved;                                      // the name saved through
        std::string target;                                     // where the save goes
        std::string file;                                       // the file that is then written
    } cases[] = {
        {"a file, no link", {}, project + "/plain.fsh", project + "/plain.fsh", project + "/plain.fsh"},
        {"an absolute link, its file gone",
         {{"a.fsh", shared + "/a.fsh"}},
         project + "/a.fsh",
         shared + "/a.fsh",
         shared + "/a.fsh"},
        {"a relative link, its file gone",
         {{"r.fsh", "../shared/r.fsh"}},
         project + "/r.fsh",
         project + "/../shared/r.fsh",
         shared + "/r.fsh"},
        {"a chain of two links",
         {{"c1.fsh", "c2.fsh"}, {"c2.fsh", shared + "/c.fsh"}},
         project + "/c1.fsh",
         shared + "/c.fsh",
         shared + "/c.fsh"},
        {"a link to a file that is there",
         {{"k.fsh", "../shared/kept.fsh"}},
         project + "/k.fsh",
         project + "/../shared/kept.fsh",
         shared + "/kept.fsh"},
        {"\"..\" after a folder that is a link",
         {{"up.fsh", "deep/../up.fsh"}},
         project + "/up.fsh",
         project + "/deep/../up.fsh",
         shared + "/up.fsh"},
        {"a path through a linked folder and \"..\", no link at its end",
         {},
         project + "/deep/../via.fsh",
         project + "/deep/../via.fsh",
         shared + "/via.fsh"},
        {"a link reached through a linked folder and \"..\", its file gone",
         {},
         project + "/deep/../hop.fsh",
         project + "/deep/../deep/hop.fsh",
         shared + "/deep/hop.fsh"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto& link : c.links)
            ASSERT_EQ(symlink(link.second.c_str(), (project + "/" + link.first).c_str()), 0);
        MOXTSaveTemp::STarget target;
        ASSERT_TRUE(MOXTSaveTemp::SaveTarget(c.saved, target));
        EXPECT_EQ(target.path, c.target);
        const size_t slash = c.target.rfind('/');
        EXPECT_EQ(target.folder, c.target.substr(0, slash));
        EXPECT_EQ(target.tempPrefix, c.target.substr(0, slash + 1) + "." + c.target.substr(slash + 1) + ".");
        // The kernel's own reading of the target names the same file the link now leads to.
        std::ofstream(target.path) << "saved";
        std::ifstream through(c.saved);
        std::string text;
        through >> text;
        EXPECT_EQ(text, "saved");
        struct stat made;
        ASSERT_EQ(stat(c.file.c_str(), &made), 0);
        for (const auto& link : c.links)
        {
            struct stat st;
            ASSERT_EQ(lstat((project + "/" + link.first).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first;
        }
    }

    // A bare name is a file in the current folder, and so are its temporaries.
    MOXTSaveTemp::STarget bare;
    ASSERT_TRUE(MOXTSaveTemp::SaveTarget("bare.kiv", bare));
    EXPECT_EQ(bare.path, "bare.kiv");
    EXPECT_EQ(bare.folder, ".");
    EXPECT_EQ(bare.tempPrefix, ".bare.kiv.");

    // A loop ends, reported as one.
    ASSERT_EQ(symlink("loop2", (project + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (project + "/loop2").c_str()), 0);
    MOXTSaveTemp::STarget loop;
    errno = 0;
    EXPECT_FALSE(MOXTSaveTemp::SaveTarget(project + "/loop1", loop));
    EXPECT_EQ(errno, ELOOP);
}

// The one rule of every save that renames over a file: refused where an in-place write would be,
// asked of the real user as access(2) asks. A user who may write any file (root) may replace a
// read-only one, as it may write it in place; without that power the owner's mode decides.
TEST_F(SaveTemp, MayReplaceIsWhatAnInPlaceWriteWouldBeAllowed)
{
    const std::string folder = m_folder + "/files";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string writable = folder + "/writable";
    const std::string readOnly = folder + "/read-only";
    std::ofstream(writable) << "x";
    std::ofstream(readOnly) << "x";
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const bool mayWriteAnyFile = access(readOnly.c_str(), W_OK) == 0;

    EXPECT_TRUE(MOXTSaveTemp::MayReplace(writable));
    EXPECT_TRUE(MOXTSaveTemp::MayReplace(folder + "/not-there")) << "nothing to replace";
    EXPECT_EQ(MOXTSaveTemp::MayReplace(readOnly), mayWriteAnyFile);

    moxtest::WithoutWriteOverride scope;
    ASSERT_TRUE(scope.Held());
    EXPECT_TRUE(MOXTSaveTemp::MayReplace(writable));
    EXPECT_TRUE(MOXTSaveTemp::MayReplace(folder + "/not-there"));
    errno = 0;
    EXPECT_FALSE(MOXTSaveTemp::MayReplace(readOnly));
    EXPECT_EQ(errno, EACCES);
    // A folder on the way that is not one: the save cannot go there either, and says why.
    errno = 0;
    EXPECT_FALSE(MOXTSaveTemp::MayReplace(writable + "/inside"));
    EXPECT_EQ(errno, ENOTDIR);
}

// A target's name near the file system's limit: its temporary files take a fitted name of at most
// 255 bytes, never cut inside a character, one of its own for each name, and the clean-up finds
// them again.
TEST_F(SaveTemp, ALongNameTakesAFittedNameTheCleanUpFinds)
{
    const std::string rune = "\xE1\x9A\xA0";
    std::string runes;
    for (int i = 0; i < 83; ++i)
        runes += rune;
    const struct
    {
        const char* what;
        std::string name;
        bool fitted;
    } names[] = {
        {"a short name", "scene.kiv", false},
        {"the longest name that needs no fitting", std::string(236, 'a'), false},
        {"one byte longer", std::string(237, 'a'), true},
        {"250 bytes of three-byte characters and a suffix", runes.substr(0, 246) + ".fsh", true},
        {"255 bytes of three-byte characters", runes.substr(0, 249) + "xy.kiv", true},
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.what);
        const std::string prefix = m_folder + "/." + n.name + ".";
        const std::string fitted = MOXTSaveTemp::FitPrefix(prefix);
        EXPECT_EQ(fitted != prefix, n.fitted);
        EXPECT_EQ(MOXTSaveTemp::FitPrefix(prefix), fitted) << "the same every time";
        CWriterProcess killed(prefix, CWriterProcess::eKilled);
        ASSERT_FALSE(killed.path().empty()) << std::strerror(errno);
        EXPECT_LE(NameOf(killed.path()).size(), 255u);
        EXPECT_EQ(killed.path().rfind(fitted, 0), 0u);
        if (n.fitted)
        {
            const std::string cut = NameOf(fitted).substr(0, NameOf(fitted).find('~'));
            EXPECT_EQ((cut.size() - 1) % 3, 0u) << "no character is cut";
            const std::string other = m_folder + "/." + n.name + "2.";
            EXPECT_NE(MOXTSaveTemp::FitPrefix(other), fitted) << "another long name has its own";
        }
        EXPECT_EQ(MOXTSaveTemp::RemoveStale(prefix), 1u);
        EXPECT_FALSE(Exists(NameOf(killed.path())));
    }
}

// What the clean-up before an open or a save does with a kept copy of a save in place, for a
// short name and a 250-byte one: the file is put back from it (and that said once, by name)
// unless the save's temporary file proves the file whole; a copy of a writer that still holds the
// file's lock is left to it, and one without its temporary file is no save's and stays as it is.
// A pid that runs without the file's lock is another program's by now.
TEST_F(SaveTemp, TheCleanUpPutsATornFileBackFromItsKeptCopy)
{
    enum EState
    {
        eTorn,        // the file holds part of the new bytes; the temporary file is whole
        eWholeNew,    // the file holds the new bytes whole, as the temporary file does
        eNoTemporary, // a copy without its save's temporary file: a file of the user's own
        eRunning,     // the writer's pid runs, without the file's lock
        eLocked,      // the writer cannot be seen, and holds the file's lock
        eUnwritable,  // the one who opens the file may not write it
    };
    const struct
    {
        const char* what;
        EState state;
        bool putBack;
    } cases[] = {
        {"torn", eTorn, true},
        {"whole and new", eWholeNew, false},
        {"without the temporary file", eNoTemporary, false},
        {"of a running pid without the lock", eRunning, true},
        {"locked by its writer", eLocked, false},
        {"that its reader may not write", eUnwritable, false},
    };
    const std::string oldBytes(70000, 'o');
    const std::string newBytes(30000, 'n');
    for (const std::string& name : moxtest::ShortAndLongNames())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(moxtest::CaseTrace(c.what, name));
            const std::string folder = NextFolder();
            const std::string target = folder + "/" + name;
            const std::string prefix = folder + "/." + name + ".";
            CWriterProcess writer(prefix, c.state == eRunning ? CWriterProcess::eKeepsWriting
                                                              : CWriterProcess::eKilled);
            ASSERT_FALSE(writer.path().empty());
            const std::string tail = writer.path().substr(MOXTSaveTemp::FitPrefix(prefix).size());
            const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(target)) + tail;
            std::ofstream(kept, std::ios::binary) << oldBytes;
            const std::string now =
                c.state == eWholeNew ? newBytes : newBytes + oldBytes.substr(newBytes.size());
            std::ofstream(target, std::ios::binary) << now;
            if (c.state == eNoTemporary)
                ::unlink(writer.path().c_str());
            else
                std::ofstream(writer.path(), std::ios::binary) << newBytes;
            moxtest::MarkCutShort(target, kept, writer.path());
            const int holder = open(target.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            if (c.state == eLocked)
            {
                ASSERT_EQ(flock(holder, LOCK_EX), 0);
            }
            MOXTSaveTemp::TakeNotes();
            if (c.state == eUnwritable)
            {
                ASSERT_EQ(chmod(target.c_str(), 0444), 0);
            }

            std::string said;
            {
                moxtest::WithoutWriteOverride reader;
                ASSERT_TRUE(reader.Held());
                said = MOXTSaveTemp::CleanUp(target, prefix);
            }
            const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
            std::ifstream in(target, std::ios::binary);
            const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (c.putBack)
            {
                EXPECT_TRUE(after == oldBytes);
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_EQ(notes[0], said);
                EXPECT_EQ(said, "A save of " + target +
                                    " was cut short: the file was put back as it was before "
                                    "that save.");
            }
            else
            {
                EXPECT_TRUE(after == now);
                EXPECT_EQ(notes.size(), c.state == eUnwritable ? 1u : 0u);
                EXPECT_EQ(said, c.state != eUnwritable ? std::string()
                                                       : "A save of " + target +
                                                             " was cut short and the file could not be put "
                                                             "back; its older contents are kept in " +
                                                             kept + ".");
            }
            const bool left = c.state == eNoTemporary || c.state == eLocked || c.state == eUnwritable;
            EXPECT_EQ(access(kept.c_str(), F_OK) == 0, left) << "a copy goes once the file is whole";
            // The temporary file stays as the pair of a copy that stays.
            EXPECT_EQ(access(writer.path().c_str(), F_OK) == 0,
                      c.state == eRunning || (left && c.state != eNoTemporary));
            close(holder);
            writer.stop();
            chmod(target.c_str(), 0644);
            EXPECT_EQ(MOXTSaveTemp::CleanUp(target, prefix).empty(), !left || c.state == eNoTemporary)
                << "once its writer is gone";
        }
}

// A program takes the notes where it shows them: those made before it asked are handed over
// once, in their order, later ones go straight to it, and without a sink they wait in the list.
TEST_F(SaveTemp, TheNoteSinkGetsEveryNoteOnce)
{
    // A file torn by a writer that has ended (no system gives out this pid), with its old bytes
    // kept and its new ones in the save's temporary file.
    auto tear = [this](const std::string& name)
    {
        const std::string target = m_folder + "/" + name;
        std::ofstream(MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(target)) + "2000000000.Ab3xYz",
                      std::ios::binary)
            << "old";
        std::ofstream(MOXTSaveTemp::FitPrefix(m_folder + "/." + name + ".") + "2000000000.Ab3xYz",
                      std::ios::binary)
            << "new";
        std::ofstream(target, std::ios::binary) << "nld";
        moxtest::MarkCutShort(target,
                              MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(target)) + "2000000000.Ab3xYz",
                              MOXTSaveTemp::FitPrefix(m_folder + "/." + name + ".") + "2000000000.Ab3xYz");
        const std::string said = MOXTSaveTemp::CleanUpBeforeOpen(target);
        EXPECT_NE(said.find(target), std::string::npos) << said;
        return said;
    };
    MOXTSaveTemp::TakeNotes();
    const std::string first = tear("a.fsh");
    const std::string second = tear("b.fsh");

    std::vector<std::string> got;
    MOXTSaveTemp::SetNoteSink([&got](const std::string& note) { got.push_back(note); });
    EXPECT_EQ(got, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "handed over, not kept as well";

    const std::string third = tear("c.fsh");
    EXPECT_EQ(got, (std::vector<std::string>{first, second, third}));
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());

    MOXTSaveTemp::SetNoteSink(nullptr);
    const std::string fourth = tear("d.fsh");
    EXPECT_EQ(got.size(), 3u) << "no sink: nothing is delivered";
    EXPECT_EQ(MOXTSaveTemp::TakeNotes(), std::vector<std::string>{fourth});
}

// The save's temporary file holds the file's new bytes before they are in place: a saver of a
// shared group's file (0660) whose own group is another gives it the file's group where it is a
// member of it, and otherwise takes the group's bits away, so nobody may read it who may not read
// the file.
TEST_F(SaveTemp, TheTemporaryFileHasTheFilesReadersAndNoOthers)
{
    const gid_t shared = 4322;
    const struct
    {
        const char* what;
        bool member;
    } cases[] = {
        {"a member of the file's group", true},
        {"not a member of it", false},
    };
    std::vector<gid_t> groups(size_t(getgroups(0, nullptr)));
    ASSERT_EQ(getgroups(int(groups.size()), groups.data()), int(groups.size()));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string target = NextFolder() + "/water.fsh";
        std::ofstream(target) << "old";
        ASSERT_EQ(chown(target.c_str(), 4321, shared), 0);
        ASSERT_EQ(chmod(target.c_str(), 0660), 0);
        MOXTSaveTemp::STarget t;
        ASSERT_TRUE(MOXTSaveTemp::SaveTarget(target, t));
        ASSERT_EQ(setgroups(c.member ? 1 : 0, &shared), 0);
        struct stat st;
        {
            moxtest::WithoutPowers saver(1u << CAP_CHOWN);
            ASSERT_TRUE(saver.Held());
            MOXTSaveTemp::CSave save;
            const int fd = save.Begin(t.path, t.tempPrefix);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            ASSERT_EQ(fstat(fd, &st), 0);
            close(fd);
        }
        ASSERT_EQ(setgroups(groups.size(), groups.data()), 0);
        if (c.member)
        {
            EXPECT_EQ(st.st_gid, shared);
            EXPECT_EQ(st.st_mode & 0777, 0660u);
        }
        else
        {
            EXPECT_NE(st.st_gid, shared);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}
