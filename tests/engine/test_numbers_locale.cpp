// Numbers in option texts and shown values keep the '.' decimal point when the
// process runs in a locale whose decimal point is ',' (a GUI sets the user's).
#include "engine/COptionsData.h"
#include "engine/KalmirUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using O = COptionsData;

// Sets a German locale for the tests of this file. When the system has none, one is made with
// localedef in a folder of the test's own and found through LOCPATH.
class GermanLocale : public ::testing::Test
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
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    static std::string s_folder;
};

std::string GermanLocale::s_folder;

} // namespace

TEST_F(GermanLocale, OptionsTextReadsAndWritesDecimalPoints)
{
    O o;
    o.SetFromString("fTangentSpaceVtxSplit=0.5\n");
    EXPECT_FLOAT_EQ(o.GetOption(O::eTangentSpaceVtxSplit), 0.5f);
    EXPECT_NE(o.ToString().find("fTangentSpaceVtxSplit=0.5\n"), std::string::npos);
}

TEST_F(GermanLocale, FloatChecksTakeThePointOnly)
{
    using namespace KalmirUtils;
    EXPECT_TRUE(ValidFloat("0.5"));
    EXPECT_FALSE(ValidFloat("0,5"));
    EXPECT_TRUE(ValidFloatPositive("2.25"));
    EXPECT_FALSE(ValidFloatPositive("2,25"));
    EXPECT_TRUE(ValidFloatZeroToOne("0.75"));
    EXPECT_FALSE(ValidFloatZeroToOne("0,75"));
}

TEST_F(GermanLocale, VectorsPrintWithPoints)
{
    EXPECT_EQ(std::string(KalmirUtils::AsString(MOXTVec3(0.5f, 1.0f, -2.25f)).c_str()), "(0.50, 1.00, -2.25)");
    EXPECT_EQ(std::string(KalmirUtils::AsString(MOXTVec4(0.5f, 0.0f, 1.0f, 3.0f)).c_str()),
              "(0.50, 0.00, 1.00, 3.00)");
    // The process locale is left as it was.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
}
