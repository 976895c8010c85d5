/*
 * Joins the main window's actions, the controller, the two explorer trees and the shader editor by
 * Qt signals. What the controller reports goes to the window, the status bar, the trees or
 * straight to an action's enabled state; what the user triggers goes to the controller, the window
 * or the updater. Most menu commands sit in tables of action and member function, one table for
 * each function type and receiver, and a loop connects the rows. The editor's own signals are left
 * to ConnectShaderEditor.
 */
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"
#include "gui_common/RecentFiles.h"

#include <QAction>
#include <QSignalBlocker>
#include <QStatusBar>

// Needs m_ui and, for ConnectShaderEditor, the editor and its line and column labels to exist
// already. Run it once for a window: Qt keeps repeated connections side by side, so a second run
// would carry out each command twice.
void MOXKalmirWindow::ConnectUI()
{
    KalmirController* controller = KalmirController::GetController();
    const Ui_MainWindow& ui = *m_ui;

    connect(controller, &KalmirController::ShowEditor, this, &MOXKalmirWindow::OnShowEditor);
    connect(controller, &KalmirController::ScenePanelCreated, this, &MOXKalmirWindow::OnScenePanelCreated);
    connect(controller, &KalmirController::ScenePanelDeleted, this, &MOXKalmirWindow::OnScenePanelDeleted);
    connect(controller, &KalmirController::StatusChanged, ui.statusBar, &QStatusBar::showMessage);
    connect(controller, &KalmirController::StatusCleared, ui.statusBar, &QStatusBar::clearMessage);
    connect(controller, &KalmirController::SceneMaterialsModified, this,
            &MOXKalmirWindow::OnSceneMaterialsModified);
    // The handler refills the camera list and selects the view's camera with the list's signals
    // held, so this report does not come back as a user's choice.
    connect(controller, &KalmirController::SceneCamerasModified, this,
            &MOXKalmirWindow::OnSceneCamerasModified);
    // Quit closes the window instead of ending the application directly, so it passes through
    // closeEvent, where a close can still be refused.
    connect(ui.actionQuit, &QAction::triggered, this, &QWidget::close);
    // The trees follow the scene's life; the "Delete Material" action follows the KIV
    // explorer's current item.
    CContainerTreePanel* kivExplorer = controller->GetContainerTreePanel();
    CSceneTreePanel* sceneExplorer = controller->GetSceneTreePanel();
    using TreeUpdate = void (CContainerTreePanel::*)();
    using SceneTreeUpdate = void (CSceneTreePanel::*)();
    // Two signals for two trees make four connections. The braced list deduces one type, so both
    // signals must keep the same signature; the casts pick the OnUpdate without arguments.
    for (auto signal : {&KalmirController::SceneCreated, &KalmirController::SceneDestroyed})
    {
        connect(controller, signal, kivExplorer, static_cast<TreeUpdate>(&CContainerTreePanel::OnUpdate));
        connect(controller, signal, sceneExplorer, static_cast<SceneTreeUpdate>(&CSceneTreePanel::OnUpdate));
    }
    connect(kivExplorer, &CContainerTreePanel::MaterialSelected, ui.actionDelete_Material, &QAction::setEnabled);
    connect(controller, &KalmirController::OpenFileNameChanged, this,
            &MOXKalmirWindow::OnOpenFileNameChanged);
    // Calls the OnOpenFile that takes a path. The controller pointer is captured by value because
    // the lambda runs after this function has returned.
    auto openRecent = [controller](const QString& path) { controller->OnOpenFile(path); };
    // The lists are the controller's and outlive the window: the connections go with the window,
    // or an entry would open its file once for every window made since the start.
    connect(controller->GetRecentFiles(), &RecentFiles::triggered, this, openRecent);
    connect(controller->GetRecentlyExportedFiles(), &RecentFiles::triggered, this, openRecent);
    connect(controller, &KalmirController::KIVFileOpened, this, &MOXKalmirWindow::OnKIVFileOpened);
    connect(controller, &KalmirController::SceneHasEffects, ui.actionApply_Shaders, &QAction::setEnabled);
    connect(controller, &KalmirController::SceneHasEffects, ui.actionRebuild_Shaders, &QAction::setEnabled);
    // trigger() acts as a click does: an enabled action emits triggered, which the table below
    // sends back to the controller as OnSetMouseMode_Select.
    connect(controller, &KalmirController::CursorChangedToSelect, ui.actionSelect, &QAction::trigger);
    connect(controller, &KalmirController::HasSelection, ui.actionFit_Selected, &QAction::setEnabled);
    connect(controller, &KalmirController::HasSelection, ui.actionCentre_Selected, &QAction::setEnabled);

    using Slot = void (KalmirController::*)();
    // The slots take no argument, so the checked flag that triggered carries is dropped.
    // OnOpenFile is overloaded and needs the cast to say which one is meant.
    const std::pair<QAction*, Slot> toController[] = {
        {ui.actionOpen_KIV, static_cast<Slot>(&KalmirController::OnOpenFile)},
        {ui.actionSave_KIV, &KalmirController::OnSaveKIV},
        {ui.actionSave_KIV_As, &KalmirController::OnSaveKIVAs},
        {ui.actionClose_KIV, &KalmirController::OnCloseKIV},
        {ui.actionReload_KIV, &KalmirController::OnReloadKIV},
        {ui.actionSelect, &KalmirController::OnSetMouseMode_Select},
        {ui.actionPan, &KalmirController::OnSetMouseMode_Pan},
        {ui.actionRotate, &KalmirController::OnSetMouseMode_Rotate},
        {ui.actionZoom, &KalmirController::OnSetMouseMode_Zoom},
        {ui.actionApply_Shaders, &KalmirController::OnApplyShaders},
        {ui.actionCurrent_View_Properies, &KalmirController::OnOpenCurrentViewDialog},
        {ui.actionBackground_Colour, &KalmirController::OnChangeBackgroundColour},
        {ui.actionSemantics, &KalmirController::OnOpenSemanticInfoDialog},
        {ui.actionDelete_Material, &KalmirController::OnDeleteMaterial},
        {ui.actionEffects, &KalmirController::OnRender_Effects},
        {ui.actionNo_Effects, &KalmirController::OnRender_NoEffects},
        {ui.actionWireframe, &KalmirController::OnRender_Wireframe},
        {ui.actionWireframe_No_Effects, &KalmirController::OnRender_WireframeNoEffects},
        {ui.actionDepth_Complexity, &KalmirController::OnRender_DepthComplexity},
        {ui.actionBackface_Culling, &KalmirController::OnCull_Back},
        {ui.actionFrontface_Culling, &KalmirController::OnCull_Front},
        {ui.actionDisable_Culling, &KalmirController::OnCull_Disable},
    };
    for (const auto& [action, slot] : toController)
        connect(action, &QAction::triggered, controller, slot);
    // Play/Pause is a private slot of the controller: connected by its signature.
    connect(ui.actionPlay_Pause, SIGNAL(triggered()), controller, SLOT(OnTogglePlayPause()));

    using Toggle = void (KalmirController::*)(bool);
    // toggled carries the new state and is also emitted when code changes the check mark, not only
    // on a click.
    const std::pair<QAction*, Toggle> toggles[] = {
        {ui.actionAnti_Alias, &KalmirController::OnAntialias},
        {ui.actionDepth_test, &KalmirController::OnDepthTest},
        {ui.actionShow_Grid, &KalmirController::OnShowGrid},
        {ui.actionShow_Axis_Helper, &KalmirController::OnShowAxisHelper},
        {ui.actionDefault_Lighting, &KalmirController::OnDefaultLighting},
    };
    for (const auto& [action, slot] : toggles)
        connect(action, &QAction::toggled, controller, slot);
    // Put back without a toggle, which would ask for the change once more.
    connect(controller, &KalmirController::AntialiasingKept, this,
            [this](bool on)
            {
                // Say the user ticks the action: toggled(true) calls OnAntialias(true). If
                // AntialiasingKept(false) follows, the mark is taken off here and
                // OnAntialias(false) is not called. The blocker ends with the lambda, so the next
                // click gets through.
                const QSignalBlocker blocker(m_ui->actionAnti_Alias);
                m_ui->actionAnti_Alias->setChecked(on);
            });

    // Apply Shaders is connected in the table above and again in here. Qt calls slots in the order
    // they were connected, so OnApplyShaders runs before the effects are listed for recompiling.
    ConnectShaderEditor();

    using Own = void (MOXKalmirWindow::*)();
    const std::pair<QAction*, Own> toWindow[] = {
        {ui.actionNew_Shader, &MOXKalmirWindow::OnNewShaderFileDialog},
        {ui.actionFind, &MOXKalmirWindow::ShowFindReplaceDialog},
        {ui.actionReplace, &MOXKalmirWindow::ShowFindReplaceDialog},
        {ui.actionKIV_Info, &MOXKalmirWindow::OnKIVInfoDialog},
        {ui.actionPreferences, &MOXKalmirWindow::OnPreferencesDialog},
        {ui.actionAdd_Material, &MOXKalmirWindow::OnAddMaterialDialog},
        {ui.actionAssign_Material, &MOXKalmirWindow::OnAssignMaterialDialog},
        {ui.actionTabbed, &MOXKalmirWindow::OnTabSceneAndEditor},
        {ui.actionFloating_Scene, &MOXKalmirWindow::OnFloatScene},
        {ui.actionFloating_Editor, &MOXKalmirWindow::OnFloatEditor},
        {ui.actionAbout, &MOXKalmirWindow::OnAboutDialog},
        {ui.actionFeedback, &MOXKalmirWindow::OnFeedbackDialog},
        {ui.actionUsage, &MOXKalmirWindow::OnUsageDialog},
        {ui.actionJEX_File_Format, &MOXKalmirWindow::OnUsageDialogJEX},
    };
    for (const auto& [action, slot] : toWindow)
        connect(action, &QAction::triggered, this, slot);
    // The updater is a member of the window and the receiver here, so the connection ends when it
    // is destroyed.
    connect(ui.actionCheck_for_Updates, &QAction::triggered, &m_updater,
            &AutoUpdater::onForceCheckForUpdates);
}
