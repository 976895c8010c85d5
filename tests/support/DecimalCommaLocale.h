#pragma once

// Locales whose decimal point is ',' for tests of how numbers read and write under them: German
// (group separator '.') and French (group separator a narrow no-break space). Where the system
// has no such locale installed, one is made with localedef (package locales) in a folder of the
// test's own and found through LOCPATH, which processes the test starts inherit, so the tests
// run on every machine the install script sets up. A test that cannot have the locale fails; it
// never passes by skipping.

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
        if (!std::setlocale(LC_ALL, utf8.c_str()) &&
            !std::setlocale(LC_ALL, (std::string(language) + ".utf8").c_str()))
        {
            if (s_folder.empty())
                s_folder = MakeFolder();
            if (s_folder.empty())
                return false;
            // Each locale in a folder of its own, added to LOCPATH: the C library keeps a name it
            // once missed under a LOCPATH as missing there.
            const std::string folder = s_folder + "/" + language;
            std::filesystem::create_directory(folder);
            const std::string out = folder + "/" + utf8;
            if (!RunQuietly({"localedef", "-c", "-i", language, "-f", "UTF-8", out.c_str()}))
                return false;
            const char* path = std::getenv("LOCPATH");
            setenv("LOCPATH", (folder + (path && *path ? ":" + std::string(path) : std::string())).c_str(),
                   1);
            if (!std::setlocale(LC_ALL, utf8.c_str()))
                return false;
        }
        return HasDecimalComma();
    }

    /** Back to the C locale; the locales made are removed. */
    static void Drop()
    {
        std::setlocale(LC_ALL, "C");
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
