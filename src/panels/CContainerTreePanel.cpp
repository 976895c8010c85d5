/*
 * Keeps a tree of scene objects in step with the scene by rebuilding only what was marked as
 * changed. A change notice sets a mark, then the update creates missing categories and runs the
 * updater of each marked one; without a scene the tree is emptied and everything is marked again.
 * Lights, cameras, materials and meshes share one routine that fits the number of items to the
 * scene's count, renumbers them and lets a per-kind updater fill the rows below. Each item's
 * number in Qt::UserRole is its link to the scene object.
 */
#include "panels/CContainerTreePanel.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "gui_common/SharedIcon.h"

#include <QHeaderView>

namespace
{
const char* const c_lightIcon = ":/MOXKalmir/Icons/Light_16.png";
const char* const c_cameraIcon = ":/MOXKalmir/Icons/Camera_16.png";
const char* const c_materialIcon = ":/MOXKalmir/Icons/Material_16.png";
const char* const c_meshIcon = ":/MOXKalmir/Icons/Object_16.png";
const char* const c_chainIcon = ":/MOXKalmir/Icons/DependencyChain_16.png";
} // namespace

CContainerTreePanel::CContainerTreePanel(QWidget* parent) : CTreePanel(parent)
{
    header()->hide();
    connect(this, &QTreeWidget::currentItemChanged, this, &CContainerTreePanel::OnItemChanged);
}

CContainerTreePanel::~CContainerTreePanel() = default;

void CContainerTreePanel::MarkAll()
{
    m_bUpdateLights = m_bUpdateCameras = m_bUpdateMaterials = m_bUpdateMeshes = m_bUpdatePostProcess = true;
}

// clear() deletes the items, so the category pointers must be nulled with it: AddCategory takes a
// non-null pointer for a living item. Marking everything makes the next update with a scene fill
// the new categories.
void CContainerTreePanel::ClearAll()
{
    clear();
    m_pLightsItem = m_pCamerasItem = m_pMaterialsItem = m_pMeshesItem = m_pDependencyChainItem = nullptr;
    MarkAll();
}

void CContainerTreePanel::OnUpdate(TreePanel::ETreeItem eItem)
{
    switch (eItem)
    {
    case TreePanel::eLight:
        m_bUpdateLights = true;
        break;
    case TreePanel::eCamera:
        m_bUpdateCameras = true;
        break;
    case TreePanel::eMaterial:
        m_bUpdateMaterials = true;
        break;
    case TreePanel::ePostProcess:
        m_bUpdatePostProcess = true;
        break;
    case TreePanel::eMesh:
        m_bUpdateMeshes = true;
        break;
    // Another kind sets no mark, but the call below still rebuilds whatever was marked before.
    default:
        break;
    }
    OnUpdate();
}

void CContainerTreePanel::OnUpdate()
{
    if (!GetScene())
    {
        ClearAll();
        return;
    }
    // Categories come before the updaters, which add their items to them; those that already exist
    // are left as they are.
    AddCategory(&m_pLightsItem, QStringLiteral("Lights"), 0, SharedIcon(QString::fromLatin1(c_lightIcon)));
    AddCategory(&m_pCamerasItem, QStringLiteral("Cameras"), 0, SharedIcon(QString::fromLatin1(c_cameraIcon)));
    AddCategory(&m_pMaterialsItem, QStringLiteral("Materials"), 0,
                SharedIcon(QString::fromLatin1(c_materialIcon)));
    AddCategory(&m_pMeshesItem, QStringLiteral("Meshes"), 0, SharedIcon(QString::fromLatin1(c_meshIcon)));
    AddCategory(&m_pDependencyChainItem, QStringLiteral("Dependency Chain"), 0,
                SharedIcon(QString::fromLatin1(c_chainIcon)));
    if (m_bUpdateLights)
        UpdateLights();
    if (m_bUpdateCameras)
        UpdateCameras();
    if (m_bUpdateMaterials)
        UpdateMaterials();
    if (m_bUpdateMeshes)
        UpdateMeshes();
    if (m_bUpdatePostProcess)
        UpdatePostProcess();
}

