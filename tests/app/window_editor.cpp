// The main window's shader editing under Xvfb: the real tabbed editor and log
// dock, compile requests through the stand-in compilers beside the test, each
// tab showing the results of its own latest request and the log those of the
// window's latest, the editor's delegate (save question, file dialogs, the
// open and save error boxes), the find
// dialog's remembered settings, the new-effect command, the controller's
// editor operations, and the round of save questions that closing the scene
// asks. Message boxes and file dialogs are answered by timers. A test that
// waits for a compile waits for the end of its own request, by its id, and
// counts that request's results alone.

#include "CompileWatch.h"
#include "GuiFixture.h"
#include "WholeScene.h"

#include "../support/FileSizeLimit.h"
#include "../support/OddSizedFiles.h"
#include "../support/OtherProcessLock.h"
#include "../support/QtTextPrinting.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "compilers/CompileOutput.h"
#include "engine/CScene.h"
#include "gui_common/LoadingSpinner.h"
#include "panels/CScenePanel.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/LogTextEdit.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const bool c_onDisplay = std::getenv("DISPLAY") && ::setenv("QT_QPA_PLATFORM", "xcb", 1) == 0;

const char* const c_libraryEffect = "libfx.OGL.Basic Effect.Basic Texturing.jex";

// GLSL ES 3.00 shaders as files of their own. Each uses a name only its own stage
// has, so compiled as the other stage, or as an effect, it would fail.
const char* const c_vertexShader = "#version 300 es\n"                  // 1
                                   "in vec4 inVertex;\n"                 // 2
                                   "uniform mat4 MVP;\n"                 // 3
                                   "out vec2 vTex;\n"                    // 4
                                   "void main()\n"                       // 5
                                   "{\n"                                 // 6
                                   "    vTex = inVertex.xy;\n"           // 7
                                   "    gl_Position = MVP * inVertex;\n" // 8
                                   "}\n";                                // 9
const char* const c_fragmentShader = "#version 300 es\n"                                            // 1
                                     "precision mediump float;\n"                                   // 2
                                     "in vec2 vTex;\n"                                              // 3
                                     "uniform sampler2D sTexture;\n"                                // 4
                                     "out vec4 fragColour;\n"                                       // 5
                                     "void main()\n"                                                // 6
                                     "{\n"                                                          // 7
                                     "    fragColour = texture(sTexture, vTex) * gl_FragCoord.w;\n" // 8
                                     "}\n";                                                         // 9
// The same with an undeclared name on line 8.
const char* const c_brokenFragmentShader = "#version 300 es\n"
                                           "precision mediump float;\n"
                                           "in vec2 vTex;\n"
                                           "uniform sampler2D sTexture;\n"
                                           "out vec4 fragColour;\n"
                                           "void main()\n"
                                           "{\n"
                                           "    fragColour = texture(sTexture, vTex) * oops;\n"
                                           "}\n";

// An OpenCL kernel, which none of the offered compilers compiles.
const char* const c_kernel = "__kernel void scale(__global float* data, float factor)\n"
                             "{\n"
                             "    const size_t i = get_global_id(0);\n"
                             "    data[i] = data[i] * factor;\n"
                             "}\n";
const char* const c_cannotCompileKernels = "This compiler cannot compile OpenCL kernel shaders.\n";

// The bound of a wait for a compile, which only stops a test whose compile never ends: the
// stand-ins may take seconds each on a loaded machine.
const int c_compileBoundMs = 120000;

// What one message box showed; it is answered with the given button.
struct SBox
{
    QString title;
    QString text;
    QString informative;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool hasParent = false;
};

std::function<void(QWidget*)> Answer(SBox& seen, QMessageBox::StandardButton button)
{
    return [&seen, button](QWidget* w)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informative = box->informativeText();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.icon = box->icon();
        seen.hasParent = box->parentWidget() != nullptr;
        QAbstractButton* b = box->button(button);
        ASSERT_NE(b, nullptr) << seen.text.toStdString();
        b->click();
    };
}

CompileOutput Result(qint64 id, const QString& name, const QString& log)
{
    CompileOutput output;
    output.id = id;
    output.shaderName = name;
    output.log = log;
    return output;
}

class WindowEditorTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        ASSERT_TRUE(c_onDisplay) << "runs under Xvfb";
        m_window = std::make_unique<MOXKalmirWindow>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        ASSERT_NE(Editor(), nullptr);
        m_watch = std::make_unique<CCompileWatch>();
    }
    void TearDown() override
    {
        // Whatever a test left open goes without questions.
        if (Editor())
            Editor()->OnCloseAllTabs(false);
        stopModalWatchers();
        m_window.reset();
        m_watch.reset();
        // Not a wait for a result: compiles the test left running end here, so none
        // outlives its test and runs on into the next one's.
        QThreadPool::globalInstance()->waitForDone();
        GuiFixture::TearDown();
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }
    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }
    CShaderEditLogOutput* Log() const { return m_window->LogDock(); }
    QString LogText() const { return Log()->LogView()->toPlainText(); }
    bool SpinnerShown() const { return !Log()->LogView()->Spinner()->isHidden(); }
    const Ui_MainWindow& Form() const { return m_window->Form(); }

    // A library effect written to a file below the test's HOME.
    QString WriteLibraryEffect(const QString& name)
    {
        CMOXTResourceFile file(c_libraryEffect);
        EXPECT_TRUE(file.IsOpen());
        return makeFile(QStringLiteral("effects/") + name,
                        QByteArray(file.DataPtr(), static_cast<int>(file.Size())));
    }

    // Runs the event loop until the window has made a compile request other than before
    // (the typing timer makes one 500 ms after a text came in or changed); its id, or 0
    // when none came.
    qint64 NextRequest(qint64 before)
    {
        if (!QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, c_compileBoundMs))
            return 0;
        return m_window->LatestCompileRequest();
    }

    // Has panel ask for a compile now, runs meanwhile (when given) while the compile runs, and
    // waits for that request's end; its results. The results are queued to this thread, so
    // none can come before meanwhile is done.
    QList<CompileOutput> Recompile(CShaderEditPanel* panel, const std::function<void()>& meanwhile = nullptr)
    {
        const qint64 before = m_window->LatestCompileRequest();
        panel->requestRecompile();
        const qint64 id = m_window->LatestCompileRequest();
        if (id == before)
        {
            ADD_FAILURE() << "the panel asked for no compile";
            return {};
        }
        if (meanwhile)
            meanwhile();
        EXPECT_TRUE(m_watch->WaitForEnd(id, c_compileBoundMs)) << "request " << id << " never ended";
        return m_watch->ResultsOf(id);
    }

    // Opens a file below the test's HOME through the editor's open, as Open Shader does, and
    // waits for the compile request that the text coming in leads to; its id (0 when none
    // came). The opened tab is current; *panel is it.
    qint64 OpenAndWaitForItsRequest(const QString& name, const char* text, CShaderEditPanel** panel)
    {
        const QString path = makeFile(QStringLiteral("shaders/") + name, text);
        const qint64 before = m_window->LatestCompileRequest();
        EXPECT_TRUE(Editor()->OnOpenFile(path));
        *panel = Editor()->CurrentEditPanel();
        if (!*panel || (*panel)->GetFileName() != path)
        {
            ADD_FAILURE() << "no tab for " << path.toStdString();
            *panel = nullptr;
            return 0;
        }
        EXPECT_TRUE((*panel)->m_bCompileEnabled);
        const qint64 id = NextRequest(before);
        EXPECT_NE(id, 0) << "opening " << path.toStdString() << " asked for no compile";
        return id;
    }

    // Opens a file as above and waits for the end of the compile its opening leads to; that
    // request's results. Nothing else asks for a compile afterwards unless the test does.
    QList<CompileOutput> OpenAndCompile(const QString& name, const char* text, CShaderEditPanel** panel)
    {
        const qint64 id = OpenAndWaitForItsRequest(name, text, panel);
        if (id == 0)
            return {};
        EXPECT_TRUE(m_watch->WaitForEnd(id, c_compileBoundMs)) << "request " << id << " never ended";
        EXPECT_EQ(m_window->LatestCompileRequest(), id);
        return m_watch->ResultsOf(id);
    }

    // A tab of the clean vertex shader and one of the broken fragment shader, each opened and
    // compiled; the clean tab's cycle counts then, which no later compile of the broken one
    // may change.
    struct SCleanAndBroken
    {
        CShaderEditPanel* clean = nullptr;
        CShaderEditPanel* broken = nullptr;
        QMap<int, int> cleanCycles;
    };
    enum ETabOrder
    {
        eBrokenFirst,
        eCleanFirst
    };
    // Opens the two tabs in the order given; the one opened second is current.
    void OpenCleanAndBroken(ETabOrder order, SCleanAndBroken& tabs)
    {
        const auto openBroken = [&]
        { OpenAndCompile(QStringLiteral("broken.frag"), c_brokenFragmentShader, &tabs.broken); };
        const auto openClean = [&]
        { OpenAndCompile(QStringLiteral("clean.vert"), c_vertexShader, &tabs.clean); };
        if (order == eBrokenFirst)
        {
            openBroken();
            openClean();
        }
        else
        {
            openClean();
            openBroken();
        }
        ASSERT_NE(tabs.broken, nullptr);
        ASSERT_NE(tabs.clean, nullptr);
        ASSERT_EQ(Editor()->TabCount(), 2);
        ASSERT_EQ(Editor()->CurrentEditPanel(), order == eBrokenFirst ? tabs.clean : tabs.broken);
        ASSERT_TRUE(tabs.clean->markedLines().isEmpty()) << LogText().toStdString();
        tabs.cleanCycles = tabs.clean->lineCycles();
        ASSERT_FALSE(tabs.cleanCycles.isEmpty());
    }

    // The window as a picture, for a person to look at, when MOX_GRAB_DIR names a folder.
    void Grab(const QString& name) const
    {
        const QByteArray folder = qgetenv("MOX_GRAB_DIR");
        if (!folder.isEmpty())
            m_window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
    }

    std::unique_ptr<MOXKalmirWindow> m_window;
    std::unique_ptr<CCompileWatch> m_watch;
};

