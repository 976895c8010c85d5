// A read takes one version of a file whole: under the file's shared lock, which keeps a save in
// place of any copy of the program from writing it meanwhile, or not at all; and a file a save
// in place left torn is read whole by any of its names after its folder moved or the name that
// save wrote by went, while its copy and pair lie beside it.
#include "../support/OtherProcessLock.h"
#include "../support/SaveLeftovers.h"
#include "../support/WithoutWriteOverride.h"
#include "prefs/MOXPreferences.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using moxtest::c_newBytes;
using moxtest::c_oldBytes;
using moxtest::c_torn;
using moxtest::Contents;
using moxtest::Read;
using moxtest::Write;

namespace
{

class SaveReadVersions : public moxtest::CSaveFolderTest
{
protected:
    SaveReadVersions() : CSaveFolderTest("versions") {}

    // What a save in place of path, cut short after its first write of the new bytes, leaves:
    // the torn file marked as that save marks it, its old bytes in the kept copy and the new
    // bytes in the save's temporary file, named with a pid no program has.
    static std::string LeaveCutShort(const std::string& path, std::string* pairOut = nullptr)
    {
        MOXTSaveTemp::STarget t;
        EXPECT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
        const std::string tail = "2000000000.Qz7k2M";
        const std::string kept = MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(t.path)) + tail;
        const std::string pair = MOXTSaveTemp::FitPrefix(t.tempPrefix) + tail;
        Write(kept, c_oldBytes);
        Write(pair, c_newBytes);
        Write(path, c_torn);
        moxtest::MarkCutShort(path, kept, pair);
        if (pairOut)
            *pairOut = pair;
        return kept;
    }
};

// Whether another open of path could take the file's write lock now: a save in place could write
// the file under a reader that holds no shared lock.
bool WritableUnderTheRead(const std::string& path)
{
    const int probe = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) == 0;
    if (probe >= 0)
        close(probe);
    return free;
}

// Another copy of the program saving path in place, held at the point where it has the file's
// write lock and has not marked the file yet (still copying the old bytes away, say). Told to go
// on, it writes its new bytes over the file as the save does, and says when they are written
// ('W', or 'F' when they could not be).
class COtherCopysSave : public moxtest::COtherProcessLock
{
public:
    COtherCopysSave(const std::string& path, const std::string& bytes)
        : COtherProcessLock(path,
                            [&bytes](const SChild& child)
                            {
                                if (!child.Wait())
                                    return 1;
                                const bool written = pwrite(child.fd, bytes.data(), bytes.size(), 0) ==
                                                         ssize_t(bytes.size()) &&
                                                     ftruncate(child.fd, off_t(bytes.size())) == 0 &&
                                                     fsync(child.fd) == 0;
                                return child.Say(written ? 'W' : 'F') && child.Wait() ? 0 : 1;
                            })
    {
    }
};

// The current folder changed for a scope ("" leaves it) and put back at its end.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::string& folder)
    {
        if (!folder.empty() && getcwd(m_back, sizeof m_back) && chdir(folder.c_str()) == 0)
            m_changed = true;
    }
    ~CurrentFolder()
    {
        if (m_changed)
            (void)!chdir(m_back);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char m_back[4096] = {};
    bool m_changed = false;
};

// Reads n bytes of fd from where it is, as a reader that parses as it reads.
std::string ReadSome(int fd, size_t n)
{
    std::string bytes(n, '\0');
    size_t got = 0;
    while (got < n)
    {
        const ssize_t r = read(fd, &bytes[got], n - got);
        if (r <= 0)
            break;
        got += size_t(r);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

// Another copy's save holds the file's lock but has not marked it yet. A read begun then takes
// one version whole or says the file is still being saved: never the old bytes up to where it
// had read and the save's new ones after. Once that save is done the file reads as it left it.
TEST_F(SaveReadVersions, AReadBesideAnotherCopysSaveBeforeItsMarkTakesOneVersion)
{
    const std::string path = m_folder + "/scene.kiv";
    Write(path, c_oldBytes);
    const std::string newer(c_oldBytes.size(), 'n');
    COtherCopysSave save(path, newer);
    ASSERT_EQ(save.Heard(), 'L');

    int error = 0;
    uint64_t size = 0;
    const int fd = MOXTOpenRegularFile(path.c_str(), &error, &size);
    std::string bytes;
    if (fd >= 0)
    {
        bytes = ReadSome(fd, c_oldBytes.size() / 2);
        save.GoOn();
        EXPECT_EQ(save.Heard(), 'W');
        bytes += ReadSome(fd, c_oldBytes.size());
        close(fd);
        EXPECT_TRUE(bytes == c_oldBytes || bytes == newer)
            << "a mix: " << bytes.find('n') << " old bytes, then " << bytes.size() - bytes.find('n')
            << " new";
    }
    else
    {
        EXPECT_EQ(error, EBUSY);
        EXPECT_EQ(MOXTFileErrorText(error), "another program is still saving it");
        save.GoOn();
        EXPECT_EQ(save.Heard(), 'W');
    }
    save.End();
    std::string after;
    EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), after, &error)) << MOXTFileErrorText(error);
    EXPECT_TRUE(after == newer);
}

