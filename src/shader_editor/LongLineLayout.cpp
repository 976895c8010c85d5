#include "shader_editor/LongLineLayout.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

CLongLineLayout::CLongLineLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
{
}

CLongLineLayout* CLongLineLayout::Of(const QTextDocument* document)
{
    return document ? qobject_cast<CLongLineLayout*>(document->documentLayout()) : nullptr;
}

void CLongLineLayout::Measure() const
{
    const QTextDocument* doc = document();
    const QFont font = doc->defaultFont();
    if (m_measured && font == m_measuredFont)
        return;
    // One line of the font, laid out as every short line is, gives the height a long line
    // takes among them.
    QTextLayout probe(QStringLiteral("x"), font);
    probe.setTextOption(doc->defaultTextOption());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1.0e6);
    probe.endLayout();
    m_lineHeight = line.height();
    if (line.leading() < 0)
        m_lineHeight += std::ceil(line.leading());
    m_columnWidth = std::max<qreal>(1.0, QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    m_measuredFont = font;
    m_measured = true;
}

qreal CLongLineLayout::LineHeight() const
{
    Measure();
    return m_lineHeight;
}

qreal CLongLineLayout::ColumnWidth() const
{
    Measure();
    return m_columnWidth;
}

qreal CLongLineLayout::TextLeft() const
{
    return document()->documentMargin();
}

int CLongLineLayout::TabColumns() const
{
    qreal stop = document()->defaultTextOption().tabStopDistance();
    // A tab stop distance of 0 leaves the text layout at its own default of 80 pixels.
    if (stop <= 0)
        stop = 80;
    return std::max(1, int(std::lround(stop / ColumnWidth())));
}

int CLongLineLayout::ColumnOf(const QString& text, int position) const
{
    return ColumnFrom(text, 0, 0, position);
}

int CLongLineLayout::ColumnFrom(const QString& text, int from, int fromColumn, int position) const
{
    const int tab = TabColumns();
    const int end = std::min(position, text.size());
    int column = fromColumn;
    for (int i = from; i < end; ++i)
    {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t'))
            column += tab - column % tab;
        else if (!c.isLowSurrogate())
            ++column;
    }
    return column;
}

int CLongLineLayout::PositionAtX(const QString& text, qreal x) const
{
    return PositionFrom(text, 0, 0, x);
}

int CLongLineLayout::PositionFrom(const QString& text, int from, int fromColumn, qreal x) const
{
    const qreal width = ColumnWidth();
    const int tab = TabColumns();
    int column = fromColumn;
    for (int i = from; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        if (c.isLowSurrogate())
            continue;
        const int next = c == QLatin1Char('\t') ? column + tab - column % tab : column + 1;
        if (x < (column + next) * width / 2)
            return i;
        column = next;
    }
    return text.size();
}

std::shared_ptr<const CLongLineLayout::SLongText> CLongLineLayout::LongText(const QTextBlock& block) const
{
    const int tab = TabColumns();
    if (tab != m_textsTab)
    {
        m_texts.clear();
        m_textsTab = tab;
    }
    if (IsLong(block))
    {
        // An edit is told to those who follow the document's contents before this layout hears
        // of it: a text of another length is not the line's any more.
        const auto known = m_texts.constFind(block.blockNumber());
        if (known != m_texts.constEnd() && known.value()->text.size() == block.length() - 1)
            return known.value();
    }
    auto made = std::make_shared<SLongText>();
    made->text = block.text();
    int column = 0;
    int position = 0;
    for (; position + SLongText::c_mark <= made->text.size(); position += SLongText::c_mark)
    {
        made->marks.push_back(column);
        column = ColumnFrom(made->text, position, column, position + SLongText::c_mark);
    }
    made->marks.push_back(column);
    made->columns = ColumnFrom(made->text, position, column, made->text.size());
    if (IsLong(block))
        m_texts.insert(block.blockNumber(), made);
    return made;
}

int CLongLineLayout::ColumnAt(const QTextBlock& block, int position) const
{
    const std::shared_ptr<const SLongText> line = LongText(block);
    position = std::max(0, std::min(position, line->text.size()));
    const size_t mark = std::min(size_t(position / SLongText::c_mark), line->marks.size() - 1);
    return ColumnFrom(line->text, int(mark) * SLongText::c_mark, line->marks[mark], position);
}

