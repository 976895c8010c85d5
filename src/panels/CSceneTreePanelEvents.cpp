#include "panels/CSceneTreePanel.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "panels/CScenePanel.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace
{
bool Refers(const QList<KIVObject>& objects, int kind, int number)
{
    for (const KIVObject& o : objects)
    {
        if (o.itemKind == kind && o.itemIndex == number)
            return true;
    }
    return false;
}
} // namespace

void CSceneTreePanel::showSelectedItemReferences()
{
    QTreeWidgetItem* current = currentItem();
    if (!current)
        return;
    QList<KIVObject> objects;
    generateObjectList(current, &objects);
    IEngineHost::Get().HighlightContainerObjects(objects);
}

void CSceneTreePanel::OnItemPressed(QTreeWidgetItem* item, int)
{
    IEngineHost::Get().SelectNode(item && item->type() == TreePanel::eMesh ? ItemNumber(item) : -1);
}

// Only the user's own moves select here: ShowSelection and a refresh set the current row too,
// and selecting from there would answer every selection with another.
void CSceneTreePanel::SelectWhenMoved(QTreeWidgetItem* before)
{
    QTreeWidgetItem* now = currentItem();
    if (now && now != before)
        OnItemPressed(now, 0);
}

void CSceneTreePanel::keyPressEvent(QKeyEvent* event)
{
    // Arrows, paging and type-to-find move the highlighted row as a click does.
    QTreeWidgetItem* before = currentItem();
    CTreePanel::keyPressEvent(event);
    SelectWhenMoved(before);
}

void CSceneTreePanel::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the button down carries the highlight to the rows passed over.
    QTreeWidgetItem* before = currentItem();
    CTreePanel::mouseMoveEvent(event);
    SelectWhenMoved(before);
}

void CSceneTreePanel::OnItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    if (item->type() == TreePanel::eMesh)
    {
        // The press that began the double click has selected the node already.
        if (CScenePanel* view = IEngineHost::Get().GetMainScenePanel())
            view->OnZoomSelected();
    }
    else if (item->type() == TreePanel::eCamera)
    {
        if (std::shared_ptr<IEngineSettings> settings = GetKalmirData())
            settings->SetCurrentCameraNumber(ItemNumber(item));
    }
    viewport()->update();
}

void CSceneTreePanel::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidgetItem* current = ReleaseForContextMenu(event);
    if (!current)
        return;
    IEngineHost& host = IEngineHost::Get();
    switch (current->type())
    {
    case TreePanel::eLight:
    case TreePanel::eCamera:
    case TreePanel::eNode:
        host.nodeContextMenu();
        break;
    case TreePanel::eMaterial:
        host.materialContextMenu(current);
        break;
    case TreePanel::ePostProcess:
    case TreePanel::eTexture:
        host.textureContextMenu(current);
        break;
    case TreePanel::eMesh:
        host.meshNodeContextMenu();
        break;
    case TreePanel::eActivePostprocess:
        host.activePPContextMenu();
        break;
    default:
        break;
    }
}

void CSceneTreePanel::highlightItem(QTreeWidgetItem* item)
{
    SelectWithAncestors(item);
}

bool CSceneTreePanel::shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects)
{
    CScene* scene = GetScene();
    if (!scene || objects.isEmpty())
        return false;
    const int kind = item->type();
    const int number = ItemNumber(item);
    // A material row carries a material number in both trees, and a mesh row a mesh node's
    // number: compare directly.
    if (kind == TreePanel::eMaterial || kind == TreePanel::eMesh)
        return Refers(objects, kind, number);
    // The scene's own light and camera rows carry light and camera numbers.
    if ((kind == TreePanel::eLight || kind == TreePanel::eCamera) && !item->data(0, c_nodeRowRole).toBool())
        return Refers(objects, kind, number);
    if (number < 0 || number >= scene->InternalData_GetTotalNumberOfNodes())
        return false;
    const int object = scene->GetObjectNode(static_cast<unsigned>(number))->objectIndex;
    return Refers(objects, kind, object);
}
