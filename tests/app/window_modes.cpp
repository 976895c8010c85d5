// The main window's arrangements under Xvfb: the scene or the editor floating in a window of
// its own or both as tabs, with the real scene view drawing and the editor's tabs kept; the
// floating windows' sizes, the sensitivity pop-up, files dropped on the window, the close
// with a modified scene and the dialogs and documents of the menus.

#include "ViewPixels.h"
#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "dialogs/KivInfoDialog.h"
#include "engine/CScene.h"
#include "gui_common/AboutBoxDialog.h"
#include "gui_common/MOXBundlePath.h"
#include "gui_common/FeedbackDialog.h"
#include "panels/CScenePanel.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

namespace
{
std::function<void(QWidget*)> Press(QString& text, QMessageBox::StandardButton button)
{
    return [&text, button](QWidget* w)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        QAbstractButton* b = box->button(button);
        ASSERT_NE(b, nullptr) << text.toStdString();
        b->click();
    };
}

class WindowModesTest : public MainWindowFixture
{
protected:
    // The window settings every test starts from, read as the window is made.
    void BeforeWindow() override
    {
        Data()->SetMainWindowState(3);
        Data()->SetFloatingSceneGeometry(MOXTVec4(0, 0, 0, -1));
        Data()->SetFloatingEditorGeometry(MOXTVec4(0, 0, 0, -1));
        Data()->SetMouseSensitivity(1.0);
    }
    void TearDown() override
    {
        KalmirController* c = Controller();
        QString discarded;
        if (c->GetScene() && c->GetScene()->GetModified())
            whenModal(Press(discarded, QMessageBox::Discard));
        if (m_window)
        {
            if (CShaderEditor* editor = m_window->ShaderEditor())
                for (int i = 0; i < editor->TabCount(); ++i)
                {
                    editor->ChangePanel(i);
                    editor->CurrentEditPanel()->document()->setModified(false);
                }
        }
        c->CloseCurrentKiv();
        c->CloseAllShaderTabs();
        stopModalWatchers();
        MainWindowFixture::TearDown();
    }

    void MakeWindow()
    {
        m_window = std::make_unique<MOXKalmirWindow>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    static KalmirController* Controller() { return KalmirController::GetController(); }
    static std::shared_ptr<CKalmirData> Data() { return Controller()->GetKalmirData(); }
    const Ui_MainWindow& Ui() const { return m_window->Form(); }
    QWidget* SceneToolbar() const { return m_window->findChild<QWidget*>(QStringLiteral("SceneToolbar")); }
    QWidget* EditorToolbar() const { return m_window->findChild<QWidget*>(QStringLiteral("EditorToolbar")); }

    QString WriteScene(const char* builtIn, const QString& relative)
    {
        const QString path = home() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        CScene(builtIn).SaveKiv(path.toStdString());
        return path;
    }

    // Pixels of the view's next frame that differ from the scene's background.
    int DrawnPixels(CScenePanel* view) { return NonBackgroundPixels(view, home() + QStringLiteral("/frame.png")); }

    // Where the window would put a floating window of that size: centred over itself.
    QPoint Centred(const QSize& size) const
    {
        const QPoint corner = m_window->frameGeometry().topLeft();
        return QPoint(corner.x() + (m_window->width() - 1) / 2 - (size.width() - 1) / 2,
                      corner.y() + (m_window->height() - 1) / 2 - (size.height() - 1) / 2);
    }

    // With MOX_KEEP_GRAB_DIR set, the window (and the floating one) as the X server shows them.
    void KeepGrab(const QString& name)
    {
        const char* dir = std::getenv("MOX_KEEP_GRAB_DIR");
        if (!dir)
            return;
        QTest::qWait(200);
        for (QWidget* w :
             {static_cast<QWidget*>(m_window.get()), static_cast<QWidget*>(m_window->FloatingScene()),
              static_cast<QWidget*>(m_window->FloatingEditor())})
            if (w && w->isVisible())
                w->screen()
                    ->grabWindow(w->winId())
                    .save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QLatin1Char('-') +
                          (w == m_window.get() ? QStringLiteral("main") : w->objectName()) +
                          QStringLiteral(".png"));
    }
};

