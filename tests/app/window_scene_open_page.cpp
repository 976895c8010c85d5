// A command that opens a scene shows it, from whichever page and in whichever window mode the
// user gave it: as tabs, the scene page comes in front of the editor page; with the scene
// floating, its window holds and shows it; with the editor floating, the main window does,
// and the editor's window stays. An open that fails opens nothing and leaves the page as it
// was. Checked in the real main window under Xvfb.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/CScene.h"
#include "gui_common/AboutBoxDialog.h"
#include "gui_common/RecentFiles.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <functional>
#include <string>

namespace
{
constexpr int c_modeFloatingEditor = 1;
constexpr int c_modeFloatingScene = 2;
constexpr int c_modeTabbed = 3;

class WindowSceneOpenPageTest : public MainWindowFixture
{
protected:
    WindowSceneOpenPageTest() : MainWindowFixture(QSize(1000, 700)) {}

    void BeforeWindow() override
    {
        KalmirController::GetController()->GetKalmirData()->SetMainWindowState(c_modeTabbed);
    }

    void TearDown() override
    {
        stopModalWatchers();
        CloseTabsAndSceneUnsaved();
        m_window->Form().actionTabbed->trigger();
        MainWindowFixture::TearDown();
    }

    QString SavedScene(const char* builtIn, const QString& relative) const
    {
        const QString path = home() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        CScene(builtIn).SaveKiv(path.toStdString());
        return path;
    }

    // The pages of the tab widget on screen, by name.
    QString PagesOnScreen() const
    {
        QStringList shown;
        const QTabWidget* tabs = m_window->Tabs();
        for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i)
            if (tabs->widget(i)->isVisible())
                shown << tabs->widget(i)->objectName();
        return shown.join(QLatin1Char('+'));
    }

    // A scene open, a shader open in the editor from the scene page, which brings the editor
    // forward: its page as tabs, its window when it floats.
    void SceneAndTheEditorInFront()
    {
        KalmirController* c = KalmirController::GetController();
        c->OnOpenFile(m_first);
        ASSERT_NE(c->GetScene(), nullptr);
        ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("shaders/a.jex"), "text")));
        if (m_window->WindowMode() == c_modeTabbed)
        {
            ASSERT_EQ(PagesOnScreen().toStdString(), "EditorPage");
        }
    }

    void Drop(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = m_window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &dropped);
    }

    QString m_first;
    QString m_second;
    QString m_broken;
};

