/*
 * Each Fill records the stored value and the field's read-back under the widget's address; Value
 * and Text compare the field with that read-back to choose between the stored value and a fresh
 * conversion.
 */
#include "dialogs/StoredFieldValues.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

void StoredFieldValues::Fill(QDoubleSpinBox* box, float stored)
{
    {
        const QSignalBlocker quiet(box);
        box->setValue(double(stored));
    }
    // Read back after setValue: in a box of two decimals a stored 0.123 shows 0.12, and Value
    // still returns 0.123 while 0.12 is shown.
    m_numbers[box] = SNumber{stored, box->value()};
}

void StoredFieldValues::Fill(QLineEdit* edit, const std::string& stored)
{
    edit->setText(QString::fromUtf8(stored.data(), int(stored.size())));
    m_texts[edit] = SText{stored, edit->text()};
}

float StoredFieldValues::Value(const QDoubleSpinBox* box) const
{
    const auto found = m_numbers.find(box);
    if (found != m_numbers.end() && box->value() == found->second.shown)
        return found->second.stored;
    return float(box->value());
}

std::string StoredFieldValues::Text(const QLineEdit* edit) const
{
    const auto found = m_texts.find(edit);
    if (found != m_texts.end() && edit->text() == found->second.shown)
        return found->second.stored;
    return edit->text().toUtf8().toStdString();
}
