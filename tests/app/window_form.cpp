// The main window built in the test process under Xvfb: the form's vocabulary
// (action names, texts, shortcuts, icons, check states, menus, tool bar), the
// tabs, docks and status bar, the enabled states with and without a scene view,
// F11 reaching the view, keys of receiver-less shortcuts left to the widgets,
// the title and the recent list. The window is grabbed and its image checked.

#include "WindowTestSupport.h"

#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "engine/COutputController.h"
#include "gui_common/RecentFiles.h"
#include "panels/CTaskList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace
{
// Stands in for the scene view: the slots the window connects, counted.
class CFakeSceneView : public QWidget
{
    Q_OBJECT

public:
    // The counters are public because the tests read them straight from the fake. Each call adds
    // one, so a slot connected twice would show as 2 after a single trigger.
    int screenshots = 0;
    int zoomAll = 0;
    // Keeps every argument in the order received, so a test can check both how often the slot ran
    // and with what value.
    QList<bool> rotateSelected;

public slots:
    // The class is known only in this file, so the window has to find these slots by name and
    // signature. The empty ones take part in no check but keep the set of slots complete, so keep
    // their signatures when editing.
    void OnZoomSelected() {}
    void OnZoomAll() { ++zoomAll; }
    void OnHideAll() {}
    void OnUnhideAll() {}
    void OnRotateSelected(bool on) { rotateSelected << on; }
    void SaveScreenshot() { ++screenshots; }

signals:
    // No test here emits these two signals; they are declared so that the window finds them on the
    // view it is given.
    void CameraNullified();
    void CameraNumberChanged(int number);
};

// Helpers over the window in m_window. Some tests destroy that window and build another, so the
// helpers look things up through m_window on each call and keep no pointers of their own.
class WindowFormTest : public MainWindowFixture
{
protected:
    // Searches only the window's direct children, so an action of the same name deeper in a panel
    // is not picked up. Returns null when the name is unknown, and most callers use the result
    // unchecked, so a misspelt name crashes the test.
    QAction* Action(const char* name) const
    {
        return m_window->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    // A set makes the comparison independent of order. Two actions with the same name would
    // collapse into one entry.
    QSet<QString> Names(const QList<QAction*>& actions) const
    {
        QSet<QString> names;
        for (QAction* a : actions)
            names << a->objectName();
        return names;
    }
    // Walks the form's own action table, not all actions under the window, so other checkable
    // actions, such as the docks' show/hide entries, do not enter the result.
    QSet<QString> CheckedActions() const
    {
        QList<QAction*> checked;
        const Ui_MainWindow& ui = m_window->Form();
        for (int i = 0; i < Ui_MainWindow::ActionCount(); ++i)
            if (ui.Action(i)->isChecked())
                checked << ui.Action(i);
        return Names(checked);
    }
    // Works for menus, the menu bar and the tool bar alike, because all of them keep their entries
    // in QWidget::actions(). A submenu appears as its title and a separator as "|", so the
    // position of separators is checked too.
    static QStringList EntryTexts(const QWidget* menuOrBar)
    {
        QStringList texts;
        for (QAction* a : menuOrBar->actions())
            texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return texts;
    }
};

// The position counts: entry i is compared with the form's action i. Names are matched exactly as
// spelt, so a new action must be inserted here at the same place as in the form.
const char* const c_actionNames[] = {"actionOpen_KIV",
                                     "actionSave_KIV",
                                     "actionClose_KIV",
                                     "actionReload_KIV",
                                     "actionAdd_Material",
                                     "actionDelete_Material",
                                     "actionAssign_Material",
                                     "actionPreferences",
                                     "actionApply_Shaders",
                                     "actionSave_KIV_As",
                                     "actionKIV_Info",
                                     "actionNew_Shader",
                                     "actionOpen_Shader",
                                     "actionSave_All_Shaders",
                                     "actionClose_Shader",
                                     "actionClose_All_Shaders",
                                     "actionQuit",
                                     "actionFit_Selected",
                                     "actionFit_All",
                                     "actionCentre_Selected",
                                     "actionHide_All",
                                     "actionUnhide_All",
                                     "actionCurrent_View_Properies",
                                     "actionBackground_Colour",
                                     "actionSave_Screenshot",
                                     "actionSelect",
                                     "actionPan",
                                     "actionRotate",
                                     "actionZoom",
                                     "actionRotate_Around_Selected",
                                     "actionPlay_Pause",
                                     "actionUndo",
                                     "actionRedo",
                                     "actionCut",
                                     "actionCopy",
                                     "actionPaste",
                                     "actionDelete",
                                     "actionSelect_All",
                                     "actionComment_Selection",
                                     "actionUncomment_Selection",
                                     "actionIncreaseIndent",
                                     "actionDecreaseIndent",
                                     "actionFind",
                                     "actionReplace",
                                     "actionRebuild_Shaders",
                                     "actionEffects",
                                     "actionWireframe",
                                     "actionWireframe_No_Effects",
                                     "actionNo_Effects",
                                     "actionDepth_Complexity",
                                     "actionDefault_Lighting",
                                     "actionShow_Grid",
                                     "actionShow_Axis_Helper",
                                     "actionDepth_test",
                                     "actionBackface_Culling",
                                     "actionFrontface_Culling",
                                     "actionAnti_Alias",
                                     "actionAbout",
                                     "actionFeedback",
                                     "actionUsage",
                                     "actionSemantics",
                                     "actionSave_Shader",
                                     "actionCheck_for_Updates",
                                     "actionJEX_File_Format",
                                     "actionDisable_Culling",
                                     "actionFloating_Scene",
                                     "actionFloating_Editor",
                                     "actionTabbed",
                                     "actionToolbar"};

TEST_F(WindowFormTest, ActionNamesAreTheFormsInDeclarationOrder)
{
    // Stops the test before the loop if the form and the list differ in length. The same 69 bounds
    // the loop and matches the length of c_actionNames, so all three change together.
    ASSERT_EQ(Ui_MainWindow::ActionCount(), 69);
    for (int i = 0; i < 69; ++i)
    {
        QAction* action = m_window->Form().Action(i);
        ASSERT_NE(action, nullptr) << i;
        EXPECT_EQ(action->objectName(), QString::fromLatin1(c_actionNames[i]));
        EXPECT_EQ(action->parent(), m_window.get());
        // Looking the name up again must lead to the same object, which would fail if an earlier
        // child of the window carried the same name.
        EXPECT_EQ(Action(c_actionNames[i]), action);
        // No action shows its icon in a menu.
        EXPECT_FALSE(!action->icon().isNull() && action->isIconVisibleInMenu()) << c_actionNames[i];
    }
    EXPECT_EQ(m_window->objectName(), QStringLiteral("MainWindow"));
}

// One expected action. An empty shortcut means that the action has none, and icon tells whether it
// must have an icon, so an unexpected icon fails as well as a missing one.
struct SActionCase
{
    const char* name;
    const char* text;
    const char* shortcut;
    bool icon;
};

TEST_F(WindowFormTest, TextsShortcutsAndIcons)
{
    // A sample of the actions, not the full list. Texts are compared character for character,
    // including the two spaces in "Fit  All" and the three dots of the entries that have them.
    const SActionCase cases[] = {
        {"actionOpen_KIV", "Open KIV...", "Ctrl+O", true},
        {"actionFit_All", "Fit  All", "", true},
        {"actionCurrent_View_Properies", "Current View Properties...", "", false},
        {"actionSave_Screenshot", "Save Screenshot", "F11", false},
        {"actionSelect", "Select", "Q", true},
        {"actionPlay_Pause", "Play/Pause", "P", true},
        {"actionDelete", "Delete", "Del", false},
        {"actionIncreaseIndent", "Increase Indent", "Tab", false},
        {"actionDecreaseIndent", "Decrease Indent", "Shift+Tab", false},
        {"actionApply_Shaders", "Apply Shaders", "F5", true},
        {"actionWireframe_No_Effects", "Wireframe (No Effects)", "", false},
        {"actionUsage", "MOXKalmir Help", "F1", false},
        {"actionJEX_File_Format", "JEX File Format", "Ctrl+F1", false},
        {"actionSemantics", "JEX Semantics...", "F12", false},
        {"actionAbout", "About MOXKalmir", "", false},
        {"actionPreferences", "Preferences...", "", true},
        {"actionClose_Shader", "Close Shader", "Ctrl+W", true},
        {"actionToolbar", "Toolbar", "", false},
    };
    for (const SActionCase& c : cases)
    {
        QAction* action = Action(c.name);
        ASSERT_NE(action, nullptr) << c.name;
        EXPECT_EQ(action->text(), QString::fromLatin1(c.text)) << c.name;
        // PortableText gives the same spelling on every platform and in every language, where the
        // native form may differ. An action without a shortcut yields an empty string and so
        // matches "".
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.shortcut))
            << c.name;
        EXPECT_EQ(!action->icon().isNull(), c.icon) << c.name;
        // An icon made from a file name is not null even when the file cannot be read. Only asking
        // it for a pixmap shows whether the image is really there.
        if (c.icon)
        {
            EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << c.name << ": the icon file loads";
        }
    }
    // By default Qt derives the tool tip from the action's text, which would give "Increase
    // Indent" here. The different wording shows that a tool tip of its own was set.
    EXPECT_EQ(Action("actionIncreaseIndent")->toolTip(), QStringLiteral("Indent Selection"));
}

