// The long lines of an editor panel (those its document's layout leaves without a text layout,
// CLongLineLayout): the part of each in view drawn piece by piece as the font shapes it, the
// caret, clicks and the keys that move by character, word, line or page placed from the widths
// of those pieces, and the notice of what such a line leaves out. Asking the text layout
// anything of such a line would lay the whole line out.
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/UndoStep.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// The most pieces of a long line measured at once for the caret's x: an edit leaves a few
// unmeasured around it.
constexpr size_t c_longCaretMeasuredAtMost = 64;

// The characters a word move of the text view stops at besides blanks.
bool IsWordSeparator(QChar c)
{
    switch (c.unicode())
    {
    case '.': case ',': case '?': case '!': case '@': case '#': case '$': case ':': case ';': case '-':
    case '<': case '>': case '[': case ']': case '(': case ')': case '{': case '}': case '=': case '/':
    case '+': case '%': case '&': case '^': case '*': case '\'': case '"': case '`': case '~': case '|':
    case '\\':
        return true;
    default:
        return false;
    }
}

bool IsBlank(const QString& text, int at)
{
    return text.at(at).isSpace();
}

// As the text view's word moves go: over a run of separators, or of other characters that are
// no blanks, then over the blanks after it (forward); over the blanks before, then such a run
// (backward).
int NextWord(const QString& text, int position)
{
    const int length = text.size();
    int i = position;
    if (i >= length)
        return i;
    if (IsWordSeparator(text.at(i)))
    {
        ++i;
        while (i < length && IsWordSeparator(text.at(i)))
            ++i;
    }
    else
        while (i < length && !IsBlank(text, i) && !IsWordSeparator(text.at(i)))
            ++i;
    while (i < length && IsBlank(text, i))
        ++i;
    return i;
}

int PreviousWord(const QString& text, int position)
{
    int i = std::min(position, text.size());
    while (i > 0 && IsBlank(text, i - 1))
        --i;
    if (i > 0 && IsWordSeparator(text.at(i - 1)))
        while (i > 0 && IsWordSeparator(text.at(i - 1)))
            --i;
    else
        while (i > 0 && !IsBlank(text, i - 1) && !IsWordSeparator(text.at(i - 1)))
            --i;
    return i;
}

// Whether the text view takes the caret's x again at the key, whether or not the caret moves:
// at moves by character or word, to a line's, block's or the text's ends, Select All, and at the
// keys that take text away (when it may edit).
bool TakesCaretXAgain(const QKeyEvent* event, bool readOnly)
{
    static const QKeySequence::StandardKey moves[] = {
        QKeySequence::MoveToNextChar,       QKeySequence::MoveToPreviousChar,    QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,   QKeySequence::MoveToNextWord,        QKeySequence::MoveToPreviousWord,
        QKeySequence::SelectNextWord,       QKeySequence::SelectPreviousWord,    QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,      QKeySequence::SelectStartOfLine,     QKeySequence::SelectEndOfLine,
        QKeySequence::MoveToStartOfBlock,   QKeySequence::MoveToEndOfBlock,      QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,     QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectAll,
    };
    static const QKeySequence::StandardKey removals[] = {QKeySequence::Delete, QKeySequence::DeleteEndOfWord,
                                                         QKeySequence::DeleteStartOfWord};
    for (const QKeySequence::StandardKey key : moves)
        if (event->matches(key))
            return true;
    if (readOnly)
        return false;
    for (const QKeySequence::StandardKey key : removals)
        if (event->matches(key))
            return true;
    return event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
}

// The text an input method is composing in block, at its place, with the formats the text
// view gave it.
CLongLineLayout::SPreedit PreeditOf(const QTextBlock& block)
{
    CLongLineLayout::SPreedit preedit;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->preeditAreaText().isEmpty())
        return preedit;
    preedit.position = layout->preeditAreaPosition();
    preedit.text = layout->preeditAreaText();
    preedit.formats = layout->formats();
    return preedit;
}
} // namespace

qreal CShaderEditPanel::LineX(const QTextBlock& block, int positionInBlock) const
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (layout && CLongLineLayout::IsLong(block))
        return layout->TextLeft() + layout->XAt(block, positionInBlock);
    QTextLayout* laid = block.layout();
    if (laid && laid->lineCount() == 0)
        document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = laid ? laid->lineForTextPosition(positionInBlock) : QTextLine();
    return line.isValid() ? line.cursorToX(positionInBlock) : document()->documentMargin();
}

