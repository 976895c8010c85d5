#pragma once

#include <QLocale>

class QAbstractSpinBox;
class QWidget;

/**
 * Numeric fields that read and show numbers alike under every locale. The user's locale would take
 * a typed '.' for a group separator where ',' is the decimal point ("0.5" read as 5); here no field
 * has a group separator at all.
 *
 * A decimal field (QDoubleSpinBox) takes both '.' and ',' as its decimal point, turning a typed ','
 * into '.', and shows its value with '.'. An integer field (QSpinBox) refuses both. Prefixes,
 * suffixes and the special-value text keep working as the spin box has them.
 */
namespace NumberFields
{

/** The C locale with no group separator written or read: for a field's validator or spin box. */
QLocale FieldLocale();

/** Sets up one QSpinBox or QDoubleSpinBox; other spin boxes are left as they are. Doing it twice
 *  changes nothing more. */
void Apply(QAbstractSpinBox* box);

/** Sets up every QSpinBox and QDoubleSpinBox inside root (root itself included). */
void ApplyAll(QWidget* root);

} // namespace NumberFields
