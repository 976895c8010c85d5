// Saves in place and the reads after them on a file system that keeps no user extended
// attributes (older NFS, FAT): the file carries no mark naming its kept copy, so the save leaves a
// sign beside the name it writes by, and a read that finds one there finds the copy and its pair
// from one look at the folder of the name it opens. This program's own definitions of the
// attribute calls below take the place of the C library's for the toolkit linked into it, and
// answer as such a file system does; its own opendir counts the looks at folders.
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::Contents;
using moxtest::Read;
using moxtest::Write;

namespace
{
// How often the toolkit asked for an attribute: proof that its calls reach the definitions below.
std::atomic<int> s_asked{0};
// How often a folder was opened for a look.
std::atomic<int> s_looks{0};
} // namespace

extern "C" DIR* opendir(const char* name)
{
    using Real = DIR* (*)(const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "opendir"));
    ++s_looks;
    return real(name);
}

extern "C" ssize_t fgetxattr(int, const char*, void*, size_t) noexcept
{
    ++s_asked;
    errno = ENOTSUP;
    return -1;
}

extern "C" int fsetxattr(int, const char*, const void*, size_t, int) noexcept
{
    ++s_asked;
    errno = ENOTSUP;
    return -1;
}

extern "C" int fremovexattr(int, const char*) noexcept
{
    ++s_asked;
    errno = ENOTSUP;
    return -1;
}

namespace
{

class SaveWithoutMarks : public moxtest::CSaveFolderTest
{
protected:
    SaveWithoutMarks() : CSaveFolderTest("nomarks") {}

    // What a save in place of path, killed after its first write of the new bytes, leaves on a
    // file system without marks: the torn file, its old bytes in the kept copy, the new bytes in
    // the save's temporary file, both named with the pid of the writer, which has ended, and the
    // sign naming them beside the file (signed), or none, as an older version of the program left.
    static std::string LeaveCutShort(const std::string& path, bool signed_ = true)
    {
        const pid_t writer = fork();
        if (writer == 0)
            _exit(0);
        int status = 0;
        EXPECT_EQ(waitpid(writer, &status, 0), writer);
        MOXTSaveTemp::STarget t;
        EXPECT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
        const std::string tail = std::to_string(writer) + ".Qz7k2M";
        const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(t.path)) + tail;
        Write(kept, c_oldBytes);
        Write(MOXTSaveTemp::FitPrefix(t.tempPrefix) + tail, c_newBytes);
        if (signed_)
            moxtest::SignCutShort(path, kept, MOXTSaveTemp::FitPrefix(t.tempPrefix) + tail);
        Write(path, c_torn);
        return kept;
    }

    // The file read as the program reads every file; "" where it could not be. looked, where
    // given, is set to the folders the read opened for a look.
    static std::string ReadAsProgram(const std::string& path, int* looked = nullptr)
    {
        std::string bytes;
        int error = 0;
        const int before = s_looks;
        EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << path << ": " << error;
        if (looked)
            *looked = s_looks - before;
        return bytes;
    }

    static bool Exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    // A save of bytes to path in a traced child, killed at its at-th system call stop (an entry or
    // an exit), or run to its end for 0. The stops it made; 0 where it could not be traced.
    static int SaveKilledAt(const std::string& path, const std::string& bytes, int at)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                _exit(3);
            raise(SIGSTOP);
            _exit(moxtest::Save(path, bytes) ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            return 0;
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int stops = 0;
        while (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 && waitpid(child, &status, 0) == child &&
               !WIFEXITED(status) && !WIFSIGNALED(status))
        {
            if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80) || ++stops != at)
                continue;
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        return at == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : stops;
    }
};

} // namespace

// A file with a second name is written in place; without a mark to make, the save still writes
// the new bytes whole under both names and leaves nothing beside the file.
TEST_F(SaveWithoutMarks, ASaveInPlaceSucceedsAndLeavesNothing)
{
    for (const std::string& name : moxtest::ShortAndLongNames())
    {
        SCOPED_TRACE(moxtest::CaseTrace("saved in place", name));
        const std::string folder = NextFolder();
        const std::string path = folder + "/fx/" + name;
        std::filesystem::create_directories(folder + "/fx");
        std::filesystem::create_directories(folder + "/other");
        Write(path, c_oldBytes);
        std::filesystem::create_hard_link(path, folder + "/other/second.fsh");
        const int asked = s_asked;
        ASSERT_TRUE(moxtest::Save(path, c_newBytes));
        EXPECT_GT(s_asked, asked) << "the save asked for no mark";
        EXPECT_TRUE(ReadAsProgram(path) == c_newBytes);
        EXPECT_TRUE(ReadAsProgram(folder + "/other/second.fsh") == c_newBytes);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_EQ(Contents(folder + "/fx").size(), 1u) << "nothing beside the file";
        EXPECT_EQ(Contents(folder + "/other").size(), 1u);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
    }
}