// Every switch, including the direct ones between the two floating modes and back, keeps the
// one scene view drawing and the editor's tabs with their unsaved text.
TEST_F(WindowModesTest, EveryModeKeepsTheSceneViewAndTheEditorTabs)
{
    KalmirController* c = Controller();
    c->OnOpenFile(WriteScene("__teapot.kiv", QStringLiteral("scenes/teapot.kiv")));
    CScenePanel* view = c->GetMainScenePanel();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("a.jex"), "first")));
    ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("b.jex"), "second")));
    CShaderEditor* editor = m_window->ShaderEditor();
    editor->CurrentEditPanel()->ReplaceContent("second, edited");

    struct SStep
    {
        QAction* action;
        int mode;
    };
    const Ui_MainWindow& ui = Ui();
    const SStep steps[] = {
        {ui.actionFloating_Scene, 2},  {ui.actionFloating_Editor, 1}, {ui.actionTabbed, 3},
        {ui.actionFloating_Editor, 1}, {ui.actionFloating_Scene, 2},  {ui.actionTabbed, 3},
    };
    QPointer<QDialog> previous;
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.mode);
        // A switch between modes stores no floating geometry: only a user's close does.
        Data()->SetFloatingSceneGeometry(MOXTVec4(0, 0, 0, -1));
        Data()->SetFloatingEditorGeometry(MOXTVec4(0, 0, 0, -1));
        step.action->trigger();
        Settle();
        EXPECT_EQ(m_window->WindowMode(), step.mode);
        EXPECT_TRUE(step.action->isChecked());
        EXPECT_EQ(Data()->FloatingSceneGeometry().w, -1.0f);
        EXPECT_EQ(Data()->FloatingEditorGeometry().w, -1.0f);
        // The floating window of the mode before is gone.
        EXPECT_TRUE(previous.isNull());

        QDialog* floatingScene = m_window->FloatingScene();
        QDialog* floatingEditor = m_window->FloatingEditor();
        EXPECT_EQ(floatingScene != nullptr, step.mode == 2);
        EXPECT_EQ(floatingEditor != nullptr, step.mode == 1);
        QWidget* sceneWindow = floatingScene ? static_cast<QWidget*>(floatingScene) : m_window.get();
        QWidget* editorWindow = floatingEditor ? static_cast<QWidget*>(floatingEditor) : m_window.get();
        EXPECT_EQ(view->window(), sceneWindow);
        EXPECT_EQ(SceneToolbar()->window(), sceneWindow);
        EXPECT_EQ(editor->window(), editorWindow);
        EXPECT_EQ(EditorToolbar()->window(), editorWindow);
        EXPECT_EQ(m_window->Tabs()->isVisible(), step.mode == 3);
        if (QDialog* floating = floatingScene ? floatingScene : floatingEditor)
        {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
            EXPECT_EQ(floating->parentWidget(), m_window.get());
            EXPECT_TRUE(floating->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            EXPECT_FALSE(floating->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
            EXPECT_EQ(floating->windowTitle(), floatingScene ? QStringLiteral("teapot.kiv") : QString());
        }
        // As tabs, each shows on its own page.
        m_window->Tabs()->setCurrentIndex(0);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(SceneToolbar()->isVisible());
        m_window->Tabs()->setCurrentIndex(1);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(EditorToolbar()->isVisible());
        m_window->Tabs()->setCurrentIndex(0);

        // The same view and editor, still drawing and still holding both tabs.
        EXPECT_EQ(c->GetMainScenePanel(), view);
        EXPECT_EQ(m_window->SceneView(), view);
        EXPECT_GT(DrawnPixels(view), 1000);
        ASSERT_EQ(editor->TabCount(), 2);
        editor->ChangePanel(1);
        EXPECT_EQ(editor->CurrentEditPanel()->toPlainText(), QStringLiteral("second, edited"));
        editor->ChangePanel(0);
        EXPECT_EQ(editor->CurrentEditPanel()->toPlainText(), QStringLiteral("first"));
        KeepGrab(QStringLiteral("mode%1").arg(step.mode));
        previous = floatingScene ? floatingScene : floatingEditor;
    }

    // Closing and opening a scene while the scene floats puts the new view in the floating
    // window (closing the scene closes the tabs, the edited one behind its question).
    ui.actionFloating_Scene->trigger();
    Settle();
    QString asked;
    whenModal(Press(asked, QMessageBox::Discard));
    c->OnOpenFile(WriteScene("__torus.kiv", QStringLiteral("scenes/torus.kiv")));
    stopModalWatchers();
    EXPECT_EQ(editor->TabCount(), 0);
    ASSERT_NE(c->GetMainScenePanel(), nullptr);
    EXPECT_EQ(c->GetMainScenePanel()->window(), m_window->FloatingScene());
    EXPECT_GT(DrawnPixels(c->GetMainScenePanel()), 1000);
    // The floating window names the scene it shows, and none once it is closed.
    EXPECT_EQ(m_window->FloatingScene()->windowTitle(), QStringLiteral("torus.kiv"));
    ASSERT_TRUE(c->CloseCurrentKiv());
    EXPECT_EQ(m_window->FloatingScene()->windowTitle(), QString());
}