TEST_F(WindowFormTest, MenusAndToolBarInTheirOrder)
{
    // Each list is compared whole, so an extra, missing or moved entry fails, and so does a
    // separator out of place.
    const Ui_MainWindow& ui = m_window->Form();
    EXPECT_EQ(EntryTexts(ui.menubar),
              QStringList({"File", "Edit Scene", "Edit Shader", "Build", "Render", "View", "Tools", "Help"}));
    EXPECT_EQ(EntryTexts(ui.menuFile),
              QStringList({"Open KIV...", "Open Recent KIV", "Open Recent Export", "Open Built-in Object",
                           "Save KIV", "Save KIV As...", "|", "Close KIV", "Reload KIV", "KIV Info...", "|",
                           "New Shader...", "Open Shader...", "Save Shader", "Save All Shaders",
                           "Close Shader", "Close All Shaders", "|", "Quit"}));
    EXPECT_EQ(EntryTexts(ui.menuRender),
              QStringList({"Effects", "No Effects", "Wireframe", "Wireframe (No Effects)", "Depth Complexity",
                           "|", "Default Lighting", "|", "Show Grid", "Show Axis Helper", "|", "Depth Test",
                           "Anti-Alias", "Backface Culling", "Frontface Culling", "Disable Culling", "|"}));
    // The form's entries, then the show/hide entries of the three docks.
    EXPECT_EQ(EntryTexts(ui.menuView), QStringList({"Tabbed", "Floating Scene", "Floating Editor", "|",
                                                    "Task List", "Scene Explorer", "KIV Explorer"}));
    EXPECT_EQ(EntryTexts(ui.menuHelp),
              QStringList({"MOXKalmir Help", "JEX File Format", "|", "JEX Semantics...", "|", "Feedback...",
                           "Check for Updates", "|", "About MOXKalmir"}));
    EXPECT_EQ(EntryTexts(ui.menuOpen_Built_in_Object),
              QStringList({"Chamfer Box", "Plane", "Quad", "Sphere", "Teapot", "Torus", "Torus knot"}));
    // The menu text is only a label; the name of the file to open travels in the action's data.
    EXPECT_EQ(ui.menuOpen_Built_in_Object->actions().at(0)->data().toString(),
              QStringLiteral("__chamferboxt.kiv"));
    EXPECT_EQ(EntryTexts(ui.toolBar),
              QStringList({"Open KIV...", "Save KIV", "Close KIV", "Reload KIV", "|", "Add Material...",
                           "Delete Material", "Assign Material...", "|", "Apply Shaders"}));
    EXPECT_EQ(ui.toolBar->windowTitle(), QStringLiteral("Toolbar"));
    EXPECT_EQ(ui.toolBar->iconSize(), QSize(24, 24));
}

