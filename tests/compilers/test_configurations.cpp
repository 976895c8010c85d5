// Command lines, output parsing and file handling of the three compiler
// configurations, against the recording fake compiler.

#include "compilers/AvailableCompilers.h"
#include "compilers/CCompilerSpawner.h"
#include "compilers/CompilerTempDirectory.h"
#include "compilers/Mk1Compiler.h"
#include "compilers/Mk1bCompiler.h"
#include "compilers/Mk2Compiler.h"

#include "support/CompilerTestSupport.h"
#include "support/FakeCompilerFixture.h"
#include "support/TestConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using moxtest::CTestHul;
using moxtest::CTestTarsk;
using moxtest::FakeCompilerTest;
using moxtest::ScopedEnv;

namespace
{

using Rows = QList<QPair<QString, QString>>;

// The fake writes this as its profile file. The two "line" entries are expected back as lineCycles
// {2: 7, 3: 1}, and the two totals as the rows of c_profRows, in that order, so the two constants
// must change together.
const QByteArray c_prof = "line: 2, count: 7\nline: 3, count: 1\nALU generated instructions = 5\n"
                          "Total consumed cycles = 8\n";
const Rows c_profRows = {{"Global ALU Instructions: ", "5"}, {"Per-line Cycle Estimate Total: ", "8"}};
// "3.50f" is expected as the text "3.50": the suffix goes but the digits are not rounded or
// reformatted. Everything from "-----" on is expected to be cut from the listing, so the figures
// must stand before that mark.
const QByteArray c_disasm =
    "0 mul r0, r1\n1 tex r2\nAverage: 3.50f cycles\nWorst: 6f cycles\n"
    "Ratio between cycles and instructions: 1.75f\n----- Constant Calculations\nc0 = 1\n";

// A request's stage and options and the arguments they should put after the
// source and output paths.
struct CommandCase
{
    const char* name;
    // The stage number passed to request(); in the tables below 1 gives "-v" and 2 gives "-f".
    int kind;
    // A missing key counts as switched off, the same as a false value.
    QHash<QString, QVariant> options;
    // Compared with all arguments from index 2 on, so the order matters and an argument too many
    // fails the case as surely as one missing.
    QStringList tail;
};

} // namespace

// Kinds 1 to 8 each give one stage flag, followed by the option flags. Each case runs a whole
// compile through the fake and then reads back what the fake recorded.
TEST_F(FakeCompilerTest, TarskCommandLinesPerStageAndOption)
{
    // "fragment_both" expects "-profile" before "-disasm" although disasm is listed first: the
    // options are a QHash, which keeps no order, so the configuration has to fix the order itself.
    // "profile_off" shows that the text "false" switches an option off just as the boolean does.
    const CommandCase cases[] = {
        {"vertex_profile", 1, {{"profile", true}}, {"-v", "-profile"}},
        {"fragment_plain", 2, {}, {"-f"}},
        {"fragment_both", 2, {{"disasm", true}, {"profile", true}}, {"-f", "-profile", "-disasm"}},
        {"profile_off", 2, {{"profile", false}, {"disasm", QStringLiteral("false")}}, {"-f"}},
        {"compute", 3, {}, {"-c"}},
        {"geometry", 4, {}, {"-g"}},
        {"tess_evaluation", 5, {}, {"-te"}},
        {"tess_control", 6, {}, {"-tc"}},
        {"ray", 7, {}, {"-rs"}},
        {"frame", 8, {}, {"-fs"}},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new configuration for each case, so options and listed files of one case cannot reach
        // the next.
        CTestTarsk config;
        const moxtest::SCompileRun run = moxtest::compileOnce(config, request(c.kind, c.options));
        // The checks below read the record of a run, which would say nothing about this case if
        // the compile had not been executed.
        ASSERT_TRUE(run.executed);
        EXPECT_EQ(run.intermediates.processResult, 0);
        EXPECT_EQ(run.intermediates.log, QStringLiteral("Process exited normally\n"));
        const QStringList args = lastRun();
        expectFileArguments(args, run.intermediates);
        // Indexes 0 and 1 are the source and output paths, checked just above; the flags start at
        // 2.
        EXPECT_EQ(args.mid(2), c.tail);
        EXPECT_EQ(moxtest::readFile(file("source-copy")), QByteArray("void main() {}\n"));
        // The files outlast the compile, so they are removed only after the last check of the
        // case.
        moxtest::removeListed(config);
    }
}

// Kinds 0 and 9 are refused by a name, the others by their number, including one below zero. Each
// message ends with a line feed, which is part of the comparison.
TEST_F(FakeCompilerTest, TarskRejectsKindsWithoutStageFlag)
{
    const KindCase cases[] = {
        {0, "This compiler cannot compile plain text shaders.\n"},
        {9, "This compiler cannot compile OpenCL kernel shaders.\n"},
        {10, "This compiler cannot compile kind 10 shaders.\n"},
        {11, "This compiler cannot compile kind 11 shaders.\n"},
        {42, "This compiler cannot compile kind 42 shaders.\n"},
        {-1, "This compiler cannot compile kind -1 shaders.\n"},
    };
    for (const KindCase& c : cases)
    {
        CTestTarsk config;
        expectRefusedKind(config, c);
    }
    // Checked once after the loop: none of the six kinds may have led to a compile with arguments.
    EXPECT_TRUE(lastRun().isEmpty());
}