TEST_F(WindowSceneOpenPageTest, ACommandThatOpensASceneShowsIt)
{
    KalmirController* c = KalmirController::GetController();
    const Ui_MainWindow& ui = m_window->Form();
    m_first = SavedScene("__teapot.kiv", QStringLiteral("scenes/first.kiv"));
    m_second = SavedScene("__torus.kiv", QStringLiteral("scenes/second.kiv"));
    m_broken = makeFile(QStringLiteral("scenes/broken.kiv"), "not a scene");

    const struct
    {
        const char* command;
        std::function<void()> run;
        bool opens;
    } commands[] = {
        {"Open KIV",
         [&]
         {
             whenModal([this](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), m_second); });
             ui.actionOpen_KIV->trigger();
         },
         true},
        {"Open Recent KIV",
         [&]
         {
             c->GetRecentFiles()->addFile(m_second);
             QMenu* menu = ui.menuOpen_Recent_KIV;
             emit menu->aboutToShow();
             QAction* entry = nullptr;
             for (QAction* a : menu->actions())
                 if (a->toolTip() == m_second)
                     entry = a;
             ASSERT_NE(entry, nullptr);
             entry->trigger();
         },
         true},
        {"Open Built-in Object",
         [&]
         {
             QAction* sphere = nullptr;
             for (QAction* a : ui.menuOpen_Built_in_Object->actions())
                 if (a->data().toString() == QStringLiteral("__sphere.kiv"))
                     sphere = a;
             ASSERT_NE(sphere, nullptr);
             sphere->trigger();
         },
         true},
        {"Reload KIV", [&] { ui.actionReload_KIV->trigger(); }, true},
        {"a scene file dropped on the window", [&] { Drop(m_second); }, true},
        // The file cannot be read: its error box, and the scene the user had stays.
        {"Open KIV of a file that is no scene",
         [&]
         {
             SBox box;
             whenModals({[this](QWidget* w) { chooseFile(qobject_cast<QFileDialog*>(w), m_broken); },
                         Answer(box, QMessageBox::Ok)});
             ui.actionOpen_KIV->trigger();
             EXPECT_TRUE(box.shown);
         },
         false},
    };
    const struct
    {
        const char* name;
        QAction* action;
        int mode;
    } modes[] = {
        {"tabbed", ui.actionTabbed, c_modeTabbed},
        {"floating scene", ui.actionFloating_Scene, c_modeFloatingScene},
        {"floating editor", ui.actionFloating_Editor, c_modeFloatingEditor},
    };

    for (const auto& mode : modes)
    {
        mode.action->trigger();
        ASSERT_EQ(m_window->WindowMode(), mode.mode);
        for (const auto& command : commands)
        {
            SCOPED_TRACE(std::string(mode.name) + ", " + command.command);
            ASSERT_NO_FATAL_FAILURE(SceneAndTheEditorInFront());
            const CScene* before = c->GetScene();
            QSignalSpy views(c, &KalmirController::ScenePanelCreated);
            command.run();
            stopModalWatchers();

            EXPECT_EQ(views.count(), command.opens ? 1 : 0);
            CScenePanel* view = c->GetMainScenePanel();
            ASSERT_NE(view, nullptr);
            if (!command.opens)
            {
                EXPECT_EQ(c->GetScene(), before);
            }
            EXPECT_EQ(m_window->WindowMode(), mode.mode);
            switch (mode.mode)
            {
            case c_modeTabbed:
                EXPECT_EQ(PagesOnScreen().toStdString(), command.opens ? "ScenePage" : "EditorPage");
                EXPECT_EQ(view->isVisible(), command.opens);
                break;
            case c_modeFloatingScene:
                ASSERT_NE(m_window->FloatingScene(), nullptr);
                EXPECT_EQ(view->window(), m_window->FloatingScene());
                EXPECT_TRUE(m_window->FloatingScene()->isVisible());
                EXPECT_TRUE(view->isVisible());
                break;
            case c_modeFloatingEditor:
                ASSERT_NE(m_window->FloatingEditor(), nullptr);
                EXPECT_EQ(view->window(), m_window.get());
                EXPECT_TRUE(view->isVisible());
                EXPECT_TRUE(m_window->FloatingEditor()->isVisible());
                break;
            }
            // What is shown draws.
            if (view->isVisible())
            {
                ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));
            }
        }
    }
}

// Whether the screen shows the window's own pixels where it stands (nearly all of them: a
// window in front of it hides far more).
bool OnScreen(QWidget* window)
{
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(window->mapToGlobal(QPoint(0, 0)), own.size());
    const QImage shown =
        window->screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage().convertToFormat(
            QImage::Format_RGB32);
    if (shown.size() != own.size())
        return false;
    int same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += own.pixel(x, y) == shown.pixel(x, y) ? 1 : 0;
    return same * 100 >= own.width() * own.height() * 98;
}

// At start-up the about box shows over the window while the scene of the command line opens:
// the floating scene window that opening brings forward comes in front of the main window,
// not of the box, which a click on the main window puts away and one on the scene does not.
TEST_F(WindowSceneOpenPageTest, TheStartUpBoxStaysInFrontOfTheSceneOpenedAtStartUp)
{
    KalmirController* c = KalmirController::GetController();
    m_first = SavedScene("__teapot.kiv", QStringLiteral("scenes/first.kiv"));
    m_window->Form().actionFloating_Scene->trigger();
    QDialog* floating = m_window->FloatingScene();
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
    auto* about = m_window->findChild<AboutBoxDialog*>();
    ASSERT_NE(about, nullptr);
    m_window->ShowAboutDialog(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    ASSERT_TRUE(floating->geometry().intersects(about->geometry()));

    c->GetKalmirData()->SetKivFilename(m_first.toStdString(), std::string());
    ASSERT_TRUE(m_window->DoStartupOpenFile());
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->window(), floating);
    ASSERT_NO_FATAL_FAILURE(DrawOneFrame(view));
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([about] { return OnScreen(about); }, 10000));
    about->hide();
}
} // namespace
