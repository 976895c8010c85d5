// Scene changes in the real main window while the selected compiler never answers. The program
// looks for its compilers beside itself, so the test runs itself again from a folder where the
// compilers' recording fake stands in for the selected compiler, and checks that run's end.
// Opening the scene waits for the compiler once and lists every material as not checked;
// Delete Material, Add Material with a texture in place of an effect and Anti-Alias (a new
// renderer) then start no compiler and list the materials as not checked again; Apply Shaders
// asks it again. With a compiler that answers slowly, a check asks it once per distinct shader
// text whatever number of materials share the file, and the scene changes after it ask it
// nothing; Apply Shaders asks the compiler chosen since in Preferences, "Custom Compiler" too.

#include "../dialogs/support/CancelWays.h"
#include "CompileWatch.h"
#include "CompilerBesideProgram.h"
#include "WindowTestSupport.h"
#include "WindowWorkEnd.h"

#include "support/CompilerTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "compilers/CCompilerSpawner.h"
#include "dialogs/AddMaterialDialog.h"
#include "dialogs/MaterialPropertiesDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "panels/CTaskList.h"
#include "prefs/MOXPreferences.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace
{
// Set in the run beside the fake.
const char c_besideFake[] = "MOX_TEST_BESIDE_FAKE_COMPILER";
// Set there too: the home() of the test that started the run, shared by its runs.
const char c_shared[] = "MOX_TEST_SHARED";
// Set in a run that is one phase of a test of several runs.
const char c_phase[] = "MOX_TEST_PHASE";
// The opening and Apply Shaders wait for the compiler once each, this long.
constexpr int c_shortLimitMs = 5000;
// The limit while the scene changes run: one that waited for the compiler would be
// unmistakable, and the compiler would record its start long before it was killed.
constexpr int c_longLimitMs = 60000;
// Only stops a run that never ends; one that waited at each change ends well before it.
constexpr int c_runBoundMs = 280000;

class WindowUncheckedShadersTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        stopModalWatchers();
        moxtest::EndWindowWork(m_window.get());
        MainWindowFixture::TearDown();
    }

    // Runs this test again from home()/bin, where the recording fake takes the selected
    // compiler's name, and waits for that run's end; its output is shown. Each run has a HOME
    // of its own below home(). A run given a phase (MOX_TEST_PHASE, with home() as
    // MOX_TEST_SHARED) is one that ends killed, without the program's exit, once it has said
    // "[ PHASE DONE ] <phase>".
    void RunBesideTheFake(const QString& phase = QString())
    {
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString bin = home() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString compilerName = QString::fromLatin1(besideprogram::c_selectedCompiler);
        // A test of two runs places them at its first.
        ASSERT_TRUE(QFileInfo::exists(bin + QLatin1Char('/') + QFileInfo(self).fileName()) ||
                    besideprogram::PlaceProgram(self, bin, QFileInfo(self).fileName()));
        ASSERT_TRUE(QFileInfo::exists(bin + QLatin1Char('/') + compilerName) ||
                    besideprogram::PlaceProgram(QString::fromLocal8Bit(MOX_FAKE_COMPILER), bin, compilerName));
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(c_besideFake), QStringLiteral("1"));
        env.insert(QString::fromLatin1(c_shared), home());
        if (!phase.isEmpty())
            env.insert(QString::fromLatin1(c_phase), phase);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(bin + QLatin1Char('/') + QFileInfo(self).fileName(),
                  {QStringLiteral("--gtest_filter=%1.%2")
                       .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
        const bool ended = run.waitForFinished(c_runBoundMs);
        if (!ended)
        {
            run.kill();
            run.waitForFinished(5000);
        }
        const QString output = QString::fromLocal8Bit(run.readAll());
        std::cout << output.toStdString();
        ASSERT_TRUE(ended) << "the run beside the fake did not end";
        if (!phase.isEmpty())
        {
            EXPECT_EQ(run.exitStatus(), QProcess::CrashExit) << "the run was to end killed";
            EXPECT_TRUE(output.contains(QStringLiteral("[ PHASE DONE ] ") + phase)) << "the phase did not end";
            EXPECT_FALSE(output.contains(QLatin1String("Failure"))) << "the phase failed";
            return;
        }
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
        const bool passed = output.contains(QLatin1String("[  PASSED  ] 1 test."));
        EXPECT_TRUE(passed) << "the test did not pass beside the fake (or did not run there)";
    }

    // Outside the run beside the fake, runs this test there, whose outcome is this test's, and
    // says so: the test has nothing more to do in this run.
    bool RanBesideTheFake()
    {
        if (!qEnvironmentVariableIsEmpty(c_besideFake))
            return false;
        RunBesideTheFake();
        return true;
    }

    // The outcome each effect-file material's row of the task list gives, in order.
    QStringList EffectFileOutcomes() const
    {
        const auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        QStringList outcomes;
        if (!list)
            return {QStringLiteral("no task list")};
        for (const TaskListItem& item : list->Items())
            if (item.description.contains(QStringLiteral("using effect file")))
                outcomes << item.description.mid(item.description.lastIndexOf(QStringLiteral(" ... ")) + 5);
        return outcomes;
    }
    static QStringList NotChecked(int materials) { return Rows(materials, QStringLiteral("not checked.")); }
    static QStringList Passed(int materials) { return Rows(materials, QStringLiteral("passed.")); }
    static QStringList Rows(int materials, const QString& outcome)
    {
        QStringList rows;
        for (int i = 0; i < materials; ++i)
            rows << outcome;
        return rows;
    }

    // Chooses the compiler entry (and, for "Custom Compiler", the path) in Preferences; OK.
    void ChooseCompiler(int entry, const QString& path = QString())
    {
        InPreferences(entry, path.isEmpty() ? std::optional<QString>() : path, QDialogButtonBox::Ok);
    }
    // In Preferences: chooses the compiler entry (none when entry is negative), types the path
    // when one is given (an empty one clears the field) and presses the button.
    void InPreferences(int entry, const std::optional<QString>& path, QDialogButtonBox::StandardButton button)
    {
        InPreferences(entry, path,
                      [button](QDialog& d) { d.findChild<QDialogButtonBox*>()->button(button)->click(); });
    }
    // The same, ended as `end` ends the dialog (a button, Escape, the close button).
    void InPreferences(int entry, const std::optional<QString>& path, const std::function<void(QDialog&)>& end)
    {
        whenModal(
            [entry, path, end](QWidget* w)
            {
                auto* d = qobject_cast<CPreferencesDialog*>(w);
                ASSERT_NE(d, nullptr);
                if (entry >= 0)
                    d->findChild<QComboBox*>(QStringLiteral("compilerCombo"))->setCurrentIndex(entry);
                if (path)
                    d->findChild<QLineEdit*>(QStringLiteral("compilerPath"))->setText(*path);
                end(*d);
            });
        m_window->Form().actionPreferences->trigger();
        stopModalWatchers();
    }

    // A compiler at path, the recording fake run with its runs recorded into record (and, when
    // refusing, refusing every shader with one error line): a program of its own file, which
    // tells its runs from those of the fake beside the program. Written beside and renamed
    // into place, as a program replaced at its path is.
    // `more` adds shell lines before the fake runs.
    void PlaceWrapper(const QString& path, const QString& record, bool refusing = false,
                      const QString& more = QString())
    {
        const QString log = home() + QStringLiteral("/refusal.log");
        QString text = QStringLiteral("#!/bin/sh\nMOX_FAKE_RECORD='%1'; export MOX_FAKE_RECORD\n").arg(record) + more;
        if (refusing)
        {
            QFile refusal(log);
            ASSERT_TRUE(refusal.open(QIODevice::WriteOnly));
            refusal.write("ERROR: 0:4: 'colour' : refused by the new program\n");
            text += QStringLiteral("MOX_FAKE_EXIT=1; MOX_FAKE_STDOUT='%1'; export MOX_FAKE_EXIT MOX_FAKE_STDOUT\n").arg(log);
        }
        text += QStringLiteral("exec '%1' \"$@\"\n").arg(QString::fromLocal8Bit(MOX_FAKE_COMPILER));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QString written = path + QStringLiteral(".new");
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLocal8Bit());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_EQ(std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
    }

    // Opens the scene's effect file in the editor, waits for the end of the compile its opening
    // asks for and closes it again; the compile's results.
    QList<CompileOutput> EditorCompile()
    {
        CCompileWatch watch;
        const qint64 before = m_window->LatestCompileRequest();
        EXPECT_TRUE(m_window->ShaderEditor()->OnOpenFile(home() + QStringLiteral("/green.jex")));
        const bool asked = QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, 120000);
        EXPECT_TRUE(asked) << "no compile";
        const qint64 id = m_window->LatestCompileRequest();
        EXPECT_TRUE(watch.WaitForEnd(id)) << "request " << id << " never ended";
        m_window->ShaderEditor()->OnCloseAllTabs(false);
        return asked ? watch.ResultsOf(id) : QList<CompileOutput>();
    }
    // Two results, each of a compiler that answered and passed the shader.
    static void ExpectTwoPasses(const QList<CompileOutput>& results)
    {
        ASSERT_EQ(results.size(), 2);
        for (const CompileOutput& result : results)
        {
            EXPECT_EQ(result.processResult, 0) << result.log.toStdString();
            EXPECT_TRUE(result.success) << result.log.toStdString();
        }
    }
    QStringList NoAnswerRows() const
    {
        QStringList rows;
        for (const TaskListItem& item : m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Items())
            if (item.description.contains(QStringLiteral("did not answer")))
                rows << item.description;
        return rows;
    }

    // Writes an 8 x 8 white image, plain.png in HOME, for a material to draw in place of an effect.
    void WriteWhiteTexture(QString& texture)
    {
        texture = home() + QStringLiteral("/plain.png");
        QImage white(8, 8, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(texture));
    }

    // Add Material through its dialog: "Textured", drawing the texture in place of an effect;
    // beforeOk runs just before the dialog's OK. The caller stops the modal watcher.
    void AddTexturedMaterial(const QString& texture, const std::function<void()>& beforeOk = {})
    {
        whenModal(
            [&](QWidget* w)
            {
                auto* d = qobject_cast<AddMaterialDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("Textured"));
                d->findChild<QRadioButton*>(QStringLiteral("rdoNoEffect"))->click();
                d->findChild<QLineEdit*>(QStringLiteral("txtFileTexture"))->setText(texture);
                if (beforeOk)
                    beforeOk();
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        m_window->Form().actionAdd_Material->trigger();
    }

    // Draws a frame of the main view; with MOX_KEEP_GRAB_DIR set, keeps the window with its task
    // list, as the X server shows it, under that name there.
    void DrawAndKeepGrab(const QString& name)
    {
        m_view = KalmirController::GetController()->GetMainScenePanel();
        ASSERT_NE(m_view, nullptr);
        DrawOneFrame(m_view);
        if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
        {
            QTest::qWait(200);
            m_window->screen()->grabWindow(m_window->winId()).save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
        }
    }

    // Writes the three-material scene (with more effects when given), has the fake record its
    // starts into the file it returns for the rest of the test, and opens the scene.
    QString OpenRecorded(const std::string& more = std::string())
    {
        const QString scene = besideprogram::WriteThreeMaterialScene(home(), more);
        EXPECT_FALSE(scene.isEmpty());
        const QString record = home() + QStringLiteral("/record");
        m_recorded = std::make_unique<moxtest::ScopedEnv>("MOX_FAKE_RECORD", QFile::encodeName(record));
        OpenAndDraw(scene, m_view);
        return record;
    }

    // Opens the scene as OpenRecorded does, into record, and checks that the opening asked
    // the compiler once for each of its two shaders.
    void OpenRecordedAskedTwice(QString& record)
    {
        ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
        ASSERT_EQ(moxtest::recordedCompiles(record), 2);
    }

    CScenePanel* m_view = nullptr;
    std::unique_ptr<moxtest::ScopedEnv> m_recorded;
};

