// How a custom compiler path as the user gives it becomes the program that runs, and what tells
// one program file at a path from another put there since.

#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace
{

class CustomCompilerPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_blanks = m_dir.path() + QStringLiteral("/My Compilers");
        ASSERT_TRUE(QDir().mkpath(m_blanks));
        ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", m_blanks + "/mycompiler"));
        ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", m_dir.path() + "/plain"));
        moxtest::writeFile(m_blanks + "/not-a-program", "text");
    }

    QTemporaryDir m_dir;
    QString m_blanks;
};

} // namespace

TEST_F(CustomCompilerPathTest, APathNamingAProgramIsThatOneProgramAndOtherwiseACommandLine)
{
    const QString program = m_blanks + "/mycompiler";
    const QString plain = m_dir.path() + "/plain";
    const struct
    {
        const char* name;
        QString typed;
        QStringList runs;
    } cases[] = {
        {"empty", QString(), {}},
        {"blanks_unquoted", program, {program}},
        {"blanks_quoted", '"' + program + '"', {program}},
        {"quoted_with_arguments", '"' + program + "\" -x \"a b\"", {program, "-x", "a b"}},
        {"plain_with_arguments", plain + " -x", {plain, "-x"}},
        // Neither a program nor a program with arguments: one name, so that a failure names it whole.
        {"missing_with_blanks", m_blanks + "/missing", {m_blanks + "/missing"}},
        {"not_executable_with_blanks", m_blanks + "/not-a-program", {m_blanks + "/not-a-program"}},
        {"folder_with_blanks", m_blanks, {m_blanks}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compilerCommandLine(c.typed), c.runs);
    }
}

TEST_F(CustomCompilerPathTest, AProgramReplacedAtItsPathIsAnotherProgram)
{
    const QString program = m_blanks + "/mycompiler";
    const QByteArray first = programFileIdentity(program);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(programFileIdentity(program), first);

    // Reached through a link, it is the same program.
    const QString link = m_dir.path() + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(program).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(programFileIdentity(link), first);

    // Another file renamed over it, even of the same size and time, is another program.
    const QString other = m_dir.path() + "/other";
    ASSERT_TRUE(QFile::copy(program, other));
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(program).constData()), 0);
    EXPECT_NE(programFileIdentity(program), first);

    // A program that is not there has none.
    EXPECT_TRUE(programFileIdentity(m_blanks + "/missing").isEmpty());
    EXPECT_TRUE(programFileIdentity(QString()).isEmpty());
}

// What is said of a program that cannot start comes from its file: why, with the path and where
// another is chosen; a file that looks runnable and still does not run is said to be so.
TEST_F(CustomCompilerPathTest, WhyAProgramCannotStartIsToldFromItsFile)
{
    const QString noInterpreter = m_dir.path() + "/no-interpreter";
    ASSERT_TRUE(moxtest::writeFile(noInterpreter, "#!/no/such/interpreter\n", true));
    const struct
    {
        const char* name;
        QString program;
        const char* problem;
        const char* failure;
    } cases[] = {
        {"program", m_blanks + "/mycompiler", "", "the system could not run it"},
        {"on PATH", "sh", "", "the system could not run it"},
        {"missing", m_blanks + "/missing", "there is no such file", "there is no such file"},
        {"missing bare name", "mox_no_such_program_anywhere", "there is no such file", "there is no such file"},
        {"folder", m_blanks, "it is a folder", "it is a folder"},
        {"not executable", m_blanks + "/not-a-program", "it is not executable", "it is not executable"},
        {"device", "/dev/null", "it is not a regular file", "it is not a regular file"},
        {"interpreter missing", noInterpreter, "", "the system could not run it"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compilerStartProblem(c.program), QString::fromLatin1(c.problem));
        EXPECT_EQ(compilerCannotStartText(c.program),
                  QStringLiteral("The compiler \"%1\" could not start: %2. Choose a compiler, or correct its "
                                 "path, in Tools > Preferences.")
                      .arg(c.program, QLatin1String(c.failure)));
    }
}

TEST(ChosenCompilerPath, EachSavedChoiceGivesThePathTheEditorsCompilesRun)
{
    const auto& list = CompilerWisdom::availableCompilers();
    ASSERT_EQ(list.size(), 3);
    const QString custom = QStringLiteral("/opt/My Compilers/mycompiler");
    for (int entry = 0; entry < list.size(); ++entry)
    {
        SCOPED_TRACE(entry);
        EXPECT_EQ(CompilerWisdom::chosenCompilerPath(entry, custom), list.at(entry)->getExecutablePath());
    }
    EXPECT_EQ(CompilerWisdom::chosenCompilerPath(3, custom), custom);
    EXPECT_EQ(CompilerWisdom::chosenCompilerPath(3, QString()), QString());
    EXPECT_EQ(CompilerWisdom::chosenCompilerPath(7, custom), QString());
    EXPECT_EQ(CompilerWisdom::chosenCompilerPath(-1, custom), QString());
}
