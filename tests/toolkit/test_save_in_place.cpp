// A save of a file that a rename would split or give away is written in place, with the old bytes
// kept whole beside it until the new ones are: a writer killed at any point, or failing, loses
// nothing once the next open has put the file right, and the rename road keeps its own kill safety.
#include "../support/FileSizeLimit.h"
#include "../support/WithoutWriteOverride.h"
#include "prefs/MOXPreferences.h"
#include "support/kiv_builder.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTSaveTemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

const uid_t c_otherOwner = 4321;
const gid_t c_otherGroup = 4322;

struct SRoadCase
{
    const char* what;
    bool secondName; // the file has a second name, a hard link beside it
    bool otherOwner; // the file is another's, and the saver may not hand files on
};

// What the kill test saves: a shader through the road the editor's save takes, a scene through
// File > Save's writer, and a settings store through its own save; each is read again by the open
// the program makes of it.
enum EWriter
{
    eShader,
    eScene,
    eStore,
};

const char c_storeName[] = "Kill";

// What the traced run of a save does at its chosen system call stop.
enum EAct
{
    eRun,      // to the end
    eKill,     // killed at the stop
    eFail,     // the call entered at the stop fails with EIO instead of being made
    eFailFrom, // that call and every later write to disk fail so: a disk going bad
};

const SRoadCase c_roads[] = {
    {"a file with a second name, written in place", true, false},
    {"a file of another owner, written in place", false, true},
    {"a file of one name and the saver's, renamed into place", false, false},
};

// A road's name in the names of the tests that run on it.
std::string RoadName(const SRoadCase& c)
{
    return c.secondName ? "TwoNames" : (c.otherOwner ? "AnothersFile" : "RenamedIntoPlace");
}

// The file's bytes, none where it cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(size_t(st.st_size));
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, size_t(n));
    ::close(fd);
    return bytes;
}

