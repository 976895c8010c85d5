// The mouse in an editor panel: a click, a drag, a Shift+click, a double and a third click and the
// middle button's paste land on the place between characters drawn nearest the mouse, in a short
// line as in a long one. The text layout's own hit test throws a point away from that place after
// a combining mark or inside a cluster of several code points drawn as several glyphs (an emoji
// with a skin tone, a joined family, a flag without a colour font): to the end of the cluster
// after it, or of the line.
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
bool WrittenLeftToRight(const QChar* begin, const QChar* end)
{
    return std::none_of(begin, end,
                        [](QChar c)
                        {
                            const QChar::Direction d = c.direction();
                            return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
                                   d == QChar::DirRLI;
                        });
}

// The place between characters of text[from, to] (from and to where characters start) drawn
// nearest point, drawnX giving where a place is drawn; hit, the place the text layout's hit test
// gives, keeps the point wherever no place is drawn nearer.
//
// In a line written left to right alone places are drawn in their order, and the nearest is found
// by halves. In a line that holds right-to-left text the runs are drawn in another order than
// they are written, and the text layout's hit test may throw a point far off (to the line's end
// past a tab or a run of flags beside right-to-left words): every place is measured.
int NearestDrawnPlace(const QString& text, int from, int to, int hit, qreal point,
                      const std::function<qreal(int)>& drawnX)
{
    std::vector<int> places{from};
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    for (int place = characters.toNextBoundary(); place > 0; place = characters.toNextBoundary())
        places.push_back(from + place);
    // A hit inside a cluster of the text (between the glyphs an emoji sequence falls into where
    // the font has no one glyph for it) is no place the caret may stand: any place drawn is taken
    // before it. A hit outside text[from, to] is a place already found in a piece beside it.
    const bool inCluster = hit > from && hit < to && !std::binary_search(places.begin(), places.end(), hit);
    int best = hit;
    qreal nearest = inCluster ? std::numeric_limits<qreal>::infinity() : std::abs(drawnX(hit) - point);
    const auto offer = [&](int place)
    {
        const qreal d = std::abs(drawnX(place) - point);
        if (d < nearest)
        {
            best = place;
            nearest = d;
        }
    };
    if (WrittenLeftToRight(text.constData() + from, text.constData() + to))
    {
        const auto right = std::partition_point(places.begin(), places.end(), [&](int place) { return drawnX(place) < point; });
        if (right != places.begin())
            offer(*(right - 1));
        if (right != places.end())
            offer(*right);
        return best;
    }
    for (size_t i = 0; i < places.size() && nearest > 0; ++i)
        offer(places[i]);
    return best;
}

// Puts cursor in view, which is left scrolled as it stands.
void SetCursorInPlace(QPlainTextEdit& view, const QTextCursor& cursor)
{
    const int shownX = view.horizontalScrollBar()->value();
    const int shownY = view.verticalScrollBar()->value();
    view.setTextCursor(cursor);
    view.horizontalScrollBar()->setValue(shownX);
    view.verticalScrollBar()->setValue(shownY);
}

// Ends the wait of the text view's control for a third click, the ends held back by the panel
// (held) forgotten with it.
void EndViewsWaitForThirdClick(QObject* control, std::vector<int>& held, bool& handing)
{
    // The view takes any press at the place of its last double click within the wait for a
    // third click, though other presses came between: its wait (the one timer of its control
    // as long as a double click) ends at the first press after the double click.
    if (!control)
        return;
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(control->thread());
    if (!dispatcher)
        return;
    const int interval = QApplication::doubleClickInterval();
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(control))
        if (timer.interval == interval && interval != QApplication::cursorFlashTime() / 2)
        {
            held.erase(std::remove(held.begin(), held.end(), timer.timerId), held.end());
            const bool was = std::exchange(handing, true);
            QTimerEvent end(timer.timerId);
            QCoreApplication::sendEvent(control, &end);
            handing = was;
        }
}
} // namespace