TEST_F(WindowUncheckedShadersTest, SceneChangesDoNotWaitForACompilerThatGaveNoAnswerAndApplyShadersAsksAgain)
{
    if (RanBesideTheFake())
        return;
    // The teapot with three materials of one effect; only the last, "Third", is drawn.
    const QString scene = besideprogram::WriteThreeMaterialScene(home());
    ASSERT_FALSE(scene.isEmpty());
    QString texture;
    ASSERT_NO_FATAL_FAILURE(WriteWhiteTexture(texture));
    const QString record = home() + QStringLiteral("/record");
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
    KalmirController* c = KalmirController::GetController();
    QElapsedTimer clock;

    {
        CCompilerSpawner::ScopedTimeLimit limit(c_shortLimitMs);
        clock.start();
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(scene, m_view));
        std::cout << "opening, the compiler killed at " << c_shortLimitMs << " ms: " << clock.elapsed() << " ms\n";
    }
    ASSERT_EQ(moxtest::recordedCompiles(record), 1);
    EXPECT_EQ(EffectFileOutcomes(), NotChecked(3));

    {
        CCompilerSpawner::ScopedTimeLimit limit(c_longLimitMs);
        // Delete Material of "First", which no object uses.
        ASSERT_NO_FATAL_FAILURE(SelectMaterialRow(m_window.get(), 0));
        clock.restart();
        m_window->Form().actionDelete_Material->trigger();
        std::cout << "Delete Material: " << clock.elapsed() << " ms\n";
        ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 2);
        EXPECT_EQ(moxtest::recordedCompiles(record), 1);
        EXPECT_EQ(EffectFileOutcomes(), NotChecked(2));

        // Add Material with a texture in place of an effect, given to no object.
        AddTexturedMaterial(texture, [&] { clock.restart(); });
        std::cout << "Add Material with a texture in place of an effect: " << clock.elapsed() << " ms\n";
        stopModalWatchers();
        ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 3);
        EXPECT_FALSE(c->GetScene()->IsMaterialEffectFileEffect(2));
        EXPECT_EQ(moxtest::recordedCompiles(record), 1);
        EXPECT_EQ(EffectFileOutcomes(), NotChecked(2));

        // Anti-Alias switched: a new renderer, whose effects are all made anew.
        clock.restart();
        m_window->Form().actionAnti_Alias->trigger();
        std::cout << "Anti-Alias: " << clock.elapsed() << " ms\n";
        ASSERT_NE(c->GetMainScenePanel(), nullptr);
        EXPECT_NE(c->GetMainScenePanel()->GetEffectManager(), nullptr);
        EXPECT_EQ(moxtest::recordedCompiles(record), 1);
        EXPECT_EQ(EffectFileOutcomes(), NotChecked(2));
    }

    {
        // The user asks for a check: the compiler is asked again, and still gives no answer.
        CCompilerSpawner::ScopedTimeLimit limit(c_shortLimitMs);
        clock.restart();
        m_window->Form().actionApply_Shaders->trigger();
        std::cout << "Apply Shaders, the compiler killed at " << c_shortLimitMs << " ms: " << clock.elapsed()
                  << " ms\n";
        EXPECT_EQ(moxtest::recordedCompiles(record), 2);
        EXPECT_EQ(EffectFileOutcomes(), NotChecked(2));
    }
    ASSERT_NO_FATAL_FAILURE(DrawAndKeepGrab(QStringLiteral("unchecked-shaders.png")));
}

