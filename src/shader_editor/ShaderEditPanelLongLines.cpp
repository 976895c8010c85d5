// The long lines of an editor panel (those its document's layout leaves without a text layout,
// CLongLineLayout): the part of each in view drawn by column, the caret, clicks and the keys
// that move by character, word or line placed by column, and the notice of what such a line
// leaves out. Asking the text layout anything of such a line would lay the whole line out.
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Kinds of characters a word move goes over in one run.
int Kind(QChar c)
{
    if (c.isSpace())
        return 0;
    return IsWordCharacter(c) ? 1 : 2;
}

// The position in text after one character from position (a surrogate pair is one).
int NextCharacter(const QString& text, int position)
{
    if (position >= text.size())
        return text.size();
    if (text.at(position).isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return position + 2;
    return position + 1;
}

int PreviousCharacter(const QString& text, int position)
{
    if (position <= 0)
        return 0;
    if (text.at(position - 1).isLowSurrogate() && position >= 2 && text.at(position - 2).isHighSurrogate())
        return position - 2;
    return position - 1;
}

// As the editor's word moves go: over the rest of a run of word or other characters and the
// blanks after it (forward), or the blanks before and then a run (backward).
int NextWord(const QString& text, int position)
{
    int i = position;
    if (i < text.size() && Kind(text.at(i)) != 0)
    {
        const int kind = Kind(text.at(i));
        while (i < text.size() && Kind(text.at(i)) == kind)
            ++i;
    }
    while (i < text.size() && Kind(text.at(i)) == 0)
        ++i;
    return i;
}

int PreviousWord(const QString& text, int position)
{
    int i = position;
    while (i > 0 && Kind(text.at(i - 1)) == 0)
        --i;
    if (i > 0)
    {
        const int kind = Kind(text.at(i - 1));
        while (i > 0 && Kind(text.at(i - 1)) == kind)
            --i;
    }
    return i;
}
} // namespace

int CShaderEditPanel::PositionAt(const QPoint& point) const
{
    const QTextCursor hit = cursorForPosition(point);
    const QTextBlock block = hit.block();
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout || !CLongLineLayout::IsLong(block))
        return hit.position();
    const qreal x = point.x() - contentOffset().x() - layout->TextLeft();
    return block.position() + layout->PositionAtColumnX(block, x);
}

std::pair<int, int> CShaderEditPanel::LongLineWord(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const QString text = layout ? layout->LongText(block)->text : block.text();
    const int at = position - block.position();
    int start = at;
    int end = at;
    while (start > 0 && IsWordCharacter(text.at(start - 1)))
        --start;
    while (end < text.size() && IsWordCharacter(text.at(end)))
        ++end;
    return {block.position() + start, block.position() + end};
}

