#include "panels/CContainerTreePanel.h"

#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CTexture.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "engine/SceneFileNames.h"
#include "engine/SceneSettings.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

// What the user does in the KIV explorer: every action goes through the shell.

namespace
{
// The row's file: the data under the role after the row's number.
constexpr int c_pathRole = Qt::UserRole + 1;

void OpenIfExists(const QString& file)
{
    // The editor's open takes away what was said of the file before; a file still missing is
    // said once, in place of what was.
    if (QFileInfo(file).isFile())
        IEngineHost::Get().OpenInEditor(file);
    else
        IEngineHost::Get().GetOutputController()->TaskListCannotOpen(CMOXTString(file.toUtf8().constData()));
}
} // namespace

void CContainerTreePanel::showSelectedItemReferences()
{
    QTreeWidgetItem* current = currentItem();
    if (!current)
        return;
    QList<KIVObject> objects;
    generateObjectList(current, &objects);
    IEngineHost::Get().HighlightSceneNodes(objects);
}

void CContainerTreePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tree's own handling (expanding, collapsing) does not run.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
    {
        event->ignore();
        return;
    }
    event->accept();
    QTreeWidgetItem* item = selected.first();
    IEngineHost& host = IEngineHost::Get();
    CScene* scene = GetScene();
    switch (item->type())
    {
    case TreePanel::eLight:
    case TreePanel::eLightData:
        host.OpenLightPropertiesDialog(item->data(0, Qt::UserRole).toUInt());
        break;
    case TreePanel::eCamera:
        if (std::shared_ptr<IEngineSettings> settings = GetKalmirData())
            settings->SetCurrentCameraNumber(ItemNumber(item));
        host.OpenCameraPropertiesDialog(ItemNumber(item));
        break;
    case TreePanel::eCameraData:
        host.OpenCameraPropertiesDialog(ItemNumber(item));
        break;
    case TreePanel::eMaterial:
    case TreePanel::eMaterialData:
        host.OpenMaterialPropertiesDialog(ItemNumber(item), false);
        break;
    case TreePanel::ePostProcess:
    case TreePanel::eTexture:
    {
        const std::shared_ptr<CTextureManager> textures = host.GetTextureManager();
        const QString name = item->data(0, Qt::UserRole).toString();
        const CTexture* texture = textures ? textures->Find(CMOXTString(name.toUtf8().constData())) : nullptr;
        if (!texture)
            break;
        if (texture->IsRenderTexture())
            host.OpenInTextureViewer(texture);
        else
        {
            // The file the row leads to, as its menu's "Open in Lumaforge" takes it: a name the
            // effect holds leads from the effect's folder, not from the scene's.
            const QString path = item->data(0, c_pathRole).toString();
            host.OpenInLumaforge(path.isEmpty() ? QString::fromUtf8(texture->GetFilename().c_str()) : path);
        }
        break;
    }
    case TreePanel::eJexFile:
    case TreePanel::eMsfxFile:
        if (scene)
        {
            // The scene keeps its effect's path whole; one kept as given leads from its folder.
            const std::string effect = scene->GetMaterialEffectFileName(static_cast<unsigned>(ItemNumber(item)));
            OpenIfExists(QString::fromStdString(
                scenefilenames::Resolve(scenesettings::KivDirectory(scene->GetKIVFilePath()), effect)));
        }
        break;
    case TreePanel::eVertexShaderFile:
    case TreePanel::eFragmentShaderFile:
    {
        // The file the effect's name leads to from the effect's folder, whatever folder is current.
        const QString path = item->data(0, c_pathRole).toString();
        OpenIfExists(path.isEmpty() ? item->text(0) : path);
        break;
    }
    case TreePanel::eUniformData:
    {
        QTreeWidgetItem* materialItem = item->parent() ? item->parent()->parent() : nullptr;
        if (!scene || !materialItem)
            break;
        const unsigned material = static_cast<unsigned>(ItemNumber(materialItem));
        const unsigned semantic = item->data(0, Qt::UserRole).toUInt();
        if (const SGenericUniform* value = scene->GetClientData(material, semantic))
        {
            host.OpenEditSemanticDialog(material, semantic, item->text(0), value->desc,
                                        value->valuePtr ? value->valuePtr : value->values);
            UpdateMaterials();
        }
        break;
    }
    default:
        event->ignore();
        break;
    }
}

