// A key changes only what is shown, checked in the real main window under Xvfb with each key
// pressed where the focus is: the scene's keys (P, Q, W, E, R, F11) act while the scene is shown
// (the Scene page in front, or either window of the floating modes) and leave a scene behind the
// Editor page as it was (its playback, its mouse mode, the files of its folder), their menu
// entries and buttons off meanwhile; the same letters typed in the editor's text go into the
// text. Find and Replace open only while the editor is shown, the dialog closes when the editor
// it searches goes out of sight, and however it is closed the keys go back to the text it
// searched, in every window mode. A press in the view takes the keys from the widget that had
// them, the scene's keys still act from there, and the view shows no mark of the focus.

#include "WindowTestSupport.h"
#include "support/scene_fixture.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QVector3D>

#include <functional>
#include <iterator>
#include <memory>

namespace
{
// Where a key is pressed.
enum EWhere
{
    // The tab's text.
    eText,
    // The KIV Explorer of the main window.
    eExplorer,
    // The scene's view.
    eView,
};

// Where the camera looks, as a unit vector: a pan leaves it, a turn changes it.
QVector3D Looking(const SCamera& camera)
{
    const QVector3D way(camera.target.x - camera.position.x, camera.target.y - camera.position.y,
                        camera.target.z - camera.position.z);
    return way.normalized();
}

class WindowShownKeysTest : public KivExplorerWindowFixture
{
protected:
    WindowShownKeysTest() : KivExplorerWindowFixture(QSize(1000, 700)) {}

    void BeforeWindow() override { StartTabbedWithoutFloatingGeometry(); }

    void TearDown() override
    {
        stopModalWatchers();
        KalmirController* c = KalmirController::GetController();
        if (c->GetKalmirData()->GetPlay())
            m_window->Form().actionPlay_Pause->trigger();
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // An animated scene of 20 frames in home()/scenes, opened and drawn; notes.txt open in the
    // editor with "text".
    void OpenAnimatedSceneAndTab()
    {
        scenefixture::SceneRecord record(1, 1, 0, 0, 0);
        record.scene.numFrames = 20;
        QDir().mkpath(home() + QStringLiteral("/scenes"));
        const QString kiv = home() + QStringLiteral("/scenes/animated.kiv");
        ASSERT_TRUE(record.Write(kiv.toStdString()));
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
        m_notes = makeFile(QStringLiteral("notes.txt"), "text");
        ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(m_notes));
        ASSERT_NE(Panel(), nullptr);
    }

    CShaderEditPanel* Panel() const { return m_window->ShaderEditor()->CurrentEditPanel(); }

    QWidget* Target(EWhere where) const
    {
        switch (where)
        {
        case eText:
            return Panel();
        case eExplorer:
            return m_kiv;
        case eView:
            return KalmirController::GetController()->GetMainScenePanel();
        }
        return nullptr;
    }

    // The screenshots in the scene's folder.
    QStringList Screenshots() const
    {
        return QDir(home() + QStringLiteral("/scenes"))
            .entryList({QStringLiteral("screenshot*.bmp")}, QDir::Files);
    }

    // What the scene shows: playing or paused, its mouse mode, its screenshots.
    QString SceneState() const
    {
        const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
        return QStringLiteral("play %1, mode %2, screenshots %3")
            .arg(data->GetPlay())
            .arg(int(data->GetMouseMoveMode()))
            .arg(Screenshots().size());
    }

