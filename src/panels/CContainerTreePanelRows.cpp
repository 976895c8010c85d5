/*
 * Fills the rows below lights, cameras and meshes, and lists the render targets of the dependency
 * chain. The three object updates share one pattern: match existing rows to a list of labels,
 * append those missing, then write label and value into each row present. Labels, row slots and
 * values are parallel lists, so a change to one order must be made in the others. The chain update
 * instead matches the number of rows to the chain and then names them by position, and runs again
 * on later refreshes until it has found a chain to show.
 */
#include "panels/CContainerTreePanel.h"

#include "engine/CScene.h"
#include "engine/IEngineHost.h"
#include "engine/RenderPassLoader.h"
#include "panels/TreePanelFormat.h"

// The rows of lights, cameras and meshes, and the dependency chain's render targets.

namespace
{
const char* const c_colourIcon = ":/MOXKalmir/Icons/ColourProperty_16.png";
const char* const c_otherIcon = ":/MOXKalmir/Icons/OtherProperty_16.png";

// Reads three consecutive floats, so v must point to at least that many.
MOXTVec3 Vec3(const float* v)
{
    return MOXTVec3(v[0], v[1], v[2]);
}

// The number under the user role tells later handling which object a detail row belongs to; a
// double-click on a light's detail row opens that light's properties with it.
void SetRow(QTreeWidgetItem* row, const QString& text, int number)
{
    row->setText(0, text);
    row->setData(0, Qt::UserRole, number);
}
} // namespace

// The set of rows depends on the light's type, so a change of type both adds and removes rows: a
// spot light turned into a point light loses Direction, Attenuation and Falloff and keeps
// Position. Needs a loaded scene.
void CContainerTreePanel::UpdateLight(QTreeWidgetItem* item)
{
    // These values index labels, rows and texts alike; all three must follow this order.
    enum
    {
        eColour,
        eType,
        ePosition,
        eDirection,
        eAttenuation,
        eFalloff
    };
    const int n = ItemNumber(item);
    item->setToolTip(0, QStringLiteral("LIGHT%1").arg(n));
    const std::vector<QString> labels = {QStringLiteral("Colour"),    QStringLiteral("Type"),
                                         QStringLiteral("Position"),  QStringLiteral("Direction"),
                                         QStringLiteral("Attenuation"), QStringLiteral("Falloff")};
    // One slot for each label, null where the light has no such row yet.
    std::vector<QTreeWidgetItem*> rows = MatchRowsByLabel(item, labels, nullptr);
    const SLight light = GetScene()->GetLight(n);
    const QIcon colourIcon(c_colourIcon);
    const QIcon otherIcon(c_otherIcon);

    auto need = [&](int row) {
        if (!rows[row])
            rows[row] = AppendRow(item, TreePanel::eLightData, row == eColour ? colourIcon : otherIcon);
    };
    // Deleting the item also takes it out of the tree, and a null slot is allowed. Clearing the
    // slot matters, as the last loop writes to whatever is not null.
    auto drop = [&](int row) {
        delete rows[row];
        rows[row] = nullptr;
    };
    need(eColour);
    need(eType);
    switch (light.type)
    {
    case 0: // point
        need(ePosition);
        drop(eDirection), drop(eAttenuation), drop(eFalloff);
        break;
    case 1: // directional
        need(eDirection);
        drop(ePosition), drop(eAttenuation), drop(eFalloff);
        break;
    case 2: // spot
        need(eDirection), need(ePosition), need(eAttenuation), need(eFalloff);
        break;
    // Another type neither adds nor removes optional rows; those already there stay and are
    // refreshed, and the Type row shows its label without a value.
    default:
        break;
    }

    QString type = labels[eType];
    if (light.type == 0)
        type += QStringLiteral(" = Point Light");
    else if (light.type == 1)
        type += QStringLiteral(" = Directional Light");
    else if (light.type == 2)
        type += QStringLiteral(" = Spot Light");
    // All six texts are built, even for rows this type lacks; the loop below skips those by their
    // null slot.
    const QString texts[] = {
        labels[eColour] + QStringLiteral(" = ") + MakeQString(Vec3(light.colour)),
        type,
        labels[ePosition] + QStringLiteral(" = ") + MakeQString(Vec3(light.position)),
        labels[eDirection] + QStringLiteral(" = ") + MakeQString(Vec3(light.direction)),
        labels[eAttenuation] + QStringLiteral(":  Const=") + GNumber(light.constantAttenuation) +
            QStringLiteral(", Lin=") + GNumber(light.linearAttenuation) + QStringLiteral(", Quad=") +
            GNumber(light.quadraticAttenuation),
        labels[eFalloff] + QStringLiteral(": Angle=") + GNumber(light.falloffAngle) + QStringLiteral(", Exponent=") +
            GNumber(light.falloffExponent),
    };
    for (size_t r = 0; r < rows.size(); ++r)
    {
        if (rows[r])
            SetRow(rows[r], texts[r], n);
    }
}

