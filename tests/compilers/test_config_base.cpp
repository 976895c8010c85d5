/*
 * Checks the operations that compiler configurations share: drawing temporary names, finding the
 * executable, reading banners, logs and profiles, writing the source file and asking a compiler
 * for its version. The parsing tests hand text straight to the parser, while the version tests
 * start a fake compiler that is steered by environment variables, and count its runs in a record
 * file. Some state outlives a single test: the name counter, the temporary folder setting and the
 * version cache. That is why the name test has to draw first, the folder setting is put back to
 * empty, and the version tests use different configuration names.
 */
#include "compilers/CCompilerSpawner.h"
#include "compilers/CompilerTempDirectory.h"
#include "compilers/ICompilerConfiguration.h"

#include "support/CompilerTestSupport.h"
#include "support/TestConfiguration.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using moxtest::CTestConfiguration;

// Runs first in this program, before anything else draws a name.
TEST(TmpName, CounterDigestAndShape)
{
    // The clock is read on both sides of the draws, so the time hashed into the first name must
    // lie between the two readings.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString first = generateTmpName();
    const QString second = generateTmpName();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // A SHA-256 digest has 32 bytes, which Base64 turns into 43 characters and one '='. The URL
    // alphabet uses '-' and '_' in place of '+' and '/', so the name holds no folder separator.
    const QRegularExpression shape(QStringLiteral("^rovuzuv_(\\d+)([A-Za-z0-9_-]{43}=)$"));
    const QRegularExpressionMatch m1 = shape.match(first);
    const QRegularExpressionMatch m2 = shape.match(second);
    ASSERT_TRUE(m1.hasMatch()) << first.toStdString();
    ASSERT_TRUE(m2.hasMatch()) << second.toStdString();
    EXPECT_EQ(m1.captured(1), QStringLiteral("0"));
    EXPECT_EQ(m2.captured(1), QStringLiteral("1"));

    // The tail is the digest of the time at which the name was drawn.
    bool digestFound = false;
    // The exact millisecond is unknown, so each one in the range is hashed as decimal text until
    // one gives the tail of the first name.
    for (qint64 t = before; t <= after && !digestFound; ++t)
    {
        const QByteArray digest = QCryptographicHash::hash(QByteArray::number(t), QCryptographicHash::Sha256);
        digestFound = QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding)) == m1.captured(2);
    }
    EXPECT_TRUE(digestFound);
}

TEST(ExecutablePath, QuotedBesideTheProgram)
{
    CTestConfiguration config(QStringLiteral("Talvora Mk1"), QStringLiteral("ESSLCompiler_Mk1"));
    // On Linux this link leads to the running test program, so the expected folder does not depend
    // on the current one.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString expected = "\"" + QFileInfo(self).absolutePath() + "/ESSLCompiler_Mk1\"";
    EXPECT_EQ(config.getExecutablePath(), expected);
    EXPECT_EQ(getPathToExecutable(QStringLiteral("ESSLCompiler_Mk1")), expected);
    // The quotes belong to a command line and not to the file name, so the first and last
    // characters are cut off before the file is looked up.
    EXPECT_TRUE(QFileInfo::exists(expected.mid(1, expected.size() - 2)));
}