TEST_F(WindowFormTest, TitleTabsDocksAndStatusBar)
{
    // With no scene open the title is just the program name and version.
    // SceneActionsFollowTheSceneView checks the longer form with the file name.
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9"));
    QTabWidget* tabs = m_window->Tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Scene"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Editor"));
    // The pages are told apart by the named layouts inside them. Other tests rely on the same
    // order, with index 0 for the scene and 1 for the editor.
    EXPECT_NE(tabs->widget(0)->findChild<QVBoxLayout*>(QStringLiteral("ScenePanelLayout")), nullptr);
    EXPECT_NE(tabs->widget(1)->findChild<QVBoxLayout*>(QStringLiteral("EditPanelLayout")), nullptr);
    EXPECT_NE(tabs->widget(1)->findChild<QWidget*>(QStringLiteral("ShaderEditor")), nullptr);

    // The names are looked up as they stand, blanks included. Three are the title followed by
    // "DockWidget"; the Output dock breaks that pattern, and it is also the one that has no entry
    // in the View menu checked above.
    const struct
    {
        const char* name;
        const char* title;
        Qt::DockWidgetArea area;
    } docks[] = {
        {"Task ListDockWidget", "Task List", Qt::BottomDockWidgetArea},
        {"ShaderEditLogOutput", "Output", Qt::BottomDockWidgetArea},
        {"Scene ExplorerDockWidget", "Scene Explorer", Qt::LeftDockWidgetArea},
        {"KIV ExplorerDockWidget", "KIV Explorer", Qt::LeftDockWidgetArea},
    };
    for (const auto& d : docks)
    {
        auto* dock = m_window->findChild<QDockWidget*>(QString::fromLatin1(d.name));
        ASSERT_NE(dock, nullptr) << d.name;
        EXPECT_EQ(dock->windowTitle(), QString::fromLatin1(d.title));
        EXPECT_EQ(m_window->dockWidgetArea(dock), d.area) << d.name;
        // isVisible() is true only if the parents are shown as well, so this check needs a window
        // that has been shown, not just built.
        EXPECT_TRUE(dock->isVisible()) << d.name;
    }
    EXPECT_NE(m_window->findChild<QWidget*>(QStringLiteral("Task ListDockWidgetContent")), nullptr);
    // The task list is the real one and registered with the controller.
    EXPECT_NE(KalmirController::GetController()->GetTaskList(), nullptr);

    // Hidden labels are skipped. An empty list therefore means that no label is showing, not that
    // the status bar has none.
    QStringList status;
    for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
        if (label->isVisible())
            status << label->text();
    // No tab is open yet, so there is no line or column to name.
    EXPECT_EQ(status, QStringList());
}