TEST_F(WindowEditorTest, TheEditorAndTheLogDockAreTheRealOnes)
{
    EXPECT_EQ(Controller()->GetShaderEditor(), Editor());
    EXPECT_EQ(Editor()->objectName(), QStringLiteral("ShaderEditor"));
    EXPECT_TRUE(m_window->Tabs()->widget(1)->isAncestorOf(Editor()));
    EXPECT_EQ(Log()->objectName(), QStringLiteral("ShaderEditLogOutput"));
    EXPECT_EQ(m_window->dockWidgetArea(Log()), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(SpinnerShown());
    // No tab: the editing commands are off.
    EXPECT_FALSE(Form().actionClose_Shader->isEnabled());
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
}

// A user's road: a library effect opened through the controller's open, an error typed
// into its fragment shader, the log and the margin showing it, then the fix.
TEST_F(WindowEditorTest, ATypedErrorIsCompiledShownAndClearedAgain)
{
    const QString path = WriteLibraryEffect(QStringLiteral("basic_texturing.jex"));
    QSignalSpy shown(Controller(), &KalmirController::ShowEditor);
    EXPECT_TRUE(Controller()->OpenFile(path));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(m_window->Tabs()->currentIndex(), 1);
    ASSERT_EQ(Editor()->TabCount(), 1);
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->m_bCompileEnabled);
    EXPECT_TRUE(Form().actionClose_Shader->isEnabled());

    // The end of the fragment shader's colour line gets a stray word. The typing timer
    // starts again with every key, so the one request it makes holds the whole word.
    const QTextBlock line = panel->document()->find(QStringLiteral("gl_FragColor")).block();
    ASSERT_TRUE(line.isValid());
    const int fileLine = line.blockNumber() + 1;
    QTextCursor cursor(line);
    cursor.movePosition(QTextCursor::EndOfBlock);
    panel->setTextCursor(cursor);
    panel->setFocus();
    const qint64 beforeTyping = m_window->LatestCompileRequest();
    QTest::keyClicks(panel, QStringLiteral(" oops"));
    EXPECT_TRUE(Form().actionSave_Shader->isEnabled());

    const qint64 errorRequest = NextRequest(beforeTyping);
    ASSERT_NE(errorRequest, 0);
    ASSERT_TRUE(m_watch->WaitForEnd(errorRequest, c_compileBoundMs));
    ASSERT_EQ(m_window->LatestCompileRequest(), errorRequest);
    const unsigned errorMark = static_cast<unsigned>(fileLine) | CompileOutput::c_errorFlag;
    EXPECT_TRUE(panel->markedLines().contains(errorMark)) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("FragmentShader"))) << LogText().toStdString();
    EXPECT_FALSE(SpinnerShown());
    Grab(QStringLiteral("window_editor_error.png"));

    // The fix: the typed word goes again, and with the next compile the marks.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(panel, Qt::Key_Backspace);
    const qint64 fixRequest = NextRequest(errorRequest);
    ASSERT_NE(fixRequest, 0);
    ASSERT_TRUE(m_watch->WaitForEnd(fixRequest, c_compileBoundMs));
    ASSERT_EQ(m_window->LatestCompileRequest(), fixRequest);
    EXPECT_FALSE(SpinnerShown());
    EXPECT_TRUE(LogText().contains(QStringLiteral("FragmentShader"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
    EXPECT_TRUE(panel->markedLines().isEmpty()) << LogText().toStdString();
    Grab(QStringLiteral("window_editor_fixed.png"));
}

TEST_F(WindowEditorTest, OnlyTheLatestRequestsResultsAreShown)
{
    // An empty text starts no compile, so the indicator stops at once.
    m_window->onPanelRequestCompileContents(0, QString(), QString(), ESyntaxMode::GLSL);
    const qint64 first = m_window->LatestCompileRequest();
    EXPECT_NE(first, 0);
    EXPECT_FALSE(SpinnerShown());
    m_window->onPanelRequestCompileContents(0, QString(), QString(), ESyntaxMode::GLSL);
    const qint64 second = m_window->LatestCompileRequest();
    ASSERT_NE(first, second);

    m_window->slt_compileFinished(Result(first, QStringLiteral("Old"), QStringLiteral("stale")));
    EXPECT_TRUE(LogText().isEmpty());
    m_window->slt_compileFinished(Result(second, QStringLiteral("Vertex"), QStringLiteral("fresh")));
    m_window->slt_compileFinished(Result(second, QStringLiteral("Fragment"), QStringLiteral("too")));
    EXPECT_EQ(LogText(), QStringLiteral("Vertex\nfresh\nFragment\ntoo"));
}

TEST_F(WindowEditorTest, TheIndicatorStopsWhetherOrNotAResultComes)
{
    // An empty text starts no compile: the indicator stops at once.
    m_window->onPanelRequestCompileContents(0, QString(), QString(), ESyntaxMode::JEX2);
    EXPECT_FALSE(SpinnerShown());
    EXPECT_TRUE(LogText().isEmpty());

    // An effect text that does not parse: the pipeline's failed result says why.
    m_window->onPanelRequestCompileContents(0, QStringLiteral("void main() {}"), QString(), ESyntaxMode::JEX2);
    EXPECT_TRUE(SpinnerShown());
    const qint64 id = m_window->LatestCompileRequest();
    ASSERT_TRUE(m_watch->WaitForEnd(id, c_compileBoundMs));
    ASSERT_EQ(m_watch->ResultsOf(id).size(), 1);
    EXPECT_FALSE(m_watch->ResultsOf(id).first().success);
    EXPECT_FALSE(LogText().isEmpty());
    EXPECT_FALSE(SpinnerShown());
}

// Shader files of their own, opened through the editor's open as a user does, each
// compiled with the stand-in compiler of the default choice.
TEST_F(WindowEditorTest, ValidShaderFilesCompileCleanAsTheirOwnStage)
{
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"valid.vert", c_vertexShader},
        {"valid.vsh", c_vertexShader},
        {"valid.frag", c_fragmentShader},
        {"valid.fsh", c_fragmentShader},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CShaderEditPanel* panel = nullptr;
        const QList<CompileOutput> results = OpenAndCompile(QString::fromLatin1(c.name), c.text, &panel);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(results.size(), 1) << LogText().toStdString();
        const CompileOutput& result = results.first();
        EXPECT_EQ(result.id, m_window->LatestCompileRequest());
        EXPECT_TRUE(result.success) << result.log.toStdString();
        EXPECT_TRUE(result.shaderName.isEmpty());
        EXPECT_EQ(result.firstLine, 0);
        EXPECT_TRUE(panel->markedLines().isEmpty()) << result.log.toStdString();
        EXPECT_FALSE(LogText().contains(QStringLiteral("ERROR"))) << LogText().toStdString();
        EXPECT_FALSE(LogText().contains(QStringLiteral("unexpected"))) << LogText().toStdString();
        EXPECT_FALSE(SpinnerShown());
        // The cycle counts stand on the file's own lines: main's statement lines have them.
        EXPECT_FALSE(panel->lineCycles().isEmpty());
        for (auto it = panel->lineCycles().constBegin(); it != panel->lineCycles().constEnd(); ++it)
        {
            EXPECT_GE(it.key(), 1);
            EXPECT_LE(it.key(), panel->blockCount());
        }
        EXPECT_TRUE(panel->lineCycles().contains(8)) << panel->lineCycles().keys().size();
    }
    m_window->Tabs()->setCurrentIndex(1);
    Grab(QStringLiteral("window_editor_shader_clean.png"));
}