bool CShaderEditPanel::LongLineKey(QKeyEvent* event)
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout)
        return false;
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool inLong = CLongLineLayout::IsLong(block);

    const bool up = event->matches(QKeySequence::MoveToPreviousLine) || event->matches(QKeySequence::SelectPreviousLine);
    const bool down = event->matches(QKeySequence::MoveToNextLine) || event->matches(QKeySequence::SelectNextLine);
    if (up || down)
    {
        const QTextBlock target = up ? block.previous() : block.next();
        if (!inLong && !CLongLineLayout::IsLong(target))
            return false;
        const QTextCursor::MoveMode mode =
            (event->matches(QKeySequence::SelectPreviousLine) || event->matches(QKeySequence::SelectNextLine))
                ? QTextCursor::KeepAnchor
                : QTextCursor::MoveAnchor;
        int position = 0;
        if (!target.isValid())
            position = up ? block.position() : block.position() + block.length() - 1;
        else
        {
            const int column = layout->ColumnAt(block, cursor.positionInBlock());
            position = target.position() + layout->PositionAtColumnX(target, column * layout->ColumnWidth());
        }
        cursor.setPosition(position, mode);
        setTextCursor(cursor);
        return true;
    }
    if (!inLong)
        return false;

    const int start = block.position();
    const int end = start + block.length() - 1;
    const int position = cursor.position();
    const QTextCursor::MoveMode keep = QTextCursor::KeepAnchor;
    const auto moveTo = [&](int to, QTextCursor::MoveMode mode)
    {
        cursor.setPosition(to, mode);
        setTextCursor(cursor);
        return true;
    };
    // Within the line by its text; at its ends on to the line before or after, as anywhere.
    const auto step = [&](bool forward, bool word)
    {
        if (forward && position >= end)
            return std::min(position + 1, document()->characterCount() - 1);
        if (!forward && position <= start)
            return std::max(0, position - 1);
        const std::shared_ptr<const CLongLineLayout::SLongText> line = layout->LongText(block);
        const QString& text = line->text;
        const int at = position - start;
        if (word)
            return start + (forward ? NextWord(text, at) : PreviousWord(text, at));
        return start + (forward ? NextCharacter(text, at) : PreviousCharacter(text, at));
    };

    if (event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar))
    {
        const bool forward = event->matches(QKeySequence::MoveToNextChar);
        // A selection closes on its side rather than moving a character on.
        if (cursor.hasSelection())
            return moveTo(forward ? cursor.selectionEnd() : cursor.selectionStart(), QTextCursor::MoveAnchor);
        return moveTo(step(forward, false), QTextCursor::MoveAnchor);
    }
    if (event->matches(QKeySequence::SelectNextChar))
        return moveTo(step(true, false), keep);
    if (event->matches(QKeySequence::SelectPreviousChar))
        return moveTo(step(false, false), keep);
    if (event->matches(QKeySequence::MoveToNextWord))
        return moveTo(step(true, true), QTextCursor::MoveAnchor);
    if (event->matches(QKeySequence::MoveToPreviousWord))
        return moveTo(step(false, true), QTextCursor::MoveAnchor);
    if (event->matches(QKeySequence::SelectNextWord))
        return moveTo(step(true, true), keep);
    if (event->matches(QKeySequence::SelectPreviousWord))
        return moveTo(step(false, true), keep);

    if (isReadOnly())
        return false;
    // Every edit of a long line is made here inside an edit block: a cursor that edits outside
    // one places its column through the line's text layout afterwards, and that layout, which
    // the edit has thrown away, is built again over the whole line (a tenth of a second at four
    // megabytes). The text view's caret follows the edit as every cursor does.
    // Qt merges the undo steps of letters typed one after another, and of characters deleted
    // one after another; inside an edit block it would not, so the block joins the last one.
    const auto edit = [&](int kind, auto change)
    {
        const SLongLineEdit& last = m_lastLongEdit;
        if (kind == last.kind && !cursor.hasSelection() && cursor.position() == last.caret &&
            document()->revision() == last.revision && document()->isModified())
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        change();
        cursor.endEditBlock();
        m_lastLongEdit = {kind, cursor.position(), document()->revision()};
        const QTextCursor shown = textCursor();
        if (shown.position() != cursor.position() || shown.anchor() != cursor.anchor())
            setTextCursor(cursor);
        return true;
    };
    const bool deleteNext = event->matches(QKeySequence::Delete);
    const bool deleteWordAfter = event->matches(QKeySequence::DeleteEndOfWord);
    const bool deleteWordBefore = event->matches(QKeySequence::DeleteStartOfWord);
    if (deleteNext || deleteWordAfter || deleteWordBefore)
    {
        if (cursor.hasSelection())
            return edit(0, [&] { cursor.removeSelectedText(); });
        const int to = deleteWordBefore ? step(false, true) : step(true, deleteWordAfter);
        if (to == position)
            return true;
        return edit(deleteWordBefore ? 3 : 2,
            [&]
            {
                cursor.setPosition(to, keep);
                cursor.removeSelectedText();
            });
    }
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        return edit(cursor.hasSelection() ? 0 : 3, [&] { cursor.deletePreviousChar(); });
    const QString typed = event->text();
    if (!typed.isEmpty() && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t')) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    {
        return edit(cursor.hasSelection() || overwriteMode() ? 0 : 1,
            [&]
            {
                // Overwriting takes the character after the caret.
                if (overwriteMode() && !cursor.hasSelection() && position < end)
                    cursor.setPosition(step(true, false), keep);
                cursor.insertText(typed);
            });
    }
    return false;
}

