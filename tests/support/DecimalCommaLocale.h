#pragma once

// A test fixture that runs its tests in a German locale, whose decimal point is
// ','. Where the system has no such locale installed, one is made with localedef
// (package locales) in a folder of the test's own and found through LOCPATH, so
// the tests run on every machine the install script sets up.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace moxtest
{

class DecimalCommaLocale : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name))
                return;
        s_folder = MakeFolder();
        if (s_folder.empty())
            return;
        const std::string out = s_folder + "/de_DE";
        if (!RunQuietly({"localedef", "-c", "-i", "de_DE", "-f", "ISO-8859-1", out.c_str()}))
            return;
        setenv("LOCPATH", s_folder.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE");
    }

    static void TearDownTestSuite()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        if (!s_folder.empty())
            std::filesystem::remove_all(s_folder);
        s_folder.clear();
    }

    void SetUp() override
    {
        const lconv* conv = std::localeconv();
        if (!conv || std::string(conv->decimal_point) != ",")
            GTEST_SKIP() << "no German locale: neither installed nor made with localedef (package locales)";
    }

private:
    static std::string MakeFolder()
    {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) +
                              "/localeXXXXXX";
        return mkdtemp(&pattern[0]) ? pattern : std::string();
    }

    static bool RunQuietly(std::initializer_list<const char*> args)
    {
        std::vector<char*> argv;
        for (const char* a : args)
            argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0)
        {
            if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
                _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static inline std::string s_folder;
};

} // namespace moxtest
