// Saves in place and the reads after them on a file system that keeps no user extended
// attributes (older NFS, FAT): the file carries no mark naming its kept copy, so a read finds the
// copy and its pair from one look at the folder of the name it opens. This program's own
// definitions of the attribute calls below take the place of the C library's for the toolkit
// linked into it, and answer as such a file system does.
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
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
} // namespace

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
    // the save's temporary file, both named with the pid of the writer, which has ended.
    static std::string LeaveCutShort(const std::string& path)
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
        Write(path, c_torn);
        return kept;
    }

    // The file read as the program reads every file; "" where it could not be.
    static std::string ReadAsProgram(const std::string& path)
    {
        std::string bytes;
        int error = 0;
        EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << path << ": " << error;
        return bytes;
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
