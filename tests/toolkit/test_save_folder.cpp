// A save cut short on the in-place road leaves a kept copy of the file's old bytes beside it. The
// next save of any file in that folder, and the clean-up a scene's open runs, put such a file right
// too, not only the one being saved; and a save that puts its new bytes in place never leaves an
// older copy of its own file to be put back over them later.
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "support/writer_process.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::CaseTrace;
using moxtest::Contents;
using moxtest::CWriterProcess;
using moxtest::LongName;
using moxtest::Read;
using moxtest::Save;
using moxtest::ShortAndLongNames;
using moxtest::Write;

namespace
{

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// What a save in place of the file at path leaves when it is cut short: the file holding torn
// (or, where whole, the new) bytes, its old bytes in the kept copy, and the new bytes in the
// save's temporary file with the same pid and suffix.
struct SCutShort
{
    SCutShort(const std::string& path, CWriterProcess::EFate fate, bool whole) : target(path)
    {
        MOXTSaveTemp::STarget t;
        if (!MOXTSaveTemp::SaveTarget(path, t))
            return;
        writer = std::make_unique<CWriterProcess>(t.tempPrefix, fate);
        if (writer->path().empty())
            return;
        const std::string tail = writer->path().substr(MOXTSaveTemp::FitPrefix(t.tempPrefix).size());
        kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + tail;
        Write(kept, c_oldBytes);
        Write(path, whole ? c_newBytes : c_torn);
        Write(writer->path(), c_newBytes);
        moxtest::MarkCutShort(path, kept, writer->path());
    }

    std::string target;
    std::string kept;
    std::unique_ptr<CWriterProcess> writer;
};

class SaveFolder : public moxtest::CSaveFolderTest
{
protected:
    // A file of that name in a folder of its own whose save a killed writer cut short, its older
    // copy kept beside it (empty `kept` where that could not be made); with a second name,
    // shared.fsh, where secondName is, so that its next save takes the in-place road.
    std::unique_ptr<SCutShort> KilledSave(const std::string& name, bool secondName)
    {
        const std::string folder = NextFolder();
        auto cut = std::make_unique<SCutShort>(folder + "/" + name, CWriterProcess::eKilled, false);
        if (!cut->kept.empty() && secondName)
            std::filesystem::create_hard_link(cut->target, folder + "/shared.fsh");
        return cut;
    }

    SaveFolder() : CSaveFolderTest("savefolder") {}
};

const std::string c_putBack = " was cut short: the file was put back as it was before that save.";

} // namespace

// A torn file A beside its kept copy is put right by what next looks at its folder for another
// file B: a save of B, or the clean-up before B is opened as a scene. A file whose lock is held is
// left to its writer; a pid that runs without the lock is no longer the writer's.
TEST_F(SaveFolder, ASaveOfAnotherFilePutsRightATornFileOfItsFolder)
{
    enum EBy
    {
        eSaveOfB,
        eOpenOfB,
    };
    enum EState
    {
        eTorn,     // the writer was killed with the file torn
        eWholeNew, // the writer was killed with the new bytes whole in the file
        eRunning,  // the writer's pid runs, without the file's lock (another program's by now)
        eLocked,   // the writer cannot be seen, and holds the file's lock
    };
    const struct
    {
        const char* what;
        EState state;
        EBy by;
    } cases[] = {
        {"torn, by a save of B", eTorn, eSaveOfB},
        {"torn, by the open of B", eTorn, eOpenOfB},
        {"whole and new, by a save of B", eWholeNew, eSaveOfB},
        {"of a running pid without the lock, by a save of B", eRunning, eSaveOfB},
        {"of a running pid without the lock, by the open of B", eRunning, eOpenOfB},
        {"locked by its writer, by a save of B", eLocked, eSaveOfB},
    };
    for (const std::string& name : ShortAndLongNames())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::string folder = NextFolder();
            const std::string b = folder + "/scene.kiv";
            Write(b, "B");
            SCutShort a(folder + "/" + name,
                        c.state == eRunning ? CWriterProcess::eKeepsWriting : CWriterProcess::eKilled,
                        c.state == eWholeNew);
            ASSERT_FALSE(a.kept.empty());
            const std::string before = Read(a.target);
            const int holder = open(a.target.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            if (c.state == eLocked)
            {
                ASSERT_EQ(flock(holder, LOCK_EX), 0);
            }

            if (c.by == eSaveOfB)
            {
                ASSERT_TRUE(Save(b, "new B"));
                EXPECT_EQ(Read(b), "new B");
            }
            else
            {
                RemoveStaleKIVSaveFiles(b.c_str());
            }
            const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();

            const bool left = c.state == eLocked;
            if (c.state == eTorn || c.state == eRunning)
            {
                EXPECT_TRUE(Read(a.target) == c_oldBytes);
                EXPECT_EQ(notes, std::vector<std::string>{"A save of " + a.target + c_putBack});
            }
            else
            {
                EXPECT_TRUE(Read(a.target) == before);
                EXPECT_TRUE(notes.empty());
            }
            EXPECT_EQ(Exists(a.kept), left) << "a copy goes once the file is whole";
            close(holder);
            a.writer->stop();
        }
}