// Whether the file holds exactly these bytes. Compared through one small buffer: the kill tests
// look at the files after each of thousands of forks, after which every page the test writes
// anew costs a fault of its own.
bool Holds(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[16384];
    size_t at = 0;
    ssize_t n = 0;
    bool same = true;
    while (same && (n = ::read(fd, buffer, sizeof(buffer))) > 0)
    {
        same = at + size_t(n) <= bytes.size() && std::memcmp(buffer, bytes.data() + at, size_t(n)) == 0;
        at += size_t(n);
    }
    ::close(fd);
    return same && n == 0 && at == bytes.size();
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save through CSave as the calling thread's user: begun, written in writes of at most
// `piece` bytes, closed, committed.
bool SaveBytes(const std::string& path, const std::string& bytes, std::string* kept = nullptr,
               size_t piece = std::string::npos)
{
    const size_t slash = path.rfind('/');
    const std::string prefix = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".";
    MOXTSaveTemp::CSave save;
    const int fd = save.Begin(path, prefix);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size();)
    {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
        ok = n > 0;
        at += ok ? size_t(n) : 0;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && save.Commit();
    if (kept)
        *kept = save.KeptCopy();
    return ok;
}

class SaveInPlace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        std::string pattern =
            std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) +
            "/inplaceXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        m_root = pattern;
        // Longer than the new bytes: a write cut short leaves a mix of both. Both begin with the
        // same lines, as two versions of one shader do.
        for (int i = 0; i < 40; ++i)
            m_head += "// shared line " + std::to_string(i) + "\n";
        m_old = m_new = m_head;
        for (int i = 0; i < 20000; ++i)
            m_old += "old line " + std::to_string(i) + "\n";
        for (int i = 0; i < 9000; ++i)
            m_new += "new line " + std::to_string(i) + "\n";
        const char* before = std::getenv("HOME");
        m_home = before ? before : "";
    }
    void TearDown() override
    {
        ::setenv("HOME", m_home.c_str(), 1);
        std::filesystem::remove_all(m_root);
    }

    // The scene and store bytes before and after the kill test's saves, each old one longer, made
    // by the writers themselves.
    void MakeWriterBytes()
    {
        const std::string folder = m_root + "/made";
        std::filesystem::create_directories(folder);
        CMOXTModelKIV model;
        ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
        ASSERT_EQ(model.SaveKIV((folder + "/old.kiv").c_str(), OldOptions().c_str(), "h"), 0);
        ASSERT_EQ(model.SaveKIV((folder + "/new.kiv").c_str(), "new", "h"), 0);
        m_sceneOld = ReadAll(folder + "/old.kiv");
        m_sceneNew = ReadAll(folder + "/new.kiv");
        ::setenv("HOME", folder.c_str(), 1);
        {
            MOXPreferences store(c_storeName, MOXPreferences::eUser);
            std::string errors;
            ASSERT_TRUE(store.load(errors, false)) << errors;
            ASSERT_EQ(store.setValue("colour", OldOptions()), MOXPreferences::eSuccess);
            ASSERT_TRUE(store.save(false));
            m_storeOld = ReadAll(FileOf(eStore, folder));
            ASSERT_EQ(store.setValue("colour", std::string("teal")), MOXPreferences::eSuccess);
            ASSERT_TRUE(store.save(false));
            m_storeNew = ReadAll(FileOf(eStore, folder));
        }
        ::setenv("HOME", m_home.c_str(), 1);
        ASSERT_GT(m_sceneOld.size(), m_sceneNew.size());
        ASSERT_GT(m_storeOld.size(), m_storeNew.size());
    }

    static std::string OldOptions() { return std::string(20000, 'o'); }

    // Where the writer's file is in a round's folder.
    static std::string FileOf(EWriter w, const std::string& folder)
    {
        switch (w)
        {
        case eShader:
            return folder + "/water.fsh";
        case eScene:
            return folder + "/scene.kiv";
        case eStore:
            break;
        }
        return folder + "/.moxconfig/Corvanta Technologies/com.talvora." + c_storeName + ".plist";
    }

    const std::string& OldOf(EWriter w) const
    {
        return w == eShader ? m_old : (w == eScene ? m_sceneOld : m_storeOld);
    }
    const std::string& NewOf(EWriter w) const
    {
        return w == eShader ? m_new : (w == eScene ? m_sceneNew : m_storeNew);
    }

    // Made in the saving child before it is traced: the save of the writer's new bytes, which
    // reports the copy a failure named.
    std::function<bool(std::string&)> Saving(EWriter w, const SRoadCase& c, const std::string& path)
    {
        if (w == eScene)
        {
            auto model = std::make_shared<CMOXTModelKIV>();
            if (model->ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()) != 0)
                ::_exit(4);
            return [model, c, path](std::string& kept)
            {
                auto powers = Saver(c);
                return model->SaveKIV(path.c_str(), "new", "h", &kept) == 0;
            };
        }
        if (w == eStore)
        {
            auto store = std::make_shared<MOXPreferences>(c_storeName, MOXPreferences::eUser);
            std::string errors;
            if (!store->load(errors, false) ||
                store->setValue("colour", std::string("teal")) != MOXPreferences::eSuccess)
                ::_exit(4);
            return [store, c](std::string&)
            {
                auto powers = Saver(c);
                return store->save(false);
            };
        }
        return [this, c, path](std::string& kept)
        {
            auto powers = Saver(c);
            return SaveBytes(path, m_new, &kept, 65536);
        };
    }

    // The next open of the writer's file, as the program makes it: what it puts right first, then
    // the read. Returns the file's bytes after it; the scene's and the store's reads must agree.
    std::string Open(EWriter w, const std::string& path)
    {
        if (w == eShader)
        {
            // The clean-up before the editor's open, then the open's read.
            MOXTSaveTemp::CleanUpBeforeOpen(path);
            std::string bytes;
            int error = 0;
            EXPECT_TRUE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << MOXTFileErrorText(error);
            EXPECT_TRUE(Holds(path, bytes)) << "the read takes the file as it is left";
            return bytes;
        }
        if (w == eScene)
        {
            char options[32] = {};
            CMOXTModelKIV model;
            EXPECT_EQ(model.ReadFromFile(path.c_str(), options, sizeof(options) - 1, nullptr, 0), 0);
            const std::string bytes = ReadAll(path);
            EXPECT_EQ(std::string(options), bytes == m_sceneNew ? "new" : OldOptions().substr(0, 31));
            return bytes;
        }
        if (w == eStore)
        {
            MOXPreferences store(c_storeName, MOXPreferences::eUser);
            std::string errors;
            EXPECT_TRUE(store.load(errors, false)) << errors;
            std::string value;
            EXPECT_EQ(store.getValue("colour", &value), MOXPreferences::eSuccess);
            const std::string bytes = ReadAll(path);
            EXPECT_EQ(value, bytes == m_storeNew ? "teal" : OldOptions());
            return bytes;
        }
        return ReadAll(path);
    }

    // A folder of its own holding the case's file (the store's under a HOME of its own there);
    // returns the file's path. Another owner's file is its group's to write, as in a shared
    // project's folder.
    std::string Lay(const SRoadCase& c, int round, EWriter w = eShader)
    {
        const std::string root = m_root + "/" + std::to_string(round);
        const std::string path = FileOf(w, root);
        const std::string folder = path.substr(0, path.rfind('/'));
        std::filesystem::create_directories(folder);
        if (w == eStore)
            ::setenv("HOME", root.c_str(), 1);
        std::ofstream(path, std::ios::binary) << OldOf(w);
        if (c.secondName)
            std::filesystem::create_hard_link(path, folder + "/shared.fsh");
        if (c.otherOwner)
        {
            EXPECT_EQ(::chown(path.c_str(), c_otherOwner, c_otherGroup), 0);
            ::chmod(path.c_str(), 0664);
        }
        return path;
    }

    // The saver of a case for the calling process: for another's file a member of its group
    // without the power to hand files on.
    static std::unique_ptr<moxtest::WithoutPowers> Saver(const SRoadCase& c)
    {
        if (!c.otherOwner)
            return nullptr;
        const gid_t groups[] = {c_otherGroup};
        if (::setgroups(1, groups) != 0)
            ::_exit(5);
        return std::make_unique<moxtest::WithoutPowers>(1u << CAP_CHOWN);
    }

    // The save as a child process runs it, in pieces, so that a kill or a failure can fall
    // between two writes of the new bytes.
    static bool Save(const SRoadCase& c, const std::string& path, const std::string& bytes, std::string& kept)
    {
        std::unique_ptr<moxtest::WithoutPowers> powers;
        if (c.otherOwner)
            powers = std::make_unique<moxtest::WithoutPowers>(1u << CAP_CHOWN);
        return SaveBytes(path, bytes, &kept, 65536);
    }

    // Runs the save in a traced child and acts at its `at`-th system call stop (for eKill an entry
    // or an exit, for eFail the `at`-th entry). Returns the stops the child made (an entry and an
    // exit for each call but the last, which ends it) and sets `calls` to the calls it entered;
    // sets how it ended and the copy of the old bytes it reported.
    int RunChild(const SRoadCase& c, const std::string& path, EAct act, int at, int& status,
                 std::string& reported, EWriter w = eShader, int* calls = nullptr)
    {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(ends[0]);
            const auto save = Saving(w, c, path);
            // Untraced, the stop below would wait for no one: the child ends instead.
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(3);
            ::raise(SIGSTOP);
            std::string kept;
            const bool saved = save(kept);
            if (!kept.empty() && ::write(ends[1], kept.data(), kept.size()) < 0)
                ::_exit(2);
            ::_exit(saved ? 0 : 1);
        }
        ::close(ends[1]);
        EXPECT_GT(child, 0);
        ::waitpid(child, &status, 0);
        if (!WIFSTOPPED(status))
        {
            ADD_FAILURE() << "the child could not be traced: " << status;
            ::close(ends[0]);
            return 0;
        }
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int stops = 0;
        int entries = 0;
        bool entering = true;
        bool failing = false;
        // Once its one call has failed, a save is let run to its end with no more stops: nothing
        // more is done to it, and each stop costs the tracer a turn of the processor.
        __ptrace_request resume = PTRACE_SYSCALL;
        for (;;)
        {
            if (::ptrace(resume, child, nullptr, nullptr) != 0)
                break;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) || WIFSIGNALED(status))
                break;
            if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80))
                continue;
            ++stops;
            const bool entry = entering;
            entering = !entering;
            entries += entry;
            if (act == eKill && stops == at)
            {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
#if defined(__x86_64__)
            if (act == eFailFrom && entry && entries > at && !failing)
            {
                const long call =
                    ::ptrace(PTRACE_PEEKUSER, child, offsetof(struct user_regs_struct, orig_rax), 0);
                const long fd = ::ptrace(PTRACE_PEEKUSER, child, offsetof(struct user_regs_struct, rdi), 0);
                failing = call == SYS_copy_file_range || call == SYS_pwrite64 || call == SYS_ftruncate ||
                          call == SYS_fsync || (call == SYS_write && fd != ends[1]);
                if (failing)
                    ::ptrace(PTRACE_POKEUSER, child, offsetof(struct user_regs_struct, orig_rax), -1L);
            }
            else if ((act == eFail || act == eFailFrom) && entry && entries == at)
            {
                // No such call: the kernel makes none and answers ENOSYS, told EIO at the exit.
                ::ptrace(PTRACE_POKEUSER, child, offsetof(struct user_regs_struct, orig_rax), -1L);
                failing = true;
            }
            else if (failing && !entry)
            {
                ::ptrace(PTRACE_POKEUSER, child, offsetof(struct user_regs_struct, rax), long(-EIO));
                failing = false;
                if (act == eFail)
                    resume = PTRACE_CONT;
            }
#endif
        }
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof(buffer))) > 0)
            reported.append(buffer, size_t(n));
        ::close(ends[0]);
        if (calls)
            *calls = entries;
        return stops;
    }

    // The file at path, checked to keep the owner, group and mode it had before.
    static struct stat KeptAsItWas(const std::string& path, const struct stat& before)
    {
        struct stat after = {};
        EXPECT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        return after;
    }

    // The copies of the old bytes left beside the file at path.
    static std::vector<std::string> Copies(const std::string& path)
    {
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::string kept = path.substr(path.rfind('/') + 1) + ".kept.";
        std::vector<std::string> copies;
        for (const std::string& name : Names(folder))
            if (name.rfind(kept, 0) == 0)
                copies.push_back(folder + "/" + name);
        return copies;
    }

    // What the next save's clean-up of leftovers removes goes.
    static void CleanUp(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        MOXTSaveTemp::RemoveStale(path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".");
    }

    // Whether this process may trace a child of its own (a container may forbid it).
    static bool MayTrace()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    std::string m_root;
    std::string m_home;
    std::string m_head;
    std::string m_old;
    std::string m_new;
    std::string m_sceneOld, m_sceneNew;
    std::string m_storeOld, m_storeNew;
};

} // namespace

