/*
 * Shows the selected scene node in a modal viewer, and answers zoom and material effect requests
 * through the scene panel, which may be absent.
 */
#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "dialogs/ObjectDataViewerDialog.h"
#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QtWidgets/QMainWindow>

// The dialogs that show what the scene holds, and what they ask of the scene view.

void KalmirController::OnOpenObjectDataViewer()
{
    const int node = m_data->GetSelectedNode();
    // The selection is kept apart from the scene, so it is checked against this scene's count:
    // with 3 objects, 0 to 2 pass, while -1 or 3 opens nothing.
    if (!m_pScene || node < 0 || node >= m_pScene->NumberOfObjects())
        return;
    ObjectDataViewerDialog dialog(node, m_pMainWindow);
    dialog.exec();
}

void KalmirController::ZoomSelected()
{
    if (m_pScenePanel)
        m_pScenePanel->OnZoomSelected();
}

bool KalmirController::GetShaderEffectFiles(unsigned material, std::vector<std::string>* vertexFiles,
                                            std::vector<std::string>* fragmentFiles)
{
    return m_pScenePanel &&
           m_pScenePanel->GetShaderEffectDetails(material, vertexFiles, fragmentFiles, nullptr, nullptr);
}

bool KalmirController::GetShaderEffectTextures(unsigned material, std::vector<std::string>* fileTextures)
{
    std::vector<CEffectManager::STextureDesc> textures;
    // A failed query returns before the clear below, leaving the caller's list as it was.
    if (!m_pScenePanel || !m_pScenePanel->GetShaderEffectDetails(material, nullptr, nullptr, &textures, nullptr))
        return false;
    fileTextures->clear();
    // Render targets are skipped, so positions shift: file, target, file gives two names.
    for (const CEffectManager::STextureDesc& texture : textures)
        if (!texture.renderToTexture)
            fileTextures->push_back(texture.fileName);
    return true;
}
