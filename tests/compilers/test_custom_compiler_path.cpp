// How a custom compiler path as the user gives it becomes the program that runs, and what tells
// one program file at a path from another put there since.

#include "compilers/AvailableCompilers.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/TestConfiguration.h"
#include "../support/CurrentFolderBack.h"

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
        // Folders whose names a shell reads otherwise: "bobs" and "ab".
        m_apostrophe = m_dir.path() + "/bob's";
        m_backslash = m_dir.path() + "/a\\b";
        for (const QString& folder : {m_apostrophe, m_backslash})
            ASSERT_NO_FATAL_FAILURE(PlaceStandIn(folder));
    }

    // A stand-in compiler in folder: the recording fake, recording into Record(folder).
    void PlaceStandIn(const QString& folder) const
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray text = QStringLiteral("#!/bin/sh\nMOX_FAKE_RECORD='%1' exec '%2' \"$@\"\n")
                                    .arg(Record(folder), moxtest::binDir() + "/mox_fake_compiler")
                                    .toLocal8Bit();
        ASSERT_TRUE(moxtest::writeFile(folder + "/plain", text, true));
    }
    // Beside the folders, so that no odd name is quoted in the stand-in's script.
    QString Record(const QString& folder) const
    {
        return m_dir.path() + "/record-" + QString::number(qHash(folder));
    }

    QTemporaryDir m_dir;
    QString m_blanks;
    QString m_apostrophe;
    QString m_backslash;
};

} // namespace

TEST_F(CustomCompilerPathTest, APathNamingAFileIsThatOneProgramAndOtherwiseACommandLineAsAShellReadsIt)
{
    const QString program = m_blanks + "/mycompiler";
    const QString plain = m_dir.path() + "/plain";
    const moxtest::ScopedEnv homeFolder("HOME", QFile::encodeName(m_dir.path() + "/home"));
    const struct
    {
        const char* name;
        QString typed;
        QStringList runs;
    } cases[] = {
        {"empty", QString(), {}},
        {"blanks only", " \t ", {}},
        {"blanks_unquoted", program, {program}},
        {"blanks_quoted", '"' + program + '"', {program}},
        {"blanks_single_quoted", '\'' + program + '\'', {program}},
        {"blanks_escaped", QString(program).replace(' ', "\\ "), {program}},
        {"quoted part", m_dir.path() + "/'My Compilers'/mycompiler", {program}},
        {"quoted_with_arguments", '"' + program + "\" -x \"a b\"", {program, "-x", "a b"}},
        {"single_quoted_with_arguments", '\'' + program + "' -x 'a \"b\" c'", {program, "-x", "a \"b\" c"}},
        {"plain_with_arguments", plain + " -x", {plain, "-x"}},
        {"blanks around", "  " + plain + "\t-x  ", {plain, "-x"}},
        {"empty argument", plain + " '' -x", {plain, "", "-x"}},
        {"escapes in double quotes", plain + " \"a\\\"b\\\\c\\d\\$e\"", {plain, "a\"b\\c\\d$e"}},
        {"escape outside quotes", plain + " a\\\"b", {plain, "a\"b"}},
        {"single quotes keep backslashes", plain + " 'a\\b'", {plain, "a\\b"}},
        {"a joined line", plain + " -x \\\n-y", {plain, "-x", "-y"}},
        {"three quotes", plain + " \"\"\"a\"", {plain, "a"}},
        {"quote left open", plain + " 'a b", {plain, "a b"}},
        // The home folder is taken when the command is given (absoluteCompilerPath): a "~" kept is
        // a name, whatever $HOME is when it runs.
        {"a tilde kept", "~/bin/cc -O2", {"~/bin/cc", "-O2"}},
        {"a tilde kept as an argument", plain + " ~ ~/inc", {plain, "~", "~/inc"}},
        {"a quoted tilde", "'~/bin/cc' -O2", {"~/bin/cc", "-O2"}},
        {"a tilde inside a word", plain + " a~/b", {plain, "a~/b"}},
        {"relative", "tools/cc -O2", {"tools/cc", "-O2"}},
        {"bare name", "cc -O2", {"cc", "-O2"}},
        // No program there: an unquoted path is named whole (more below).
        {"missing_with_blanks", m_blanks + "/missing", {m_blanks + "/missing"}},
        {"missing_with_arguments", m_dir.path() + "/missing -O2", {m_dir.path() + "/missing", "-O2"}},
        // What a shell would run, with its arguments, where a program is there.
        {"not executable with arguments", '"' + m_blanks + "/not-a-program\" -O2",
         {m_blanks + "/not-a-program", "-O2"}},
        {"folder with arguments", m_dir.path() + " -O2", {m_dir.path(), "-O2"}},
        // A file named by the text as it stands is one program, whatever becomes of it.
        {"not_executable_with_blanks", m_blanks + "/not-a-program", {m_blanks + "/not-a-program"}},
        {"folder_with_blanks", m_blanks, {m_blanks}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compilerCommandLine(c.typed), c.runs);
    }
}