    QString m_notes;
};

// P, Q, W, E, R and F11 pressed on the Editor page, off the text, leave the scene as it was and
// show no box; the Scene page's entries are off there. On the Scene page, and in either window of
// the floating modes, the same keys act. Typed in the text, the letters are text.
TEST_F(WindowShownKeysTest, TheScenesKeysActOnlyWhileTheSceneIsShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        // The page in front in tabs.
        int page;
        EWhere where;
        const char* keys;
        // What the scene shows after the keys; null: as before.
        const char* shows;
    } cases[] = {
        {"Editor page, P on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "P", nullptr},
        {"Editor page, R on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "R", nullptr},
        {"Editor page, W on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "W", nullptr},
        {"Editor page, E on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "E", nullptr},
        {"Editor page, F11 on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "F11", nullptr},
        {"Editor page, P and R in the text", &Ui_MainWindow::actionTabbed, 1, eText, "P, R", nullptr},
        {"Editor page, F11 in the text", &Ui_MainWindow::actionTabbed, 1, eText, "F11", nullptr},

        {"Scene page, P on the explorer", &Ui_MainWindow::actionTabbed, 0, eExplorer, "P",
         "play 1, mode 0, screenshots 0"},
        {"Scene page, R in the view", &Ui_MainWindow::actionTabbed, 0, eView, "R",
         "play 0, mode 3, screenshots 0"},
        {"Scene page, W then Q on the explorer", &Ui_MainWindow::actionTabbed, 0, eExplorer, "W, Q",
         "play 0, mode 0, screenshots 0"},
        {"Scene page, F11 on the explorer", &Ui_MainWindow::actionTabbed, 0, eExplorer, "F11",
         "play 0, mode 0, screenshots 1"},

        {"floating editor, P in the view", &Ui_MainWindow::actionFloating_Editor, 1, eView, "P",
         "play 1, mode 0, screenshots 0"},
        {"floating editor, R in the text", &Ui_MainWindow::actionFloating_Editor, 1, eText, "R", nullptr},
        {"floating editor, F11 in the text", &Ui_MainWindow::actionFloating_Editor, 1, eText, "F11",
         "play 0, mode 0, screenshots 1"},
        {"floating scene, E in the view", &Ui_MainWindow::actionFloating_Scene, 1, eView, "E",
         "play 0, mode 1, screenshots 0"},
        {"floating scene, F11 on the explorer", &Ui_MainWindow::actionFloating_Scene, 1, eExplorer, "F11",
         "play 0, mode 0, screenshots 1"},
        {"floating scene, P in the text", &Ui_MainWindow::actionFloating_Scene, 1, eText, "P", nullptr},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Each case starts paused, unchanged, in Select, with no screenshot and the tab's text
        // as it was read.
        if (c->GetKalmirData()->GetPlay())
            ui.actionPlay_Pause->trigger();
        ui.actionSelect->trigger();
        c->GetScene()->RestoreModified(false);
        for (const QString& shot : Screenshots())
            ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/scenes/") + shot));
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(k.page);
        Panel()->SetContent("text");
        Panel()->moveCursor(QTextCursor::End);
        const QString before = SceneState();
        ASSERT_EQ(before, QStringLiteral("play 0, mode 0, screenshots 0"));

        SBox shot;
        whenModal(Answer(shot, QMessageBox::Ok));
        ASSERT_NO_FATAL_FAILURE(FocusIn(Target(k.where)));
        QTest::keySequence(Target(k.where),
                           QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText));
        stopModalWatchers();

        const QString shows = k.shows ? QString::fromLatin1(k.shows) : before;
        EXPECT_EQ(SceneState(), shows);
        EXPECT_EQ(shot.title,
                  shows.endsWith(QLatin1Char('1')) ? QStringLiteral("Screenshot Saved") : QString());
        const bool sceneShown = !(k.page == 1 && ui.actionTabbed->isChecked());
        for (QAction* entry : {ui.actionPlay_Pause, ui.actionSelect, ui.actionPan, ui.actionRotate,
                               ui.actionZoom, ui.actionSave_Screenshot})
            EXPECT_EQ(entry->isEnabled(), sceneShown) << entry->objectName().toStdString();
        // Keys typed in the text are the text's, wherever the scene is.
        if (k.where == eText && k.keys[0] != 'F')
        {
            EXPECT_EQ(Panel()->toPlainText(),
                      QStringLiteral("text") +
                          QString::fromLatin1(k.keys).remove(QStringLiteral(", ")).toLower());
        }
    }
}

// Ctrl+F and Ctrl+H open the dialog only while the editor is shown: on the Scene page no dialog
// shows and the tab keeps its text, its entries off; with the editor shown, in whichever window,
// they open it over the tab in front.
TEST_F(WindowShownKeysTest, FindAndReplaceOpenOnlyWhileTheEditorIsShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        int page;
        EWhere where;
        const char* keys;
        bool opens;
    } cases[] = {
        {"Scene page, Ctrl+H on the explorer", &Ui_MainWindow::actionTabbed, 0, eExplorer, "Ctrl+H", false},
        {"Scene page, Ctrl+F in the view", &Ui_MainWindow::actionTabbed, 0, eView, "Ctrl+F", false},
        {"Editor page, Ctrl+H on the explorer", &Ui_MainWindow::actionTabbed, 1, eExplorer, "Ctrl+H", true},
        {"Editor page, Ctrl+F in the text", &Ui_MainWindow::actionTabbed, 1, eText, "Ctrl+F", true},
        {"floating editor, Ctrl+H in the view", &Ui_MainWindow::actionFloating_Editor, 1, eView, "Ctrl+H",
         true},
        {"floating scene, Ctrl+F in the view", &Ui_MainWindow::actionFloating_Scene, 1, eView, "Ctrl+F",
         true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(k.page);
        Panel()->SetContent("END vec4");

        // Replace All of "END" by "//END", as the dialog would be used.
        bool opened = false;
        bool tabShown = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                opened = dialog->isVisible();
                tabShown = Panel()->isVisible();
                dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(QStringLiteral("END"));
                dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))
                    ->setText(QStringLiteral("//END"));
                const CNextMessageBoxAnswer count(QMessageBox::Ok);
                dialog->findChild<QPushButton*>(QStringLiteral("replaceAll"))->click();
                dialog->reject();
            });
        ASSERT_NO_FATAL_FAILURE(FocusIn(Target(k.where)));
        QTest::keySequence(Target(k.where),
                           QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText));
        stopModalWatchers();

