/*
 * Runs real child processes, mostly small shell scripts written to a scratch folder, through
 * CCompilerSpawner and checks the return value, exit code, collected output and log text. A result
 * of 0 means that the process ran to a normal exit, whatever its exit code; 1 means that it could
 * not start, crashed or ran out of time, and then the caller's exit code and output keep their old
 * values. The helpers at the top rebuild the text expected after a flood of output from the same
 * bounds. The last test follows such a shortened text into the marks and figures that the
 * configurations read from it.
 */
#include "compilers/CCompilerSpawner.h"

#include "support/CompilerTestSupport.h"
#include "support/FakeCompilerFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using moxtest::FakeCompilerTest;

namespace
{

// GoogleTest builds a new fixture object for each test, so every test works with an m_scratch of
// its own.
class SpawnerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no script is written to a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(m_scratch.isValid()); }

    // Writes an executable shell script and returns its path.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_scratch.path(name);
        // The name may contain folders, as in "dir with blanks/my compiler", and these have to
        // exist before the file is written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EXPECT rather than ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(moxtest::writeFile(path, "#!/bin/sh\n" + body, true));
        return path;
    }

    // Puts quotes around the path but escapes none inside it. A path that contains quotes goes
    // through the DoCompile overload that takes the program and its arguments separately.
    static QString quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

    moxtest::ScratchArea m_scratch;
};

struct NormalCase
{
    const char* name;
    // The script text after the "#!/bin/sh" line, which script() adds.
    QByteArray body;
    // What both channels together are expected to give, in order of arrival.
    QString output;
    int exitCode;
};

// What a run keeps of a compiler's output: the first 4,000 lines and the last
// 4,000, each part at most 1 MiB, every line cut after 4,096 bytes.
constexpr int c_keptLines = 4000;
constexpr int c_keptBytes = 1024 * 1024;
constexpr int c_lineBytes = 4096;

QByteArray leftOutLine(qint64 lines, qint64 bytes)
{
    // Both figures describe the output as the compiler wrote it: the bytes include line feeds and
    // the full length of lines that would have been cut.
    return "... " + QByteArray::number(lines) + " lines (" + QByteArray::number(bytes) +
           " bytes) of the compiler's output left out ...\n";
}

QByteArray cutNote(qint64 bytes)
{
    // Has no line feed of its own; a caller adds one where the original line had it.
    return " ... (" + QByteArray::number(bytes) + " bytes of this line left out)";
}

// Numbered error lines, each ending in a line feed.
QList<QByteArray> errorLines(int count)
{
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append("ERROR: 0:" + QByteArray::number(i % 1000 + 1) + ": 'x" + QByteArray::number(i) +
                     "' : undeclared identifier\n");
    return lines;
}

// The first `head` and the last `tail` of `lines`, with the line for what lies between.
QByteArray firstAndLast(const QList<QByteArray>& lines, int head, int tail)
{
    QByteArray first;
    QByteArray last;
    qint64 leftOutBytes = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (i < head)
            first += lines[i];
        else if (i >= lines.size() - tail)
            last += lines[i];
        else
            leftOutBytes += lines[i].size();
    }
    // The line in the middle is written even when nothing was left out, so there must be more
    // lines than head and tail together. With 60,000 lines and 4,000 at each end it reports 52000
    // lines.
    return first + leftOutLine(lines.size() - head - tail, leftOutBytes) + last;
}

// Equality of two long texts, told by their sizes and the first place they differ.
testing::AssertionResult sameText(const QString& actual, const QString& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    // Stops at the first difference or at the end of the shorter text. For "abc" and "abcd" it
    // ends at 3, and the message shows an empty piece against "d". Printing 80 characters keeps a
    // failure on megabytes of text readable.
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": \""
                                       << actual.mid(at, 80).toStdString() << "\" instead of \""
                                       << expected.mid(at, 80).toStdString() << '"';
}

} // namespace