TEST_F(WindowEditorTest, AnErrorInAFragmentShaderFileIsMarkedOnItsOwnLine)
{
    CShaderEditPanel* panel = nullptr;
    const QList<CompileOutput> results = OpenAndCompile(QStringLiteral("broken.frag"), c_brokenFragmentShader, &panel);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(results.size(), 1) << LogText().toStdString();
    EXPECT_EQ(panel->markedLines(), QSet<unsigned>({8u | CompileOutput::c_errorFlag})) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("ERROR: 0:8:"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("unexpected"))) << LogText().toStdString();
    EXPECT_FALSE(SpinnerShown());
    m_window->Tabs()->setCurrentIndex(1);
    Grab(QStringLiteral("window_editor_fragment_error.png"));
}

// A tab keeps its language mode when saved under another name; what it is compiled as
// follows the new name.
TEST_F(WindowEditorTest, AnEffectTabSavedAsAFragmentShaderCompilesAsOne)
{
    CShaderEditPanel* panel = nullptr;
    const QList<CompileOutput> asEffect =
        OpenAndCompile(QStringLiteral("start.jex"), c_fragmentShader, &panel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getSyntaxMode(), ESyntaxMode::JEX2);
    // As an effect the text does not parse.
    ASSERT_EQ(asEffect.size(), 1) << LogText().toStdString();
    EXPECT_FALSE(asEffect.first().success);

    // Save As through the real dialog; the save itself asks for the compile of the file it
    // wrote, so that is the request to wait for.
    const QString target = home() + QStringLiteral("/shaders/start.frag");
    const qint64 before = m_window->LatestCompileRequest();
    whenModal([&](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), target); }, 60000);
    EXPECT_TRUE(Controller()->SaveShaderTab(true));
    stopModalWatchers();
    ASSERT_EQ(panel->GetFileName(), target);
    EXPECT_EQ(panel->getSyntaxMode(), ESyntaxMode::JEX2) << "the tab keeps its colours";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->LatestCompileRequest() != before; }, c_compileBoundMs))
        << "the save asked for no compile";
    const qint64 saved = m_window->LatestCompileRequest();
    EXPECT_TRUE(m_watch->WaitForEnd(saved, c_compileBoundMs)) << "request " << saved << " never ended";
    const QList<CompileOutput> results = m_watch->ResultsOf(saved);
    ASSERT_EQ(results.size(), 1) << LogText().toStdString();
    EXPECT_TRUE(results.first().success) << results.first().log.toStdString();
    EXPECT_TRUE(results.first().shaderName.isEmpty());
    EXPECT_FALSE(LogText().contains(QStringLiteral("unexpected"))) << LogText().toStdString();
    EXPECT_TRUE(panel->markedLines().isEmpty()) << LogText().toStdString();
    EXPECT_TRUE(panel->lineCycles().contains(8)) << LogText().toStdString();
    EXPECT_FALSE(SpinnerShown());
}

// Results belong to the tab that asked for them: switching tabs while the compile runs
// leaves the marks and counts of the tab switched to as they were.
TEST_F(WindowEditorTest, ResultsLandOnTheTabThatAskedWhicheverIsCurrent)
{
    SCleanAndBroken tabs;
    ASSERT_NO_FATAL_FAILURE(OpenCleanAndBroken(eBrokenFirst, tabs));

    Editor()->ChangePanel(0);
    ASSERT_EQ(Editor()->CurrentEditPanel(), tabs.broken);
    const auto switchToClean = [&]
    {
        Editor()->ChangePanel(1);
        ASSERT_EQ(Editor()->CurrentEditPanel(), tabs.clean);
    };
    QList<CompileOutput> results;
    ASSERT_NO_FATAL_FAILURE(results = Recompile(tabs.broken, switchToClean));
    ASSERT_EQ(results.size(), 1);

    EXPECT_EQ(tabs.broken->markedLines(), QSet<unsigned>({8u | CompileOutput::c_errorFlag}))
        << LogText().toStdString();
    EXPECT_TRUE(tabs.clean->markedLines().isEmpty()) << "the error landed on the tab switched to";
    EXPECT_EQ(tabs.clean->lineCycles(), tabs.cleanCycles);
    EXPECT_TRUE(LogText().contains(QStringLiteral("ERROR: 0:8:"))) << LogText().toStdString();
    EXPECT_FALSE(SpinnerShown());
}

// Another tab asks for a compile while a tab's compile is running: the first tab ends with
// its own results all the same (the broken tab its error mark, the clean one its cycle
// counts), the other with its own, and the log with the other's alone; closed meanwhile, the
// first tab gets nothing and the log shows nothing of it. The rounds run on the same two
// tabs, each ending as they began.
TEST_F(WindowEditorTest, EachTabShowsItsOwnLatestResultsWhateverOtherTabsAskMeanwhile)
{
    SCleanAndBroken tabs;
    ASSERT_NO_FATAL_FAILURE(OpenCleanAndBroken(eBrokenFirst, tabs));
    const QSet<unsigned> brokenMarks = tabs.broken->markedLines();
    const QMap<int, int> brokenCycles = tabs.broken->lineCycles();
    ASSERT_EQ(brokenMarks, QSet<unsigned>({8u | CompileOutput::c_errorFlag})) << LogText().toStdString();

    const struct
    {
        bool brokenRunning; // else the clean tab's compile is running when the broken tab asks
        bool closedMeanwhile;
    } rounds[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& r : rounds)
    {
        SCOPED_TRACE(std::string(r.brokenRunning ? "the broken tab's compile running"
                                                 : "the clean tab's compile running") +
                     (r.closedMeanwhile ? ", that tab closed meanwhile" : ""));
        CShaderEditPanel* first = r.brokenRunning ? tabs.broken : tabs.clean;
        CShaderEditPanel* second = r.brokenRunning ? tabs.clean : tabs.broken;
        const QSet<unsigned> firstMarks = first->markedLines();
        const QMap<int, int> firstCycles = first->lineCycles();
        ASSERT_FALSE(firstMarks.isEmpty() && firstCycles.isEmpty()) << "nothing to lose";

        // Results come through this thread's event queue, and none is handled before the
        // wait for the second request's end: the first request's results come after the
        // second request, however fast or slow either compile is, and in whatever order
        // with the second's.
        const qint64 before = m_window->LatestCompileRequest();
        first->requestRecompile();
        const qint64 firstRequest = m_window->LatestCompileRequest();
        ASSERT_NE(firstRequest, before);

        const auto meanwhile = [&]
        {
            if (r.closedMeanwhile)
            {
                ASSERT_TRUE(Editor()->OnCloseTabRequest(r.brokenRunning ? 0 : 1, true));
                ASSERT_EQ(Editor()->TabCount(), 1);
            }
        };
        QList<CompileOutput> secondResults;
        ASSERT_NO_FATAL_FAILURE(secondResults = Recompile(second, meanwhile));
        ASSERT_EQ(secondResults.size(), 1);
        ASSERT_TRUE(m_watch->WaitForEnd(firstRequest, c_compileBoundMs));
        const QList<CompileOutput> firstResults = m_watch->ResultsOf(firstRequest);
        ASSERT_EQ(firstResults.size(), 1);
        ASSERT_EQ(firstResults.first().markedLines, firstMarks) << firstResults.first().log.toStdString();

        if (!r.closedMeanwhile)
        {
            EXPECT_EQ(first->markedLines(), firstMarks) << "its marks are gone";
            EXPECT_EQ(first->lineCycles(), firstCycles) << "its cycle counts are gone";
        }
        EXPECT_EQ(tabs.clean->markedLines(), QSet<unsigned>());
        EXPECT_EQ(tabs.clean->lineCycles(), tabs.cleanCycles);
        if (!r.closedMeanwhile || !r.brokenRunning)
        {
            EXPECT_EQ(tabs.broken->markedLines(), brokenMarks);
            EXPECT_EQ(tabs.broken->lineCycles(), brokenCycles);
        }
        // The log holds the second request's results alone: the broken tab's error once when
        // it asked second, else none.
        EXPECT_EQ(LogText().count(QStringLiteral("'oops' : undeclared")), r.brokenRunning ? 0 : 1)
            << LogText().toStdString();
        EXPECT_FALSE(SpinnerShown());
    }
}