int CShaderEditPanel::PositionAt(const QPoint& point) const
{
    const QTextCursor hit = cursorForPosition(point);
    const QTextBlock block = hit.block();
    const CLongLineLayout* layout = CLongLineLayout::Of(document());
    if (!layout || !CLongLineLayout::IsLong(block))
        return NearestPlace(point, hit);
    // A long line places the point in the piece under it, which starts and ends where characters
    // do.
    const qreal left = contentOffset().x() + layout->TextLeft();
    const qreal x = point.x() - left;
    const int at = layout->PositionAtX(block, x);
    const std::shared_ptr<const CLongLineLayout::SLongText> line = layout->LongText(block);
    if (line->pieces.empty())
        return block.position() + at;
    // The piece drawn under the point (in a line written right to left the last piece is drawn
    // first); a piece drawn beside it may hold a place nearer, when the point is nearer its edge
    // than the place found.
    const size_t piece = line->PieceDrawnAt(x);
    const int from = line->pieces[piece].start;
    const int to = line->PieceEnd(piece);
    if (at < from || at > to)
        return block.position() + at;
    const auto drawnX = [&](int place) { return layout->XAt(block, place); };
    int best = NearestDrawnPlace(line->text, from, to, at, x, drawnX);
    const qreal pieceLeft = line->PieceX(piece);
    const qreal pieceRight = pieceLeft + line->left[piece + 1] - line->left[piece];
    for (const size_t beside : {piece - 1, piece + 1})
    {
        if (beside >= line->pieces.size())
            continue;
        // The piece drawn left of this one is the one before it in a line written left to right.
        const bool drawnLeft = (beside < piece) != line->rightToLeft;
        const qreal edge = drawnLeft ? pieceLeft : pieceRight;
        if (std::abs(x - edge) < std::abs(drawnX(best) - x))
            best = NearestDrawnPlace(line->text, line->pieces[beside].start, line->PieceEnd(beside), best, x, drawnX);
    }
    return block.position() + best;
}

int CShaderEditPanel::NearestPlace(const QPoint& point, const QTextCursor& hit) const
{
    const QTextBlock block = hit.block();
    QTextLayout* laid = block.layout();
    if (CLongLineLayout::IsLong(block) || !laid || laid->lineCount() != 1)
        return hit.position();
    // Measured in the line, placed in the viewport in whole pixels as the caret is drawn, so that a
    // place drawn as far as the hit's does not take the click from it.
    const QTextLine line = laid->lineAt(0);
    const int shift = cursorRect(hit).center().x() - qRound(line.cursorToX(hit.positionInBlock()));
    const QString text = block.text();
    return block.position() + NearestDrawnPlace(text, 0, text.size(), hit.positionInBlock(), point.x(),
                                                [&](int place) { return qreal(qRound(line.cursorToX(place)) + shift); });
}

void CShaderEditPanel::SetClickedCursor(const QTextCursor& cursor)
{
    QScrollBar* horizontal = horizontalScrollBar();
    const int kept = horizontal->value();
    setTextCursor(cursor);
    const int x = int(std::floor(LineX(cursor.block(), cursor.positionInBlock())));
    if (x >= kept && x + cursorWidth() <= kept + viewport()->width())
        horizontal->setValue(kept);
}

QTextCursor CShaderEditPanel::WordAt(int position) const
{
    // As the text view selects a word at a double click: none in an empty line.
    QTextCursor cursor(document());
    cursor.setPosition(position);
    if (cursor.block().length() > 1)
        cursor.select(QTextCursor::WordUnderCursor);
    return cursor;
}

std::optional<QPoint> CShaderEditPanel::PointSelecting(const QTextCursor& word, int place, int y) const
{
    // The places of the word and the place itself, where they are drawn and a pixel or two beside.
    const QTextBlock block = word.block();
    const QString text = block.text();
    std::vector<int> places{place};
    const int start = word.selectionStart() - block.position();
    const int end = word.selectionEnd() - block.position();
    if (end > start)
    {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        characters.setPosition(start);
        for (int at = start; at >= 0 && at <= end; at = characters.toNextBoundary())
            places.push_back(block.position() + at);
    }
    for (const int at : places)
    {
        QTextCursor there(document());
        there.setPosition(at);
        const int x = cursorRect(there).center().x();
        for (const int dx : {0, 1, -1, 2, -2})
        {
            const QPoint candidate(x + dx, y);
            const QTextCursor chosen = WordAt(cursorForPosition(candidate).position());
            if (chosen.anchor() == word.anchor() && chosen.position() == word.position())
                return candidate;
        }
    }
    return std::nullopt;
}