TEST(CompilerInfo, BannerPatterns)
{
    struct Case
    {
        const char* text;
        const char* architecture;
        const char* version;
    } cases[] = {
        {"MOX OpenCL 1.2 (Tarsk full) compiler (Version: cl_2.1 1.2.3@456 (build x))",
         "OpenCL 1.2 Tarsk full", "cl_2.1@1.2.3@456"},
        {"Offline compiler for Tarsk, Version 2.9.0@1204", "Tarsk", "2.9.0@1204"},
        {"Compiler for HUL rev 2 build hulddk 1.9.0@3512", "HUL rev 2", "1.9.0@3512"},
        {"Compiler for HUL rev 3 build hulddk 42 r1.2@77", "HUL rev 3", "r1.2@77"},
        {"ESSL compiler for HUL rev 1 (x) Version 1.4.0 beta", "HUL rev 1", "1.4.0"},
        {"no banner here", "Unknown", "Unknown"},
        {"", "Unknown", "Unknown"},
        {"\r\n\r\nOffline compiler for Tarsk, Version 3.0@9\nsecond line", "Tarsk", "3.0@9"},
        {"first line\nOffline compiler for Tarsk, Version 3.0@9", "Unknown", "Unknown"},
        // Placeholders in the captured text are not filled in a second time.
        {"Offline compiler for Tarsk, Version %2@5", "Tarsk", "%2@5"},
    };
    CTestConfiguration config;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Both strings start with a wrong value, so a banner that does not match must still
        // overwrite them with "Unknown" and cannot leave an earlier compiler's answer behind.
        QString architecture = QStringLiteral("stale");
        QString version = QStringLiteral("stale");
        config.parseCompilerInfo(QString::fromLatin1(c.text), architecture, version);
        EXPECT_EQ(architecture, QString::fromLatin1(c.architecture));
        EXPECT_EQ(version, QString::fromLatin1(c.version));
    }
}

TEST(MoxOutput, MarkedLinesAndCopiedFields)
{
    const unsigned int E = CompileOutput::c_errorFlag;
    const unsigned int W = CompileOutput::c_warningFlag;
    // Every mark expected, once each: two lines that shared a value would show
    // as one entry too few.
    struct Case
    {
        const char* text;
        std::vector<unsigned int> marked;
    } cases[] = {
        {"ERROR: 0:12: 'x' : undeclared identifier\nWARNING: 0:3: unused\n", {12 | E, 3 | W}},
        {"ERROR: 2:5: second number is the line\n", {5 | E}},
        {"ERROR: 0:12: a\nERROR: 0:12: b\n", {12 | E}},
        {"ERROR: 0:12: a\nWARNING: 0:12: b\n", {12 | E, 12 | W}},
        // Lines of a long file stay apart from the lines 65536 before them.
        {"ERROR: 0:1: a\nERROR: 0:65537: b\nERROR: 0:131073: c\nWARNING: 0:65536: d\nWARNING: 0:131072: e\n",
         {1 | E, 65537 | E, 131073 | E, 65536 | W, 131072 | W}},
        {"ERROR: 0:65535: a\nERROR: 0:65536: b\n", {65535 | E, 65536 | E}},
        {"ERROR: 0:1073741823: largest line a mark holds\n", {1073741823u | E}},
        // A number no text can have names no line, not line 0 or another.
        {"ERROR: 0:99999999999: too large\nERROR: 0:1073741824: too large\nWARNING: 0:4294967297: too "
         "large\n",
         {}},
        {"ERROR: 2 compilation errors.  No code generated.\nERROR: 0:?: unknown\n", {}},
        {"", {}},
    };
    CTestConfiguration config;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CompileIntermediates intermediates;
        intermediates.compilerOutput = QString::fromLatin1(c.text);
        // A compiler that ran but refused the shader: the parse still returns true, and both codes
        // are expected unchanged in the output.
        intermediates.exitCode = 2;
        intermediates.processResult = 0;
        CompileOutput output;
        // A mark left from an earlier compile, which the parse has to clear; no case expects 99.
        output.markedLines.insert(99);
        EXPECT_TRUE(config.parseMoxOutput(intermediates, &output));
        // Both sides are sorted as vectors, so the comparison does not hang on the order in which
        // the container hands out its marks.
        std::vector<unsigned int> marked(output.markedLines.begin(), output.markedLines.end());
        std::vector<unsigned int> expected = c.marked;
        std::sort(marked.begin(), marked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(marked, expected);
        EXPECT_EQ(output.log, intermediates.compilerOutput);
        EXPECT_EQ(output.exitCode, 2);
        EXPECT_EQ(output.processResult, 0);
    }
}

