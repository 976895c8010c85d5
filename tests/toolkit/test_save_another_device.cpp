// A file a save in place left torn, whose disk then comes back under another device number (a disk
// or an image mounted again, disks plugged in another order, btrfs subvolumes after a restart) or
// whose folder was moved with mv to another file system, which carries the attributes along: the
// mark no longer names the file's device, and the file is still put right from its own kept copy,
// by every read and before the save of what was read. A copy made with the attributes (`cp -a`)
// still touches nothing.
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::CaseTrace;
using moxtest::Contents;
using moxtest::Read;
using moxtest::ShortAndLongNames;
using moxtest::Write;

namespace
{

// The attribute that names the file a mark was made on, `<device>:<inode>`.
const char c_madeOn[] = "user.moxkalmir.save.file";

class SaveAnotherDevice : public moxtest::CSaveFolderTest
{
protected:
    SaveAnotherDevice() : CSaveFolderTest("device") {}

    // What a save in place of path, cut short after its first write of the new bytes, leaves:
    // the torn file marked as that save marks it, its old bytes in the kept copy and the new
    // bytes in the save's temporary file, named with a pid no program has.
    static std::string LeaveCutShort(const std::string& path)
    {
        MOXTSaveTemp::STarget t;
        EXPECT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
        const std::string tail = "2000000000.Qz7k2M";
        const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(t.path)) + tail;
        Write(kept, c_oldBytes);
        Write(MOXTSaveTemp::FitPrefix(t.tempPrefix) + tail, c_newBytes);
        Write(path, c_torn);
        moxtest::MarkCutShort(path, kept, MOXTSaveTemp::FitPrefix(t.tempPrefix) + tail);
        return kept;
    }
};

// What a disk mounted again under another device number shows of a file a save marked before:
// the same inode, the mark naming it on a device of the number the disk had then.
void NumberDeviceAnew(const std::string& path)
{
    char value[64] = {};
    const ssize_t n = getxattr(path.c_str(), c_madeOn, value, sizeof value - 1);
    ASSERT_GT(n, 0) << path;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    ASSERT_EQ(sscanf(value, "%llu:%llu", &device, &inode), 2) << value;
    const std::string before = std::to_string(device + 7) + ':' + std::to_string(inode);
    ASSERT_EQ(setxattr(path.c_str(), c_madeOn, before.data(), before.size(), 0), 0) << path;
}

// Every attribute of from onto to, as `cp -a` takes them.
void CopyAttributes(const std::string& from, const std::string& to)
{
    char names[4096];
    const ssize_t n = listxattr(from.c_str(), names, sizeof names);
    ASSERT_GT(n, 0) << from;
    for (const char* name = names; name < names + n; name += strlen(name) + 1)
    {
        char value[8192];
        const ssize_t v = getxattr(from.c_str(), name, value, sizeof value);
        ASSERT_GE(v, 0) << name;
        ASSERT_EQ(setxattr(to.c_str(), name, value, size_t(v), 0), 0) << name;
    }
}

// The file read as the program reads it, by a reader who may write it or, for mayWrite false, by
// one without the power to write what its mode refuses; "" where it could not be read.
std::string ReadAsProgram(const std::string& path, bool mayWrite = true)
{
    moxtest::WithoutPowers reader(mayWrite ? 0u : 1u << CAP_DAC_OVERRIDE);
    EXPECT_TRUE(reader.Held());
    std::string bytes;
    int error = 0;
    EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << path << ": " << MOXTFileErrorText(error);
    return bytes;
}

// Reads path twice as the program does (as one without the power to write it, for readOnly):
// each read gives the old bytes and what is put right is said at the first read only; `after`
// checks the files after each read, given which read it was (0, 1) and what it said. Returns
// the bytes read.
std::string ReadTwiceSaidOnce(const std::string& path, bool readOnly,
                              const std::function<void(int time, const std::string& said)>& after)
{
    std::string bytes;
    for (int time = 0; time < 2; ++time)
    {
        SCOPED_TRACE(time == 0 ? "the first read" : "the read after it");
        bytes = ReadAsProgram(path, !readOnly);
        EXPECT_TRUE(bytes == c_oldBytes) << "size " << bytes.size();
        const auto notes = MOXTSaveTemp::TakeNotes();
        EXPECT_EQ(notes.size(), time == 0 ? 1u : 0u) << "said once";
        after(time, notes.empty() ? std::string() : notes[0]);
    }
    return bytes;
}