TEST_F(FakeCompilerTest, TarskProfileRowsAndSuccess)
{
    // Both files have to be set up before the compile, because the fake writes them while it runs.
    fakeOutputFile("MOX_FAKE_PROF", "prof", c_prof);
    fakeOutputFile("MOX_FAKE_DISASM", "disasm", c_disasm);
    CTestTarsk config;
    // The version is fetched first so that the same text can be expected at the head of the rows
    // below.
    const QString version = config.getVersionStr(true);
    EXPECT_EQ(version, QStringLiteral("Fake 1.0@2"));

    const moxtest::SCompileRun run =
        moxtest::compileOnce(config, request(2, {{"profile", true}, {"disasm", true}}));
    EXPECT_TRUE(run.output.success);
    // Whole lists are compared, so the order is checked too: the version row, then the rows of the
    // profile file, then the figures of the disassembly.
    Rows rows{{"Compiler version: ", version}};
    rows += c_profRows;
    // "Average" in the listing becomes the "(Best)" row. These labels carry no colon, unlike those
    // of the profile rows.
    rows += Rows{{"Performance estimate (Best)", "3.50"},
                 {"Performance estimate (Worst)", "6"},
                 {"Ratio between cycles and instructions", "1.75"}};
    EXPECT_EQ(run.output.profileRows, rows);
    EXPECT_EQ(run.output.lineCycles, (QMap<int, int>{{2, 7}, {3, 1}}));
    // section() with 0, 0 keeps what stands before the first "-----". The expected text therefore
    // still ends with the line feed after "1.75f", and "c0 = 1" is gone.
    EXPECT_EQ(run.output.disassembly, QString::fromLatin1(c_disasm).section("-----", 0, 0));
    EXPECT_EQ(run.output.disassemblyTitle, QStringLiteral("Disassembly"));
    moxtest::removeListed(config);
}

// With neither profile nor disasm asked for, the version row is the only row, and the result is
// still a success although the fake was given no output files to write.
TEST_F(FakeCompilerTest, TarskWithoutOptionsReadsNoOutputFiles)
{
    CTestTarsk config;
    const moxtest::SCompileRun run = moxtest::compileOnce(config, request(1));
    EXPECT_TRUE(run.output.success);
    // An assertion, because the next line indexes the list.
    ASSERT_EQ(run.output.profileRows.size(), 1);
    EXPECT_EQ(run.output.profileRows[0].first, QStringLiteral("Compiler version: "));
    EXPECT_TRUE(run.output.lineCycles.isEmpty());
    EXPECT_TRUE(run.output.disassembly.isEmpty());
    // The disassembly path is listed whether or not it was asked for.
    EXPECT_TRUE(config.tempFiles().last().endsWith(".disasm"));
    moxtest::removeListed(config);
}

