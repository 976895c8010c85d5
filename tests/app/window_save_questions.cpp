// The editor's save questions in the real main window under Xvfb, through the window's own
// commands: each is asked with the tab it is about in front, the editor shown even when the
// scene was, and names that tab's file, so Save writes the file the user was looking at. Once
// the command has run, answered or cancelled, the window shows the page the user was on, and
// the status bar's line and column are those of the tab in front, or none when no tab is left.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "gui_common/RecentFiles.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include "../support/MessageBoxAnswer.h"
#include "../support/QtTextPrinting.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pages of the window on screen, by name: "ScenePage" or "EditorPage" when one page is in
// front, as the user sees it.
QString PagesOnScreen(const MOXKalmirWindow& window)
{
    QStringList shown;
    const QTabWidget* tabs = window.Tabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isVisible())
            shown << tabs->widget(i)->objectName();
    return shown.join(QLatin1Char('+'));
}

// What the status bar's labels read, left to right ("Line 2 Col 3").
QString StatusBarLabels(const MOXKalmirWindow& window)
{
    std::vector<QLabel*> labels;
    for (QLabel* label : window.statusBar()->findChildren<QLabel*>())
        if (label->isVisible())
            labels.push_back(label);
    std::sort(labels.begin(), labels.end(),
              [&window](const QLabel* a, const QLabel* b)
              { return a->mapTo(&window, QPoint()).x() < b->mapTo(&window, QPoint()).x(); });
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// Puts the panel's cursor on line, at column (both from 1), as a click there does.
void PutCursor(CShaderEditPanel* panel, int line, int column)
{
    QTextCursor at(panel->document()->findBlockByNumber(line - 1));
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
    panel->setTextCursor(at);
}

// One question as the user met it: the box, and what the window showed behind it.
struct SQuestion
{
    SBox box;
    QString tabInFront;
    bool tabOnScreen = false;
};

class WindowSaveQuestionsTest : public MainWindowFixture
{
protected:
    WindowSaveQuestionsTest() : MainWindowFixture(QSize(1000, 700)) {}

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Before any tab is open, the status bar names no line and column.
        m_noTab = StatusBarLabels(*m_window);
        ASSERT_EQ(m_noTab, QString());
    }

    void TearDown() override
    {
        stopModalWatchers();
        if (Editor())
            Editor()->OnCloseAllTabs(false);
        MainWindowFixture::TearDown();
    }

    CShaderEditor* Editor() const { return m_window->ShaderEditor(); }

    // a.fsh and b.fsh open and changed, b.fsh the current tab, the scene page in front.
    void OpenTwoChangedTabs()
    {
        m_a = makeFile(QStringLiteral("shaders/a.fsh"), "a");
        m_b = makeFile(QStringLiteral("shaders/b.fsh"), "b");
        for (const auto& [path, typed] : {std::pair{m_a, "1"}, std::pair{m_b, "2"}})
        {
            ASSERT_TRUE(Editor()->OnOpenFile(path));
            QTextCursor(Editor()->CurrentEditPanel()->document()).insertText(QString::fromLatin1(typed));
        }
        ASSERT_EQ(Editor()->CurrentEditPanel()->GetFileName(), m_b);
        m_window->Tabs()->setCurrentIndex(0);
    }

    // Records what the window shows at the question, then answers it with button.
    std::function<void(QWidget*)> Record(SQuestion& seen, QMessageBox::StandardButton button,
                                         const char* grab)
    {
        return Record(seen, Answer(seen.box, button), grab);
    }
    // Records what the window shows at the question, then answers it through answer.
    std::function<void(QWidget*)> Record(SQuestion& seen, std::function<void(QWidget*)> answer,
                                         const char* grab)
    {
        return [this, &seen, answer, grab](QWidget* w)
        {
            const CShaderEditPanel* panel = Editor()->CurrentEditPanel();
            seen.tabInFront = panel ? panel->GetFileName() : QString();
            seen.tabOnScreen = panel && panel->isVisible();
            const QByteArray folder = qgetenv("MOX_GRAB_DIR");
            if (grab && !folder.isEmpty() && QTest::qWaitForWindowExposed(w))
            {
                QCoreApplication::processEvents();
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) +
                                                                     QLatin1Char('/') + QLatin1String(grab));
            }
            answer(w);
        };
    }

    QString m_a;
    QString m_b;
    QString m_noTab;
};