QVariant CShaderEditPanel::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (layout && (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle))
    {
        const QTextCursor cursor = textCursor();
        const int position = query == Qt::ImCursorRectangle ? cursor.position() : cursor.anchor();
        const QTextBlock block = document()->findBlock(position);
        if (CLongLineLayout::IsLong(block))
        {
            const QPointF offset = contentOffset();
            const qreal x = offset.x() + layout->TextLeft() +
                            layout->ColumnAt(block, position - block.position()) * layout->ColumnWidth();
            const qreal y = blockBoundingGeometry(block).translated(offset).top();
            return QRectF(x, y, cursorWidth(), layout->LineHeight());
        }
    }
    return QPlainTextEdit::inputMethodQuery(query);
}

bool CShaderEditPanel::CaretInLongLine() const
{
    return CLongLineLayout::Of(document()) && CLongLineLayout::IsLong(textCursor().block()) && hasFocus() &&
           (textInteractionFlags() & (Qt::TextSelectableByKeyboard | Qt::TextEditable));
}

void CShaderEditPanel::RestartLongCaretBlink()
{
    if (!CaretInLongLine())
        return;
    m_bLongCaretShown = true;
    const int half = QApplication::cursorFlashTime() / 2;
    if (half > 0)
        m_pLongCaretBlink->start(half);
    viewport()->update();
}

bool CShaderEditPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only the control's own timers reach it here: its caret blink and the short wait for a
    // third click, which the panel answers itself in a long line.
    if (watched == m_pTextControl && event->type() == QEvent::Timer && CaretInLongLine())
    {
        if (!m_pLongCaretBlink->isActive())
            RestartLongCaretBlink();
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void CShaderEditPanel::KeepLongCaretInView()
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!layout || !CLongLineLayout::IsLong(block) || !block.isVisible())
        return;
    // Lines do not wrap: the vertical bar counts lines, one per block.
    QScrollBar* vertical = verticalScrollBar();
    const int lines = std::max(1, int(viewport()->height() / layout->LineHeight()));
    const int number = block.firstLineNumber();
    if (number < vertical->value())
        vertical->setValue(number);
    else if (number >= vertical->value() + lines)
        vertical->setValue(number - lines + 1);

    QScrollBar* horizontal = horizontalScrollBar();
    const qreal column = layout->ColumnWidth();
    const int x = int(layout->TextLeft() + layout->ColumnAt(block, cursor.positionInBlock()) * column);
    const int width = viewport()->width();
    // Some text stays in view on the side the caret goes to.
    const int context = std::min(width / 3, int(8 * column));
    if (x - context < horizontal->value())
        horizontal->setValue(std::max(0, x - context));
    else if (x + cursorWidth() + context > horizontal->value() + width)
        horizontal->setValue(x + cursorWidth() + context - width);
}