// The View menu's commands give the editor another size. A caret the user saw (typing at
// the end of a long text leaves it on the view's last line) is still in view after the
// command, the view moved no more than that needs; a caret the user scrolled away from is not
// brought back.
TEST_F(WindowModesTest, TheViewCommandsKeepACaretThatWasInViewInView)
{
    QString text;
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    text += QStringLiteral("the last line");
    KalmirController* c = Controller();
    ASSERT_TRUE(c->OpenInEditor(makeFile(QStringLiteral("long.fsh"), text.toUtf8())));
    CShaderEditor* editor = m_window->ShaderEditor();
    CShaderEditPanel* panel = editor->CurrentEditPanel();
    ASSERT_NE(panel, nullptr);

    const Ui_MainWindow& ui = Ui();
    const struct
    {
        const char* name;
        QAction* from;
        QAction* to;
        int pagesUp; // from the text's end, where the caret is typed at
        bool scrolledAway;
    } cases[] = {
        // The editor loses the height of the tab bar.
        {"the central area to a tab", ui.actionFloating_Scene, ui.actionTabbed, 0, false},
        {"a floating window to a tab", ui.actionFloating_Editor, ui.actionTabbed, 0, false},
        {"mid-text, the central area to a tab", ui.actionFloating_Scene, ui.actionTabbed, 3, false},
        // The editor grows: nothing to scroll (mid-text, where the view is not held at the end).
        {"a tab to the central area", ui.actionTabbed, ui.actionFloating_Scene, 3, false},
        {"scrolled away, the central area to a tab", ui.actionFloating_Scene, ui.actionTabbed, 0, true},
    };
    // The editor in front: in the tabbed mode, its page chosen on the tab bar.
    const auto showEditor = [this]
    {
        if (!m_window->Tabs()->isVisible() || m_window->Tabs()->currentIndex() == 1)
            return;
        QTabBar* bar = m_window->Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        Settle();
    };
    const auto firstLineShown = [panel] { return panel->cursorForPosition(QPoint(0, 0)).blockNumber() + 1; };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        EnterMode(k.from);
        showEditor();
        ASSERT_NO_FATAL_FAILURE(FocusIn(panel));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        for (int i = 0; i < k.pagesUp; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        Settle();
        ASSERT_TRUE(panel->viewport()->rect().contains(panel->cursorRect())) << "shown before the command";
        if (k.scrolledAway)
            panel->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        const int firstBefore = firstLineShown();
        const int heightBefore = panel->viewport()->height();

        k.to->trigger();
        Settle();
        showEditor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
        const QRect box = panel->cursorRect();
        const int height = panel->viewport()->height();
        EXPECT_TRUE(panel->isVisible());
        if (k.scrolledAway)
        {
            EXPECT_EQ(firstLineShown(), 1) << "the view where the user scrolled it";
            EXPECT_GT(box.top(), height) << "the caret left out of view";
            continue;
        }
        EXPECT_TRUE(panel->viewport()->rect().contains(box))
            << "the caret's box " << box.top() << ".." << box.bottom() << " in a view " << height
            << " high, first line shown " << firstLineShown();
        if (height >= heightBefore)
            EXPECT_EQ(firstLineShown(), firstBefore) << "a view grown keeps its first line";
        else
            EXPECT_GE(box.bottom(), height - 2 * panel->fontMetrics().lineSpacing())
                << "scrolled no further than the caret's line needs";
    }
}

