// What an edit of the document does to the long lines: the kept texts and widths it drops or
// takes over, the long lines counted again, and the size of the document told to the view.
#include "shader_editor/LongLineLayout.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

QRectF CLongLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!IsLong(block))
    {
        // The plain layout lays a line out when it is first asked for its place: its width is
        // known from then on.
        QTextLayout* laid = block.isValid() ? block.layout() : nullptr;
        // Inside an edit block the document tells no layout of its edits until the block ends,
        // and a line joined to the next keeps the layout of its old text, which has no line at a
        // place past the old end: the text view, keeping its caret in view before then, would
        // read that line unchecked. Laid out again from the text as it is.
        if (laid && laid->lineCount() > 0)
        {
            const QTextLine last = laid->lineAt(laid->lineCount() - 1);
            if (last.textStart() + last.textLength() != block.length() - 1 + laid->preeditAreaText().size())
                laid->clearLayout();
        }
        const bool unlaid = laid && laid->lineCount() == 0;
        const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
        if (unlaid)
            TakeShortLineWidth(block);
        return rect;
    }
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

qreal CLongLineLayout::ShortLineWidth(const QTextBlock& block) const
{
    const QTextLayout* laid = block.layout();
    if (IsLong(block) || !laid || laid->lineCount() == 0)
        return 0;
    qreal widest = 0;
    for (int i = 0; i < laid->lineCount(); ++i)
        widest = std::max(widest, laid->lineAt(i).naturalTextWidth());
    // As the plain layout counts a line's block: the margin on both sides.
    return widest + 2 * document()->documentMargin();
}

void CLongLineLayout::TakeShortLineWidth(const QTextBlock& block) const
{
    if (m_shortWidthStale)
        return;
    const qreal width = ShortLineWidth(block);
    if (width > m_shortWidth)
    {
        m_shortWidth = width;
        m_shortWidestBlock = block.blockNumber();
        TellWidth();
    }
    else if (block.blockNumber() == m_shortWidestBlock && width < m_shortWidth)
    {
        m_shortWidthStale = true;
        TellWidth();
    }
}

qreal CLongLineLayout::ShortLinesWidth() const
{
    if (!m_shortWidthStale)
        return m_shortWidth;
    // Only the layouts there are: a line never laid out has not been shown, and laying out every
    // line of a large text at an edit would cost far more than this walk over the blocks.
    m_shortWidthStale = false;
    m_shortWidth = 0;
    m_shortWidestBlock = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    {
        const qreal width = ShortLineWidth(block);
        if (width > m_shortWidth)
        {
            m_shortWidth = width;
            m_shortWidestBlock = block.blockNumber();
        }
    }
    return m_shortWidth;
}

QSizeF CLongLineLayout::documentSize() const
{
    // The height is the plain layout's; its width is not taken, as it keeps the widest line's
    // width after that line shrank or went.
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    Recount();
    size.setWidth(std::max(ShortLinesWidth(), m_longWidth));
    return size;
}