void CContainerTreePanel::AddCategory(QTreeWidgetItem** category, const QString& label, int,
                                      const QIcon& icon)
{
    if (*category)
        return;
    QTreeWidgetItem* item = new QTreeWidgetItem(TreePanel::eCategory);
    item->setText(0, label);
    item->setIcon(0, icon);
    // Enabled but not selectable: a category is a heading, not an object.
    item->setFlags(Qt::ItemIsEnabled);
    addTopLevelItem(item);
    // Expanding works only once the item belongs to a tree, so this follows addTopLevelItem.
    item->setExpanded(true);
    *category = item;
}

void CContainerTreePanel::UpdateLights()
{
    DoUpdateItems(TreePanel::eLight, m_pLightsItem, static_cast<unsigned>(GetScene()->NumberOfLights()),
                  SharedIcon(QString::fromLatin1(c_lightIcon)), &CContainerTreePanel::getLightName,
                  &CContainerTreePanel::UpdateLight);
    m_bUpdateLights = false;
}

void CContainerTreePanel::UpdateCameras()
{
    DoUpdateItems(TreePanel::eCamera, m_pCamerasItem, static_cast<unsigned>(GetScene()->NumberOfCameras()),
                  SharedIcon(QString::fromLatin1(c_cameraIcon)), &CContainerTreePanel::getCameraName,
                  &CContainerTreePanel::UpdateCamera);
    m_bUpdateCameras = false;
}

void CContainerTreePanel::UpdateMaterials()
{
    DoUpdateItems(TreePanel::eMaterial, m_pMaterialsItem,
                  static_cast<unsigned>(GetScene()->NumberOfMaterials()),
                  SharedIcon(QString::fromLatin1(c_materialIcon)), &CContainerTreePanel::getMaterialName,
                  &CContainerTreePanel::UpdateMaterial);
    m_bUpdateMaterials = false;
}

void CContainerTreePanel::UpdateMeshes()
{
    DoUpdateItems(TreePanel::eMesh, m_pMeshesItem, static_cast<unsigned>(GetScene()->NumberOfObjects()),
                  SharedIcon(QString::fromLatin1(c_meshIcon)), &CContainerTreePanel::getMeshName,
                  &CContainerTreePanel::UpdateMesh);
    m_bUpdateMeshes = false;
}

// Fits the category to count items, then refreshes every one through nameOf and updater. Items are
// reused instead of recreated, which keeps their expansion and the rows below them. The category
// must exist already.
void CContainerTreePanel::DoUpdateItems(int kind, QTreeWidgetItem* category, unsigned int count,
                                        const QIcon& icon, QString (*nameOf)(int), RowUpdater updater)
{
    // Items of an object kind stand only under their category, so the category's children
    // are the whole tree's items of that kind.
    const auto eKind = static_cast<TreePanel::ETreeItem>(kind);
    unsigned have = GetNumberOfChildrenOfType(eKind, category);
    for (; have < count; ++have)
        category->addChild(new QTreeWidgetItem(kind));
    // Surplus items are picked by stored number. With items 0 to 4 and a count of 3, the first
    // pass removes number 3 and the second number 4, leaving 0 to 2 untouched. If no number is out
    // of range, the last child goes.
    for (; have > count; --have)
    {
        int victim = category->childCount() - 1;
        for (int i = 0; i < category->childCount(); ++i)
        {
            if (category->child(i)->data(0, Qt::UserRole).toUInt() >= count)
            {
                victim = i;
                break;
            }
        }
        // takeChild only detaches the item and hands over ownership, so it is deleted here, along
        // with its rows.
        delete category->takeChild(victim);
    }
    for (int i = 0; i < category->childCount(); ++i)
    {
        QTreeWidgetItem* child = category->child(i);
        child->setText(0, nameOf(i));
        // The number is stored before the updater runs, and it equals the child's position, which
        // the removal above relies on in the next update.
        child->setData(0, Qt::UserRole, static_cast<unsigned>(i));
        child->setIcon(0, icon);
        (this->*updater)(child);
    }
}

QString CContainerTreePanel::getLightName(int number)
{
    return QStringLiteral("Light %1").arg(number);
}

QString CContainerTreePanel::getCameraName(int number)
{
    return QStringLiteral("Camera %1").arg(number);
}

QString CContainerTreePanel::getMaterialName(int number)
{
    // Unlike the other names, this one comes from the scene, so it is empty when none is open.
    CScene* scene = GetScene();
    return scene ? QString::fromStdString(scene->GetMaterialName(number)) : QString();
}

QString CContainerTreePanel::getMeshName(int number)
{
    return QStringLiteral("Mesh %1").arg(number);
}