// Stands in for a finished compile: the intermediates name a folder and a base name, and the
// parser is expected to look for base.prof there. A test decides whether that file exists and what
// it holds.
class ProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // The folder name carries its closing slash, the same form that writeSourceFile hands out.
        m_intermediates.tempDirectory = m_scratch.path() + "/";
        m_intermediates.tempBaseName = QStringLiteral("base");
    }
    QString profPath() const { return m_scratch.path(QStringLiteral("base.prof")); }

    moxtest::ScratchArea m_scratch;
    CompileIntermediates m_intermediates;
    CTestConfiguration m_config;
};

TEST_F(ProfileTest, RowsAndLaterLinesWin)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        QMap<int, int> cycles;
        QList<QPair<QString, QString>> rows;
    } cases[] = {
        {"later_row_wins",
         "line: 4, count: 10\nline: 5, count: 3\nline: 4, count: 12\nALU generated instructions = 17\n"
         "Total consumed cycles = 40\n",
         {{4, 12}, {5, 3}},
         {{"Global ALU Instructions: ", "17"}, {"Per-line Cycle Estimate Total: ", "40"}}},
        {"zero_totals",
         "ALU generated instructions = 0\nTotal consumed cycles = 0\n",
         {},
         {{"Per-line Cycle Estimate Total: ", "0"}}},
        {"first_total_match_counts",
         "Total consumed cycles = 5\nTotal consumed cycles = 6\n",
         {},
         {{"Per-line Cycle Estimate Total: ", "5"}}},
        {"nul_ends_text",
         QByteArray("line: 1, count: 2\n", 18) + QByteArray(1, '\0') + "line: 2, count: 3\n",
         {{1, 2}},
         {}},
        {"empty_file", "", {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(moxtest::writeFile(profPath(), c.text));
        CompileOutput output;
        output.profileRows.append({QStringLiteral("Compiler version: "), QStringLiteral("v")});
        output.lineCycles.insert(99, 1);
        // One configuration serves all the cases, so its list is emptied to let the last check see
        // just what this parse added.
        m_config.clearTempFiles();
        EXPECT_TRUE(m_config.parseMoxProfile(m_intermediates, &output));
        EXPECT_EQ(output.lineCycles, c.cycles);
        QList<QPair<QString, QString>> rows{{"Compiler version: ", "v"}};
        rows.append(c.rows);
        EXPECT_EQ(output.profileRows, rows);
        EXPECT_EQ(m_config.tempFiles(), QStringList{profPath()});
    }
}

TEST_F(ProfileTest, MissingFileChangesNothing)
{
    CompileOutput output;
    output.lineCycles.insert(3, 4);
    // A missing file differs from an empty one: it returns false and keeps the earlier cycles,
    // where an empty file returns true and clears them.
    EXPECT_FALSE(m_config.parseMoxProfile(m_intermediates, &output));
    EXPECT_EQ(output.lineCycles, (QMap<int, int>{{3, 4}}));
    EXPECT_TRUE(output.profileRows.isEmpty());
    EXPECT_TRUE(m_config.tempFiles().isEmpty());
}

TEST_F(ProfileTest, OutputFolderIsReadButNotListed)
{
    QDir(m_scratch.path()).mkpath(QStringLiteral("out"));
    ASSERT_TRUE(moxtest::writeFile(m_scratch.path(QStringLiteral("out/base.prof")), "line: 2, count: 9\n"));
    m_config.setOutputDir(m_scratch.path(QStringLiteral("out")));
    CompileOutput output;
    EXPECT_TRUE(m_config.parseMoxProfile(m_intermediates, &output));
    EXPECT_EQ(output.lineCycles, (QMap<int, int>{{2, 9}}));
    EXPECT_TRUE(m_config.tempFiles().isEmpty());
}

TEST(TempDirectory, EmptySettingFallsBackToSystemFolder)
{
    CompilerWisdom::setTempDirectory(QString());
    EXPECT_EQ(CompilerWisdom::tempDirectory(), QDir::tempPath());
    CompilerWisdom::setTempDirectory(QStringLiteral("/some/folder"));
    EXPECT_EQ(CompilerWisdom::tempDirectory(), QStringLiteral("/some/folder"));
    // The setting is shared by the whole program; left as it was, later tests would try to work in
    // /some/folder.
    CompilerWisdom::setTempDirectory(QString());
}

TEST(SourceFile, PrivateFolderAndExactBytes)
{
    moxtest::ScratchArea scratch;
    ASSERT_TRUE(scratch.isValid());
    CTestConfiguration config;
    QString folder;
    QString base;
    QString source;
    // The two accented letters take two bytes each in UTF-8, so writing the text in a narrower
    // encoding would show up in the byte comparison.
    const QString text = QString::fromUtf8("// \xc3\xa9t\xc3\xa9\nvoid main() {}\n");
    ASSERT_TRUE(config.writeSourceFile(text, &folder, &base, &source));

    EXPECT_TRUE(folder.startsWith(scratch.tempDir() + "/rovuzuv_"));
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_EQ(source, folder + base + ".tmp");
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else, so the mask
    // demands that neither has any access to the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(moxtest::readFile(source), text.toUtf8());
    // The folder is listed before the file inside it and without its closing slash, so whoever
    // clears the list has to take the files first.
    EXPECT_EQ(config.tempFiles(), (QStringList{QDir::cleanPath(folder), source}));

    // Nothing is left in the temporary folder once the listed entries are gone.
    QFile::remove(source);
    QDir().rmdir(folder);
    EXPECT_TRUE(scratch.leftovers().isEmpty());
}

TEST(SourceFile, UnwritableFolderFails)
{
    CTestConfiguration config;
    // Folders cannot be created under /proc, even by root, so the failure does not depend on the
    // rights of the user who runs the tests.
    CompilerWisdom::setTempDirectory(QStringLiteral("/proc/no/such/folder"));
    QString folder;
    QString base;
    QString source;
    EXPECT_FALSE(config.writeSourceFile(QStringLiteral("x"), &folder, &base, &source));
    // A failed write must list nothing, or the later clean-up would go after entries that were
    // never made.
    EXPECT_TRUE(config.tempFiles().isEmpty());
    CompilerWisdom::setTempDirectory(QString());
}

// Points the fake compiler at a record file in the scratch folder, so that a test can tell an
// answer from the cache, which leaves the number of runs as it was, from one that started the
// program.
class VersionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        // Made here and not as a plain member, because its value needs the scratch folder, which
        // is checked first.
        m_record = std::make_unique<moxtest::ScopedEnv>("MOX_FAKE_RECORD", recordFile().toLocal8Bit());
    }
    QString recordFile() const { return m_scratch.path(QStringLiteral("record.txt")); }
    int runs() const { return moxtest::recordedRuns(recordFile()).size(); }

    moxtest::ScratchArea m_scratch;
    std::unique_ptr<moxtest::ScopedEnv> m_record;
};