// The writer is killed before each of its system calls and after each in turn, for a shader, a
// scene and a settings store on both roads; then the program opens the file as it does (which
// puts right what the killed save left) and reads it: the file's name holds the old bytes or the
// new ones whole, a file that was torn is put back and said once by name, nothing stays beside
// it, and the file keeps its names, owner, group and mode. A copy of another's file that the kill
// left can be read by the file's group as the file could.
namespace
{

// A writer and the road its save takes: a case of the kill test.
struct SKillCase
{
    EWriter writer;
    const SRoadCase* road;
};

std::vector<SKillCase> KillCases(EWriter w)
{
    std::vector<SKillCase> cases;
    for (const SRoadCase& c : c_roads)
        cases.push_back({w, &c});
    return cases;
}

std::string KillCaseName(const ::testing::TestParamInfo<SKillCase>& info)
{
    return RoadName(*info.param.road);
}

void PrintTo(const SKillCase& k, std::ostream* out)
{
    *out << (k.writer == eShader ? "a shader: " : (k.writer == eScene ? "a scene: " : "the store: "))
         << k.road->what;
}

// Each case of the kill test is a test of its own: each is thousands of traced saves, and the
// program's test entries (tests/toolkit/CMakeLists.txt) run them side by side, a writer each.
class SaveKilled : public SaveInPlace, public ::testing::WithParamInterface<SKillCase>
{
};

} // namespace