// A tab closed while its compile runs gets nothing, and neither does any other tab.
TEST_F(WindowEditorTest, ATabClosedWhileItCompilesGetsNothingAndNoOtherTabDoes)
{
    SCleanAndBroken tabs;
    ASSERT_NO_FATAL_FAILURE(OpenCleanAndBroken(eCleanFirst, tabs));

    const auto closeBroken = [&]
    {
        ASSERT_TRUE(Editor()->OnCloseTabRequest(1, true));
        ASSERT_EQ(Editor()->TabCount(), 1);
        ASSERT_EQ(Editor()->CurrentEditPanel(), tabs.clean);
    };
    QList<CompileOutput> results;
    ASSERT_NO_FATAL_FAILURE(results = Recompile(tabs.broken, closeBroken));
    // The result came, with its error, and was dropped.
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().markedLines.isEmpty());

    EXPECT_TRUE(tabs.clean->markedLines().isEmpty());
    EXPECT_EQ(tabs.clean->lineCycles(), tabs.cleanCycles);
    EXPECT_TRUE(LogText().isEmpty()) << LogText().toStdString();
    EXPECT_FALSE(SpinnerShown());
}

// An OpenCL tab is sent as a kernel, whatever its name's case; none of the offered compilers
// compiles kernels, and each says so plainly.
TEST_F(WindowEditorTest, AnOpenCLTabGetsThePlainCannotCompileOutcome)
{
    KalmirController* controller = Controller();
    const int chosenBefore = controller->GetKalmirData()->GetSelectedCompilerIndex();
    // The outcome, in the result and in the log, with no marks and the indicator stopped.
    auto expectCannotCompile = [&](const QList<CompileOutput>& results, const CShaderEditPanel* panel)
    {
        ASSERT_EQ(results.size(), 1) << LogText().toStdString();
        EXPECT_FALSE(results.first().success);
        EXPECT_EQ(results.first().log.toStdString(), c_cannotCompileKernels);
        EXPECT_EQ(LogText().trimmed().toStdString(),
                  QString::fromLatin1(c_cannotCompileKernels).trimmed().toStdString());
        EXPECT_TRUE(panel->markedLines().isEmpty());
        EXPECT_FALSE(SpinnerShown());
    };
    for (const char* name : {"kernel.cl", "Kernel.OCL"})
    {
        SCOPED_TRACE(name);
        CShaderEditPanel* panel = nullptr;
        const QList<CompileOutput> opened = OpenAndCompile(QString::fromLatin1(name), c_kernel, &panel);
        ASSERT_NE(panel, nullptr);
        expectCannotCompile(opened, panel);
        // The offered compilers in turn: Mk1, Mk1b and Tarsk.
        for (int chosen = 0; chosen < 3; ++chosen)
        {
            SCOPED_TRACE(chosen);
            controller->GetKalmirData()->SetSelectedCompilerIndex(chosen);
            expectCannotCompile(Recompile(panel), panel);
        }
    }
    controller->GetKalmirData()->SetSelectedCompilerIndex(chosenBefore);
    m_window->Tabs()->setCurrentIndex(1);
    Grab(QStringLiteral("window_editor_kernel.png"));
}

TEST_F(WindowEditorTest, AGlslFileOfNoKnownStageAsksForNoCompileAndShowsNothing)
{
    for (const char* name : {"broken.glsl", "broken.txt"})
    {
        SCOPED_TRACE(name);
        // An older request, still compiling, whose error would land on this panel.
        m_window->onPanelRequestCompileContents(0, QStringLiteral("older"), QString(), ESyntaxMode::JEX2);
        const qint64 older = m_window->LatestCompileRequest();

        CShaderEditPanel* panel = nullptr;
        const qint64 id = OpenAndWaitForItsRequest(QString::fromLatin1(name), c_brokenFragmentShader, &panel);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(id, 0);
        EXPECT_NE(id, older);
        EXPECT_EQ(panel->getSyntaxMode(), ESyntaxMode::GLSL);
        // The older request's result comes and is dropped, as is any that comes later.
        ASSERT_TRUE(m_watch->WaitForEnd(older, c_compileBoundMs));
        CompileOutput stale = Result(older, QString(), QStringLiteral("ERROR: 0:8: stale"));
        stale.markedLines.insert(8u | CompileOutput::c_errorFlag);
        m_window->slt_compileFinished(stale);
        // No compile was started for the file, so no result of it can come.
        EXPECT_FALSE(m_watch->Ended(id));
        EXPECT_TRUE(m_watch->ResultsOf(id).isEmpty()) << m_watch->ResultsOf(id).first().log.toStdString();
        EXPECT_EQ(m_window->LatestCompileRequest(), id);
        EXPECT_TRUE(LogText().isEmpty()) << LogText().toStdString();
        EXPECT_TRUE(panel->markedLines().isEmpty());
        EXPECT_FALSE(SpinnerShown());
    }
}

TEST_F(WindowEditorTest, TheSaveQuestionOffersWhatThePanelAllows)
{
    const struct
    {
        bool writable;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        const char* informative;
    } cases[] = {
        {true, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
         "Do you want to save your changes?"},
        {false, QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel,
         "The current file is read-only. It is not possible to save changes."},
    };
    // The question names the file it is about.
    const QString file = home() + QStringLiteral("/shaders/blur.fsh");
    for (const auto& c : cases)
    {
        SBox seen;
        whenModal(Answer(seen, QMessageBox::Discard));
        EXPECT_EQ(m_window->DoModifiedDocumentRequest(file, c.writable), int(QMessageBox::Discard));
        stopModalWatchers();
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.informative, QString::fromLatin1(c.informative));
        EXPECT_EQ(seen.text, file);
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_FALSE(seen.hasParent);
    }
}

TEST_F(WindowEditorTest, FileDialogsAndTheErrorBox)
{
    const QString target = home() + QStringLiteral("/saved.jex");
    QString name = QStringLiteral("left over");
    whenModal([&](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), target); });
    EXPECT_TRUE(m_window->DoFileSaveAs(name, home() + QStringLiteral("/suggested.jex")));
    stopModalWatchers();
    EXPECT_EQ(name, target);

    QString caption;
    whenModal(
        [&](QWidget* w)
        {
            caption = w->windowTitle();
            qobject_cast<QDialog*>(w)->reject();
        });
    EXPECT_FALSE(m_window->DoFileSaveAs(name, QString()));
    stopModalWatchers();
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(caption, QStringLiteral("Save as"));

    const QString existing = makeFile(QStringLiteral("open.jex"), "x");
    QStringList list{QStringLiteral("first")};
    whenModal([&](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), existing); });
    EXPECT_TRUE(m_window->DoFileOpen(list));
    stopModalWatchers();
    EXPECT_EQ(list, QStringList({QStringLiteral("first"), existing}));
    whenModal(
        [&](QWidget* w)
        {
            caption = w->windowTitle();
            qobject_cast<QDialog*>(w)->reject();
        });
    EXPECT_FALSE(m_window->DoFileOpen(list));
    stopModalWatchers();
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(caption, QStringLiteral("Open File"));

    // A file the editor could not open and a failed save are each headed as what they are,
    // with the system's reason beneath.
    const struct
    {
        void (MOXKalmirWindow::*report)(const QString&, const QString&);
        const char* detail;
        const char* text;
    } errors[] = {
        {&MOXKalmirWindow::IOError, "", "Error opening file: /x/y.jex"},
        {&MOXKalmirWindow::IOError, "Permission denied", "Error opening file: /x/y.jex"},
        {&MOXKalmirWindow::SaveError, "No space left on device", "Error saving file: /x/y.jex"},
    };
    for (const auto& e : errors)
    {
        SBox seen;
        whenModal(Answer(seen, QMessageBox::Ok));
        (m_window.get()->*e.report)(QStringLiteral("/x/y.jex"), QString::fromLatin1(e.detail));
        stopModalWatchers();
        EXPECT_EQ(seen.text.toStdString(), e.text);
        EXPECT_EQ(seen.informative.toStdString(), e.detail);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}

