#pragma once

#include "panels/CTreePanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CScene;
class IEngineSettings;
class QIcon;
class QKeyEvent;
class QMouseEvent;

/**
 * The scene explorer: the open scene by its nodes. Item 0 ("Scene") holds the node hierarchy
 * (mesh nodes with a "Mesh" row and their material, parents that are lights, cameras or other
 * nodes) followed by the scene's lights and cameras; item 1 names the active post-process.
 * Pressing a mesh-node row selects the node, and any other row selects none; a move of the
 * current row by the keyboard or by dragging the pressed mouse does the same. Double-clicking frames it or makes a camera
 * current, and a right click opens the shell's context menu for the row's kind. Reaches the
 * shell through IEngineHost only. GUI thread only.
 */
class CSceneTreePanel : public CTreePanel
{
    Q_OBJECT

public:
    /** Set (true) on the hierarchy rows of parent nodes, which carry node numbers, apart from
     *  the scene's light and camera rows, which carry light and camera numbers. */
    static constexpr int c_nodeRowRole = Qt::UserRole + 2;

    explicit CSceneTreePanel(QWidget* parent = nullptr);

    /** Removes every row; the next refresh rebuilds every category. */
    void ClearAll();
    /** The first row of that kind and number, collapsed branches included. */
    QTreeWidgetItem* GetItem(int number, TreePanel::ETreeItem kind) const;
    /** Highlights the selected node's row, wherever the node was selected, and no other
     *  mesh-node row; the rows themselves, and the selection, stay as they are. */
    void ShowSelection();

public slots:
    /** Refreshes the marked categories (without a scene: empties the tree). */
    void OnUpdate();
    /** Marks the category kind names (lights, cameras, materials, meshes, post-process), then
     *  refreshes. */
    void OnUpdate(TreePanel::ETreeItem eItem);
    /** Highlights the objects below the current row in the KIV explorer. */
    void showSelectedItemReferences();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void highlightItem(QTreeWidgetItem* item) override;
    bool shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects) override;

private slots:
    void OnItemPressed(QTreeWidgetItem* item, int iCol);
    void OnItemDoubleClicked(QTreeWidgetItem* item, int iCol);

private:
    using NameOf = std::string (CScene::*)(int) const;

    QTreeWidgetItem* ParentItem(QTreeWidgetItem* sceneItem, int node);
    void DoUpdateItems(TreePanel::ETreeItem kind, QTreeWidgetItem* before, unsigned count, const QIcon& icon,
                       NameOf nameOf);
    /** Selects as a press on the current row does when it is not `before` any more. */
    void SelectWhenMoved(QTreeWidgetItem* before);
    void UpdateObjects();
    void UpdateLights();
    void UpdateCameras();
    void UpdateMaterials();
    void UpdatePostProcess();
    void MarkAll();
    /** Indexes the rows a refresh looks up (mesh rows and hierarchy rows) by kind and
     *  number, first row in tree order first; valid until the refresh ends. */
    void IndexRows();
    /** Adds a new row to the index when it is one that lookups find. */
    void NoteRow(QTreeWidgetItem* row);
    static int64_t RowKey(int kind, int number) { return (int64_t(kind) << 32) | uint32_t(number); }

    bool m_updateObjects = true;
    bool m_updateLights = true;
    bool m_updateCameras = true;
    bool m_updateMaterials = true;
    bool m_updatePostProcess = true;
    std::unordered_map<int64_t, QTreeWidgetItem*> m_rowIndex;
    bool m_indexValid = false;
};