TEST_P(SaveKilled, AWriterKilledAtAnyPointLosesNothingOnceOpenedAgain)
{
    if (!MayTrace())
        GTEST_SKIP() << "this process may not trace its children";
    const EWriter w = GetParam().writer;
    const SRoadCase& c = *GetParam().road;
    MakeWriterBytes();
    MOXTSaveTemp::TakeNotes();
    int round = 0;
    const std::string whole = Lay(c, ++round, w);
    int status = 0;
    std::string reported;
    const int stops = RunChild(c, whole, eRun, 0, status, reported, w);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(ReadAll(whole) == NewOf(w));
    ASSERT_GT(stops, 10);
    const size_t folderNames = c.secondName ? 2 : 1;
    EXPECT_EQ(Names(whole.substr(0, whole.rfind('/'))).size(), folderNames) << "nothing left beside it";

    int torn = 0;
    int copiesSeen = 0;
    for (int at = 1; at <= stops; ++at)
    {
        SCOPED_TRACE("killed at stop " + std::to_string(at) + " of " + std::to_string(stops));
        const std::string path = Lay(c, ++round, w);
        const std::string folder = path.substr(0, path.rfind('/'));
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        RunChild(c, path, eKill, at, status, reported, w);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;

        const bool wasTorn = !Holds(path, OldOf(w)) && !Holds(path, NewOf(w));
        torn += wasTorn;
        for (const std::string& copy : Copies(path))
        {
            ++copiesSeen;
            struct stat st;
            ASSERT_EQ(::stat(copy.c_str(), &st), 0);
            EXPECT_TRUE(Holds(copy, OldOf(w))) << "a named copy is whole";
            EXPECT_EQ(st.st_gid, before.st_gid) << "the copy has the file's group";
            EXPECT_EQ(st.st_mode & 0044, before.st_mode & 0044) << "and its read bits";
        }

        const std::string now = Open(w, path);
        EXPECT_TRUE(now == NewOf(w) || now == OldOf(w)) << "size " << now.size();
        const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
        if (wasTorn)
        {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(path), std::string::npos) << notes[0];
            EXPECT_TRUE(now == OldOf(w));
        }
        else
        {
            EXPECT_LE(notes.size(), 1u);
        }
        // An open looks at no folder: a killed save's temporary file is the next save's to
        // remove, as that save's look at the folder does.
        if (w == eShader)
            CleanUp(path);
        EXPECT_EQ(Names(folder).size(), folderNames) << "nothing stays beside it";
        Open(w, path);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "said once";

        const struct stat after = KeptAsItWas(path, before);
        if (c.secondName)
        {
            EXPECT_TRUE(Holds(folder + "/shared.fsh", now)) << "both names are one file";
            EXPECT_EQ(after.st_nlink, 2u);
        }
        std::filesystem::remove_all(m_root + "/" + std::to_string(round));
    }
    // The writes in place were caught midway, where only the copy held the old bytes.
    if (c.secondName || c.otherOwner)
    {
        EXPECT_GT(torn, 0);
        EXPECT_GT(copiesSeen, 0);
    }
    else
    {
        EXPECT_EQ(torn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shader, SaveKilled, ::testing::ValuesIn(KillCases(eShader)), KillCaseName);
INSTANTIATE_TEST_SUITE_P(Scene, SaveKilled, ::testing::ValuesIn(KillCases(eScene)), KillCaseName);
INSTANTIATE_TEST_SUITE_P(Store, SaveKilled, ::testing::ValuesIn(KillCases(eStore)), KillCaseName);

namespace
{

// How a shader file saved in place is laid out and next read, after a save of it was killed.
enum ERead
{
    eBySecondName, // read by its second name, in another folder
    eByScene,      // read as the shader of the effect of a scene in the folder above
    eWrittenSince, // written since as the head old and new share, then read
    eSharedGroup,  // a shared group's file (0660), saved by a member of the group
};

// A road a killed save's file is next read by.
struct SReadCase
{
    const char* what;
    const char* name; // in the test's name
    ERead read;
    SRoadCase road;
};

void PrintTo(const SReadCase& k, std::ostream* out)
{
    *out << k.what;
}

const SReadCase c_readCases[] = {
    {"read by its second name in another folder", "BySecondName", eBySecondName, {"two names", true, false}},
    {"read through the scene that loads it", "ByScene", eByScene, {"two names", true, false}},
    {"written since as the head both share", "WrittenSince", eWrittenSince, {"two names", true, false}},
    {"of a shared group", "SharedGroup", eSharedGroup, {"of a shared group", false, true}},
};

// A road a test of its own, as the kill test's cases are.
class SaveKilledRead : public SaveInPlace, public ::testing::WithParamInterface<SReadCase>
{
};

} // namespace

// The kill of a save in place at every stop, on the roads the file is next read by: its second
// name in another folder, the scene whose effect loads it from another folder, and a shared
// group's file. Each read takes the old bytes or the new ones whole, what was torn is put back
// and said once, and nothing a save leaves beside the file is readable by one who may not read
// the file. A file written since (a shorter head both versions share, as a checkout writes) is
// never written over: it stays, its copy is kept and named once.
TEST_P(SaveKilledRead, AKilledSaveIsReadWholeByEveryRoad)
{
    if (!MayTrace())
        GTEST_SKIP() << "this process may not trace its children";
    const SReadCase& k = GetParam();
    MOXTSaveTemp::TakeNotes();
    int round = 0;
    // The shader and what reads it: <round>/fx/water.fsh, its second name <round>/other/water.fsh,
    // the effect <round>/fx/st.jex and the scene <round>/scene.kiv.
    const auto lay = [&](int n, std::string& read)
    {
        const std::string root = m_root + "/" + std::to_string(n);
        const std::string path = root + "/fx/water.fsh";
        std::filesystem::create_directories(root + "/fx");
        std::filesystem::create_directories(root + "/other");
        std::ofstream(path, std::ios::binary) << m_old;
        read = path;
        if (k.read == eBySecondName || k.read == eByScene || k.read == eWrittenSince)
        {
            std::filesystem::create_hard_link(path, root + "/other/water.fsh");
            if (k.read == eBySecondName)
                read = root + "/other/water.fsh";
        }
        if (k.read == eSharedGroup)
        {
            EXPECT_EQ(::chown(path.c_str(), c_otherOwner, c_otherGroup), 0);
            EXPECT_EQ(::chmod(path.c_str(), 0660), 0);
        }
        if (k.read == eByScene)
        {
            std::ofstream(root + "/fx/st.jex")
                << "[VERTEXSHADER]\nNAME VS\n[GLSL_CODE]\nvoid main() { gl_Position = vec4(0.0); }\n"
                   "[/GLSL_CODE]\n[/VERTEXSHADER]\n[FRAGMENTSHADER]\nNAME FS\nFILE "
                << path
                << "\n[/FRAGMENTSHADER]\n[EFFECT]\nNAME E\nVERTEXSHADER VS\nFRAGMENTSHADER "
                   "FS\n[/EFFECT]\n";
            const kivbuild::Builder scene = kivbuild::SmallScene();
            std::string bytes(scene.Data(), scene.Size());
            const size_t at = bytes.find("stone.jex");
            EXPECT_NE(at, std::string::npos);
            bytes.replace(at, 9, "fx/st.jex");
            std::ofstream(root + "/scene.kiv", std::ios::binary) << bytes;
            read = root + "/scene.kiv";
        }
        return path;
    };
    // What the road reads of the shader.
    const auto readShader = [&](const std::string& read)
    {
        if (k.read != eByScene)
            return Open(eShader, read);
        CMOXTModelKIV model;
        EXPECT_EQ(model.ReadFromFile(read.c_str(), nullptr, 0, nullptr, 0), 0);
        EXPECT_EQ(model.numMaterials, 1u);
        if (model.numMaterials != 1 || !model.materials[0].effectFile)
            return std::string();
        const std::string effect = read.substr(0, read.rfind('/') + 1) + model.materials[0].effectFile;
        CMOXTJEXParser parser;
        CMOXTString error;
        EXPECT_EQ(parser.ParseFromFile(effect.c_str(), &error), 0u) << error.c_str();
        return parser.GetNumberFragmentShaders() == 1 && parser.GetFragmentShader(0).code
                   ? std::string(parser.GetFragmentShader(0).code)
                   : std::string();
    };

    std::string read;
    const std::string whole = lay(++round, read);
    int status = 0;
    std::string reported;
    const int stops = RunChild(k.road, whole, eRun, 0, status, reported);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(readShader(read) == m_new);
    int torn = 0;
    int changed = 0;
    for (int at = 1; at <= stops; ++at)
    {
        SCOPED_TRACE("killed at stop " + std::to_string(at) + " of " + std::to_string(stops));
        const std::string path = lay(++round, read);
        const std::string folder = path.substr(0, path.rfind('/'));
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        RunChild(k.road, path, eKill, at, status, reported);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        const bool wasTorn = !Holds(path, m_old) && !Holds(path, m_new);
        const std::vector<std::string> copies = Copies(path);
        // Nothing beside the file may be read by whom the file shuts out.
        for (const std::string& name : Names(folder))
        {
            struct stat st;
            ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0007 & ~before.st_mode, 0u) << name;
            EXPECT_TRUE(st.st_gid == before.st_gid || (st.st_mode & 0070) == 0)
                << name << " group " << st.st_gid;
        }

        std::string expected;
        if (k.read == eWrittenSince)
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << m_head;
            expected = m_head;
        }
        const std::string now = readShader(read);
        const std::vector<std::string> notes = MOXTSaveTemp::TakeNotes();
        if (k.read == eWrittenSince)
        {
            EXPECT_TRUE(now == m_head) << "size " << now.size();
            EXPECT_TRUE(Holds(path, m_head)) << "never written over";
            EXPECT_EQ(Copies(path), copies) << "its copy is kept";
            EXPECT_EQ(notes.size(), copies.size());
            if (!copies.empty() && notes.size() == copies.size())
            {
                EXPECT_NE(notes[0].find("changed since"), std::string::npos) << notes[0];
                EXPECT_NE(notes[0].find(copies[0]), std::string::npos) << notes[0];
            }
            changed += !copies.empty();
        }
        else
        {
            EXPECT_TRUE(now == m_new || now == m_old) << "size " << now.size();
            EXPECT_TRUE(Holds(path, now));
            torn += wasTorn;
            if (wasTorn)
            {
                EXPECT_EQ(notes.size(), 1u);
                EXPECT_TRUE(notes.size() == 1 && notes[0].find("put back") != std::string::npos);
                EXPECT_TRUE(now == m_old);
            }
            EXPECT_LE(notes.size(), 1u);
            EXPECT_TRUE(Copies(path).empty()) << "no copy stays";
        }
        readShader(read);
        EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty()) << "said once";
        EXPECT_EQ(KeptAsItWas(path, before).st_nlink, before.st_nlink);
        std::filesystem::remove_all(m_root + "/" + std::to_string(round));
    }
    if (k.read == eWrittenSince)
    {
        EXPECT_GT(changed, 0);
    }
    else
    {
        EXPECT_GT(torn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, SaveKilledRead, ::testing::ValuesIn(c_readCases),
                         [](const ::testing::TestParamInfo<SReadCase>& info)
                         { return std::string(info.param.name); });

// A read beside a save in place of another program: while that save holds the file torn, the read
// waits for it a bounded time and then says the file is still being saved, reading nothing torn;
// a read begun before the save goes on takes the new bytes whole once it is done.
TEST_F(SaveInPlace, AReadBesideASaveOfAnotherProgramWaitsForIt)
{
    if (!MayTrace())
        GTEST_SKIP() << "this process may not trace its children";
    const SRoadCase& c = c_roads[0];
    const std::string path = Lay(c, 1);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ends[0]);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        ::_exit(SaveBytes(path, m_new, nullptr, 4096) ? 0 : 1);
    }
    ::close(ends[1]);
    ::close(ends[0]);
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSTOPPED(status));
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    // To the first stop where the file is torn.
    bool tornNow = false;
    while (!tornNow)
    {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
        ::waitpid(child, &status, 0);
        ASSERT_FALSE(WIFEXITED(status) || WIFSIGNALED(status)) << "the save ended before the file was torn";
        const std::string bytes = ReadAll(path);
        tornNow = bytes != m_old && bytes != m_new;
    }

    std::string bytes;
    int error = 0;
    EXPECT_FALSE(MOXTReadRegularFile(path.c_str(), bytes, &error)) << "size " << bytes.size();
    EXPECT_EQ(error, EBUSY);
    EXPECT_EQ(MOXTFileErrorText(error), "another program is still saving it");
    EXPECT_TRUE(bytes.empty());

    bool read = false;
    std::thread reader([&] { read = MOXTReadRegularFile(path.c_str(), bytes, &error); });
    // Let go, the save runs to its end at once.
    ASSERT_EQ(::ptrace(PTRACE_DETACH, child, nullptr, nullptr), 0);
    ::waitpid(child, &status, 0);
    reader.join();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(read) << MOXTFileErrorText(error);
    EXPECT_TRUE(bytes == m_new) << "size " << bytes.size();
    EXPECT_TRUE(MOXTSaveTemp::TakeNotes().empty());
}