        EXPECT_EQ(opened, k.opens);
        EXPECT_EQ(tabShown, k.opens);
        EXPECT_EQ(Panel()->toPlainText(),
                  k.opens ? QStringLiteral("//END vec4") : QStringLiteral("END vec4"));
        EXPECT_EQ(ui.actionFind->isEnabled(), k.opens);
        EXPECT_EQ(ui.actionReplace->isEnabled(), k.opens);
    }
}

// The editor going out of sight while the dialog is open (the Scene page put in front, the
// floating editor closed into tabs behind the Scene page) closes the dialog: nothing it could
// still do reaches the hidden tab.
TEST_F(WindowShownKeysTest, TheFindDialogClosesWhenTheEditorItSearchesIsHidden)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        std::function<void()> hide;
    } cases[] = {
        {"the Scene page in front", &Ui_MainWindow::actionTabbed,
         [&] { m_window->Tabs()->setCurrentIndex(0); }},
        {"the floating editor closed", &Ui_MainWindow::actionFloating_Editor,
         [&]
         {
             m_window->Tabs()->setCurrentIndex(0);
             m_window->FloatingEditor()->close();
         }},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(1);
        Panel()->SetContent("END vec4");

        bool openAfter = true;
        whenModal(
            [&](QWidget* w)
            {
                QPointer<CFindReplaceDialog> dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->findChild<QLineEdit*>(QStringLiteral("findLineEdit"))->setText(QStringLiteral("END"));
                dialog->findChild<QLineEdit*>(QStringLiteral("replaceLineEdit"))
                    ->setText(QStringLiteral("//END"));
                k.hide();
                openAfter = dialog && dialog->isVisible();
                if (!openAfter)
                    return;
                const CNextMessageBoxAnswer count(QMessageBox::Ok);
                dialog->findChild<QPushButton*>(QStringLiteral("replaceAll"))->click();
                dialog->reject();
            });
        ASSERT_NO_FATAL_FAILURE(FocusIn(Panel()));
        QTest::keySequence(Panel(), QKeySequence(QStringLiteral("Ctrl+H"), QKeySequence::PortableText));
        stopModalWatchers();
        Settle();

        EXPECT_FALSE(openAfter);
        EXPECT_EQ(Panel()->toPlainText(), QStringLiteral("END vec4"));
        EXPECT_FALSE(Panel()->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// However the dialog is closed (Escape, its Close button, its title bar's close), the keys go
// back to the text it searched: typed letters land there, in each window mode, and none of them
// reaches the scene.
TEST_F(WindowShownKeysTest, AfterFindClosesTypingGoesOnInTheTextItSearched)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    const std::function<void(QDialog*)> closings[] = {
        [](QDialog* dialog) { QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape); },
        [](QDialog* dialog)
        {
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            ASSERT_NE(buttons->button(QDialogButtonBox::Close), nullptr);
            buttons->button(QDialogButtonBox::Close)->click();
        },
        [](QDialog* dialog) { dialog->close(); },
    };
    const char* const closingNames[] = {"Escape", "Close", "title bar's close"};
    // One way of closing in one mode; a failed one leaves the next to be tried.
    const auto closeAndType = [&](QAction* Ui_MainWindow::*mode, size_t i)
    {
        SCOPED_TRACE((ui.*mode)->objectName().toStdString() + ", " + closingNames[i]);
        EnterMode(ui.*mode);
        m_window->Tabs()->setCurrentIndex(1);
        ui.actionSelect->trigger();
        Panel()->SetContent("text");
        Panel()->moveCursor(QTextCursor::End);
        ASSERT_NO_FATAL_FAILURE(FocusIn(Panel()));

        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<QDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                QTest::keyClicks(dialog->focusWidget(), QStringLiteral("foo"));
                closings[i](dialog);
            });
        QTest::keySequence(Panel(), QKeySequence(QStringLiteral("Ctrl+F"), QKeySequence::PortableText));
        stopModalWatchers();

        // The window system's side of the activation comes later; the keys go where the
        // focus then is.
        QWidget* editorWindow = Panel()->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editorWindow; }));
        QTest::keyClicks(nullptr, QStringLiteral("zzr"));
        EXPECT_EQ(Panel()->toPlainText(), QStringLiteral("textzzr"));
        EXPECT_TRUE(ui.actionSelect->isChecked()) << "the mouse mode is left as it was";
    };
    for (QAction* Ui_MainWindow::*mode : {&Ui_MainWindow::actionFloating_Editor, &Ui_MainWindow::actionTabbed,
                                          &Ui_MainWindow::actionFloating_Scene})
        for (size_t i = 0; i < std::size(closings); ++i)
            closeAndType(mode, i);
}

