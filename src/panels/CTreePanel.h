#pragma once

#include "engine/TreeItemKinds.h"

#include <QList>
#include <QTreeWidget>

#include <memory>

class CScene;
class IEngineSettings;
class QMouseEvent;

/**
 * Base of the explorer trees. An item names the scene object it shows by its type (a
 * TreePanel::ETreeItem kind) and its column-0 data under Qt::UserRole (the object's number).
 * On that convention it offers lookups by kind and number, counts, and cross-highlighting:
 * highlightItems deselects and collapses every item, then highlights those that refer to one
 * of the given objects; what refers and how it shows is each tree's choice. GUI thread only.
 */
class CTreePanel : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CTreePanel(QWidget* parent = nullptr);

    /** The first item of that kind and number, collapsed branches included. */
    QTreeWidgetItem* FindItem(TreePanel::ETreeItem kind, int number) const;
    /** Items of that kind in the whole tree, collapsed branches included. */
    unsigned GetNumberOfType(TreePanel::ETreeItem kind) const;
    /** Direct children of parent of that kind (0 for a null parent). */
    unsigned GetNumberOfChildrenOfType(TreePanel::ETreeItem kind, QTreeWidgetItem* parent) const;
    QTreeWidgetItem* GetFirstChildOfType(TreePanel::ETreeItem kind, QTreeWidgetItem* parent) const;
    /** The first and last items of that kind in display order (shown items only). */
    QTreeWidgetItem* GetFirstOfType(TreePanel::ETreeItem kind) const;
    QTreeWidgetItem* GetLastOfType(TreePanel::ETreeItem kind) const;
    /** With an empty list nothing changes; otherwise every item is deselected and collapsed,
     *  and every item that refers to one of the objects is highlighted. */
    void highlightItems(const QList<KIVObject>& objects);

    /** The item's number (its column-0 user-role data as an integer, 0 when unset). */
    static int ItemNumber(const QTreeWidgetItem* item);
    /** Calls f on every item of the tree, parents before their children. */
    template <typename F> void ForEachItem(F f) const
    {
        for (int i = 0; i < topLevelItemCount(); ++i)
            ForEachBelow(topLevelItem(i), f);
    }

protected:
    /** The shell's open scene (null when none) and its settings. */
    static CScene* GetScene();
    static std::shared_ptr<IEngineSettings> GetKalmirData();
    /** Runs the tree's own release handling and accepts the event; returns the current item
     *  when the release was of the right button, else null. */
    QTreeWidgetItem* ReleaseForContextMenu(QMouseEvent* event);
    /** Selects the item and selects and expands every item above it. */
    static void SelectWithAncestors(QTreeWidgetItem* item);
    /** Marks the item as highlighted. */
    virtual void highlightItem(QTreeWidgetItem* item) = 0;
    /** Whether the item refers to one of the objects. */
    virtual bool shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects) = 0;

private:
    template <typename F> static void ForEachBelow(QTreeWidgetItem* item, F& f)
    {
        f(item);
        for (int i = 0; i < item->childCount(); ++i)
            ForEachBelow(item->child(i), f);
    }
};

/** Appends the objects of item's subtree in post-order: descendants first, earlier children
 *  before later ones; only lights, cameras, materials and meshes count. */
void generateObjectList(QTreeWidgetItem* item, QList<KIVObject>* objects);

/** Registers the panels' icons with the resource system; calls after the first do nothing. */
void PanelsInitResources();
