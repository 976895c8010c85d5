// "Custom Compiler" in the real main window with paths as people give them and programs as
// people change them: a relative path, with arguments or not, keeps naming the program it named
// when it was chosen, whatever folder a scene opened since makes current; "~/" is the home
// folder, and a path naming no program is said at OK; a compiler that can no longer start is
// named in the editor's log and the task list; and a compiler written over in place with its
// size and modification time put back (as `touch -r` does) is asked again at the next reload. Each compiler is a small script that runs the project's recording fake with a
// record of its own, so the test tells which program ran.

#include "CompileWatch.h"
#include "CompilerBesideProgram.h"
#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"

#include "support/CompilerTestSupport.h"

#include "app/MainWindowForm.h"
#include "dialogs/PreferencesDialog.h"
#include "panels/CTaskList.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QStringList c_passed3 = {QStringLiteral("passed."), QStringLiteral("passed."),
                               QStringLiteral("passed.")};
const QStringList c_failed3 = {QStringLiteral("failed."), QStringLiteral("failed."),
                               QStringLiteral("failed.")};

class WindowCompilerPathsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        moxtest::EndWindowWork(m_window.get());
        MainWindowFixture::TearDown();
    }

    // The text of a compiler at some path that runs the fake recording into record and
    // exiting with exitCode (a refusal, with one error line, when not 0). Texts for two
    // records of one length and the two exit codes are of one length.
    QByteArray CompilerText(const QString& record, int exitCode) const
    {
        // Two names of one length.
        const QString output =
            home() + (exitCode ? QStringLiteral("/refusal.log") : QStringLiteral("/passing.log"));
        QFile log(output);
        if (log.open(QIODevice::WriteOnly) && exitCode)
            log.write("ERROR: 0:4: 'colour' : refused by the new program\n");
        return QStringLiteral(
                   "#!/bin/sh\nMOX_FAKE_RECORD='%1' MOX_FAKE_EXIT=%2 MOX_FAKE_STDOUT='%3' exec '%4' \"$@\"\n")
            .arg(record, QString::number(exitCode), output, QString::fromLocal8Bit(MOX_FAKE_COMPILER))
            .toLocal8Bit();
    }
    void PlaceCompiler(const QString& path, const QString& record, int exitCode = 0)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(moxtest::writeFile(path, CompilerText(record, exitCode), true));
    }

    // In Preferences: "Custom Compiler" with path typed, then OK; a question OK asks is answered
    // with `answer`, and a dialog left open after it is cancelled. The question, when one showed.
    SBox ChooseCustomCompiler(const QString& path, QMessageBox::StandardButton answer = QMessageBox::Save)
    {
        CNextMessageBoxAnswer question(answer);
        whenModal(
            [path](QWidget* w)
            {
                auto* d = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(d, nullptr);
                auto* combo = d->findChild<QComboBox*>(QStringLiteral("compilerCombo"));
                combo->setCurrentIndex(combo->count() - 1);
                d->findChild<QLineEdit*>(QStringLiteral("compilerPath"))->setText(path);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                if (d->isVisible())
                    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
        return question.Seen();
    }
    // A compiler at path, recording into record, chosen as "Custom Compiler", and the
    // three-material scene written into home() and opened with it.
    void OpenWithCustomCompiler(const QString& compiler, const QString& record)
    {
        ASSERT_NO_FATAL_FAILURE(PlaceCompiler(compiler, record));
        const QString scene = besideprogram::WriteThreeMaterialScene(home());
        ASSERT_FALSE(scene.isEmpty());
        ChooseCustomCompiler(compiler);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
    }
    // The compiles recorded of a command whose user's arguments are `arguments`: every run but
    // the version question, which runs the command with those arguments alone.
    static int Compiles(const QString& record, const QStringList& arguments)
    {
        const QList<QStringList> runs = moxtest::recordedRuns(record);
        return int(runs.size() - std::count(runs.begin(), runs.end(), arguments));
    }
    // The rows of the task list that hold text.
    QStringList TaskRows(const QString& text) const
    {
        QStringList rows;
        for (const TaskListItem& item : m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Items())
            if (item.description.contains(text))
                rows << item.description;
        return rows;
    }

    // The outcome each effect-file material's row of the task list gives, in order.
    QStringList EffectFileOutcomes() const
    {
        QStringList outcomes;
        for (const TaskListItem& item : m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Items())
            if (item.description.contains(QStringLiteral("using effect file")))
                outcomes << item.description.mid(item.description.lastIndexOf(QStringLiteral(" ... ")) + 5);
        return outcomes;
    }

    // Opens the scene's effect file in the editor and waits for the end of the compile its
    // opening asks for; the number of results. With `logHolds`, waits until the log dock shows
    // that text and gives what it shows in `log`, before the tab closes and empties it.
    int EditorCompile(const QString& jex, const QString& logHolds = QString(), QString* log = nullptr,
                      QList<CompileOutput>* results = nullptr)
    {
        CCompileWatch watch;
        const qint64 before = m_window->LatestCompileRequest();
        EXPECT_TRUE(m_window->ShaderEditor()->OnOpenFile(jex));
        const bool asked =
            QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000);
        EXPECT_TRUE(asked) << "no compile";
        const qint64 id = m_window->LatestCompileRequest();
        EXPECT_TRUE(watch.WaitForEnd(id)) << "request " << id << " never ended";
        if (log)
        {
            const auto shown = [this] { return m_window->LogDock()->LogView()->toPlainText(); };
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown().contains(logHolds); }, c_waitBoundMs));
            *log = shown();
        }
        m_window->ShaderEditor()->OnCloseAllTabs(false);
        if (results && asked)
            *results = watch.ResultsOf(id);
        return asked ? watch.ResultsOf(id).size() : 0;
    }
    // The compiler path Preferences shows at its next showing, which is then cancelled.
    QString ShownCompilerPath()
    {
        QString shown;
        whenModal(
            [&shown](QWidget* w)
            {
                auto* d = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(d, nullptr);
                shown = d->findChild<QLineEdit*>(QStringLiteral("compilerPath"))->text();
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
        return shown;
    }
    // A custom compiler, chosen as `typed`, at `compiler`, that ran; then deleted, replaced by
    // a folder, or left without its execute bit: the editor's log names its program with its
    // path, says why it could not start and points to Preferences, as the task list does at
    // Apply Shaders.
    void ExpectCannotStartSaidOf(const QString& compiler, const QString& typed)
    {
        const QString record = home() + QStringLiteral("/record");
        ASSERT_NO_FATAL_FAILURE(PlaceCompiler(compiler, record));
        const QString scene = besideprogram::WriteThreeMaterialScene(home());
        ASSERT_FALSE(scene.isEmpty());
        EXPECT_FALSE(ChooseCustomCompiler(typed).shown);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
        EXPECT_EQ(EffectFileOutcomes(), c_passed3);

        const QString preferences =
            QStringLiteral("Choose a compiler, or correct its path, in Tools > Preferences.");
        const struct
        {
            const char* name;
            std::function<bool()> change;
            const char* why;
        } cases[] = {
            {"deleted", [&] { return QFile::remove(compiler); }, "there is no such file"},
            {"a folder", [&] { return QDir().mkpath(compiler); }, "it is a folder"},
            {"not executable",
             [&]
             {
                 if (!QDir().rmdir(compiler))
                     return false;
                 PlaceCompiler(compiler, record);
                 return QFile::setPermissions(compiler, QFile::ReadOwner | QFile::WriteOwner);
             },
             "it is not executable"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(c.change());
            const QString said = QStringLiteral("The compiler \"%1\" could not start: %2. ")
                                     .arg(compiler, QLatin1String(c.why)) +
                                 preferences;
            QString log;
            EXPECT_EQ(EditorCompile(home() + QStringLiteral("/green.jex"), said, &log), 2);
            EXPECT_TRUE(log.contains(said)) << log.toStdString();

            m_window->Form().actionApply_Shaders->trigger();
            const QStringList rows = TaskRows(QStringLiteral("did not answer"));
            ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
            EXPECT_TRUE(rows[0].contains(QStringLiteral("'%1' did not answer (could not start: %2)")
                                             .arg(compiler, QLatin1String(c.why))))
                << rows[0].toStdString();
            EXPECT_TRUE(rows[0].endsWith(preferences)) << rows[0].toStdString();
        }
    }

    CScenePanel* m_view = nullptr;
};

// "tools/compiler", alone and with an argument, chosen while the current folder is the one the
// user works in; a scene opened from another folder that holds a "tools/compiler" of its own. The
// opening's check, Apply Shaders and the editor's compile run the program the path named when it
// was chosen, with the argument.
TEST_F(WindowCompilerPathsTest, ARelativeCustomPathRunsTheProgramItNamedWhenChosen)
{
    const QString work = home() + QStringLiteral("/work");
    const QString sceneFolder = home() + QStringLiteral("/scenes");
    const QString chosenRecord = home() + QStringLiteral("/chosen-record");
    const QString otherRecord = home() + QStringLiteral("/others-record");
    ASSERT_NO_FATAL_FAILURE(PlaceCompiler(work + QStringLiteral("/tools/compiler"), chosenRecord));
    ASSERT_NO_FATAL_FAILURE(PlaceCompiler(sceneFolder + QStringLiteral("/tools/compiler"), otherRecord));
    ASSERT_TRUE(QDir().mkpath(sceneFolder));
    const QString scene = besideprogram::WriteThreeMaterialScene(sceneFolder);
    ASSERT_FALSE(scene.isEmpty());

    const struct
    {
        const char* typed;
        QStringList arguments;
    } cases[] = {{"tools/compiler", {}}, {"tools/compiler -O2", {QStringLiteral("-O2")}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        QFile::remove(chosenRecord);
        QFile::remove(otherRecord);
        ASSERT_TRUE(QDir::setCurrent(work));
        EXPECT_FALSE(ChooseCustomCompiler(QString::fromLatin1(c.typed)).shown);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
        EXPECT_EQ(Compiles(chosenRecord, c.arguments), 2);
        EXPECT_EQ(EffectFileOutcomes(), c_passed3);

        m_window->Form().actionApply_Shaders->trigger();
        EXPECT_EQ(Compiles(chosenRecord, c.arguments), 4);
        EXPECT_EQ(EditorCompile(sceneFolder + QStringLiteral("/green.jex")), 2);
        EXPECT_EQ(Compiles(chosenRecord, c.arguments), 6);
        EXPECT_EQ(moxtest::recordedCompiles(otherRecord), 0);
        for (const QStringList& run : moxtest::recordedRuns(chosenRecord))
        {
            if (!run.isEmpty())
            {
                EXPECT_EQ(run.mid(0, c.arguments.size()), c.arguments) << run.join(' ').toStdString();
            }
        }
    }
}

// "~/bin/compiler" is the compiler in the user's home folder, as a shell takes it; a path that
// names no executable file is said at OK with the path it stands for, and Cancel there keeps the
// compiler in use.
TEST_F(WindowCompilerPathsTest, AHomeFolderPathRunsThatProgramAndOneNamingNoProgramIsSaidAtOK)
{
    const QString record = home() + QStringLiteral("/home-record");
    ASSERT_NO_FATAL_FAILURE(PlaceCompiler(home() + QStringLiteral("/bin/compiler"), record));
    const QString scene = besideprogram::WriteThreeMaterialScene(home());
    ASSERT_FALSE(scene.isEmpty());

    const QString inUse = CShaderEditController::GetController()->m_compilerPath;
    const SBox asked = ChooseCustomCompiler(QStringLiteral("~/bin/missing"), QMessageBox::Cancel);
    EXPECT_TRUE(asked.shown);
    EXPECT_TRUE(asked.text.contains(QLatin1Char('"') + home() + QStringLiteral("/bin/missing\"")))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("there is no such file"))) << asked.text.toStdString();
    EXPECT_EQ(CShaderEditController::GetController()->m_compilerPath, inUse);

    EXPECT_FALSE(ChooseCustomCompiler(QStringLiteral("~/bin/compiler")).shown);
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
    EXPECT_EQ(moxtest::recordedCompiles(record), 2);
    EXPECT_EQ(EffectFileOutcomes(), c_passed3);
    EXPECT_TRUE(TaskRows(QStringLiteral("did not answer")).isEmpty())
        << TaskRows(QStringLiteral("did not answer")).join('\n').toStdString();
    EXPECT_EQ(EditorCompile(home() + QStringLiteral("/green.jex")), 2);
    EXPECT_EQ(moxtest::recordedCompiles(record), 4);
}

// A custom compiler that can no longer start is named by its path, with why.
TEST_F(WindowCompilerPathsTest, TheEditorsLogNamesACustomCompilerThatCannotStart)
{
    const QString compiler = home() + QStringLiteral("/My Compilers/compiler");
    ASSERT_NO_FATAL_FAILURE(ExpectCannotStartSaidOf(compiler, compiler));
}

// A window made from settings an earlier version saved: "Custom Compiler" with the command
// Saved(), as it was kept then, unquoted.
class WindowSavedCommandTest : public WindowCompilerPathsTest
{
protected:
    void BeforeWindow() override
    {
        // Through the editor's controller, which reads the store once a process: the record in
        // use and the store as a start from that store has them. 0x82: the path and the selection.
        Settings::SCompiler saved;
        saved.CompilerSelection = 3;
        saved.GLSLES = Saved().toStdString();
        CShaderEditController::GetController()->SetCompilerSettings(saved, 0x82);
    }
    virtual QString Saved() const = 0;
    // The saved command's program.
    virtual QString Program() const = 0;

    // The saved command, kept by OK as it was, runs its program; once that program is gone, a
    // folder or not executable, the log and the task list name it by its path, and so does the
    // box at OK when the user adds an argument to the command, its folder gone too or not.
    void ExpectSavedCommandRunsAndIsNamed()
    {
        ASSERT_NO_FATAL_FAILURE(ExpectCannotStartSaidOf(Program(), Saved()));
        EXPECT_EQ(ShownCompilerPath(), Saved());

        ASSERT_TRUE(QDir().rmdir(Program()) || QFile::remove(Program()));
        for (const bool folderThere : {true, false})
        {
            SCOPED_TRACE(folderThere ? "folder there" : "folder gone");
            if (!folderThere)
            {
                ASSERT_TRUE(QDir().rmdir(QFileInfo(Program()).path()));
            }
            const SBox asked = ChooseCustomCompiler(Saved() + QStringLiteral(" -g"), QMessageBox::Cancel);
            EXPECT_TRUE(asked.shown);
            EXPECT_EQ(asked.text,
                      QStringLiteral("No compiler can start from \"%1\": there is no such file.").arg(Program()));
            EXPECT_EQ(ShownCompilerPath(), Saved());
        }
    }
};

// A path with blanks, as Browse gave it before.
class WindowSavedPathWithBlanksTest : public WindowSavedCommandTest
{
protected:
    QString Saved() const override { return Program(); }
    QString Program() const override { return home() + QStringLiteral("/My Compilers/compiler"); }
};

TEST_F(WindowSavedPathWithBlanksTest, AProgramGoneFromASavedPathWithBlanksIsNamedByTheWholePath)
{
    ASSERT_NO_FATAL_FAILURE(ExpectSavedCommandRunsAndIsNamed());
}

// A program in a folder whose name holds an apostrophe, with an argument.
class WindowSavedCommandWithAnApostropheTest : public WindowSavedCommandTest
{
protected:
    QString Saved() const override { return Program() + QStringLiteral(" -O2"); }
    QString Program() const override { return home() + QStringLiteral("/bob's/compiler"); }
};

TEST_F(WindowSavedCommandWithAnApostropheTest, ASavedCommandInAFolderWithAnApostropheRunsItsProgram)
{
    ASSERT_NO_FATAL_FAILURE(ExpectSavedCommandRunsAndIsNamed());
}

// "~/tools/compiler -O2": what cannot start is the program a shell would run, not the whole
// command, and that is what the log, the task list and the question at OK name, with the true
// reason.
TEST_F(WindowCompilerPathsTest, ACommandWithAnArgumentThatCannotStartIsNamedByItsProgram)
{
    const QString compiler = home() + QStringLiteral("/tools/compiler");
    ASSERT_NO_FATAL_FAILURE(ExpectCannotStartSaidOf(compiler, QStringLiteral("~/tools/compiler -O2")));

    // Left without its execute bit, then a folder: the question at OK says so of the program.
    for (const char* why : {"it is not executable", "it is a folder"})
    {
        SCOPED_TRACE(why);
        if (QLatin1String(why) == QLatin1String("it is a folder"))
        {
            ASSERT_TRUE(QFile::remove(compiler) && QDir().mkpath(compiler));
        }
        const QString inUse = CShaderEditController::GetController()->m_compilerPath;
        const SBox asked = ChooseCustomCompiler(QStringLiteral("~/tools/compiler  -O2"), QMessageBox::Cancel);
        EXPECT_TRUE(asked.shown);
        EXPECT_EQ(asked.text,
                  QStringLiteral("No compiler can start from \"%1\": %2.").arg(compiler, QLatin1String(why)));
        EXPECT_EQ(CShaderEditController::GetController()->m_compilerPath, inUse);
    }
}

// A path typed as a shell user types a name with blanks (in single or double quotes, or with
// backslashes), with an argument or not: OK asks nothing, the editor's compile and the scene's
// check run that program with the argument, and Preferences shows the path as it was typed.
TEST_F(WindowCompilerPathsTest, AQuotedPathRunsTheProgramAShellWouldRunAndIsKeptAsTyped)
{
    const QString compiler = home() + QStringLiteral("/My Compilers/compiler");
    const QString record = home() + QStringLiteral("/record");
    ASSERT_NO_FATAL_FAILURE(PlaceCompiler(compiler, record));
    const QString scene = besideprogram::WriteThreeMaterialScene(home());
    ASSERT_FALSE(scene.isEmpty());
    QString escaped = compiler;
    escaped.replace(QLatin1Char(' '), QStringLiteral("\\ "));
    const struct
    {
        QString typed;
        QStringList arguments;
    } cases[] = {
        {'\'' + compiler + '\'', {}},
        {'\'' + compiler + QStringLiteral("' -O2 'a b'"), {QStringLiteral("-O2"), QStringLiteral("a b")}},
        {'"' + compiler + QStringLiteral("\" -O2"), {QStringLiteral("-O2")}},
        {escaped + QStringLiteral(" -O2"), {QStringLiteral("-O2")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        QFile::remove(record);
        const SBox asked = ChooseCustomCompiler(c.typed);
        EXPECT_FALSE(asked.shown) << asked.text.toStdString();
        EXPECT_EQ(ShownCompilerPath(), c.typed);
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
        EXPECT_EQ(EffectFileOutcomes(), c_passed3);
        EXPECT_EQ(EditorCompile(home() + QStringLiteral("/green.jex")), 2);
        EXPECT_EQ(Compiles(record, c.arguments), 4);
        for (const QStringList& run : moxtest::recordedRuns(record))
        {
            if (!run.isEmpty())
            {
                EXPECT_EQ(run.mid(0, c.arguments.size()), c.arguments) << run.join(' ').toStdString();
            }
        }
    }
}

// A launcher whose argument chooses the compiler: the version row of the editor's compile is
// the answer of the command as it compiled, "…/sdk-run 1.2" and "…/sdk-run 1.1" each their own.
TEST_F(WindowCompilerPathsTest, TheVersionRowOfACommandIsAskedWithItsArguments)
{
    const QString launcher = home() + QStringLiteral("/sdk/sdk-run");
    const QString record = home() + QStringLiteral("/record");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/sdk")));
    ASSERT_TRUE(moxtest::writeFile(
        launcher,
        QStringLiteral("#!/bin/sh\nversion=$1\nshift\nMOX_FAKE_RECORD='%1' MOX_FAKE_BANNER=\"Launcher for Mk4. "
                       "Version $version@7\" exec '%2' \"$@\"\n")
            .arg(record, QString::fromLocal8Bit(MOX_FAKE_COMPILER))
            .toLocal8Bit(),
        true));
    ASSERT_FALSE(besideprogram::WriteThreeMaterialScene(home()).isEmpty());
    for (const char* version : {"1.2", "1.1", "1.2"})
    {
        SCOPED_TRACE(version);
        EXPECT_FALSE(ChooseCustomCompiler(launcher + QLatin1Char(' ') + QLatin1String(version)).shown);
        QList<CompileOutput> results;
        EXPECT_EQ(EditorCompile(home() + QStringLiteral("/green.jex"), QString(), nullptr, &results), 2);
        const QString row = QStringLiteral("Compiler version: Mk4 %1@7").arg(QLatin1String(version));
        for (const CompileOutput& result : results)
        {
            EXPECT_EQ(result.profileRows.value(0).first + result.profileRows.value(0).second, row);
        }
    }
    // Asked once for each command.
    const QList<QStringList> runs = moxtest::recordedRuns(record);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), QStringList()), 2);
}