// Close All Shaders and closing the window, each answered Save then Cancel. Each question has
// its tab in front and names it, so the tab saved is the one shown at the first question and the
// other is kept as it was. Close All goes from the first tab, closing the window from the current.
TEST_F(WindowSaveQuestionsTest, EachSaveQuestionAsksAboutTheTabInFront)
{
    const struct
    {
        const char* command;
        std::function<void(MOXKalmirWindow&)> run;
        bool currentFirst;
        const char* grab;
    } cases[] = {
        {"Close All Shaders", [](MOXKalmirWindow& w) { w.Form().actionClose_All_Shaders->trigger(); }, false,
         "close-all-question.png"},
        {"closing the window", [](MOXKalmirWindow& w) { EXPECT_FALSE(w.close()); }, true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        OpenTwoChangedTabs();
        const QString saved = c.currentFirst ? m_b : m_a;
        const QString kept = c.currentFirst ? m_a : m_b;
        SQuestion first;
        SQuestion second;
        whenModals({Record(first, QMessageBox::Save, c.grab), Record(second, QMessageBox::Cancel, nullptr)});
        c.run(*m_window);
        stopModalWatchers();

        ASSERT_TRUE(first.box.shown);
        ASSERT_TRUE(second.box.shown);
        for (const SQuestion* q : {&first, &second})
        {
            EXPECT_EQ(q->box.text, q->tabInFront);
            EXPECT_TRUE(q->tabOnScreen) << q->tabInFront.toStdString();
            EXPECT_EQ(q->box.informative, QStringLiteral("Do you want to save your changes?"));
        }
        EXPECT_EQ(first.tabInFront, saved);
        EXPECT_EQ(second.tabInFront, kept);
        EXPECT_EQ(Read(saved), c.currentFirst ? QByteArray("2b") : QByteArray("1a"));
        EXPECT_EQ(Read(kept), c.currentFirst ? QByteArray("a") : QByteArray("b"));
        EXPECT_TRUE(m_window->isVisible());
        ASSERT_EQ(Editor()->TabCount(), 1);
        EXPECT_EQ(Editor()->CurrentEditPanel()->GetFileName(), kept);
        EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(),
                  c.currentFirst ? QStringLiteral("1a") : QStringLiteral("2b"));
        Editor()->OnCloseAllTabs(false);
    }
}
// Closing tabs by every road: the status bar shows the line and column of the tab in front,
// never those of a tab that is gone, and none once no tab is left.
TEST_F(WindowSaveQuestionsTest, TheStatusBarShowsTheTabInFrontOrNoLineAndColumn)
{
    using Close = std::function<void(MOXKalmirWindow&)>;
    const Close closeShader = [](MOXKalmirWindow& w) { w.Form().actionClose_Shader->trigger(); };
    const Close closeButton = [](MOXKalmirWindow& w)
    {
        auto* bar = w.ShaderEditor()->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        QWidget* button = bar->tabButton(bar->currentIndex(), QTabBar::RightSide);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const Close closeAll = [](MOXKalmirWindow& w) { w.Form().actionClose_All_Shaders->trigger(); };
    const struct
    {
        const char* road;
        Close closeFirst;
        Close closeRest;
    } cases[] = {
        {"Close Shader", closeShader, closeShader},
        {"the tab's close button", closeButton, closeButton},
        {"Close Shader, then Close All Shaders", closeShader, closeAll},
    };
    const QString a = makeFile(QStringLiteral("shaders/a.fsh"), "void main()\n{\n}\n");
    const QString b = makeFile(QStringLiteral("shaders/b.fsh"), "x\ny\nz\n");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.road);
        ASSERT_TRUE(Editor()->OnOpenFile(a));
        PutCursor(Editor()->CurrentEditPanel(), 1, 6);
        ASSERT_TRUE(Editor()->OnOpenFile(b));
        PutCursor(Editor()->CurrentEditPanel(), 3, 2);
        EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 3 Col 2"));
        // Another tab brought forward shows its own place.
        m_window->ShaderEditor()->findChild<QTabWidget*>()->setCurrentIndex(0);
        EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 1 Col 6"));
        m_window->ShaderEditor()->findChild<QTabWidget*>()->setCurrentIndex(1);
        EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 3 Col 2"));

        c.closeFirst(*m_window);
        ASSERT_EQ(Editor()->TabCount(), 1);
        EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 1 Col 6"));
        c.closeRest(*m_window);
        ASSERT_EQ(Editor()->TabCount(), 0);
        EXPECT_EQ(StatusBarLabels(*m_window), m_noTab);
    }
}