void CShaderEditPanel::PaintLongLines(QPaintEvent* event)
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout || layout->LongLines().count == 0)
        return;
    const QRect area = event->rect();
    const QRect viewRect = viewport()->rect();
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    const QPointF offset = contentOffset();
    const QFont font = document()->defaultFont();
    const QFontMetricsF metrics(font);
    const bool fixedPitch = QFontInfo(font).fixedPitch();
    const bool showSpaces = document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces;
    const qreal column = layout->ColumnWidth();
    const int tab = layout->TabColumns();

    QPainter painter(viewport());
    painter.setFont(font);
    qreal top = blockBoundingGeometry(firstVisibleBlock()).translated(offset).top();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= area.bottom(); block = block.next())
    {
        const qreal height = blockBoundingRect(block).height();
        const qreal blockTop = top;
        top += height;
        if (!block.isVisible() || !CLongLineLayout::IsLong(block) || blockTop + height < area.top())
            continue;
        const QRect strip(viewRect.left(), int(blockTop), viewRect.width(), int(std::ceil(height)));
        // A caret blink repaints a sliver where the text view thinks the caret is: the whole
        // strip is painted again, so the caret drawn here blinks too.
        if (!area.contains(strip.intersected(viewRect)))
            viewport()->update(strip);

        const std::shared_ptr<const CLongLineLayout::SLongText> line = layout->LongText(block);
        const QString& text = line->text;
        const int blockStart = block.position();
        const qreal left = offset.x() + layout->TextLeft();
        // The characters in the event's area, with their columns, walked from the last column
        // mark before it.
        std::vector<int> columns;
        int first = -1;
        const qreal from = area.left() - left - column;
        const qreal to = area.right() + 1 - left;
        size_t mark = size_t(std::upper_bound(line->marks.begin(), line->marks.end(),
                                              int(std::floor(from / column)) - tab) -
                             line->marks.begin());
        mark = mark > 0 ? mark - 1 : 0;
        int col = line->marks[mark];
        int i = int(mark) * CLongLineLayout::SLongText::c_mark;
        for (; i < text.size(); ++i)
        {
            const QChar c = text.at(i);
            if (c.isLowSurrogate())
                continue;
            const int next = c == QLatin1Char('\t') ? col + tab - col % tab : col + 1;
            if (next * column > from)
            {
                if (first < 0)
                    first = i;
                if (col * column > to)
                    break;
            }
            if (first >= 0)
                columns.push_back(col);
            col = next;
        }
        if (first < 0)
            first = i;
        const int last = i; // one past the last character drawn
        // columns[k] is the column of the k-th drawn position that is no low surrogate.
        const auto xOf = [&](int position)
        {
            // The x of a position of the block within or at the edges of the drawn part.
            if (position <= first)
                return left + (columns.empty() ? col : columns.front()) * column -
                       (position < first ? column : 0);
            if (position >= last)
                return left + col * column + (position > last ? column : 0);
            int k = 0;
            for (int p = first; p < position; ++p)
                if (!text.at(p).isLowSurrogate())
                    ++k;
            return left + columns[size_t(std::min<int>(k, int(columns.size()) - 1))] * column;
        };

        // Backgrounds, then the text in the colour of the last selection that gives one.
        std::vector<QColor> colours(size_t(std::max(0, last - first)), palette().color(QPalette::Text));
        std::vector<bool> underline(colours.size(), false);
        for (const QAbstractTextDocumentLayout::Selection& selection : context.selections)
        {
            const int s = std::max(selection.cursor.selectionStart() - blockStart, first);
            const int e = std::min(selection.cursor.selectionEnd() - blockStart, last);
            if (e <= s)
                continue;
            const QBrush background = selection.format.background();
            if (background.style() != Qt::NoBrush)
                painter.fillRect(QRectF(QPointF(xOf(s), blockTop), QPointF(xOf(e), blockTop + height)), background);
            const bool foreground = selection.format.hasProperty(QTextFormat::ForegroundBrush);
            for (int p = s; p < e; ++p)
            {
                if (foreground)
                    colours[size_t(p - first)] = selection.format.foreground().color();
                if (selection.format.fontUnderline())
                    underline[size_t(p - first)] = true;
            }
        }
        const qreal baseline = blockTop + metrics.ascent() + std::max<qreal>(0, metrics.leading());
        int k = 0;
        for (int p = first; p < last;)
        {
            // A run of characters of one colour, drawn at its first column (each character at
            // its own where the font's characters differ in width).
            const QChar c = text.at(p);
            const int runStart = p;
            const size_t index = size_t(p - first);
            QString run;
            int end = p;
            if (c == QLatin1Char('\t') || (c == QLatin1Char(' ') && showSpaces))
            {
                if (showSpaces)
                    run = QString(c == QLatin1Char('\t') ? QChar(0x2192) : QChar(0xB7));
                end = p + 1;
            }
            else
            {
                do
                {
                    run += text.at(end);
                    ++end;
                } while (end < last && (fixedPitch || text.at(end).isLowSurrogate()) &&
                         text.at(end) != QLatin1Char('\t') && !(showSpaces && text.at(end) == QLatin1Char(' ')) &&
                         colours[size_t(end - first)] == colours[index] &&
                         underline[size_t(end - first)] == underline[index]);
            }
            const qreal x = left + columns[size_t(k)] * column;
            for (int q = runStart; q < end; ++q)
                if (!text.at(q).isLowSurrogate())
                    ++k;
            p = end;
            if (run.isEmpty())
                continue;
            painter.setPen(c == QLatin1Char('\t') || c == QLatin1Char(' ') ? palette().color(QPalette::Mid)
                                                                            : colours[index]);
            painter.drawText(QPointF(x, baseline), run);
            if (underline[index])
                painter.drawLine(QPointF(x, baseline + 1), QPointF(xOf(end), baseline + 1));
        }

        const int caretPosition =
            CaretInLongLine() ? (m_bLongCaretShown ? textCursor().position() : -1) : context.cursorPosition;
        const int caret = caretPosition - blockStart;
        if (caretPosition >= 0 && caret >= 0 && caret < block.length())
        {
            const qreal x = caret >= first && caret <= last ? xOf(caret)
                                                             : left + layout->ColumnAt(block, caret) * column;
            const qreal w = overwriteMode() ? column : cursorWidth();
            painter.fillRect(QRectF(x, blockTop, w, layout->LineHeight()),
                             overwriteMode() ? QColor(0, 0, 0, 96) : palette().color(QPalette::Text));
        }
    }
}