int CShaderEditPanel::PositionAtLineX(const QTextBlock& block, qreal x) const
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (layout && CLongLineLayout::IsLong(block))
        return block.position() + layout->PositionAtX(block, x - layout->TextLeft());
    QTextLayout* laid = block.layout();
    if (laid && laid->lineCount() == 0)
        document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = laid && laid->lineCount() > 0 ? laid->lineAt(0) : QTextLine();
    return block.position() + (line.isValid() ? line.xToCursor(x) : 0);
}

bool CShaderEditPanel::KeepsGoalX(const QTextCursor& cursor) const
{
    return m_longGoal.position == cursor.position() && m_longGoal.revision == document()->revision();
}

qreal CShaderEditPanel::GoalX(const QTextCursor& cursor) const
{
    // Kept from the caret's place before the last move by line, as the text view keeps it,
    // while the caret stands where that move put it.
    if (KeepsGoalX(cursor))
        return m_longGoal.x;
    // The text view keeps in its caret the x of the place it was put at, measured then: a zoom,
    // font, tab width or shown blanks set since leave it as it was. It keeps it unrounded but
    // tells it in whole pixels, which is all that is known of it once the widths changed. It
    // measures none in a long line, where the panel keeps it (NoteLongCaretX).
    const qreal x = LineX(cursor.block(), cursor.positionInBlock());
    const int kept = cursor.verticalMovementX();
    if (!CLongLineLayout::IsLong(cursor.block()) && kept >= 0 && kept != int(x))
        return kept;
    return x;
}

void CShaderEditPanel::MeasureLongLineBefore(const QTextBlock& block, int positionInBlock) const
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const std::shared_ptr<const CLongLineLayout::SLongText> line = layout ? layout->KeptText(block) : nullptr;
    if (!line || line->measuredUpTo >= line->pieces.size())
        return;
    // Left to right only the pieces before the caret's move it; right to left the line's end
    // stands at the left, and every piece does.
    const size_t end = line->rightToLeft ? line->pieces.size() : line->PieceAt(positionInBlock) + 1;
    std::vector<int> starts;
    for (size_t i = line->measuredUpTo; i < end; ++i)
        if (!line->pieces[i].measured)
        {
            // A line still measured whole (just opened, or in another font) would hold the key
            // up for as long: its estimate stands.
            if (starts.size() == c_longCaretMeasuredAtMost)
                return;
            starts.push_back(line->pieces[i].start);
        }
    // Asking a piece's place measures it and places the pieces after it.
    for (const int start : starts)
        layout->XAt(block, start);
}

void CShaderEditPanel::NoteLongCaretX()
{
    const QTextCursor cursor = textCursor();
    const int revision = document()->revision();
    const bool edited = std::exchange(m_caretXRevision, revision) != revision;
    if (!CLongLineLayout::Of(document()) || KeepsGoalX(cursor))
        return;
    if (!CLongLineLayout::IsLong(cursor.block()))
    {
        // After an edit the text view takes the x where its caret stands, but not after an edit
        // the panel makes with a cursor of its own (a selection taken away as one undo step),
        // which moves the view's caret and leaves it the x it had.
        if (edited)
            m_longGoal = {LineX(cursor.block(), cursor.positionInBlock()), cursor.position(), revision};
        return;
    }
    // A caret the view never placed (where opening the text left it, nothing edited since)
    // keeps the x 0 it was made with, which it measures nowhere else in a long line: in a line
    // written right to left that is the line's end, not the place it stands at. An edit by a
    // cursor of the panel's own moves it and leaves it that x, where the view's own edit would
    // take it again.
    if (cursor.verticalMovementX() == 0 && !document()->isUndoAvailable() && !document()->isRedoAvailable())
    {
        m_longGoal = {0, cursor.position(), revision};
        return;
    }
    // The text view takes the x with the whole line's true widths when the caret is put there,
    // and keeps it through a later zoom, font or tab width: the pieces an edit cut again, which
    // are measured between events, are measured now.
    MeasureLongLineBefore(cursor.block(), cursor.positionInBlock());
    m_longGoal = {LineX(cursor.block(), cursor.positionInBlock()), cursor.position(), document()->revision()};
}