// Commands saved before a shell read them, their program in a folder whose name holds an
// apostrophe or a backslash: each runs that program, with its arguments as they were read then,
// for the compile and for the version question, as long as a shell's reading names no file.
TEST_F(CustomCompilerPathTest, ACommandSavedBeforeRunsTheProgramItRan)
{
    const struct
    {
        const char* name;
        QString saved;
        QString folder;
        QStringList arguments;
    } cases[] = {
        {"apostrophe", m_apostrophe + "/plain -x", m_apostrophe, {"-x"}},
        {"backslash", m_backslash + "/plain -x", m_backslash, {"-x"}},
        {"argument in double quotes", m_apostrophe + "/plain -x \"a b\"", m_apostrophe, {"-x", "a b"}},
        {"backslash, argument with an apostrophe", m_backslash + "/plain -D'x'", m_backslash, {"-D'x'"}},
        // Where both readings name a program, the shell's runs.
        {"both readings name a program", m_dir.path() + "/c\\d/plain -x", m_dir.path() + "/cd", {"-x"}},
    };
    for (const QString& folder : {m_dir.path() + "/c\\d", m_dir.path() + "/cd"})
        ASSERT_NO_FATAL_FAILURE(PlaceStandIn(folder));
    moxtest::CTestTarsk tarsk;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString program = c.folder + "/plain";
        const QString record = Record(c.folder);
        QFile::remove(record);
        EXPECT_EQ(compilerCommandLine(c.saved), QStringList{program} + c.arguments);
        CompileInputData request;
        request.source = QStringLiteral("void main() {}\n");
        request.kind = CompilerWisdom::ShaderStage(1);
        request.options.insert(QStringLiteral("customPath"), c.saved);
        const moxtest::SCompileRun run = moxtest::compileOnce(tarsk, request);
        moxtest::removeListed(tarsk);
        EXPECT_EQ(run.intermediates.processResult, 0) << run.intermediates.log.toStdString();
        // The compile, then the version question: the arguments saved, then the compile's own.
        const QList<QStringList> runs = moxtest::recordedRuns(record);
        EXPECT_EQ(runs.size(), 2);
        if (runs.size() != 2)
            continue;
        EXPECT_EQ(runs.at(0).mid(0, c.arguments.size()), c.arguments);
        EXPECT_GT(runs.at(0).size(), c.arguments.size());
        EXPECT_EQ(runs.at(1), c.arguments);
    }
}