TEST_F(WindowFormTest, CheckableActionsStartInTheStateOfTheirSettings)
{
    // Defaults: the form's check marks, and also antialiasing and rotating around
    // the selection, which the settings switch on.
    EXPECT_EQ(CheckedActions(),
              QSet<QString>({"actionSelect", "actionEffects", "actionDefault_Lighting", "actionShow_Grid",
                             "actionShow_Axis_Helper", "actionDepth_test", "actionBackface_Culling",
                             "actionTabbed", "actionAnti_Alias", "actionRotate_Around_Selected"}));

    // The settings live in the controller's data and not in the window, so they outlast it. They
    // are changed before the new window is built, because the test is about the check marks a
    // window starts with.
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    data->SetAntialiasing(false);
    data->SetCullFront(true);
    data->SetShowGrid(false);
    data->SetDepthTest(false);
    data->SetRenderingMode(eRenderWireframe);
    data->SetMouseMoveMode(eMouseZoom);
    data->SetRotateAroundSelected(false);
    // The old window goes first. With the assignment alone, the new window would be built while
    // the old one still existed, and the old one's destruction, which clears the controller's
    // window and task list, would come after the new one had registered.
    m_window.reset();
    m_window = std::make_unique<MOXKalmirWindow>();
    // Every changed setting shows: Zoom replaces Select, Wireframe replaces Effects, and Frontface
    // replaces Backface Culling although only SetCullFront was called. The marks for antialiasing,
    // grid, depth test and rotating around the selection are gone.
    EXPECT_EQ(CheckedActions(),
              QSet<QString>({"actionZoom", "actionWireframe", "actionDefault_Lighting",
                             "actionShow_Axis_Helper", "actionFrontface_Culling", "actionTabbed"}));
    // Building the window changed no setting.
    EXPECT_FALSE(data->GetAntialiasing());
    EXPECT_TRUE(data->GetCullFront());

    // The third culling state: with neither front nor back culling set, the mark belongs to
    // Disable Culling.
    data->SetCullFront(false);
    data->SetCullBack(false);
    m_window.reset();
    m_window = std::make_unique<MOXKalmirWindow>();
    EXPECT_TRUE(Action("actionDisable_Culling")->isChecked());

    // Sets the shared data back to the defaults checked at the top, so that a later window does
    // not start with these values. Front culling was already switched off above and needs no line
    // here.
    data->SetAntialiasing(true);
    data->SetCullBack(true);
    data->SetShowGrid(true);
    data->SetDepthTest(true);
    data->SetRenderingMode(eRenderEffects);
    data->SetMouseMoveMode(eMouseSelect);
    data->SetRotateAroundSelected(true);
}

