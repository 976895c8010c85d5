// The program's own start on a decimal-comma desktop (LANG=de_DE.UTF-8 or fr_FR.UTF-8): the
// application object takes the user's locale, and the C library still writes and reads numbers
// with a point, as the window probe (the same start, scripted) reports them.

#include "HeldDisplay.h"
#include "TestHome.h"

#include "../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <clocale>
#include <string>

namespace
{
class WindowStartNumbersTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_made = true;
        for (const char* language : {"de_DE", "fr_FR"})
            s_made = moxtest::DecimalCommaLocales::Use(language) && s_made;
        // The locales are for the probe; this process keeps its own.
        std::setlocale(LC_ALL, "C");
    }
    static void TearDownTestSuite() { moxtest::DecimalCommaLocales::Drop(); }

    void SetUp() override
    {
        ASSERT_TRUE(c_holdsDisplay);
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(s_made) << "the decimal-comma locales cannot be had (package locales)";
    }

    // The probe's "numbers" line, run with LANG set to language's UTF-8 locale.
    std::string Numbers(const char* language)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(m_home.path()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LANG", QString::fromLatin1(language) + QStringLiteral(".UTF-8"));
        env.remove("LC_ALL");
        env.remove("LC_NUMERIC");
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setWorkingDirectory(QString::fromStdString(m_home.path()));
        probe.start(QStringLiteral(MOX_WINDOW_PROBE), QStringList());
        EXPECT_TRUE(probe.waitForFinished(60000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
            if (line.startsWith("numbers="))
                return line.mid(8).toStdString();
        return "(no numbers line)";
    }

    TestHome m_home;
    static inline bool s_made = false;
};

TEST_F(WindowStartNumbersTest, TheCLibraryKeepsThePointUnderTheUsersLocale)
{
    for (const char* language : {"de_DE", "fr_FR"})
        EXPECT_EQ(Numbers(language), "3.5|2.5") << language;
}
} // namespace