// A save in place cut short: the read by the file's name in its own folder finds the copy and its
// pair there and reads the file whole, put back, said once; a file written since is left as it
// is, its copy kept and named once; a reader that may not write the file reads the copy. The
// clean-up before an open returns what it said.
TEST_F(SaveWithoutMarks, ACutShortSaveIsPutRightFromTheFilesOwnFolder)
{
    enum ECase
    {
        eTorn,         // read as the save left it
        eWrittenSince, // written since: a shorter head, other bytes
        eReadOnly,     // read by one who may not write the file
    };
    const struct
    {
        const char* what;
        ECase c;
        bool cleanedUp; // first put right by the clean-up before an open, which returns its notes
    } cases[] = {
        {"torn", eTorn, false},
        {"torn, cleaned up before its open", eTorn, true},
        {"written since", eWrittenSince, false},
        {"torn, read by one who may not write it", eReadOnly, false},
    };
    for (const auto& k : cases)
    {
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(k.what, name));
            const std::string folder = NextFolder();
            const std::string path = folder + "/" + name;
            Write(path, c_oldBytes);
            const std::string kept = LeaveCutShort(path);
            const std::string since = c_newBytes.substr(0, 100) + "written since";
            if (k.c == eWrittenSince)
                Write(path, since);
            if (k.c == eReadOnly)
            {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            const int asked = s_asked;
            for (int time = 0; time < 2; ++time)
            {
                SCOPED_TRACE(time == 0 ? "the first read" : "the read after it");
                std::string now;
                std::string returned;
                {
                    moxtest::WithoutPowers reader(k.c == eReadOnly ? 1u << CAP_DAC_OVERRIDE : 0u);
                    ASSERT_TRUE(reader.Held());
                    returned = k.cleanedUp ? MOXTSaveTemp::CleanUpBeforeOpen(path) : std::string();
                    now = ReadAsProgram(path);
                }
                const auto notes = MOXTSaveTemp::TakeNotes();
                if (k.cleanedUp)
                {
                    EXPECT_EQ(returned, notes.empty() ? std::string() : notes[0]);
                }
                EXPECT_EQ(notes.size(), time == 0 ? 1u : 0u) << "said once";
                const std::string said = notes.empty() ? std::string() : notes[0];
                const auto names = Contents(folder);
                switch (k.c)
                {
                case eTorn:
                    EXPECT_TRUE(now == c_oldBytes) << "size " << now.size();
                    EXPECT_TRUE(Read(path) == c_oldBytes);
                    EXPECT_EQ(names.size(), 1u) << "nothing stays beside the file";
                    EXPECT_TRUE(time > 0 || said.find("put back") != std::string::npos) << said;
                    break;
                case eWrittenSince:
                    EXPECT_TRUE(now == since) << "size " << now.size();
                    EXPECT_TRUE(Read(path) == since) << "never written over";
                    EXPECT_TRUE(Read(kept) == c_oldBytes) << "its copy is kept";
                    EXPECT_EQ(names.size(), 2u) << "the file and its copy alone";
                    EXPECT_TRUE(time > 0 || (said.find("changed since") != std::string::npos &&
                                             said.find(kept) != std::string::npos))
                        << said;
                    break;
                case eReadOnly:
                    EXPECT_TRUE(now == c_oldBytes) << "the copy is read, size " << now.size();
                    EXPECT_TRUE(Read(path) == c_torn) << "not written by who may not";
                    EXPECT_TRUE(Read(kept) == c_oldBytes) << "its copy is kept";
                    EXPECT_TRUE(time > 0 || (said.find("could not be put back") != std::string::npos &&
                                             said.find(kept) != std::string::npos))
                        << said;
                    break;
                }
            }
            EXPECT_GT(s_asked, asked) << "the read asked for no mark";
        }
    }
}