// The descriptor every open gives holds the file's shared lock for as long as it is open, so no
// save in place writes the file under the read: a file without a mark, a marked one that is
// whole, read by who may write it and by who may not.
TEST_F(SaveReadVersions, EveryReadHoldsTheFilesSharedLock)
{
    const struct
    {
        const char* what;
        bool marked;
        bool readOnly;
    } cases[] = {
        {"a file without a mark", false, false},
        {"a marked whole file, read by who may write it", true, false},
        {"a marked whole file, read by who may not write it", true, true},
        {"a file without a mark, read by who may not write it", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string folder = NextFolder();
        const std::string path = folder + "/water.fsh";
        Write(path, c_oldBytes);
        if (c.marked)
        {
            // A save that ended after its copy went and before its mark did: whole.
            MOXTSaveTemp::STarget t;
            ASSERT_TRUE(MOXTSaveTemp::SaveTarget(path, t));
            moxtest::MarkCutShort(
                path, MOXTSaveTemp::FitPrefix(MOXTSaveTemp::KeptPrefix(path)) + "2000000000.Qz7k2M",
                MOXTSaveTemp::FitPrefix(t.tempPrefix) + "2000000000.Qz7k2M");
        }
        if (c.readOnly)
        {
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        int fd = -1;
        int error = 0;
        {
            moxtest::WithoutPowers reader(c.readOnly ? 1u << CAP_DAC_OVERRIDE : 0u);
            ASSERT_TRUE(reader.Held());
            fd = MOXTOpenRegularFile(path.c_str(), &error);
        }
        ASSERT_GE(fd, 0) << MOXTFileErrorText(error);
        EXPECT_FALSE(WritableUnderTheRead(path)) << "read without the file's lock";
        EXPECT_TRUE(ReadSome(fd, c_oldBytes.size() + 1) == c_oldBytes);
        close(fd);
        EXPECT_TRUE(WritableUnderTheRead(path)) << "the lock outlives the read";
        MOXTSaveTemp::TakeNotes();
    }
}

// A save in place cut short, then the folder renamed or moved, or the name the save wrote by
// removed while the file keeps another: the read by the name it has now finds the copy and the
// pair beside it, puts the file back (or, for who may not write it, reads the copy) and says so
// once; nothing stays beside it.
TEST_F(SaveReadVersions, ATornFileIsReadWholeAfterItsFolderMovedOrItsSavedNameWent)
{
    enum EAfter
    {
        eFolderRenamed,
        eFolderMoved,        // into another folder, the read by a relative name from there
        eSavedNameRemoved,   // the file keeps a second name in the same folder
        eSavedNameMadeAgain, // and another file was then made under the removed name
        eFolderRenamedReadOnly,
    };
    const struct
    {
        const char* what;
        EAfter after;
    } cases[] = {
        {"the folder renamed", eFolderRenamed},
        {"the folder moved into another", eFolderMoved},
        {"the name the save wrote by removed, read by the second name", eSavedNameRemoved},
        {"the name the save wrote by made again as another file, read by the second name",
         eSavedNameMadeAgain},
        {"the folder renamed, read by who may not write the file", eFolderRenamedReadOnly},
    };
    for (const auto& c : cases)
    {
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(c.what, name));
            const std::string root = NextFolder();
            const std::string before = root + "/project";
            std::filesystem::create_directories(before);
            const std::string saved = before + "/" + name;
            Write(saved, c_oldBytes);
            const std::string second = before + "/second.fsh";
            const bool secondName = c.after == eSavedNameRemoved || c.after == eSavedNameMadeAgain;
            if (secondName)
                std::filesystem::create_hard_link(saved, second);
            const std::string kept = LeaveCutShort(saved);
            std::string folder = before;
            std::string path = saved;
            switch (c.after)
            {
            case eFolderRenamed:
            case eFolderRenamedReadOnly:
                folder = root + "/renamed";
                ASSERT_EQ(rename(before.c_str(), folder.c_str()), 0);
                path = folder + "/" + name;
                break;
            case eFolderMoved:
                std::filesystem::create_directories(root + "/elsewhere");
                folder = root + "/elsewhere/project";
                ASSERT_EQ(rename(before.c_str(), folder.c_str()), 0);
                path = folder + "/" + name;
                break;
            case eSavedNameRemoved:
            case eSavedNameMadeAgain:
                ASSERT_EQ(unlink(saved.c_str()), 0);
                if (c.after == eSavedNameMadeAgain)
                    Write(saved, "another file");
                path = second;
                break;
            }
            const bool readOnly = c.after == eFolderRenamedReadOnly;
            if (readOnly)
            {
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
            }
            for (int time = 0; time < 2; ++time)
            {
                SCOPED_TRACE(time == 0 ? "the first read" : "the read after it");
                std::string bytes;
                int error = 0;
                {
                    moxtest::WithoutPowers reader(readOnly ? 1u << CAP_DAC_OVERRIDE : 0u);
                    ASSERT_TRUE(reader.Held());
                    const CurrentFolder here(c.after == eFolderMoved ? root + "/elsewhere" : std::string());
                    const std::string opened = c.after == eFolderMoved ? "project/" + name : path;
                    EXPECT_TRUE(MOXTReadRegularFile(opened.c_str(), bytes, &error))
                        << MOXTFileErrorText(error);
                }
                EXPECT_TRUE(bytes == c_oldBytes) << "size " << bytes.size();
                const auto notes = MOXTSaveTemp::TakeNotes();
                EXPECT_EQ(notes.size(), time == 0 ? 1u : 0u) << "said once";
                if (readOnly)
                {
                    EXPECT_TRUE(Read(path) == c_torn) << "not written by who may not";
                    EXPECT_TRUE(time > 0 || (notes.size() == 1 &&
                                             notes[0].find("could not be put back") != std::string::npos));
                }
                else
                {
                    EXPECT_TRUE(Read(path) == c_oldBytes);
                    EXPECT_EQ(Contents(folder).size(), c.after == eSavedNameMadeAgain ? 2u : 1u)
                        << "nothing stays beside the file";
                    if (c.after == eSavedNameMadeAgain)
                    {
                        EXPECT_EQ(Read(saved), "another file") << "the other file is not touched";
                    }
                    EXPECT_TRUE(time > 0 ||
                                (notes.size() == 1 && notes[0].find("put back") != std::string::npos));
                }
            }
        }
    }
}