// A disk that fills while the old bytes are being kept: the save says so, the file keeps its old
// bytes and nothing is left beside it.
TEST_F(SaveInPlace, AFullDiskIsSaidAndTheOldBytesStay)
{
    const SRoadCase& c = c_roads[0];
    const std::string path = Lay(c, 1);
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string kept;
    bool saved = true;
    int error = 0;
    {
        // Room for the new bytes, not for a copy of the longer old ones.
        moxtest::FileSizeLimit limit(m_new.size() + 100);
        ASSERT_TRUE(limit.Held());
        saved = Save(c, path, m_new, kept);
        error = errno;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(kept, "");
    EXPECT_TRUE(ReadAll(path) == m_old);
    EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == m_old);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"shared.fsh", "water.fsh"}));
}

namespace
{

// A way a save's calls fail, and the road the save takes.
struct SFailCase
{
    EAct act; // eFail or eFailFrom
    const SRoadCase* road;
};

std::vector<SFailCase> FailCases(EAct act)
{
    std::vector<SFailCase> cases;
    for (const SRoadCase& c : c_roads)
        cases.push_back({act, &c});
    return cases;
}

std::string FailCaseName(const ::testing::TestParamInfo<SFailCase>& info)
{
    return RoadName(*info.param.road);
}

void PrintTo(const SFailCase& f, std::ostream* out)
{
    *out << f.road->what << (f.act == eFail ? ", one call failing" : ", the disk failing");
}

// A way and a road a test of its own, as the kill test's cases are.
class SaveFailing : public SaveInPlace, public ::testing::WithParamInterface<SFailCase>
{
};

} // namespace