void CLongLineLayout::TellWidth() const
{
    auto* self = const_cast<CLongLineLayout*>(this);
    if (self->m_sizePending)
        return;
    self->m_sizePending = true;
    // Told once the edit is whole: the view moved from inside the edit would hand its searches'
    // highlights of the text before it to the editor.
    QMetaObject::invokeMethod(
        self,
        [self]
        {
            self->m_sizePending = false;
            emit self->documentSizeChanged(self->documentSize());
        },
        Qt::QueuedConnection);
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

std::shared_ptr<const CLongLineLayout::SLongText> CLongLineLayout::KeptText(const QTextBlock& block) const
{
    // Kept only while this layout has heard of every edit: from the document's contents change
    // on, those who follow it are told of an edit before documentChanged is.
    if (!IsLong(block) || block.document()->revision() != m_heardRevision)
        return nullptr;
    const auto known = m_texts.constFind(block.blockNumber());
    if (known == m_texts.constEnd() || known.value()->text.size() != block.length() - 1)
        return nullptr;
    return known.value();
}

QString CLongLineLayout::EditedText(const QTextBlock& block, SLongText& kept, bool sole, int at, int removed,
                                    int added, bool& unchanged) const
{
    QString& before = kept.text;
    const QTextDocument* doc = block.document();
    const int start = block.position() + at;
    // Made from the kept text only where it is the line's before the edit by every sign at hand:
    // the lengths agree and the characters on both sides of the edit are the document's. An edit
    // of many characters (a paste, a change of formats over the line) reads the line whole.
    const bool fits = at >= 0 && removed >= 0 && added >= 0 && added <= 4 * SLongText::c_piece &&
                      at + removed <= before.size() && before.size() - removed + added == block.length() - 1 &&
                      (at == 0 || before.at(at - 1) == doc->characterAt(start - 1)) &&
                      (at + removed == before.size() || before.at(at + removed) == doc->characterAt(start + added));
    if (!fits)
    {
        QString text = block.text();
        unchanged = text == before;
        return text;
    }
    QString inserted(added, Qt::Uninitialized);
    for (int i = 0; i < added; ++i)
        inserted[i] = doc->characterAt(start + i);
    unchanged = removed == added && QStringView(before).mid(at, removed) == QStringView(inserted);
    if (unchanged)
        return before;
    if (!sole)
        return QString(before).replace(at, removed, inserted);
    const int size = before.size();
    QString edited = std::move(before);
    edited.replace(at, removed, inserted);
    // What the pieces' reuse asks of the text before the edit is its length; its characters are
    // never read again (made without being written: no page of it is touched).
    before = QString(size, Qt::Uninitialized);
    return edited;
}

void CLongLineLayout::TakeLineEdit(const QTextBlock& changed, int at, int removed, int added,
                                   std::shared_ptr<SLongText> before)
{
    if (!before || at < 0)
        return;
    bool unchanged = false;
    const QString text = EditedText(changed, *before, before.use_count() == 1, at, removed, added, unchanged);
    m_texts.insert(changed.blockNumber(), unchanged ? before : Made(text, before.get(), at, removed, added));
}

void CLongLineLayout::TakeEditEarly(int from, int removed, int added)
{
    // Only an edit inside one long line that leaves the lines as they were: any other is taken
    // whole by documentChanged, after everyone else has heard of it.
    QTextDocument* doc = document();
    const QTextBlock changed = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + removed + added - 1));
    if (doc->blockCount() != m_blockCount || !changed.isValid() || changed != last || !IsLong(changed))
        return;
    Measure();
    std::shared_ptr<SLongText> before = m_texts.take(changed.blockNumber());
    TakeLineEdit(changed, from - changed.position(), removed, added, std::move(before));
    m_taken = {doc->revision(), from, removed, added};
    m_heardRevision = doc->revision();
}

void CLongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // The document is told to this layout when it is set, before anyone who colours its text
    // follows its contents: this layout hears of each edit first.
    if (!m_followsContents)
    {
        m_followsContents = true;
        connect(document(), &QTextDocument::contentsChange, this, &CLongLineLayout::TakeEditEarly);
    }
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
    // The edit the line's text already took, as soon as the document told it.
    const STakenEdit taken = std::exchange(m_taken, STakenEdit());
    const bool takenEarly = taken.revision == doc->revision() && taken.from == from && taken.removed == charsRemoved &&
                            taken.added == charsAdded;
    // The texts kept of the lines changed go; when lines came or went, all (their numbers moved).
    // A long line changed within itself keeps the pieces the edit did not touch.
    std::shared_ptr<SLongText> before;
    if (doc->blockCount() != m_blockCount || !changed.isValid() || !last.isValid())
        m_texts.clear();
    else if (!takenEarly)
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
        if (!takenEarly)
            TakeLineEdit(changed, from - changed.position(), charsRemoved, charsAdded, std::move(before));
        m_heardRevision = doc->revision();
        // It may have been the widest short line before the edit made it long.
        if (changed.blockNumber() == m_shortWidestBlock)
            m_shortWidthStale = true;
        changed.clearLayout();
        changed.setLineCount(changed.isVisible() ? 1 : 0);
        emit updateBlock(changed);
        Recount();
        if (!known || m_longWidth != widthBefore)
            emit documentSizeChanged(documentSize());
        else if (m_shortWidthStale)
            TellWidth();
        return;
    }
    const bool sameLines = doc->blockCount() == m_blockCount && changed.isValid() && changed == last;
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // Within one line the plain layout lays it out again at once; an edit over several drops the
    // layouts of the lines it touched and moves the numbers of those after them.
    if (sameLines)
        TakeShortLineWidth(changed);
    else
        m_shortWidthStale = true;
    m_blockCount = doc->blockCount();
    m_heardRevision = doc->revision();
    // The plain layout tells of a new size only when lines came or went: an edit over the
    // whole text (Select All and a paste, Undo of it) or past the end of a long line changes
    // the width the long lines take without it, and the view would scroll to the old width.
    // Told once the edit is whole: the view moved from inside the edit would hand its
    // searches' highlights of the text before it to the editor.
    Recount();
    if (m_longWidth != widthBefore || m_shortWidthStale)
        TellWidth();
}