void CContainerTreePanel::UpdateCamera(QTreeWidgetItem* item)
{
    const int n = ItemNumber(item);
    const std::vector<QString> labels = {QStringLiteral("FOV"),  QStringLiteral("Far"), QStringLiteral("Near"),
                                         QStringLiteral("From"), QStringLiteral("To"),  QStringLiteral("Up")};
    std::vector<QTreeWidgetItem*> rows = MatchRowsByLabel(item, labels, nullptr);
    const QIcon otherIcon(c_otherIcon);
    // The reference to the pointer stores the new row back into the vector. Afterwards no slot is
    // null, which the last loop relies on, as it does not check.
    for (QTreeWidgetItem*& row : rows)
    {
        if (!row)
            row = AppendRow(item, TreePanel::eCameraData, otherIcon);
    }
    const SCamera camera = GetScene()->GetCamera(n);
    // In the order of labels: From is the camera's position and To its target.
    const QString values[] = {GNumber(camera.fov),          GNumber(camera.farPlane),
                              GNumber(camera.nearPlane),    MakeQString(camera.position),
                              MakeQString(camera.target),   MakeQString(camera.up)};
    for (size_t r = 0; r < rows.size(); ++r)
        SetRow(rows[r], labels[r] + QStringLiteral(" = ") + values[r], n);
}

void CContainerTreePanel::UpdateMesh(QTreeWidgetItem* item)
{
    const int n = ItemNumber(item);
    const std::vector<QString> labels = {QStringLiteral("Vertices"), QStringLiteral("Faces")};
    std::vector<QTreeWidgetItem*> strangers;
    std::vector<QTreeWidgetItem*> rows = MatchRowsByLabel(item, labels, &strangers);
    // Rows matching neither label are removed, unlike for lights and cameras, where no such list
    // is asked for.
    for (QTreeWidgetItem* stranger : strangers)
        delete stranger;
    const QIcon otherIcon(c_otherIcon);
    for (QTreeWidgetItem*& row : rows)
    {
        if (!row)
            row = AppendRow(item, TreePanel::eMeshData, otherIcon);
    }
    // An object whose mesh did not exist in the file has none: it shows no vertices or faces.
    const SKIVMesh* mesh = GetScene()->GetObjectMesh(n);
    // With no mesh the row reads "Vertices = 0", so both rows exist for every mesh item.
    SetRow(rows[0], labels[0] + QStringLiteral(" = ") + QString::number(mesh ? mesh->numVertices : 0u), n);
    SetRow(rows[1], labels[1] + QStringLiteral(" = ") + QString::number(mesh ? mesh->numFaces : 0u), n);
}

// Adjusts the number of rows first and the contents afterwards, so rows already there are reused.
void CContainerTreePanel::UpdatePostProcess()
{
    // The chain is process-wide; it is read while a scene view exists, renderer or not.
    const std::vector<SEffectNameInfo>* chain =
        IEngineHost::Get().GetMainScenePanel() ? GetPostProcessDependenciesTmp() : nullptr;
    QTreeWidgetItem* category = m_pDependencyChainItem;
    if (!chain || chain->empty())
    {
        // The mark stays set: every later refresh looks again.
        while (category->childCount() > 0)
            delete category->takeChild(0);
        return;
    }
    const unsigned count = static_cast<unsigned>(chain->size());
    // Counts before adding or removing: with 5 targets and 3 rows, two blank placeholder rows are
    // appended here and named further down.
    unsigned have = GetNumberOfChildrenOfType(TreePanel::ePostProcess, category);
    for (; have < count; ++have)
        AppendRow(category, TreePanel::ePostProcess, PlaceholderIcon());
    for (; have > count; --have)
    {
        int victim = category->childCount() - 1;
        for (int i = 0; i < category->childCount(); ++i)
        {
            QTreeWidgetItem* child = category->child(i);
            const unsigned k = child->data(0, Qt::UserRole).toUInt();
            if (k >= count || child->text(0) != QString::fromUtf8((*chain)[k].targetName.c_str()))
            {
                victim = i;
                break;
            }
        }
        delete category->takeChild(victim);
    }
    // Names go by position, so row i shows chain entry i whichever rows were added or removed
    // before. This needs the category to hold nothing but render-target rows; the child count then
    // equals the chain's length and i stays within it.
    for (int i = 0; i < category->childCount(); ++i)
    {
        QTreeWidgetItem* child = category->child(i);
        SetRow(child, QString::fromUtf8((*chain)[static_cast<size_t>(i)].targetName.c_str()), i);
        UpdatePostProcess(child);
    }
    // Reached only after a non-empty chain has been listed.
    m_bUpdatePostProcess = false;
}

// Replaces the number SetRow put under the same role, so it has to run after SetRow, once the text
// is in place.
void CContainerTreePanel::UpdatePostProcess(QTreeWidgetItem* item)
{
    // The double-click finds the render target's texture by this name.
    item->setData(0, Qt::UserRole, item->text(0));
}
