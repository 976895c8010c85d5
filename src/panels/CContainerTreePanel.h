#pragma once

#include "panels/CTreePanel.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CScene;
class IEngineSettings;
class QEvent;
class QKeyEvent;
class QMouseEvent;

/** An icon made from an image file, and the resolved path it was made from. */
struct SImageIcon
{
    QIcon icon;
    QString fileName;
};

/**
 * The KIV explorer: the open scene in five categories ("Lights", "Cameras", "Materials",
 * "Meshes", "Dependency Chain"), one item per object and property rows below it (a light's
 * colour, a camera's field of view, a material's effect file with its shaders, textures and
 * uniforms, ...). Rebuilds are incremental: only marked categories are rebuilt, and items and
 * rows are reused, so expansion survives. A read-only view: double-click, right-click and the
 * Delete key hand the object to the shell through IEngineHost. GUI thread only.
 */
class CContainerTreePanel : public CTreePanel
{
    Q_OBJECT

public:
    explicit CContainerTreePanel(QWidget* parent = nullptr);
    ~CContainerTreePanel() override;

    /** Empties the tree and marks every category; the icon cache stays. */
    void ClearAll();
    /** The icon of an image file (relative names against the KIV folder), made once per path. */
    QIcon GetImageIcon(const std::string& name);
    /** Icons made from image files so far. */
    const std::vector<SImageIcon>& ImageIcons() const { return m_imageIcons; }
    /** The five category items (null while the category does not exist). */
    QTreeWidgetItem* LightsItem() const { return m_pLightsItem; }
    QTreeWidgetItem* CamerasItem() const { return m_pCamerasItem; }
    QTreeWidgetItem* MaterialsItem() const { return m_pMaterialsItem; }
    QTreeWidgetItem* MeshesItem() const { return m_pMeshesItem; }
    QTreeWidgetItem* DependencyChainItem() const { return m_pDependencyChainItem; }

    /** Name functions of the four object categories. */
    static QString getLightName(int number);
    static QString getCameraName(int number);
    static QString getMaterialName(int number);
    static QString getMeshName(int number);

signals:
    /** The current item changed to an item: true when it is a material. */
    void MaterialSelected(bool isMaterial);

public slots:
    /** Rebuilds the marked categories; without a scene empties the tree. */
    void OnUpdate();
    /** Marks one category (lights, cameras, materials, post-process, meshes), then OnUpdate(). */
    void OnUpdate(TreePanel::ETreeItem eItem);
    /** Highlights the current item's objects in the scene explorer. */
    void showSelectedItemReferences();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void highlightItem(QTreeWidgetItem* item) override;
    bool shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects) override;

private slots:
    void OnItemChanged(QTreeWidgetItem* current);

private:
    using RowUpdater = void (CContainerTreePanel::*)(QTreeWidgetItem*);

    void AddCategory(QTreeWidgetItem** category, const QString& label, int unused, const QIcon& icon);
    void UpdateLights();
    void UpdateCameras();
    void UpdateMaterials();
    void UpdateMeshes();
    void UpdatePostProcess();
    void UpdatePostProcess(QTreeWidgetItem* item);
    void DoUpdateItems(int kind, QTreeWidgetItem* category, unsigned int count, const QIcon& icon,
                       QString (*nameOf)(int), RowUpdater updater);
    void UpdateLight(QTreeWidgetItem* item);
    void UpdateCamera(QTreeWidgetItem* item);
    void UpdateMaterial(QTreeWidgetItem* item);
    void UpdateMesh(QTreeWidgetItem* item);
    void MarkAll();

    std::vector<SImageIcon> m_imageIcons;
    QTreeWidgetItem* m_pLightsItem = nullptr;
    QTreeWidgetItem* m_pCamerasItem = nullptr;
    QTreeWidgetItem* m_pMaterialsItem = nullptr;
    QTreeWidgetItem* m_pMeshesItem = nullptr;
    QTreeWidgetItem* m_pDependencyChainItem = nullptr;
    bool m_bUpdateLights = true;
    bool m_bUpdateCameras = true;
    bool m_bUpdateMaterials = true;
    bool m_bUpdateMeshes = true;
    bool m_bUpdatePostProcess = true;
};
