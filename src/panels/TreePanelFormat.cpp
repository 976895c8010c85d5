/*
 * Turns values, item kinds and tree rows into the text and icons of the explorer trees, and finds
 * rows again by their text. The item type given to a row when it is made is what the dump later
 * translates into a name. The dump visits an item, then its children by recursion, then its next
 * sibling.
 */
#include "panels/TreePanelFormat.h"

#include "engine/TreeItemKinds.h"
#include "gui_common/NoPictureIcon.h"

#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>

QString GNumber(double value)
{
    // 0.1 gives "0.1" and 1234567 gives "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString MakeQString(const MOXTVec3& v)
{
    return QStringLiteral("(%1, %2, %3)").arg(GNumber(v.x), GNumber(v.y), GNumber(v.z));
}

QString MakeQString(const MOXTVec4& v)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(GNumber(v.x), GNumber(v.y), GNumber(v.z), GNumber(v.w));
}

QIcon PlaceholderIcon()
{
    // A picture of nothing: the row keeps the room of an icon, so its text lines up with the
    // rows that have one. (The program's own resources put a picture at the placeholder's
    // resource path, which the rows must not show.)
    return NoPictureIcon();
}

QIcon UniformIconLookup(const SGenericUniformDesc& desc)
{
    // A null icon takes no room in the row, whereas the placeholder does, so this choice also
    // decides how the row's text is indented.
    bool placeholder = false;
    switch (desc.kind)
    {
    case 0:
        placeholder = desc.componentType <= 2;
        break;
    case 1:
        placeholder = desc.rows >= 2 && desc.rows <= 4;
        break;
    case 2:
    case 3:
    case 4:
        placeholder = true;
        break;
    default:
        break;
    }
    return placeholder ? PlaceholderIcon() : QIcon();
}

CMOXTString EnumToText(int kind)
{
    // Indexed by kind - eLight, so the order must follow the enumerators and eNode must be eLight
    // + 17. The null entry holds the place of a kind that has no name here and reads as "Unknown".
    static const char* const names[] = {"eLight",        "eCamera",         "eMaterial",          "ePostProcess",
                                        "eLightData",    "eCameraData",     "eJexFile",           "eMsfxFile",
                                        "eTexture",      "eFragmentShaderFile", "eVertexShaderFile", "eMaterialData",
                                        "eUniformData",  "eMesh",           nullptr,              "eActivePostprocess",
                                        "eCategory",     "eNode"};
    // The range is tested first, so the table is never read outside its 18 entries.
    if (kind < TreePanel::eLight || kind > TreePanel::eNode || !names[kind - TreePanel::eLight])
        return CMOXTString("Unknown");
    return CMOXTString(names[kind - TreePanel::eLight]);
}

int IndentationLevel(QTreeWidgetItem* item)
{
    int level = 0;
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        ++level;
    return level;
}

void DumpTree(QTreeWidgetItem* item, std::vector<std::string>* lines)
{
    // Siblings are walked in a loop rather than by recursion, so a long category cannot
    // exhaust the stack.
    for (; item; item = item->parent() ? item->parent()->child(item->parent()->indexOfChild(item) + 1) : nullptr)
    {
        // An item two levels down with the text "Box" gives "--|[eMesh] Box" if its type is eMesh.
        // Characters outside Latin-1 do not survive the conversion.
        std::string line(static_cast<size_t>(IndentationLevel(item)), '-');
        line += "|[";
        line += EnumToText(item->type()).c_str();
        line += "] ";
        line += item->text(0).toLatin1().toStdString();
        lines->push_back(line);
        if (item->childCount() > 0)
            DumpTree(item->child(0), lines);
    }
}

std::vector<std::string> DumpTree(QTreeWidget* tree)
{
    std::vector<std::string> lines;
    // A top-level item has no parent through which to reach its siblings, so the other overload
    // stops after one and they are walked here.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        DumpTree(tree->topLevelItem(i), &lines);
    return lines;
}

std::vector<QTreeWidgetItem*> MatchRowsByLabel(QTreeWidgetItem* item, const std::vector<QString>& labels,
                                               std::vector<QTreeWidgetItem*>* unmatched)
{
    std::vector<QTreeWidgetItem*> rows(labels.size(), nullptr);
    for (int c = 0; c < item->childCount(); ++c)
    {
        QTreeWidgetItem* child = item->child(c);
        const QString text = child->text(0);
        // labels.size() stands for "no match yet" and ends the search at the first hit. With the
        // labels "Color" and "Color 2", a row "Color 2" goes to "Color", so a longer label must
        // come before one it contains.
        size_t found = labels.size();
        for (size_t l = 0; l < labels.size() && found == labels.size(); ++l)
        {
            if (text.contains(labels[l]))
                found = l;
        }
        if (found < labels.size())
            rows[found] = child;
        else if (unmatched)
            unmatched->push_back(child);
    }
    return rows;
}

QTreeWidgetItem* AppendRow(QTreeWidgetItem* parent, int kind, const QIcon& icon)
{
    // The icon is set while the row belongs to no tree, so the tree sends no change signal for it.
    // addChild then hands ownership to parent, which must not be null.
    auto* row = new QTreeWidgetItem(kind);
    row->setIcon(0, icon);
    parent->addChild(row);
    return row;
}
