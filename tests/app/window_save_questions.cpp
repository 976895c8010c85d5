// The editor's save questions in the real main window under Xvfb, through the window's own
// commands: each is asked with the tab it is about in front, the editor shown even when the
// scene was, and names that tab's file, so Save writes the file the user was looking at. Once
// the command has run, answered or cancelled, the window shows the page the user was on, and
// the status bar's line and column are those of the tab in front, or none when no tab is left.
// A tab's question about its file changed outside is asked over the editor as painted, a
// question in a floating mode with its tab uncovered, and Open Shader shows the tab it opened:
// each read from a grab of the screen.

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
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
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
#include <cstdlib>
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

// The whole screen as the X server shows it.
QImage Screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of widget's pixels that the screen shows as the widget paints them, leaving out
// what lies under cover (the box that asks): near 1 where the widget is painted and uncovered,
// far less where another page or window stands in its place.
double ShownShare(const QImage& screen, QWidget* widget, const QRect& cover = QRect())
{
    const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = widget->mapToGlobal(QPoint());
    int counted = 0;
    int same = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
        {
            const QPoint at = origin + QPoint(x, y);
            if (cover.contains(at) || !screen.rect().contains(at))
                continue;
            ++counted;
            same += (screen.pixel(at) & 0xFFFFFFu) == (painted.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
        }
    return counted > 0 ? double(same) / counted : 0.0;
}

// Shown as painted: a caret that blinks between the two pictures is all that may differ.
constexpr double c_shown = 0.97;

// Writes bytes over the file as another program does, with a modification time an hour before
// now, so the change is seen whatever the clock's grain.
void WriteOutside(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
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

// The tab's file written by another program while the user works on the scene: going to the
// tab (by the Editor tab, or by the road of a double-click on the effect in the KIV explorer)
// asks whether to reload it, and the question is asked over the editor page as it is painted,
// not over the scene the window showed before. Yes reads the file again, No keeps the text.
TEST_F(WindowSceneQuestionsTest, TheOutsideChangeQuestionIsAskedOverThePaintedEditorPage)
{
    const QByteArray outside("// written outside\n");
    const struct
    {
        const char* road;
        std::function<void(MOXKalmirWindow&, const QString&)> go;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"a click on the Editor tab",
         [](MOXKalmirWindow& w, const QString&)
         {
             auto* bar = w.Tabs()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
             ASSERT_NE(bar, nullptr);
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
         },
         QMessageBox::No},
        {"the explorer's double-click road",
         [](MOXKalmirWindow&, const QString& file)
         { EXPECT_TRUE(KalmirController::GetController()->OpenInEditor(file)); },
         QMessageBox::Yes},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.road);
        ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
        const QString typed = Editor()->CurrentEditPanel()->toPlainText();
        ASSERT_NO_FATAL_FAILURE(WriteOutside(m_c, outside));

        SQuestion question;
        QString pages;
        double editorShown = 0.0;
        const auto atTheQuestion = [&](QWidget* w)
        {
            pages = PagesOnScreen(*m_window);
            CShaderEditPanel* panel = Editor()->CurrentEditPanel();
            ASSERT_NE(panel, nullptr);
            // Where the box stands as it is shown, which may be after it came up.
            const auto box = [w] { return w->frameGeometry(); };
            const QImage screen = grabUntil(Screen, [&](const QImage& shown)
                                            { return ShownShare(shown, panel, box()) >= c_shown; });
            editorShown = ShownShare(screen, panel, box());
            if (const char* keep = std::getenv("MOX_KEEP_GRAB"))
                screen.save(QString::fromLocal8Bit(keep));
        };
        SBox another;
        whenModals({Record(question,
                           [&, answer = k.answer](QWidget* w)
                           {
                               atTheQuestion(w);
                               Answer(question.box, answer)(w);
                           },
                           nullptr),
                    Answer(another, QMessageBox::No)});
        k.go(*m_window, m_c);
        ASSERT_TRUE(QTest::qWaitFor([&] { return question.box.shown; }, c_waitBoundMs)) << "no question";
        stopModalWatchers();

        EXPECT_EQ(question.box.text, m_c);
        EXPECT_TRUE(question.box.informative.contains(QStringLiteral("modified outside")))
            << question.box.informative.toStdString();
        EXPECT_EQ(question.tabInFront, m_c);
        EXPECT_EQ(pages, QStringLiteral("EditorPage"));
        EXPECT_GE(editorShown, c_shown) << "the tab's text is not what the screen shows under the question";
        EXPECT_FALSE(another.shown) << another.text.toStdString();
        EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("EditorPage"));
        EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(),
                  k.answer == QMessageBox::Yes ? QString::fromLatin1(outside) : typed);
        Editor()->OnCloseAllTabs(false);
        ASSERT_TRUE(QFile::remove(m_c));
    }
}