int CLongLineLayout::PositionAtColumnX(const QTextBlock& block, qreal x) const
{
    const std::shared_ptr<const SLongText> line = LongText(block);
    const qreal width = ColumnWidth();
    const int tab = TabColumns();
    // The last mark a column before x (a tab may reach past it), walked on from there.
    const int target = int(std::floor(x / width)) - tab;
    size_t mark = size_t(std::upper_bound(line->marks.begin(), line->marks.end(), target) - line->marks.begin());
    mark = mark > 0 ? mark - 1 : 0;
    return PositionFrom(line->text, int(mark) * SLongText::c_mark, line->marks[mark], x);
}

QRectF CLongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!IsLong(block))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isVisible())
        return QRectF();
    qreal height = LineHeight();
    if (!block.next().isValid())
        height += document()->documentMargin();
    // No width: the text view keeps a caret in view only in a line with a text layout.
    return QRectF(0, 0, 0, height);
}

void CLongLineLayout::Recount() const
{
    if (m_counted)
        return;
    m_counted = true;
    m_longLines = SLongLines();
    int widest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    {
        if (!IsLong(block))
            continue;
        ++m_longLines.count;
        const int length = block.length() - 1;
        if (length > m_longLines.longestLength)
        {
            m_longLines.longestLength = length;
            m_longLines.longestBlock = block.blockNumber();
        }
        widest = std::max(widest, LongText(block)->columns);
    }
    m_longWidth = widest > 0 ? 2 * TextLeft() + widest * ColumnWidth() + 1 : 0;
}

CLongLineLayout::SLongLines CLongLineLayout::LongLines() const
{
    Recount();
    return m_longLines;
}

QSizeF CLongLineLayout::documentSize() const
{
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    Recount();
    size.setWidth(std::max(size.width(), m_longWidth));
    return size;
}

void CLongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const bool known = m_counted;
    const qreal widthBefore = m_longWidth;
    m_counted = false;
    QTextDocument* doc = document();
    QTextBlock changed = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    // The texts kept of the lines changed go; when lines came or went, all (their numbers moved).
    if (doc->blockCount() != m_blockCount || !changed.isValid() || !last.isValid())
        m_texts.clear();
    else
        for (int number = changed.blockNumber(); number <= last.blockNumber(); ++number)
            m_texts.remove(number);
    // An edit inside one line that leaves the number of lines as it was is the one case in
    // which the plain layout lays the line out at once; a long line is left without a layout
    // instead. Edits over several lines only drop the layouts of the lines they touch.
    if (changed == last && IsLong(changed) && doc->blockCount() == m_blockCount)
    {
        changed.clearLayout();
        changed.setLineCount(changed.isVisible() ? 1 : 0);
        emit updateBlock(changed);
        Recount();
        if (!known || m_longWidth != widthBefore)
            emit documentSizeChanged(documentSize());
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    m_blockCount = doc->blockCount();
    // The plain layout tells of a new size only when lines came or went: an edit over the
    // whole text (Select All and a paste, Undo of it) or past the end of a long line changes
    // the width the long lines take without it, and the view would scroll to the old width.
    // Told once the edit is whole: the view moved from inside the edit would hand its
    // searches' highlights of the text before it to the editor.
    Recount();
    if (m_longWidth != widthBefore && !m_sizePending)
    {
        m_sizePending = true;
        QMetaObject::invokeMethod(
            this,
            [this]
            {
                m_sizePending = false;
                emit documentSizeChanged(documentSize());
            },
            Qt::QueuedConnection);
    }
}

std::pair<int, int> CLongLineLayout::ShownPositions(const QPlainTextEdit& editor, const QTextBlock& block)
{
    const CLongLineLayout* layout = Of(block.document());
    if (!layout || !IsLong(block))
        return {block.position(), block.position() + block.length()};
    // The view's x 0 stands this far into the line's text.
    const qreal left = editor.horizontalScrollBar()->value() - layout->TextLeft();
    const int width = editor.viewport() ? editor.viewport()->width() : 0;
    return {block.position() + layout->PositionAtColumnX(block, left),
            block.position() + layout->PositionAtColumnX(block, left + width)};
}