// The actions that need an open scene. Play/Pause additionally needs animation frames, which
// expectScene handles as an exception by name.
const char* const c_sceneActions[] = {"actionFit_Selected",
                                      "actionFit_All",
                                      "actionHide_All",
                                      "actionUnhide_All",
                                      "actionRotate_Around_Selected",
                                      "actionSelect",
                                      "actionPan",
                                      "actionRotate",
                                      "actionZoom",
                                      "actionPlay_Pause",
                                      "actionCentre_Selected",
                                      "actionCurrent_View_Properies",
                                      "actionBackground_Colour",
                                      "actionSave_Screenshot",
                                      "actionClose_KIV",
                                      "actionSave_KIV",
                                      "actionSave_KIV_As",
                                      "actionKIV_Info",
                                      "actionReload_KIV",
                                      "actionAdd_Material",
                                      "actionAssign_Material",
                                      "actionDelete_Material",
                                      "actionApply_Shaders",
                                      "actionRebuild_Shaders"};
// Widgets looked up by object name. The common prefix "FrameScrubber" matters: expectScene uses it
// to pick out the two that also need animation frames.
const char* const c_sceneControls[] = {"FrameScrubber", "FrameScrubberBox", "CameraComboBox",
                                       "AnimationControlComboBox", "SensitivityButton"};

TEST_F(WindowFormTest, SceneActionsFollowTheSceneView)
{
    // Checks all scene actions and controls at once. With enabled true and frames false, Fit All
    // and the camera box must be on while Play/Pause and both frame controls must be off. With
    // enabled false everything must be off, whatever frames says.
    auto expectScene = [&](bool enabled, bool frames)
    {
        for (const char* name : c_sceneActions)
            EXPECT_EQ(Action(name)->isEnabled(),
                      enabled && (frames || std::string(name) != "actionPlay_Pause"))
                << name;
        for (const char* name : c_sceneControls)
        {
            QWidget* control = m_window->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(control, nullptr) << name;
            // rfind with position 0 can match only at the start, so this means "begins with".
            // "FrameScrubberBox" gives 0 and counts as a frame control; "CameraComboBox" gives
            // npos and does not.
            const bool frameControl = std::string(name).rfind("FrameScrubber", 0) == 0;
            EXPECT_EQ(control->isEnabled(), enabled && (frames || !frameControl)) << name;
        }
    };
    expectScene(false, false);
    // Always-available commands stay enabled.
    EXPECT_TRUE(Action("actionOpen_KIV")->isEnabled());
    EXPECT_TRUE(Action("actionPreferences")->isEnabled());

    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    // Set before the view is attached, because the title checked below is made from it:
    // "/a/b/teapot.kiv" appears as "teapot.kiv". The test creates no such file; only the name is
    // used.
    data->SetKivFilename("/a/b/teapot.kiv", "");
    auto* view = new CFakeSceneView;
    // The second argument chooses the camera entry. Here -1 selects "No Camera" at index 1, and in
    // the F11 test -2 selects index 0, so for these two values the index is the number plus 2.
    m_window->AttachSceneView(view, -1);
    // A view without animation frames leaves the frame controls and Play/Pause off.
    expectScene(true, false);
    // Below the scene toolbar on the "Scene" page.
    EXPECT_TRUE(m_window->Tabs()->widget(0)->isAncestorOf(view));
    // Index 0 would put the view in the first place, above the toolbar, and indexOf returns -1 for
    // a widget that is not in the layout. Asking for at least 1 rules out both.
    EXPECT_GE(m_window->Tabs()
                  ->widget(0)
                  ->findChild<QVBoxLayout*>(QStringLiteral("ScenePanelLayout"))
                  ->indexOf(view),
              1);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9 - teapot.kiv - OGLES2"));
    auto* cameras = m_window->findChild<QComboBox*>(QStringLiteral("CameraComboBox"));
    ASSERT_EQ(cameras->count(), 2);
    EXPECT_EQ(cameras->itemText(0), QStringLiteral("Follow Selected"));
    EXPECT_EQ(cameras->currentText(), QStringLiteral("No Camera"));
    // Measured with the entry that is not current, so the box must have room for it and not just
    // for the shorter text it shows now.
    EXPECT_GE(cameras->width(), cameras->fontMetrics().horizontalAdvance("Follow Selected") + 32);

    // trigger() does nothing on a disabled action, so a count of exactly 1 shows that the action
    // is on and connected once.
    Action("actionFit_All")->trigger();
    EXPECT_EQ(view->zoomAll, 1);
    // The action starts checked, as the settings' default asks, so one toggle sends false. The
    // list holding that single value also shows that attaching the view did not call the slot.
    Action("actionRotate_Around_Selected")->toggle();
    EXPECT_EQ(view->rotateSelected, QList<bool>({false}));

    m_window->findChild<QSlider*>(QStringLiteral("FrameScrubber"))->setValue(0);
    // The view is still alive during this call and the checks after it, so they show the effect of
    // the call itself and not of the view's deletion. The test deletes the view only afterwards.
    m_window->OnScenePanelDeleted();
    expectScene(false, false);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("MOXKalmir 2.9"));
    EXPECT_EQ(m_window->findChild<QSpinBox*>(QStringLiteral("FrameScrubberBox"))->value(), 0);
    delete view;
    data->SetKivFilename("", "");
}