void CShaderEditPanel::FitVerticalRange()
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout || layout->LongLines().count == 0)
        return;
    // As the text view counts the lines that fill the view from the bottom, but a long line,
    // which has no text layout, counts as the one line it is.
    const qreal visible = viewport()->rect().height() - document()->documentMargin() - 1;
    qreal y = 0;
    int fromBottom = 0;
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous())
    {
        if (!block.isVisible())
            continue;
        y += blockBoundingRect(block).height();
        if (y > visible)
            break;
        fromBottom += block.lineCount();
    }
    const int maximum = std::max(0, document()->lineCount() - fromBottom);
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->maximum() > maximum)
        vertical->setRange(0, maximum);
}

int CShaderEditPanel::LongLineNoticeHeight() const
{
    return m_pLongLineNotice && !m_pLongLineNotice->isHidden() ? m_pLongLineNotice->sizeHint().height() : 0;
}

void CShaderEditPanel::UpdateLongLineNotice()
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const CLongLineLayout::SLongLines lines = layout ? layout->LongLines() : CLongLineLayout::SLongLines();
    const bool wasShown = !m_pLongLineNotice->isHidden();
    if (lines.count == 0)
        m_pLongLineNotice->hide();
    else
    {
        const QString limit = QString::number(CLongLineLayout::c_longLine);
        if (lines.count == 1)
            m_pLongLineNotice->setText(
                tr("Line %1 has %2 characters. A line of more than %3 characters is shown without colours and "
                   "the word under the caret is not marked in it; its text is kept as it is.")
                    .arg(lines.longestBlock + 1)
                    .arg(lines.longestLength)
                    .arg(limit));
        else
            m_pLongLineNotice->setText(
                tr("%1 lines have more than %2 characters (the longest, line %3, has %4). They are shown "
                   "without colours and the word under the caret is not marked in them; their text is kept as "
                   "it is.")
                    .arg(lines.count)
                    .arg(limit)
                    .arg(lines.longestBlock + 1)
                    .arg(lines.longestLength));
        m_pLongLineNotice->show();
    }
    if (wasShown != !m_pLongLineNotice->isHidden())
    {
        UpdateViewport();
        PlaceMargins();
    }
}