TEST_F(SpawnerTest, NormalExitCollectsBothChannels)
{
    // The pauses of 0.3 seconds fix the order of arrival: without them, writes to two channels
    // could be read either way round. In the UTF-8 case they put the two bytes of one character
    // into separate chunks, which fails if each chunk is decoded by itself. A zero byte ends the
    // text of its chunk, so "def" and the line feed are missing from the expected output. The
    // stdin case expects read to fail at once with 1; with an open input it would wait.
    const NormalCase cases[] = {
        {"stderr_only", "echo 'to stderr' >&2\n", "to stderr\n", 0},
        {"interleaved", "printf 'o1\\n'; sleep 0.3; printf 'e1\\n' >&2; sleep 0.3; printf 'o2\\n'\n",
         "o1\ne1\no2\n", 0},
        {"nul_in_chunk", "printf 'abc\\000def\\n'\n", "abc", 0},
        {"utf8_split_across_chunks", "printf '\\303'; sleep 0.3; printf '\\251\\n'\n",
         QString::fromUtf8("\xc3\xa9\n"), 0},
        {"errors_exit_2", "echo 'ERROR: 0:3: bad'\nexit 2\n", "ERROR: 0:3: bad\n", 2},
        {"stdin_is_closed", "read line; echo \"eof:$?\"\n", "eof:1\n", 0},
    };
    for (const NormalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = script(QString::fromLatin1(c.name) + ".sh", c.body);
        CCompilerSpawner spawner;
        // Starts at a value that no case expects, so an exit code of 0 has to be really written.
        int exitCode = -1;
        QString output;
        // Text already in the log must be replaced, not added to.
        QString log = QStringLiteral("stale");
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(spawner.DoCompile(quoted(path), &exitCode, &output, &log), 0);
        // The slowest script sleeps 0.6 seconds in total, so this leaves room for a busy machine
        // but still catches a run that goes on waiting after the exit.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(log, QStringLiteral("Process exited normally\n"));
    }
}