// After Find was opened and closed, a click in the text and Return there break the line where
// the click put the caret, in each window mode: no button of the dialog takes the Return.
TEST_F(WindowShownKeysTest, ReturnAfterFindAndAClickInTheTextBreaksTheLine)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    for (QAction* Ui_MainWindow::*mode : {&Ui_MainWindow::actionFloating_Editor, &Ui_MainWindow::actionTabbed,
                                          &Ui_MainWindow::actionFloating_Scene})
    {
        SCOPED_TRACE((ui.*mode)->objectName().toStdString());
        EnterMode(ui.*mode);
        m_window->Tabs()->setCurrentIndex(1);
        Panel()->SetContent("text");
        Panel()->moveCursor(QTextCursor::Start);
        ASSERT_NO_FATAL_FAILURE(FocusIn(Panel()));

        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<QDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                QTest::keyClicks(dialog->focusWidget(), QStringLiteral("ex"));
                QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
            });
        QTest::keySequence(Panel(), QKeySequence(QStringLiteral("Ctrl+F"), QKeySequence::PortableText));
        stopModalWatchers();
        QWidget* editorWindow = Panel()->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editorWindow; }));

        // A click just after "te".
        QTextCursor at(Panel()->document());
        at.setPosition(2);
        const QRect box = Panel()->cursorRect(at);
        QTest::mouseClick(Panel()->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 1, box.center().y()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Panel()->hasFocus(); }));
        ASSERT_EQ(Panel()->textCursor().position(), 2);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QTest::keyClicks(nullptr, QStringLiteral("r"));
        EXPECT_EQ(Panel()->toPlainText(), QStringLiteral("te\nrxt"));
    }
}
} // namespace

namespace
{
// Every switch from one window mode to another, from either page, leaves the scene's entries on
// exactly while its view is shown and the editor's exactly while the editor is: the gates follow
// the widgets as they move between the tabs and the floating windows.
TEST_F(WindowShownKeysTest, TheEntriesFollowWhatIsShownAfterEveryModeSwitch)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    QAction* Ui_MainWindow::*modes[] = {&Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionFloating_Scene,
                                        &Ui_MainWindow::actionFloating_Editor};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int page = 0; page < 2; ++page)
            {
                m_window->Tabs()->setCurrentIndex(page);
                EnterMode(ui.*modes[a]);
                Settle();
                EnterMode(ui.*modes[b]);
                Settle();
                const bool scene = KalmirController::GetController()->GetMainScenePanel()->isVisible();
                const bool editor = m_window->ShaderEditor()->isVisible();
                SCOPED_TRACE(testing::Message() << "a " << a << " b " << b << " page " << page << " scene "
                                                << scene << " editor " << editor);
                EXPECT_EQ(ui.actionPlay_Pause->isEnabled(), scene);
                EXPECT_EQ(ui.actionSave_Screenshot->isEnabled(), scene);
                EXPECT_EQ(ui.actionZoom->isEnabled(), scene);
                EXPECT_EQ(ui.actionFind->isEnabled(), editor);
                EXPECT_EQ(ui.actionCut->isEnabled(), editor);
            }
}
} // namespace