// A failed save is called a save failure, with the system's reason: a folder gone meanwhile,
// a full disk. The tab keeps its text and its changes, the file on the disk stays as it was,
// and nothing else is left there.
TEST_F(WindowEditorTest, AFailedSaveIsReportedAsASaveFailureWithTheReason)
{
    enum EFault
    {
        eFolderGone,
        eDiskFull
    };
    const struct
    {
        const char* name;
        EFault fault;
        bool saveAll; // else Save Shader
        int reason;
    } cases[] = {
        {"a folder gone, Save Shader", eFolderGone, false, ENOENT},
        {"a folder gone, Save All Shaders", eFolderGone, true, ENOENT},
        {"a full disk, Save Shader", eDiskFull, false, EFBIG},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = home() + QStringLiteral("/save%1").arg(round++);
        const QString path = makeFile(QFileInfo(folder).fileName() + QStringLiteral("/effect.jex"), "old");
        ASSERT_TRUE(Controller()->OpenInEditor(path));
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        // Much more than the file-size limit lets through.
        const QString text(64 * 1024, QLatin1Char('n'));
        panel->ReplaceContent(text.toLatin1().constData());
        if (c.fault == eFolderGone)
        {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }

        SBox seen;
        SBox further;
        std::unique_ptr<moxtest::FileSizeLimit> limit;
        // The limit is lifted before anything else is written: the box comes after the save.
        const auto answer = [&](QWidget* w)
        {
            if (limit)
                limit->Lift();
            Answer(seen, QMessageBox::Ok)(w);
        };
        // A file whose folder is gone was deleted outside: the editor asks before it saves it
        // again, and the save then fails.
        SBox question;
        if (c.fault == eFolderGone)
            whenModals({Answer(question, QMessageBox::Save), answer, Answer(further, QMessageBox::Ok)});
        else
            whenModals({answer, Answer(further, QMessageBox::Ok)});
        if (c.fault == eDiskFull)
        {
            limit = std::make_unique<moxtest::FileSizeLimit>(4096);
            ASSERT_TRUE(limit->Held());
        }
        if (c.saveAll)
            Form().actionSave_All_Shaders->trigger();
        else
            EXPECT_FALSE(Controller()->SaveShaderTab(false));
        limit.reset();
        stopModalWatchers();

        if (c.fault == eFolderGone)
        {
            EXPECT_EQ(question.text, path);
            EXPECT_TRUE(question.informative.contains(QStringLiteral("deleted outside")))
                << question.informative.toStdString();
        }
        EXPECT_EQ(seen.text.toStdString(), "Error saving file: " + path.toStdString());
        EXPECT_EQ(seen.informative.toStdString(), std::strerror(c.reason));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_TRUE(further.text.isEmpty()) << "a second box: " << further.text.toStdString();
        EXPECT_TRUE(panel->HasChanges());
        EXPECT_EQ(panel->toPlainText(), text);
        if (c.fault == eFolderGone)
        {
            EXPECT_FALSE(QFileInfo::exists(folder));
        }
        else
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("old"));
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("effect.jex")});
        }
        Editor()->OnCloseAllTabs(false);
    }
}

TEST_F(WindowEditorTest, TheFindDialogKeepsItsGeometryAndOptions)
{
    // Shows the dialog with remembered settings; returns where it stood, moves it a little
    // and closes it.
    auto run = [&](const Settings::SFindReplace& remembered, unsigned* options)
    {
        Controller()->SetFindReplaceSettings(remembered, Settings::eFindReplaceAll);
        QRect shownAt;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                shownAt = dialog->geometry();
                *options = static_cast<unsigned>(dialog->GenerateOptions().to_ulong());
                dialog->move(dialog->x() + 7, dialog->y());
                dialog->close();
            });
        m_window->ShowFindReplaceDialog();
        stopModalWatchers();
        return shownAt;
    };

    unsigned options = 0;
    const QRect defaultPlace = run({-1, -1, -1, -1, 6}, &options);
    ASSERT_TRUE(defaultPlace.isValid());
    const QRect remembered(40, 50, defaultPlace.width() + 30, defaultPlace.height() + 20);
    const struct
    {
        Settings::SFindReplace settings;
        QRect expected;
    } cases[] = {
        {{remembered.x(), remembered.y(), remembered.width(), remembered.height(), 6}, remembered},
        {{40, 50, 0, remembered.height(), 6}, defaultPlace},
        {{40, -5, remembered.width(), remembered.height(), 6}, defaultPlace},
    };
    for (const auto& c : cases)
    {
        const QRect shownAt = run(c.settings, &options);
        EXPECT_EQ(shownAt, c.expected) << c.settings.Width << " " << c.settings.YPos;
        // Closing stored where it stood, at once; the options, untouched, keep what was stored.
        const Settings::SFindReplace stored = Controller()->FindReplaceSettings();
        EXPECT_EQ(QRect(stored.XPos, stored.YPos, stored.Width, stored.Height), shownAt.translated(7, 0));
        EXPECT_EQ(stored.Opts, c.settings.Opts);
        EXPECT_EQ(options, 64u) << "a stored set without a method shows the textual search";
    }
}

TEST_F(WindowEditorTest, TheFindDialogStoresOptionsOnlyWhereTheUserChangedThem)
{
    const struct
    {
        const char* name;
        int stored;
        std::function<void(CFindReplaceDialog*)> act;
        int expected;
    } cases[] = {
        {"first look, closed", 6, [](CFindReplaceDialog* d) { d->close(); }, 6},
        {"first look, Escape", 6, [](CFindReplaceDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 6},
        {"no method, match case", 8, [](CFindReplaceDialog* d) { d->close(); }, 8},
        {"match case ticked", 6,
         [](CFindReplaceDialog* d)
         {
             d->findChild<QAbstractButton*>(QStringLiteral("optMatchCase"))->click();
             d->close();
         },
         64 | 8},
        {"ticked and unticked", 64 | 32,
         [](CFindReplaceDialog* d)
         {
             auto* box = d->findChild<QAbstractButton*>(QStringLiteral("optMatchCase"));
             box->click();
             box->click();
             d->close();
         },
         64 | 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Controller()->SetFindReplaceSettings({40, 50, 420, 260, c.stored}, Settings::eFindReplaceAll);
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                c.act(dialog);
            });
        m_window->ShowFindReplaceDialog();
        stopModalWatchers();
        EXPECT_EQ(Controller()->FindReplaceSettings().Opts, c.expected);
        // What the next run reads: the settings file.
        CKalmirData next(nullptr);
        EXPECT_EQ(next.FindReplaceSettings().Opts, c.expected);
    }
}

// Three lines of an effect selected, Replace (Ctrl+H) with "In selection" ticked: Replace All
// changes those lines alone, not the rest of the shaders nor the effect's UNIFORM keywords
// (Match case off), and the menu's Undo takes all of it back at once.
TEST_F(WindowEditorTest, ReplaceAllInSelectionKeepsToTheSelectedLinesAndIsUndoneAtOnce)
{
    const QString path = WriteLibraryEffect(QStringLiteral("basic_texturing.jex"));
    EXPECT_TRUE(Controller()->OpenFile(path));
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    const QString before = panel->toPlainText();
    ASSERT_GT(before.count(QStringLiteral("uniform"), Qt::CaseInsensitive), 3);

    QTextCursor lines(panel->document()->find(QStringLiteral("uniform lowp vec3 MaterialAmbient")).block());
    ASSERT_FALSE(lines.isNull());
    lines.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
    panel->setTextCursor(lines);
    const int start = lines.selectionStart();
    const int length = lines.selectionEnd() - start;
    QString expected = before;
    expected.replace(start, length,
                     before.mid(start, length).replace(QStringLiteral("uniform"), QStringLiteral("U")));

    SBox message;
    whenModals({[&](QWidget* w)
                {
                    auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                    ASSERT_NE(dialog, nullptr);
                    // The find field holds the selected lines, all selected: typing replaces them.
                    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit")),
                                     QStringLiteral("uniform"));
                    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit")),
                                     QStringLiteral("U"));
                    dialog->findChild<QAbstractButton*>(QStringLiteral("optInSelection"))->click();
                    // Clicked once this watcher returns: its message box blocks until answered.
                    QTimer::singleShot(0, dialog->findChild<QAbstractButton*>(QStringLiteral("replaceAll")),
                                       &QAbstractButton::click);
                },
                Answer(message, QMessageBox::Ok), [](QWidget* dialog) { dialog->close(); }});
    Form().actionReplace->trigger();
    stopModalWatchers();

    EXPECT_EQ(message.text, QStringLiteral("3 occurence(s) replaced."));
    EXPECT_EQ(panel->toPlainText(), expected);
    Form().actionUndo->trigger();
    EXPECT_EQ(panel->toPlainText(), before);
}

// Find (Ctrl+F) over two open tabs: typing searches the tab in front, Find All every tab with
// the sum counted, each tab showing its highlights when it is in front, and closing the dialog
// takes every tab's highlights away.
TEST_F(WindowEditorTest, FindAllHighlightsAndCountsTheMatchesOfEveryTab)
{
    Editor()->AddTab(QStringLiteral("first"), "vec4 a; vec4 b;", QString());
    Editor()->AddTab(QStringLiteral("second"), "vec4 c;", QString());
    Editor()->ChangePanel(0);
    auto shown = [&](int tab) { return Editor()->GetEditPanelAtIndex(tab)->extraSelections().size(); };

    QString typed;
    QString found;
    int shownWhileOpen[2] = {-1, -1};
    whenModal(
        [&](QWidget* w)
        {
            auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("NumMatchesLabel"));
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit")),
                             QStringLiteral("vec4"));
            typed = label->text();
            dialog->findChild<QAbstractButton*>(QStringLiteral("findAll"))->click();
            found = label->text();
            m_window->Tabs()->setCurrentIndex(1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown(0) == 2; }, c_waitBoundMs));
            shownWhileOpen[0] = shown(0);
            Editor()->ChangePanel(1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown(1) == 1; }, c_waitBoundMs));
            shownWhileOpen[1] = shown(1);
            dialog->close();
        });
    Form().actionFind->trigger();
    stopModalWatchers();

    EXPECT_EQ(typed, QStringLiteral("Matches: 2"));
    EXPECT_EQ(found, QStringLiteral("Matches: 3"));
    EXPECT_EQ(shownWhileOpen[0], 2);
    EXPECT_EQ(shownWhileOpen[1], 1);
    EXPECT_EQ(shown(0), 0);
    EXPECT_EQ(shown(1), 0);
    Editor()->OnCloseAllTabs(false);
}