TEST_F(VersionTest, CachedUntilRefreshed)
{
    CTestConfiguration config(QStringLiteral("Fake cached"));
    {
        moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "Fake compiler for Tarsk, Version 1.0@7");
        EXPECT_EQ(config.getVersionStr(false), QStringLiteral("Tarsk 1.0@7"));
        EXPECT_EQ(runs(), 1);
        // The version question is a run without any arguments, recorded as an empty list.
        EXPECT_EQ(moxtest::recordedRuns(recordFile()).first(), QStringList());
    }
    moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "Fake compiler for Tarsk, Version 2.0@8");
    // The banner has changed but the program file has not, so the old answer stays and no run is
    // added. The refresh below asks again and also replaces the kept answer, which the copy then
    // reads.
    EXPECT_EQ(config.getVersionStr(false), QStringLiteral("Tarsk 1.0@7"));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(config.getVersionStr(true), QStringLiteral("Tarsk 2.0@8"));
    EXPECT_EQ(runs(), 2);

    // The cache is keyed by name, so every copy shares it.
    std::unique_ptr<ICompilerConfiguration> copy(config.getInstance());
    EXPECT_EQ(copy->getVersionStr(false), QStringLiteral("Tarsk 2.0@8"));
    EXPECT_EQ(runs(), 2);
}