// The commands that act on the scene's view are on only while it is shown, and then only where
// the scene itself allows them: a view without frames keeps Play/Pause off on the Scene page too.
TEST_F(WindowFormTest, SceneViewCommandsFollowTheScenesShowing)
{
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    data->SetKivFilename("/a/b/teapot.kiv", "");
    auto* view = new CFakeSceneView;
    constexpr int scene = 0;
    constexpr int editor = 1;
    // Each step first switches to the row's page. eShowPage does nothing more, while the other two
    // then attach or detach the view with that page showing.
    enum EStep
    {
        eAttach,
        eShowPage,
        eDetach,
    };
    // The rows are one continuous walk, not separate cases: each starts from the state the one
    // before left. The view is attached behind the Editor page, so Save KIV comes on while Select
    // stays off; showing the Scene page then turns Select on. Reordering rows changes what they
    // expect.
    const struct
    {
        EStep step;
        int page;
        bool sceneOpen;
        // Select, Pan, Rotate, Zoom and Save Screenshot.
        bool on;
    } cases[] = {
        {eShowPage, editor, false, false}, {eAttach, editor, true, false},   {eShowPage, scene, true, true},
        {eShowPage, editor, true, false},  {eShowPage, scene, true, true},   {eDetach, scene, false, false},
        {eShowPage, editor, false, false}, {eShowPage, scene, false, false},
    };
    for (const auto& c : cases)
    {
        // Names the failing row in the output. The step prints as its number: 0 for attach, 1 for
        // show page and 2 for detach.
        SCOPED_TRACE(testing::Message() << "step " << c.step << " page " << c.page);
        m_window->Tabs()->setCurrentIndex(c.page);
        if (c.step == eAttach)
            m_window->AttachSceneView(view, -1);
        else if (c.step == eDetach)
            m_window->OnScenePanelDeleted();
        for (const char* name :
             {"actionSelect", "actionPan", "actionRotate", "actionZoom", "actionSave_Screenshot"})
            EXPECT_EQ(Action(name)->isEnabled(), c.on) << name;
        EXPECT_FALSE(Action("actionPlay_Pause")->isEnabled());
        // Commands that do not act on the view follow the scene alone.
        EXPECT_EQ(Action("actionSave_KIV")->isEnabled(), c.sceneOpen);
    }
    // The view was detached in the table's third-last row, so the last two rows ran with it alive
    // but no longer known as the scene.
    delete view;
    data->SetKivFilename("", "");
}

TEST_F(WindowFormTest, F11ReachesTheScreenshotOfTheView)
{
    auto* view = new CFakeSceneView;
    view->setFocusPolicy(Qt::StrongFocus);
    m_window->AttachSceneView(view, -2);
    EXPECT_EQ(m_window->findChild<QComboBox*>(QStringLiteral("CameraComboBox"))->currentIndex(), 0);
    m_window->activateWindow();
    // A shortcut with the default window context fires only in the active window, and keyboard
    // focus needs that too. Without the wait the key press could arrive too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F11);
    // The fake view has no key handling of its own, so the count can only have come through the
    // window's action.
    EXPECT_EQ(view->screenshots, 1);
    // From anywhere in the window.
    QTest::keyClick(m_window->Tabs(), Qt::Key_F11);
    // The counter runs on from the first press, so 2 means that this press also took exactly one
    // screenshot.
    EXPECT_EQ(view->screenshots, 2);

    m_window->OnScenePanelDeleted();
    delete view;
    // Without a view the shortcut is off and the key goes nowhere.
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    // The view and its counter are gone by now. What remains to check is that the key press
    // returns normally and that the action is off.
    EXPECT_FALSE(Action("actionSave_Screenshot")->isEnabled());
}

