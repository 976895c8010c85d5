// Linked into every window test. Qt's own file dialog remembers its folders and
// history in QtProject.conf under the user's configuration folder when it
// closes. A test run must leave its HOME as it found it, so the file goes when
// the test program ends, but only where the program made it: one that was there
// before is somebody's history and stays as it is.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class FileDialogMemory : public ::testing::Environment
{
public:
    // Before the first test, so before any dialog of the program.
    void SetUp() override
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        if (config && config[0] == '/')
            m_folder = config;
        else if (home && home[0] == '/')
            m_folder = std::string(home) + "/.config";
        else
            return;
        m_hadFolder = exists(m_folder);
        m_hadFile = exists(m_folder + "/QtProject.conf");
    }

    void TearDown() override
    {
        if (m_folder.empty() || m_hadFile)
            return;
        std::remove((m_folder + "/QtProject.conf").c_str());
        // Only a folder the program made, and only when it holds nothing else:
        // what else is there is for the runner to report.
        if (!m_hadFolder)
            ::rmdir(m_folder.c_str());
    }

private:
    std::string m_folder;
    bool m_hadFolder = false;
    bool m_hadFile = false;
};

const auto* const g_registered = ::testing::AddGlobalTestEnvironment(new FileDialogMemory);

} // namespace