namespace
{
// A scene closed and another opened behind the Editor page, in each mode: back in front, Play is
// on only for a scene with frames, and the other scene commands are on.
TEST_F(WindowShownKeysTest, PlayFollowsTheFramesOfASceneOpenedBehindTheEditor)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    scenefixture::SceneRecord still(1, 1, 0, 0, 0);
    const QString stillKiv = home() + QStringLiteral("/scenes/still.kiv");
    ASSERT_TRUE(still.Write(stillKiv.toStdString()));
    const QString animated = home() + QStringLiteral("/scenes/animated.kiv");
    for (QAction* Ui_MainWindow::*mode : {&Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionFloating_Scene,
                                          &Ui_MainWindow::actionFloating_Editor})
        for (const QString& kiv : {stillKiv, animated, stillKiv})
        {
            EnterMode(ui.*mode);
            m_window->Tabs()->setCurrentIndex(1);
            ui.actionClose_KIV->trigger();
            Settle();
            CScenePanel* view = nullptr;
            ASSERT_NO_FATAL_FAILURE(OpenAndDraw(kiv, view));
            m_window->Tabs()->setCurrentIndex(1);
            Settle();
            m_window->Tabs()->setCurrentIndex(0);
            Settle();
            const bool frames = kiv == animated;
            SCOPED_TRACE(((ui.*mode)->objectName() + QLatin1Char(' ') + kiv).toStdString());
            EXPECT_EQ(ui.actionPlay_Pause->isEnabled(), frames);
            EXPECT_TRUE(ui.actionSave_Screenshot->isEnabled());
            EXPECT_TRUE(ui.actionZoom->isEnabled());
        }
}
} // namespace

namespace
{
// A press of any mouse button in the view, in any mouse mode (a click that picks, a drag that
// turns, pans or moves the camera in and out, a middle drag, a right click), takes the keys from
// the Task List that had them: Select All pressed then leaves its rows as they were. The scene's
// keys, pressed where the focus now is, act as before in every window mode.
TEST_F(WindowShownKeysTest, APressInTheViewTakesTheKeysAndTheScenesKeysStillAct)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    KalmirController* c = KalmirController::GetController();
    QTableWidget* table = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Table();
    ASSERT_NE(table, nullptr);
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        // The mouse mode the press is made in.
        QAction* Ui_MainWindow::*mouseMode;
        Qt::MouseButton button;
        bool drag;
        const char* keys;
        const char* shows;
    } cases[] = {
        {"Scene page, Select, a click, R", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionSelect,
         Qt::LeftButton, false, "R", "play 0, mode 3, screenshots 0"},
        {"Scene page, Rotate, a drag, P", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionRotate,
         Qt::LeftButton, true, "P", "play 1, mode 1, screenshots 0"},
        {"Scene page, Pan, a drag, F11", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionPan,
         Qt::LeftButton, true, "F11", "play 0, mode 2, screenshots 1"},
        {"Scene page, Zoom, a drag, Q", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionZoom,
         Qt::LeftButton, true, "Q", "play 0, mode 0, screenshots 0"},
        {"Scene page, a middle drag, W", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionSelect,
         Qt::MiddleButton, true, "W", "play 0, mode 2, screenshots 0"},
        {"Scene page, a right click, E", &Ui_MainWindow::actionTabbed, &Ui_MainWindow::actionZoom,
         Qt::RightButton, false, "E", "play 0, mode 1, screenshots 0"},
        {"floating editor, Select, a click, P", &Ui_MainWindow::actionFloating_Editor,
         &Ui_MainWindow::actionSelect, Qt::LeftButton, false, "P", "play 1, mode 0, screenshots 0"},
        {"floating editor, Zoom, a drag, F11", &Ui_MainWindow::actionFloating_Editor,
         &Ui_MainWindow::actionZoom, Qt::LeftButton, true, "F11", "play 0, mode 3, screenshots 1"},
        {"floating editor, a middle drag, R", &Ui_MainWindow::actionFloating_Editor,
         &Ui_MainWindow::actionPan, Qt::MiddleButton, true, "R", "play 0, mode 3, screenshots 0"},
        {"floating scene, Select, a click, P", &Ui_MainWindow::actionFloating_Scene,
         &Ui_MainWindow::actionSelect, Qt::LeftButton, false, "P", "play 1, mode 0, screenshots 0"},
        {"floating scene, Rotate, a drag, W", &Ui_MainWindow::actionFloating_Scene,
         &Ui_MainWindow::actionRotate, Qt::LeftButton, true, "W", "play 0, mode 2, screenshots 0"},
        {"floating scene, a right click, F11", &Ui_MainWindow::actionFloating_Scene,
         &Ui_MainWindow::actionSelect, Qt::RightButton, false, "F11", "play 0, mode 0, screenshots 1"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        if (c->GetKalmirData()->GetPlay())
            ui.actionPlay_Pause->trigger();
        for (const QString& shot : Screenshots())
            ASSERT_TRUE(QFile::remove(home() + QStringLiteral("/scenes/") + shot));
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(0);
        (ui.*k.mouseMode)->trigger();
        CScenePanel* view = c->GetMainScenePanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));

        // The Task List's second row selected, as a click on it leaves it, and the focus there.
        CTaskList* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
        list->ClearAllItems();
        list->AddItem(QStringLiteral("first"), TaskListType::eInformation);
        list->AddItem(QStringLiteral("second"), TaskListType::eInformation);
        table->selectRow(1);
        ASSERT_NO_FATAL_FAILURE(FocusIn(table));

        SBox shot;
        whenModal(Answer(shot, QMessageBox::Ok));
        const SCamera camera = view->GetCamera();
        const QPoint from = view->rect().center();
        ASSERT_NO_FATAL_FAILURE(DragInView(view, k.button, from, k.drag ? from + QPoint(40, 30) : from));
        const MOXTVec3 moved = view->GetCamera().position;
        if (k.drag)
        {
            EXPECT_TRUE(moved.x != camera.position.x || moved.y != camera.position.y ||
                        moved.z != camera.position.z)
                << "the drag moves the camera";
        }
        QTest::keySequence(static_cast<QWidget*>(nullptr),
                           QKeySequence(QStringLiteral("Ctrl+A, ") + QString::fromLatin1(k.keys),
                                        QKeySequence::PortableText));
        stopModalWatchers();

        EXPECT_EQ(SelectedRows(table), std::vector<int>{1}) << "the Task List's selection";
        EXPECT_EQ(SceneState().toStdString(), k.shows);
        EXPECT_EQ(shot.title, k.keys == std::string("F11") ? QStringLiteral("Screenshot Saved") : QString());
    }
}