TEST_F(WindowFormTest, IndentShortcutsWithoutAReceiverLeaveTabToTheWidgets)
{
    // Editing commands on, as with an editor tab open and shown.
    auto* edit = new QPlainTextEdit(m_window->Tabs()->widget(1));
    m_window->Tabs()->widget(1)->layout()->addWidget(edit);
    // The indent commands need both the editor state and the Editor page showing, so the page is
    // switched before the state is reported.
    m_window->Tabs()->setCurrentIndex(1);
    m_window->OnEditorStateChanged(2);
    // Guards the point of the test. If the action were off, Tab would reach the text box anyway
    // and the check below would prove nothing.
    ASSERT_TRUE(Action("actionIncreaseIndent")->isEnabled());
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    QTest::keyClicks(edit, "x");
    // Tab is also the shortcut of Increase Indent. If the window had swallowed the key, the text
    // would be just "x"; the leading tab shows that the widget received it.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("\tx"));
    m_window->OnEditorStateChanged(1);
}

// The editor's commands follow its state; those that change the tab's text or selection, Find,
// Replace and Close Shader also need the editor shown, so that none acts on a tab behind the Scene page.
TEST_F(WindowFormTest, EditorStateSetsTheEditingCommands)
{
    // These need an enabling state and the Editor page together. On the Scene page they stay off
    // even in state 2 or 4.
    const char* const textCommands[] = {"actionUndo",
                                        "actionRedo",
                                        "actionCut",
                                        "actionPaste",
                                        "actionDelete",
                                        "actionSelect_All",
                                        "actionComment_Selection",
                                        "actionUncomment_Selection",
                                        "actionIncreaseIndent",
                                        "actionDecreaseIndent",
                                        "actionFind",
                                        "actionReplace",
                                        "actionClose_Shader"};
    // These follow the state alone. In the row with the Scene page and state 2, Copy must be on
    // while Cut must be off.
    const char* const otherCommands[] = {"actionCopy", "actionSave_All_Shaders", "actionClose_All_Shaders"};
    constexpr int scene = 0;
    constexpr int editor = 1;
    // The rows run one after another on the same window. States 2 and 4 switch the commands on; 1,
    // 3, 6 and 8 must leave them off. The rows with 3 and 6 each follow a 2, so they test real
    // switching off and not just a state that was off already.
    const struct
    {
        int page;
        int state;
        bool enabledAfter;
    } cases[] = {{editor, 2, true}, {editor, 4, true},  {editor, 1, false}, {editor, 8, false},
                 {editor, 2, true}, {editor, 3, false}, {editor, 2, true},  {editor, 6, false},
                 {scene, 2, true},  {editor, 4, true},  {scene, 4, true},   {scene, 1, false},
                 {editor, 8, false}};
    for (const auto& c : cases)
    {
        // The page is changed first, so the state arrives with the row's page already showing.
        // Moving from the Scene row with state 2 to the Editor row with state 4 must bring the
        // text commands back.
        m_window->Tabs()->setCurrentIndex(c.page);
        m_window->OnEditorStateChanged(c.state);
        for (const char* name : otherCommands)
            EXPECT_EQ(Action(name)->isEnabled(), c.enabledAfter) << "state " << c.state << " " << name;
        for (const char* name : textCommands)
            EXPECT_EQ(Action(name)->isEnabled(), c.enabledAfter && c.page == editor)
                << "page " << c.page << " state " << c.state << " " << name;
    }
    // Save Shader is in neither list, so it is checked only here, after the last row has left the
    // editor in state 8.
    EXPECT_FALSE(Action("actionSave_Shader")->isEnabled());
}

TEST_F(WindowFormTest, OpenedKivFilesGoToTheRecentMenu)
{
    const QString file = makeFile("scenes/teapot.kiv");
    // Reports the file as opened without loading a scene, so only the recent list is exercised.
    m_window->OnKIVFileOpened(file);
    // The list fills the menu as it opens.
    emit m_window->Form().menuOpen_Recent_KIV->aboutToShow();
    // Read after the signal, since the entries are made in answer to it. Emitting the signal
    // directly fills the menu without popping it up.
    QStringList entries = EntryTexts(m_window->Form().menuOpen_Recent_KIV);
    // first() must not be called on an empty list, so this stops the test before the next line.
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.first().contains(QStringLiteral("teapot.kiv"))) << entries.join(',').toStdString();
    // The list belongs to the controller and not to the window, so the entry would otherwise still
    // be there for the next window.
    KalmirController::GetController()->GetRecentFiles()->clear();
}