TEST_F(WindowModesTest, ClosingAFloatingWindowStoresItsSizeForItsNextTime)
{
    struct SCase
    {
        QAction* Ui_MainWindow::*action;
        QDialog* (MOXKalmirWindow::*window)() const;
        const MOXTVec4& (CKalmirData::*stored)() const;
    };
    const SCase cases[] = {
        {&Ui_MainWindow::actionFloating_Scene, &MOXKalmirWindow::FloatingScene,
         &CKalmirData::FloatingSceneGeometry},
        {&Ui_MainWindow::actionFloating_Editor, &MOXKalmirWindow::FloatingEditor,
         &CKalmirData::FloatingEditorGeometry},
    };
    for (const SCase& k : cases)
    {
        QAction* action = Ui().*k.action;
        action->trigger();
        Settle();
        QPointer<QDialog> floating = (m_window.get()->*k.window)();
        ASSERT_FALSE(floating.isNull());
        // Without a stored size it takes the tab widget's, or the least its toolbar needs.
        EXPECT_EQ(floating->size(), m_window->Tabs()->size().expandedTo(floating->minimumSize()));
        EXPECT_EQ(floating->pos(), Centred(floating->size()));

        floating->setGeometry(QRect(QPoint(37, 41), QSize(900, 420)));
        // Asked again while it floats: the same window, centred once more.
        action->trigger();
        EXPECT_EQ((m_window.get()->*k.window)(), floating.data());
        EXPECT_EQ(floating->pos(), Centred(QSize(900, 420)));
        const QRect before = floating->geometry();

        floating->close();
        Settle();
        EXPECT_TRUE(floating.isNull());
        EXPECT_EQ(m_window->WindowMode(), 3);
        EXPECT_TRUE(Ui().actionTabbed->isChecked());
        EXPECT_TRUE(m_window->Tabs()->isVisible());
        const MOXTVec4& stored = (Data().get()->*k.stored)();
        EXPECT_EQ(QRect(int(stored.x), int(stored.y), int(stored.z), int(stored.w)), before);

        // The next time it floats with that size, centred again.
        action->trigger();
        Settle();
        ASSERT_NE((m_window.get()->*k.window)(), nullptr);
        EXPECT_EQ((m_window.get()->*k.window)()->size(), QSize(900, 420));
        EXPECT_EQ((m_window.get()->*k.window)()->pos(), Centred(QSize(900, 420)));
        Ui().actionTabbed->trigger();
        Settle();
    }
}

// A store that was edited or damaged by hand may hold sizes no window had: the tab widget's
// size is used instead.
TEST_F(WindowModesTest, StoredSizesNoWindowHadAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const MOXTVec4 damaged[] = {
        {0, 0, 0, -1},    {5, 5, -300, 200},  {5, 5, 300, -2},   {5, 5, 0, 0},        {5, 5, nan, 200},
        {5, 5, 300, inf}, {nan, 5, 300, 200}, {5, 5, 3e9f, 200}, {-inf, 5, 300, 200},
    };
    const QSize tabs = m_window->Tabs()->size();
    for (const MOXTVec4& g : damaged)
    {
        SCOPED_TRACE(::testing::Message() << g.x << ' ' << g.y << ' ' << g.z << ' ' << g.w);
        Data()->SetFloatingSceneGeometry(g);
        Ui().actionFloating_Scene->trigger();
        ASSERT_NE(m_window->FloatingScene(), nullptr);
        EXPECT_EQ(m_window->FloatingScene()->size(),
                  tabs.expandedTo(m_window->FloatingScene()->minimumSize()));
        Ui().actionTabbed->trigger();
        Settle();
    }
    Data()->SetFloatingSceneGeometry(MOXTVec4(5, 5, 1000.9f, 500.2f));
    Ui().actionFloating_Scene->trigger();
    EXPECT_EQ(m_window->FloatingScene()->size(), QSize(1000, 500));
}