void CShaderEditPanel::mousePressEvent(QMouseEvent* event)
{
    // A third click is the press right after a double click in a short line (m_standIn is kept
    // from that double click to the next press), at its place and within the wait.
    const bool third = m_standIn.clock.isValid() && event->button() == Qt::LeftButton &&
                       m_standIn.clock.elapsed() < QApplication::doubleClickInterval() &&
                       (event->pos() - m_standIn.clicked).manhattanLength() < QApplication::startDragDistance();
    // The third click of a double click the view was handed at a stand-in point: the view tells
    // a third click by its distance from there.
    if (third && m_standIn.point != m_standIn.clicked)
    {
        // Handed on as the third click at the stand-in point.
        const QPoint shift = m_standIn.point - event->pos();
        m_standIn.clicked = m_standIn.point;
        QMouseEvent moved(event->type(), event->localPos() + shift, event->windowPos() + shift,
                          event->screenPos() + shift, event->button(), event->buttons(), event->modifiers(),
                          event->source());
        mousePressEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return;
    }
    m_standIn.clock.invalidate();
    if (!third)
        EndViewsWaitForThirdClick(m_pTextControl, m_heldControlTimers, m_bHandingHeldTimers);
    ScrollBackForNextClick(event);
    QScrollBar* horizontal = horizontalScrollBar();
    const int scrolled = horizontal->value();
    m_pressScroll.at = event->pos();
    m_pressScroll.before = m_pressScroll.after = scrolled;
    m_pressScroll.clock.start();
    // In a long line the text view would put the caret at the line's start.
    if (LongLineMousePress(event))
    {
        // The view did not see this press: a Shift+press after it goes on by places, not by
        // the words of a double click before it.
        if (event->button() == Qt::LeftButton)
            m_bClickedByUnits = m_bPressedInSelection = false;
        m_pressScroll.after = horizontal->value();
        return;
    }
    HandHeldControlTimers();
    const QTextCursor pressed = cursorForPosition(event->pos());
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && textCursor().hasSelection())
    {
        // The hit test just after a mark may fall in the selection where the place pressed lies
        // outside it: the view would start dragging the selection, not a new one.
        QTextCursor cursor = textCursor();
        const QTextCursor hit = cursorForPosition(event->pos());
        const int nearest = NearestPlace(event->pos(), hit);
        if (nearest != hit.position() && (nearest < cursor.selectionStart() || nearest > cursor.selectionEnd()))
        {
            // Where the mouse is pressed stays under it: the view would scroll to show the caret
            // the selection leaves.
            cursor.clearSelection();
            SetCursorInPlace(*this, cursor);
        }
    }
    const QTextCursor before = textCursor();
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::ShiftModifier && !m_bClickedByUnits)
    {
        // The view goes on by the words or the line of its last double or third click until a
        // plain press of its own puts its caret, which a click in a long line or one let go in
        // the selection never is: it is handed a plain press here, the anchor kept.
        const int anchor = before.anchor();
        QTextCursor cursor = before;
        cursor.clearSelection();
        // Where the mouse is pressed stays under it: the view would scroll to show the caret
        // out of view, and the press would land on whatever that brought under the mouse.
        SetCursorInPlace(*this, cursor);
        QMouseEvent plain(event->type(), event->localPos(), event->windowPos(), event->screenPos(), event->button(),
                          event->buttons(), Qt::NoModifier, event->source());
        QPlainTextEdit::mousePressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        cursor = textCursor();
        const int position = cursor.position();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    else
        QPlainTextEdit::mousePressEvent(event);
    // A plain press leaves no selection: one left is the line a third click took, or a selection
    // the press may start dragging. A Shift+press goes on by the words or lines of a double or
    // third click before it, as the view extends them.
    if (event->button() == Qt::LeftButton)
    {
        const QTextCursor after = textCursor();
        if (event->modifiers() & Qt::ShiftModifier)
            m_bClickedByUnits = m_bClickedByUnits && !m_bPressedInSelection;
        else
            m_bClickedByUnits = after.hasSelection();
        m_bPressedInSelection = !(event->modifiers() & Qt::ShiftModifier) && m_bClickedByUnits &&
                                after.anchor() == before.anchor() && after.position() == before.position();
    }
    KeepClickedCaretNearest(event, pressed, scrolled);
    m_pressScroll.after = horizontal->value();
}

void CShaderEditPanel::ScrollBackForNextClick(const QMouseEvent* event)
{
    // The first click scrolled the view sideways to show the caret it put past the end of a
    // short line: the second means the place the first was on, not what came under the mouse.
    QScrollBar* horizontal = horizontalScrollBar();
    if (event->button() == Qt::LeftButton && m_pressScroll.clock.isValid() &&
        m_pressScroll.clock.elapsed() < QApplication::doubleClickInterval() &&
        (event->pos() - m_pressScroll.at).manhattanLength() < QApplication::startDragDistance() &&
        m_pressScroll.before != m_pressScroll.after && horizontal->value() == m_pressScroll.after)
        horizontal->setValue(m_pressScroll.before);
}

