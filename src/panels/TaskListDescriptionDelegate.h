#pragma once

#include <QStyledItemDelegate>

/**
 * Paints a task-list description on its row's one line, cut in the middle when the column is
 * too narrow for it. A message ends with what it is about (the name a compiler stumbled on, a
 * reason, a limit such as "(maximum is 5000)"), so a row keeps its start and its end; the
 * cell's tip holds it whole. The cell's text stays as it is: only what is painted changes.
 */
class CTaskListDescriptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /** The description as OneLineDescription gives it. */
    QString displayText(const QVariant& value, const QLocale& locale) const override;

    /** The cell's tip as written: a message that looks like rich text (a tag such as "<b>", an
     *  entity such as "&lt;") is shown as its characters, its blanks and lines kept. */
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    /** No word wrap, the text cut in the middle. */
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

namespace TaskListDescription
{
/** Characters kept of each end of a text too long for any column. A column cut in the middle
 *  shows half its width of each end, and 512 characters are some 3,000 pixels or more: what
 *  is painted is as if the whole text were cut, and painting a line of 4,096 characters (a
 *  compiler's cut line) takes half the time it took wrapped. */
constexpr int c_keptEnd = 512;

/**
 * What a row paints of `text`: its lines joined by one space each, line breaks at its ends
 * dropped; and of a text longer than 2 * c_keptEnd + 1 characters only the first and the last
 * c_keptEnd with an ellipsis between them, so that painting a very long message costs no more
 * than a long one.
 */
QString OneLine(const QString& text);

/** `text` on one line, whole: its lines joined by one space each (none added beside a blank),
 *  line breaks at its ends dropped. */
QString JoinLines(const QString& text);
} // namespace TaskListDescription
