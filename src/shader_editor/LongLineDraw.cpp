// Drawing a long line: the pieces in view, each on the line's baseline, with the selections and
// the text being composed.
#include "shader_editor/LongLineLayout.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// The columns the text layout marks for a range in a piece's line drawn at `at` (its own
// selection region, which it fills only as high as the piece's line), through the band from top
// of height. The region is read back from the text layout's own drawing of one row of it, on the
// painter's pixel grid: the text layout marks a tab, a run written against the line's direction,
// the trailing blanks and a cluster of several glyphs by rules of its own, and rounds each mark
// out to whole pixels from where it stands on the device, which nothing short of its drawing
// tells.
QPainterPath Columns(const QPainter& painter, const QTextLayout& laid, QTextLayout::FormatRange range,
                     const QPointF& at, qreal top, qreal height)
{
    QPainterPath columns;
    const QTextLine line = laid.lineAt(0);
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate)
        return columns;
    // Wide enough for marks past the piece's ends (blanks a line written right to left keeps
    // beyond its text, glyphs reaching out).
    const qreal from = std::min(qreal(0), line.naturalTextRect().left()) - 4 * height;
    const qreal to = std::max(line.naturalTextRect().right(), line.horizontalAdvance()) + 4 * height;
    const qreal deviceLeft = std::floor(at.x() + device.dx() + from);
    const int width = int(std::ceil(to - from)) + 2;
    QImage row(width, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    {
        QPainter marking(&row);
        marking.setPen(QPen(Qt::transparent));
        range.format.setBackground(QColor(Qt::black));
        range.format.setForeground(QColor(Qt::transparent));
        // The middle of the piece's line on the row, each x as far from the row's first pixel
        // as it stands from the painter's pixel there.
        const QPointF rowAt(at.x() + device.dx() - deviceLeft, -line.y() - std::floor(line.height() / 2));
        laid.draw(&marking, rowAt, {range});
    }
    const QRgb* pixels = reinterpret_cast<const QRgb*>(row.constScanLine(0));
    for (int x = 0; x < width;)
    {
        if (qAlpha(pixels[x]) == 0)
        {
            ++x;
            continue;
        }
        const int first = x;
        while (x < width && qAlpha(pixels[x]) != 0)
            ++x;
        columns.addRect(QRectF(deviceLeft + first - device.dx(), top, x - first, height));
    }
    return columns;
}

// The bands of the long line above and below a piece's own line (top, height: the long line's),
// which the piece's layout knows nothing of; empty when the piece is as high as the line.
QPainterPath Bands(const QTextLine& line, const QPointF& at, qreal top, qreal height)
{
    QPainterPath bands;
    const qreal above = at.y() + line.y() - top;
    const qreal below = top + height - (at.y() + line.y() + line.height());
    // Wide enough for glyphs that reach past the piece's ends.
    const qreal left = at.x() + std::min(qreal(0), line.naturalTextRect().left()) - 4 * height;
    const qreal width = std::max(line.naturalTextRect().right(), line.horizontalAdvance()) + 8 * height;
    if (above > 0)
        bands.addRect(QRectF(left, top, width, above));
    if (below > 0)
        bands.addRect(QRectF(left, top + height - below, width, below));
    return bands;
}

// A piece of a long line lays out only its own characters, whose fonts may give it a line
// lower than the long line's: the selections' backgrounds, which the piece's layout draws as
// high as its own line, are filled above and below it to the long line's top and bottom, as a
// short line's selection fills its whole height.
void FillSelectionsToLineHeight(QPainter& painter, const QTextLayout& laid,
                                const QVector<QTextLayout::FormatRange>& ranges, const QPointF& at, qreal top,
                                qreal height)
{
    if (ranges.isEmpty() || laid.lineCount() < 1)
        return;
    const QPainterPath bands = Bands(laid.lineAt(0), at, top, height);
    if (bands.isEmpty())
        return;
    for (const QTextLayout::FormatRange& range : ranges)
        if (range.format.hasProperty(QTextFormat::BackgroundBrush))
            painter.fillPath(Columns(painter, laid, range, at, top, height).intersected(bands), range.format.background());
}

// The text layout draws a line with selections only inside the line's own box: a mark or a
// descender of a piece lower than the long line is cut off at the piece's box, where a short
// line of the same text shows it down to the long line's bottom. The glyphs are drawn again in
// the bands above and below the piece, each in the colour a short line gives it there (a
// selection's own where it has one).
void DrawTextToLineHeight(QPainter& painter, const QTextLayout& laid, const QVector<QTextLayout::FormatRange>& ranges,
                          const QPointF& at, qreal top, qreal height)
{
    if (ranges.isEmpty() || laid.lineCount() < 1)
        return;
    const QPainterPath bands = Bands(laid.lineAt(0), at, top, height);
    if (bands.isEmpty())
        return;
    // The columns of each selection that colours its text, through the bands.
    std::vector<std::pair<QPen, QPainterPath>> coloured;
    QPainterPath anyColoured;
    for (const QTextLayout::FormatRange& range : ranges)
    {
        if (!range.format.hasProperty(QTextFormat::ForegroundBrush) ||
            range.format.foreground().style() == Qt::NoBrush)
            continue;
        const QPainterPath columns = Columns(painter, laid, range, at, top, height).intersected(bands);
        anyColoured = anyColoured.united(columns);
        coloured.emplace_back(QPen(range.format.foreground(), 0), columns);
    }
    painter.save();
    painter.setClipPath(bands.subtracted(anyColoured), Qt::IntersectClip);
    laid.draw(&painter, at);
    painter.restore();
    // A later selection is drawn over an earlier one, as the text layout draws them.
    for (const auto& [pen, columns] : coloured)
    {
        if (columns.isEmpty())
            continue;
        painter.save();
        painter.setPen(pen);
        painter.setClipPath(columns, Qt::IntersectClip);
        laid.draw(&painter, at);
        painter.restore();
    }
}
} // namespace

