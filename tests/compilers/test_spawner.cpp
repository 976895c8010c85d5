#include "compilers/CCompilerSpawner.h"

#include "support/CompilerTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace
{

class SpawnerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scratch.isValid()); }

    // Writes an executable shell script and returns its path.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_scratch.path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(moxtest::writeFile(path, "#!/bin/sh\n" + body, true));
        return path;
    }

    static QString quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

    moxtest::ScratchArea m_scratch;
};

struct NormalCase
{
    const char* name;
    QByteArray body;
    QString output;
    int exitCode;
};

} // namespace

TEST_F(SpawnerTest, NormalExitCollectsBothChannels)
{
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
        int exitCode = -1;
        QString output;
        QString log = QStringLiteral("stale");
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(spawner.DoCompile(quoted(path), &exitCode, &output, &log), 0);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(log, QStringLiteral("Process exited normally\n"));
    }
}

TEST_F(SpawnerTest, FailuresLeaveOutputsUntouched)
{
    const QString crash = script(QStringLiteral("crash.sh"), "echo partial\nkill -SEGV $$\n");
    const QString notExecutable = m_scratch.path(QStringLiteral("plain.txt"));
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
    EXPECT_EQ(spawner.DoCompile(path, nullptr, &output, &log), 1);
    EXPECT_EQ(log, QStringLiteral("Process failed to execute\n"));
    EXPECT_EQ(spawner.DoCompile(quoted(path) + " \"an argument\"", nullptr, &output, &log), 0);
    EXPECT_EQ(output, QStringLiteral("ran\n"));
}

TEST_F(SpawnerTest, NullOutParametersReportThroughResult)
{
    const QString ok = script(QStringLiteral("ok.sh"), "echo fine\n");
    CCompilerSpawner spawner;
    EXPECT_EQ(spawner.DoCompile(quoted(ok), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(spawner.DoCompile(quoted(m_scratch.path(QStringLiteral("missing"))), nullptr, nullptr, nullptr),
              1);
}

TEST_F(SpawnerTest, HangingCompilerIsKilledAfterTenSeconds)
{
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
    EXPECT_GE(elapsed, 9900);
    EXPECT_LT(elapsed, 20000);
    EXPECT_EQ(log, QStringLiteral("Process timed out\n"));
    EXPECT_EQ(exitCode, 77);
    EXPECT_EQ(output, QStringLiteral("untouched"));

    bool ok = false;
    const pid_t pid = static_cast<pid_t>(moxtest::readFile(pidFile).trimmed().toLong(&ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(::kill(pid, 0), -1) << "the compiler process is still alive";
    EXPECT_EQ(errno, ESRCH);

    // Nothing the compiler started is left running (once killed, the helper is
    // at most a zombie waiting for whoever adopted it).
    const pid_t child = static_cast<pid_t>(moxtest::readFile(childFile).trimmed().toLong(&ok));
    ASSERT_TRUE(ok);
    QElapsedTimer gone;
    gone.start();
    auto running = [child]()
    {
        const QByteArray stat = moxtest::readFile(QStringLiteral("/proc/%1/stat").arg(child));
        const int close = stat.lastIndexOf(')');
        return close >= 0 && stat.size() > close + 2 && stat[close + 2] != 'Z';
    };
    while (running() && gone.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_FALSE(running()) << "the compiler's helper " << child << " is still running";
}

TEST_F(SpawnerTest, ProgramAndArgumentsAreHandedOverAsTheyAre)
{
    // Folder and argument texts that a command line would split or unquote.
    const QString folder = QStringLiteral("odd \"folder\"\nwith a line feed");
    const QString path = script(folder + QStringLiteral("/my \"compiler\""),
                                "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    CCompilerSpawner spawner;
    int exitCode = 77;
    QString output;
    QString log;
    const QStringList arguments{QStringLiteral("a \"quoted\" one"), QStringLiteral("line\nfeed"), QString(),
                                QStringLiteral("\"\"\"")};
    EXPECT_EQ(spawner.DoCompile(path, arguments, &exitCode, &output, &log), 0);
    EXPECT_EQ(log, QStringLiteral("Process exited normally\n"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output, QStringLiteral("[a \"quoted\" one][line\nfeed][][\"\"\"]"));

    EXPECT_EQ(spawner.DoCompile(QString(), {}, &exitCode, &output, &log), 1);
    EXPECT_EQ(log, QStringLiteral("Process failed to execute\n"));
}
