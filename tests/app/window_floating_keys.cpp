// The keys the menus show act while a floating window (the editor's or the scene's) is the
// active one, as they do in the main window: each fires its command once, and what the command
// does shows (the view draws the effect file as it now is, the tab's file holds its text, Find
// opens, the mouse mode changes, the screenshot is written, the tab closes, the scene is read
// again). The keys the editor's text takes (select, copy, typed letters, its own Ctrl+S) stay
// with the text, and the editor's keys that change text (Del, Ctrl+Z, Ctrl+K) act only where the
// editor has the focus; while a modal dialog is up the keys do nothing; back in tabs, a key fires
// once.
// Checked in the real main window under Xvfb, with each key pressed where the focus is.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QStatusBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const QRgb c_green = qRgb(0, 255, 0);
const QRgb c_red = qRgb(255, 0, 0);

// An effect file whose effect "Paint" draws the object in colour.
QByteArray EffectFile(QRgb colour)
{
    return QStringLiteral(
               "[HEADER]\n\tVERSION 01.00.00.00\n\tDESCRIPTION test\n\tCOPYRIGHT test\n[/HEADER]\n"
               "[TEXTURES]\n[/TEXTURES]\n"
               "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\t\tattribute highp vec3 inVertex;\n"
               "\t\tuniform highp mat4 WVP;\n\t\tvoid main() { gl_Position = WVP * vec4(inVertex, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/VERTEXSHADER]\n"
               "[FRAGMENTSHADER]\n\tNAME Colour\n\t[GLSL_CODE]\n\t\tprecision mediump float;\n"
               "\t\tvoid main() { gl_FragColor = vec4(%1, %2, %3, 1.0); }\n"
               "\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
               "[EFFECT]\n\tNAME Paint\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
               "\tVERTEXSHADER VS\n\tFRAGMENTSHADER Colour\n[/EFFECT]\n")
        .arg(qRed(colour) / 255.0, 0, 'f', 1)
        .arg(qGreen(colour) / 255.0, 0, 'f', 1)
        .arg(qBlue(colour) / 255.0, 0, 'f', 1)
        .toUtf8();
}

// Where a key is pressed: in the editor's text, in the scene view, or on the floating window
// itself (its toolbar, or an editor without tabs).
enum EWhere
{
    eText,
    eView,
    eWindow,
};

class WindowFloatingKeysTest : public MainWindowFixture
{
protected:
    WindowFloatingKeysTest() : MainWindowFixture(QSize(1000, 700)) {}

    void BeforeWindow() override { StartTabbedWithoutFloatingGeometry(); }

    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        MainWindowFixture::TearDown();
    }

    // The teapot drawn green by paint.jex, saved, opened and drawn; notes.txt open in the editor.
    void OpenSceneAndTab()
    {
        m_effect = makeFile(QStringLiteral("scenes/paint.jex"), EffectFile(c_green));
        m_kivPath = home() + QStringLiteral("/scenes/paint.kiv");
        SaveTeapotWithEffect(m_kivPath, "Paint", m_effect, "Paint");
        CScenePanel* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenAndDraw(m_kivPath, view));
        ASSERT_NO_FATAL_FAILURE(OpenTab());
    }

    void OpenTab()
    {
        m_notes = makeFile(QStringLiteral("notes.txt"), "text");
        ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(m_notes));
        ASSERT_NE(Panel(), nullptr);
    }

    CShaderEditPanel* Panel() const { return m_window->ShaderEditor()->CurrentEditPanel(); }

    // The view's next frame, as it is on screen.
    QImage Frame()
    {
        CScenePanel* view = KalmirController::GetController()->GetMainScenePanel();
        const QString file = home() + QStringLiteral("/frame.png");
        if (!view || !view->SaveScreenshot(file))
            return QImage();
        return QImage(file);
    }

    // The screenshots F11 wrote beside the scene.
    int Screenshots() const
    {
        return QDir(home() + QStringLiteral("/scenes"))
            .entryList({QStringLiteral("screenshot*.bmp")}, QDir::Files)
            .size();
    }

    QString m_effect;
    QString m_kivPath;
    QString m_notes;
};