// A custom compiler that passed the scene, written over in place by one that refuses every
// shader, of the same size, its modification time put back: the next reload (Anti-Alias, a new
// renderer) asks the new program and lists its refusals; a reload after that asks nothing.
TEST_F(WindowCompilerPathsTest, ACompilerWrittenOverInPlaceWithItsTimePutBackIsAskedAtTheNextReload)
{
    const QString compiler = home() + QStringLiteral("/My Compilers/compiler");
    const QString firstRecord = home() + QStringLiteral("/record-1");
    const QString secondRecord = home() + QStringLiteral("/record-2");
    ASSERT_NO_FATAL_FAILURE(OpenWithCustomCompiler(compiler, firstRecord));
    EXPECT_EQ(moxtest::recordedCompiles(firstRecord), 2);
    EXPECT_EQ(EffectFileOutcomes(), c_passed3);

    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(compiler).constData(), &before), 0);
    const QByteArray refusing = CompilerText(secondRecord, 1);
    ASSERT_EQ(refusing.size(), before.st_size);
    // Written over where it stands, as an installer that keeps the file does.
    const int fd = ::open(QFile::encodeName(compiler).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, refusing.constData(), size_t(refusing.size())), refusing.size());
    ASSERT_EQ(::close(fd), 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(compiler).constData(), times, 0), 0);

    m_window->Form().actionAnti_Alias->trigger();
    ASSERT_NE(KalmirController::GetController()->GetMainScenePanel(), nullptr);
    EXPECT_EQ(moxtest::recordedCompiles(secondRecord), 2);
    EXPECT_EQ(EffectFileOutcomes(), c_failed3);

    m_window->Form().actionAnti_Alias->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(secondRecord), 2);
    EXPECT_EQ(EffectFileOutcomes(), c_failed3);
    EXPECT_EQ(moxtest::recordedCompiles(firstRecord), 2);
}

} // namespace