// A compiler that answers after a delay: each check asks it once per distinct shader text of
// the scene's file (five, for three materials), and the changes after it ask it nothing.
TEST_F(WindowUncheckedShadersTest, ACheckAsksASlowCompilerOncePerShaderAndSceneChangesAskItNothing)
{
    if (RanBesideTheFake())
        return;
    moxtest::ScopedEnv slow("MOX_FAKE_DELAY_MS", "300");
    KalmirController* c = KalmirController::GetController();
    constexpr int shaders = 5;

    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded(besideprogram::OtherEffectAndPostProcess()));
    EXPECT_EQ(moxtest::recordedCompiles(record), shaders);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    // Reload KIV is a check: the compiler is asked again, once per shader.
    m_window->Form().actionReload_KIV->trigger();
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(moxtest::recordedCompiles(record), 2 * shaders);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    // Anti-Alias: a new renderer, whose effects are all made anew with the kept answers.
    m_window->Form().actionAnti_Alias->trigger();
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(moxtest::recordedCompiles(record), 2 * shaders);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    // The file's post-process chosen: its effect is made at every reload from now on.
    ChoosePostProcess(QStringLiteral("Out"));
    const char* active = c->GetMainScenePanel()->GetEffectManager()->GetActivePostProcess().targetName.c_str();
    EXPECT_STREQ(active ? active : "", "Out");
    EXPECT_EQ(moxtest::recordedCompiles(record), 2 * shaders);

    // Delete Material of "First", which no object uses, with the post-process on.
    ASSERT_NO_FATAL_FAILURE(SelectMaterialRow(m_window.get(), 0));
    m_window->Form().actionDelete_Material->trigger();
    ASSERT_EQ(c->GetScene()->NumberOfMaterials(), 2);
    EXPECT_EQ(moxtest::recordedCompiles(record), 2 * shaders);

    // Another effect of the same file for the drawn material, "Third".
    whenModal(
        [](QWidget* w)
        {
            auto* d = qobject_cast<MaterialPropertiesDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->findChild<QComboBox*>(QStringLiteral("cmbEffectName"))->setCurrentText(QStringLiteral("Other"));
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    c->OpenMaterialPropertiesDialog(1, false);
    stopModalWatchers();
    EXPECT_EQ(c->GetScene()->GetMaterialEffectName(1), "Other");
    EXPECT_EQ(moxtest::recordedCompiles(record), 2 * shaders);
    // "Second", kept, is listed as it was with "Third", loaded anew.
    EXPECT_EQ(EffectFileOutcomes(), Passed(2));
}

// Scene changes that load only some effects again: the Task List shows every material's rows (its
// "passed" row and its effect's warnings) as Apply Shaders would give them at that point, and the
// compiler is asked nothing for the effects kept.
TEST_F(WindowUncheckedShadersTest, SceneChangesListEveryMaterialsRowsAsApplyShadersWouldAndAskNothing)
{
    if (RanBesideTheFake())
        return;
    // "Warned" binds a semantic the program does not know and a known one its shaders do not use:
    // two warnings for each material that uses it.
    const std::string warned = "[EFFECT]\n\tNAME Warned\n\tATTRIBUTE inVertex POSITION\n"
                               "\tUNIFORM WVP WORLDVIEWPROJECTION\n\tUNIFORM Strength MYFLOAT\n"
                               "\tUNIFORM Unused WORLD\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
    const QString path = besideprogram::WriteThreeMaterialScene(home(), warned);
    ASSERT_FALSE(path.isEmpty());
    {
        CScene scene(path.toStdString());
        scene.Load();
        ASSERT_EQ(scene.NumberOfMaterials(), 3);
        for (unsigned m = 0; m < 3; ++m)
            scene.SetMaterialToUseEffectFile(m, (home() + QStringLiteral("/green.jex")).toStdString(), "Warned");
        scene.SaveKiv(path.toStdString());
    }
    QString texture;
    ASSERT_NO_FATAL_FAILURE(WriteWhiteTexture(texture));
    const QString record = home() + QStringLiteral("/record");
    moxtest::ScopedEnv recorded("MOX_FAKE_RECORD", QFile::encodeName(record));
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(OpenAndDraw(path, m_view));

    // The rows as the Task List's table shows them, one line each: every column's text.
    const auto shown = [this]
    {
        const QTableWidget* table = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Table();
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
        {
            QStringList cells;
            for (int col = 0; col < table->columnCount(); ++col)
                cells << (table->item(row, col) ? table->item(row, col)->text() : QString());
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    };
    const auto count = [&shown](const QString& text)
    { return int(shown().filter(text).size()); };
    ASSERT_EQ(EffectFileOutcomes(), Passed(3));
    ASSERT_EQ(count(QStringLiteral("Semantic unknown to application: MYFLOAT")), 3);
    ASSERT_EQ(count(QStringLiteral("Variable not used by GLSL code: Unused WORLD")), 3);

    const struct
    {
        const char* name;
        std::function<void()> road;
        int warned; // the materials using "Warned" after it
    } roads[] = {
        {"Delete Material of the first",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(SelectMaterialRow(m_window.get(), 0));
             m_window->Form().actionDelete_Material->trigger();
         },
         2},
        {"Add Material with a texture in place of an effect",
         [&]
         {
             AddTexturedMaterial(texture);
             stopModalWatchers();
         },
         2},
        {"another effect of the file for the first material",
         [&]
         {
             whenModal(
                 [](QWidget* w)
                 {
                     auto* d = qobject_cast<MaterialPropertiesDialog*>(w);
                     ASSERT_NE(d, nullptr);
                     d->findChild<QComboBox*>(QStringLiteral("cmbEffectName"))
                         ->setCurrentText(QStringLiteral("Green"));
                     d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                 });
             c->OpenMaterialPropertiesDialog(0, false);
             stopModalWatchers();
         },
         1},
    };
    int asked = moxtest::recordedCompiles(record);
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(r.road());
        const QStringList rows = shown();
        EXPECT_EQ(moxtest::recordedCompiles(record), asked) << "a kept effect was compiled again";
        EXPECT_EQ(rows.filter(QStringLiteral("Semantic unknown to application: MYFLOAT")).size(), r.warned);
        EXPECT_EQ(rows.filter(QStringLiteral("Variable not used by GLSL code: Unused WORLD")).size(), r.warned);
        m_window->Form().actionApply_Shaders->trigger();
        EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), shown().join(QLatin1Char('\n')).toStdString())
            << "Apply Shaders lists otherwise";
        asked = moxtest::recordedCompiles(record);
    }
    EXPECT_EQ(c->GetScene()->NumberOfMaterials(), 3);
    EXPECT_EQ(EffectFileOutcomes(), Passed(2));
}

