#include "app/KalmirController.h"

#include "app/CKalmirData.h"
#include "engine/COutputController.h"
#include "engine/CEffectManager.h"
#include "engine/CRenderPassManager.h"
#include "panels/CContainerTreePanel.h"
#include "panels/CScenePanel.h"
#include "panels/CSceneTreePanel.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScopedValueRollback>

namespace
{
// Tree categories (tree item kinds) that the updates rebuild.
constexpr int c_treeLights = 1000;
constexpr int c_treeCameras = 1001;
constexpr int c_treeMaterials = 1002;
constexpr int c_treePostProcess = 1003;
constexpr int c_treeMeshes = 1013;

const char c_effectsNotReloaded[] = "Effects not reloaded: saving the shaders was cancelled or failed.";
const char c_effectsFromDisk[] =
    "Effects reloaded from their files: a shader tab whose save was cancelled or failed was not used.";
} // namespace

void KalmirController::HandleUpdate(unsigned code)
{
    switch (code)
    {
    case 0:
        HandleUpdateTrees(c_treeMaterials);
        ShowMaterialNames();
        HandleUpdateScenes(CScenePanel::eRepaint);
        emit SceneMaterialsModified();
        break;
    case 1:
        HandleUpdateTrees(c_treeMeshes);
        break;
    case 2:
        HandleUpdateTrees(c_treeCameras);
        HandleUpdateScenes(CScenePanel::eRepaint);
        emit SceneCamerasModified();
        break;
    case 3:
        HandleUpdateTrees(c_treeLights);
        HandleUpdateScenes(CScenePanel::eRepaint);
        break;
    case 4:
        HandleUpdateTrees(c_treePostProcess);
        HandleUpdateScenes(CScenePanel::eRepaint);
        break;
    case 5:
        // The new renderer's effects are those of a reload: the materials are listed anew.
        if (!HandleUpdateScenes(CScenePanel::eRecreateRenderer))
            break;
        HandleUpdateTrees(c_treeMaterials);
        emit SceneMaterialsModified();
        break;
    case 6:
        ReloadKivFile();
        break;
    case 7:
        if (!HandleUpdateScenes(m_checkingShaders ? CScenePanel::eCheckEffects : CScenePanel::eReloadEffects))
            break;
        HandleUpdateTrees(c_treeMaterials);
        emit SceneMaterialsModified();
        break;
    case 8:
        HandleUpdateScenes(CScenePanel::eRepaint);
        break;
    default:
        break;
    }
}

bool KalmirController::HandleUpdateScenes(int action)
{
    if (action == CScenePanel::eReloadEffects || action == CScenePanel::eCheckEffects ||
        action == CScenePanel::eRecreateRenderer)
    {
        // The roads that change the scene or the renderer save the tabs first (SaveTabsThen).
        // One that reaches here unsaved has changed it already: the effects must follow the
        // materials, so they are read from their files and the line says the tab was not used.
        if (!m_tabsSavedForReload && !SaveAllShaderTabs())
        {
            UpdateView(action);
            SetStatus(QString::fromLatin1(c_effectsFromDisk));
            return true;
        }
    }
    else if (action == CScenePanel::eRepaint)
    {
        RefreshTextureViewers();
    }
    UpdateView(action);
    return true;
}

bool KalmirController::SaveTabsForReload()
{
    if (SaveAllShaderTabs())
        return true;
    SetStatus(QString::fromLatin1(c_effectsNotReloaded));
    return false;
}

bool KalmirController::SaveTabsThen(const std::function<void()>& change)
{
    if (!SaveTabsForReload())
        return false;
    // Every tab is in its file now: the reload the change makes does not save them again.
    const QScopedValueRollback<bool> saved(m_tabsSavedForReload, true);
    change();
    return true;
}

void KalmirController::HandleUpdateTrees(int category)
{
    const auto kind = static_cast<TreePanel::ETreeItem>(category);
    if (m_pContainerTreePanel)
        m_pContainerTreePanel->OnUpdate(kind);
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->OnUpdate(kind);
}

void KalmirController::HighlightContainerObjects(const QList<KIVObject>& objects)
{
    if (m_pContainerTreePanel)
        m_pContainerTreePanel->highlightItems(objects);
}

void KalmirController::HighlightSceneNodes(const QList<KIVObject>& objects)
{
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->highlightItems(objects);
}

std::shared_ptr<CTextureManager> KalmirController::GetTextureManager()
{
    if (!m_pScenePanel)
    {
        qCritical("Main scene panel is null!?");
        return nullptr;
    }
    CEffectManager* effects = m_pScenePanel->GetEffectManager();
    return effects ? effects->GetTextureManager() : nullptr;
}

void KalmirController::ShowMaterialNames()
{
    // A rename loads nothing: the task list's rows take the new name as the trees do.
    CEffectManager* effects = m_pScenePanel ? m_pScenePanel->GetEffectManager() : nullptr;
    if (effects)
        effects->ShowMaterialNames();
}

void KalmirController::UpdateView(int action)
{
    if (m_pScenePanel)
        m_pScenePanel->OnUpdate(action);
}

void KalmirController::UpdateHelperObjects()
{
    if (m_pScenePanel && m_pScenePanel->GetRenderPassManager())
        m_pScenePanel->GetRenderPassManager()->HelperObjectsChanged();
}

void KalmirController::SelectNode(int node)
{
    m_data->SetSelectedNode(node);
    // Whatever selected the node (a pick, KIV Info, the explorer itself), its row shows it.
    if (m_pSceneTreePanel)
        m_pSceneTreePanel->ShowSelection();
    emit HasSelection(node != -1);
}

void KalmirController::BeginWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void KalmirController::EndWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

void KalmirController::ErrorMesageBox(const QString& title, const QString& text)
{
    QMessageBox::critical(nullptr, title, text);
}
