#pragma once

#include <QtCore/QString>

#include <string>
#include <unordered_map>

class QDoubleSpinBox;
class QLineEdit;

/**
 * The values a dialog's fields were filled from, beside what each field showed then. A spin
 * box rounds to its decimals and clamps to its range, and a name decoded for a line edit may
 * not encode back to the same bytes, so a field read back as it shows would change values the
 * user never touched. A field yields its stored value until the user makes it show something
 * else; one typed back exactly as it showed yields its stored value again.
 */
class StoredFieldValues
{
public:
    /** Shows stored in box, without the box's signals, and remembers both. */
    void Fill(QDoubleSpinBox* box, float stored);
    /** Shows stored (UTF-8) in edit and remembers both. */
    void Fill(QLineEdit* edit, const std::string& stored);

    /** The stored value while box shows what it was filled with, else the box's value.
     *  A box never filled yields its value. */
    float Value(const QDoubleSpinBox* box) const;
    /** The stored text while edit shows what it was filled with, else its text in UTF-8. */
    std::string Text(const QLineEdit* edit) const;

private:
    struct SNumber
    {
        float stored;
        double shown;
    };
    struct SText
    {
        std::string stored;
        QString shown;
    };
    std::unordered_map<const QDoubleSpinBox*, SNumber> m_numbers;
    std::unordered_map<const QLineEdit*, SText> m_texts;
};