// A copy of a torn file made with its marks (`cp -a`) beside it, the original's name then
// removed: the copy's mark names the original's copy and pair, named after a name that is gone,
// but it was made on another file. The copy is read as it is, and nothing the mark names is read
// into it or removed.
// Every attribute of from onto to, as `cp -a` takes them.
void CopyAttributes(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    char names[4096];
    const ssize_t n = flistxattr(in, names, sizeof names);
    ASSERT_GT(n, 0);
    for (const char* name = names; name < names + n; name += strlen(name) + 1)
    {
        char value[8192];
        const ssize_t v = fgetxattr(in, name, value, sizeof value);
        ASSERT_GE(v, 0) << name;
        ASSERT_EQ(fsetxattr(out, name, value, size_t(v), 0), 0) << name;
    }
    close(in);
    close(out);
}

TEST_F(SaveReadVersions, ACopyCarryingTheMarkOfAFileWhoseNameWentTouchesNothing)
{
    const std::string path = m_folder + "/water.fsh";
    Write(path, c_oldBytes);
    const std::string kept = LeaveCutShort(path);
    const std::string copy = m_folder + "/copy.fsh";
    Write(copy, c_torn);
    CopyAttributes(path, copy);
    ASSERT_EQ(unlink(path.c_str()), 0);
    const auto here = Contents(m_folder);
    std::string bytes;
    int error = 0;
    EXPECT_TRUE(MOXTReadRegularFile(copy.c_str(), bytes, &error)) << MOXTFileErrorText(error);
    EXPECT_TRUE(bytes == c_torn) << "size " << bytes.size();
    EXPECT_TRUE(Contents(m_folder) == here) << "nothing the mark names is touched";
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
}