TEST_F(WindowFloatingKeysTest, TheMenusKeysActOnceInEitherFloatingWindowAndTheTextKeepsItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(OpenSceneAndTab());
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    const int teapot = PixelsNear(Frame(), c_green);
    ASSERT_GT(teapot, 1000);

    QRgb drawn = c_green;
    const auto repaint = [&]
    {
        drawn = drawn == c_green ? c_red : c_green;
        makeFile(QStringLiteral("scenes/paint.jex"), EffectFile(drawn));
    };
    const auto showsRepainted = [&]
    { EXPECT_GT(PixelsNear(Frame(), drawn), teapot / 2) << "the view draws the effect file as it is now"; };

    // Find, its keys tried while it is up: a modal dialog takes them from every window.
    bool findShown = false;
    const auto watchFind = [&]
    {
        findShown = false;
        whenModal(
            [&](QWidget* w)
            {
                auto* dialog = qobject_cast<CFindReplaceDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                findShown = dialog->isVisible();
                QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
                QTest::keyClick(focus, Qt::Key_F5);
                QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
                QTest::keyClick(focus, Qt::Key_W);
                dialog->reject();
            });
    };
    const auto showsFind = [&]
    {
        stopModalWatchers();
        EXPECT_TRUE(findShown) << "Find opened";
    };

    // The screenshot's box, and room for a second one should the key fire twice.
    SBox shot, again;
    int screenshots = 0;
    const auto watchShot = [&]
    {
        shot = again = SBox();
        screenshots = Screenshots();
        whenModals({Answer(shot, QMessageBox::Ok), Answer(again, QMessageBox::Ok)});
    };
    const auto showsShot = [&]
    {
        stopModalWatchers();
        EXPECT_EQ(shot.title, QStringLiteral("Screenshot Saved"));
        EXPECT_FALSE(again.shown) << again.title.toStdString();
        EXPECT_EQ(Screenshots(), screenshots + 1);
    };

    const auto mouseMode = [&](QAction* checked)
    {
        for (QAction* a : {ui.actionSelect, ui.actionPan, ui.actionRotate, ui.actionZoom})
            EXPECT_EQ(a->isChecked(), a == checked) << a->objectName().toStdString();
    };

    QString tabText;
    const auto changeTab = [&]
    {
        Panel()->moveCursor(QTextCursor::Start);
        Panel()->insertPlainText(QStringLiteral("x"));
        tabText = Panel()->toPlainText();
        ASSERT_NE(Bytes(m_notes), tabText.toUtf8());
    };

    // The tab's text selected, and kept as it is then.
    const auto selectText = [&]
    {
        Panel()->selectAll();
        tabText = Panel()->toPlainText();
        ASSERT_TRUE(Panel()->textCursor().hasSelection());
    };

    const MOXTVec3 storedBackground = c->GetScene()->GetBackgroundColour();

    const struct
    {
        const char* name;
        // The window whose action puts the window in its mode.
        QAction* Ui_MainWindow::*mode;
        EWhere where;
        // Pressed one after the other (QKeySequence's portable text), then typed.
        const char* keys;
        const char* typed;
        // The one action that fires; null: none does.
        QAction* Ui_MainWindow::*fires;
        std::function<void()> before;
        std::function<void()> shows;
    } cases[] = {
        {"floating editor, F5 in the text", &Ui_MainWindow::actionFloating_Editor, eText, "F5", "",
         &Ui_MainWindow::actionApply_Shaders, repaint, showsRepainted},
        {"floating editor, Ctrl+S in the text saves the tab", &Ui_MainWindow::actionFloating_Editor, eText,
         "Ctrl+S", "", nullptr, changeTab,
         [&]
         {
             EXPECT_EQ(Bytes(m_notes), tabText.toUtf8());
             EXPECT_FALSE(Panel()->document()->isModified());
         }},
        {"floating editor, Ctrl+F in the text", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+F", "",
         &Ui_MainWindow::actionFind, watchFind, showsFind},
        {"floating editor, F11 in the text", &Ui_MainWindow::actionFloating_Editor, eText, "F11", "",
         &Ui_MainWindow::actionSave_Screenshot, watchShot, showsShot},
        {"floating editor, E on the window", &Ui_MainWindow::actionFloating_Editor, eWindow, "E", "",
         &Ui_MainWindow::actionRotate, nullptr, [&] { mouseMode(ui.actionRotate); }},
        {"floating editor, Q on the window", &Ui_MainWindow::actionFloating_Editor, eWindow, "Q", "",
         &Ui_MainWindow::actionSelect, nullptr, [&] { mouseMode(ui.actionSelect); }},
        {"floating editor, select all, copy and the mouse modes' letters in the text",
         &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+A, Ctrl+C", "wer", nullptr,
         [&] { tabText = Panel()->toPlainText(); },
         [&]
         {
             EXPECT_EQ(QGuiApplication::clipboard()->text(), tabText);
             EXPECT_EQ(Panel()->toPlainText(), QStringLiteral("wer"));
             mouseMode(ui.actionSelect);
         }},
        {"floating editor, Ctrl+K in the text", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+K", "",
         &Ui_MainWindow::actionComment_Selection, selectText,
         [&] { EXPECT_EQ(Panel()->toPlainText(), QStringLiteral("/*wer*/")); }},
        {"floating editor, Ctrl+K on the window", &Ui_MainWindow::actionFloating_Editor, eWindow, "Ctrl+K", "",
         nullptr, selectText, [&] { EXPECT_EQ(Panel()->toPlainText(), tabText); }},
        {"floating editor, Ctrl+W in the text", &Ui_MainWindow::actionFloating_Editor, eText, "Ctrl+W", "",
         &Ui_MainWindow::actionClose_Shader,
         [&] { ASSERT_TRUE(m_window->ShaderEditor()->OnSaveCurrentTab()); },
         [&] { EXPECT_EQ(Panel(), nullptr) << "the tab closed"; }},

        {"floating scene, F5 in the view", &Ui_MainWindow::actionFloating_Scene, eView, "F5", "",
         &Ui_MainWindow::actionApply_Shaders,
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(OpenTab());
             repaint();
         },
         showsRepainted},
        {"floating scene, Ctrl+S in the view saves the scene, not the tab",
         &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+S", "", &Ui_MainWindow::actionSave_KIV,
         [&]
         {
             changeTab();
             c->GetScene()->SetModified();
         },
         [&]
         {
             EXPECT_FALSE(c->GetScene()->GetModified());
             EXPECT_TRUE(Panel()->document()->isModified());
             EXPECT_EQ(Bytes(m_notes), QByteArray("text"));
         }},
        {"floating scene, Ctrl+F in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+F", "",
         &Ui_MainWindow::actionFind, watchFind, showsFind},
        // The editor's Delete acts where the editor has the focus only, in whichever window.
        {"floating scene, Del in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Del", "", nullptr,
         [&]
         {
             Panel()->selectAll();
             tabText = Panel()->toPlainText();
         },
         [&] { EXPECT_EQ(Panel()->toPlainText(), tabText); }},
        // So are the editor's other keys that change its text: the tab in the main window is left
        // as it was.
        {"floating scene, Ctrl+Z in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+Z", "",
         nullptr, changeTab,
         [&]
         {
             EXPECT_EQ(Panel()->toPlainText(), tabText);
             EXPECT_TRUE(Panel()->document()->isModified());
         }},
        {"floating scene, Ctrl+K in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+K", "",
         nullptr, selectText, [&] { EXPECT_EQ(Panel()->toPlainText(), tabText); }},
        {"floating scene, F11 in the view", &Ui_MainWindow::actionFloating_Scene, eView, "F11", "",
         &Ui_MainWindow::actionSave_Screenshot, watchShot, showsShot},
        {"floating scene, W in the view", &Ui_MainWindow::actionFloating_Scene, eView, "W", "",
         &Ui_MainWindow::actionPan, nullptr, [&] { mouseMode(ui.actionPan); }},
        {"floating scene, Q on the window", &Ui_MainWindow::actionFloating_Scene, eWindow, "Q", "",
         &Ui_MainWindow::actionSelect, nullptr, [&] { mouseMode(ui.actionSelect); }},
        {"floating scene, Ctrl+W in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+W", "",
         &Ui_MainWindow::actionClose_Shader,
         [&] { ASSERT_TRUE(m_window->ShaderEditor()->OnSaveCurrentTab()); },
         [&] { EXPECT_EQ(Panel(), nullptr) << "the tab closed"; }},
        {"floating scene, Ctrl+R in the view", &Ui_MainWindow::actionFloating_Scene, eView, "Ctrl+R", "",
         &Ui_MainWindow::actionReload_KIV,
         [&]
         {
             c->GetScene()->SetBackgroundColour(MOXTVec3(0.5f, 0.0f, 0.5f));
             c->GetScene()->RestoreModified(false);
         },
         [&]
         {
             ASSERT_NE(c->GetScene(), nullptr);
             const MOXTVec3 read = c->GetScene()->GetBackgroundColour();
             EXPECT_FLOAT_EQ(read.x, storedBackground.x) << "the scene read again from its file";
             EXPECT_FLOAT_EQ(read.y, storedBackground.y);
             EXPECT_FLOAT_EQ(read.z, storedBackground.z);
         }},

        // Back in tabs: the floating windows leave nothing behind that would fire a key twice.
        {"tabbed, F5 in the view", &Ui_MainWindow::actionTabbed, eView, "F5", "",
         &Ui_MainWindow::actionApply_Shaders,
         [&]
         {
             m_window->Tabs()->setCurrentIndex(0);
             repaint();
         },
         showsRepainted},
        {"tabbed, E in the view", &Ui_MainWindow::actionTabbed, eView, "E", "", &Ui_MainWindow::actionRotate,
         nullptr, [&] { mouseMode(ui.actionRotate); }},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        QAction* modeAction = ui.*k.mode;
        if (!modeAction->isChecked())
        {
            modeAction->trigger();
            Settle();
        }
        QWidget* window = modeAction == ui.actionFloating_Editor  ? m_window->FloatingEditor()
                          : modeAction == ui.actionFloating_Scene ? m_window->FloatingScene()
                                                                  : static_cast<QWidget*>(m_window.get());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (k.before)
        {
            ASSERT_NO_FATAL_FAILURE(k.before());
        }

        QWidget* target = k.where == eText   ? static_cast<QWidget*>(Panel())
                          : k.where == eView ? static_cast<QWidget*>(c->GetMainScenePanel())
                                             : window;
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->window(), window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        target->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), target);

        std::vector<std::unique_ptr<QSignalSpy>> fired;
        for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
            fired.push_back(std::make_unique<QSignalSpy>(ui.Action(i), &QAction::triggered));

        QTest::keySequence(target, QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText));
        QTest::keyClicks(target, QString::fromLatin1(k.typed));

        QAction* expected = k.fires ? ui.*k.fires : nullptr;
        for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
            EXPECT_EQ(fired[i]->count(), ui.Action(i) == expected ? 1 : 0) << Ui_MainWindow::ActionName(i);
        if (k.shows)
            k.shows();
    }
}
} // namespace

