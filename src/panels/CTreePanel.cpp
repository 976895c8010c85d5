/*
 * Finds, counts and highlights rows of a tree whose items carry an object kind as their type and
 * an object number in column 0. Some lookups walk the whole tree through ForEachItem, while the
 * first and last of a kind are found by stepping through displayed rows, so their answers depend
 * on what is expanded. Scene and settings are fetched from the engine host on each call, not kept
 * here.
 */
#include "panels/CTreePanel.h"

#include "engine/IEngineHost.h"

#include <QMouseEvent>
#include <QVariant>

// Q_INIT_RESOURCE must be used outside any namespace.
void PanelsInitResources()
{
    // A function-local static runs its initialiser once, so later panels skip the registration.
    static const bool registered = []
    {
        Q_INIT_RESOURCE(Panels);
        return true;
    }();
    (void)registered;
}

CTreePanel::CTreePanel(QWidget* parent) : QTreeWidget(parent)
{
    // Runs before a derived tree's constructor body, so icons loaded there are already registered.
    PanelsInitResources();
}

CScene* CTreePanel::GetScene()
{
    return IEngineHost::Get().GetScene();
}

std::shared_ptr<IEngineSettings> CTreePanel::GetKalmirData()
{
    return IEngineHost::Get().GetEngineSettings();
}

QTreeWidgetItem* CTreePanel::ReleaseForContextMenu(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // Accepting comes after the base handler, so whatever that handler set is overridden and the
    // release does not travel on to the parent widget.
    event->accept();
    return event->button() == Qt::RightButton ? currentItem() : nullptr;
}

void CTreePanel::SelectWithAncestors(QTreeWidgetItem* item)
{
    item->setSelected(true);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
    {
        up->setSelected(true);
        up->setExpanded(true);
    }
}

int CTreePanel::ItemNumber(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt();
}

QTreeWidgetItem* CTreePanel::FindItem(TreePanel::ETreeItem kind, int number) const
{
    // Every item, not only the shown ones: a refresh that missed a row under a collapsed
    // parent would add a second row for the same object.
    QTreeWidgetItem* found = nullptr;
    const QVariant wanted(number);
    ForEachItem(
        [&](QTreeWidgetItem* item)
        {
            // The walk cannot stop early; testing found first keeps the earliest match when two
            // rows carry the same kind and number.
            if (!found && item->type() == kind && item->data(0, Qt::UserRole) == wanted)
                found = item;
        });
    return found;
}

unsigned CTreePanel::GetNumberOfType(TreePanel::ETreeItem kind) const
{
    unsigned count = 0;
    ForEachItem([&](QTreeWidgetItem* item) { count += item->type() == kind ? 1u : 0u; });
    return count;
}

unsigned CTreePanel::GetNumberOfChildrenOfType(TreePanel::ETreeItem kind, QTreeWidgetItem* parent) const
{
    unsigned count = 0;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        count += parent->child(i)->type() == kind ? 1u : 0u;
    return count;
}

QTreeWidgetItem* CTreePanel::GetFirstChildOfType(TreePanel::ETreeItem kind, QTreeWidgetItem* parent) const
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
    {
        if (parent->child(i)->type() == kind)
            return parent->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* CTreePanel::GetFirstOfType(TreePanel::ETreeItem kind) const
{
    // itemBelow skips the children of collapsed rows; an empty tree starts at null and gives null.
    for (QTreeWidgetItem* item = topLevelItem(0); item; item = itemBelow(item))
    {
        if (item->type() == kind)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* CTreePanel::GetLastOfType(TreePanel::ETreeItem kind) const
{
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* item = topLevelItem(0); item; item = itemBelow(item))
    {
        if (item->type() == kind)
            last = item;
    }
    return last;
}

void CTreePanel::highlightItems(const QList<KIVObject>& objects)
{
    if (objects.isEmpty())
        return;
    ForEachItem(
        [&](QTreeWidgetItem* item)
        {
            // Parents are reset before their children are visited, so a highlightItem that expands
            // the rows above its item is not undone later in the walk.
            item->setSelected(false);
            item->setExpanded(false);
            if (shouldHighlight(item, objects))
                highlightItem(item);
        });
}

void generateObjectList(QTreeWidgetItem* item, QList<KIVObject>* objects)
{
    // Children go first: a mesh 3 holding material 1 yields material 1, then mesh 3. Items of
    // other kinds add nothing themselves, but their descendants are still collected.
    for (int i = 0; i < item->childCount(); ++i)
        generateObjectList(item->child(i), objects);
    const int kind = item->type();
    if (kind == TreePanel::eLight || kind == TreePanel::eCamera || kind == TreePanel::eMaterial ||
        kind == TreePanel::eMesh)
        objects->append(KIVObject{kind, CTreePanel::ItemNumber(item)});
}