void CContainerTreePanel::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidgetItem* current = ReleaseForContextMenu(event);
    if (!current)
        return;
    IEngineHost& host = IEngineHost::Get();
    switch (current->type())
    {
    case TreePanel::eLight:
    case TreePanel::eCamera:
    case TreePanel::eMesh:
        host.objectContextMenu();
        break;
    case TreePanel::eMaterial:
        host.materialContextMenu(current);
        break;
    case TreePanel::ePostProcess:
    case TreePanel::eTexture:
        host.textureContextMenu(current);
        break;
    case TreePanel::eJexFile:
        host.jexContextMenu(current);
        break;
    default:
        break;
    }
}

void CContainerTreePanel::keyPressEvent(QKeyEvent* event)
{
    // The tree's own key handling does not run: the arrow keys and type-ahead do nothing.
    CScene* scene = GetScene();
    if (!scene)
    {
        event->ignore();
        return;
    }
    event->accept();
    QTreeWidgetItem* current = currentItem();
    if (event->key() != Qt::Key_Delete || !current)
        return;
    if (current->type() == TreePanel::eUniformData)
    {
        const unsigned semantic = current->data(0, Qt::UserRole).toUInt();
        QTreeWidgetItem* effectRow = current->parent();
        if (!effectRow || !scene->GetClientData(static_cast<unsigned>(ItemNumber(effectRow)), semantic))
            return;
        QTreeWidgetItem* material = effectRow;
        while (material && material->type() != TreePanel::eMaterial)
            material = material->parent();
        if (material)
            IEngineHost::Get().DeleteUserSemantic(semantic, static_cast<unsigned>(ItemNumber(material)));
    }
    else if (current->type() == TreePanel::eMaterial)
        IEngineHost::Get().DeleteMaterial(static_cast<unsigned>(ItemNumber(current)));
}

void CContainerTreePanel::enterEvent(QEvent* event)
{
    CTreePanel::enterEvent(event);
    m_bUpdateMaterials = true;
    OnUpdate();
}

void CContainerTreePanel::OnItemChanged(QTreeWidgetItem* current)
{
    if (current)
        emit MaterialSelected(current->type() == TreePanel::eMaterial);
}

void CContainerTreePanel::highlightItem(QTreeWidgetItem* item)
{
    SelectWithAncestors(item);
    if (item->type() == TreePanel::eMaterial)
        item->setExpanded(true);
}

bool CContainerTreePanel::shouldHighlight(QTreeWidgetItem* item, const QList<KIVObject>& objects)
{
    CScene* scene = GetScene();
    if (!scene || objects.isEmpty())
        return false;
    const int kind = item->type();
    const int number = ItemNumber(item);
    // References from the scene explorer's light and camera node rows carry node numbers; its
    // material rows and the scene's own light and camera rows carry the object's number. A
    // number that names a node of the reference's kind is taken through the node. Mesh items
    // here are mesh nodes, as the scene explorer's mesh rows are: they match by number.
    const int objects0 = scene->NumberOfObjects();
    const int lights0 = objects0 + scene->NumberOfLights();
    const int cameras0 = lights0 + scene->NumberOfCameras();
    for (const KIVObject& o : objects)
    {
        if (o.itemKind != kind)
            continue;
        int object = o.itemIndex;
        bool isNode = false;
        if (kind == TreePanel::eLight)
            isNode = o.itemIndex >= objects0 && o.itemIndex < lights0;
        else if (kind == TreePanel::eCamera)
            isNode = o.itemIndex >= lights0 && o.itemIndex < cameras0;
        if (isNode)
            object = scene->GetObjectNode(static_cast<unsigned>(o.itemIndex))->objectIndex;
        if (object == number)
            return true;
    }
    return false;
}
