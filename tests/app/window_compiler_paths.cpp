// "Custom Compiler" in the real main window with paths as people give them and programs as
// people change them: a relative path keeps naming the program it named when it was chosen,
// whatever folder a scene opened since makes current; and a compiler written over in place
// with its size and modification time put back (as `touch -r` does) is asked again at the
// next reload. Each compiler is a small script that runs the project's recording fake with a
// record of its own, so the test tells which program ran.

#include "CompileWatch.h"
#include "CompilerBesideProgram.h"
#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"

#include "support/CompilerTestSupport.h"

#include "app/MainWindowForm.h"
#include "dialogs/PreferencesDialog.h"
#include "panels/CTaskList.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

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

    // In Preferences: "Custom Compiler" with path typed, then OK.
    void ChooseCustomCompiler(const QString& path)
    {
        whenModal(
            [path](QWidget* w)
            {
                auto* d = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(d, nullptr);
                auto* combo = d->findChild<QComboBox*>(QStringLiteral("compilerCombo"));
                combo->setCurrentIndex(combo->count() - 1);
                d->findChild<QLineEdit*>(QStringLiteral("compilerPath"))->setText(path);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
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
    // opening asks for; the number of results.
    int EditorCompile(const QString& jex)
    {
        CCompileWatch watch;
        const qint64 before = m_window->LatestCompileRequest();
        EXPECT_TRUE(m_window->ShaderEditor()->OnOpenFile(jex));
        const bool asked =
            QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000);
        EXPECT_TRUE(asked) << "no compile";
        const qint64 id = m_window->LatestCompileRequest();
        EXPECT_TRUE(watch.WaitForEnd(id)) << "request " << id << " never ended";
        m_window->ShaderEditor()->OnCloseAllTabs(false);
        return asked ? watch.ResultsOf(id).size() : 0;
    }

    CScenePanel* m_view = nullptr;
};

const QStringList c_passed3 = {QStringLiteral("passed."), QStringLiteral("passed."),
                               QStringLiteral("passed.")};
const QStringList c_failed3 = {QStringLiteral("failed."), QStringLiteral("failed."),
                               QStringLiteral("failed.")};

// "tools/compiler" chosen while the current folder is the one the user works in; a scene opened
// from another folder that holds a "tools/compiler" of its own. The opening's check, Apply
// Shaders and the editor's compile run the program the path named when it was chosen.
// Disabled: Preferences keeps the path as typed, and it is resolved at each compile against the
// folder current then, which opening a scene changes to the scene's.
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

    ASSERT_TRUE(QDir::setCurrent(work));
    ChooseCustomCompiler(QStringLiteral("tools/compiler"));
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
    EXPECT_EQ(moxtest::recordedCompiles(chosenRecord), 2);
    EXPECT_EQ(EffectFileOutcomes(), c_passed3);

    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(chosenRecord), 4);
    EXPECT_EQ(EditorCompile(sceneFolder + QStringLiteral("/green.jex")), 2);
    EXPECT_EQ(moxtest::recordedCompiles(chosenRecord), 6);
    EXPECT_EQ(moxtest::recordedCompiles(otherRecord), 0);
}

// A custom compiler that passed the scene, written over in place by one that refuses every
// shader, of the same size, its modification time put back: the next reload (Anti-Alias, a new
// renderer) asks the new program and lists its refusals; a reload after that asks nothing.
TEST_F(WindowCompilerPathsTest, ACompilerWrittenOverInPlaceWithItsTimePutBackIsAskedAtTheNextReload)
{
    const QString compiler = home() + QStringLiteral("/My Compilers/compiler");
    const QString firstRecord = home() + QStringLiteral("/record-1");
    const QString secondRecord = home() + QStringLiteral("/record-2");
    ASSERT_NO_FATAL_FAILURE(PlaceCompiler(compiler, firstRecord));
    const QString scene = besideprogram::WriteThreeMaterialScene(home());
    ASSERT_FALSE(scene.isEmpty());
    ChooseCustomCompiler(compiler);
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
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
