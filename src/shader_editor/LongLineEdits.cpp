// What an edit of the document does to the long lines: the kept texts and widths it drops or
// takes over, the long lines counted again, and the size of the document told to the view.
#include "shader_editor/LongLineLayout.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

QRectF CLongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!IsLong(block))
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isVisible())
        return QRectF();
    qreal height = LineHeight(block);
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
    m_longBlockNumbers.clear();
    qreal widest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    {
        if (!IsLong(block))
            continue;
        ++m_longLines.count;
        m_longBlockNumbers.push_back(block.blockNumber());
        const int length = block.length() - 1;
        if (length > m_longLines.longestLength)
        {
            m_longLines.longestLength = length;
            m_longLines.longestBlock = block.blockNumber();
        }
        widest = std::max(widest, LongText(block)->Width());
    }
    // Room for the caret past the line's end, as a short line leaves it.
    m_longWidth = widest > 0 ? std::ceil(2 * TextLeft() + widest + 1) : 0;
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

bool CLongLineLayout::TouchesLongLines(const QTextBlock& first, const QTextBlock& last) const
{
    const int from = first.blockNumber();
    const int to = last.blockNumber();
    const auto known = std::lower_bound(m_longBlockNumbers.begin(), m_longBlockNumbers.end(), from);
    if (known != m_longBlockNumbers.end() && *known <= to)
        return true;
    // Few lines are looked at; an edit over more is taken to touch one.
    if (to - from > 64)
        return true;
    for (QTextBlock block = first; block.isValid(); block = block.next())
    {
        if (IsLong(block))
            return true;
        if (block == last)
            break;
    }
    return false;
}

void CLongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // A new font, tab width or shown blanks comes here as a change of the whole text: the kept
    // widths and layouts of every line go before any is taken over as the line's.
    Measure();
    const bool known = m_counted;
    const qreal widthBefore = m_longWidth;
    QTextDocument* doc = document();
    QTextBlock changed = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    // The long lines are counted again only when an edit may have made or touched one: the
    // highlighter's colours of each short line of a large text come here one line at a time.
    m_counted = known && doc->blockCount() == m_blockCount && changed.isValid() && last.isValid() &&
                !TouchesLongLines(changed, last);
    // The texts kept of the lines changed go; when lines came or went, all (their numbers moved).
    // A long line changed within itself keeps the pieces the edit did not touch.
    std::shared_ptr<SLongText> before;
    if (doc->blockCount() != m_blockCount || !changed.isValid() || !last.isValid())
        m_texts.clear();
    else
    {
        if (changed == last)
            before = m_texts.value(changed.blockNumber());
        for (int number = changed.blockNumber(); number <= last.blockNumber(); ++number)
            m_texts.remove(number);
    }
    // An edit inside one line that leaves the number of lines as it was is the one case in
    // which the plain layout lays the line out at once; a long line is left without a layout
    // instead. Edits over several lines only drop the layouts of the lines they touch.
    if (changed == last && IsLong(changed) && doc->blockCount() == m_blockCount)
    {
        Measure();
        const QString text = changed.text();
        const int at = from - changed.position();
        if (before && before->text == text)
            m_texts.insert(changed.blockNumber(), before);
        else if (before && at >= 0)
            m_texts.insert(changed.blockNumber(), Made(text, before.get(), at, charsRemoved, charsAdded));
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