TEST_F(WindowEditorTest, ANewEffectComesFromTheTemplateAndDoesNotCompile)
{
    m_window->Tabs()->setCurrentIndex(0);
    Form().actionNew_Shader->trigger();
    EXPECT_EQ(m_window->Tabs()->currentIndex(), 1);
    ASSERT_EQ(Editor()->TabCount(), 1);
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->toPlainText().startsWith(QStringLiteral("[HEADER]")));
    EXPECT_TRUE(panel->toPlainText().contains(QStringLiteral("[FRAGMENTSHADER]")));
    EXPECT_FALSE(panel->m_bCompileEnabled);
}

TEST_F(WindowEditorTest, AMissingFileIsReportedOnceByNameAndTheEditorStaysBehind)
{
    m_window->Tabs()->setCurrentIndex(0);
    QSignalSpy shown(Controller(), &KalmirController::ShowEditor);
    const QString missing = home() + QStringLiteral("/missing.jex");
    // Opened directly and as a recent file: the editor's box names the file, and no box
    // follows it.
    for (int road = 0; road < 2; ++road)
    {
        SCOPED_TRACE(road);
        SBox editorBox;
        SBox further;
        whenModals({Answer(editorBox, QMessageBox::Ok), Answer(further, QMessageBox::Ok)});
        if (road == 0)
            EXPECT_FALSE(Controller()->OpenInEditor(missing));
        else
            Controller()->OnOpenFile(missing);
        stopModalWatchers();
        EXPECT_EQ(editorBox.text, QStringLiteral("Error opening file: ") + missing);
        EXPECT_TRUE(further.text.isEmpty()) << "a second box: " << further.text.toStdString();
    }
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(m_window->Tabs()->currentIndex(), 0);
    EXPECT_EQ(Editor()->TabCount(), 0);
}

// A file another program is still saving (its lock held past the read's wait) is refused by the
// editor's open with that reason, in the words the scene's load uses, by File > Open Shader...
// and by the road of the KIV explorer's double-click; nothing opens. Once the other program is
// done, the same open shows the file.
TEST_F(WindowEditorTest, AFileAnotherProgramIsStillSavingIsRefusedWithThatReason)
{
    const QString path = makeFile(QStringLiteral("shaders/busy.fsh"), "// saved\n");
    const struct
    {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"File > Open Shader...", [this] { Form().actionOpen_Shader->trigger(); }},
        {"the explorer's double-click road", [&path] { EXPECT_FALSE(Controller()->OpenInEditor(path)); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        m_window->Tabs()->setCurrentIndex(0);
        moxtest::COtherProcessLock other(QFile::encodeName(path).toStdString());
        ASSERT_TRUE(other.Locked());
        SBox seen;
        std::vector<std::function<void(QWidget*)>> modals;
        if (std::string(road.road) == "File > Open Shader...")
            modals.push_back([&path](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), path); });
        modals.push_back(Answer(seen, QMessageBox::Ok));
        whenModals(modals);
        road.open();
        stopModalWatchers();
        EXPECT_EQ(seen.text, QStringLiteral("Error opening file: ") + path);
        EXPECT_EQ(seen.informative.toStdString(), "Another program is still saving it");
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(Editor()->TabCount(), 0);
        EXPECT_EQ(m_window->Tabs()->currentIndex(), 0);

        other.End();
        ASSERT_TRUE(Controller()->OpenInEditor(path));
        ASSERT_EQ(Editor()->TabCount(), 1);
        EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(), QStringLiteral("// saved\n"));
        Editor()->OnCloseAllTabs(false);
    }
}

// A file chosen by mistake that is too large for the editor (a capture, a video) is refused at
// once: the box names the file and says how large it is. Sparse, it takes no room on the disk.
TEST_F(WindowEditorTest, AFileTooLargeToOpenIsRefusedWithItsSize)
{
    const QString path = home() + QStringLiteral("/capture.fsh");
    const struct
    {
        uint64_t size;
        const char* reason;
    } cases[] = {
        {uint64_t(1) << 30, "Too large to open: the file is 1.00 GiB (1073741824 bytes)"},
        {uint64_t(INT_MAX) + 1, "Too large to open: the file is 2.00 GiB (2147483648 bytes)"},
        {(uint64_t(1) << 32) + 1, "Too large to open: the file is 4.00 GiB (4294967297 bytes)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(moxtest::MakeSparseFile(QFile::encodeName(path).toStdString(), c.size));
        SBox seen;
        whenModal(Answer(seen, QMessageBox::Ok));
        EXPECT_FALSE(Editor()->OnOpenFile(path));
        stopModalWatchers();
        EXPECT_EQ(seen.text, QStringLiteral("Error opening file: ") + path);
        EXPECT_EQ(seen.informative.toStdString(), c.reason);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(Editor()->TabCount(), 0);
    }
    ASSERT_TRUE(QFile::remove(path));
}

TEST_F(WindowEditorTest, TabsAreSavedAndClosedThroughTheController)
{
    QStringList paths;
    for (const char* name : {"a.jex", "b.jex", "c.jex"})
    {
        paths << makeFile(QString::fromLatin1(name), "old");
        ASSERT_TRUE(Controller()->OpenInEditor(paths.last()));
    }
    ASSERT_EQ(Editor()->TabCount(), 3);
    // Every tab modified; the current one (the last) saved through the controller.
    for (int i = 0; i < 3; ++i)
        Editor()->GetEditPanelAtIndex(i)->ReplaceContent("new");
    EXPECT_TRUE(Controller()->SaveShaderTab(false));
    QFile saved(paths[2]);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("new"));

    // Closing all: the first question is answered Discard, the next one Cancel.
    Editor()->GetEditPanelAtIndex(2)->ReplaceContent("newer");
    SBox first;
    SBox second;
    whenModals({Answer(first, QMessageBox::Discard), Answer(second, QMessageBox::Cancel)});
    EXPECT_FALSE(Controller()->CloseAllShaderTabs());
    stopModalWatchers();
    EXPECT_EQ(Editor()->TabCount(), 2);
    EXPECT_EQ(second.informative, QStringLiteral("Do you want to save your changes?"));

    // The update dispatch saves every tab before effects reload.
    Controller()->HandleUpdate(7);
    for (int i = 0; i < 2; ++i)
    {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("new")) << i;
    }
    EXPECT_TRUE(Controller()->CloseCurrentShaderTab());
    EXPECT_TRUE(Controller()->CloseAllShaderTabs());
    EXPECT_EQ(Editor()->TabCount(), 0);
    EXPECT_TRUE(Controller()->CloseAllShaderTabs());

    // A page without a panel is left in place by the editor although it reports the close
    // as done: closing all stops there instead of asking for ever.
    QTabWidget* tabs = Editor()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->addTab(new QWidget(), QStringLiteral("plain"));
    ASSERT_EQ(Editor()->TabCount(), 1);
    EXPECT_FALSE(Controller()->CloseAllShaderTabs());
    EXPECT_EQ(Editor()->TabCount(), 1);
    delete tabs->widget(0);
}
TEST_F(WindowEditorTest, SaveShaderFollowsThePanelsChangesAndWritability)
{
    const QString writable = makeFile(QStringLiteral("w.jex"), "text");
    ASSERT_TRUE(Controller()->OpenInEditor(writable));
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
    panel->ReplaceContent("changed");
    EXPECT_TRUE(Form().actionSave_Shader->isEnabled());
    // The file turning read-only takes the command away; writable again, it is back.
    m_window->OnPanelAttributeChanged(panel, true);
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
    m_window->OnPanelAttributeChanged(panel, false);
    EXPECT_TRUE(Form().actionSave_Shader->isEnabled());
    EXPECT_TRUE(Controller()->SaveShaderTab(false));
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
    EXPECT_TRUE(Controller()->CloseAllShaderTabs());

    const QString readOnly = makeFile(QStringLiteral("r.jex"), "text");
    QFile(readOnly).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "the file system lets this user write a read-only file";

    for (const QString& path : {writable, readOnly})
    {
        ASSERT_TRUE(Controller()->OpenInEditor(path));
        EXPECT_FALSE(Form().actionSave_Shader->isEnabled()) << path.toStdString();
        Editor()->CurrentEditPanel()->ReplaceContent("changed");
        EXPECT_EQ(Form().actionSave_Shader->isEnabled(), path == writable) << path.toStdString();
    }
}