// Two files of one folder, each torn, are put right by one save of a third, and each is named
// once; the folder holds nothing else afterwards but their temporary files, which are theirs to
// remove.
TEST_F(SaveFolder, EveryTornFileOfTheFolderIsPutRightAndSaidOnce)
{
    const std::string b = m_folder + "/scene.kiv";
    Write(b, "B");
    SCutShort shortName(m_folder + "/water.fsh", CWriterProcess::eKilled, false);
    SCutShort longName(m_folder + "/" + LongName(), CWriterProcess::eKilled, false);
    ASSERT_FALSE(shortName.kept.empty());
    ASSERT_FALSE(longName.kept.empty());

    ASSERT_TRUE(Save(b, "new B"));
    std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
    std::sort(notes.begin(), notes.end());
    std::vector<std::string> expected = {"A save of " + shortName.target + c_putBack,
                                         "A save of " + longName.target + c_putBack};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected);
    EXPECT_TRUE(Read(shortName.target) == c_oldBytes);
    EXPECT_TRUE(Read(longName.target) == c_oldBytes);
    EXPECT_FALSE(Exists(shortName.kept));
    EXPECT_FALSE(Exists(longName.kept));

    ASSERT_TRUE(Save(b, "newer B"));
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "said once";
}

// Where no save was cut short, a save and an open leave every other name of the folder, and its
// bytes, as they were: leftovers of other files that only look alike included.
TEST_F(SaveFolder, WithoutAKeptCopyNothingElseChanges)
{
    const std::string b = m_folder + "/scene.kiv";
    Write(b, "B");
    Write(m_folder + "/water.fsh", "water");
    Write(m_folder + "/" + LongName(), "long");
    // A file named like a copy's file with ".kept" after it has temporary files named as that
    // file's copies would be: a killed save of it leaves one.
    Write(m_folder + "/.water.fsh.kept", "x");
    CWriterProcess killed(m_folder + "/..water.fsh.kept.", CWriterProcess::eKilled);
    CWriterProcess longTemp(m_folder + "/." + LongName() + ".", CWriterProcess::eKilled);
    ASSERT_FALSE(killed.path().empty());
    ASSERT_FALSE(longTemp.path().empty());
    Write(m_folder + "/.water.fsh", "y");
    Write(m_folder + "/notes.kept.txt", "z");
    std::map<std::string, std::string> before = Contents(m_folder);

    ASSERT_TRUE(Save(b, "new B"));
    RemoveStaleKIVSaveFiles(b.c_str());

    before["scene.kiv"] = "new B";
    EXPECT_EQ(Contents(m_folder), before);
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
}

// A save of A that Begin found with a copy it had to leave (A's lock held by another program) and
// that then put its new bytes in place, by either road, removes that older copy: the next open
// must not put the older bytes back over the save.
TEST_F(SaveFolder, ASaveDropsTheOlderCopyItHadToLeave)
{
    const struct
    {
        const char* what;
        bool secondName; // a second name takes the in-place road
    } cases[] = {
        {"renamed into place", false},
        {"written in place", true},
    };
    for (const std::string& name : ShortAndLongNames())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::unique_ptr<SCutShort> cut = KilledSave(name, c.secondName);
            const SCutShort& a = *cut;
            ASSERT_FALSE(a.kept.empty());
            MOXTSaveTemp::STarget t;
            ASSERT_TRUE(MOXTSaveTemp::SaveTarget(a.target, t));

            const std::string saved = "the user's newest bytes";
            {
                MOXTSaveTemp::CSave save;
                int holder = open(a.target.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(holder, 0);
                ASSERT_EQ(flock(holder, LOCK_EX), 0);
                const int fd = save.Begin(t.path, t.tempPrefix);
                ASSERT_GE(fd, 0) << std::strerror(errno);
                EXPECT_TRUE(Exists(a.kept)) << "left while the file is locked";
                close(holder);
                ASSERT_EQ(write(fd, saved.data(), saved.size()), ssize_t(saved.size()));
                ASSERT_EQ(close(fd), 0);
                ASSERT_TRUE(save.Commit()) << std::strerror(errno);
            }
            EXPECT_FALSE(Exists(a.kept));
            MOXTSaveTemp::TakeNotes();

            MOXTSaveTemp::CleanUpBeforeOpen(a.target);
            EXPECT_EQ(Read(a.target), saved);
            EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
        }
}

// A save that finds its file's kept copy and did not put the file back from it (the pair holding
// the new bytes may not be read, so whether the file is torn cannot be told; or the file was
// removed, and the save makes it anew) leaves the copy, by either road: the copy may hold the
// only whole bytes the file had, and a note may have named it as where they are kept.
TEST_F(SaveFolder, ASaveKeepsACopyItDidNotPutTheFileBackFrom)
{
    enum ECase
    {
        eUnreadablePair,
        eUnreadablePairInPlace, // a second name takes the in-place road
        eFileRemoved,
    };
    const struct
    {
        const char* what;
        ECase c;
    } cases[] = {
        {"a pair the saver may not read, renamed into place", eUnreadablePair},
        {"a pair the saver may not read, written in place", eUnreadablePairInPlace},
        {"the file removed and made anew", eFileRemoved},
    };
    for (const std::string& name : ShortAndLongNames())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::unique_ptr<SCutShort> cut = KilledSave(name, c.c == eUnreadablePairInPlace);
            const SCutShort& a = *cut;
            ASSERT_FALSE(a.kept.empty());
            if (c.c == eFileRemoved)
            {
                ASSERT_EQ(unlink(a.target.c_str()), 0);
            }
            else
            {
                ASSERT_EQ(chmod(a.writer->path().c_str(), 0), 0);
            }
            const std::string saved = "the user's newest bytes";
            {
                moxtest::WithoutPowers saver(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
                ASSERT_TRUE(saver.Held());
                ASSERT_TRUE(Save(a.target, saved)) << std::strerror(errno);
            }
            EXPECT_EQ(Read(a.target), saved);
            EXPECT_TRUE(Read(a.kept) == c_oldBytes) << "the copy is kept";
            for (const std::string& note : MOXTSaveTemp::TakeNotes())
                EXPECT_NE(note.find(a.kept), std::string::npos) << note;
        }
}
