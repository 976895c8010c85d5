#pragma once

#include "engine/SGenericUniformDesc.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <QIcon>
#include <QString>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Value formats and diagnostics shared by the explorer trees' row updaters.

/** "(x, y, z)", each component in the general format with 6 significant digits. */
QString MakeQString(const MOXTVec3& v);
/** "(x, y, z, w)" likewise. */
QString MakeQString(const MOXTVec4& v);
/** A double in the general format with 6 significant digits. */
QString GNumber(double value);
/** The icon of a uniform row: the placeholder for the shapes the editors handle, else none. */
QIcon UniformIconLookup(const SGenericUniformDesc& desc);
/** The enumerator name of an item kind ("eLight" ... "eNode"); "Unknown" otherwise. */
CMOXTString EnumToText(int kind);
/** Number of ancestors of the item (0 at the top level). */
int IndentationLevel(QTreeWidgetItem* item);
/** One line per item: a dash per ancestor, "|[", the kind's name, "] " and the text. */
std::vector<std::string> DumpTree(QTreeWidget* tree);
/** The item's subtree and, below the top level, its later siblings with theirs. */
void DumpTree(QTreeWidgetItem* item, std::vector<std::string>* lines);
/**
 * Recognises an object item's property rows by label: each child is the row of the first
 * label (in the given order) that its text contains; a later child replaces an earlier match.
 * Entry i is label i's row or null; children matching no label go to unmatched (when given).
 */
std::vector<QTreeWidgetItem*> MatchRowsByLabel(QTreeWidgetItem* item, const std::vector<QString>& labels,
                                               std::vector<QTreeWidgetItem*>* unmatched);
/** A new row of kind with empty text and the icon, appended to parent. */
QTreeWidgetItem* AppendRow(QTreeWidgetItem* parent, int kind, const QIcon& icon);
/** The icon the trees use where a row shows no picture. */
QIcon PlaceholderIcon();