// The read by a second name in another folder cannot find the copy, which lies beside the first
// name only: the file is read as it is, torn. That read writes nothing and removes nothing, so the
// read by the first name still puts the file right afterwards.
TEST_F(SaveWithoutMarks, AReadByASecondNameElsewhereLeavesTheCopyForTheFirst)
{
    for (const std::string& name : moxtest::ShortAndLongNames())
    {
        SCOPED_TRACE(moxtest::CaseTrace("a second name in another folder", name));
        const std::string folder = NextFolder();
        const std::string path = folder + "/fx/" + name;
        const std::string second = folder + "/other/" + name;
        std::filesystem::create_directories(folder + "/fx");
        std::filesystem::create_directories(folder + "/other");
        Write(path, c_oldBytes);
        std::filesystem::create_hard_link(path, second);
        const std::string kept = LeaveCutShort(path);
        const auto before = Contents(folder + "/fx");
        EXPECT_TRUE(ReadAsProgram(second) == c_torn);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
        EXPECT_EQ(Contents(folder + "/fx"), before) << "nothing written or removed";
        EXPECT_EQ(Contents(folder + "/other").size(), 1u);

        EXPECT_TRUE(ReadAsProgram(path) == c_oldBytes);
        EXPECT_TRUE(Read(second) == c_oldBytes);
        EXPECT_EQ(MOXTSaveTemp::TakeNotes().size(), 1u);
        EXPECT_EQ(Contents(folder + "/fx").size(), 1u);
    }
}

// A torn file of two names in one folder, read first by its second name: who may write it puts it
// back there; who may not reads the kept copy by either name, the file left torn and its copy
// kept, and that said once.
TEST_F(SaveWithoutMarks, ATornFileIsReadWholeByASecondNameInItsFolder)
{
    const struct
    {
        const char* what;
        bool readOnly;
    } cases[] = {
        {"read by who may write it", false},
        {"read by who may not write it", true},
    };
    for (const auto& k : cases)
    {
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(k.what, name));
            const std::string folder = NextFolder();
            const std::string path = folder + "/" + name;
            const std::string second = folder + "/second.fsh";
            Write(path, c_oldBytes);
            std::filesystem::create_hard_link(path, second);
            const std::string kept = LeaveCutShort(path);
            ASSERT_TRUE(Exists(MOXTSaveTemp::SignOf(second))) << "signed beside the second name";
            if (k.readOnly)
            {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            for (const std::string& read : {second, path, second})
            {
                SCOPED_TRACE(read == path ? "by the saved name" : "by the second name");
                std::string now;
                {
                    moxtest::WithoutPowers reader(k.readOnly ? 1u << CAP_DAC_OVERRIDE : 0u);
                    ASSERT_TRUE(reader.Held());
                    now = ReadAsProgram(read);
                }
                EXPECT_TRUE(now == c_oldBytes) << "size " << now.size();
                EXPECT_TRUE(Read(path) == (k.readOnly ? c_torn : c_oldBytes));
                EXPECT_EQ(Exists(kept), k.readOnly);
            }
            const auto notes = MOXTSaveTemp::TakeNotes();
            ASSERT_EQ(notes.size(), 1u) << "said once";
            EXPECT_NE(notes[0].find(k.readOnly ? "could not be put back" : "put back as it was"),
                      std::string::npos)
                << notes[0];
        }
    }
}