// A program that is not there is named by the path the text gives, as the user would know it: an
// unquoted one whole, one in a folder still there by that folder's name, one quoted as Preferences
// keeps it as a shell reads it.
TEST_F(CustomCompilerPathTest, AProgramThatIsNotThereIsNamedByThePathTheTextGives)
{
    const struct
    {
        const char* name;
        QString saved;
        QStringList runs;
    } cases[] = {
        {"blanks and options, unquoted", m_blanks + "/gone -O2 -I/inc", {m_blanks + "/gone", "-O2", "-I/inc"}},
        {"blanks, quoted", '"' + m_blanks + "/gone\" -O2", {m_blanks + "/gone", "-O2"}},
        {"blanks, single quoted", '\'' + m_blanks + "/gone' -O2", {m_blanks + "/gone", "-O2"}},
        {"blanks, unquoted, folder gone too",
         m_dir.path() + "/Old Compilers/gone -O2",
         {m_dir.path() + "/Old Compilers/gone", "-O2"}},
        {"apostrophe", m_apostrophe + "/gone -x", {m_apostrophe + "/gone", "-x"}},
        {"backslash", m_backslash + "/gone -x", {m_backslash + "/gone", "-x"}},
        {"apostrophe and blanks",
         m_dir.path() + "/bob's/../My Compilers/gone -x",
         {m_dir.path() + "/bob's/../My Compilers/gone", "-x"}},
        {"backslash kept quoted", '"' + m_dir.path() + "/a\\\\b/gone\" -x", {m_backslash + "/gone", "-x"}},
        // An apostrophe a shell would take as a quote left open: no shell reads the text, which was
        // saved before as a path, so the path it gives is named, whose folder is gone too.
        {"apostrophe, folder gone", m_dir.path() + "/gone's/plain -x", {m_dir.path() + "/gone's/plain", "-x"}},
        {"apostrophe, backslash and blanks, folder gone",
         m_dir.path() + "/Old bob's a\\b/plain -x -I/inc",
         {m_dir.path() + "/Old bob's a\\b/plain", "-x", "-I/inc"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compilerCommandLine(c.saved), c.runs);
    }
}

// A command given now is kept as text that reads back as the same program and arguments, its
// program taken once as a shell takes it now: "~/" the home folder, a relative path the one in
// the current folder. Text whose program needs nothing is kept as typed, quotes and all.
TEST_F(CustomCompilerPathTest, ACommandGivenIsKeptAsTheProgramAShellWouldRunNow)
{
    const moxtest::CurrentFolderBack back;
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    // The folder as the kernel names it, which a relative path is put after.
    const QString here = QDir::currentPath();
    const QString program = m_blanks + "/mycompiler";
    const QString relative = here + "/My Compilers/mycompiler";
    const moxtest::ScopedEnv homeFolder("HOME", QFile::encodeName(m_dir.path() + "/home"));
    const QString home = m_dir.path() + "/home";
    const struct
    {
        const char* name;
        QString typed;
        QString kept;
        QStringList runs;
    } cases[] = {
        {"empty", QString(), QString(), {}},
        {"single quoted", '\'' + program + '\'', '\'' + program + '\'', {program}},
        {"double quoted", '"' + program + '"', '"' + program + '"', {program}},
        {"escaped blank", QString(program).replace(' ', "\\ "), QString(program).replace(' ', "\\ "), {program}},
        {"single quoted with arguments", '\'' + program + "' -O2 'a b'", '\'' + program + "' -O2 'a b'",
         {program, "-O2", "a b"}},
        {"unquoted, as Browse gives it", program, '"' + program + '"', {program}},
        {"relative, blanks unquoted", "My Compilers/mycompiler", '"' + relative + '"', {relative}},
        {"relative, single quoted", "'My Compilers/mycompiler' -O2", '"' + relative + "\" -O2", {relative, "-O2"}},
        {"relative, escaped", "My\\ Compilers/mycompiler -O2", '"' + relative + "\" -O2", {relative, "-O2"}},
        {"relative with dot", "./plain -x", here + "/plain -x", {here + "/plain", "-x"}},
        {"relative, missing", "tools/cc -x", here + "/tools/cc -x", {here + "/tools/cc", "-x"}},
        {"home folder", "~/bin/cc  -O2 ~/inc", home + "/bin/cc  -O2 ~/inc", {home + "/bin/cc", "-O2", "~/inc"}},
        {"home folder alone", "~", home, {home}},
        {"quoted tilde is a name", "'~/bin/cc'", here + "/~/bin/cc", {here + "/~/bin/cc"}},
        {"bare name", "cc -O2", "cc -O2", {"cc", "-O2"}},
        {"absolute, missing, blanks", "/opt/My Compilers/cc", "/opt/My Compilers/cc", {"/opt/My Compilers/cc"}},
        {"relative, apostrophe in a folder", "bob's/plain -x", '"' + here + "/bob's/plain\" -x",
         {here + "/bob's/plain", "-x"}},
        {"relative, backslash in a folder", "a\\b/plain -x", '"' + here + "/a\\\\b/plain\" -x",
         {here + "/a\\b/plain", "-x"}},
        {"relative, apostrophe in a folder not there", "gone's/plain -x", '"' + here + "/gone's/plain\" -x",
         {here + "/gone's/plain", "-x"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString kept = absoluteCompilerPath(c.typed);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(compilerCommandLine(kept), c.runs);
    }

    // A program whose name holds what double quotes must escape reads back as itself.
    const QString name = QStringLiteral("a \"b\" $c `d` \\e");
    ASSERT_TRUE(QFile::copy(m_dir.path() + "/plain", m_dir.path() + '/' + name));
    const QString odd = here + "/" + name;
    EXPECT_EQ(compilerCommandLine(absoluteCompilerPath("./" + name)), QStringList{odd});
    EXPECT_EQ(compilerCommandLine(absoluteCompilerPath("'./" + name + "' -x")), (QStringList{odd, "-x"}));
}

// The program a command runs is the one the start check examines: a program with an argument
// that lost its execute bit, or that is a folder, is said to be so by its own path.
TEST_F(CustomCompilerPathTest, TheStartCheckExaminesTheProgramOfACommand)
{
    const moxtest::ScopedEnv homeFolder("HOME", QFile::encodeName(m_dir.path() + "/home"));
    const QString home = m_dir.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/tools/folder"));
    ASSERT_TRUE(moxtest::writeFile(home + "/tools/compiler", "#!/bin/sh\n"));
    const struct
    {
        const char* typed;
        QString program;
        const char* problem;
    } cases[] = {
        {"~/tools/compiler -O2", home + "/tools/compiler", "it is not executable"},
        {"~/tools/folder -O2", home + "/tools/folder", "it is a folder"},
        {"~/tools/missing -O2", home + "/tools/missing", "there is no such file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const QString program = compilerCommandLine(absoluteCompilerPath(c.typed)).value(0);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(compilerStartProblem(program), QString::fromLatin1(c.problem));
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
