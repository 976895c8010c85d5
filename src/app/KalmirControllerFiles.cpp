#include "app/KalmirController.h"

// Opening, saving, closing and reloading scene files. The bodies come with the
// scene object; until then no scene is ever created here.

void KalmirController::DeleteScene()
{
    Q_ASSERT(!m_pScene);
    m_pScene = nullptr;
}

void KalmirController::OnOpenFile() {}

void KalmirController::OnOpenFile(QString) {}

void KalmirController::OnSaveKIV() {}

void KalmirController::OnSaveKIVAs() {}

void KalmirController::OnCloseKIV() {}

void KalmirController::OnReloadKIV() {}

void KalmirController::OnScenePanelInitialized() {}

void KalmirController::OnCheckScene() {}