TEST_F(WindowEditorTest, SaveShaderFollowsTheCurrentTab)
{
    const QString first = makeFile(QStringLiteral("first.jex"), "text");
    const QString second = makeFile(QStringLiteral("second.jex"), "text");
    ASSERT_TRUE(Controller()->OpenInEditor(first));
    ASSERT_TRUE(Controller()->OpenInEditor(second));
    ASSERT_EQ(Editor()->TabCount(), 2);
    Editor()->CurrentEditPanel()->ReplaceContent("changed");
    EXPECT_TRUE(Form().actionSave_Shader->isEnabled());

    // Another tab without changes: nothing to save; back on the changed one, there is.
    Editor()->ChangePanel(0);
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
    Editor()->ChangePanel(1);
    EXPECT_TRUE(Form().actionSave_Shader->isEnabled());

    // The changed tab closed without saving leaves the unchanged one current.
    SBox seen;
    whenModal(Answer(seen, QMessageBox::Discard));
    EXPECT_TRUE(Controller()->CloseCurrentShaderTab());
    stopModalWatchers();
    ASSERT_EQ(Editor()->TabCount(), 1);
    EXPECT_FALSE(Form().actionSave_Shader->isEnabled());
}

// Another tab saved, on its close or by Save All while the current tab's save was declined,
// leaves Save Shader as the current tab has it: on, while that tab holds text its file lacks.
TEST_F(WindowEditorTest, SaveShaderFollowsTheCurrentTabWhenAnotherIsSaved)
{
    enum EWay
    {
        eOtherClosedWithSave,
        eSaveAllDeclinedForTheCurrent
    };
    const struct
    {
        const char* name;
        EWay way;
    } cases[] = {
        {"another tab closed, its question answered Save", eOtherClosedWithSave},
        {"Save All, the current tab's save cancelled", eSaveAllDeclinedForTheCurrent},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("follow%1/").arg(round++);
        const QString current = makeFile(folder + QStringLiteral("current.jex"), "text");
        const QString other = makeFile(folder + QStringLiteral("other.jex"), "text");
        ASSERT_TRUE(Controller()->OpenInEditor(current));
        ASSERT_TRUE(Controller()->OpenInEditor(other));
        Editor()->GetEditPanelAtIndex(1)->ReplaceContent("other's");
        Editor()->ChangePanel(0);
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        ASSERT_EQ(panel->GetFileName(), current);
        panel->ReplaceContent("mine");
        ASSERT_TRUE(Form().actionSave_Shader->isEnabled());
        QByteArray currentOnDisk = "text";

        SBox seen;
        if (c.way == eOtherClosedWithSave)
        {
            whenModal(Answer(seen, QMessageBox::Save));
            EXPECT_TRUE(Editor()->OnCloseTabRequest(1));
        }
        else
        {
            currentOnDisk = "written outside";
            QFile file(current);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(currentOnDisk);
            file.close();
            whenModal(Answer(seen, QMessageBox::Cancel));
            Form().actionSave_All_Shaders->trigger();
        }
        stopModalWatchers();
        EXPECT_FALSE(seen.informative.isEmpty());

        // The other tab's text is on the disk; the current one's is not, and it says so.
        QFile saved(other);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("other's"));
        QFile file(current);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), currentOnDisk);
        ASSERT_EQ(Editor()->CurrentEditPanel(), panel);
        EXPECT_TRUE(panel->HasChanges());
        EXPECT_EQ(Editor()->findChild<QTabWidget*>()->tabText(0).toStdString(), "current.jex *");
        EXPECT_TRUE(Form().actionSave_Shader->isEnabled());
        Editor()->OnCloseAllTabs(false);
    }
}

// A tab whose file another program deleted, kept when asked, holds text that is on no disk:
// its mark and Save Shader stay through an edit and its undo.
TEST_F(WindowEditorTest, AKeptTabOfADeletedFileKeepsItsMarkThroughAnEditAndItsUndo)
{
    const QString path = makeFile(QStringLiteral("gone/kept.jex"), "text");
    ASSERT_TRUE(Controller()->OpenInEditor(path));
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    QTabWidget* tabs = Editor()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // The tab's title, and whether Save Shader is on.
    const auto shown = [&]
    { return tabs->tabText(0).toStdString() + (Form().actionSave_Shader->isEnabled() ? " | save" : " | -"); };
    ASSERT_EQ(shown(), "kept.jex | -");

    // The tab is shown again after the file went: it asks once it is painted, and is kept.
    ASSERT_TRUE(QFile::remove(path));
    m_window->Tabs()->setCurrentIndex(0);
    SBox kept;
    whenModal(Answer(kept, QMessageBox::Yes));
    m_window->Tabs()->setCurrentIndex(1);
    // The bound only stops a test whose question never comes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kept.text.isEmpty(); }, c_waitBoundMs)) << "no question";
    stopModalWatchers();
    EXPECT_EQ(kept.text, path);
    EXPECT_TRUE(kept.informative.contains(QStringLiteral("deleted"))) << kept.informative.toStdString();
    ASSERT_EQ(Editor()->TabCount(), 1);
    ASSERT_TRUE(panel->HasChanges());
    EXPECT_EQ(shown(), "kept.jex * | save");

    panel->setFocus();
    QTest::keyClicks(panel, QStringLiteral("x"));
    EXPECT_EQ(shown(), "kept.jex * | save");
    Form().actionUndo->trigger();
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("text"));
    EXPECT_FALSE(panel->document()->isModified());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(panel->HasChanges());
    EXPECT_EQ(shown(), "kept.jex * | save");
}