void CShaderEditPanel::KeepClickedCaretNearest(QMouseEvent* event, const QTextCursor& hit, int scrolled)
{
    // The text layout takes a point just after a combining mark (or inside a cluster drawn as
    // several glyphs) for the line's end or a place further on: a click or a drag there would
    // throw the caret away, and the view would scroll to show it there.
    if (!(event->buttons() & Qt::LeftButton) && event->button() != Qt::LeftButton)
        return;
    if (m_bClickedByUnits)
        return;
    QTextCursor cursor = textCursor();
    // Only where the view put the caret at its hit: a drag of a selection, or one by words, is
    // left as it goes.
    if (cursor.position() != hit.position())
        return;
    // The nearest place is measured in the view the mouse was over.
    QScrollBar* horizontal = horizontalScrollBar();
    const int shown = horizontal->value();
    horizontal->setValue(scrolled);
    const int best = NearestPlace(event->pos(), hit);
    if (best == hit.position())
    {
        horizontal->setValue(shown);
        return;
    }
    const bool extend = cursor.hasSelection() || (event->modifiers() & Qt::ShiftModifier);
    cursor.setPosition(best, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    SetClickedCursor(cursor);
}

void CShaderEditPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (LongLineMouseMove(event))
        return;
    QPlainTextEdit::mouseMoveEvent(event);
    KeepClickedCaretNearest(event, cursorForPosition(event->pos()), horizontalScrollBar()->value());
}

void CShaderEditPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (LongLineMouseRelease(event))
        return;
    if (event->button() == Qt::MiddleButton && !(event->buttons() & Qt::LeftButton) && !isReadOnly() &&
        QApplication::clipboard()->supportsSelection())
    {
        // The view would paste the other window's selection at its hit, thrown away from a place
        // after a mark as a click's is; not while the left button makes a selection.
        const QTextCursor hit = cursorForPosition(event->pos());
        const int nearest = NearestPlace(event->pos(), hit);
        if (nearest != hit.position())
        {
            QTextCursor cursor = textCursor();
            cursor.setPosition(nearest);
            setTextCursor(cursor);
            if (const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Selection))
                insertFromMimeData(data);
            event->accept();
            return;
        }
    }
    const QTextCursor released = cursorForPosition(event->pos());
    const int scrolled = horizontalScrollBar()->value();
    QPlainTextEdit::mouseReleaseEvent(event);
    // Let go without a drag, the view drops the selection at its hit, which may be thrown away
    // from a place after a mark as a press's is.
    if (event->button() == Qt::LeftButton && std::exchange(m_bPressedInSelection, false) && !textCursor().hasSelection())
    {
        m_bClickedByUnits = false;
        KeepClickedCaretNearest(event, released, scrolled);
    }
}

void CShaderEditPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    ScrollBackForNextClick(event);
    if (LongLineMouseDoubleClick(event))
    {
        // The view saw no double click: a Shift+press after it goes on by places.
        m_bClickedByUnits = m_bPressedInSelection = false;
        return;
    }
    const QTextCursor hit = cursorForPosition(event->pos());
    const int nearest = event->button() == Qt::LeftButton ? NearestPlace(event->pos(), hit) : hit.position();
    if (nearest == hit.position())
        QPlainTextEdit::mouseDoubleClickEvent(event);
    else
    {
        // The word at the place drawn nearest the mouse, not at the hit test's place: the view is
        // handed a point whose hit test selects that word, so that a drag or a Shift+click after
        // it goes on by words from there, and a third click here is handed the same point.
        const QTextCursor word = WordAt(nearest);
        const std::optional<QPoint> standIn = PointSelecting(word, nearest, event->pos().y());
        if (standIn)
        {
            const QPoint shift = *standIn - event->pos();
            QMouseEvent moved(event->type(), event->localPos() + shift, event->windowPos() + shift,
                              event->screenPos() + shift, event->button(), event->buttons(), event->modifiers(),
                              event->source());
            QPlainTextEdit::mouseDoubleClickEvent(&moved);
            event->setAccepted(moved.isAccepted());
            m_standIn.clicked = event->pos();
            m_standIn.point = *standIn;
            m_standIn.clock.start();
        }
        else
        {
            QPlainTextEdit::mouseDoubleClickEvent(event);
            setTextCursor(word);
        }
    }
    if (event->button() == Qt::LeftButton)
    {
        m_bClickedByUnits = true;
        m_bPressedInSelection = false;
        m_shortDoubleClick.start();
        m_heldControlTimers.clear();
        if (!m_standIn.clock.isValid())
        {
            m_standIn.clicked = m_standIn.point = event->pos();
            m_standIn.clock.start();
        }
    }
}

void CShaderEditPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // The panel takes no drops: a dragged file goes on to the window.
    event->ignore();
}