// Each system call of a save fails in turn (the kernel is not asked; the writer is told EIO),
// alone or with every later write to disk: a save that says it failed leaves the old bytes under
// the file's name, or, where even putting them back failed, in the copy its failure names; one
// that says it saved leaves the new bytes.
TEST_P(SaveFailing, AFailureAtAnyCallIsSaidAndLosesNothing)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "a call is made to fail through the x86-64 registers";
#endif
    if (!MayTrace())
        GTEST_SKIP() << "this process may not trace its children";
    const EAct act = GetParam().act;
    const SRoadCase& c = *GetParam().road;
    int round = 0;
    const std::string whole = Lay(c, ++round);
    int status = 0;
    std::string reported;
    int calls = 0;
    RunChild(c, whole, eRun, 0, status, reported, eShader, &calls);
    ASSERT_GT(calls, 10);
    int failed = 0;
    int named = 0;
    // One round past the last call, which fails none: the save makes no call the count missed.
    for (int at = 1; at <= calls + 1; ++at)
    {
        SCOPED_TRACE("call " + std::to_string(at) + " of " + std::to_string(calls) + " failed");
        const std::string path = Lay(c, ++round);
        const std::string folder = path.substr(0, path.rfind('/'));
        reported.clear();
        RunChild(c, path, act, at, status, reported);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        if (at > calls)
        {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        CleanUp(path);
        const std::string now = ReadAll(path);
        const std::vector<std::string> copies = Copies(path);
        if (WEXITSTATUS(status) == 0)
        {
            EXPECT_TRUE(now == m_new) << "size " << now.size();
        }
        else
        {
            ++failed;
            const bool keptOld = copies.size() == 1 && Holds(copies[0], m_old);
            EXPECT_TRUE(now == m_old || keptOld) << "size " << now.size();
            if (now != m_old)
            {
                EXPECT_EQ(reported, copies.empty() ? std::string() : copies[0])
                    << "the failure names the copy";
            }
            named += !reported.empty();
        }
        for (const std::string& copy : copies)
        {
            EXPECT_TRUE(Holds(copy, m_old)) << copy;
        }
        if (c.secondName)
        {
            EXPECT_TRUE(Holds(folder + "/shared.fsh", now)) << "both names are one file";
        }
        std::filesystem::remove_all(folder);
    }
    EXPECT_GT(failed, 5);
    if (act == eFailFrom && (c.secondName || c.otherOwner))
    {
        EXPECT_GT(named, 0) << "a save that could not put the old bytes back said where they are";
    }
}

