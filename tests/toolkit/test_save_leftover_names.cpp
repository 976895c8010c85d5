// What the clean-up of a folder takes for a killed save's leftovers, and what it must not: the pid
// in a leftover's name may since belong to another program (pids are reused, and a container
// gives the same small ones again), and a user may keep files of their own whose names end like
// a save's kept copy or temporary file.
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "support/writer_process.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::Contents;
using moxtest::Read;
using moxtest::Save;
using moxtest::Write;

namespace
{

// A process that runs and has nothing to do with any save: the program a reused pid now names.
class CBystander
{
public:
    CBystander()
    {
        m_pid = fork();
        if (m_pid == 0)
            for (;;)
                pause();
    }
    ~CBystander()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    CBystander(const CBystander&) = delete;
    CBystander& operator=(const CBystander&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

class SaveLeftoverNames : public moxtest::CSaveFolderTest
{
protected:
    SaveLeftoverNames() : CSaveFolderTest("leftovers") {}

    // What a save in place of path killed midway leaves, named with pid: the torn file, its old
    // bytes in the kept copy, the new bytes in the save's temporary file.
    static std::string LeaveCutShort(const std::string& path, pid_t pid)
    {
        const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + Tail(pid);
        Write(kept, c_oldBytes);
        Write(path, c_torn);
        Write(PairOf(path, pid), c_newBytes);
        moxtest::MarkCutShort(path, kept, PairOf(path, pid));
        return kept;
    }

    // The save's temporary file LeaveCutShort leaves with the new bytes.
    static std::string PairOf(const std::string& path, pid_t pid)
    {
        MOXTSaveTemp::STarget t;
        EXPECT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
        return MOXTSaveTemp::FitPrefix(t.tempPrefix) + Tail(pid);
    }

    static std::string Tail(pid_t pid) { return std::to_string(pid) + ".Qz7k2M"; }
};

} // namespace

// The killed writer's pid now names a running program that holds no lock of the file: the file is
// torn all the same. Its own open, a save of it, and a save of another file of the folder put it
// back and say so; a later save is never undone by the old copy once that program ends.
TEST_F(SaveLeftoverNames, ATornFileIsPutRightWhenItsWritersPidIsReused)
{
    const std::string a = m_folder + "/water.fsh";
    const std::string b = m_folder + "/scene.kiv";
    const struct
    {
        const char* what;
        bool viaOther; // put right by the save of another file of the folder
    } roads[] = {{"the file's own open", false}, {"a save of another file", true}};
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.what);
        CBystander bystander;
        ASSERT_GT(bystander.pid(), 0);
        Write(b, "B");
        const std::string kept = LeaveCutShort(a, bystander.pid());
        if (road.viaOther)
        {
            ASSERT_TRUE(Save(b, "new B"));
        }
        else
        {
            MOXTSaveTemp::CleanUpBeforeOpen(a);
        }
        EXPECT_TRUE(Read(a) == c_oldBytes) << "size " << Read(a).size();
        const auto notes = MOXTSaveTemp::TakeNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(a), std::string::npos) << notes[0];
        EXPECT_FALSE(std::filesystem::exists(kept));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    // The user goes on and saves the file while the program with that pid runs; once it ends the
    // file is opened again: the save stands.
    {
        auto bystander = std::make_unique<CBystander>();
        LeaveCutShort(a, bystander->pid());
        ASSERT_TRUE(Save(a, "the user's later work"));
        MOXTSaveTemp::TakeNotes();
        bystander.reset();
        MOXTSaveTemp::CleanUpBeforeOpen(a);
        EXPECT_EQ(Read(a), "the user's later work");
        EXPECT_EQ(Contents(m_folder).size(), 1u) << "nothing stays beside it";
    }
}

// Files of the user's own whose names end like a kept copy or a temporary file of a save, with no
// save's leftovers among them: no save, open or clean-up in the folder removes or writes back any
// of them, nor changes the files they are named after.
TEST_F(SaveLeftoverNames, TheUsersOwnFilesNamedLikeLeftoversStay)
{
    const std::string a = m_folder + "/notes";
    Write(a, "the user's notes");
    Write(m_folder + "/notes.kept.123.abcdef", "an old draft the user keeps");
    Write(m_folder + "/notes.kept.4194000.Zz9yX1", "another");
    Write(m_folder + "/water.fsh", "water");
    Write(m_folder + "/water.fsh.kept.77.qwerty", "kept by hand");
    const auto before = Contents(m_folder);

    const std::string b = m_folder + "/scene.kiv";
    MOXTSaveTemp::CleanUpBeforeOpen(a);
    MOXTSaveTemp::CleanUpBeforeOpen(m_folder + "/water.fsh");
    RemoveStaleKIVSaveFiles(b.c_str());
    EXPECT_EQ(Contents(m_folder), before);
    ASSERT_TRUE(Save(b, "B"));
    auto after = Contents(m_folder);
    after.erase("scene.kiv");
    EXPECT_EQ(after, before);
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
}

