#pragma once

// Locales whose decimal point is ',' for tests of how numbers read and write under them: German
// (group separator '.') and French (group separator a narrow no-break space). Where the system
// has no such locale installed, one is made with localedef (package locales) in a folder of the
// test's own and found through LOCPATH, which processes the test starts inherit, so the tests
// run on every machine the install script sets up. LOCPATH hides the system's locale archive, so
// once it is set every locale the test took from the system is made in that folder too. A test that cannot have the locale fails; it
// never passes by skipping.

#include <gtest/gtest.h>

#include <algorithm>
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

class DecimalCommaLocales
{
public:
    /**
     * Sets the process locale (LC_ALL) to the UTF-8 locale of language ("de_DE", "fr_FR"), making
     * it first when neither the system nor LOCPATH has it. True when the decimal point is then ','.
     */
    static bool Use(const char* language)
    {
        const std::string utf8 = std::string(language) + ".UTF-8";
        if (std::setlocale(LC_ALL, utf8.c_str()) || std::setlocale(LC_ALL, (std::string(language) + ".utf8").c_str()))
        {
            // Found where the system keeps its locales, perhaps in its archive: a LOCPATH set
            // later hides that archive from this process and from every process it starts.
            if (s_folder.empty() && std::find(s_fromSystem.begin(), s_fromSystem.end(), language) == s_fromSystem.end())
                s_fromSystem.push_back(language);
            return HasDecimalComma();
        }
        if (s_folder.empty())
        {
            s_folder = MakeFolder();
            if (s_folder.empty())
                return false;
            s_owner = getpid();
            // A process that ends without Drop (a death test's own process exits from its
            // case) still takes its locales away with it.
            static const bool removedAtExit = std::atexit(RemoveAtExit) == 0;
            (void)removedAtExit;
        }
        if (!Make(language))
            return false;
        // The LOCPATH just set hides the system's archive: every locale this process took from
        // the system is made beside it, so that it and the processes it starts (each case of a
        // death test runs in one) still find them, and none of them makes one again.
        std::vector<std::string> fromSystem;
        fromSystem.swap(s_fromSystem);
        for (const std::string& other : fromSystem)
            if (!Make(other.c_str()))
                return false;
        if (!std::setlocale(LC_ALL, utf8.c_str()))
            return false;
        return HasDecimalComma();
    }

    /** Back to the C locale; the locales made are removed. */
    static void Drop()
    {
        std::setlocale(LC_ALL, "C");
        s_fromSystem.clear();
        if (s_folder.empty())
            return;
        unsetenv("LOCPATH");
        std::filesystem::remove_all(s_folder);
        s_folder.clear();
    }

    /** The process locale writes ',' as its decimal point. */
    static bool HasDecimalComma()
    {
        const lconv* conv = std::localeconv();
        return conv && std::string(conv->decimal_point) == ",";
    }

private:
    static std::string MakeFolder()
    {
        const char* home = std::getenv("HOME");
        std::string pattern =
            std::string(home && *home ? home : std::filesystem::temp_directory_path().c_str()) +
            "/localeXXXXXX";
        return mkdtemp(&pattern[0]) ? pattern : std::string();
    }

    // The UTF-8 locale of language made with localedef in a folder of its own, added to LOCPATH:
    // the C library keeps a name it once missed under a LOCPATH as missing there.
    static bool Make(const char* language)
    {
        const std::string folder = s_folder + "/" + language;
        std::error_code ignored;
        std::filesystem::create_directory(folder, ignored);
        const std::string out = folder + "/" + language + ".UTF-8";
        if (!RunQuietly({"localedef", "-c", "-i", language, "-f", "UTF-8", out.c_str()}))
            return false;
        const char* path = std::getenv("LOCPATH");
        setenv("LOCPATH", (folder + (path && *path ? ":" + std::string(path) : std::string())).c_str(), 1);
        return true;
    }

    static void RemoveAtExit()
    {
        // A child forked without exec shares the folder's name, not the folder: only its maker
        // removes it.
        if (!s_folder.empty() && getpid() == s_owner)
        {
            std::error_code ignored;
            std::filesystem::remove_all(s_folder, ignored);
        }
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
    static inline pid_t s_owner = 0;
    static inline std::vector<std::string> s_fromSystem;
};

/** A fixture whose tests run in the German locale, whose decimal point is ','. */
class DecimalCommaLocale : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { DecimalCommaLocales::Use("de_DE"); }
    static void TearDownTestSuite() { DecimalCommaLocales::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(DecimalCommaLocales::HasDecimalComma())
            << "no German locale: neither installed nor made with localedef (package locales)";
    }
};

} // namespace moxtest