// Apply Shaders after another compiler is chosen in Preferences asks that compiler about every
// shader and lists every material: an entry of the list, then "Custom Compiler" with a path.
// Each time the compiler chosen before is taken away, so that only the one chosen can answer.
TEST_F(WindowUncheckedShadersTest, ApplyShadersAsksTheCompilerChosenSinceAndListsEveryMaterial)
{
    if (RanBesideTheFake())
        return;
    QString record;
    ASSERT_NO_FATAL_FAILURE(OpenRecordedAskedTwice(record));
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    const QString bin = QCoreApplication::applicationDirPath();
    const QString fake = QString::fromLocal8Bit(MOX_FAKE_COMPILER);
    ASSERT_TRUE(besideprogram::PlaceProgram(fake, bin, QStringLiteral("ESSLCompiler_Mk1")));
    ASSERT_TRUE(QFile::remove(bin + QLatin1Char('/') + QLatin1String(besideprogram::c_selectedCompiler)));
    ChooseCompiler(0);
    ASSERT_EQ(KalmirController::GetController()->GetKalmirData()->GetSelectedCompilerIndex(), 0);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 4);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    const QString custom = home() + QStringLiteral("/custom");
    ASSERT_TRUE(QDir().mkpath(custom));
    ASSERT_TRUE(besideprogram::PlaceProgram(fake, custom, QStringLiteral("mycompiler")));
    ASSERT_TRUE(QFile::remove(bin + QStringLiteral("/ESSLCompiler_Mk1")));
    ChooseCompiler(3, custom + QStringLiteral("/mycompiler"));
    ASSERT_EQ(KalmirController::GetController()->GetKalmirData()->GetSelectedCompilerIndex(), 3);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 6);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
}
// Preferences as a person uses them: "Custom Compiler" with a path and then Cancel leaves the
// check on the compiler saved before; a custom path that cannot start, or that never answers,
// is named in the task list, each check asks it once and returns, and its materials are not
// checked; an empty custom path runs the default entry's own compiler; a list entry chosen
// again checks with it.
TEST_F(WindowUncheckedShadersTest, PreferencesCustomCompilerCancelledMissingHangingAndBackToTheList)
{
    if (RanBesideTheFake())
        return;
    const auto data = KalmirController::GetController()->GetKalmirData();
    QString record;
    ASSERT_NO_FATAL_FAILURE(OpenRecordedAskedTwice(record));
    const int saved = data->GetSelectedCompilerIndex();
    ASSERT_EQ(saved, 2);
    const auto noAnswerRows = [this]
    {
        QStringList rows;
        for (const TaskListItem& item : m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Items())
            if (item.description.contains(QStringLiteral("did not answer")))
                rows << item.description;
        return rows;
    };

    // Custom Compiler with a path that does not exist, then Cancel.
    const QString missing = home() + QStringLiteral("/no/such/compiler");
    InPreferences(3, missing, QDialogButtonBox::Cancel);
    EXPECT_EQ(data->GetSelectedCompilerIndex(), saved);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 4);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
    EXPECT_TRUE(noAnswerRows().isEmpty()) << noAnswerRows().join('\n').toStdString();

    // The same, saved when OK says that it names no program: the path is named as what could not
    // start, why, and where another is chosen; nothing is started.
    {
        CNextMessageBoxAnswer question(QMessageBox::Save);
        ChooseCompiler(3, missing);
        EXPECT_TRUE(question.Seen().text.contains(missing)) << question.Seen().text.toStdString();
    }
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 4);
    EXPECT_EQ(EffectFileOutcomes(), NotChecked(3));
    QStringList rows = noAnswerRows();
    ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains(missing)) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("could not start: there is no such file"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("Tools > Preferences"))) << rows[0].toStdString();

    // Custom Compiler with the path emptied: the default entry's own compiler.
    InPreferences(-1, QString(), QDialogButtonBox::Ok);
    EXPECT_EQ(data->GetSelectedCompilerIndex(), 3);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 6);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    // A custom path that never answers: each Apply Shaders waits for it once, to the limit.
    const QString custom = home() + QStringLiteral("/custom");
    ASSERT_TRUE(QDir().mkpath(custom));
    ASSERT_TRUE(besideprogram::PlaceProgram(QString::fromLocal8Bit(MOX_FAKE_COMPILER), custom,
                                            QStringLiteral("hangs")));
    ChooseCompiler(3, custom + QStringLiteral("/hangs"));
    {
        moxtest::ScopedEnv hang("MOX_FAKE_HANG", "1");
        CCompilerSpawner::ScopedTimeLimit limit(c_shortLimitMs);
        for (int check = 1; check <= 2; ++check)
        {
            SCOPED_TRACE(check);
            m_window->Form().actionApply_Shaders->trigger();
            EXPECT_EQ(moxtest::recordedCompiles(record), 6 + check);
            EXPECT_EQ(EffectFileOutcomes(), NotChecked(3));
            rows = noAnswerRows();
            ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
            EXPECT_TRUE(rows[0].contains(custom + QStringLiteral("/hangs"))) << rows[0].toStdString();
            EXPECT_TRUE(rows[0].contains(QStringLiteral("timed out"))) << rows[0].toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(DrawAndKeepGrab(QStringLiteral("custom-compiler-hangs.png")));
    }

    // Back to the list's default entry.
    ChooseCompiler(saved);
    EXPECT_EQ(data->GetSelectedCompilerIndex(), saved);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(record), 10);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
    EXPECT_TRUE(noAnswerRows().isEmpty()) << noAnswerRows().join('\n').toStdString();
}
// "Custom Compiler" with a path in a folder whose name has a space, typed as Browse gives it
// (unquoted), and then quoted: Apply Shaders asks that program about every shader and lists
// every material as it answers, and the editor's compile runs it; the program beside the
// window is never asked.
TEST_F(WindowUncheckedShadersTest, ACustomCompilerInAFolderWithASpaceChecksTheSceneAndCompilesInTheEditor)
{
    if (RanBesideTheFake())
        return;
    QString record;
    ASSERT_NO_FATAL_FAILURE(OpenRecordedAskedTwice(record));
    const QString custom = home() + QStringLiteral("/My Compilers/mycompiler");
    const QString customRecord = home() + QStringLiteral("/custom-record");
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(custom, customRecord));

    int asked = 0;
    for (const QString& typed : {custom, QLatin1Char('"') + custom + QLatin1Char('"')})
    {
        SCOPED_TRACE(typed.toStdString());
        ChooseCompiler(3, typed);
        m_window->Form().actionApply_Shaders->trigger();
        EXPECT_EQ(moxtest::recordedCompiles(customRecord), asked += 2);
        EXPECT_EQ(EffectFileOutcomes(), Passed(3));
        EXPECT_TRUE(NoAnswerRows().isEmpty()) << NoAnswerRows().join('\n').toStdString();

        ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
        EXPECT_EQ(moxtest::recordedCompiles(customRecord), asked += 2);
        EXPECT_EQ(moxtest::recordedCompiles(record), 2);
    }
}

