#include "app/KalmirController.h"

#include "app/CKalmirData.h"

#include <QFileInfo>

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

bool KalmirController::OpenFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Neither a scene nor an editor file can be opened yet: say so instead of
    // reporting success.
    if (suffix == QLatin1String("kiv") || suffix == QLatin1String("jex"))
        return false;
    return true;
}

bool KalmirController::CloseCurrentKiv()
{
    return !m_pScene;
}

bool KalmirController::DoStartupOpenFile()
{
    return OpenFile(QString::fromStdString(m_data->GetKivFilename()));
}
