#include "app/KalmirController.h"

#include "dialogs/CameraPropertiesDialog.h"
#include "dialogs/LightPropertiesDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QtWidgets/QMainWindow>

// The camera and light property dialogs. Each runs modally on the stack with the main window
// as parent and edits the scene (or the view's free camera) live.

void KalmirController::OpenCameraPropertiesDialog(int iCamera)
{
    if (!m_pScene)
        return;
    const bool viewCamera = iCamera == CameraPropertiesDialog::c_currentView;
    if (viewCamera ? !m_pScenePanel : iCamera < 0 || iCamera >= m_pScene->NumberOfCameras())
        return;
    CameraPropertiesDialog dialog(iCamera, m_pMainWindow);
    dialog.exec();
}

void KalmirController::OpenLightPropertiesDialog(unsigned int uiLight)
{
    if (!m_pScene || uiLight >= unsigned(m_pScene->NumberOfLights()))
        return;
    LightPropertiesDialog dialog(int(uiLight), m_pMainWindow);
    dialog.exec();
}

void KalmirController::OnOpenCurrentViewDialog()
{
    if (!m_pScene || !m_pScenePanel)
        return;
    // The dialog edits the free camera: the view leaves any scene camera first, and stays on
    // the free camera however the dialog ends.
    m_pScenePanel->SetCameraNumber(SCamera::c_freeCamera);
    CameraPropertiesDialog dialog(CameraPropertiesDialog::c_currentView, m_pMainWindow);
    dialog.exec();
}