// A window that started with one part floating has never shown its tabs: the other part,
// floated for the first time without a stored size, still takes the size the tabs have in the
// window, not a strip.
TEST_F(WindowModesTest, TheFirstFloatingOfTheOtherPartAfterAFloatingStartTakesTheTabsSize)
{
    const struct
    {
        const char* name;
        int start;
        QAction* Ui_MainWindow::*action;
        QDialog* (MOXKalmirWindow::*window)() const;
    } cases[] = {
        {"started with the scene floating", 2, &Ui_MainWindow::actionFloating_Editor,
         &MOXKalmirWindow::FloatingEditor},
        {"started with the editor floating", 1, &Ui_MainWindow::actionFloating_Scene,
         &MOXKalmirWindow::FloatingScene},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_window.reset();
        Settle();
        Data()->SetMainWindowState(k.start);
        Data()->SetFloatingSceneGeometry(MOXTVec4(0, 0, 0, -1));
        Data()->SetFloatingEditorGeometry(MOXTVec4(0, 0, 0, -1));
        ASSERT_NO_FATAL_FAILURE(MakeWindow());
        Settle();
        ASSERT_EQ(m_window->WindowMode(), k.start);

        (Ui().*k.action)->trigger();
        Settle();
        QDialog* floating = (m_window.get()->*k.window)();
        ASSERT_NE(floating, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
        const QSize made = floating->size();
        const QSize least = floating->minimumSize();

        // The tabs, shown now, in the same window.
        Ui().actionTabbed->trigger();
        Settle();
        ASSERT_TRUE(m_window->Tabs()->isVisible());
        EXPECT_EQ(made, m_window->Tabs()->size().expandedTo(least));
    }
}

// The mode and both floating sizes go into the settings when the window closes.
TEST_F(WindowModesTest, ClosingTheWindowStoresTheModeAndTheFloatingSize)
{
    Ui().actionFloating_Editor->trigger();
    Settle();
    m_window->FloatingEditor()->resize(450, 280);
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(Data()->MainWindowState(), 1);
    EXPECT_EQ(Data()->FloatingEditorGeometry().z, 450.0f);
    EXPECT_EQ(Data()->FloatingEditorGeometry().w, 280.0f);

    // The next window floats the editor again, with that size.
    m_window.reset();
    MakeWindow();
    ASSERT_NE(m_window->FloatingEditor(), nullptr);
    EXPECT_EQ(m_window->WindowMode(), 1);
    EXPECT_TRUE(Ui().actionFloating_Editor->isChecked());
    EXPECT_EQ(m_window->FloatingEditor()->size(), QSize(450, 280));
    EXPECT_EQ(m_window->ShaderEditor()->window(), m_window->FloatingEditor());
}

TEST_F(WindowModesTest, ClosingTheWindowWithAModifiedSceneAsksAndCancelKeepsEverything)
{
    KalmirController* c = Controller();
    const QString path = WriteScene("__sphere.kiv", QStringLiteral("scenes/ask.kiv"));
    c->OnOpenFile(path);
    ASSERT_NE(c->GetScene(), nullptr);
    Ui().actionFloating_Scene->trigger();
    Settle();
    m_window->FloatingScene()->resize(900, 300);
    c->GetScene()->SetModified();

    QString text;
    whenModal(Press(text, QMessageBox::Cancel));
    EXPECT_FALSE(m_window->close());
    stopModalWatchers();
    EXPECT_EQ(text, QStringLiteral("File has been modified."));
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_NE(m_window->FloatingScene(), nullptr);
    // Nothing was stored by the close that did not happen.
    EXPECT_EQ(Data()->MainWindowState(), 3);
    EXPECT_EQ(Data()->FloatingSceneGeometry().w, -1.0f);

    whenModal(Press(text, QMessageBox::Discard));
    EXPECT_TRUE(m_window->close());
    stopModalWatchers();
    EXPECT_EQ(c->GetScene(), nullptr);
    EXPECT_EQ(Data()->MainWindowState(), 2);
    EXPECT_EQ(Data()->FloatingSceneGeometry().z, 900.0f);
    EXPECT_EQ(Data()->FloatingSceneGeometry().w, 300.0f);
}

TEST_F(WindowModesTest, TheSensitivityPopUpShowsAndSetsTheMouseSensitivity)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    ASSERT_NE(c->GetScene(), nullptr);
    auto* button = SceneToolbar()->findChild<QToolButton*>(QStringLiteral("SensitivityButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    Data()->SetMouseSensitivity(2.57);

    auto popup = [] { return qobject_cast<QDialog*>(QApplication::activePopupWidget()); };
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(popup(), nullptr);
    QPointer<QDialog> open = popup();
    EXPECT_EQ(open->objectName(), QStringLiteral("SensitivityPopup"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(open->width(), button->width());
    EXPECT_EQ(open->pos(), button->mapToGlobal(QPoint(0, button->height())));
    auto* slider = open->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->minimum(), 10);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 25);
    if (const char* dir = std::getenv("MOX_KEEP_GRAB_DIR"))
    {
        QTest::qWait(200);
        const QPoint at = button->mapToGlobal(QPoint(-40, -40));
        m_window->screen()
            ->grabWindow(0, at.x(), at.y(), 200, open->height() + 100)
            .save(QString::fromLocal8Bit(dir) + QStringLiteral("/sensitivity.png"));
    }

    slider->setValue(35);
    EXPECT_DOUBLE_EQ(Data()->GetMouseSensitivity(), 3.5);
    slider->setValue(100);
    EXPECT_DOUBLE_EQ(Data()->GetMouseSensitivity(), 10.0);

    // A click outside (through the window system, as a user's) closes it and unchecks the
    // button; the pop-up deletes itself.
    const QPoint outside = m_window->Tabs()->mapTo(m_window.get(), QPoint(5, 5));
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, outside);
    Settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_FALSE(button->isChecked());

    // A click on the checked button closes it too, without opening the next one.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(popup(), nullptr);
    open = popup();
    const QPoint onButton = button->mapTo(m_window.get(), button->rect().center());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
    Settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The button opens a new one with the value now set, and unchecking it closes that one.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(popup(), nullptr);
    open = popup();
    EXPECT_EQ(open->findChild<QSlider*>()->value(), 100);
    EXPECT_EQ(m_window->findChildren<QDialog*>(QStringLiteral("SensitivityPopup")).size(), 0);
    button->click();
    Settle();
    EXPECT_TRUE(open.isNull());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Files dropped on the window open as the open command opens them; a KIV file in a folder
// with non-Latin characters too.
TEST_F(WindowModesTest, DroppedFilesOpen)
{
    KalmirController* c = Controller();
    const QString first = WriteScene("__sphere.kiv", QStringLiteral("scenes/first.kiv"));
    const QString second = WriteScene(
        "__torus.kiv",
        QString::fromUtf8("scenes/\xD0\xA1\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0 \xE5\x9C\xBA/second.kiv"));
    const QString effect = makeFile(QStringLiteral("dropped.jex"), "dropped text");
    const QString other = makeFile(QStringLiteral("notes.txt"), "not opened");

    auto drop = [this](const QList<QUrl>& urls, const QString& format = QString())
    {
        QMimeData data;
        if (format.isEmpty())
            data.setUrls(urls);
        else
            data.setData(format, "x");
        const QPoint at = m_window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &dropped);
        return dropped.isAccepted();
    };

    EXPECT_TRUE(drop({QUrl::fromLocalFile(first)}));
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(c->GetKalmirData()->GetKivFilename(), first.toStdString());

    // Two scenes: the second replaces the first. A text file is ignored, a web link opens
    // nothing, a JEX file goes to the editor.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(other), QUrl::fromLocalFile(first),
                      QUrl(QStringLiteral("https://example.org/x.kiv")), QUrl::fromLocalFile(second),
                      QUrl::fromLocalFile(effect)}));
    ASSERT_NE(c->GetScene(), nullptr);
    EXPECT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), second);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9 - second.kiv - OGLES2"));
    ASSERT_EQ(m_window->ShaderEditor()->TabCount(), 1);
    EXPECT_EQ(m_window->ShaderEditor()->CurrentEditPanel()->toPlainText(), QStringLiteral("dropped text"));
    EXPECT_GT(DrawnPixels(c->GetMainScenePanel()), 1000);

    // Dragged data without a file list is refused.
    EXPECT_FALSE(drop({}, QStringLiteral("text/plain")));
    EXPECT_EQ(QString::fromStdString(c->GetKalmirData()->GetKivFilename()), second);
}

