/*
 * Keeps the scene tree in step with the open scene by reusing rows where it can. OnUpdate makes
 * sure the two top-level rows exist, indexes the node rows, runs the category updates and then
 * shows the selection. Objects come before materials, because material rows hang below object
 * rows. The index in m_rowIndex is shared by GetItem, ParentItem and NoteRow and holds raw row
 * pointers, so it is dropped when the refresh ends.
 */
#include "panels/CSceneTreePanel.h"
#include "gui_common/SharedIcon.h"

#include "engine/CEffectManager.h"
#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/RenderPassLoader.h"
#include "panels/CScenePanel.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace
{
const char* const c_sceneIcon = ":/MOXKalmir/Icons/Scene_16.png";
const char* const c_postProcessIcon = ":/MOXKalmir/Icons/DependencyChain_16.png";
const char* const c_objectIcon = ":/MOXKalmir/Icons/Object_16.png";
const char* const c_materialIcon = ":/MOXKalmir/Icons/Material_16.png";
const char* const c_lightIcon = ":/MOXKalmir/Icons/Light_16.png";
const char* const c_cameraIcon = ":/MOXKalmir/Icons/Camera_16.png";

// The kind becomes the row's type(), which is fixed at construction, while the number can be
// rewritten later. The row has no owner until the caller adds it to a parent.
QTreeWidgetItem* MakeRow(TreePanel::ETreeItem kind, const QString& text, int number, const QIcon& icon)
{
    auto* row = new QTreeWidgetItem(kind);
    row->setText(0, text);
    row->setData(0, Qt::UserRole, number);
    row->setIcon(0, icon);
    return row;
}

// One light can have two rows: with 5 objects, light 0 is listed here as number 0, and as the
// parent of another node it has a hierarchy row numbered 5. A row that never had the role set
// reads as false, so it counts as a category row.
bool IsCategoryRow(const QTreeWidgetItem* row, TreePanel::ETreeItem kind)
{
    return row->type() == kind && !row->data(0, CSceneTreePanel::c_nodeRowRole).toBool();
}

// The rows lookups find: mesh rows and the hierarchy rows of parent nodes.
bool IsNodeRow(const QTreeWidgetItem* row)
{
    return row->type() == TreePanel::eMesh || row->data(0, CSceneTreePanel::c_nodeRowRole).toBool();
}

QString Utf8(const std::string& text)
{
    // Passing the size keeps the whole string, even past an embedded null character.
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// The object picture drawn at half opacity on a transparent picture of the same size.
QIcon FadedIcon(const QIcon& icon)
{
    const QPixmap source = icon.pixmap(16, 16);
    // An icon that yields no picture gives an empty size, and a painter can't work on an empty
    // pixmap. The fallback is then a fully transparent 16 by 16 picture.
    QPixmap faded(source.size().isEmpty() ? QSize(16, 16) : source.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.5);
    painter.drawPixmap(0, 0, source);
    painter.end();
    return QIcon(faded);
}

bool IsNodeHidden(int node)
{
    CScenePanel* view = IEngineHost::Get().GetMainScenePanel();
    // Without a main view no node counts as hidden, so its row gets the plain icon.
    return view && view->IsMeshNodeHidden(node);
}
} // namespace

CSceneTreePanel::CSceneTreePanel(QWidget* parent) : CTreePanel(parent)
{
    header()->hide();
    // The double-click handler toggles expansion itself.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::itemPressed, this, &CSceneTreePanel::OnItemPressed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CSceneTreePanel::OnItemDoubleClicked);
}

void CSceneTreePanel::MarkAll()
{
    m_updateObjects = m_updateLights = m_updateCameras = m_updateMaterials = m_updatePostProcess = true;
}

void CSceneTreePanel::ClearAll()
{
    // The index goes first, since clear() deletes the rows its pointers refer to.
    m_rowIndex.clear();
    m_indexValid = false;
    clear();
    MarkAll();
}

// Uses the index during a refresh and a search of the tree at other times. Only mesh lookups may
// use the index: the scene's own light and camera rows are not in it, so a miss there would not
// mean that the row is absent.
QTreeWidgetItem* CSceneTreePanel::GetItem(int number, TreePanel::ETreeItem kind) const
{
    // A refresh looks every node up, which a walk of the whole tree would make quadratic.
    if (m_indexValid && kind == TreePanel::eMesh)
    {
        const auto found = m_rowIndex.find(RowKey(kind, number));
        return found == m_rowIndex.end() ? nullptr : found->second;
    }
    return FindItem(kind, number);
}

void CSceneTreePanel::IndexRows()
{
    m_rowIndex.clear();
    ForEachItem([this](QTreeWidgetItem* row) { NoteRow(row); });
    m_indexValid = true;
}

void CSceneTreePanel::NoteRow(QTreeWidgetItem* row)
{
    // emplace leaves an existing key alone. A node's row and its "Mesh" child share kind and
    // number, so the one noted first stays the answer to lookups.
    if (IsNodeRow(row))
        m_rowIndex.emplace(RowKey(row->type(), ItemNumber(row)), row);
}

void CSceneTreePanel::OnUpdate(TreePanel::ETreeItem eItem)
{
    switch (eItem)
    {
    case TreePanel::eLight:
        m_updateLights = true;
        break;
    case TreePanel::eCamera:
        m_updateCameras = true;
        break;
    case TreePanel::eMaterial:
        m_updateMaterials = true;
        break;
    case TreePanel::eMesh:
        m_updateObjects = true;
        break;
    case TreePanel::eActivePostprocess:
        m_updatePostProcess = true;
        break;
    // Other kinds mark nothing, but the refresh below still runs.
    default:
        break;
    }
    OnUpdate();
}

void CSceneTreePanel::OnUpdate()
{
    if (!GetScene())
    {
        ClearAll();
        return;
    }
    // The category updates address the two top-level rows by position, so both must exist before
    // any of them runs.
    if (!topLevelItem(0))
    {
        QTreeWidgetItem* scene = new QTreeWidgetItem(TreePanel::eCategory);
        scene->setText(0, QStringLiteral("Scene"));
        scene->setIcon(0, SharedIcon(QString::fromLatin1(c_sceneIcon)));
        // Enabled without being selectable: the row can be expanded but is not highlighted.
        scene->setFlags(Qt::ItemIsEnabled);
        addTopLevelItem(scene);
        // Expansion is kept by the tree, so it takes effect only once the row has been added.
        scene->setExpanded(true);
    }
    if (!topLevelItem(1))
    {
        QTreeWidgetItem* post = new QTreeWidgetItem(TreePanel::eActivePostprocess);
        post->setText(0, QStringLiteral("Post Processing "));
        post->setIcon(0, SharedIcon(QString::fromLatin1(c_postProcessIcon)));
        post->setFlags(Qt::ItemIsEnabled);
        addTopLevelItem(post);
        post->setExpanded(true);
    }
    // Every refresh rebuilds every category: the marks are never cleared, so a change that
    // arrives without its own update code still shows.
    IndexRows();
    if (m_updateObjects)
        UpdateObjects();
    if (m_updateLights)
        UpdateLights();
    if (m_updateCameras)
        UpdateCameras();
    if (m_updateMaterials)
        UpdateMaterials();
    if (m_updatePostProcess)
        UpdatePostProcess();
    ShowSelection();
    // Rows deleted during the refresh are light, camera and material rows, none of them indexed,
    // so the pointers hold up to here. Later changes to the tree would not be followed.
    m_indexValid = false;
    m_rowIndex.clear();
}

// Object i is also node i, so the same number serves for the name, the parent and the hidden
// state. Existing rows keep their place and get only a new name, number and icon.
void CSceneTreePanel::UpdateObjects()
{
    CScene* scene = GetScene();
    const QIcon objectIcon = SharedIcon(QString::fromLatin1(c_objectIcon));
    // Made once and never destroyed, as the shared icons are: a new faded
    // picture per refresh would leave its scaled copies in the pixmap cache.
    static const QIcon* const fadedIcon = new QIcon(FadedIcon(objectIcon));
    for (int i = 0; i < scene->NumberOfObjects(); ++i)
    {
        QTreeWidgetItem* row = GetItem(i, TreePanel::eMesh);
        if (!row)
        {
            row = MakeRow(TreePanel::eMesh, Utf8(scene->GetNodeName(i)), i, objectIcon);
            // The child has the same kind and number as the node's row, so pressing either one
            // selects the same node.
            row->addChild(MakeRow(TreePanel::eMesh, QStringLiteral("Mesh %1").arg(i), i, objectIcon));
            // ParentItem may add missing ancestors first. If one of them is itself an object, its
            // row is indexed there and GetItem finds it when the loop reaches that number.
            ParentItem(topLevelItem(0), i)->addChild(row);
            // Noted at once, so that a child of this node handled later in the same refresh finds
            // this row and doesn't get a second one.
            NoteRow(row);
        }
        row->setText(0, Utf8(scene->GetNodeName(i)));
        row->setData(0, Qt::UserRole, i);
        row->setIcon(0, IsNodeHidden(i) ? *fadedIcon : objectIcon);
    }
}

// Finds or makes the row that the node's own row belongs under. A missing parent row is made here
// and attached by asking for its own parent in turn, up to a known row or the Scene row. It reads
// m_rowIndex directly, so it relies on IndexRows having run.
QTreeWidgetItem* CSceneTreePanel::ParentItem(QTreeWidgetItem* sceneItem, int node)
{
    CScene* scene = GetScene();
    const int parent = scene->GetNodeParentIdx(node);
    // A parent index past the nodes (or the node itself) would never end the walk.
    if (parent < 0 || parent >= scene->InternalData_GetTotalNumberOfNodes() || parent == node)
        return sceneItem;
    // Nodes are numbered objects first, then lights, then cameras, then the rest. With 5 objects,
    // 2 lights and 1 camera the limits are 5, 7 and 8: node 6 is a light, node 7 a camera, and
    // node 8 a plain node.
    const int objects = scene->NumberOfObjects();
    const int lights = objects + scene->NumberOfLights();
    const int cameras = lights + scene->NumberOfCameras();
    TreePanel::ETreeItem kind = TreePanel::eNode;
    const char* icon = c_objectIcon;
    if (parent < objects)
        kind = TreePanel::eMesh;
    else if (parent < lights)
        kind = TreePanel::eLight, icon = c_lightIcon;
    else if (parent < cameras)
        kind = TreePanel::eCamera, icon = c_cameraIcon;
    const auto found = m_rowIndex.find(RowKey(kind, parent));
    if (found != m_rowIndex.end())
        return found->second;
    QTreeWidgetItem* row =
        MakeRow(kind, Utf8(scene->GetNodeName(parent)), parent, SharedIcon(QString::fromLatin1(icon)));
    // Marks the number as a node number. Without the mark, DoUpdateItems would count a light or
    // camera parent directly below the Scene row as its own and renumber or delete it.
    row->setData(0, c_nodeRowRole, true);
    // Attached before setExpanded, which has no effect on a row outside a tree.
    ParentItem(sceneItem, parent)->addChild(row);
    NoteRow(row);
    row->setExpanded(true);
    return row;
}

void CSceneTreePanel::UpdateLights()
{
    CScene* scene = GetScene();
    // New light rows go in front of the first camera row, so the lights stay together ahead of the
    // cameras. With no camera row yet, they are appended.
    QTreeWidgetItem* firstCamera = nullptr;
    for (int i = 0; !firstCamera && i < topLevelItem(0)->childCount(); ++i)
    {
        if (IsCategoryRow(topLevelItem(0)->child(i), TreePanel::eCamera))
            firstCamera = topLevelItem(0)->child(i);
    }
    DoUpdateItems(TreePanel::eLight, firstCamera, static_cast<unsigned>(scene->NumberOfLights()),
                  SharedIcon(QString::fromLatin1(c_lightIcon)), &CScene::GetLightName);
}

void CSceneTreePanel::UpdateCameras()
{
    CScene* scene = GetScene();
    DoUpdateItems(TreePanel::eCamera, nullptr, static_cast<unsigned>(scene->NumberOfCameras()),
                  SharedIcon(QString::fromLatin1(c_cameraIcon)), &CScene::GetCameraName);
}

// Brings the number of category rows to count, then renames and renumbers them from 0. Rows are
// not tied to a particular light or camera: if the first of three goes away, the last row is
// deleted and the other two take over the remaining names.
void CSceneTreePanel::DoUpdateItems(TreePanel::ETreeItem kind, QTreeWidgetItem* before, unsigned count,
                                    const QIcon& icon, NameOf nameOf)
{
    // Only the scene's own light or camera rows are the category's: hierarchy rows of a light
    // or camera node carry node numbers and stay as they are.
    QTreeWidgetItem* sceneItem = topLevelItem(0);
    auto categoryRows = [&]
    {
        unsigned n = 0;
        for (int i = 0; i < sceneItem->childCount(); ++i)
            n += IsCategoryRow(sceneItem->child(i), kind) ? 1u : 0u;
        return n;
    };
    while (categoryRows() < count)
    {
        QTreeWidgetItem* row = MakeRow(kind, QString(), 0, icon);
        // Looked up for each row, because an insertion pushes the camera row down. With it at 4,
        // the first new row lands at 4 and the next at 5, which keeps them in order.
        const int at = before ? sceneItem->indexOfChild(before) : -1;
        if (at >= 0)
            sceneItem->insertChild(at, row);
        else
            sceneItem->addChild(row);
    }
    while (categoryRows() > count)
    {
        for (int i = sceneItem->childCount() - 1; i >= 0; --i)
        {
            if (IsCategoryRow(sceneItem->child(i), kind))
            {
                // takeChild only detaches the row and hands over ownership, so it must be deleted
                // here. The last match goes first, and the outer loop then counts again.
                delete sceneItem->takeChild(i);
                break;
            }
        }
    }
    CScene* scene = GetScene();
    // Counts category rows, not children: with a mesh row at 0 and lights at 1 and 2, the lights
    // get 0 and 1.
    int k = 0;
    for (int i = 0; i < sceneItem->childCount(); ++i)
    {
        QTreeWidgetItem* row = sceneItem->child(i);
        if (!IsCategoryRow(row, kind))
            continue;
        row->setText(0, Utf8((scene->*nameOf)(k)));
        row->setData(0, Qt::UserRole, k);
        ++k;
    }
}

// Gives each object's row at most one new material child and reuses the one it has. A negative
// material number removes the child; a number past the scene's materials leaves the row untouched.
void CSceneTreePanel::UpdateMaterials()
{
    CScene* scene = GetScene();
    for (int i = 0; i < scene->NumberOfObjects(); ++i)
    {
        QTreeWidgetItem* row = GetItem(i, TreePanel::eMesh);
        if (!row)
            continue;
        const int m = scene->GetObjectMaterial(i);
        if (m < 0)
        {
            // Runs backwards, since taking a child out shifts the ones after it.
            for (int c = row->childCount() - 1; c >= 0; --c)
            {
                if (row->child(c)->type() == TreePanel::eMaterial)
                    delete row->takeChild(c);
            }
        }
        else if (m < scene->NumberOfMaterials())
        {
            QTreeWidgetItem* material = GetFirstChildOfType(TreePanel::eMaterial, row);
            if (!material)
            {
                material = MakeRow(TreePanel::eMaterial, QString(), m,
                                   SharedIcon(QString::fromLatin1(c_materialIcon)));
                row->addChild(material);
            }
            material->setText(0, Utf8(scene->GetMaterialName(m)));
            material->setData(0, Qt::UserRole, m);
        }
    }
}

void CSceneTreePanel::UpdatePostProcess()
{
    // Stays empty without a view, an effect manager or a matching effect, and the row then reads
    // "(None)".
    QString target;
    if (CScenePanel* view = IEngineHost::Get().GetMainScenePanel())
    {
        // A choice the view could not draw (its file read by no loaded effect, a shader of its
        // chain refused) is kept but not named: the row says what the view draws, as the
        // menu's check does.
        if (CEffectManager* effects = view->GetEffectManager())
        {
            const std::vector<SEffectNameInfo> listed = effects->GetPostProcessNames();
            if (const SEffectNameInfo* chosen = ChosenPostProcessIn(listed, effects->GetDrawnPostProcess()))
                target = QString::fromUtf8(chosen->targetName.c_str());
        }
    }
    topLevelItem(1)->setText(0, QStringLiteral("Post Processing ") +
                                    (target.isEmpty() ? QStringLiteral("(None)")
                                                      : QStringLiteral("(") + target + QStringLiteral(")")));
}

// Changes highlights only and does not select a node through the host. It also works outside a
// refresh, where GetItem searches the tree itself.
void CSceneTreePanel::ShowSelection()
{
    std::shared_ptr<IEngineSettings> settings = GetKalmirData();
    if (!settings || !GetScene() || !topLevelItem(0))
        return;
    const int selected = settings->GetSelectedNode();
    QTreeWidgetItem* row = selected < 0 ? nullptr : GetItem(selected, TreePanel::eMesh);
    QTreeWidgetItem* current = currentItem();
    const bool currentIsNode = current && current->type() == TreePanel::eMesh;
    // The node's "Mesh" row, pressed, shows the node as well as its first row does.
    const bool shown = row && (row->isSelected() ||
                               (currentIsNode && current->isSelected() && ItemNumber(current) == selected));
    if (row && !shown)
        setCurrentItem(row);
    else if (!row && currentIsNode)
        setCurrentItem(topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    // Rows another tree's references highlighted stay, but no row of a node not selected.
    for (QTreeWidgetItem* other : selectedItems())
        if (other->type() == TreePanel::eMesh && ItemNumber(other) != selected)
            other->setSelected(false);
}