// Runs a program of the system (mv, cp) as a shell would; whether it ended well.
bool RunProgram(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file system of its own (tmpfs) mounted at a folder for this process alone: the process takes
// a mount namespace of its own first, so the mount goes with it whatever becomes of the test.
class CDiskOfItsOwn
{
public:
    explicit CDiskOfItsOwn(const std::string& at) : m_at(at)
    {
        static const int unshared =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                ? 0
                : errno;
        std::error_code ignored;
        std::filesystem::create_directories(at, ignored);
        if (unshared != 0)
            m_why = std::string("no mount namespace of its own: ") + std::strerror(unshared);
        else if (mount("moxkalmir-test", at.c_str(), "tmpfs", 0, "mode=0700") != 0)
            m_why = std::string("no tmpfs could be mounted: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    ~CDiskOfItsOwn()
    {
        if (m_mounted)
            umount2(m_at.c_str(), MNT_DETACH);
    }
    CDiskOfItsOwn(const CDiskOfItsOwn&) = delete;
    CDiskOfItsOwn& operator=(const CDiskOfItsOwn&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_at;
    std::string m_why;
    bool m_mounted = false;
};

} // namespace

// A save in place cut short, and the disk then numbered anew. The file is read by its saved name,
// by a second name in another folder, after its folder was renamed, by its second name in the
// same folder once the saved name went, and by who may not write it; beside a copy of it made
// with the marks (`cp -a`), and with its kept copy or its pair given a second name elsewhere (a
// backup made of links): the read puts the file back from its own copy (or, for who may not write
// it, reads the copy), says so once, and nothing of the save stays beside it. The save of what was
// read, unedited, keeps the file's old bytes, and the copy beside it is never written.
TEST_F(SaveAnotherDevice, ATornFileIsPutRightFromItsOwnCopyAfterItsDiskIsNumberedAnew)
{
    enum EAfter
    {
        eSavedName,
        eSecondNameElsewhere,
        eFolderRenamed,
        eSavedNameRemoved,
        eReadOnly,
        eCopyBeside,
        eKeptLinked,
        ePairLinked,
    };
    const struct
    {
        const char* what;
        EAfter after;
    } cases[] = {
        {"read by its saved name", eSavedName},
        {"read by a second name in another folder", eSecondNameElsewhere},
        {"its folder renamed since", eFolderRenamed},
        {"the saved name removed, read by its second name in the same folder", eSavedNameRemoved},
        {"read by who may not write it", eReadOnly},
        {"a copy of it made with the marks beside it", eCopyBeside},
        {"its kept copy given a second name elsewhere", eKeptLinked},
        {"its pair given a second name elsewhere", ePairLinked},
    };
    for (const auto& c : cases)
    {
        for (const std::string& name : ShortAndLongNames())
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::string root = NextFolder();
            std::string folder = root + "/project";
            std::filesystem::create_directories(folder);
            std::filesystem::create_directories(root + "/other");
            const std::string saved = folder + "/" + name;
            Write(saved, c_oldBytes);
            std::string path = saved;
            if (c.after == eSecondNameElsewhere)
            {
                path = root + "/other/second.fsh";
                std::filesystem::create_hard_link(saved, path);
            }
            if (c.after == eSavedNameRemoved)
            {
                path = folder + "/second.fsh";
                std::filesystem::create_hard_link(saved, path);
            }
            const std::string kept = LeaveCutShort(saved);
            // A copy beside the file whose name is not the saved one: the copy the mark names
            // is never its.
            const std::string beside = folder + "/copy.fsh";
            if (c.after == eCopyBeside)
            {
                Write(beside, c_torn);
                CopyAttributes(saved, beside);
                NumberDeviceAnew(beside);
            }
            if (c.after == eKeptLinked || c.after == ePairLinked)
            {
                MOXTSaveTemp::STarget t;
                ASSERT_TRUE(MOXTSaveTemp::SaveTarget(saved, t));
                const std::string pair = MOXTSaveTemp::FitPrefix(t.tempPrefix) + "2000000000.Qz7k2M";
                std::filesystem::create_hard_link(c.after == eKeptLinked ? kept : pair,
                                                  root + "/other/backup");
            }
            const size_t stay = c.after == eCopyBeside ? 2u : 1u;
            NumberDeviceAnew(saved);
            if (c.after == eFolderRenamed)
            {
                ASSERT_EQ(rename(folder.c_str(), (root + "/renamed").c_str()), 0);
                folder = root + "/renamed";
                path = folder + "/" + name;
            }
            if (c.after == eSavedNameRemoved)
            {
                ASSERT_EQ(unlink(saved.c_str()), 0);
            }
            const bool readOnly = c.after == eReadOnly;
            if (readOnly)
            {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            const std::string bytes = ReadTwiceSaidOnce(
                path, readOnly,
                [&](int time, const std::string& said)
                {
                    if (readOnly)
                    {
                        EXPECT_TRUE(Read(path) == c_torn) << "not written by who may not";
                        EXPECT_TRUE(Read(kept) == c_oldBytes) << "its copy is kept";
                        EXPECT_TRUE(time > 0 || said.find("could not be put back") != std::string::npos)
                            << said;
                    }
                    else
                    {
                        EXPECT_TRUE(Read(path) == c_oldBytes);
                        EXPECT_EQ(Contents(folder).size(), stay) << "nothing stays beside the file";
                        EXPECT_TRUE(time > 0 || said.find("put back") != std::string::npos) << said;
                    }
                });
            if (readOnly)
                continue;
            ASSERT_TRUE(moxtest::Save(path, bytes));
            EXPECT_TRUE(Read(path) == c_oldBytes) << "the save of what was read loses nothing";
            EXPECT_EQ(Contents(folder).size(), stay);
            if (c.after == eCopyBeside)
            {
                EXPECT_TRUE(Read(beside) == c_torn) << "the copy beside it is never written";
            }
            MOXTSaveTemp::TakeNotes();
        }
    }
}

// Copies of a torn file made with its attributes (`cp -a`), and then the disk numbered anew, so
// that no mark names the device its file is on: a copy under the same name in another folder, a
// copy made under the saved name while the torn file keeps a second name (read before it and
// after it), and a copy beside the file whose name then went. Each copy is read as it is, nothing
// is written over it, and nothing the mark names is read into it or removed; the torn file itself
// is still put right from its copy.
TEST_F(SaveAnotherDevice, ACopyMadeWithTheMarksTouchesNothingAfterTheDiskIsNumberedAnew)
{
    enum ECopy
    {
        eSameNameElsewhere,
        eUnderTheSavedName,
        eUnderTheSavedNameReadSecond,
        eBesideAFileWhoseNameWent,
    };
    const struct
    {
        const char* what;
        ECopy copy;
    } cases[] = {
        {"a copy under the same name in another folder", eSameNameElsewhere},
        {"a copy under the saved name, read first", eUnderTheSavedName},
        {"a copy under the saved name, read after the torn file", eUnderTheSavedNameReadSecond},
        {"a copy beside the file, whose name then went", eBesideAFileWhoseNameWent},
    };
    for (const auto& c : cases)
    {
        for (const std::string& name : ShortAndLongNames())
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::string root = NextFolder();
            const std::string folder = root + "/project";
            const std::string elsewhere = root + "/elsewhere";
            std::filesystem::create_directories(folder);
            std::filesystem::create_directories(elsewhere);
            const std::string saved = folder + "/" + name;
            Write(saved, c_oldBytes);
            // The torn file as it is read: by its saved name, or by its second name.
            std::string torn = saved;
            std::string copy;
            const bool underSaved = c.copy == eUnderTheSavedName || c.copy == eUnderTheSavedNameReadSecond;
            if (underSaved)
            {
                torn = folder + "/second.fsh";
                std::filesystem::create_hard_link(saved, torn);
            }
            const std::string kept = LeaveCutShort(saved);
            switch (c.copy)
            {
            case eSameNameElsewhere:
                copy = elsewhere + "/" + name;
                break;
            case eUnderTheSavedName:
            case eUnderTheSavedNameReadSecond:
                ASSERT_EQ(unlink(saved.c_str()), 0);
                copy = saved;
                break;
            case eBesideAFileWhoseNameWent:
                copy = folder + "/copy.fsh";
                break;
            }
            Write(copy, c_torn);
            CopyAttributes(torn, copy);
            NumberDeviceAnew(torn);
            NumberDeviceAnew(copy);
            if (c.copy == eBesideAFileWhoseNameWent)
            {
                ASSERT_EQ(unlink(saved.c_str()), 0);
                torn.clear();
            }
            if (c.copy == eUnderTheSavedNameReadSecond)
            {
                EXPECT_TRUE(ReadAsProgram(torn) == c_oldBytes) << "the torn file is put right";
                MOXTSaveTemp::TakeNotes();
            }
            const auto here = Contents(folder);
            const auto there = Contents(elsewhere);
            const std::string bytes = ReadAsProgram(copy);
            EXPECT_TRUE(bytes == c_torn) << "size " << bytes.size();
            EXPECT_TRUE(Contents(folder) == here) << "nothing beside the copy or the file changes";
            EXPECT_TRUE(Contents(elsewhere) == there);
            EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
            if (!torn.empty())
            {
                EXPECT_TRUE(ReadAsProgram(torn) == c_oldBytes) << "the torn file is put right";
                EXPECT_TRUE(Read(torn) == c_oldBytes);
                EXPECT_FALSE(std::filesystem::exists(kept));
            }
            EXPECT_TRUE(Read(copy) == c_torn) << "the copy is never written";
            MOXTSaveTemp::TakeNotes();
        }
    }
}

// A folder with a torn file in it moved with mv to a file system of its own, which carries the
// attributes along and gives every file another device and inode: the read there puts the file
// back from the copy that came along (or, for who may not write it, reads the copy), also where a
// copy of the file made with `cp -a` came along beside it, and the save of what was read keeps the
// old bytes and never writes that copy. The file alone copied there with `cp -a` is read as it
// is, and the torn file it came from keeps its copy.
TEST_F(SaveAnotherDevice, AFolderMovedToAnotherFileSystemPutsItsTornFileRightFromItsOwnCopy)
{
    const CDiskOfItsOwn disk(m_folder + "/disk");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    enum ECase
    {
        eMoved,
        eMovedReadOnly,
        eMovedWithACopy,
        eFileCopied,
    };
    const struct
    {
        const char* what;
        ECase c;
    } cases[] = {
        {"the folder moved, read by who may write the file", eMoved},
        {"the folder moved, read by who may not write the file", eMovedReadOnly},
        {"the folder moved with a copy of the file made with cp -a beside it", eMovedWithACopy},
        {"the file alone copied there with cp -a", eFileCopied},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        for (const std::string& name : ShortAndLongNames())
        {
            SCOPED_TRACE(CaseTrace(c.what, name));
            const std::string project = NextFolder() + "/project";
            std::filesystem::create_directories(project);
            const std::string saved = project + "/" + name;
            Write(saved, c_oldBytes);
            const std::string kept = LeaveCutShort(saved);
            const std::string there = m_folder + "/disk/" + std::to_string(++round);
            const bool withCopy = c.c == eMovedWithACopy;
            if (withCopy)
            {
                ASSERT_TRUE(RunProgram({"cp", "-a", saved, project + "/copy.fsh"}));
            }
            if (c.c == eFileCopied)
            {
                std::filesystem::create_directories(there);
                ASSERT_TRUE(RunProgram({"cp", "-a", saved, there + "/" + name}));
            }
            else
            {
                ASSERT_TRUE(RunProgram({"mv", project, there}));
            }
            const std::string path = there + "/" + name;
            char value[64];
            if (getxattr(path.c_str(), c_madeOn, value, sizeof value) <= 0)
                GTEST_SKIP() << "mv and cp here carry no extended attributes to this file system";
            struct stat before;
            struct stat now;
            ASSERT_EQ(stat(m_folder.c_str(), &before), 0);
            ASSERT_EQ(stat(path.c_str(), &now), 0);
            ASSERT_NE(before.st_dev, now.st_dev) << "on a file system of its own";

            if (c.c == eFileCopied)
            {
                const auto beside = Contents(project);
                EXPECT_TRUE(ReadAsProgram(path) == c_torn) << "the copy is read as it is";
                EXPECT_TRUE(Read(path) == c_torn);
                EXPECT_TRUE(Contents(project) == beside) << "the torn file keeps its copy";
                EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
                EXPECT_TRUE(ReadAsProgram(saved) == c_oldBytes) << "the torn file is put right";
                MOXTSaveTemp::TakeNotes();
                continue;
            }
            const bool readOnly = c.c == eMovedReadOnly;
            if (readOnly)
            {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            const std::string bytes = ReadTwiceSaidOnce(
                path, readOnly,
                [&](int time, const std::string& said)
                {
                    EXPECT_TRUE(time > 0 || said.find(readOnly ? "could not be put back"
                                                               : "put back as it was") != std::string::npos)
                        << said;
                    EXPECT_TRUE(Read(path) == (readOnly ? c_torn : c_oldBytes));
                    EXPECT_EQ(Contents(there).size(), (readOnly ? 3u : 1u) + (withCopy ? 1u : 0u))
                        << "nothing stays beside the file";
                });
            if (readOnly)
                continue;
            ASSERT_TRUE(moxtest::Save(path, bytes));
            EXPECT_TRUE(Read(path) == c_oldBytes) << "the save of what was read loses nothing";
            EXPECT_EQ(Contents(there).size(), withCopy ? 2u : 1u);
            if (withCopy)
            {
                EXPECT_TRUE(Read(there + "/copy.fsh") == c_torn) << "the copy beside it is never written";
            }
            MOXTSaveTemp::TakeNotes();
        }
    }
}
