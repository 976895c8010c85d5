#include "app/KalmirController.h"

#include "engine/CScene.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTreeWidget>

// Deleting a material from the scene: by number, or the KIV explorer's current
// material row.

namespace
{
// Kind of a material row of the explorer trees.
constexpr int c_materialRow = 1002;
} // namespace

void KalmirController::DeleteMaterial(unsigned material)
{
    if (!m_pScene || material >= static_cast<unsigned>(m_pScene->NumberOfMaterials()))
        return;
    // The effects are reloaded after the deletion: without the tabs saved the material stays,
    // or the view would draw the materials after it with the effects of the ones before.
    SaveTabsThen([this, material] { m_pScene->DeleteMaterial(material); });
}

void KalmirController::OnDeleteMaterial()
{
    // The KIV explorer is the tree in the dock the saved layout knows as
    // "KIV ExplorerDockWidget".
    if (!m_pMainWindow)
        return;
    const QDockWidget* dock = m_pMainWindow->findChild<QDockWidget*>(QStringLiteral("KIV ExplorerDockWidget"));
    const QTreeWidget* tree = dock ? dock->findChild<QTreeWidget*>() : nullptr;
    DeleteMaterialRow(tree ? tree->currentItem() : nullptr);
}

unsigned KalmirController::MaterialOfRow(const QTreeWidgetItem* item, bool* ok)
{
    *ok = false;
    if (!item || item->type() != c_materialRow)
        return 0;
    return item->data(0, Qt::UserRole).toUInt(ok);
}

void KalmirController::DeleteMaterialRow(const QTreeWidgetItem* item)
{
    bool ok = false;
    const unsigned material = MaterialOfRow(item, &ok);
    if (ok)
        DeleteMaterial(material);
}
