// Linked into every test program. Under CTest the runner (cmake/run-test.sh)
// already gives each run a HOME and TMPDIR of its own and reports what the test
// leaves there. A test program started by hand, as a developer or an IDE does,
// would otherwise write the program's preferences, Qt's file-dialog memory,
// caches and scratch files into that person's own HOME and /tmp; here it gets
// the same private folders as under the runner, made before anything else of the
// program runs and removed with all they hold when it ends.

#include <cstdio>
#include <cstdlib>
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

class PrivateFolders
{
public:
    PrivateFolders()
    {
        // Set by the runner, and inherited by whatever a test starts.
        if (std::getenv("MOX_TEST_PRIVATE_FOLDERS"))
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/moxkalmir-test-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            return;
        m_root = pattern;
        m_owner = ::getpid();
        const std::string home = m_root + "/home";
        const std::string runtime = home + "/.run";
        ::mkdir(home.c_str(), 0700);
        ::mkdir((m_root + "/tmp").c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ::setenv("MOX_TEST_PRIVATE_FOLDERS", m_root.c_str(), 1);
    }

    ~PrivateFolders()
    {
        // A forked child that ends leaves the folders to the program that made them.
        if (!m_root.empty() && ::getpid() == m_owner)
            ::nftw(m_root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::string m_root;
    pid_t m_owner = 0;
};

// Before every other static object of the program, some of which read HOME, and
// so destroyed after them, when whatever they write at exit has been written.
__attribute__((init_priority(101))) PrivateFolders g_privateFolders;

} // namespace