// With a floating window, a changed tab's question is asked with the tab uncovered: in Floating
// Scene the scene's window, centred over the main window, does not stand over the editor while
// the box asks, and in Floating Editor the editor's window is not behind the main window. The
// question cancelled, the windows are as the user had them and nothing changed.
TEST_F(WindowSceneQuestionsTest, InAFloatingModeTheTabAskedAboutIsUncoveredAtTheQuestion)
{
    KalmirController* c = KalmirController::GetController();
    std::vector<SCommand> commands = Commands();
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [](const SCommand& k)
                                  {
                                      const std::string name = k.name;
                                      return name == "Open Recent KIV" || name == "Open Built-in Object";
                                  }),
                   commands.end());
    for (const char* name : {"Quit", "Close All Shaders"})
    {
        commands.push_back({name,
                            [this, name](WindowSceneQuestionsTest&, std::function<void(QWidget*)> question)
                            {
                                whenModals({question});
                                const Ui_MainWindow& form = m_window->Form();
                                (std::string(name) == "Quit" ? form.actionQuit : form.actionClose_All_Shaders)
                                    ->trigger();
                            },
                            true});
    }

    for (const bool floatingScene : {true, false})
    {
        SCOPED_TRACE(floatingScene ? "Floating Scene" : "Floating Editor");
        ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
        const CScene* scene = c->GetScene();
        (floatingScene ? m_window->Form().actionFloating_Scene : m_window->Form().actionFloating_Editor)->trigger();
        QDialog* floating = floatingScene ? m_window->FloatingScene() : m_window->FloatingEditor();
        ASSERT_NE(floating, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        ASSERT_NE(panel, nullptr);
        QWidget* tabBar = Editor()->findChild<QTabBar*>();
        ASSERT_NE(tabBar, nullptr);
        // Where the user put the floating window; the window made for the test is smaller than
        // the screen, so its size is what the mode gives it.
        const QRect placed = floating->geometry();

        for (const SCommand& command : commands)
        {
            SCOPED_TRACE(command.name);
            // The main window over the floating editor, as a click on it leaves them; the
            // scene's window over the main window, as the mode opens it.
            (floatingScene ? static_cast<QWidget*>(floating) : static_cast<QWidget*>(m_window.get()))->raise();
            const QImage before = grabUntil(Screen, [&](const QImage& shown)
                                            { return ShownShare(shown, panel) < 0.5; });
            ASSERT_LT(ShownShare(before, panel), 0.5) << "the tab is not covered to begin with";

            SQuestion question;
            double panelShown = 0.0;
            double tabShown = 0.0;
            bool floatingOver = true;
            const auto cancel = [&](QWidget* w)
            {
                const auto box = [w] { return w->frameGeometry(); };
                const QImage screen = grabUntil(Screen,
                                                [&](const QImage& shown)
                                                {
                                                    return ShownShare(shown, panel, box()) >= c_shown &&
                                                           ShownShare(shown, tabBar, box()) >= c_shown;
                                                });
                panelShown = ShownShare(screen, panel, box());
                tabShown = ShownShare(screen, tabBar, box());
                if (floatingScene)
                    floatingOver = floating->isVisible() &&
                                   floating->frameGeometry().intersects(QRect(panel->mapToGlobal(QPoint()), panel->size()));
                else
                    floatingOver = false;
                Answer(question.box, QMessageBox::Cancel)(w);
            };
            command.run(*this, Record(question, cancel, nullptr));
            stopModalWatchers();

            ASSERT_TRUE(question.box.shown);
            EXPECT_EQ(question.box.text, m_c);
            EXPECT_EQ(question.tabInFront, m_c);
            EXPECT_GE(panelShown, c_shown) << "the tab's text is covered at the question";
            EXPECT_GE(tabShown, c_shown) << "the tab's title is covered at the question";
            EXPECT_FALSE(floatingOver) << "the scene's window stands over the tab at the question";

            // Cancelled: the windows as the user had them, the scene and the tab kept.
            EXPECT_EQ(m_window->WindowMode(), floatingScene ? 2 : 1);
            ASSERT_EQ(floatingScene ? m_window->FloatingScene() : m_window->FloatingEditor(), floating);
            EXPECT_TRUE(floating->isVisible());
            EXPECT_EQ(floating->geometry(), placed);
            EXPECT_TRUE(m_window->isVisible());
            EXPECT_EQ(c->GetScene(), scene);
            ASSERT_EQ(Editor()->TabCount(), 1);
            EXPECT_EQ(Editor()->CurrentEditPanel()->toPlainText(),
                      QStringLiteral("// typed\n") + QString::fromLatin1(c_shader));
            EXPECT_EQ(Read(m_c), QByteArray(c_shader));
        }
        m_window->Form().actionTabbed->trigger();
        Editor()->OnCloseAllTabs(false);
    }
}