std::pair<int, int> CShaderEditPanel::LongLineWord(int position) const
{
    // As a double click selects a word in a short line: back to the start of the run the
    // character after the position belongs to, then on to its end.
    const QTextBlock block = document()->findBlock(position);
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const QString text = layout ? layout->LongText(block)->text : block.text();
    const int length = text.size();
    const int at = position - block.position();
    int start = at;
    if (at > 0 && !(at == length && (IsBlank(text, at - 1) || IsWordSeparator(text.at(at - 1)))))
        start = PreviousWord(text, at < length ? at + 1 : at);
    int end = start;
    if (end < length)
    {
        if (IsWordSeparator(text.at(end)))
        {
            ++end;
            while (end < length && IsWordSeparator(text.at(end)))
                ++end;
        }
        else
            while (end < length && !IsBlank(text, end) && !IsWordSeparator(text.at(end)))
                ++end;
    }
    return {block.position() + start, block.position() + end};
}

bool CShaderEditPanel::TypesLetter(const QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.isEmpty())
        return false;
    const QChar c = typed.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && typed.size() > 1 && typed.at(1).isLowSurrogate()) ||
           c == QLatin1Char('\t');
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
        const QTextCursor::MoveMode mode =
            (event->matches(QKeySequence::SelectPreviousLine) || event->matches(QKeySequence::SelectNextLine))
                ? QTextCursor::KeepAnchor
                : QTextCursor::MoveAnchor;
        // Between short lines the text view moves by the x its caret keeps, unless the x kept
        // is the panel's (a move from a long line left the caret here, where the view's caret
        // keeps the x it landed at).
        if (!inLong && !CLongLineLayout::IsLong(target) && !KeepsGoalX(cursor))
        {
            // The view tells its x in whole pixels only: where its move lands, the x it keeps
            // is kept unrounded for a move on into a long line.
            QTextCursor moved = cursor;
            if (moved.movePosition(up ? QTextCursor::Up : QTextCursor::Down, mode))
                m_longGoal = {GoalX(cursor), moved.position(), document()->revision()};
            return false;
        }
        // With no line to go to, a move leaves the caret where it is and a selection reaches the
        // line's start or end, as in a short line.
        if (!target.isValid() && mode == QTextCursor::MoveAnchor)
            return true;
        const qreal x = GoalX(cursor);
        int position = 0;
        if (!target.isValid())
            position = up ? block.position() : block.position() + block.length() - 1;
        else
            position = PositionAtLineX(target, x);
        cursor.setPosition(position, mode);
        setTextCursor(cursor);
        m_longGoal = {x, cursor.position(), document()->revision()};
        // A selection taken to the line's start or end takes the x there, as a move by
        // character does.
        if (!target.isValid())
            m_longGoal.position = -1;
        return true;
    }
    const bool pageUp = event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
    const bool pageDown = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
    if ((pageUp || pageDown) && layout->LongLines().count > 0)
    {
        // As the text view turns a page: the line that did not fit whole comes to the top (down)
        // or the lines of a view before come into it (up), and the caret keeps its row in the
        // view and its x in the line it reaches (the view finds neither in a long line). Lines
        // do not wrap: one block is one line.
        const qreal x = GoalX(cursor);
        const auto rowOf = [&](const QTextBlock& line) { return blockBoundingGeometry(line).translated(contentOffset()).top(); };
        // The row is kept over turns of pages one after another, as the text view keeps it.
        const bool turning = m_longGoal.pageTurn && m_longGoal.position == cursor.position() &&
                             m_longGoal.revision == document()->revision();
        const qreal row = turning ? m_longGoal.row : rowOf(block);
        QScrollBar* bar = verticalScrollBar();
        const qreal height = viewport()->rect().height();
        QTextBlock top = firstVisibleBlock();
        QTextBlock target = block;
        if (pageDown)
        {
            qreal h = 0;
            qreal next = blockBoundingRect(top).height();
            bool atEnd = false;
            while (h + next <= height)
            {
                if (!top.next().isValid())
                {
                    atEnd = true;
                    break;
                }
                h += next;
                top = top.next();
                next = blockBoundingRect(top).height();
            }
            if (!atEnd)
                bar->setValue(top.firstLineNumber());
            // On at least a line, to the first that stands at the caret's row or below it.
            do
            {
                if (!target.next().isValid())
                    break;
                target = target.next();
            } while (atEnd || rowOf(target) < row);
        }
        else
        {
            qreal h = 0;
            const bool atTop = bar->value() == 0;
            const QTextBlock first = top;
            while (h >= -height && top.previous().isValid())
            {
                top = top.previous();
                h -= blockBoundingRect(top).height();
            }
            // A line reaching above the page before stays out of it.
            if (h < -height && top.next().isValid() && top.next() != first)
                top = top.next();
            bar->setValue(top.firstLineNumber());
            do
            {
                if (!target.previous().isValid())
                    break;
                target = target.previous();
            } while (atTop || rowOf(target) > row);
        }

        const bool keepAnchor = event->matches(QKeySequence::SelectPreviousPage) || event->matches(QKeySequence::SelectNextPage);
        cursor.setPosition(PositionAtLineX(target, x), keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        m_longGoal = {x, cursor.position(), document()->revision(), true, row};
        return true;
    }
    // The text view takes the caret's x again at a key that moves by character, word or to an
    // end, or takes text away, also where the caret stays (at the text's end or start): the x
    // the panel keeps is dropped.
    if (TakesCaretXAgain(event, isReadOnly()))
        m_longGoal.position = -1;
    if (!inLong)
    {
        if (GoOnRemovingFromLongLine(event))
            return true;
        NoteShortTyping(event);
        return false;
    }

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
    // Within the line by its characters (a letter with its accents, a pair of UTF-16 units) or
    // words; at its ends on to the line before or after, as anywhere.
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
        return start + (forward ? CLongLineLayout::NextCharacter(text, at) : CLongLineLayout::PreviousCharacter(text, at));
    };

    // In a line written right to left (its first letter of a direction is), the text view takes
    // Right and Ctrl+Right for a step back in the text and Left for one on, as they go on screen.
    const bool rightGoesBack = block.textDirection() == Qt::RightToLeft;
    if (event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar))
    {
        const bool forward = event->matches(QKeySequence::MoveToNextChar) != rightGoesBack;
        // A selection closes on its side rather than moving a character on.
        if (cursor.hasSelection())
            return moveTo(forward ? cursor.selectionEnd() : cursor.selectionStart(), QTextCursor::MoveAnchor);
        return moveTo(step(forward, false), QTextCursor::MoveAnchor);
    }
    if (event->matches(QKeySequence::SelectNextChar))
        return moveTo(step(!rightGoesBack, false), keep);
    if (event->matches(QKeySequence::SelectPreviousChar))
        return moveTo(step(rightGoesBack, false), keep);
    // Ctrl+Left goes to the indentation's end from inside the line's text, as in a short line,
    // before it is taken as a word move.
    if (event->key() == Qt::Key_Left && (event->modifiers() & Qt::ControlModifier) && MoveToIndentationEnd(event))
        return true;
    if (event->matches(QKeySequence::MoveToNextWord))
        return moveTo(step(!rightGoesBack, true), QTextCursor::MoveAnchor);
    if (event->matches(QKeySequence::MoveToPreviousWord))
        return moveTo(step(rightGoesBack, true), QTextCursor::MoveAnchor);
    if (event->matches(QKeySequence::SelectNextWord))
        return moveTo(step(!rightGoesBack, true), keep);
    if (event->matches(QKeySequence::SelectPreviousWord))
        return moveTo(step(rightGoesBack, true), keep);

    return LongLineEditKey(event, cursor, step);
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
            const qreal x = offset.x() + LineX(block, position - block.position());
            const qreal y = blockBoundingGeometry(block).translated(offset).top();
            return QRectF(x, y, cursorWidth(), layout->LineHeight(block));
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
    if (watched == m_pTextControl && event->type() == QEvent::Timer && CaretInLongLine() && !m_bHandingHeldTimers)
    {
        // The end of the wait for a third click after a double click in a short line is held
        // with the blink: the view would go on taking a press there for a third click.
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        if (m_shortDoubleClick.isValid() && m_heldControlTimers.size() < 16 &&
            std::find(m_heldControlTimers.begin(), m_heldControlTimers.end(), id) == m_heldControlTimers.end())
            m_heldControlTimers.push_back(id);
        if (!m_pLongCaretBlink->isActive())
            RestartLongCaretBlink();
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void CShaderEditPanel::HandHeldControlTimers()
{
    // The view's wait goes on (its timer fires again) until its end reaches it: held back
    // again and again while the caret stays in a long line, handed at the first press after.
    if (!m_shortDoubleClick.isValid() || m_shortDoubleClick.elapsed() < QApplication::doubleClickInterval() ||
        m_heldControlTimers.empty())
        return;
    m_shortDoubleClick.invalidate();
    m_bHandingHeldTimers = true;
    for (const int id : std::exchange(m_heldControlTimers, {}))
    {
        QTimerEvent timer(id);
        QCoreApplication::sendEvent(m_pTextControl, &timer);
    }
    m_bHandingHeldTimers = false;
}

void CShaderEditPanel::KeepLongCaretInView()
{
    NoteLongCaretX();
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!layout || !CLongLineLayout::IsLong(block) || !block.isVisible())
        return;
    // Lines do not wrap: the vertical bar counts lines, one per block.
    QScrollBar* vertical = verticalScrollBar();
    const int lines = std::max(1, int(viewport()->height() / layout->LineHeight(block)));
    const int number = block.firstLineNumber();
    if (number < vertical->value())
        vertical->setValue(number);
    else if (number >= vertical->value() + lines)
        vertical->setValue(number - lines + 1);

    QScrollBar* horizontal = horizontalScrollBar();
    const int x = int(std::floor(LineX(block, cursor.positionInBlock())));
    const int width = viewport()->width();
    // Some text stays in view on the side the caret goes to.
    const int context = std::min(width / 3, int(8 * QFontMetricsF(document()->defaultFont()).averageCharWidth()));
    // The edit that made the line long may have left the bar the reach of the line it was.
    const int reach = int(std::ceil(document()->documentLayout()->documentSize().width())) - width;
    if (horizontal->maximum() < reach)
        horizontal->setMaximum(reach);
    if (x - context < horizontal->value())
        horizontal->setValue(std::max(0, x - context));
    else if (x + cursorWidth() + context > horizontal->value() + width)
        horizontal->setValue(x + cursorWidth() + context - width);
}