TEST_F(SpawnerTest, FailuresLeaveOutputsUntouched)
{
    // $$ is the shell's own process id, so the script kills itself. It prints first, to show that
    // output gathered before a crash is not handed to the caller.
    const QString crash = script(QStringLiteral("crash.sh"), "echo partial\nkill -SEGV $$\n");
    const QString notExecutable = m_scratch.path(QStringLiteral("plain.txt"));
    // Written without the third argument that script() passes, so the file exists but may not be
    // executed.
    ASSERT_TRUE(moxtest::writeFile(notExecutable, "echo hi\n"));
    struct Case
    {
        const char* name;
        QString command;
        const char* log;
    } cases[] = {
        {"missing", quoted(m_scratch.path(QStringLiteral("no/such/compiler"))),
         "Process failed to execute\n"},
        {"not_executable", quoted(notExecutable), "Process failed to execute\n"},
        {"empty_command", QString(), "Process failed to execute\n"},
        {"crash", quoted(crash), "Compiler process crashed with unknown error\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCompilerSpawner spawner;
        // 77 and "untouched" are results that none of these commands could produce, so any write
        // to the two variables is noticed.
        int exitCode = 77;
        QString output = QStringLiteral("untouched");
        QString log;
        EXPECT_EQ(spawner.DoCompile(c.command, &exitCode, &output, &log), 1);
        EXPECT_EQ(log, QString::fromLatin1(c.log));
        EXPECT_EQ(exitCode, 77);
        EXPECT_EQ(output, QStringLiteral("untouched"));
    }
}

TEST_F(SpawnerTest, ProgramNameWithBlanksNeedsQuotes)
{
    const QString path = script(QStringLiteral("dir with blanks/my compiler"), "echo ran\n");
    CCompilerSpawner spawner;
    QString output;
    QString log;
    // Without quotes the program name ends at the first blank, so the path tried stops at "dir",
    // which does not exist.
    EXPECT_EQ(spawner.DoCompile(path, nullptr, &output, &log), 1);
    EXPECT_EQ(log, QStringLiteral("Process failed to execute\n"));
    EXPECT_EQ(spawner.DoCompile(quoted(path) + " \"an argument\"", nullptr, &output, &log), 0);
    EXPECT_EQ(output, QStringLiteral("ran\n"));
}

TEST_F(SpawnerTest, NullOutParametersReportThroughResult)
{
    const QString ok = script(QStringLiteral("ok.sh"), "echo fine\n");
    CCompilerSpawner spawner;
    // With nowhere to store anything, the return value alone has to tell success from failure.
    EXPECT_EQ(spawner.DoCompile(quoted(ok), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(spawner.DoCompile(quoted(m_scratch.path(QStringLiteral("missing"))), nullptr, nullptr, nullptr),
              1);
}

TEST_F(SpawnerTest, HangingCompilerIsKilledAfterTenSeconds)
{
    // The script writes both process ids to files, because a run that times out hands back no
    // output to read them from. The final exec replaces the shell but keeps its process id, so the
    // number in this file is that of the hanging sleep itself.
    const QString pidFile = m_scratch.path(QStringLiteral("pid"));
    const QString childFile = m_scratch.path(QStringLiteral("child"));
    // The compiler starts a helper of its own before it hangs.
    const QString hang =
        script(QStringLiteral("hang.sh"), "sleep 60 &\necho $! > '" + childFile.toUtf8() + "'\necho $$ > '" +
                                              pidFile.toUtf8() + "'\necho started\nexec sleep 60\n");
    CCompilerSpawner spawner;
    int exitCode = 77;
    QString output = QStringLiteral("untouched");
    QString log;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(spawner.DoCompile(quoted(hang), &exitCode, &output, &log), 1);
    const qint64 elapsed = timer.elapsed();
    // A little under ten seconds, to allow for differences between the clocks involved.
    EXPECT_GE(elapsed, 9900);
    // The helper inherits the output channels and would hold them open for 60 seconds, so a run
    // that waited for them to close after the kill would miss this bound.
    EXPECT_LT(elapsed, 20000);
    EXPECT_EQ(log, QStringLiteral("Process timed out\n"));
    EXPECT_EQ(exitCode, 77);
    EXPECT_EQ(output, QStringLiteral("untouched"));

    bool ok = false;
    // The conversion fails on an empty file, which tells a script that never got this far from a
    // process that is gone.
    const pid_t pid = static_cast<pid_t>(moxtest::readFile(pidFile).trimmed().toLong(&ok));
    ASSERT_TRUE(ok);
    // Signal 0 delivers nothing and just asks whether the process exists. A zombie still exists,
    // so ESRCH also shows that the killed compiler has been waited for.
    EXPECT_EQ(::kill(pid, 0), -1) << "the compiler process is still alive";
    EXPECT_EQ(errno, ESRCH);

    // Nothing the compiler started is left running (once killed, the helper is
    // at most a zombie waiting for whoever adopted it).
    const pid_t child = static_cast<pid_t>(moxtest::readFile(childFile).trimmed().toLong(&ok));
    ASSERT_TRUE(ok);
    QElapsedTimer gone;
    gone.start();
    // In /proc/<pid>/stat the state letter follows the program name in parentheses. The name may
    // itself contain a parenthesis, so the search runs from the end: in "123 (sleep) S" the last
    // one is at 10 and the state at 12. Empty text gives -1 and counts as not running.
    auto running = [child]()
    {
        const QByteArray stat = moxtest::readFile(QStringLiteral("/proc/%1/stat").arg(child));
        const int close = stat.lastIndexOf(')');
        return close >= 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
    };
    // A killed process takes a moment to disappear, so the state is polled for up to 5 seconds
    // instead of being read once.
    while (running() && gone.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_FALSE(running()) << "the compiler's helper " << child << " is still running";
}

TEST_F(SpawnerTest, ProgramAndArgumentsAreHandedOverAsTheyAre)
{
    // Folder and argument texts that a command line would split or unquote.
    const QString folder = QStringLiteral("odd \"folder\"\nwith a line feed");
    // The script prints each argument in brackets, which makes the borders between arguments
    // visible and shows an empty one as [].
    const QString path = script(folder + QStringLiteral("/my \"compiler\""),
                                "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    CCompilerSpawner spawner;
    int exitCode = 77;
    QString output;
    QString log;
    const QStringList arguments{QStringLiteral("a \"quoted\" one"), QStringLiteral("line\nfeed"), QString(),
                                QStringLiteral("\"\"\"")};
    // The program is passed without quoted(), since this overload takes a path and not a command
    // line.
    EXPECT_EQ(spawner.DoCompile(path, arguments, &exitCode, &output, &log), 0);
    EXPECT_EQ(log, QStringLiteral("Process exited normally\n"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output, QStringLiteral("[a \"quoted\" one][line\nfeed][][\"\"\"]"));

    EXPECT_EQ(spawner.DoCompile(QString(), {}, &exitCode, &output, &log), 1);
    EXPECT_EQ(log, QStringLiteral("Process failed to execute\n"));
}

// A compiler that floods its output: the run keeps the first and the last lines
// with a line saying exactly how much lies between them, and cuts overlong lines
// while reading, whichever channel the flood comes on.
TEST_F(SpawnerTest, AFloodIsKeptAsItsFirstAndLastLines)
{
    const QList<QByteArray> manyLines = errorLines(60000);
    const QByteArray manyText = manyLines.join();
    // These lines are at most 48 bytes long, so 4,000 of them take under 200 KB and the line count
    // is the bound that applies, not the 1 MiB.
    const QByteArray many = firstAndLast(manyLines, c_keptLines, c_keptLines);

    // Lines longer than the cut: the bytes of the parts, not their line counts, bound them.
    const QByteArray longLine = QByteArray(5000, 'y') + '\n';
    const QByteArray keptLongLine = QByteArray(c_lineBytes, 'y') + cutNote(5000 - c_lineBytes) + '\n';
    const int longPerPart = c_keptBytes / keptLongLine.size();
    const QByteArray longText = longLine.repeated(1000);
    const QByteArray longKept = keptLongLine.repeated(longPerPart) +
                                leftOutLine(1000 - 2 * longPerPart, qint64(1000 - 2 * longPerPart) * longLine.size()) +
                                keptLongLine.repeated(longPerPart);

    // A two-byte character would be split by the cut: the cut falls before it.
    const QByteArray accented = "a" + QByteArray("\xc3\xa9").repeated(1000000);

    // In the accented text the leading "a" puts the first byte of each character at an odd offset,
    // so a cut after 4,096 bytes would split one. 4,095 bytes are kept, the "a" and 2,047
    // characters, and no line feed is added at the end. The last case has exactly 8,000 lines, the
    // most that pass without a line about left-out output.
    struct Case
    {
        const char* name;
        QByteArray text;
        bool onStandardError;
        QByteArray kept;
    } cases[] = {
        {"many_lines", manyText, false, many},
        {"many_lines_on_stderr", manyText, true, many},
        {"long_lines", longText, false, longKept},
        {"one_huge_line", QByteArray(3000000, 'x') + '\n', false,
         QByteArray(c_lineBytes, 'x') + cutNote(3000000 - c_lineBytes) + '\n'},
        {"one_huge_line_without_line_feed", accented, false,
         "a" + QByteArray("\xc3\xa9").repeated((c_lineBytes - 1) / 2) + cutNote(accented.size() - (c_lineBytes - 1))},
        // Up to the bounds, nothing is left out.
        {"first_and_last_meet", errorLines(2 * c_keptLines).join(), false, errorLines(2 * c_keptLines).join()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString file = m_scratch.path(QString::fromLatin1(c.name) + ".txt");
        ASSERT_TRUE(moxtest::writeFile(file, c.text));
        // The text comes from a file through cat, so that megabytes need not stand in the script.
        // Exit code 1 shows that a failing compiler's output is shortened in the same way.
        const QString path = script(QString::fromLatin1(c.name) + ".sh",
                                    "cat '" + file.toUtf8() + "'" + (c.onStandardError ? " >&2" : "") + "\nexit 1\n");
        CCompilerSpawner spawner;
        int exitCode = -1;
        QString output;
        QString log;
        EXPECT_EQ(spawner.DoCompile(quoted(path), &exitCode, &output, &log), 0);
        EXPECT_EQ(log, QStringLiteral("Process exited normally\n"));
        EXPECT_EQ(exitCode, 1);
        // The 100 bytes are room for the line about the left-out output, which comes on top of the
        // two parts; the extra 1 below is its line feed.
        EXPECT_LE(output.toUtf8().size(), 2 * c_keptBytes + 100);
        EXPECT_LE(output.count(QLatin1Char('\n')), 2 * c_keptLines + 1);
        EXPECT_TRUE(sameText(output, QString::fromUtf8(c.kept)));
    }
}

// The configurations read diagnostics and figures from what is kept: lines
// whose only complaints were left out are not marked, the first and the last
// complaints are, and a figure printed last is read.
TEST_F(FakeCompilerTest, DiagnosticsAndFiguresComeFromTheKeptOutput)
{
    // Each warning names its own index as its line, so the set of marks tells exactly which
    // warnings were kept.
    QList<QByteArray> warnings;
    for (int i = 0; i < 20000; ++i)
        warnings.append("WARNING: 0:" + QByteArray::number(i) + ": unused\n");
    QByteArray text = "ERROR: 0:3: 'a' : undeclared identifier\n" + warnings.join();
    text += "ERROR: 0:7: 'b' : undeclared identifier\nCycle count:                120\n";
    fakeStdout(text);
    fakeExit("1");
    fakeOutputFile("MOX_FAKE_PROF", "prof", "line: 2, count: 7\nTotal consumed cycles = 8\n");

    // The error on line 3 and 3,999 warnings first; the last 3,998 warnings, the
    // error on line 7 and the cycle count last.
    QSet<unsigned int> marked{3 | CompileOutput::c_errorFlag, 7 | CompileOutput::c_errorFlag};
    // Keeps 0 to 3998 and 16002 to 19999. Warnings 3 and 7 share their lines with the two errors
    // but give marks of their own.
    for (int i = 0; i < 20000; ++i)
        if (i < c_keptLines - 1 || i >= 20000 - (c_keptLines - 2))
            marked.insert(unsigned(i) | CompileOutput::c_warningFlag);
    // 20000 - 3999 - 3998 = 12003, the same as the 20,003 lines of the whole text less the 8,000
    // kept.
    const int leftOut = 20000 - (c_keptLines - 1) - (c_keptLines - 2);
    qint64 leftOutBytes = 0;
    for (int i = c_keptLines - 1; i < 20000 - (c_keptLines - 2); ++i)
        leftOutBytes += warnings[i].size();

    forBothGenerations(
        [&](ICompilerConfiguration& config)
        {
            const moxtest::SCompileRun run = moxtest::compileOnce(config, request(2, {{"profile", true}}));
            // The process result stays 0 although the compiler exits with 1, because it ran to its
            // end.
            EXPECT_EQ(run.output.processResult, 0);
            EXPECT_EQ(run.output.exitCode, 1);
            EXPECT_EQ(run.output.markedLines, marked);
            EXPECT_TRUE(run.output.log.startsWith(QStringLiteral("ERROR: 0:3: 'a'")));
            EXPECT_TRUE(run.output.log.contains(QString::fromLatin1(leftOutLine(leftOut, leftOutBytes))));
            EXPECT_TRUE(run.output.log.endsWith(QStringLiteral("Cycle count:                120\n")));
            // This figure comes from the profile file and not from the output, so the shortening
            // does not touch it.
            EXPECT_EQ(run.output.lineCycles.value(2), 7);
            if (dynamic_cast<moxtest::CTestHul*>(&config))
            {
                EXPECT_TRUE(
                    run.output.profileRows.contains({QStringLiteral("Emulated Cycles: "), QStringLiteral("120")}));
            }
            moxtest::removeListed(config);
        });
}