TEST_F(WindowFormTest, MessagesReachTheTaskListAndStopWhenTheWindowGoes)
{
    // Kept in a local pointer because it is used while no window exists.
    KalmirController* controller = KalmirController::GetController();
    auto* list = m_window->findChild<CTaskList*>(QStringLiteral("TaskList"));
    ASSERT_NE(list, nullptr);
    controller->GetOutputController()->TaskListAddItem(CMOXTString("shader.jex broke"),
                                                       CMOXTString("shader.jex"), 3, TaskListType::eError);
    // Read straight after the call with no event processing between, so the message has to arrive
    // at once. A size of 1 also shows that the list started empty.
    ASSERT_EQ(list->Items().size(), 1);

    // The controller outlives the window: afterwards messages are dropped, not
    // sent to the destroyed task list.
    m_window.reset();
    // Both pointers must be cleared when the window is destroyed, or the controller would keep
    // addresses of deleted objects.
    EXPECT_EQ(controller->GetTaskList(), nullptr);
    EXPECT_EQ(controller->GetMainWindow(), nullptr);
    // Uses the overload without file and line. The check is that the call returns although there
    // is no list to take the message.
    controller->GetOutputController()->TaskListAddItem(CMOXTString("late"), TaskListType::eWarning);
    // A second window must register its own task list with the same controller, and the test ends
    // with a window in m_window again.
    m_window = std::make_unique<MOXKalmirWindow>();
    EXPECT_NE(controller->GetTaskList(), nullptr);
}

TEST_F(WindowFormTest, TheGrabbedWindowShowsItsParts)
{
    // The layout and polish that showing the window posted; the grab itself paints the
    // widgets at once.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage image = m_window->grab().toImage();
    // The image is measured in device pixels and the window in logical ones. At a ratio of 2 the
    // image is twice as wide and twice as high, so the sizes are compared only after scaling.
    ASSERT_EQ(image.size(), m_window->size() * image.devicePixelRatio());
    // The picture is saved for people to look at. The result of saving is not checked, so the test
    // passes or fails by the pixel checks below alone.
    const QString folder = QString::fromLocal8Bit(qgetenv("MOX_BIN_DIR")) + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/main_window.png"));

    // The tool bar's icons are drawn: the Open KIV button holds the folder's yellow.
    const QToolBar* toolBar = m_window->Form().toolBar;
    // Gives the button the tool bar made for the action, or null if the action is not on the bar,
    // hence the check before its position is used.
    QWidget* open = toolBar->widgetForAction(Action("actionOpen_KIV"));
    ASSERT_NE(open, nullptr);
    // The button's position is relative to its parent, so it is mapped to the window, whose top
    // left corner is also that of the grabbed image.
    const QRect button(open->mapTo(m_window.get(), QPoint(0, 0)), open->size());
    bool yellow = false;
    // QRect's bottom() and right() are the last pixels inside, for example 33 for a top of 10 and
    // a height of 24, so the loops use <=. Testing !yellow in both conditions ends the search at
    // the first match, before a later pixel could overwrite it.
    for (int y = button.top(); y <= button.bottom() && !yellow; ++y)
        for (int x = button.left(); x <= button.right() && !yellow; ++x)
        {
            const QColor c = image.pixelColor(x, y);
            // Low blue is what separates yellow from light grey and white. A pixel of 255, 200, 60
            // passes, while white fails because its blue is 255.
            yellow = c.red() > 200 && c.green() > 150 && c.blue() < 120;
        }
    EXPECT_TRUE(yellow);
    // The dock titles and the tab bar make many distinct colours, not a blank.
    QSet<QRgb> colours;
    // Looking at every third pixel in both directions reads about a ninth of the image, which is
    // enough for counting colours. The set keeps each colour once.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours << image.pixel(x, y);
    // A blank window would give a single colour. At least 21 are needed, a low bar that does not
    // depend on exact fonts or style.
    EXPECT_GT(colours.size(), 20);
}
} // namespace

#include "window_form.moc"