// The view shows nothing new when a click gives it the focus: its picture on screen is the one
// it showed before.
TEST_F(WindowShownKeysTest, TheViewShowsNoMarkOfTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    m_window->Tabs()->setCurrentIndex(0);
    CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
    ASSERT_NO_FATAL_FAILURE(FocusIn(m_kiv));
    ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));
    const auto shown = [view] { return view->screen()->grabWindow(view->winId()).toImage(); };
    const QImage before = shown();
    ASSERT_FALSE(before.isNull());

    // On the corner, the background: a click in Select that selects nothing.
    ASSERT_NO_FATAL_FAILURE(DragInView(view, Qt::LeftButton, QPoint(3, 3), QPoint(3, 3)));
    ASSERT_EQ(QApplication::focusWidget(), view);
    ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));
    EXPECT_TRUE(shown() == before);
}
// Shift held for a middle drag belongs to the view once a click has given it the focus: the drag
// pans, the camera looking the same way, in every window mode, the floating scene's own window
// among them. Shift pressed on the KIV Explorer stays there, and the drag turns the camera.
TEST_F(WindowShownKeysTest, ShiftWithAMiddleDragPansOnceTheViewHasTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        // A click in the view before Shift is pressed; without it the focus is on the explorer.
        bool click;
        bool pans;
    } cases[] = {
        {"Scene page, after a click", &Ui_MainWindow::actionTabbed, true, true},
        {"floating editor, after a click", &Ui_MainWindow::actionFloating_Editor, true, true},
        {"floating scene, after a click", &Ui_MainWindow::actionFloating_Scene, true, true},
        {"Scene page, Shift on the explorer", &Ui_MainWindow::actionTabbed, false, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(0);
        CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->OnZoomAll();
        ASSERT_NO_FATAL_FAILURE(FocusIn(m_kiv));
        if (k.click)
        {
            ASSERT_NO_FATAL_FAILURE(DragInView(view, Qt::LeftButton, QPoint(3, 3), QPoint(3, 3)));
        }
        const QVector3D before = Looking(view->GetCamera());

        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Shift);
        const QPoint from = view->rect().center();
        ASSERT_NO_FATAL_FAILURE(
            DragInView(view, Qt::MiddleButton, from, from + QPoint(40, 30), Qt::ShiftModifier));
        QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Shift, Qt::ShiftModifier);

        const QVector3D after = Looking(view->GetCamera());
        EXPECT_EQ(QVector3D::dotProduct(before, after) > 0.99999f, k.pans)
            << "looking (" << after.x() << ", " << after.y() << ", " << after.z() << ")";
    }
}