// What the file holds when it is opened again decides: the old bytes whole or the new bytes whole
// are left as they are and the copy goes without a word; a mix of the two, the way a save or a
// put-back cut short leaves it, is put back; anything else was written since by somebody else and
// is never put back over, while the copy stays and is named. Each on the file's own open and on a
// save of another file of the folder.
TEST_F(SaveLeftoverNames, OnlyATornFileIsPutBack)
{
    const std::string a = m_folder + "/water.fsh";
    const std::string later = "the user's edit after the copy could not be removed";
    const struct
    {
        const char* what;
        std::string holds;
        std::string after;
        bool copyStays;
        const char* note; // what the one note says, "" for none
    } cases[] = {
        {"the new bytes over the old, not yet cut", c_torn, c_oldBytes, false, "was put back"},
        {"part of the new bytes", c_newBytes.substr(0, 9000) + c_oldBytes.substr(9000), c_oldBytes, false,
         "was put back"},
        {"a put-back cut short", c_oldBytes.substr(0, 5000) + c_torn.substr(5000), c_oldBytes, false,
         "was put back"},
        {"the old bytes whole", c_oldBytes, c_oldBytes, false, ""},
        {"the new bytes whole", c_newBytes, c_newBytes, false, ""},
        {"changed since", later, later, true, "has been changed since"},
        {"longer than either", c_oldBytes + "x", c_oldBytes + "x", true, "has been changed since"},
        // Every byte the old one at its place, or the new one, and still no cut-short write's.
        {"a prefix of the old bytes, shorter than both", c_oldBytes.substr(0, 950), c_oldBytes.substr(0, 950),
         true, "has been changed since"},
        {"a prefix of the new bytes, shorter than the old", c_newBytes.substr(0, 20000),
         c_newBytes.substr(0, 20000), true, "has been changed since"},
        {"new bytes again after old ones",
         c_newBytes.substr(0, 100) + c_oldBytes.substr(100, 100) + c_torn.substr(200),
         c_newBytes.substr(0, 100) + c_oldBytes.substr(100, 100) + c_torn.substr(200), true,
         "has been changed since"},
        {"the new bytes whole, cut short before the old ones' end",
         c_newBytes + c_oldBytes.substr(30000, 100), c_newBytes + c_oldBytes.substr(30000, 100), true,
         "has been changed since"},
    };
    for (const bool viaOther : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (viaOther ? ", a save of another file" : ", its own open"));
            const std::string kept = LeaveCutShort(a, 2000000000);
            Write(a, c.holds);
            if (viaOther)
            {
                ASSERT_TRUE(Save(m_folder + "/scene.kiv", "B"));
            }
            else
            {
                MOXTSaveTemp::CleanUpBeforeOpen(a);
            }
            EXPECT_TRUE(Read(a) == c.after) << "size " << Read(a).size();
            EXPECT_EQ(std::filesystem::exists(kept), c.copyStays);
            const auto notes = MOXTSaveTemp::TakeNotes();
            if (*c.note)
            {
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
                EXPECT_NE(notes[0].find(a), std::string::npos) << notes[0];
                if (c.copyStays)
                {
                    EXPECT_NE(notes[0].find(kept), std::string::npos) << notes[0];
                }
            }
            else
            {
                EXPECT_TRUE(notes.empty());
            }
            std::filesystem::remove_all(m_folder);
            std::filesystem::create_directories(m_folder);
        }
}

// The pair of another file's copy is that file's own save temporary: a name that merely ends with
// the same pid and suffix (another file's copy, a file of the user's) proves nothing, and a torn
// file beside it is still put back.
TEST_F(SaveLeftoverNames, AnotherFilesCopyIsNotAPair)
{
    const std::string a = m_folder + "/water.fsh";
    const std::string b = m_folder + "/sky.fsh";
    const std::string tail = "2000000000.Qz7k2M";
    Write(a, c_torn);
    Write(MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(a)) + tail, c_oldBytes);
    Write(MOXTSaveTemp::FitPrefix(m_folder + "/.water.fsh.") + tail, c_newBytes);
    // A whole file whose copy shares the tail, with no pair of its own: the user's.
    Write(b, c_torn);
    Write(MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(b)) + tail, c_oldBytes);
    Write(m_folder + "/draft." + tail, c_torn);
    ASSERT_TRUE(Save(m_folder + "/scene.kiv", "B"));
    EXPECT_TRUE(Read(a) == c_oldBytes);
    EXPECT_TRUE(Read(b) == c_torn) << "a copy without its own pair is the user's";
    const auto notes = MOXTSaveTemp::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(a), std::string::npos) << notes[0];
}