// A path typed for "Custom Compiler" and then Cancel, Escape or the close button: the editor's
// compile and the scene's check still run the compiler saved, the default entry's here, and
// then the custom compiler saved with OK.
TEST_F(WindowUncheckedShadersTest, APathTypedAndCancelledLeavesTheEditorsCompilerAsItWas)
{
    if (RanBesideTheFake())
        return;
    QString record;
    ASSERT_NO_FATAL_FAILURE(OpenRecordedAskedTwice(record));
    const QString saved = home() + QStringLiteral("/My Compilers/saved");
    const QString cancelled = home() + QStringLiteral("/My Compilers/cancelled");
    const QString savedRecord = home() + QStringLiteral("/saved-record");
    const QString cancelledRecord = home() + QStringLiteral("/cancelled-record");
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(saved, savedRecord));
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(cancelled, cancelledRecord));

    int defaultRuns = 2;
    int savedRuns = 0;
    for (int round = 0; round < 2; ++round)
    {
        for (const dialogtest::SCancelWay& way : dialogtest::CancelWays())
        {
            SCOPED_TRACE(std::string(way.what) + (round ? ", Custom Compiler saved" : ", default entry saved"));
            InPreferences(3, cancelled, way.cancel);
            ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
            (round ? savedRuns : defaultRuns) += 2;
            m_window->Form().actionApply_Shaders->trigger();
            (round ? savedRuns : defaultRuns) += 2;
            EXPECT_EQ(moxtest::recordedCompiles(record), defaultRuns);
            EXPECT_EQ(moxtest::recordedCompiles(savedRecord), savedRuns);
            EXPECT_EQ(moxtest::recordedCompiles(cancelledRecord), 0);
            EXPECT_EQ(EffectFileOutcomes(), Passed(3));
        }
        ChooseCompiler(3, saved);
    }
}

