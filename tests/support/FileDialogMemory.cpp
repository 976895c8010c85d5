// Linked into every window test. Qt's own file dialog remembers its folders and
// history in QtProject.conf under the user's configuration folder when it
// closes; a person keeps that, but a test run must leave its HOME as it found
// it, so the file goes when the test program ends.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

class FileDialogMemory : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        std::string folder;
        if (config && config[0] == '/')
            folder = config;
        else if (home && home[0] == '/')
            folder = std::string(home) + "/.config";
        else
            return;
        std::remove((folder + "/QtProject.conf").c_str());
        // Only where the folder held nothing else: what else is there is for the runner to report.
        ::rmdir(folder.c_str());
    }
};

const auto* const g_registered = ::testing::AddGlobalTestEnvironment(new FileDialogMemory);

} // namespace