// The dialogs and documents of the menus: the about box shows over the window, the feedback and
// scene information dialogs run modally, the manual goes to the desktop's document opener and a
// missing format document is asked for.
TEST_F(WindowModesTest, TheMenusOpenTheirDialogsAndDocuments)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    ASSERT_NE(c->GetScene(), nullptr);

    auto* about = m_window->findChild<AboutBoxDialog*>();
    ASSERT_NE(about, nullptr);
    about->hide();
    Ui().actionAbout->trigger();
    EXPECT_TRUE(about->isVisible());
    about->hide();

    QString title;
    whenModal(
        [&title](QWidget* w)
        {
            auto* dialog = qobject_cast<FeedbackDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            dialog->reject();
        });
    Ui().actionFeedback->trigger();
    stopModalWatchers();
    EXPECT_FALSE(title.isEmpty());

    bool info = false;
    whenModal(
        [&info](QWidget* w)
        {
            auto* dialog = qobject_cast<KivInfoDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            info = dialog->isVisible();
            dialog->reject();
        });
    Ui().actionKIV_Info->trigger();
    stopModalWatchers();
    EXPECT_TRUE(info);

    // The warning nothing calls yet: modal, without parent.
    QString warning;
    whenModal(
        [&warning](QWidget* w)
        {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    m_window->show32bitIncompatibilityDialog();
    stopModalWatchers();
    EXPECT_EQ(warning,
              QStringLiteral("No 32-bit compatibility detected.\n\nTalvora offline compilers are 32-bit "
                             "executables and will fail to work otherwise."));

    // The format document is nowhere: the opener asks for it, and Cancel ends that.
    QString asked;
    whenModal(Press(asked, QMessageBox::Cancel));
    Ui().actionJEX_File_Format->trigger();
    stopModalWatchers();
    EXPECT_EQ(asked, QStringLiteral("Please locate the file: JEX Language Format.Specification.pdf\n"));
}

// The manual, found beside the program's working folder, reaches the desktop's opener (here a
// stand-in on PATH that writes down its argument). The resource folder beside the program, looked
// at first, holds no manual here.
TEST_F(WindowModesTest, HelpHandsTheManualToTheDocumentOpener)
{
    m_window.reset();
    MOXSetApplicationBundlePath(home() + QStringLiteral("/no-bundle"));
    const QString docs = home() + QStringLiteral("/docs");
    const QString manual = makeFile(QStringLiteral("docs/MOXKalmir User Manual.html"), "<html/>");
    const QString record = home() + QStringLiteral("/opened.txt");
    const QByteArray path = installRecordingOpener(record);
    QDir::setCurrent(docs);
    MakeWindow();
    EXPECT_EQ(QString::fromStdString(m_window->ManualDirectory()), docs);

    Ui().actionUsage->trigger();
    QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(record) && !deadline.hasExpired())
        QTest::qWait(20);
    ::setenv("PATH", path.constData(), 1);
    MOXSetApplicationBundlePath(QString());
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), manual);
}

TEST_F(WindowModesTest, AViewThatLosesItsCameraShowsNoCamera)
{
    KalmirController* c = Controller();
    c->OpenBuiltInKiv(QStringLiteral("__teapot.kiv"));
    auto* cameras = SceneToolbar()->findChild<QComboBox*>(QStringLiteral("CameraComboBox"));
    ASSERT_NE(cameras, nullptr);
    cameras->setCurrentIndex(0);
    QMetaObject::invokeMethod(m_window.get(), "OnCameraNullified");
    EXPECT_EQ(cameras->currentIndex(), 1);
    EXPECT_EQ(cameras->currentText(), QStringLiteral("No Camera"));
}
} // namespace