// A scene's reload, open or close from the scene page with a changed tab: the tab's question is
// asked over the editor, and the window then shows the scene page again.
class WindowSceneQuestionsTest : public WindowSaveQuestionsTest
{
protected:
    void SetUp() override
    {
        WindowSaveQuestionsTest::SetUp();
        m_scene = SavedScene(QStringLiteral("scenes/teapot.kiv"));
        m_other = SavedScene(QStringLiteral("scenes/other.kiv"));
    }
    void TearDown() override
    {
        stopModalWatchers();
        if (Editor())
            Editor()->OnCloseAllTabs(false);
        KalmirController::GetController()->CloseCurrentKiv();
        WindowSaveQuestionsTest::TearDown();
    }

    QString SavedScene(const QString& relative) const
    {
        const QString path = home() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        CScene builtIn("__teapot.kiv");
        builtIn.Load();
        builtIn.SaveKiv(path.toStdString());
        return path;
    }

    // The scene file open and drawn, c.fsh open in a tab and changed, the cursor on its line 2
    // at column 3, and the scene page in front.
    void SceneWithAChangedTab()
    {
        // The view draws only while its page is in front.
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_scene, view));
        m_c = makeFile(QStringLiteral("shaders/c.fsh"), c_shader);
        ASSERT_TRUE(Editor()->OnOpenFile(m_c));
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        QTextCursor(panel->document()).insertText(QStringLiteral("// typed\n"));
        PutCursor(panel, 2, 3);
        m_window->Tabs()->setCurrentIndex(0);
        ASSERT_EQ(PagesOnScreen(*m_window), QStringLiteral("ScenePage"));
        ASSERT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 2 Col 3"));
    }

    // A command of the File menu on the scene, its tab question answered by question.
    struct SCommand
    {
        const char* name;
        std::function<void(WindowSceneQuestionsTest&, std::function<void(QWidget*)>)> run;
        // Whether a scene is open once the command has closed the old one.
        bool sceneAfter;
    };
    static std::vector<SCommand> Commands()
    {
        return {
            {"Reload KIV",
             [](WindowSceneQuestionsTest& t, std::function<void(QWidget*)> question)
             {
                 whenModals({question});
                 t.m_window->Form().actionReload_KIV->trigger();
             },
             true},
            {"Open KIV",
             [](WindowSceneQuestionsTest& t, std::function<void(QWidget*)> question)
             {
                 const QString other = t.m_other;
                 whenModals(
                     {[other](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), other); }, question});
                 t.m_window->Form().actionOpen_KIV->trigger();
             },
             true},
            {"Open Recent KIV",
             [](WindowSceneQuestionsTest& t, std::function<void(QWidget*)> question)
             {
                 KalmirController::GetController()->GetRecentFiles()->addFile(t.m_other);
                 QMenu* menu = t.m_window->Form().menuOpen_Recent_KIV;
                 emit menu->aboutToShow();
                 QAction* entry = nullptr;
                 for (QAction* a : menu->actions())
                     if (a->toolTip() == t.m_other)
                         entry = a;
                 ASSERT_NE(entry, nullptr);
                 whenModals({question});
                 entry->trigger();
             },
             true},
            {"Open Built-in Object",
             [](WindowSceneQuestionsTest& t, std::function<void(QWidget*)> question)
             {
                 QAction* sphere = nullptr;
                 for (QAction* a : t.m_window->Form().menuOpen_Built_in_Object->actions())
                     if (a->data().toString() == QStringLiteral("__sphere.kiv"))
                         sphere = a;
                 ASSERT_NE(sphere, nullptr);
                 whenModals({question});
                 sphere->trigger();
             },
             true},
            {"Close KIV",
             [](WindowSceneQuestionsTest& t, std::function<void(QWidget*)> question)
             {
                 whenModals({question});
                 t.m_window->Form().actionClose_KIV->trigger();
             },
             false},
        };
    }

    static constexpr const char* c_shader = "void main()\n{\n}\n";
    QString m_scene;
    QString m_other;
    QString m_c;
};