// Diagnostics reach the user through the log and the marked lines. The newer
// compiler's result is a success whenever the compiler ended with status 0; the
// older ones' whenever their profile file could be read, which the compiler
// writes only for a shader it took.
TEST_F(FakeCompilerTest, SuccessAndMarkedLinesPerGeneration)
{
    struct Case
    {
        const char* name;
        // What the fake prints; it is expected back unchanged as the log.
        QByteArray output;
        // Kept as text because it is handed to the fake in that form; it is turned into a number
        // only for the comparison.
        QByteArray exitCode;
        bool withProf;
        // The expected result for the older compilers only; for the newer one it is worked out
        // from exitCode.
        bool hulSuccess;
        // A line number combined with a flag bit: "WARNING: 0:4:" gives 4 | c_warningFlag. A
        // message without a position, such as "ERROR: internal", marks nothing.
        QSet<unsigned int> marked;
    } cases[] = {
        {"clean_profiled", "", "0", true, true, {}},
        {"clean_without_profile", "", "0", false, false, {}},
        {"warning_only", "WARNING: 0:4: unused\n", "0", true, true, {4 | CompileOutput::c_warningFlag}},
        {"error_exit_1",
         "ERROR: 0:3: 'x' : undeclared identifier\n",
         "1",
         false,
         false,
         {3 | CompileOutput::c_errorFlag}},
        {"error_lines_exit_0", "ERROR: 0:3: bad\n", "0", false, false, {3 | CompileOutput::c_errorFlag}},
        {"exit_1_no_lines", "ERROR: internal\n", "1", false, false, {}},
        // Only output that opens with these words is refused by the older
        // compilers' processing; later in the text they are ordinary words.
        {"performance_estimate_later",
         "Banner\nPerformance estimate follows\nWARNING: 0:2: w\n",
         "0",
         true,
         true,
         {2 | CompileOutput::c_warningFlag}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings stay in place from one case to the next, so each case sets all three.
        // Without the unset below, a case without a profile would inherit the file of the case
        // before it.
        fakeStdout(c.output);
        fakeExit(c.exitCode);
        if (c.withProf)
            fakeOutputFile("MOX_FAKE_PROF", "prof", c_prof);
        else
            unsetEnv("MOX_FAKE_PROF");
        forBothGenerations(
            [&](ICompilerConfiguration& config)
            {
                // The callback sees only the interface, so the cast tells it which generation it
                // was given and so which rule for success applies.
                const bool hul = dynamic_cast<CTestHul*>(&config) != nullptr;
                const moxtest::SCompileRun run =
                    moxtest::compileOnce(config, request(2, {{"profile", true}}));
                // "error_lines_exit_0" separates the two rules: the newer compiler's result is a
                // success because the status is 0, while the older one's is not because no profile
                // file was written.
                EXPECT_EQ(run.output.success, hul ? c.hulSuccess : c.exitCode == "0");
                EXPECT_EQ(run.output.markedLines, c.marked);
                EXPECT_EQ(run.output.log, QString::fromLatin1(c.output));
                EXPECT_EQ(run.output.exitCode, c.exitCode.toInt());
                // Holds for the failing cases as well: a compile that went wrong still reports at
                // least one row.
                EXPECT_FALSE(run.output.profileRows.isEmpty());
                EXPECT_EQ(run.output.lineCycles.isEmpty(), !c.withProf);
                moxtest::removeListed(config);
            });
    }
}

// Once the output opens with these words, the older compilers' processing leaves every checked
// field of the result empty, the log included.
TEST_F(FakeCompilerTest, HulOutputOpeningWithPerformanceEstimateFillsNothing)
{
    fakeStdout("Performance estimate\nERROR: 0:3: bad\nCycle count:                120\n");
    fakeOutputFile("MOX_FAKE_PROF", "prof", c_prof);
    CTestHul config;
    const moxtest::SCompileRun run = moxtest::compileOnce(config, request(1, {{"profile", true}}));
    EXPECT_FALSE(run.output.success);
    EXPECT_TRUE(run.output.profileRows.isEmpty());
    EXPECT_TRUE(run.output.log.isEmpty());
    EXPECT_TRUE(run.output.markedLines.isEmpty());
    EXPECT_TRUE(run.output.lineCycles.isEmpty());
    moxtest::removeListed(config);
}

TEST_F(FakeCompilerTest, CustomPathAndMissingFolderMessages)
{
    // The blanks in the folder name are the point: an unquoted path with blanks must be told apart
    // from a program followed by arguments.
    const QString blanks = m_scratch.path(QStringLiteral("dir with blanks"));
    QDir().mkpath(blanks);
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", blanks + "/fake"));
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", blanks + "/not executable"));
    // Read and write permission but no execute permission, so the file exists and still cannot be
    // started.
    ASSERT_TRUE(QFile::setPermissions(blanks + "/not executable", QFile::ReadOwner | QFile::WriteOwner));
    // A program that cannot start is named with its path, why, and where another is chosen.
    const auto cannotStart = [](const QString& program, const char* why)
    {
        // Both values go in through one arg call, so a percent sign with a digit in the path is
        // not taken for a place marker.
        return QStringLiteral("Process failed to execute\nThe compiler \"%1\" could not start: %2. Choose a "
                              "compiler, or correct its path, in Tools > Preferences.\n")
            .arg(program, QLatin1String(why));
    };
    // There are three outcomes. Empty text is refused, with executed false. A program that cannot
    // start counts as executed, with processResult 1. A program that ran gives processResult 0. An
    // invalid variant behaves as if no custom path were given, unlike empty text.
    struct Case
    {
        const char* name;
        QVariant customPath;
        bool executed;
        int processResult;
        QString log;
        // The arguments the fake was given before the source, when it ran.
        QStringList leading;
    } cases[] = {
        {"empty_text", QString(""), false, 0, "No path to execute", {}},
        {"invalid_variant", QVariant(), true, 0, "Process exited normally\n", {}},
        {"unquoted_blanks_one_program", blanks + "/fake", true, 0, "Process exited normally\n", {}},
        {"quoted_blanks", "\"" + blanks + "/fake\"", true, 0, "Process exited normally\n", {}},
        {"quoted_blanks_with_arguments", "\"" + blanks + "/fake\" -x \"a b\"", true, 0,
         "Process exited normally\n", {"-x", "a b"}},
        // An unquoted path with blanks whose program is gone is named whole, as the user knows it.
        {"missing_with_blanks", blanks + "/missing", true, 1,
         cannotStart(blanks + "/missing", "there is no such file"), {}},
        {"folder", blanks, true, 1, cannotStart(blanks, "it is a folder"), {}},
        {"not_executable", blanks + "/not executable", true, 1,
         cannotStart(blanks + "/not executable", "it is not executable"), {}},
        // A command that cannot start is named by the program a shell would run, with why.
        {"quoted_missing_with_arguments", "\"" + blanks + "/missing\" -x", true, 1,
         cannotStart(blanks + "/missing", "there is no such file"), {}},
        {"not_executable_with_arguments", "'" + blanks + "/not executable' -O2", true, 1,
         cannotStart(blanks + "/not executable", "it is not executable"), {}},
        {"folder_with_arguments", "'" + blanks + "' -O2", true, 1, cannotStart(blanks, "it is a folder"), {}},
        {"single_quoted_with_arguments", "'" + blanks + "/fake' -x 'a b'", true, 0, "Process exited normally\n",
         {"-x", "a b"}},
        {"escaped_blanks", QString(blanks + "/fake").replace(' ', "\\ ") + " -x", true, 0,
         "Process exited normally\n", {"-x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        forBothGenerations(
            [&](ICompilerConfiguration& config)
            {
                // The record of an earlier case must go first, or lastRun() could return its
                // arguments for a program that never started.
                QFile::remove(file("record"));
                CompileIntermediates intermediates;
                // Calls executeCompile directly because only the start of the program and its log
                // matter here; the output is not processed.
                EXPECT_EQ(config.executeCompile(request(1, {{"customPath", c.customPath}}), &intermediates),
                          c.executed);
                EXPECT_EQ(intermediates.processResult, c.processResult);
                EXPECT_EQ(intermediates.log, c.log);
                // Only a program that ran has recorded arguments to compare.
                if (c.executed && c.processResult == 0)
                {
                    // The custom command's own arguments come before the source path. For
                    // '"…/fake" -x "a b"' the first two recorded are "-x" and "a b", with the
                    // quotes gone and the blank kept.
                    EXPECT_EQ(lastRun().mid(0, c.leading.size()), c.leading);
                }
                moxtest::removeListed(config);
            });
    }

    // A temporary folder that cannot be written to: both generations say so.
    CompilerWisdom::setTempDirectory(m_scratch.path(QStringLiteral("no/such/folder")));
    forBothGenerations(
        [&](ICompilerConfiguration& config)
        {
            CompileIntermediates intermediates;
            // The failure comes before any program starts, and the list of files stays empty, so
            // there is nothing to remove.
            EXPECT_FALSE(config.executeCompile(request(1), &intermediates));
            EXPECT_EQ(intermediates.log, QStringLiteral("Failed to create temporary file for compile"));
            EXPECT_TRUE(config.tempFiles().isEmpty());
        });
    // The folder setting outlives the configurations used here. Left as it is, it would make later
    // compiles in this process fail as well.
    CompilerWisdom::setTempDirectory(QString());
}

// The version row of a compile names the program that compiled: the custom program's own
// banner, asked of it once, never the entry's executable beside the program; a compile with the
// entry's executable names that one. A custom program that never answers the question costs its
// time limit once and reads "Unknown version" until another program is put at its path.
TEST_F(FakeCompilerTest, TheVersionRowNamesTheProgramThatCompiled)
{
    // Bounds the wait for the program that hangs further down. It stays in force until the test
    // ends.
    const CCompilerSpawner::ScopedTimeLimit limit(2000);
    const QString custom = m_scratch.path(QStringLiteral("My Compilers/custom"));
    // A record of its own shows which of the two programs was asked or run, which one shared
    // record could not.
    const QString customRecord = file("custom-record");
    // A program of its own file (renamed into place), recording apart from the fake beside the
    // program; `more` adds to its settings.
    const auto placeCustom = [&](const QByteArray& more)
    {
        // The exec replaces the shell with the fake, and "$@" passes the arguments on unchanged,
        // so the record shows exactly what the configuration sent. MOX_FAKE_BARE_HANG is exported
        // in every variant, but exporting a name that has no value does not set it.
        const QByteArray text = "#!/bin/sh\nMOX_FAKE_RECORD='" + customRecord.toLocal8Bit() +
                                "'\nMOX_FAKE_BANNER='Custom compiler for Custom, Version 9.9@99'\n" + more +
                                "export MOX_FAKE_RECORD MOX_FAKE_BANNER MOX_FAKE_BARE_HANG\nexec '" +
                                (moxtest::binDir() + "/mox_fake_compiler").toLocal8Bit() + "' \"$@\"\n";
        QDir().mkpath(QFileInfo(custom).absolutePath());
        // Renaming puts a different file at the path in one step instead of rewriting the old one.
        // The checks below rely on the configurations noticing that another program is there. If
        // the write fails, the rename is not tried.
        return moxtest::writeFile(custom + ".new", text, true) &&
               std::rename(QFile::encodeName(custom + ".new").constData(), QFile::encodeName(custom).constData()) == 0;
    };
    // The version question is a run without arguments, so counting the empty argument lists counts
    // the questions.
    const auto bareRuns = [](const QString& record)
    {
        const QList<QStringList> runs = moxtest::recordedRuns(record);
        return int(std::count(runs.begin(), runs.end(), QStringList()));
    };
    const auto versionRow = [](const moxtest::SCompileRun& run)
    {
        // value(0) gives an empty pair when there are no rows, so a missing version row fails the
        // check instead of reading past the end of the list.
        EXPECT_EQ(run.output.profileRows.value(0).first, QStringLiteral("Compiler version: "));
        return run.output.profileRows.value(0).second;
    };

    ASSERT_TRUE(placeCustom(QByteArray()));
    forBothGenerations(
        [&](ICompilerConfiguration& config)
        {
            // The second compile shows that the answer is kept: the row must read the same without
            // another question.
            for (int compile = 0; compile < 2; ++compile)
            {
                const moxtest::SCompileRun run = moxtest::compileOnce(config, request(1, {{"customPath", custom}}));
                EXPECT_EQ(versionRow(run), QStringLiteral("Custom 9.9@99"));
                moxtest::removeListed(config);
            }
        });
    // Two configurations with two compiles each make 4 compiles but only 2 questions.
    EXPECT_EQ(moxtest::recordedCompiles(customRecord), 4);
    EXPECT_EQ(bareRuns(customRecord), 2) << "once for each configuration";
    EXPECT_EQ(bareRuns(file("record")), 0) << "the program beside was asked";

    forBothGenerations(
        [&](ICompilerConfiguration& config)
        {
            // Without a custom path the row must go back to the program beside, even though the
            // custom program's answer is already known.
            EXPECT_EQ(versionRow(moxtest::compileOnce(config, request(1))), QStringLiteral("Fake 1.0@2"));
            moxtest::removeListed(config);
        });

    // Only the run without arguments hangs, so the compiles themselves still end with status 0.
    ASSERT_TRUE(placeCustom("MOX_FAKE_BARE_HANG=1\n"));
    // One configuration is kept for all the compiles that follow, because the counts below depend
    // on what it remembers.
    CTestTarsk tarsk;
    for (int compile = 0; compile < 3; ++compile)
    {
        const moxtest::SCompileRun run = moxtest::compileOnce(tarsk, request(1, {{"customPath", custom}}));
        EXPECT_EQ(run.intermediates.processResult, 0);
        EXPECT_EQ(versionRow(run), QStringLiteral("Unknown version"));
        moxtest::removeListed(tarsk);
    }
    // Two questions from before and one more for the three compiles. The failed answer is
    // remembered too, so the time limit is not paid at every compile.
    EXPECT_EQ(bareRuns(customRecord), 3);
    ASSERT_TRUE(placeCustom(QByteArray()));
    EXPECT_EQ(versionRow(moxtest::compileOnce(tarsk, request(1, {{"customPath", custom}}))),
              QStringLiteral("Custom 9.9@99"));
    moxtest::removeListed(tarsk);
    // The replaced program is asked once more, 3 + 1 = 4, and its banner takes the place of
    // "Unknown version".
    EXPECT_EQ(bareRuns(customRecord), 4);
}

// A launcher whose argument chooses the compiler that runs: the version row of a compile is the
// answer of the command as it compiled, arguments and all, asked once for each command however it
// is quoted, and asked again once another program is at the launcher's path.
TEST_F(FakeCompilerTest, TheVersionRowAsksTheCommandWithItsArguments)
{
    const QString launcher = m_scratch.path(QStringLiteral("sdk/sdk-run"));
    const QString launcherRecord = file("launcher-record");
    const auto placeLauncher = [&](const QByteArray& build)
    {
        // The shift takes the version off the arguments, so the question "sdk-run 1.2" reaches the
        // fake with none and is recorded as an empty list. The banner then reads "Launcher for
        // Mk4. Version 1.2@7", which is expected as "Mk4 1.2@7".
        const QByteArray text = "#!/bin/sh\nversion=$1\nshift\nMOX_FAKE_RECORD='" + launcherRecord.toLocal8Bit() +
                                "' MOX_FAKE_BANNER=\"Launcher for Mk4. Version $version@" + build +
                                "\" exec '" + (moxtest::binDir() + "/mox_fake_compiler").toLocal8Bit() + "' \"$@\"\n";
        QDir().mkpath(QFileInfo(launcher).absolutePath());
        // The build number after "@" differs between the two launchers, so a row shows whether its
        // answer came from the old one or the new one.
        return moxtest::writeFile(launcher + ".new", text, true) &&
               std::rename(QFile::encodeName(launcher + ".new").constData(),
                           QFile::encodeName(launcher).constData()) == 0;
    };
    const auto questions = [&]
    {
        const QList<QStringList> runs = moxtest::recordedRuns(launcherRecord);
        return int(std::count(runs.begin(), runs.end(), QStringList()));
    };
    CTestTarsk tarsk;
    const auto versionRow = [&](const QString& command)
    {
        const moxtest::SCompileRun run = moxtest::compileOnce(tarsk, request(1, {{"customPath", command}}));
        // The files can go before the checks, since the run holds all that is compared.
        moxtest::removeListed(tarsk);
        EXPECT_EQ(run.intermediates.processResult, 0) << run.intermediates.log.toStdString();
        // Label and value are joined so that one comparison covers both.
        return run.output.profileRows.value(0).first + run.output.profileRows.value(0).second;
    };

    ASSERT_TRUE(placeLauncher("7"));
    // The count rises to 1 and 2 for the first two commands and then stays. The third row shows
    // that asking about 1.1 did not displace the answer for 1.2. The fourth spells the 1.1 command
    // with quotes and two blanks and must still be recognised as the same command.
    const struct
    {
        QString command;
        const char* row;
        int questions; // asked of the launcher so far
    } compiles[] = {
        {launcher + " 1.2", "Compiler version: Mk4 1.2@7", 1},
        {launcher + " 1.1", "Compiler version: Mk4 1.1@7", 2},
        {launcher + " 1.2", "Compiler version: Mk4 1.2@7", 2},
        {"'" + launcher + "'  \"1.1\"", "Compiler version: Mk4 1.1@7", 2},
        {launcher + " 1.1", "Compiler version: Mk4 1.1@7", 2},
    };
    for (const auto& c : compiles)
    {
        SCOPED_TRACE(c.command.toStdString());
        EXPECT_EQ(versionRow(c.command), QString::fromLatin1(c.row));
        EXPECT_EQ(questions(), c.questions);
    }
    // Five compiles against two questions: each compile really ran, and only the question was
    // spared.
    EXPECT_EQ(moxtest::recordedCompiles(launcherRecord), 5);

    // Another launcher at the path: each command is asked anew, once.
    ASSERT_TRUE(placeLauncher("8"));
    EXPECT_EQ(versionRow(launcher + " 1.2"), QStringLiteral("Compiler version: Mk4 1.2@8"));
    EXPECT_EQ(versionRow(launcher + " 1.1"), QStringLiteral("Compiler version: Mk4 1.1@8"));
    EXPECT_EQ(versionRow(launcher + " 1.2"), QStringLiteral("Compiler version: Mk4 1.2@8"));
    // The new launcher adds one question for each of the two commands, 2 + 2 = 4. The last compile
    // with 1.2 adds none.
    EXPECT_EQ(questions(), 4);
}

// A process that started and then crashed counts as executed. The failure shows in processResult
// and the log, and success stays false.
TEST_F(FakeCompilerTest, RunnerFailuresSkipProcessing)
{
    setEnv("MOX_FAKE_CRASH", "1");
    CTestTarsk config;
    const moxtest::SCompileRun run = moxtest::compileOnce(config, request(1));
    EXPECT_TRUE(run.executed);
    EXPECT_EQ(run.intermediates.processResult, 1);
    EXPECT_EQ(run.intermediates.log, QStringLiteral("Compiler process crashed with unknown error\n"));
    EXPECT_FALSE(run.output.success);
    moxtest::removeListed(config);
}

// Calls parseDisassembly directly on files written by hand, so each text can be tried without a
// compile.
TEST_F(FakeCompilerTest, TarskDisassemblyVariants)
{
    // A figure that is absent still gives its row, with an empty value, but a ratio of "inf" or
    // "nan" gives no ratio row at all. In "nul_cuts_text" reading ends at the zero byte, so
    // "Average: 4f" after it is lost and the best figure is empty. That byte is added separately
    // because a QByteArray made from a plain literal would end there.
    struct Case
    {
        const char* name;
        QByteArray text;
        QString disassembly;
        Rows rows;
    } cases[] = {
        {"no_constant_section",
         "listing\nAverage: 2f\nWorst: 3\n",
         "listing\nAverage: 2f\nWorst: 3\n",
         {{"Performance estimate (Best)", "2"},
          {"Performance estimate (Worst)", "3"},
          {"Ratio between cycles and instructions", ""}}},
        {"ratio_inf",
         "Ratio between cycles and instructions: inff\nAverage: 1f\nWorst: 1f\n-- Constant Calculations",
         "Ratio between cycles and instructions: inff\nAverage: 1f\nWorst: 1f\n",
         {{"Performance estimate (Best)", "1"}, {"Performance estimate (Worst)", "1"}}},
        {"ratio_nan",
         "Ratio between cycles and instructions: -nan(ind)f\n",
         "Ratio between cycles and instructions: -nan(ind)f\n",
         {{"Performance estimate (Best)", ""}, {"Performance estimate (Worst)", ""}}},
        {"nul_cuts_text",
         QByteArray("Worst: 9f\n") + QByteArray(1, '\0') + "Average: 4f\n",
         "Worst: 9f\n",
         {{"Performance estimate (Best)", ""},
          {"Performance estimate (Worst)", "9"},
          {"Ratio between cycles and instructions", ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The slash at the end is needed: the folder, the base name and ".disasm" are joined with
        // nothing between them.
        const QString folder = m_scratch.path(QStringLiteral("d/"));
        QDir().mkpath(folder);
        ASSERT_TRUE(moxtest::writeFile(folder + "b.disasm", c.text));
        CTestTarsk config;
        // No request is passed here, so the option is set on the configuration itself.
        config.setOptionValues({{"disasm", true}});
        CompileIntermediates intermediates;
        intermediates.tempDirectory = folder;
        intermediates.tempBaseName = QStringLiteral("b");
        CompileOutput output;
        EXPECT_TRUE(config.parseDisassembly(intermediates, &output));
        EXPECT_EQ(output.disassembly, c.disassembly);
        EXPECT_EQ(output.profileRows, c.rows);
        // Parsing lists the file it read, exactly once, so that it can be removed later.
        EXPECT_EQ(config.tempFiles(), QStringList{folder + "b.disasm"});
    }

    CTestTarsk config;
    config.setOptionValues({{"disasm", true}});
    CompileIntermediates intermediates;
    // This folder is not created, so there is no file to read. The call returns false and puts a
    // message where the listing would be, but the title is still set.
    intermediates.tempDirectory = m_scratch.path(QStringLiteral("empty/"));
    intermediates.tempBaseName = QStringLiteral("b");
    CompileOutput output;
    EXPECT_FALSE(config.parseDisassembly(intermediates, &output));
    EXPECT_EQ(output.disassembly, QStringLiteral("No disassembly available"));
    EXPECT_EQ(output.disassemblyTitle, QStringLiteral("Disassembly"));
    EXPECT_TRUE(output.profileRows.isEmpty());
}

TEST_F(FakeCompilerTest, HulCommandLinesAndKinds)
{
    // "disasm" is dropped without a message instead of failing the compile. The option key
    // "perfSim" becomes "-perfsim" in lower case and comes after "-profile".
    const CommandCase cases[] = {
        {"fragment_profile", 2, {{"profile", true}}, {"-f", "-profile"}},
        {"vertex_plain", 1, {}, {"-v"}},
        {"both", 1, {{"perfSim", true}, {"profile", true}}, {"-v", "-profile", "-perfsim"}},
        {"disasm_ignored", 2, {{"disasm", true}}, {"-f"}},
    };
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestHul config;
        const moxtest::SCompileRun run = moxtest::compileOnce(config, request(c.kind, c.options));
        ASSERT_TRUE(run.executed);
        const QStringList args = lastRun();
        expectFileArguments(args, run.intermediates);
        EXPECT_EQ(args.mid(2), c.tail);
        moxtest::removeListed(config);
    }
    // Kinds the older compilers cannot take end with a message, never an empty log.
    const KindCase refused[] = {
        {0, "This compiler cannot compile plain text shaders.\n"},
        {3, "This compiler cannot compile compute shaders.\n"},
        {4, "This compiler cannot compile geometry shaders.\n"},
        {10, "This compiler cannot compile kind 10 shaders.\n"},
    };
    // Kinds 3 and 4, which the newer compiler takes with "-c" and "-g", are refused here.
    for (const KindCase& c : refused)
    {
        CTestHul config;
        expectRefusedKind(config, c);
    }
}

TEST_F(FakeCompilerTest, HulFiguresAndRowOrder)
{
    // In each line of these three texts the value starts right after the 28th character, and the
    // blanks up to it are part of what is recognised. "wrong_spacing" holds two of the same labels
    // with fewer blanks and yields no figures.
    const QByteArray plain = "Cycle count:                120\n";
    const QByteArray averageWorst = "Average cycle count:        80\nWorst   cycle count:        130\n";
    const QByteArray others = "Temporary registers used:   4\nPrimary attributes used:    2\n"
                              "Non-dependent texture reads:3\n";
    // In "plain_wins" the plain count of 120 is used and the average and worst counts are dropped.
    // Without a plain count, the average takes the same "Emulated Cycles: " label and the worst
    // gets a row of its own.
    struct Case
    {
        const char* name;
        QByteArray output;
        bool withProf;
        Rows figures;
    } cases[] = {
        {"plain_wins", plain + averageWorst, false, {{"Emulated Cycles: ", "120"}}},
        {"average_and_worst",
         averageWorst + others,
         true,
         {{"Emulated Cycles: ", "80"},
          {"Emulated Cycles (Worst Case):", "130"},
          {"Temporary Registers Used:", "4"},
          {"Primary Attributes Used:", "2"},
          {"Non-Dependent Texture Loads:", "3"}}},
        {"wrong_spacing", "Cycle count: 120\nTemporary registers used: 4\n", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fakeStdout(c.output);
        if (c.withProf)
            fakeOutputFile("MOX_FAKE_PROF", "prof", c_prof);
        else
            unsetEnv("MOX_FAKE_PROF");
        CTestHul config;
        const moxtest::SCompileRun run = moxtest::compileOnce(config, request(2, {{"profile", c.withProf}}));
        // Without a profile file the figures are still read, but the result
        // is no success.
        EXPECT_EQ(run.output.success, c.withProf)
            << run.output.log.toStdString() << run.intermediates.log.toStdString();
        // The figures read from the output stand between the version row and the profile rows.
        // "average_and_worst" thus expects 1 + 5 + 2 = 8 rows.
        Rows rows{{"Compiler version: ", config.getVersionStr(false)}};
        rows += c.figures;
        if (c.withProf)
            rows += c_profRows;
        EXPECT_EQ(run.output.profileRows, rows);
        EXPECT_EQ(run.output.lineCycles.isEmpty(), !c.withProf);
        EXPECT_EQ(run.output.log, QString::fromLatin1(c.output));
        moxtest::removeListed(config);
    }
}

TEST(ConfigurationSet, FixedEntriesAndTheirTexts)
{
    const auto& list = CompilerWisdom::availableCompilers();
    // An assertion, because the loop and the casts below index three entries.
    ASSERT_EQ(list.size(), 3);
    struct Case
    {
        const char* name;
        const char* executable;
        const char* description;
        QList<CompilerWisdom::ShaderStage> stages;
        // The option keys in the order the entry gives them; the order is compared as well.
        QStringList keys;
    } cases[] = {
        {"Talvora Mk1",
         "ESSLCompiler_Mk1",
         "Talvora Mk1, HUL architecture compiler.\nCapable of compiling OpenGL ES2 shaders.",
         {CompilerWisdom::Vertex, CompilerWisdom::Fragment},
         {"version", "profile", "perfSim", "customPath"}},
        {"Talvora Mk1b",
         "ESSLCompiler_Mk1b",
         "Talvora Mk1b, HUL architecture compiler.\nCapable of compiling OpenGL ES2 shaders.",
         {CompilerWisdom::Vertex, CompilerWisdom::Fragment},
         {"version", "profile", "perfSim", "customPath"}},
        {"Talvora Tarsk",
         "ESSLCompiler_Tarsk",
         "Talvora Tarsk architecture compiler. This includes:\n    Talvora Mk2\n    Talvora Mk2b\n    "
         "Talvora Mk3a\n"
         "    Talvora Mk3b\n    Talvora Mk3c\n    Talvora Mk4a\n\nCompatible with ES2, ES3, and ES3.1 "
         "shaders.\n\n"
         "Disassembly output option available.",
         {CompilerWisdom::Vertex, CompilerWisdom::Fragment, CompilerWisdom::Compute, CompilerWisdom::Geometry,
          CompilerWisdom::TessEvaluation, CompilerWisdom::TessControl},
         {"version", "profile", "disasm", "customPath"}},
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const ICompilerConfiguration* entry = list[i];
        EXPECT_EQ(entry->getName(), QString::fromLatin1(cases[i].name));
        EXPECT_EQ(entry->getExecutable(), QString::fromLatin1(cases[i].executable));
        EXPECT_EQ(entry->getDescriptionStr(), QString::fromLatin1(cases[i].description));
        EXPECT_EQ(entry->getStages(), cases[i].stages);
        QStringList keys;
        QList<qint32> kinds;
        for (const CCompilerOption& option : entry->getOptions())
        {
            keys.append(option.key);
            kinds.append(option.kind);
            EXPECT_TRUE(option.choices.isEmpty());
        }
        EXPECT_EQ(keys, cases[i].keys);
        // All three entries share this pattern even though their third key differs, "perfSim" or
        // "disasm": the version has kind 2, the two switches 0 and the custom path 3.
        EXPECT_EQ(kinds, (QList<qint32>{2, 0, 0, 3}));
        // The path is given in double quotes, so the closing quote follows the program's name.
        EXPECT_TRUE(entry->getExecutablePath().endsWith(QString::fromLatin1(cases[i].executable) + "\""));
    }
    // Such a cast also succeeds for a derived class, so it is the names checked above that tell
    // the entries apart.
    EXPECT_NE(dynamic_cast<const Mk1Compiler*>(list[0]), nullptr);
    EXPECT_NE(dynamic_cast<const Mk1bCompiler*>(list[1]), nullptr);
    EXPECT_NE(dynamic_cast<const Mk2Compiler*>(list[2]), nullptr);
}

TEST(ConfigurationSet, CopiesAreIndependent)
{
    for (const ICompilerConfiguration* entry : CompilerWisdom::availableCompilers())
    {
        // The caller owns what getInstance returns, so each copy is held by a pointer that deletes
        // it.
        std::unique_ptr<ICompilerConfiguration> a(entry->getInstance());
        std::unique_ptr<ICompilerConfiguration> b(entry->getInstance());
        ASSERT_NE(a.get(), b.get());
        // Applied to the objects rather than the pointers, typeid compares their actual classes,
        // so a copy of a base type would fail.
        EXPECT_EQ(typeid(*a), typeid(*entry));
        EXPECT_EQ(a->getName(), entry->getName());
        // One copy is destroyed before the other is read, which would show if the second relied on
        // the first.
        a.reset();
        EXPECT_EQ(b->getName(), entry->getName());
    }
    EXPECT_EQ(CompilerWisdom::availableCompilers().size(), 3);
}

TEST_F(FakeCompilerTest, CompilesWhateverTheTemporaryAndProgramFoldersHold)
{
    // A double quote, a line feed and blanks: texts a command line would split.
    const QString odd = QStringLiteral("we \"ird\"\nfolder");
    // Used twice: in this process with an odd temporary folder, and in the copy started below,
    // whose program folder is the odd one.
    auto compileWithBoth = [this]()
    {
        forBothGenerations(
            [&](ICompilerConfiguration& config)
            {
                const moxtest::SCompileRun run =
                    moxtest::compileOnce(config, request(2, {{"profile", true}}));
                EXPECT_TRUE(run.executed);
                EXPECT_EQ(run.intermediates.processResult, 0);
                EXPECT_EQ(run.intermediates.log, QStringLiteral("Process exited normally\n"));
                const QStringList args = lastRun();
                // An assertion inside the callback leaves only the callback, so the other
                // configuration is still tried.
                ASSERT_GE(args.size(), 2);
                // The whole path must arrive as one argument, with its quote, line feed and blanks
                // intact.
                EXPECT_EQ(args[0], run.intermediates.tempDirectory + run.intermediates.tempBaseName + ".tmp");
                EXPECT_EQ(args.mid(2), (QStringList{"-f", "-profile"}));
                EXPECT_EQ(moxtest::readFile(file("source-copy")), QByteArray("void main() {}\n"));
                EXPECT_EQ(run.output.profileRows.value(0).second, QStringLiteral("Fake 1.0@2"));
                moxtest::removeListed(config);
            });
    };
    // The variable marks the copy. Returning here keeps the copy from making and starting a
    // further copy of itself.
    if (qEnvironmentVariableIsSet("MOX_TEST_PROGRAM_COPY"))
    {
        // The copy of this program started below, beside its own fake compiler.
        compileWithBoth();
        return;
    }

    const QString temp = m_scratch.path(odd + "/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    CompilerWisdom::setTempDirectory(temp);
    compileWithBoth();
    CompilerWisdom::setTempDirectory(QString());
    // Shows that the configurations listed every file they left in the folder, since only listed
    // files were removed.
    EXPECT_TRUE(QDir(temp).isEmpty());

    // The program's folder: this test once more, in a copy of the program.
    const QString bin = m_scratch.path(odd + "/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // On Linux this link leads to the running program's own file. The fake is copied beside it
    // because the compiler is looked for in the program's folder.
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), bin + "/copy"));
    ASSERT_TRUE(QFile::copy(moxtest::binDir() + "/mox_fake_compiler", bin + "/mox_fake_compiler"));
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MOX_TEST_PROGRAM_COPY"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    // With both streams merged, the report holds whatever the copy printed, for the messages
    // below.
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // Program and arguments are passed separately, so the odd folder name is not split. The filter
    // repeats this test's name and must be changed along with it.
    copy.start(bin + "/copy",
               {QStringLiteral(
                   "--gtest_filter=FakeCompilerTest.CompilesWhateverTheTemporaryAndProgramFoldersHold")});
    // The limit is in milliseconds, so the copy has two minutes.
    ASSERT_TRUE(copy.waitForFinished(120000));
    const QString report = QString::fromUtf8(copy.readAll());
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0) << report.toStdString();
    // The exit code alone is not enough: a filter that matches no test can also end with 0. This
    // line requires that one test really ran and passed.
    EXPECT_TRUE(report.contains("[  PASSED  ] 1 test")) << report.toStdString();
    QDir(m_scratch.path(odd)).removeRecursively();
}