TEST_F(VersionTest, AnUnknownBannerAndAMissingCompilerAreKept)
{
    moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "just some text");
    CTestConfiguration odd(QStringLiteral("Fake odd"));
    // A program that answers with text nobody can read gives "Unknown Unknown", from the
    // architecture and the version. One that gives no answer at all yields "Unknown version". The
    // odd answer is cached too: two questions, one run.
    EXPECT_EQ(odd.getVersionStr(false), QStringLiteral("Unknown Unknown"));
    EXPECT_EQ(odd.getVersionStr(false), QStringLiteral("Unknown Unknown"));
    EXPECT_EQ(runs(), 1);

    CTestConfiguration missing(QStringLiteral("Fake missing"), QStringLiteral("no_such_compiler_here"));
    EXPECT_EQ(missing.getVersionStr(false), QStringLiteral("Unknown version"));
    EXPECT_EQ(missing.getVersionStr(false), QStringLiteral("Unknown version"));
}

// A program that never answers a run without arguments: it is asked once, within the runner's
// time limit, whatever number of compiles and threads want its version meanwhile, and "Unknown
// version" is kept; a program put at its path since, and one that appears where there was none,
// is asked anew.
TEST_F(VersionTest, AQuestionWithoutAnswerIsAskedOnceUntilTheProgramChanges)
{
    // Bounds the wait for the hanging fake, which would otherwise hold up the test.
    const CCompilerSpawner::ScopedTimeLimit limit(1000);
    const QString program = m_scratch.path(QStringLiteral("hangs"));
    const QString later = m_scratch.path(QStringLiteral("later"));
    // A private copy, because the test later replaces the program at this path and must leave the
    // shared fake alone.
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", program));
    const CTestConfiguration config(QStringLiteral("Fake hanging"));
    {
        moxtest::ScopedEnv hang("MOX_FAKE_BARE_HANG", "1");
        std::vector<std::thread> askers;
        std::mutex lock;
        QStringList answers;
        for (int t = 0; t < 6; ++t)
            askers.emplace_back(
                [&]
                {
                    // The question is asked before the lock is taken, so the six threads can
                    // overlap in it; the lock guards just the list of answers.
                    const QString answer = config.versionOf(program, false);
                    const std::lock_guard<std::mutex> guard(lock);
                    answers << answer;
                });
        for (std::thread& asker : askers)
            asker.join();
        EXPECT_EQ(answers.size(), 6);
        EXPECT_EQ(answers.count(QStringLiteral("Unknown version")), 6) << answers.join('|').toStdString();
        EXPECT_EQ(config.versionOf(program, false), QStringLiteral("Unknown version"));
        EXPECT_EQ(runs(), 1);
        // Nothing exists at this path yet, so the answer comes without a run and the count stays
        // at 1.
        EXPECT_EQ(config.versionOf(later, false), QStringLiteral("Unknown version"));
        EXPECT_EQ(runs(), 1);
    }

    moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "Fake compiler for Tarsk, Version 3.0@9");
    const QString replacement = m_scratch.path(QStringLiteral("replacement"));
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", replacement));
    // QFile::copy refuses to overwrite an existing file, so the new program is copied beside the
    // old one and renamed over it. The path then leads to another file.
    ASSERT_EQ(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(program).constData()), 0);
    // No refresh is requested: the changed file alone makes the kept "Unknown version" stale and
    // brings the second run. The file that appears at the other path causes the third in the same
    // way.
    EXPECT_EQ(config.versionOf(program, false), QStringLiteral("Tarsk 3.0@9"));
    EXPECT_EQ(runs(), 2);
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", later));
    EXPECT_EQ(config.versionOf(later, false), QStringLiteral("Tarsk 3.0@9"));
    EXPECT_EQ(runs(), 3);
}