// A read looks at the folder of the name it opens only where a sign lies beside that name: a
// whole file costs no look however long its folder is. A sign without its copy (a save killed
// before it named its copy) and a sign with a torn file are looked into and go once the file is
// whole. A copy an older version of the program left without a sign is not seen by a read, which
// reads the file as it is and writes nothing; the next save of a file of that folder, and a
// scene's open there, look at the folder and put it right.
TEST_F(SaveWithoutMarks, AReadLooksAtTheFolderOnlyWhereASignLies)
{
    enum ECase
    {
        eWhole,        // nothing beside the file
        eSignAlone,    // a sign, and no copy named yet
        eTornSigned,   // torn, its copy and pair and sign beside it
        eOlderVersion, // torn, its copy and pair beside it, no sign: put right by a save there
        eOlderScene,   // the same, put right by the open of a scene of that folder
    };
    const struct
    {
        const char* what;
        ECase c;
    } cases[] = {
        {"whole", eWhole},
        {"a sign alone", eSignAlone},
        {"torn, signed", eTornSigned},
        {"torn by an older version, then a save there", eOlderVersion},
        {"torn by an older version, then a scene's open there", eOlderScene},
    };
    for (const auto& k : cases)
    {
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(k.what, name));
            const std::string folder = NextFolder();
            const std::string path = folder + "/" + name;
            Write(path, c_oldBytes);
            if (k.c == eSignAlone)
                moxtest::SignCutShort(path,
                                      MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + "99.Qz7k2M",
                                      MOXTSaveTemp::FitPrefix(folder + "/." + name + ".") + "99.Qz7k2M");
            if (k.c == eTornSigned || k.c == eOlderVersion || k.c == eOlderScene)
                LeaveCutShort(path, k.c == eTornSigned);
            const auto before = Contents(folder);
            int looked = -1;
            const std::string now = ReadAsProgram(path, &looked);
            const auto notes = MOXTSaveTemp::TakeNotes();
            switch (k.c)
            {
            case eWhole:
            case eSignAlone:
                EXPECT_EQ(looked, k.c == eWhole ? 0 : 1);
                EXPECT_TRUE(now == c_oldBytes);
                EXPECT_TRUE(notes.empty());
                EXPECT_EQ(Contents(folder).size(), 1u) << "the sign is gone";
                break;
            case eTornSigned:
                EXPECT_EQ(looked, 1);
                EXPECT_TRUE(now == c_oldBytes) << "put back, size " << now.size();
                EXPECT_EQ(notes.size(), 1u);
                EXPECT_EQ(Contents(folder).size(), 1u) << "copy, pair and sign gone";
                break;
            case eOlderVersion:
            case eOlderScene:
            {
                EXPECT_EQ(looked, 0);
                EXPECT_TRUE(now == c_torn) << "read as it is, size " << now.size();
                EXPECT_TRUE(notes.empty());
                EXPECT_EQ(Contents(folder), before) << "nothing written or removed";
                const std::string other = folder + "/other.kiv";
                Write(other, "scene");
                if (k.c == eOlderVersion)
                    EXPECT_TRUE(moxtest::Save(other, "saved"));
                else
                    RemoveStaleKIVSaveFiles(other.c_str());
                EXPECT_TRUE(Read(path) == c_oldBytes) << "put back";
                EXPECT_EQ(MOXTSaveTemp::TakeNotes().size(), 1u);
                EXPECT_EQ(Contents(folder).size(), 2u) << "the file and the other alone";
                break;
            }
            }
        }
    }
}

// A save killed at each of its system call stops in turn, of a file with a second name in its
// folder (written in place): before its sign, after it before the copy is named, after the copy,
// midway through the new bytes, after the copy's removal. The next read, by the name saved or by
// the second, finds the old bytes or the new ones whole, a torn file put back and said once; where
// no sign was left it looks at no folder; the signs are gone once the file is whole, and nothing
// stays beside the file after the next save's clean-up.
TEST_F(SaveWithoutMarks, AWriterKilledAtAnyStopIsReadWhole)
{
    const struct
    {
        const char* what;
        bool bySecond; // read by its second name, not the name saved
    } reads[] = {
        {"read by the name saved", false},
        {"read by its second name in the same folder", true},
    };
    for (const auto& r : reads)
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(r.what, name));
            const auto lay = [this, &name](std::string& folder)
            {
                folder = NextFolder();
                Write(folder + "/" + name, c_oldBytes);
                std::filesystem::create_hard_link(folder + "/" + name, folder + "/second.fsh");
                return folder + "/" + name;
            };
            std::string folder;
            std::string path = lay(folder);
            const int stops = SaveKilledAt(path, c_newBytes, 0);
            if (stops == 0)
                GTEST_SKIP() << "this process may not trace its children";
            ASSERT_TRUE(Read(path) == c_newBytes);
            ASSERT_EQ(Contents(folder).size(), 2u);
            // What the kills left: a sign with no copy named yet, a sign and the copy with the file
            // as it was, the file torn, the sign after the copy was removed.
            int signAlone = 0;
            int signAndCopy = 0;
            int torn = 0;
            int signAfter = 0;
            for (int at = 1; at <= stops; ++at)
            {
                SCOPED_TRACE("killed at stop " + std::to_string(at) + " of " + std::to_string(stops));
                path = lay(folder);
                SaveKilledAt(path, c_newBytes, at);
                MOXTSaveTemp::STarget t;
                ASSERT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
                const std::string left = Read(path);
                const std::string read = r.bySecond ? folder + "/second.fsh" : path;
                const bool sign = Exists(MOXTSaveTemp::SignOf(path));
                const bool signRead = Exists(MOXTSaveTemp::SignOf(read));
                const std::string keptPrefix = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path));
                bool copy = false;
                for (const auto& entry : Contents(folder))
                    copy = copy || (folder + "/" + entry.first).rfind(keptPrefix, 0) == 0;
                const bool wasTorn = left != c_oldBytes && left != c_newBytes;
                signAlone += sign && !copy && left == c_oldBytes;
                signAndCopy += sign && copy && left == c_oldBytes;
                torn += wasTorn;
                signAfter += sign && !copy && left == c_newBytes;
                EXPECT_TRUE(!wasTorn || (sign && signRead && copy)) << "a torn file has its signs and copy";

                int looked = -1;
                const std::string now = ReadAsProgram(read, &looked);
                EXPECT_TRUE(now == c_oldBytes || now == c_newBytes) << "size " << now.size();
                const auto notes = MOXTSaveTemp::TakeNotes();
                if (wasTorn)
                {
                    ASSERT_EQ(notes.size(), 1u);
                    EXPECT_NE(notes[0].find(path), std::string::npos) << notes[0];
                    EXPECT_TRUE(now == c_oldBytes);
                }
                else
                {
                    EXPECT_LE(notes.size(), 1u);
                }
                EXPECT_EQ(looked, signRead ? 1 : 0) << "a look only beside a sign";
                EXPECT_FALSE(Exists(MOXTSaveTemp::SignOf(read))) << "the sign is gone once the file is whole";
                MOXTSaveTemp::CleanUp(t.path, t.tempPrefix);
                EXPECT_FALSE(Exists(MOXTSaveTemp::SignOf(path)) ||
                             Exists(MOXTSaveTemp::SignOf(folder + "/second.fsh")))
                    << "no sign stays after the clean-up";
                EXPECT_EQ(Contents(folder).size(), 2u) << "nothing stays beside the file";
                EXPECT_TRUE(ReadAsProgram(path) == now);
                EXPECT_TRUE(Read(folder + "/second.fsh") == now) << "both names are one file";
                EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "said once";
                std::filesystem::remove_all(folder);
            }
            EXPECT_GT(signAlone, 0);
            EXPECT_GT(signAndCopy, 0);
            EXPECT_GT(torn, 0);
            EXPECT_GT(signAfter, 0);
        }
}