void CLongLineLayout::DrawLine(QPainter& painter, const QTextBlock& block, const QPointF& origin, qreal from,
                               qreal to, const QVector<QTextLayout::FormatRange>& selections,
                               const SPreedit& preedit) const
{
    const std::shared_ptr<SLongText> line = Text(block);
    if (line->pieces.empty())
        return;
    // The pieces in view measured, and those in view then (in a line written right to left the
    // first at the right).
    const auto inView = [&]
    {
        const size_t a = line->PieceDrawnAt(from);
        const size_t b = line->PieceDrawnAt(to);
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    for (int i = 0; i < 4 && MeasurePieces(*line, inView().first, inView().second + 1); ++i)
    {
    }
    const bool composing = preedit.position >= 0 && !preedit.text.isEmpty();
    // The text view keeps its right margin clear: what a short line draws past the widest line's
    // end and the caret's width there (marks hung after the last letter) is cut off, and so is
    // what the long line draws there. The text being composed widens the line it stands in.
    qreal widest = std::max(line->Width(), ShortLinesWidth() - 2 * TextLeft());
    for (const std::shared_ptr<SLongText>& other : qAsConst(m_texts))
        widest = std::max(widest, other->Width());
    painter.save();
    if (!composing)
    {
        constexpr int c_far = 1 << 24;
        painter.setClipRect(QRect(QPoint(-c_far, -c_far), QPoint(int(origin.x() + widest + cursorWidth()), c_far)),
                            Qt::IntersectClip);
    }
    qreal shift = 0;
    const size_t last = inView().second;
    for (size_t piece = inView().first; piece <= last; ++piece)
    {
        const int start = line->pieces[piece].start;
        const int end = line->PieceEnd(piece);
        const bool holdsPreedit = composing && preedit.position >= start &&
                                  (preedit.position < end || (preedit.position == end && piece + 1 == line->pieces.size()));
        // The text being composed stands in the text before the characters after it.
        const int moved = holdsPreedit ? preedit.text.size() : 0;
        QVector<QTextLayout::FormatRange> ranges;
        // The line's break: a selection that holds it is marked at the right end of the line's
        // text, whatever its direction, as the text layout marks a short line's. That is the
        // end of the last piece in a line written left to right, where the piece marks it as
        // its own break; in one written right to left, the right end of the first piece, which
        // is given a mark past its text alone.
        const bool lastMarksBreak = !line->rightToLeft || line->pieces.size() == 1;
        const int reach = piece + 1 == line->pieces.size() && lastMarksBreak ? end + 1 : end;
        const bool firstMarksBreak = !lastMarksBreak && piece == 0;
        for (QTextLayout::FormatRange range : selections)
        {
            const bool holdsBreak = range.start <= line->text.size() && range.start + range.length > line->text.size();
            const QTextLayout::FormatRange whole = range;
            const int a = std::max(range.start, start);
            const int b = std::min(range.start + range.length, reach);
            if (b > a)
            {
                range.start = a - start + (holdsPreedit && a > preedit.position ? moved : 0);
                range.length = b - a + (holdsPreedit && a <= preedit.position && b > preedit.position ? moved : 0);
                ranges.append(range);
            }
            if (firstMarksBreak && holdsBreak)
            {
                QTextLayout::FormatRange mark = whole;
                mark.start = end - start + moved;
                mark.length = 1;
                ranges.append(mark);
            }
        }
        // Every piece on the line's baseline.
        const qreal down = line->ascent - std::max(line->pieces[piece].ascent, m_ascent);
        const QPointF at(origin.x() + line->PieceX(piece) + shift, origin.y() + down);
        if (holdsPreedit)
        {
            const std::unique_ptr<QTextLayout> own = NewPieceLayout(*line, piece, &preedit);
            own->draw(&painter, at, ranges);
            // What is composed pushes the pieces after it on in the line's direction.
            const qreal grown = own->lineAt(0).naturalTextWidth() - (line->left[piece + 1] - line->left[piece]);
            shift += line->rightToLeft ? 0 : grown;
        }
        else
        {
            const QTextLayout& laid = PieceLayout(*line, piece);
            FillSelectionsToLineHeight(painter, laid, ranges, at, origin.y(), line->height);
            laid.draw(&painter, at, ranges);
            DrawTextToLineHeight(painter, laid, ranges, at, origin.y(), line->height);
        }
    }
    painter.restore();
}

qreal CLongLineLayout::PreeditWidth(const QTextBlock& block, const SPreedit& preedit, int cursor) const
{
    if (preedit.position < 0 || preedit.text.isEmpty() || cursor <= 0)
        return 0;
    const std::shared_ptr<SLongText> line = Text(block);
    if (line->pieces.empty())
        return 0;
    const size_t piece = line->PieceAt(preedit.position);
    MeasurePieces(*line, piece, piece);
    const std::unique_ptr<QTextLayout> own = NewPieceLayout(*line, piece, &preedit);
    const int at = preedit.position - line->pieces[piece].start;
    const QTextLine laid = own->lineAt(0);
    return laid.cursorToX(at + std::min(cursor, preedit.text.size())) - laid.cursorToX(at);
}