// The log shows the latest compile's messages, which name no file: closing the tab that
// compile was of empties it, while closing another tab leaves it as it is.
TEST_F(WindowEditorTest, ClosingTheTabWhoseMessagesTheLogShowsEmptiesIt)
{
    const struct
    {
        const char* name;
        ETabOrder order; // the tab opened second compiled last
        bool closeBroken;
        bool logKept;
    } cases[] = {
        {"the broken tab compiled last and closed", eCleanFirst, true, false},
        {"the clean tab compiled last, the broken one closed", eBrokenFirst, true, true},
        {"the broken tab compiled last, the clean one closed", eCleanFirst, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SCleanAndBroken tabs;
        ASSERT_NO_FATAL_FAILURE(OpenCleanAndBroken(c.order, tabs));
        const QString before = LogText();
        EXPECT_EQ(before.contains(QStringLiteral("ERROR: 0:8:")), c.order == eCleanFirst)
            << before.toStdString();

        CShaderEditPanel* closing = c.closeBroken ? tabs.broken : tabs.clean;
        CShaderEditPanel* staying = c.closeBroken ? tabs.clean : tabs.broken;
        Editor()->ChangePanel(Editor()->GetEditPanelAtIndex(0) == closing ? 0 : 1);
        ASSERT_EQ(Editor()->CurrentEditPanel(), closing);
        // Closed where the user sees it: Close Shader acts only while the editor is shown.
        m_window->Tabs()->setCurrentIndex(1);
        EXPECT_TRUE(Form().actionClose_Shader->isEnabled());
        Form().actionClose_Shader->trigger();
        ASSERT_EQ(Editor()->TabCount(), 1);
        ASSERT_EQ(Editor()->CurrentEditPanel(), staying);
        EXPECT_EQ(LogText().toStdString(), c.logKept ? before.toStdString() : "");
        if (staying == tabs.clean)
        {
            EXPECT_TRUE(tabs.clean->markedLines().isEmpty());
        }
        Editor()->OnCloseAllTabs(false);
    }
}

TEST_F(WindowEditorTest, AnOutputDockCanBeTakenOutAndPutBack)
{
    m_window->ShowOutputWidget(QStringLiteral("ShaderEditLogOutput"), false, Qt::RightDockWidgetArea);
    EXPECT_EQ(m_window->dockWidgetArea(Log()), Qt::NoDockWidgetArea);
    m_window->ShowOutputWidget(QStringLiteral("ShaderEditLogOutput"), true, Qt::RightDockWidgetArea);
    EXPECT_EQ(m_window->dockWidgetArea(Log()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(Log()->isVisible());
    // An unknown name changes nothing.
    m_window->ShowOutputWidget(QStringLiteral("NoSuchDock"), false, Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_window->dockWidgetArea(Log()), Qt::RightDockWidgetArea);
}
TEST_F(WindowEditorTest, CtrlSSavesTheEditorsTabWhileTheEditorHasTheFocusAndTheSceneElsewhere)
{
    // A modified scene from a file, and an effect with typed text in the editor.
    const QString scenePath = home() + QStringLiteral("/scene/quad.kiv");
    QDir().mkpath(QFileInfo(scenePath).path());
    CScene(std::string("__quad.kiv")).SaveKiv(scenePath.toStdString());
    ASSERT_TRUE(Controller()->OpenKiv(scenePath));
    ASSERT_NE(Controller()->GetScene(), nullptr);
    Controller()->GetScene()->SetModified();
    auto sceneBytes = [&scenePath]
    {
        QFile file(scenePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray sceneBefore = sceneBytes();
    ASSERT_FALSE(sceneBefore.isEmpty());

    const QString effectPath = makeFile(QStringLiteral("typed.jex"), "first");
    ASSERT_TRUE(Controller()->OpenInEditor(effectPath));
    CShaderEditPanel* panel = Editor()->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    panel->setFocus();
    QTextCursor cursor = panel->textCursor();
    cursor.movePosition(QTextCursor::End);
    panel->setTextCursor(cursor);
    QTest::keyClicks(panel, QStringLiteral(" second"));
    ASSERT_EQ(QApplication::focusWidget(), panel);

    // In the editor: the tab is written, the scene file is left alone and stays modified.
    QTest::keyClick(panel, Qt::Key_S, Qt::ControlModifier);
    {
        QFile effect(effectPath);
        ASSERT_TRUE(effect.open(QIODevice::ReadOnly));
        EXPECT_EQ(effect.readAll(), QByteArray("first second"));
    }
    EXPECT_EQ(panel->toPlainText(), QStringLiteral("first second")) << "the key typed nothing";
    EXPECT_FALSE(panel->HasChanges());
    EXPECT_EQ(sceneBytes(), sceneBefore);
    EXPECT_TRUE(Controller()->GetScene()->GetModified());

    // Anywhere else the key saves the scene as before.
    m_window->Tabs()->setCurrentIndex(0);
    CScenePanel* view = Controller()->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Controller()->GetScene()->GetModified());
    EXPECT_FALSE(sceneBytes().isEmpty());
    // Whatever the editor still holds goes without a question, which would wait for ever.
    Editor()->OnCloseAllTabs(false);
    Controller()->CloseCurrentKiv();
}

TEST_F(WindowEditorTest, ClosingTheSceneOrTheWindowAsksAboutUnsavedTabs)
{
    const QString path = makeFile(QStringLiteral("edited.jex"), "text");
    ASSERT_TRUE(Controller()->OpenInEditor(path));
    Editor()->CurrentEditPanel()->ReplaceContent("changed");

    // With a scene open, closing it closes the tabs first; a cancelled question keeps both.
    Controller()->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    ASSERT_NE(Controller()->GetScene(), nullptr);
    SBox kept;
    whenModal(Answer(kept, QMessageBox::Cancel));
    EXPECT_FALSE(Controller()->CloseCurrentKiv());
    stopModalWatchers();
    EXPECT_EQ(kept.informative, QStringLiteral("Do you want to save your changes?"));
    EXPECT_NE(Controller()->GetScene(), nullptr);
    EXPECT_EQ(Editor()->TabCount(), 1);

    // Without a scene the window asks before it goes: Cancel keeps it open.
    SBox discarded;
    whenModals({Answer(discarded, QMessageBox::Discard), Answer(kept, QMessageBox::Cancel)});
    EXPECT_TRUE(Controller()->CloseCurrentKiv());
    EXPECT_EQ(Controller()->GetScene(), nullptr);
    EXPECT_EQ(Editor()->TabCount(), 0);
    ASSERT_TRUE(Controller()->OpenInEditor(path));
    Editor()->CurrentEditPanel()->ReplaceContent("changed again");
    EXPECT_FALSE(m_window->close());
    stopModalWatchers();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(Editor()->TabCount(), 1);

    SBox saved;
    whenModal(Answer(saved, QMessageBox::Save));
    EXPECT_TRUE(m_window->close());
    stopModalWatchers();
    EXPECT_EQ(Editor()->TabCount(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("changed again"));
}

TEST_F(WindowEditorTest, ACancelledTabQuestionEndsTheRoundAndWhatWasAnsweredStands)
{
    KalmirController* c = Controller();
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/scenes")));
    const QString other = home() + QStringLiteral("/scenes/other.kiv");
    CScene("__teapot.kiv").SaveKiv(other.toStdString());
    const struct
    {
        const char* way;
        std::function<void()> run;
    } ways[] = {
        {"reload", [c] { c->OnReloadKIV(); }},
        {"close", [c] { c->OnCloseKIV(); }},
        {"open another", [c, &other] { c->OnOpenFile(other); }},
        {"quit", [this] { EXPECT_FALSE(m_window->close()); }},
    };
    int round = 0;
    for (const auto& way : ways)
        for (const QMessageBox::StandardButton sceneAnswer : {QMessageBox::Save, QMessageBox::Discard})
        {
            SCOPED_TRACE(std::string(way.way) +
                         (sceneAnswer == QMessageBox::Save ? ", scene saved" : ", scene discarded"));
            // A changed scene, and three tabs with changes; the last opened is the current one.
            const QString path = home() + QStringLiteral("/scenes/round%1.kiv").arg(round++);
            CScene("__sphere.kiv").SaveKiv(path.toStdString());
            c->OnOpenFile(path);
            CScene* scene = c->GetScene();
            ASSERT_NE(scene, nullptr);
            scene->SetBackgroundColour(MOXTVec3(0.25f, 0.5f, 0.75f));
            ASSERT_TRUE(scene->GetModified());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray saved = file.readAll();
            file.close();
            QStringList tabs;
            for (const char* name : {"a.txt", "b.txt", "c.txt"})
            {
                tabs << makeFile(QStringLiteral("round/") + QString::fromLatin1(name), name);
                ASSERT_TRUE(c->OpenInEditor(tabs.back()));
                Editor()->CurrentEditPanel()->ReplaceContent("changed");
            }
            // The whole scene as it stands; taking it saves it elsewhere, which names the copy
            // as the scene's file: the scene's own name goes back.
            const dialogtest::SWholeScene before = dialogtest::WholeScene(*scene);
            c->GetKalmirData()->SetKivFilename(path.toStdString(), std::string());

            // The scene's question, the current tab's (Discard), then the next tab's (Cancel).
            SBox sceneBox, first, second;
            whenModals({Answer(sceneBox, sceneAnswer), Answer(first, QMessageBox::Discard),
                        Answer(second, QMessageBox::Cancel)});
            QSignalSpy destroyed(c, &KalmirController::SceneDestroyed);
            way.run();
            stopModalWatchers();
            EXPECT_EQ(sceneBox.text, QStringLiteral("File has been modified."));
            EXPECT_EQ(first.informative, QStringLiteral("Do you want to save your changes?"));
            EXPECT_EQ(second.informative, QStringLiteral("Do you want to save your changes?"));

            // The scene is still the one open, as it was; saved only when the answer was Save.
            EXPECT_EQ(destroyed.count(), 0);
            ASSERT_EQ(c->GetScene(), scene);
            EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), path.toStdString());
            EXPECT_TRUE(m_window->isVisible());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray now = file.readAll();
            file.close();
            if (sceneAnswer == QMessageBox::Save)
            {
                EXPECT_FALSE(scene->GetModified());
                EXPECT_NE(now, saved);
                EXPECT_EQ(CScene(path.toStdString()).GetBackgroundColour().z, 0.75f);
            }
            else
            {
                EXPECT_TRUE(scene->GetModified()) << "asked about again next time";
                EXPECT_EQ(now, saved);
            }
            dialogtest::ExpectSameScene(before, dialogtest::WholeScene(*scene));
            c->GetKalmirData()->SetKivFilename(path.toStdString(), std::string());

            // The current tab went with its changes; the cancelled one and the one not asked
            // about stay, changes and all.
            ASSERT_EQ(Editor()->TabCount(), 2);
            QStringList open;
            for (int i = 0; i < Editor()->TabCount(); ++i)
            {
                CShaderEditPanel* panel = Editor()->GetEditPanelAtIndex(i);
                ASSERT_NE(panel, nullptr);
                open << panel->GetFileName();
                EXPECT_TRUE(panel->HasChanges());
            }
            EXPECT_EQ(open, (QStringList{tabs[0], tabs[1]}));
            QFile discarded(tabs[2]);
            ASSERT_TRUE(discarded.open(QIODevice::ReadOnly));
            EXPECT_EQ(discarded.readAll(), QByteArray("c.txt"));

            Editor()->OnCloseAllTabs(false);
            scene->RestoreModified(false);
            ASSERT_TRUE(c->CloseCurrentKiv());
        }
}
} // namespace