INSTANTIATE_TEST_SUITE_P(OneCall, SaveFailing, ::testing::ValuesIn(FailCases(eFail)), FailCaseName);
INSTANTIATE_TEST_SUITE_P(Disk, SaveFailing, ::testing::ValuesIn(FailCases(eFailFrom)), FailCaseName);

// The old and the new bytes of every length that matters, on both roads: the file holds the new
// bytes exactly (nothing of a longer old file after their end), under both names where it has
// two, and nothing stays beside it.
TEST_F(SaveInPlace, EveryLengthOfOldAndNewBytesIsWrittenExactly)
{
    const std::string big(3u << 20, 'b');
    const struct
    {
        const char* what;
        std::string old, now;
    } lengths[] = {
        {"empty to empty", "", ""},
        {"empty to some", "", "void main() {}\n"},
        {"some to empty", "void main() {}\n", ""},
        {"large to short", big, "x"},
        {"short to large", "x", big},
    };
    int round = 0;
    for (const SRoadCase& c : c_roads)
        for (const auto& l : lengths)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + l.what);
            m_old = l.old;
            const std::string path = Lay(c, ++round);
            const std::string folder = path.substr(0, path.rfind('/'));
            bool saved = false;
            {
                std::unique_ptr<moxtest::WithoutPowers> powers;
                if (c.otherOwner)
                    powers = std::make_unique<moxtest::WithoutPowers>(1u << CAP_CHOWN);
                saved = SaveBytes(path, l.now);
            }
            ASSERT_TRUE(saved) << std::strerror(errno);
            EXPECT_TRUE(ReadAll(path) == l.now) << "size " << ReadAll(path).size();
            struct stat st;
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_size, off_t(l.now.size()));
            if (c.secondName)
            {
                EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == l.now);
                EXPECT_EQ(st.st_nlink, 2u);
            }
            EXPECT_EQ(Names(folder).size(), c.secondName ? 2u : 1u) << "nothing left beside it";
        }
}