void CShaderEditPanel::PaintLongLine(QPainter& painter, const QTextBlock& block, qreal blockTop, const QRect& area,
                                     const QAbstractTextDocumentLayout::PaintContext& context)
{
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout)
        return;
    const QRect viewRect = viewport()->rect();
    const QPointF offset = contentOffset();
    const qreal height = blockBoundingRect(block).height();
    const QRect strip(viewRect.left(), int(blockTop), viewRect.width(), int(std::ceil(height)));
    // A caret blink repaints a sliver where the text view thinks the caret is: the whole
    // strip is painted again, so the caret drawn here blinks too.
    if (!area.contains(strip.intersected(viewRect)))
        viewport()->update(strip);

    const int blockStart = block.position();
    const int blockLength = block.length();
    // A long line has no layout of its own: no full-width selection marks it.
    const QVector<QTextLayout::FormatRange> selections = SelectionsIn(block, context, nullptr);
    const CLongLineLayout::SPreedit preedit = PreeditOf(block);
    const qreal left = offset.x() + layout->TextLeft();
    layout->DrawLine(painter, block, QPointF(left, blockTop), area.left() - left - 1, area.right() + 1 - left,
                     selections, preedit);

    // The text view hands a caret inside the text being composed as -(its place in it + 2).
    const int preeditCaret = context.cursorPosition < -1 ? -context.cursorPosition - 2 : 0;
    int caretPosition = CaretInLongLine() ? (m_bLongCaretShown ? textCursor().position() : -1) : context.cursorPosition;
    if (!CaretInLongLine() && context.cursorPosition < -1 && block.contains(textCursor().position()))
        caretPosition = textCursor().position();
    const int caret = caretPosition - blockStart;
    if (caretPosition >= 0 && caret >= 0 && caret < blockLength)
    {
        qreal x = left + layout->XAt(block, caret);
        if (preedit.position == caret)
            x += layout->PreeditWidth(block, preedit, preeditCaret);
        qreal w = cursorWidth();
        if (overwriteMode())
        {
            const QString& text = layout->LongText(block)->text;
            const int next = CLongLineLayout::NextCharacter(text, caret);
            w = next > caret ? std::abs(layout->XAt(block, next) - layout->XAt(block, caret))
                             : QFontMetricsF(document()->defaultFont()).horizontalAdvance(QLatin1Char(' '));
        }
        painter.fillRect(QRectF(x, blockTop, w, layout->LineHeight(block)),
                         overwriteMode() ? QColor(0, 0, 0, 96) : palette().color(QPalette::Text));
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

bool CShaderEditPanel::LongLineMousePress(QMouseEvent* event)
{
    m_longDrag = ELongDrag::None;
    // Only the press right after a double click may be its third click: any press, in whatever
    // line, ends the wait, as it does after a double click in a short line.
    const bool third = event->button() == Qt::LeftButton && m_longThirdClick.isValid() &&
                       m_longThirdClick.elapsed() < QApplication::doubleClickInterval() &&
                       (event->pos() - m_longThirdClickAt).manhattanLength() < QApplication::startDragDistance();
    m_longThirdClick.invalidate();
    if (event->button() != Qt::LeftButton || !CLongLineLayout::IsLong(cursorForPosition(event->pos()).block()))
        return false;
    QTextCursor cursor = textCursor();
    if (third)
    {
        // A third click selects the line with its end, as in any other line, and a drag from
        // it goes on by lines.
        const QTextBlock block = cursorForPosition(event->pos()).block();
        cursor.setPosition(block.position());
        cursor.setPosition(std::min(block.position() + block.length(), document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
        m_longDragLine = block.blockNumber();
        m_longDrag = ELongDrag::Lines;
    }
    else
    {
        cursor.setPosition(PositionAt(event->pos()),
                           (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        m_longDrag = ELongDrag::Characters;
    }
    SetClickedCursor(cursor);
    event->accept();
    return true;
}

bool CShaderEditPanel::LongLineMouseMove(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return false;
    if (m_longDrag == ELongDrag::None && !CLongLineLayout::IsLong(cursorForPosition(event->pos()).block()))
        return false;
    QTextCursor cursor = textCursor();
    if (m_longDrag == ELongDrag::Lines)
    {
        const QTextBlock from = document()->findBlockByNumber(m_longDragLine);
        const QTextBlock to = cursorForPosition(event->pos()).block();
        const int last = document()->characterCount() - 1;
        if (to.blockNumber() >= from.blockNumber())
        {
            cursor.setPosition(from.position());
            cursor.setPosition(std::min(to.position() + to.length(), last), QTextCursor::KeepAnchor);
        }
        else
        {
            cursor.setPosition(std::min(from.position() + from.length(), last));
            cursor.setPosition(to.position(), QTextCursor::KeepAnchor);
        }
    }
    else if (m_longDrag == ELongDrag::Words)
    {
        // As the text view extends a word selected by a double click: by the word the mouse is
        // over, to its end nearer the mouse, the word double clicked kept.
        const int position = PositionAt(event->pos());
        const std::pair<int, int>& first = m_longDragWord;
        if (position >= first.first && position <= first.second)
        {
            cursor.setPosition(first.first);
            cursor.setPosition(first.second, QTextCursor::KeepAnchor);
        }
        else
        {
            const QTextBlock block = document()->findBlock(position);
            const std::pair<int, int> word = LongLineWord(position);
            const qreal startX = LineX(block, word.first - block.position());
            const qreal endX = LineX(block, word.second - block.position());
            const qreal x = event->pos().x() - contentOffset().x();
            if (word.second == word.first || x < startX || x > endX)
            {
                event->accept();
                return true;
            }
            cursor.setPosition(position < first.first ? first.second : first.first);
            cursor.setPosition(x - startX < endX - x ? word.first : word.second, QTextCursor::KeepAnchor);
        }
    }
    else
        cursor.setPosition(PositionAt(event->pos()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    event->accept();
    return true;
}

bool CShaderEditPanel::LongLineMouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QApplication::clipboard()->supportsSelection() &&
        CLongLineLayout::IsLong(cursorForPosition(event->pos()).block()))
    {
        // The selection of another window is pasted where the middle button was let go, as in
        // any other line, by an edit of the panel's own (QPlainTextEdit would paste at the
        // line's start and lay the whole line out afterwards).
        QTextCursor cursor = textCursor();
        cursor.setPosition(PositionAt(event->pos()));
        const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Selection);
        if (data && data->hasText() && !data->text().isEmpty())
        {
            cursor.beginEditBlock();
            cursor.insertText(data->text());
            cursor.endEditBlock();
        }
        setTextCursor(cursor);
        NotePasted(data && data->hasText() ? data->text() : QString());
        KeepLongCaretInView();
        event->accept();
        return true;
    }
    if (m_longDrag != ELongDrag::None && event->button() == Qt::LeftButton)
    {
        m_longDrag = ELongDrag::None;
        event->accept();
        return true;
    }
    return false;
}

bool CShaderEditPanel::LongLineMouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !CLongLineLayout::IsLong(cursorForPosition(event->pos()).block()))
        return false;
    const std::pair<int, int> word = LongLineWord(PositionAt(event->pos()));
    QTextCursor cursor = textCursor();
    cursor.setPosition(word.first);
    cursor.setPosition(word.second, QTextCursor::KeepAnchor);
    SetClickedCursor(cursor);
    m_longDrag = ELongDrag::Words;
    m_longDragWord = word;
    m_longThirdClick.start();
    m_longThirdClickAt = event->pos();
    event->accept();
    return true;
}