namespace
{
// The window a mode's action puts in front: the floating one, or the main window in tabs.
QWidget* ModeWindow(MOXKalmirWindow& main, QAction* mode)
{
    const Ui_MainWindow& ui = main.Form();
    if (mode == ui.actionFloating_Editor)
        return main.FloatingEditor();
    if (mode == ui.actionFloating_Scene)
        return main.FloatingScene();
    return &main;
}

// Each menu key whose action is disabled now, pressed on `target`: none may fire, from a
// floating window as from the main window. Returns the keys pressed.
QStringList PressDisabledKeys(const Ui_MainWindow& ui, QWidget* target)
{
    QStringList pressed;
    for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
    {
        QAction* action = ui.Action(i);
        if (action->shortcut().isEmpty() || action->isEnabled())
            continue;
        QSignalSpy fired(action, &QAction::triggered);
        QTest::keySequence(target, action->shortcut());
        EXPECT_EQ(fired.count(), 0) << Ui_MainWindow::ActionName(i) << " fired while disabled";
        pressed << action->shortcut().toString(QKeySequence::PortableText);
    }
    return pressed;
}
} // namespace

// Without a scene or a tab the scene's and the editor's commands are disabled: their keys do
// nothing in any window, and the floating windows, built and thrown away ten times over, leave
// nothing behind: in each mode a key still fires its action once.
TEST_F(WindowFloatingKeysTest, DisabledCommandsStayDeadAndKeysFireOnceAfterManyModeSwitches)
{
    const Ui_MainWindow& ui = m_window->Form();
    QAction* const modes[] = {ui.actionFloating_Scene, ui.actionFloating_Editor, ui.actionTabbed};

    for (QAction* mode : modes)
    {
        SCOPED_TRACE(mode->objectName().toStdString());
        mode->trigger();
        Settle();
        QWidget* window = ModeWindow(*m_window, mode);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->setFocus(Qt::MouseFocusReason);
        const QStringList pressed = PressDisabledKeys(ui, window);
        for (const char* key : {"F5", "Ctrl+S", "Ctrl+R", "F11", "Ctrl+W", "Ctrl+F", "Ctrl+Z", "W", "P"})
            EXPECT_TRUE(pressed.contains(QString::fromLatin1(key))) << key << " was not disabled";
    }

    ASSERT_NO_FATAL_FAILURE(OpenSceneAndTab());
    for (int round = 0; round < 10; ++round)
        for (QAction* mode : modes)
        {
            mode->trigger();
            Settle();
        }
    EXPECT_EQ(m_window->findChildren<QDialog*>(QStringLiteral("FloatingScene")).size(), 0);
    EXPECT_EQ(m_window->findChildren<QDialog*>(QStringLiteral("FloatingEditor")).size(), 0);

    const struct
    {
        QAction* mode;
        QAction* fires;
    } cases[] = {
        {ui.actionFloating_Scene, ui.actionPan},     {ui.actionFloating_Scene, ui.actionSelect},
        {ui.actionFloating_Editor, ui.actionRotate}, {ui.actionFloating_Editor, ui.actionFind},
        {ui.actionTabbed, ui.actionZoom},            {ui.actionTabbed, ui.actionSelect},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE((k.mode->objectName() + QStringLiteral(" ") + k.fires->objectName()).toStdString());
        if (!k.mode->isChecked())
        {
            k.mode->trigger();
            Settle();
        }
        // In tabs the scene's keys act on the Scene page.
        if (k.mode == ui.actionTabbed)
            m_window->Tabs()->setCurrentIndex(0);
        QWidget* window = ModeWindow(*m_window, k.mode);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->setFocus(Qt::MouseFocusReason);
        if (k.fires == ui.actionFind)
            whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QSignalSpy fired(k.fires, &QAction::triggered);
        QTest::keySequence(window, k.fires->shortcut());
        stopModalWatchers();
        EXPECT_EQ(fired.count(), 1);
        EXPECT_TRUE(!k.fires->isCheckable() || k.fires->isChecked());
    }
}

