// Linked into every test program. Under CTest the runner (cmake/run-test.sh)
// already gives each run a HOME and TMPDIR of its own and reports what the test
// leaves there. A test program started by hand, as a developer or an IDE does,
// would otherwise write the program's preferences, Qt's file-dialog memory,
// caches and scratch files into that person's own HOME and /tmp; here it gets
// the same private folders as under the runner, made before anything else of the
// program runs and removed with all they hold when it ends. They go below TMPDIR,
// or /tmp where TMPDIR cannot hold them; where neither can, the program stops
// at once instead of running in that person's own folders.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

void removeAll(const std::string& root)
{
    ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

class PrivateFolders
{
public:
    PrivateFolders()
    {
        // Set by the runner, and inherited by whatever a test starts.
        if (std::getenv("MOX_TEST_PRIVATE_FOLDERS"))
            return;
        // A TMPDIR left behind by a shell whose folder is gone is common; /tmp
        // serves then. MOX_TEST_SYSTEM_TMP stands for /tmp in the runner's tests.
        const char* fallbackVariable = std::getenv("MOX_TEST_SYSTEM_TMP");
        const std::string fallback = fallbackVariable && fallbackVariable[0] ? fallbackVariable : "/tmp";
        const char* tmp = std::getenv("TMPDIR");
        const std::string first = tmp && tmp[0] == '/' ? tmp : fallback;
        const int firstError = make(first);
        if (firstError == 0)
            return;
        if (first != fallback)
        {
            const int fallbackError = make(fallback);
            if (fallbackError == 0)
            {
                std::fprintf(stderr,
                             "Cannot make this test program's private folders in TMPDIR %s (%s); using %s\n",
                             first.c_str(), std::strerror(firstError), fallback.c_str());
                return;
            }
            std::fprintf(stderr,
                         "Cannot make this test program's private folders in TMPDIR %s (%s) nor in %s (%s); "
                         "stopped before any test ran, and nothing of yours was touched. "
                         "Set TMPDIR to a folder you can write to.\n",
                         first.c_str(), std::strerror(firstError), fallback.c_str(),
                         std::strerror(fallbackError));
        }
        else
        {
            std::fprintf(
                stderr,
                "Cannot make this test program's private folders in %s (%s); stopped before any test ran, "
                "and nothing of yours was touched. Set TMPDIR to a folder you can write to.\n",
                first.c_str(), std::strerror(firstError));
        }
        // Without them the program would write into the caller's own HOME: nothing
        // else of it may run, not even the clean-up of other static objects.
        std::_Exit(EXIT_FAILURE);
    }

    ~PrivateFolders()
    {
        // A forked child that ends leaves the folders to the program that made them.
        if (!m_root.empty() && ::getpid() == m_owner)
            removeAll(m_root);
    }

    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    // Makes the folders below `base` and points the program at them; the error
    // that stopped it otherwise, with nothing of it left.
    int make(const std::string& base)
    {
        std::string pattern = base + "/moxkalmir-test-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            return errno;
        const std::string home = pattern + "/home";
        const std::string runtime = home + "/.run";
        const std::string tmp = pattern + "/tmp";
        for (const std::string* folder : {&home, &tmp, &runtime})
        {
            if (::mkdir(folder->c_str(), 0700) != 0)
            {
                const int error = errno;
                removeAll(pattern);
                return error;
            }
        }
        m_root = pattern;
        m_owner = ::getpid();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ::setenv("MOX_TEST_PRIVATE_FOLDERS", m_root.c_str(), 1);
        return 0;
    }

    std::string m_root;
    pid_t m_owner = 0;
};

// Before every other static object of the program, some of which read HOME, and
// so destroyed after them, when whatever they write at exit has been written.
__attribute__((init_priority(101))) PrivateFolders g_privateFolders;

} // namespace