// A custom compiler that passed the scene, replaced at the same path by one that refuses every
// shader: the next reload (Anti-Alias, a new renderer) asks the new program and lists its
// refusals; the editor's compile runs it too.
TEST_F(WindowUncheckedShadersTest, ACustomCompilerReplacedAtItsPathIsAskedAtTheNextReload)
{
    if (RanBesideTheFake())
        return;
    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
    const QString custom = home() + QStringLiteral("/My Compilers/mycompiler");
    const QString passing = home() + QStringLiteral("/passing-record");
    const QString refusing = home() + QStringLiteral("/refusing-record");
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(custom, passing));
    ChooseCompiler(3, custom);
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(passing), 2);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(custom, refusing, true));
    m_window->Form().actionAnti_Alias->trigger();
    ASSERT_NE(KalmirController::GetController()->GetMainScenePanel(), nullptr);
    EXPECT_EQ(moxtest::recordedCompiles(refusing), 2);
    EXPECT_EQ(EffectFileOutcomes(), Rows(3, QStringLiteral("failed.")));
    int refusals = 0;
    for (const TaskListItem& item : m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Items())
        refusals += item.description.contains(QStringLiteral("refused by the new program"));
    EXPECT_GE(refusals, 3);

    const QList<CompileOutput> results = EditorCompile();
    ASSERT_EQ(results.size(), 2);
    for (const CompileOutput& result : results)
        EXPECT_TRUE(result.log.contains(QStringLiteral("refused by the new program"))) << result.log.toStdString();
    EXPECT_EQ(moxtest::recordedCompiles(refusing), 4);
    EXPECT_EQ(moxtest::recordedCompiles(passing), 2);
}