// A torn file of two names whose saved name was removed and made again as a copy of it with its
// marks (`cp -a`, or `mv` and `cp -a` back): the copy's marks name the torn file's copy, but were
// made on another file. Whichever name is read first, the torn file is put right from its copy,
// and the copy under the saved name is read as it is and never written but by its own save, which
// takes nothing of the torn file's, nor does a save of it after that.
TEST_F(SaveReadVersions, ASavedNameMadeAgainAsACopyCarryingTheMarksLeavesTheCopyTheTornFiles)
{
    const struct
    {
        const char* what;
        bool copyReadFirst;
        int copySaves;
    } cases[] = {
        {"the torn file read first, by its second name", false, 0},
        {"the copy under the saved name read first", true, 0},
        {"the copy under the saved name read first and saved as it was read", true, 1},
        {"the copy under the saved name read first and saved twice as it was read", true, 2},
    };
    for (const auto& c : cases)
    {
        for (const std::string& name : moxtest::ShortAndLongNames())
        {
            SCOPED_TRACE(moxtest::CaseTrace(c.what, name));
            const std::string folder = NextFolder();
            std::filesystem::create_directories(folder);
            const std::string saved = folder + "/" + name;
            Write(saved, c_oldBytes);
            const std::string second = folder + "/second.fsh";
            std::filesystem::create_hard_link(saved, second);
            LeaveCutShort(saved);
            ASSERT_EQ(unlink(saved.c_str()), 0);
            Write(saved, c_torn);
            CopyAttributes(second, saved);
            for (const std::string& path : c.copyReadFirst ? std::vector<std::string>{saved, second}
                                                           : std::vector<std::string>{second, saved})
            {
                SCOPED_TRACE(path == saved ? "the copy read" : "the torn file read");
                std::string bytes;
                int error = 0;
                EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << MOXTFileErrorText(error);
                EXPECT_TRUE(bytes == (path == saved ? c_torn : c_oldBytes)) << "size " << bytes.size();
                MOXTSaveTemp::TakeNotes();
                for (int save = 0; path == saved && save < c.copySaves; ++save)
                {
                    ASSERT_TRUE(moxtest::Save(saved, bytes));
                    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "nothing was put back";
                }
            }
            EXPECT_TRUE(Read(saved) == c_torn) << "the copy holds what it held";
            EXPECT_TRUE(Read(second) == c_oldBytes) << "the torn file is put right";
            EXPECT_EQ(Contents(folder).size(), 2u) << "nothing stays beside the files";
        }
    }
}

// The settings store is read as every file is: while another copy's save holds it, its load says
// the store is still being saved and reads nothing; once that save is done it loads.
TEST_F(SaveReadVersions, TheSettingsLoadWaitsForAnotherCopysSave)
{
    // The store goes with the test's folder.
    const char* home = getenv("HOME");
    const std::string homeBack = home ? home : "";
    ASSERT_EQ(setenv("HOME", m_folder.c_str(), 1), 0);
    struct SHomeBack
    {
        std::string home;
        ~SHomeBack() { setenv("HOME", home.c_str(), 1); }
    } back{homeBack};
    MOXPreferences first("Versions", MOXPreferences::eUser);
    std::string errors;
    ASSERT_TRUE(first.load(errors, false)) << errors;
    ASSERT_EQ(first.setValue("k", 1), MOXPreferences::eSuccess);
    ASSERT_TRUE(first.save(true));
    ASSERT_FALSE(first.path().empty());
    const std::string store = first.path() + "/com.talvora.Versions.plist";
    ASSERT_TRUE(std::filesystem::exists(store));
    COtherCopysSave save(store, Read(store));
    ASSERT_EQ(save.Heard(), 'L');
    MOXPreferences second("Versions", MOXPreferences::eUser);
    errors.clear();
    EXPECT_FALSE(second.load(errors, false));
    EXPECT_NE(errors.find("another program is still saving it"), std::string::npos) << errors;
    save.GoOn();
    EXPECT_EQ(save.Heard(), 'W');
    save.End();
    errors.clear();
    EXPECT_TRUE(second.load(errors, false)) << errors;
    int v = 0;
    EXPECT_EQ(second.getValue("k", &v), MOXPreferences::eSuccess);
    EXPECT_EQ(v, 1);
}

// A file another copy's save holds is refused for that reason by every reader built on the open,
// which the window then names: the resource file keeps it (and takes no file of its name from
// elsewhere), the effect parser says it, and the scene reader keeps it for its message.
TEST_F(SaveReadVersions, AFileAnotherCopyIsSavingIsRefusedForThatReasonByEveryReader)
{
    const std::string path = m_folder + "/scene.kiv";
    Write(path, c_oldBytes);
    // A lock belongs to one open of the file: this one stands for the other copy's save.
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const std::string reason = MOXTFileErrorText(EBUSY);
    const struct
    {
        const char* reader;
        std::function<std::string()> says;
    } cases[] = {
        {"the resource file",
         [&path]
         {
             const CMOXTResourceFile file(path.c_str(), CMOXTResourceFile::SReadLimit{1u << 20});
             return file.IsOpen() ? std::string("opened") : file.ErrorText();
         }},
        {"the effect parser",
         [&path]
         {
             CMOXTJEXParser parser;
             CMOXTString error;
             return parser.ParseFromFile(path.c_str(), &error) == 0 ? std::string("parsed")
                                                                    : std::string(error.c_str());
         }},
        {"the scene reader",
         [&path]
         {
             CMOXTModelKIV model;
             return model.ReadFromFile(path.c_str()) == 0 ? std::string("read")
                                                          : MOXTFileErrorText(model.ReadError());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reader);
        const std::string said = c.says();
        EXPECT_NE(said.find(reason), std::string::npos) << said;
    }
    close(holder);
}
