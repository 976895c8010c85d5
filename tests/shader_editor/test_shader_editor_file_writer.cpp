// Saving editor documents: the text arrives whole, as UTF-8, through a
// symbolic link, keeps the file's mode, refuses what cannot be written, and a
// writer killed at any moment leaves the old or the new contents, never a mix.
#include "shader_editor/ShaderFileWriter.h"

#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

TEST(ShaderFileWriter, WritesEveryCharacterAsUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.fsh"));
    const QString text = QString::fromUtf8("caf\xc3\xa9\n\0tail\n", 12);
    QString error;
    ASSERT_TRUE(ShaderFileWriter::WriteText(path, text, error)) << error.toStdString();
    EXPECT_EQ(Read(path), QByteArray("caf\xc3\xa9\n\0tail\n", 12));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("a.fsh")});
}

TEST(ShaderFileWriter, ReplacesTheLinkedFileAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.fsh"));
    const QString link = dir.filePath(QStringLiteral("link.fsh"));
    QString error;
    ASSERT_TRUE(ShaderFileWriter::WriteBytes(real, "old", error));
    ASSERT_EQ(::chmod(real.toLocal8Bit().constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(ShaderFileWriter::WriteBytes(link, "new", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(real), QByteArray("new"));
    struct stat st;
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ShaderFileWriter, FailuresLeaveTheTargetAndReportWhy)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(ShaderFileWriter::WriteBytes(QString(), "x", error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(
        ShaderFileWriter::WriteBytes(dir.filePath(QStringLiteral("no/such/folder/x.fsh")), "x", error));
    EXPECT_FALSE(error.isEmpty());

    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.fsh")));
    error.clear();
    EXPECT_FALSE(ShaderFileWriter::WriteBytes(dir.filePath(QStringLiteral("d.fsh")), "x", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("d.fsh"))).isDir());

    const QString readOnly = dir.filePath(QStringLiteral("ro.fsh"));
    ASSERT_TRUE(ShaderFileWriter::WriteBytes(readOnly, "kept", error));
    ASSERT_EQ(::chmod(readOnly.toLocal8Bit().constData(), 0444), 0);
    if (::access(readOnly.toLocal8Bit().constData(), W_OK) != 0)
    {
        error.clear();
        EXPECT_FALSE(ShaderFileWriter::WriteBytes(readOnly, "lost", error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Read(readOnly), QByteArray("kept"));
    }
}

// The editor's save writes the file the tab's path leads to and keeps the links, and refuses a
// file its owner made read-only, as an in-place write would; run without the power that lets
// root write any file.
TEST(ShaderFileWriter, WritesWhereTheLinksLeadAndRefusesAReadOnlyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        const std::string root =
            QFile::encodeName(dir.filePath(QStringLiteral("case%1").arg(++n))).toStdString();
        const std::string named = root + "/project/water.fsh";
        const std::string file = root + "/shared/water.fsh";
        moxtest::LaySaveRuleCase(c, named, file, "void main() {}\n");
        const auto before = moxtest::SaveRuleTree(root);
        QString error;
        bool saved = false;
        {
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            saved =
                ShaderFileWriter::WriteBytes(QFile::decodeName(named.c_str()), "void main() { }\n", error);
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, root, before, written, saved, error.toStdString());
        if (!c.readOnly)
        {
            EXPECT_EQ(Read(QFile::decodeName(written.c_str())), QByteArray("void main() { }\n"));
        }
    }
}

// A child process saves two large contents in turn until it is killed; the
// file must always hold one of them in full.
TEST(ShaderFileWriter, KillDuringASaveLeavesTheOldOrTheNewContentsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jex"));
    const QByteArray first(3 << 20, 'A');
    const QByteArray second(2 << 20, 'B');
    QString error;
    ASSERT_TRUE(ShaderFileWriter::WriteBytes(path, first, error));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> saves(1, 4);
    std::uniform_int_distribution<int> delay(0, 20);
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(pipeEnds[0]);
            QString childError;
            for (int i = 0;; ++i)
            {
                ShaderFileWriter::WriteBytes(path, (i % 2) ? first : second, childError);
                const char done = 1;
                if (::write(pipeEnds[1], &done, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(pipeEnds[1]);
        // Let the child finish a few saves, then kill it somewhere in the next.
        const int wanted = saves(random);
        for (int done = 0; done < wanted;)
        {
            char byte = 0;
            const ssize_t got = ::read(pipeEnds[0], &byte, 1);
            ASSERT_EQ(got, 1);
            ++done;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeEnds[0]);

        const QByteArray now = Read(path);
        EXPECT_TRUE(now == first || now == second) << "size " << now.size();
    }

    // The next save clears what the killed writers left behind.
    ASSERT_TRUE(ShaderFileWriter::WriteBytes(path, "done", error));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("big.jex")});
}
} // namespace