// Each compile's version row names the program that compiled: the entry's own, the fake beside
// the program, and then "Custom Compiler"'s program, which prints a banner of its own.
TEST_F(WindowUncheckedShadersTest, TheVersionRowOfACompileNamesTheProgramThatCompiledIt)
{
    if (RanBesideTheFake())
        return;
    const moxtest::ScopedEnv banner("MOX_FAKE_BANNER", "Fake compiler for Fake, Version 1.0@2");
    QString record;
    ASSERT_NO_FATAL_FAILURE(OpenRecordedAskedTwice(record));
    const auto versionRows = [](const QList<CompileOutput>& results)
    {
        QStringList rows;
        for (const CompileOutput& result : results)
            rows << result.profileRows.value(0).first + result.profileRows.value(0).second;
        return rows;
    };
    EXPECT_EQ(versionRows(EditorCompile()), QStringList({QStringLiteral("Compiler version: Fake 1.0@2"), QStringLiteral("Compiler version: Fake 1.0@2")}));

    const QString custom = home() + QStringLiteral("/My Compilers/mycompiler");
    const QString customRecord = home() + QStringLiteral("/custom-record");
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(custom, customRecord, false,
                                         QStringLiteral("MOX_FAKE_BANNER='Custom compiler for Custom, Version "
                                                        "9.9@99'; export MOX_FAKE_BANNER\n")));
    ChooseCompiler(3, custom);
    EXPECT_EQ(versionRows(EditorCompile()), QStringList({QStringLiteral("Compiler version: Custom 9.9@99"),
                                                         QStringLiteral("Compiler version: Custom 9.9@99")}));
    EXPECT_EQ(moxtest::recordedCompiles(customRecord), 2);
}

// The entry's own program never answers a run without arguments (a question for its version);
// "Custom Compiler" runs another program, which answers at once. The opening's check and the
// editor's compile run the custom program alone and never start the entry's, so they take the
// time of the custom compiler alone.
TEST_F(WindowUncheckedShadersTest, AnEntrysProgramThatNeverAnswersIsNotAskedBesideACustomCompiler)
{
    if (RanBesideTheFake())
        return;
    // A question to the entry's program would wait this long, once for each shader.
    constexpr int limitMs = 20000;
    const CCompilerSpawner::ScopedTimeLimit limit(limitMs);
    const moxtest::ScopedEnv bareHang("MOX_FAKE_BARE_HANG", "1");
    const QString custom = home() + QStringLiteral("/My Compilers/mycompiler");
    const QString customRecord = home() + QStringLiteral("/custom-record");
    ASSERT_NO_FATAL_FAILURE(PlaceWrapper(custom, customRecord, false, QStringLiteral("unset MOX_FAKE_BARE_HANG\n")));
    ChooseCompiler(3, custom);

    QElapsedTimer clock;
    clock.start();
    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
    const qint64 opening = clock.elapsed();
    std::cout << "opening: " << opening << " ms\n";
    EXPECT_EQ(moxtest::recordedCompiles(customRecord), 2);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));

    clock.restart();
    ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
    const qint64 editor = clock.elapsed();
    std::cout << "the editor's compile: " << editor << " ms\n";
    EXPECT_EQ(moxtest::recordedCompiles(customRecord), 4);
    EXPECT_EQ(moxtest::recordedRuns(record).size(), 0) << "the entry's program was started";
    // One question to the entry's program alone would have taken the whole limit.
    EXPECT_LT(opening, limitMs);
    EXPECT_LT(editor, limitMs);
}

// A window made at the first start of the program from settings saved with "Custom Compiler"
// and a path: opening the scene checks it with that path, and the editor's compile runs it.
class WindowSavedCustomCompilerTest : public WindowUncheckedShadersTest
{
protected:
    void BeforeWindow() override
    {
        if (qEnvironmentVariableIsEmpty(c_besideFake))
            return;
        // As Preferences' OK saved them in an earlier run.
        ASSERT_NO_FATAL_FAILURE(PlaceWrapper(Custom(), CustomRecord()));
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        store.load(errors, false);
        ASSERT_EQ(store.setValue("Compiler/CompilerSelection", 3), MOXPreferences::eSuccess);
        ASSERT_EQ(store.setValue("Compiler/GLSLES", Custom().toStdString()), MOXPreferences::eSuccess);
        ASSERT_EQ(store.setValue("Rendering/selectedCompilerIdx", 3), MOXPreferences::eSuccess);
        ASSERT_TRUE(store.save(true));
    }
    QString Custom() const { return home() + QStringLiteral("/My Compilers/mycompiler"); }
    QString CustomRecord() const { return home() + QStringLiteral("/custom-record"); }
};

TEST_F(WindowSavedCustomCompilerTest, TheEditorCompilesWithTheSavedCustomPathFromTheFirstStart)
{
    if (RanBesideTheFake())
        return;
    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 2);
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
    ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 4);
    EXPECT_EQ(moxtest::recordedCompiles(record), 0);
}

