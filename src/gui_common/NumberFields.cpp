#include "gui_common/NumberFields.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QValidator>

namespace
{

// Stands in front of the spin box's own validator: it settles what the separators mean, then
// leaves the range, prefix, suffix and special value to the spin box as before.
class CSeparatorValidator : public QValidator
{
public:
    CSeparatorValidator(QAbstractSpinBox* box, const QValidator* own, bool decimal)
        : QValidator(box), m_box(box), m_own(own), m_decimal(decimal)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        int from = 0;
        int to = input.size();
        Affixes(input, &from, &to);
        for (int i = from; i < to; ++i)
        {
            const QChar c = input.at(i);
            if (c != QLatin1Char(',') && c != QLatin1Char('.'))
                continue;
            if (!m_decimal)
                return Invalid;
            input[i] = QLatin1Char('.');
        }
        return m_own ? m_own->validate(input, pos) : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (m_own)
            m_own->fixup(input);
    }

private:
    // Narrows [from, to) to the text between the box's prefix and suffix, where they are there.
    void Affixes(const QString& input, int* from, int* to) const
    {
        QString prefix, suffix;
        if (const auto* d = qobject_cast<const QDoubleSpinBox*>(m_box))
        {
            prefix = d->prefix();
            suffix = d->suffix();
        }
        else if (const auto* i = qobject_cast<const QSpinBox*>(m_box))
        {
            prefix = i->prefix();
            suffix = i->suffix();
        }
        if (!prefix.isEmpty() && input.startsWith(prefix))
            *from = prefix.size();
        if (!suffix.isEmpty() && input.endsWith(suffix) && input.size() - suffix.size() >= *from)
            *to = input.size() - suffix.size();
    }

    QPointer<QAbstractSpinBox> m_box;
    QPointer<const QValidator> m_own;
    bool m_decimal;
};

} // namespace

namespace NumberFields
{

QLocale FieldLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

void Apply(QAbstractSpinBox* box)
{
    const bool decimal = qobject_cast<QDoubleSpinBox*>(box) != nullptr;
    if (!box || (!decimal && !qobject_cast<QSpinBox*>(box)))
        return;
    QLineEdit* edit = box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!edit)
        return;
    // Where the user's own numbers have a decimal point (en_US, en_GB, C) the field already reads
    // a point as one, and a comma as the thousands separator its users type ("1,000" for a far
    // plane): it stays as it is.
    if (box->locale().decimalPoint() == QLatin1Char('.'))
        return;
    box->setLocale(FieldLocale());
    const QValidator* own = edit->validator();
    if (dynamic_cast<const CSeparatorValidator*>(own))
        return;
    edit->setValidator(new CSeparatorValidator(box, own, decimal));
}

void ApplyAll(QWidget* root)
{
    if (!root)
        return;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(root))
        Apply(box);
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>())
        Apply(box);
}

} // namespace NumberFields
