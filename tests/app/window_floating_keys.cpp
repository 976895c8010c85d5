// The keys the menus show act while a floating window (the editor's or the scene's) is the
// active one, as they do in the main window: each fires its command once, and what the command
// does shows (the view draws the effect file as it now is, the tab's file holds its text, Find
// opens, the mouse mode changes, the screenshot is written, the tab closes, the scene is read
// again). The keys the editor's text takes (select, copy, typed letters, its own Ctrl+S) stay
// with the text; while a modal dialog is up the keys do nothing; back in tabs, a key fires once.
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