// A file with the set-user or set-group bit saved by its owner, a user without root's powers (the
// kernel takes those bits away when such a user writes the file), or another's file saved by root
// (a change of owner takes them away): the owner, group and mode stay exactly as they were on both
// roads, twice in a row.
TEST_F(SaveInPlace, TheSetIdBitsStayWhenTheOwnerSaves)
{
    int round = 0;
    for (const bool byRoot : {false, true})
        for (const bool secondName : {true, false})
            for (const mode_t mode : {mode_t(04755), mode_t(02775), mode_t(06750)})
            {
                const SRoadCase c{secondName ? "two names" : "one name", secondName, false};
                SCOPED_TRACE(std::string(c.what) + (byRoot ? ", another's saved by root" : ", the owner's") +
                             ", mode " + std::to_string(mode));
                const std::string path = Lay(c, ++round);
                if (byRoot)
                {
                    ASSERT_EQ(::chown(path.c_str(), c_otherOwner, c_otherGroup), 0);
                }
                ASSERT_EQ(::chmod(path.c_str(), mode), 0);
                struct stat before;
                ASSERT_EQ(::stat(path.c_str(), &before), 0);
                for (const std::string& bytes : {m_new, m_old})
                {
                    bool saved = false;
                    {
                        std::unique_ptr<moxtest::WithoutPowers> user;
                        if (!byRoot)
                        {
                            user = std::make_unique<moxtest::WithoutPowers>(
                                (1u << CAP_DAC_OVERRIDE) | (1u << CAP_CHOWN) | (1u << CAP_FSETID));
                            ASSERT_TRUE(user->Held());
                        }
                        saved = SaveBytes(path, bytes);
                    }
                    ASSERT_TRUE(saved) << std::strerror(errno);
                    EXPECT_TRUE(ReadAll(path) == bytes);
                    struct stat st;
                    ASSERT_EQ(::stat(path.c_str(), &st), 0);
                    EXPECT_EQ(st.st_mode, before.st_mode);
                    EXPECT_EQ(st.st_uid, before.st_uid);
                    EXPECT_EQ(st.st_gid, before.st_gid);
                    EXPECT_EQ(st.st_nlink, secondName ? 2u : 1u);
                }
            }
}

// Two saves of one file with two names at the same time (two windows, two instances saving their
// settings as they close): the file ends holding one save's bytes whole, never a mix.
TEST_F(SaveInPlace, TwoSavesAtOnceLeaveOneWhole)
{
    const SRoadCase& c = c_roads[0];
    std::string a, b;
    for (int i = 0; i < 40000; ++i)
        a += "first writer " + std::to_string(i) + "\n";
    for (int i = 0; i < 3000; ++i)
        b += "second " + std::to_string(i) + "\n";
    for (int round = 1; round <= 30; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = Lay(c, round);
        const std::string folder = path.substr(0, path.rfind('/'));
        bool savedA = false, savedB = false;
        std::thread other([&] { savedA = SaveBytes(path, a); });
        savedB = SaveBytes(path, b);
        other.join();
        EXPECT_TRUE(savedA);
        EXPECT_TRUE(savedB);
        const std::string now = ReadAll(path);
        EXPECT_TRUE(now == a || now == b) << "size " << now.size();
        EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == now);
        EXPECT_EQ(Names(folder).size(), 2u) << "nothing left beside it";
    }
}

// Another program that keeps the file locked does not hold the save for ever: the save is
// refused as busy, and the file and its names stay as they were; once the lock is gone it saves.
TEST_F(SaveInPlace, AFileLockedByAnotherProgramIsRefusedAsBusy)
{
    const SRoadCase& c = c_roads[0];
    const std::string path = Lay(c, 1);
    const std::string folder = path.substr(0, path.rfind('/'));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const bool saved = SaveBytes(path, m_new);
    const int error = errno;
    ::close(holder);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EBUSY) << std::strerror(error);
    EXPECT_TRUE(ReadAll(path) == m_old);
    EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == ReadAll(path));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"shared.fsh", "water.fsh"}));
    EXPECT_TRUE(SaveBytes(path, m_new));
    EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == m_new);
}

// A file its user may write and not read (a drop box), with two names: the old bytes cannot be
// kept, so the save is refused as such, and the file and its names stay as they were.
TEST_F(SaveInPlace, AFileThatMayNotBeReadIsNotWrittenBlind)
{
    const SRoadCase& c = c_roads[0];
    const std::string path = Lay(c, 1);
    const std::string folder = path.substr(0, path.rfind('/'));
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    bool saved = true;
    int error = 0;
    {
        moxtest::WithoutPowers user((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ASSERT_TRUE(user.Held());
        saved = SaveBytes(path, m_new);
        error = errno;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EACCES) << std::strerror(error);
    EXPECT_TRUE(ReadAll(path) == m_old);
    EXPECT_TRUE(ReadAll(folder + "/shared.fsh") == ReadAll(path));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"shared.fsh", "water.fsh"}));
}
