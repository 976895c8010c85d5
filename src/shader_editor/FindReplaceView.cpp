#include "shader_editor/FindReplaceView.h"

#include "shader_editor/LongLineLayout.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

std::vector<SFindRange> CFindReplaceView::ShownRanges(const QPlainTextEdit& editor)
{
    std::vector<SFindRange> ranges;
    const QWidget* viewport = editor.viewport();
    if (!editor.isVisible() || !viewport)
        return ranges;
    const int width = viewport->width();
    const int height = viewport->height();
    if (width <= 0 || height <= 0)
        return ranges;
    for (QTextBlock block = editor.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next())
    {
        if (!block.isVisible())
            continue;
        // Where the block stands in the view: its first line's cursor rectangle places it.
        const QRect first = editor.cursorRect(QTextCursor(block));
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
        {
            if (first.top() >= height)
                break;
            // A long line has no text layout: the part in view is found by column, so its
            // matches out of view get no highlight either.
            const std::pair<int, int> shown = CLongLineLayout::ShownPositions(editor, block);
            ranges.push_back({shown.first, shown.second});
            continue;
        }
        const QTextLine firstLine = layout->lineAt(0);
        const qreal top = first.top() - firstLine.y();
        if (top >= height)
            break;
        // The view's x of the line's x 0 (the text may be scrolled sideways).
        const qreal origin = first.left() - firstLine.cursorToX(0);
        for (int i = 0; i < layout->lineCount(); ++i)
        {
            const QTextLine line = layout->lineAt(i);
            const qreal lineTop = top + line.y();
            if (lineTop >= height)
                break;
            if (lineTop + line.height() <= 0)
                continue;
            ranges.push_back({block.position() + line.xToCursor(-origin),
                              block.position() + line.xToCursor(width - origin)});
        }
    }
    return ranges;
}

CFindReplaceView::SPlace CFindReplaceView::Place(const QPlainTextEdit& editor)
{
    // The vertical scroll bar of a plain text editor counts lines from the top: it moves with
    // the first line in view (even where the editor keeps its signals back). Asking the editor
    // which character is at its corner would lay out a long line each time.
    const QWidget* viewport = editor.viewport();
    const QTextDocument* document = editor.document();
    return {editor.verticalScrollBar()->value(), editor.horizontalScrollBar()->value(),
            viewport ? viewport->size() : QSize(), document ? document->defaultFont() : QFont(),
            document ? document->defaultTextOption().tabStopDistance() : 0};
}

std::vector<SFindSpan> CFindReplaceView::MatchesIn(const std::vector<SFindSpan>& matches,
                                                   const std::vector<SFindRange>& ranges)
{
    std::vector<SFindSpan> in;
    auto next = matches.begin();
    for (const SFindRange& range : ranges)
    {
        // A character cut by an edge of the view rounds to either side of it: one more each way.
        const int from = range.start - 1;
        const int to = range.end + 1;
        // The matches are in order and apart, so their ends are in order too.
        next = std::upper_bound(next, matches.end(), from,
                                [](int position, const SFindSpan& match) { return position < match.end; });
        for (; next != matches.end() && next->start < to; ++next)
            in.push_back(*next);
    }
    return in;
}