// A file written since its save was cut short is the user's: told once with the copy that holds
// its contents before that save, however often its folder is saved in or the file opened.
TEST_F(SaveLeftoverNames, AFileChangedSinceIsSaidOnce)
{
    const std::string a = m_folder + "/water.fsh";
    const std::string kept = LeaveCutShort(a, 2000000000);
    const std::string later = "the user's edit after the save was cut short";
    Write(a, later);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Save(m_folder + "/scene.kiv", "B" + std::to_string(i)));
        std::string bytes;
        ASSERT_TRUE(MOXTReadRegularFile(a.c_str(), bytes));
        EXPECT_EQ(bytes, later);
    }
    const auto notes = MOXTSaveTemp::TakeNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("has been changed since"), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(kept), std::string::npos) << notes[0];
    EXPECT_EQ(Read(a), later);
    EXPECT_EQ(Read(kept), c_oldBytes) << "the copy stays the user's";
}

// A reader who may read the file and not write it: a file whole as the save left it is read
// as it is and nothing is said; a torn one is read as it was before that save, from its copy,
// and said once to be left torn, with the copy named; neither is written.
TEST_F(SaveLeftoverNames, AReaderWhoMayNotWriteReadsTheFileWhole)
{
    const std::string a = m_folder + "/water.fsh";
    const struct
    {
        const char* what;
        std::string holds;
        std::string read;
        bool copyStays;
        const char* note;
    } cases[] = {
        {"the new bytes whole", c_newBytes, c_newBytes, false, ""},
        {"the old bytes whole", c_oldBytes, c_oldBytes, false, ""},
        {"torn", c_torn, c_oldBytes, true, "could not be put back"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string kept = LeaveCutShort(a, 2000000000);
        Write(a, c.holds);
        ASSERT_EQ(chmod(a.c_str(), 0444), 0);
        std::vector<std::string> reads;
        {
            moxtest::WithoutWriteOverride reader;
            ASSERT_TRUE(reader.Held());
            for (int i = 0; i < 2; ++i)
            {
                // The clean-up before an open, then the open's read.
                MOXTSaveTemp::CleanUpBeforeOpen(a);
                std::string bytes;
                int error = 0;
                EXPECT_TRUE(MOXTReadRegularFile(a.c_str(), bytes, &error)) << MOXTFileErrorText(error);
                reads.push_back(bytes);
            }
        }
        for (const std::string& bytes : reads)
            EXPECT_TRUE(bytes == c.read) << "size " << bytes.size();
        EXPECT_TRUE(Read(a) == c.holds) << "the file is not written";
        EXPECT_EQ(std::filesystem::exists(kept), c.copyStays);
        const auto notes = MOXTSaveTemp::TakeNotes();
        if (*c.note)
        {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find(kept), std::string::npos) << notes[0];
        }
        else
        {
            EXPECT_TRUE(notes.empty()) << notes.front();
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// The save's temporary file, which holds its new bytes, and the copy of the old ones are what
// tell a torn file from one written since: a reader who may not read either (another's, of a mode
// that shuts others out) puts nothing back, keeps the copy and says so once.
TEST_F(SaveLeftoverNames, AnUnreadablePairOrCopyTellsNothing)
{
    const std::string a = m_folder + "/water.fsh";
    const struct
    {
        const char* what;
        std::string holds;
        bool copyShut; // the copy the reader may not read, else the pair
    } cases[] = {
        {"rewritten by its owner since, the pair shut", std::string(50015, 'w'), false},
        {"as a cut-short write leaves it, the pair shut", c_torn, false},
        {"rewritten by its owner since, the copy shut", std::string(50015, 'w'), true},
        {"as a cut-short write leaves it, the copy shut", c_torn, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string kept = LeaveCutShort(a, 2000000000);
        const std::string pair = PairOf(a, 2000000000);
        const std::string& shut = c.copyShut ? kept : pair;
        ASSERT_EQ(chown(shut.c_str(), 4321, 4321), 0);
        ASSERT_EQ(chmod(shut.c_str(), 0600), 0);
        Write(a, c.holds);
        {
            moxtest::WithoutPowers reader((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ASSERT_TRUE(reader.Held());
            for (int i = 0; i < 2; ++i)
            {
                std::string bytes;
                EXPECT_TRUE(MOXTReadRegularFile(a.c_str(), bytes));
                EXPECT_TRUE(bytes == c.holds) << "size " << bytes.size();
            }
            ASSERT_TRUE(Save(m_folder + "/scene.kiv", "B"));
        }
        EXPECT_TRUE(Read(a) == c.holds) << "size " << Read(a).size();
        EXPECT_TRUE(std::filesystem::exists(kept));
        const auto notes = MOXTSaveTemp::TakeNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("could not be told"), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(kept), std::string::npos) << notes[0];
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// What stands in the copy's place where it is not a file (a folder, a link) is no save's copy,
// whether the reader may look into it or not: nothing is said of it as one, and the file is read
// as it is.
TEST_F(SaveLeftoverNames, NoFileInTheCopysPlaceIsSaidAsTheCopy)
{
    const std::string a = m_folder + "/water.fsh";
    enum EInPlace
    {
        eFolder,
        eShutFolder, // another's, of a mode that shuts others out
        eLinkToAShutFile,
    };
    const struct
    {
        const char* what;
        EInPlace in;
    } cases[] = {
        {"a folder", eFolder},
        {"a folder the reader may not read", eShutFolder},
        {"a link to a file the reader may not read", eLinkToAShutFile},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string kept = LeaveCutShort(a, 2000000000);
        const std::string shut = m_folder + "/shut";
        ASSERT_EQ(rename(kept.c_str(), shut.c_str()), 0);
        if (c.in == eLinkToAShutFile)
        {
            ASSERT_EQ(symlink(shut.c_str(), kept.c_str()), 0);
        }
        else
        {
            ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
            if (c.in == eShutFolder)
            {
                ASSERT_EQ(chown(kept.c_str(), 4321, 4321), 0);
            }
        }
        ASSERT_EQ(chown(shut.c_str(), 4321, 4321), 0);
        ASSERT_EQ(chmod(shut.c_str(), 0600), 0);
        {
            moxtest::WithoutPowers reader((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            ASSERT_TRUE(reader.Held());
            std::string bytes;
            EXPECT_TRUE(MOXTReadRegularFile(a.c_str(), bytes));
            EXPECT_TRUE(bytes == c_torn) << "size " << bytes.size();
        }
        const auto notes = MOXTSaveTemp::TakeNotes();
        EXPECT_TRUE(notes.empty()) << notes[0];
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
}

// A mark that is not the file's own: one carried along by a copy made with its attributes
// (`cp -a`) to another folder, or one made by hand naming files that have nothing to do with the
// file. Nothing it names is a copy of this file: an open of the file reads the file as it is,
// writes nothing over it, and never removes or reads into it any file the mark names; the file
// the copy came from is still put right on its own open.
TEST_F(SaveLeftoverNames, AMarkThatIsNotTheFilesOwnTouchesNothing)
{
    const std::string a = m_folder + "/water.fsh";
    const std::string elsewhere = moxtest::NewFolder("elsewhere");
    ASSERT_FALSE(elsewhere.empty());
    const std::string secret = elsewhere + "/secret";
    const std::string other = elsewhere + "/other";
    const std::string b = elsewhere + "/copy.fsh";
    const struct
    {
        const char* what;
        std::string holds; // the bytes of the file the mark is on
        bool ownMark;      // the mark of a's save, carried along; else one naming secret and other
    } cases[] = {
        {"a copy of the torn file", c_torn, true},
        {"a copy written since as the new bytes", c_newBytes, true},
        {"a copy written since as other text", "the copy's own text", true},
        {"as the named copy holds", c_oldBytes.substr(0, 10000), false},
        {"as the named pair holds", c_newBytes, false},
        {"other text", "the file's own text", false},
        // What a cut-short write of the named files would leave: the named copy would be read into it.
        {"as a cut-short write of the named files leaves", c_newBytes.substr(0, 20000), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string kept = LeaveCutShort(a, 2000000000);
        const std::string pair = PairOf(a, 2000000000);
        Write(secret, c.ownMark ? "secret" : c_oldBytes.substr(0, 10000));
        Write(other, c_newBytes);
        Write(b, c.holds);
        if (c.ownMark)
            moxtest::MarkCutShort(b, kept, pair);
        else
            moxtest::MarkCutShort(b, secret, other);
        const auto here = Contents(m_folder);
        const auto there = Contents(elsewhere);

        std::string bytes;
        int error = 0;
        EXPECT_TRUE(MOXTReadRegularFile(b.c_str(), bytes, &error)) << MOXTFileErrorText(error);
        EXPECT_TRUE(bytes == c.holds) << "size " << bytes.size();
        MOXTSaveTemp::CleanUpBeforeOpen(b);
        EXPECT_TRUE(Contents(elsewhere) == there) << "nothing beside the file changes";
        EXPECT_TRUE(Contents(m_folder) == here) << "the files the mark names stay";
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());

        if (c.ownMark)
        {
            MOXTSaveTemp::CleanUpBeforeOpen(a);
            EXPECT_TRUE(Read(a) == c_oldBytes) << "size " << Read(a).size();
            MOXTSaveTemp::TakeNotes();
        }
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const auto& entry : std::filesystem::directory_iterator(elsewhere))
            std::filesystem::remove(entry.path());
    }
    std::filesystem::remove_all(elsewhere);
}