// Shift pressed in the view, or on the Task List (the main window hands it on to the view), and
// let go after a click has taken the keys to the KIV Explorer is held no more, in every window
// mode, the explorer in its place or made to float (a window of its own, whose keys never reach
// the view): a middle drag in the view afterwards turns the camera. Shift pressed again on the
// floating explorer is not the view's: a middle drag with it held turns the camera too.
TEST_F(WindowShownKeysTest, ShiftLetGoOnTheExplorerNoLongerPans)
{
    ASSERT_NO_FATAL_FAILURE(OpenAnimatedSceneAndTab());
    const Ui_MainWindow& ui = m_window->Form();
    QDockWidget* dock = m_window->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
    ASSERT_NE(dock, nullptr);
    const struct
    {
        const char* name;
        QAction* Ui_MainWindow::*mode;
        bool floats;       // the explorer's dock made to float
        bool pressedAgain; // Shift pressed again on the explorer, and held for the drag
        bool onTheList;    // Shift first pressed on the Task List, not in the view
    } cases[] = {
        {"Scene page", &Ui_MainWindow::actionTabbed, false, false, false},
        {"floating scene", &Ui_MainWindow::actionFloating_Scene, false, false, false},
        {"floating editor", &Ui_MainWindow::actionFloating_Editor, false, false, false},
        {"Scene page, the explorer floating", &Ui_MainWindow::actionTabbed, true, false, false},
        {"floating scene, the explorer floating", &Ui_MainWindow::actionFloating_Scene, true, false, false},
        {"floating editor, the explorer floating", &Ui_MainWindow::actionFloating_Editor, true, false, false},
        {"Scene page, the explorer floating, Shift again", &Ui_MainWindow::actionTabbed, true, true, false},
        {"floating scene, the explorer floating, Shift again", &Ui_MainWindow::actionFloating_Scene, true, true,
         false},
        {"Scene page, from the Task List", &Ui_MainWindow::actionTabbed, false, false, true},
        {"Scene page, from the Task List, the explorer floating", &Ui_MainWindow::actionTabbed, true, false,
         true},
        {"floating scene, from the Task List, the explorer floating", &Ui_MainWindow::actionFloating_Scene,
         true, false, true},
    };
    QTableWidget* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"))->Table();
    ASSERT_NE(list, nullptr);
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(ui.*k.mode);
        m_window->Tabs()->setCurrentIndex(0);
        dock->setFloating(k.floats);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_kiv));
        CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->OnZoomAll();
        if (k.onTheList)
        {
            ASSERT_NO_FATAL_FAILURE(FocusIn(list));
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(DragInView(view, Qt::LeftButton, QPoint(3, 3), QPoint(3, 3)));
            ASSERT_EQ(QApplication::focusWidget(), view);
        }
        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Shift);

        // A click on the explorer, Shift still held, takes the keys there; Shift is let go.
        QWidget* window = m_kiv->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
        QTest::mouseClick(m_kiv->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 3));
        ASSERT_EQ(QApplication::focusWidget(), m_kiv);
        QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Shift, Qt::ShiftModifier);
        if (k.pressedAgain)
            QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Shift);

        const QVector3D before = Looking(view->GetCamera());
        const QPoint from = view->rect().center();
        ASSERT_NO_FATAL_FAILURE(DragInView(view, Qt::MiddleButton, from, from + QPoint(40, 30),
                                           k.pressedAgain ? Qt::ShiftModifier : Qt::NoModifier));
        if (k.pressedAgain)
            QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Shift, Qt::ShiftModifier);
        const QVector3D after = Looking(view->GetCamera());
        EXPECT_LT(QVector3D::dotProduct(before, after), 0.99999f)
            << "looking (" << after.x() << ", " << after.y() << ", " << after.z() << ")";
    }
    dock->setFloating(false);
}
} // namespace