// In the floating editor the editing keys belong to the text, each acting once and firing no
// menu command; the status bar's line and column are the caret's of the tab in front, through
// the tab switches, the edits and the closing of a tab.
TEST_F(WindowFloatingKeysTest, TheFloatingEditorsTextKeepsItsEditingKeysAndTheStatusBarFollowsItsCaret)
{
    const Ui_MainWindow& ui = m_window->Form();
    const QString other = makeFile(QStringLiteral("other.txt"), "one\ntwo\nthree\n");
    ui.actionFloating_Editor->trigger();
    Settle();
    ASSERT_NO_FATAL_FAILURE(OpenTab());
    ASSERT_TRUE(KalmirController::GetController()->OpenInEditor(other));
    CShaderEditPanel* second = Panel();
    QWidget* window = m_window->FloatingEditor();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const auto status = [&]
    {
        QStringList shown;
        for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        return shown.join(QLatin1Char(' '));
    };
    const auto caret = [&]
    {
        const QTextCursor c = Panel()->textCursor();
        return QStringLiteral("Line %1 Col %2").arg(c.blockNumber() + 1).arg(c.columnNumber() + 1);
    };

    const struct
    {
        const char* name;
        // Where the caret is put first in the tab in front: the start, or after the text.
        bool atEnd;
        const char* keys;
        const char* typed;
        const char* text;
    } cases[] = {
        {"Del deletes one character", false, "Del", "", "ne\ntwo\nthree\n"},
        {"Ctrl+Z takes back what was typed", true, "Ctrl+Z", "ab", "one\ntwo\nthree\n"},
        {"Ctrl+A and Backspace empty the text", true, "Ctrl+A, Backspace", "", ""},
        {"Backspace before the last line end", true, "Backspace, Backspace", "", "one\ntwo\nthr\n"},
        {"Tab indents the selected lines once", false, "Shift+Down, Tab", "", "\tone\ntwo\nthree\n"},
        // Shift+Tab arrives from the keyboard as Backtab with Shift held.
        {"Shift+Tab takes the indent back", false, "Shift+Down, Tab, Shift+Backtab", "", "one\ntwo\nthree\n"},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        second->setPlainText(QStringLiteral("one\ntwo\nthree\n"));
        second->moveCursor(k.atEnd ? QTextCursor::End : QTextCursor::Start);
        if (k.atEnd)
            second->moveCursor(QTextCursor::Left);
        second->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), second);
        std::vector<std::unique_ptr<QSignalSpy>> fired;
        for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
            fired.push_back(std::make_unique<QSignalSpy>(ui.Action(i), &QAction::triggered));
        QTest::keyClicks(second, QString::fromLatin1(k.typed));
        QTest::keySequence(second, QKeySequence(QString::fromLatin1(k.keys), QKeySequence::PortableText));
        for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
            EXPECT_EQ(fired[i]->count(), 0) << Ui_MainWindow::ActionName(i);
        EXPECT_EQ(second->toPlainText(), QString::fromLatin1(k.text));
        EXPECT_EQ(status(), caret());
    }

    // The first tab's caret, elsewhere than the second's, shows when its tab comes in front; an
    // edit of the tab behind, which moves its cursors, changes nothing shown.
    CShaderEditPanel* first = nullptr;
    QTabWidget* tabs = m_window->ShaderEditor()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(0);
    first = Panel();
    ASSERT_NE(first, second);
    first->moveCursor(QTextCursor::End);
    EXPECT_EQ(status(), caret());
    QTextCursor behind(second->document());
    behind.insertText(QStringLiteral("new first line\nand another\n"));
    second->document()->undo();
    EXPECT_EQ(status(), caret());
    EXPECT_EQ(status(), QStringLiteral("Line 1 Col 5"));

    // The tab in front closed: the one left shows its own caret.
    second->moveCursor(QTextCursor::End);
    const QString secondCaret = QStringLiteral("Line %1 Col 1").arg(second->document()->blockCount());
    ASSERT_TRUE(m_window->ShaderEditor()->OnSaveCurrentTab());
    ui.actionClose_Shader->trigger();
    ASSERT_EQ(Panel(), second);
    EXPECT_EQ(status(), caret());
    EXPECT_EQ(status(), secondCaret);
}