TEST_F(WindowSceneQuestionsTest, AnsweredTheCommandEndsOnTheScenePageWithNoLineAndColumn)
{
    KalmirController* c = KalmirController::GetController();
    for (const SCommand& command : Commands())
    {
        for (const QMessageBox::StandardButton answer : {QMessageBox::Save, QMessageBox::Discard})
        {
            SCOPED_TRACE(std::string(command.name) + (answer == QMessageBox::Save ? ", Save" : ", Discard"));
            ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
            SQuestion question;
            QSignalSpy views(c, &KalmirController::ScenePanelCreated);
            command.run(*this, Record(question, answer, nullptr));
            stopModalWatchers();
            // The scene is opened once, however many windows this process has made before.
            EXPECT_EQ(views.count(), command.sceneAfter ? 1 : 0);

            ASSERT_TRUE(question.box.shown);
            EXPECT_EQ(question.box.text, m_c);
            EXPECT_EQ(question.tabInFront, m_c);
            EXPECT_TRUE(question.tabOnScreen);
            EXPECT_EQ(Editor()->TabCount(), 0);
            EXPECT_EQ(Read(m_c), answer == QMessageBox::Save ? QByteArray("// typed\n") + c_shader
                                                             : QByteArray(c_shader));
            EXPECT_EQ(c->GetScene() != nullptr, command.sceneAfter);
            EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("ScenePage"));
            EXPECT_EQ(StatusBarLabels(*m_window), m_noTab);
        }
    }
}

// Cancel, Escape or the box's close button: the command stops where the user was, on the scene
// page, with the scene, the tab and its text as they were and nothing written.
TEST_F(WindowSceneQuestionsTest, CancelledTheCommandLeavesThePageTheSceneAndTheTab)
{
    KalmirController* c = KalmirController::GetController();
    ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
    const CScene* scene = c->GetScene();
    const struct
    {
        const char* way;
        std::function<void(QMessageBox*)> cancel;
    } ways[] = {
        {"Cancel", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"close button", [](QMessageBox* box) { box->close(); }},
    };
    for (const SCommand& command : Commands())
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(command.name) + ", " + way.way);
            SQuestion question;
            const auto cancelIt = [&question, cancel = way.cancel](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                question.box.shown = true;
                question.box.text = box->text();
                cancel(box);
            };
            command.run(*this, Record(question, cancelIt, nullptr));
            stopModalWatchers();

            ASSERT_TRUE(question.box.shown);
            EXPECT_EQ(question.box.text, m_c);
            EXPECT_TRUE(question.tabOnScreen);
            EXPECT_EQ(c->GetScene(), scene);
            EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), m_scene.toStdString());
            ASSERT_EQ(Editor()->TabCount(), 1);
            EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(),
                      QStringLiteral("// typed\n") + QString::fromLatin1(c_shader));
            EXPECT_EQ(Read(m_c), QByteArray(c_shader));
            EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("ScenePage"));
            EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 2 Col 3"));
        }
    }
}