// A file of the sign's name that is not exactly a sign a save writes is the user's: a save in
// place leaves it as it is (it makes a read look at the folder all the same), a torn file beside
// it is still put right, and no clean-up removes it. A sign stays while the save that made it
// still holds the file's lock.
TEST_F(SaveWithoutMarks, OnlyASignOfASaveThatEndedIsRemoved)
{
    for (const std::string& name : moxtest::ShortAndLongNames())
    {
        // A sign as a save writes it, for the files of the user's made from it.
        const std::string folder0 = NextFolder();
        const std::string path0 = folder0 + "/" + name;
        Write(path0, c_oldBytes);
        LeaveCutShort(path0);
        const std::string sign = Read(MOXTSaveTemp::SignOf(path0));
        ASSERT_FALSE(sign.empty());
        const std::string firstLine = sign.substr(0, sign.find('\n') + 1);
        // What ends each name the sign holds.
        const char end = sign.back();
        const struct
        {
            const char* what;
            std::string bytes; // "" for a folder of that name
        } files[] = {
            {"notes of the user's", "my notes\n"},
            {"a sign's first line alone", firstLine},
            {"a sign with a line more", sign + "more\n"},
            {"a sign naming another file's copy",
             firstLine + "other.kept.99.Qz7k2M" + end + ".other.99.Qz7k2M" + end},
            {"a folder", ""},
        };
        for (const auto& f : files)
        {
            SCOPED_TRACE(moxtest::CaseTrace(f.what, name));
            const std::string folder = NextFolder();
            const std::string path = folder + "/" + name;
            const std::string users = MOXTSaveTemp::SignOf(path);
            MOXTSaveTemp::STarget t;
            ASSERT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
            Write(path, c_oldBytes);
            std::filesystem::create_hard_link(path, folder + "/second.fsh");
            if (f.bytes.empty())
                std::filesystem::create_directory(users);
            else
                Write(users, f.bytes);
            // As the user left it: the same bytes, or still a folder.
            const auto asLeft = [&users, &f]
            { return f.bytes.empty() ? std::filesystem::is_directory(users) : Read(users) == f.bytes; };
            ASSERT_TRUE(moxtest::Save(path, c_newBytes));
            EXPECT_TRUE(Read(path) == c_newBytes);
            EXPECT_TRUE(asLeft()) << "a save leaves it";
            // A save cut short beside it: its name makes the read look all the same.
            LeaveCutShort(path, false);
            int looked = -1;
            EXPECT_TRUE(ReadAsProgram(path, &looked) == c_oldBytes);
            EXPECT_EQ(looked, 1);
            EXPECT_EQ(MOXTSaveTemp::TakeNotes().size(), 1u);
            MOXTSaveTemp::CleanUp(t.path, t.tempPrefix);
            EXPECT_TRUE(asLeft()) << "no clean-up removes it";
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3)
                << "the file, its second name and the user's";
        }

        SCOPED_TRACE(moxtest::CaseTrace("a sign of a save under way", name));
        MOXTSaveTemp::STarget t;
        ASSERT_TRUE(MOXTSaveTemp::SaveTarget(path0, t));
        // The read put the file back; a save of another copy of the program signs anew and holds
        // the file's lock before it names its copy.
        EXPECT_TRUE(ReadAsProgram(path0) == c_oldBytes);
        MOXTSaveTemp::TakeNotes();
        ASSERT_FALSE(Exists(MOXTSaveTemp::SignOf(path0)));
        const int held = open(path0.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        moxtest::SignCutShort(path0,
                              MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path0)) + "2000000000.Qz7k2M",
                              MOXTSaveTemp::FitPrefix(t.tempPrefix) + "2000000000.Qz7k2M");
        MOXTSaveTemp::CleanUp(t.path, t.tempPrefix);
        EXPECT_TRUE(Exists(MOXTSaveTemp::SignOf(path0))) << "its save still holds the file";
        close(held);
        MOXTSaveTemp::CleanUp(t.path, t.tempPrefix);
        EXPECT_FALSE(Exists(MOXTSaveTemp::SignOf(path0))) << "its save has ended";
    }
}

