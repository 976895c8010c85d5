/*
 * Reduces a message to a bounded single line for painting and leaves the model's text alone. The
 * base delegate's initStyleOption calls displayText for the text to paint, which runs OneLine and,
 * through it, JoinLines; the elision settings then apply to that result. Tips take a separate path
 * and read the tooltip role, not the shortened text.
 */
#include "panels/TaskListDescriptionDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace
{
bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Where to cut `text` near `at` without parting a surrogate pair.
int CutAt(const QString& text, int at)
{
    // Moving the cut one back puts the whole pair behind it: the head loses that character, the
    // tail keeps it.
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}
} // namespace

QString TaskListDescription::OneLine(const QString& text)
{
    // At 1,025 characters or fewer a cut would save nothing: 512 + 1 + 512 is already 1,025.
    if (text.size() <= 2 * c_keptEnd + 1)
        return JoinLines(text);
    const int head = CutAt(text, c_keptEnd);
    const int tail = CutAt(text, text.size() - c_keptEnd);
    return JoinLines(text.left(head) + QChar(0x2026) + text.mid(tail));
}

QString TaskListDescription::JoinLines(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool broken = false;
    for (const QChar c : text)
    {
        if (IsLineBreak(c))
        {
            // A break is only remembered, and only once something stands before it, so leading
            // breaks vanish, trailing ones are never written out, and line.back() below has a
            // character to read. "a\r\n\nb" gives "a b".
            broken = !line.isEmpty();
            continue;
        }
        if (broken && !c.isSpace() && !line.back().isSpace())
            line += QLatin1Char(' ');
        broken = false;
        line += c;
    }
    return line;
}

QString CTaskListDescriptionDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Numbers, dates and other types keep the base class's locale formatting.
    if (value.userType() != QMetaType::QString)
        return QStyledItemDelegate::displayText(value, locale);
    return TaskListDescription::OneLine(value.toString());
}

void CTaskListDescriptionDelegate::initStyleOption(QStyleOptionViewItem* option,
                                                   const QModelIndex& index) const
{
    // The base fills the option first, so the two settings below have the last word.
    QStyledItemDelegate::initStyleOption(option, index);
    option->features &= ~QStyleOptionViewItem::WrapText;
    option->textElideMode = Qt::ElideMiddle;
}

bool CTaskListDescriptionDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // A tip that looks like rich text is shown as rich text, its tags taken away; such a message
    // is given to the tip escaped, so that what shows is what the compiler wrote.
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (!event || !view || event->type() != QEvent::ToolTip || !Qt::mightBeRichText(tip))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QRect cell = view->visualRect(index);
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<p style=\"white-space:pre-wrap\">") + tip.toHtmlEscaped() +
                           QStringLiteral("</p>"),
                       view, QRect(view->mapToGlobal(cell.topLeft()), cell.size()));
    return true;
}