// File > Open Shader... on the scene page shows the tab it opened: a file not open yet, or
// one open in a tab behind another. Cancelled, it leaves the scene page in front.
TEST_F(WindowSceneQuestionsTest, OpenShaderFromTheScenePageShowsTheTabItOpened)
{
    const QString a = makeFile(QStringLiteral("shaders/a.fsh"), "// a\n");
    const QString b = makeFile(QStringLiteral("shaders/b.fsh"), "// b\n");
    const struct
    {
        const char* chosen;
        QString file;
        // The tab in front afterwards, empty when the scene page stays in front.
        QString tab;
    } cases[] = {
        {"a file not open yet", b, b},
        {"a file open behind another tab", a, a},
        {"nothing, the dialog cancelled", QString(), QString()},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.chosen);
        ASSERT_NO_FATAL_FAILURE(SceneWithAChangedTab());
        Editor()->OnCloseAllTabs(false);
        ASSERT_TRUE(Editor()->OnOpenFile(a));
        if (k.file == a)
        {
            ASSERT_TRUE(Editor()->OnOpenFile(m_c));
        }
        m_window->Tabs()->setCurrentIndex(0);
        const int tabsBefore = Editor()->TabCount();

        const QString file = k.file;
        whenModal(
            [file](QWidget* w)
            {
                if (file.isEmpty())
                    qobject_cast<QDialog*>(w)->reject();
                else
                    chooseFile(qobject_cast<QFileDialog*>(w), file);
            });
        m_window->Form().actionOpen_Shader->trigger();
        stopModalWatchers();

        EXPECT_EQ(Editor()->TabCount(), k.file == a ? tabsBefore : tabsBefore + (k.tab.isEmpty() ? 0 : 1));
        if (k.tab.isEmpty())
        {
            EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("ScenePage"));
            continue;
        }
        EXPECT_EQ(PagesOnScreen(*m_window), QStringLiteral("EditorPage"));
        ASSERT_NE(Editor()->CurrentEditPanel(), nullptr);
        EXPECT_EQ(Editor()->CurrentEditPanel()->GetFileName(), k.tab);
        // The tab's text is what the window shows.
        CShaderEditPanel* panel = Editor()->CurrentEditPanel();
        const QImage screen =
            grabUntil(Screen, [&](const QImage& shown) { return ShownShare(shown, panel) >= c_shown; });
        EXPECT_GE(ShownShare(screen, panel), c_shown);
        EXPECT_TRUE(panel->toPlainText().startsWith(k.tab == a ? QStringLiteral("// a") : QStringLiteral("// b")));
    }
}
} // namespace
