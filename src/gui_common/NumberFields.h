#pragma once

#include <QLocale>

class QAbstractSpinBox;
class QWidget;

/**
 * Numeric fields that read a typed point as the decimal point and show their numbers with one
 * under every locale. A locale whose decimal point is ',' would take a typed '.' for a group
 * separator ("0.5" read as 5); there no field has a group separator at all: a decimal field
 * (QDoubleSpinBox) takes both '.' and ',' as its decimal point, turning a typed ',' into '.', and
 * shows its value with '.', and an integer field (QSpinBox) refuses both. Where the locale's
 * decimal point is '.' already (en_US, C) a field is left as the locale has it, so a comma stays
 * its thousands separator there ("1,000" is 1000). Either way a value with more decimals than the
 * field shows is refused while typed, as a spin box does. Prefixes, suffixes and the special-value
 * text keep working as the spin box has them.
 */
namespace NumberFields
{

/** The C locale with no group separator written or read: for a field's validator or spin box. */
QLocale FieldLocale();

/** Sets up one QSpinBox or QDoubleSpinBox for the locale it has now (the user's); other spin
 *  boxes are left as they are. Doing it twice changes nothing more. */
void Apply(QAbstractSpinBox* box);

/** Sets up every QSpinBox and QDoubleSpinBox inside root (root itself included). */
void ApplyAll(QWidget* root);

} // namespace NumberFields
