/*
 * Puts a scene view into the window and takes it out again. OnScenePanelCreated leads to
 * AttachSceneView, which places the view in the layout picked by SceneViewLayout, enables the
 * scene commands, offers frames and cameras, and wires the actions to the view;
 * OnScenePanelDeleted resets the window when the view goes. Toolbar controls are looked up by
 * object name, so the names given in CreateSceneToolbar must stay in step with the ones used here.
 * Built-in objects and dropped files are passed to the controller, which opens them.
 */
#include "app/CKalmirData.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "app/SceneFrameControls.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

void MOXKalmirWindow::EnabledSceneActions(bool enable)
{
    const Ui_MainWindow& ui = *m_ui;
    for (QAction* action : {ui.actionFit_Selected,
                            ui.actionFit_All,
                            ui.actionHide_All,
                            ui.actionUnhide_All,
                            ui.actionRotate_Around_Selected,
                            ui.actionSelect,
                            ui.actionPan,
                            ui.actionRotate,
                            ui.actionZoom,
                            ui.actionPlay_Pause,
                            ui.actionCentre_Selected,
                            ui.actionCurrent_View_Properies,
                            ui.actionBackground_Colour,
                            ui.actionSave_Screenshot,
                            ui.actionClose_KIV,
                            ui.actionSave_KIV,
                            ui.actionSave_KIV_As,
                            ui.actionKIV_Info,
                            ui.actionReload_KIV,
                            ui.actionAdd_Material,
                            ui.actionAssign_Material,
                            ui.actionDelete_Material,
                            ui.actionApply_Shaders,
                            ui.actionRebuild_Shaders})
        action->setEnabled(enable);
    // A name that matches no child is skipped silently, so a control renamed in CreateSceneToolbar
    // would simply keep its old state.
    for (const char* name : {"FrameScrubber", "FrameScrubberBox", "CameraComboBox",
                             "AnimationControlComboBox", "SensitivityButton"})
        if (QWidget* control = m_sceneToolbar->findChild<QWidget*>(QString::fromLatin1(name)))
            control->setEnabled(enable);
}

QString MOXKalmirWindow::SceneFileTitle() const
{
    const std::shared_ptr<CKalmirData> data = KalmirController::GetController()->GetKalmirData();
    return QFileInfo(QString::fromStdString(data->GetKivFilename())).fileName();
}

// Gives the layout that holds the view in the present window arrangement. A floating scene is
// tested first; with only the editor floating, the view sits in the central layout; otherwise it
// goes below the toolbar on the Scene page.
QVBoxLayout* MOXKalmirWindow::SceneViewLayout() const
{
    if (m_floatingScene)
        return m_floatingScene->findChild<QVBoxLayout*>();
    if (m_floatingEditor)
        return m_centralLayout;
    return m_tabs->widget(0)->findChild<QVBoxLayout*>(QStringLiteral("ScenePanelLayout"));
}

// Stops at the first material that uses an effect file; no scene, or a scene without materials,
// gives false.
bool MOXKalmirWindow::SceneHasEffectFiles() const
{
    const CScene* scene = KalmirController::GetController()->GetScene();
    if (!scene)
        return false;
    for (int i = 0; i < scene->NumberOfMaterials(); ++i)
        if (scene->IsMaterialEffectFileEffect(static_cast<unsigned>(i)))
            return true;
    return false;
}

void MOXKalmirWindow::AttachSceneView(QWidget* view, int cameraNumber)
{
    const CScene* scene = KalmirController::GetController()->GetScene();
    QVBoxLayout* layout = SceneViewLayout();
    // Changing a widget's parent hides it, so show() has to come after this.
    view->setParent(m_floatingScene ? static_cast<QWidget*>(m_floatingScene) : this);
    layout->addWidget(view, 1);
    view->show();
    m_sceneView = view;
    // A scene opened while the view floats names its own file there.
    if (m_floatingScene)
        m_floatingScene->setWindowTitle(SceneFileTitle());

    // This enables the frame controls and Play/Pause too, so it must run before the zero-frame
    // check below, which turns them off again.
    EnabledSceneActions(true);
    // Opening a scene stops playback: the button shows the state the next press leaves.
    m_ui->actionPlay_Pause->setChecked(KalmirController::GetController()->GetKalmirData()->GetPlay());

    // Frame numbers are cut to whole ones: a total of 30.75 offers 30, and a total of 0.5 counts
    // as no animation.
    const int frames = scene ? static_cast<int>(std::trunc(scene->GetTotalFrames())) : 0;
    OfferSceneFrames(m_sceneToolbar, frames,
                     scene ? static_cast<int>(std::trunc(scene->GetCurrentFrame())) : 0);
    if (frames == 0)
    {
        m_sceneToolbar->findChild<QSlider*>(QStringLiteral("FrameScrubber"))->setEnabled(false);
        m_sceneToolbar->findChild<QSpinBox*>(QStringLiteral("FrameScrubberBox"))->setEnabled(false);
        m_ui->actionPlay_Pause->setEnabled(false);
    }
    if (scene)
        m_ui->menuBuild->setEnabled(SceneHasEffectFiles());

    ShowSceneCameras();
    ShowViewCamera(cameraNumber);

    OnOpenFileNameChanged();
    ConnectScenePanel(view);
}