// An untitled tab is saved through the Save As dialog: the dialog too is asked with its tab in
// front, the editor shown even from the scene page, so the name is chosen for the text the user
// sees. Cancelled, it keeps the tab, the scene and the page the user was on.
TEST_F(WindowSceneQuestionsTest, AnUntitledTabsSaveAsDialogShowsItsTabAndCancelledKeepsThePage)
{
    KalmirController* c = KalmirController::GetController();
    const struct
    {
        const char* command;
        std::function<void(MOXKalmirWindow&)> run;
        // Whether the close question comes before the dialog (answered Save).
        bool asked;
    } cases[] = {
        {"Save All Shaders", [](MOXKalmirWindow& w) { w.Form().actionSave_All_Shaders->trigger(); }, false},
        {"Close KIV", [](MOXKalmirWindow& w) { w.Form().actionClose_KIV->trigger(); }, true},
        {"Reload KIV", [](MOXKalmirWindow& w) { w.Form().actionReload_KIV->trigger(); }, true},
        {"Quit", [](MOXKalmirWindow& w) { w.Form().actionQuit->trigger(); }, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.command);
        ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
        Editor()->OnCloseAllTabs(false);
        // Two untitled tabs, changed, the second in front, and the scene page in front.
        for (int i = 0; i < 2; ++i)
        {
            m_window->Form().actionNew_Shader->trigger();
            CShaderEditPanel* panel = Editor()->CurrentEditPanel();
            QTextCursor(panel->document()).insertText(QStringLiteral("// typed\n"));
            PutCursor(panel, 2, 3);
        }
        m_window->Tabs()->setCurrentIndex(0);
        const CScene* scene = c->GetScene();

        // What the user sees behind each Save As dialog: the page, and the tab in front, by
        // the name the dialog suggests for it.
        struct SDialog
        {
            QString pages;
            QString suggested;
            QString tabInFront;
            bool tabOnScreen = false;
        };
        std::vector<SDialog> dialogs;
        const auto cancelDialog = [this, &dialogs](QWidget* w)
        {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            const CShaderEditPanel* panel = Editor()->CurrentEditPanel();
            auto* tabs = Editor()->findChild<QTabWidget*>();
            dialogs.push_back({PagesOnScreen(*m_window),
                               QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                               tabs->tabText(tabs->currentIndex()), panel && panel->isVisible()});
            dialog->reject();
        };
        SQuestion question;
        std::vector<std::function<void(QWidget*)>> modals;
        if (k.asked)
            modals.push_back(Record(question, QMessageBox::Save, nullptr));
        modals.push_back(cancelDialog);
        if (!k.asked)
            modals.push_back(cancelDialog);
        whenModals(modals);
        k.run(*m_window);
        stopModalWatchers();

        ASSERT_EQ(dialogs.size(), k.asked ? 1u : 2u);
        for (const SDialog& d : dialogs)
        {
            EXPECT_EQ(d.pages, QStringLiteral("EditorPage"));
            EXPECT_TRUE(d.tabOnScreen);
            // The tab in front is the one the dialog names (its title bears the changed mark).
            EXPECT_TRUE(d.tabInFront.startsWith(d.suggested))
                << d.tabInFront.toStdString() << " / " << d.suggested.toStdString();
        }
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(c->GetScene(), scene);
        ASSERT_EQ(Editor()->TabCount(), 2);
        EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("ScenePage"));
        EXPECT_EQ(StatusBarLabels(*m_window), QStringLiteral("Line 2 Col 3"));
        Editor()->OnCloseAllTabs(false);
    }
}
} // namespace