// The compiler chosen with Preferences' OK in a run that is then killed, before the program's
// exit writes its settings: a window of the next run, made from the store as the killed run left
// it, checks the scene and compiles in the editor with that choice.
class WindowChosenCompilerTest : public WindowUncheckedShadersTest
{
protected:
    void BeforeWindow() override
    {
        if (qEnvironmentVariableIsEmpty(c_besideFake) || !qEnvironmentVariableIsEmpty(c_phase) ||
            !QFileInfo::exists(Dropped()))
            return;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreFile()).absolutePath()));
        QFile::remove(StoreFile());
        ASSERT_TRUE(QFile::copy(Dropped(), StoreFile()));
    }
    static QString Shared() { return qEnvironmentVariable(c_shared); }
    // The store file as the killed run left it.
    static QString Dropped() { return Shared() + QStringLiteral("/killed-run.plist"); }
    static QString StoreFile()
    {
        return QString::fromStdString(MOXPreferences("MOXKalmir", MOXPreferences::eUser).path()) +
               QStringLiteral("/com.talvora.MOXKalmir.plist");
    }
    static QString Custom() { return Shared() + QStringLiteral("/My Compilers/mycompiler"); }
    static QString CustomRecord() { return Shared() + QStringLiteral("/custom-record"); }

    // Outside the runs beside the fake: runs the phase, then the test again on the store the
    // phase left, whose outcome is this test's; says so, the test having nothing more to do here.
    bool RanPhaseThenTheNextStart(const char* phase)
    {
        if (!qEnvironmentVariableIsEmpty(c_besideFake))
            return false;
        RunBesideTheFake(QString::fromLatin1(phase));
        if (!HasFatalFailure())
            RunBesideTheFake();
        return true;
    }
    static bool InPhase(const char* phase) { return qgetenv(c_phase) == phase; }
    // Ends the phase's run as a run killed before its exit ends, the store kept as it left it.
    static void EndPhase(const char* phase)
    {
        ASSERT_TRUE(QFile::copy(StoreFile(), Dropped()));
        std::printf("[ PHASE DONE ] %s\n", phase);
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
};

TEST_F(WindowChosenCompilerTest, TheCompilerChosenWithOKRunsAfterARunKilledBeforeItsExit)
{
    if (RanPhaseThenTheNextStart("choose"))
        return;
    if (InPhase("choose"))
    {
        ASSERT_NO_FATAL_FAILURE(PlaceWrapper(Custom(), CustomRecord()));
        ChooseCompiler(3, Custom());
        EndPhase("choose");
    }
    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 2) << "the scene's check ran the choice";
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
    ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 4) << "the editor's compile ran the choice";
    EXPECT_EQ(moxtest::recordedCompiles(record), 0);
}

// Two windows of the program: one chooses "Custom Compiler" with OK while the other, opened
// before, is open, and the other closes after it. The next start shows that choice in
// Preferences, and the scene's check, Apply Shaders and the editor's compile all run it.
TEST_F(WindowChosenCompilerTest, AnotherWindowClosedAfterTheChoiceLeavesItToTheNextStart)
{
    if (RanPhaseThenTheNextStart("two windows"))
        return;
    if (InPhase("two windows"))
    {
        ASSERT_NO_FATAL_FAILURE(PlaceWrapper(Custom(), CustomRecord()));
        {
            // The other window's settings, as its start read them.
            CKalmirData other(nullptr);
            ChooseCompiler(3, Custom());
        }
        EndPhase("two windows");
    }
    QString shownEntry;
    QString shownPath;
    InPreferences(-1, std::nullopt,
                  [&](QDialog& d)
                  {
                      shownEntry = d.findChild<QComboBox*>(QStringLiteral("compilerCombo"))->currentText();
                      shownPath = d.findChild<QLineEdit*>(QStringLiteral("compilerPath"))->text();
                      d.reject();
                  });
    EXPECT_EQ(shownEntry, QStringLiteral("Custom Compiler"));
    // Kept quoted, as one program, for its folder "My Compilers".
    EXPECT_EQ(shownPath, QLatin1Char('"') + Custom() + QLatin1Char('"'));

    QString record;
    ASSERT_NO_FATAL_FAILURE(record = OpenRecorded());
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 2) << "the scene's check ran another compiler";
    EXPECT_EQ(EffectFileOutcomes(), Passed(3));
    m_window->Form().actionApply_Shaders->trigger();
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 4) << "Apply Shaders ran another compiler";
    ASSERT_NO_FATAL_FAILURE(ExpectTwoPasses(EditorCompile()));
    EXPECT_EQ(moxtest::recordedCompiles(CustomRecord()), 6) << "the editor's compile ran another compiler";
    EXPECT_EQ(moxtest::recordedCompiles(record), 0);
}

// OK with the compiler already in use writes no compiler index: the store file keeps its bytes.
TEST_F(WindowChosenCompilerTest, OKWithTheCompilerInUseWritesNoIndex)
{
    if (RanBesideTheFake())
        return;
    const int inUse = KalmirController::GetController()->GetKalmirData()->GetSelectedCompilerIndex();
    // The first OK settles what the editor's pages write whatever changed.
    InPreferences(-1, std::nullopt, QDialogButtonBox::Ok);
    {
        MOXPreferences store("MOXKalmir", MOXPreferences::eUser);
        std::string errors;
        ASSERT_TRUE(store.load(errors, false));
        int stored = -1;
        EXPECT_NE(store.getValue("Rendering/selectedCompilerIdx", &stored), MOXPreferences::eSuccess)
            << "written: " << stored;
    }
    const QByteArray before = Bytes(StoreFile());
    ASSERT_FALSE(before.isEmpty());
    InPreferences(inUse, std::nullopt, QDialogButtonBox::Ok);
    EXPECT_TRUE(Bytes(StoreFile()) == before);
    EXPECT_EQ(KalmirController::GetController()->GetKalmirData()->GetSelectedCompilerIndex(), inUse);
}
} // namespace