void MOXKalmirWindow::ConnectScenePanel(QObject* view)
{
    KalmirController* controller = KalmirController::GetController();
    const Ui_MainWindow& ui = *m_ui;
    // The view's type belongs to the panels; its slots are reached by signature.
    connect(ui.actionFit_Selected, SIGNAL(triggered()), view, SLOT(OnZoomSelected()));
    connect(ui.actionFit_All, SIGNAL(triggered()), view, SLOT(OnZoomAll()));
    connect(ui.actionHide_All, SIGNAL(triggered()), view, SLOT(OnHideAll()));
    connect(ui.actionUnhide_All, SIGNAL(triggered()), view, SLOT(OnUnhideAll()));
    // The controller stays the receiver from one view to the next, while connections to a view end
    // when it is destroyed. Without UniqueConnection, a second scene would make one click run
    // onHideAll twice.
    connect(ui.actionHide_All, &QAction::triggered, controller, &KalmirController::onHideAll,
            Qt::UniqueConnection);
    connect(ui.actionUnhide_All, &QAction::triggered, controller, &KalmirController::onUnhideAll,
            Qt::UniqueConnection);
    connect(ui.actionRotate_Around_Selected, SIGNAL(toggled(bool)), view, SLOT(OnRotateSelected(bool)));
    // F11 is the window's shortcut, taken before the view sees the key: it reaches
    // the view's screenshot through the action.
    connect(ui.actionSave_Screenshot, SIGNAL(triggered()), view, SLOT(SaveScreenshot()));
    connect(view, SIGNAL(CameraNullified()), this, SLOT(OnCameraNullified()));
    connect(view, SIGNAL(CameraNumberChanged(int)), this, SLOT(ShowViewCamera(int)));
}

void MOXKalmirWindow::OnScenePanelCreated(CScenePanel* view)
{
    AttachSceneView(view, view->GetCamera().number);
}

void MOXKalmirWindow::OnOpenBuiltinKIV(QAction* action)
{
    KalmirController::GetController()->OpenBuiltInKiv(action->data().toString());
}

void MOXKalmirWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends no dropEvent for a drag that was not accepted here. The kind of file is not checked
    // at this point.
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void MOXKalmirWindow::dropEvent(QDropEvent* event)
{
    KalmirController* controller = KalmirController::GetController();
    for (const QUrl& url : event->mimeData()->urls())
    {
        // toLocalFile gives an empty string for a URL that is not a local file, so a dragged web
        // address is skipped.
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            controller->OpenFile(path);
    }
    event->acceptProposedAction();
}

void MOXKalmirWindow::OnScenePanelDeleted()
{
    if (m_sceneView)
    {
        // The view is only taken out of the layout, not deleted. The lookup must name the layout
        // the view was added to, so the window arrangement has to be unchanged at this moment.
        if (QVBoxLayout* layout = SceneViewLayout())
            layout->removeWidget(m_sceneView);
        m_sceneView = nullptr;
    }
    ShowSceneFrame(m_sceneToolbar, 0);
    setWindowTitle(BaseTitle());
    if (m_floatingScene)
        m_floatingScene->setWindowTitle(QString());
    {
        // No view, no camera to name: the list is as before the first scene.
        QComboBox* cameras = CameraList();
        // Clearing a filled list moves its current index to -1, and unblocked, that would reach
        // the controller's OnCameraSelectionChanged as if a person had picked a camera.
        const QSignalBlocker quiet(cameras);
        cameras->clear();
    }
    EnabledSceneActions(false);
}