// Whatever the file's name (a newline in it, a leading dot, 255 bytes), a save in place signs
// beside it and the sign goes with the save: a read after it looks at no folder, and nothing stays
// beside the file. A sign shows nobody more than the file does: whom the file shuts out cannot
// read it, and it takes the file's group where it can be read by a group.
TEST_F(SaveWithoutMarks, ASignOfAnyNameGoesWithItsSaveAndShowsNoMoreThanItsFile)
{
    const struct
    {
        const char* what;
        std::string name;
        mode_t mode;
        gid_t group; // given to the file where not 0
    } cases[] = {
        {"a newline in the name", "water\nfoam.fsh", 0644, 0},
        {"a name of newlines alone", "\n\n", 0644, 0},
        {"a leading dot", ".water.fsh", 0644, 0},
        {"a name of 255 bytes", std::string(251, 'w') + ".fsh", 0644, 0},
        {"of the owner alone", "water.fsh", 0600, 0},
        {"of a group of its own", "water.fsh", 0640, 4322},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        const std::string folder = NextFolder();
        const std::string path = folder + "/" + k.name;
        Write(path, c_oldBytes);
        ASSERT_EQ(chmod(path.c_str(), k.mode), 0);
        if (k.group != 0)
        {
            ASSERT_EQ(chown(path.c_str(), uid_t(-1), k.group), 0);
        }
        std::filesystem::create_hard_link(path, folder + "/second.fsh");
        ASSERT_TRUE(moxtest::Save(path, c_newBytes));
        int looked = -1;
        EXPECT_TRUE(ReadAsProgram(path, &looked) == c_newBytes);
        EXPECT_EQ(looked, 0) << "no sign is left to look for";
        EXPECT_EQ(Contents(folder).size(), 2u) << "nothing stays beside the file";

        // A sign as a save leaves it while it writes.
        moxtest::SignCutShort(path, MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + "99.Qz7k2M",
                              MOXTSaveTemp::FitPrefix(folder + "/." + k.name + ".") + "99.Qz7k2M");
        struct stat file;
        struct stat sign;
        ASSERT_EQ(stat(path.c_str(), &file), 0);
        ASSERT_EQ(lstat(MOXTSaveTemp::SignOf(path).c_str(), &sign), 0);
        EXPECT_EQ(sign.st_mode & 0077 & ~file.st_mode, 0u) << std::oct << sign.st_mode;
        EXPECT_TRUE(sign.st_gid == file.st_gid || (sign.st_mode & 0070) == 0) << "group " << sign.st_gid;
        EXPECT_TRUE(ReadAsProgram(path) == c_newBytes);
        EXPECT_EQ(Contents(folder).size(), 2u) << "the sign of a save that ended goes";
    }
}
