#include "shader_editor/FindReplaceSearch.h"

#include "shader_editor/FindReplaceLineSearch.h"

#include <QTextBlock>

#include <algorithm>
#include <cstdint>

SFindRange SFindRange::Whole(const QTextDocument& document)
{
    // The last position a cursor can take.
    return {0, document.characterCount() - 1};
}

SFindRange SFindRange::Of(const QTextCursor& cursor)
{
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

bool SFindRange::Holds(const QTextCursor& cursor) const
{
    return cursor.selectionStart() >= start && cursor.selectionEnd() <= end;
}

QRegExp CFindReplaceSearch::Expression(const QString& text, const FindOptFlags& options)
{
    // The document's case flag does not reach a regular expression: it carries its own.
    return QRegExp(text, HasOption(options, eFindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QList<QTextEdit::ExtraSelection> CFindReplaceSearch::Highlights(const QList<QTextCursor>& matches,
                                                                const QTextCharFormat& format)
{
    QList<QTextEdit::ExtraSelection> highlights;
    for (const QTextCursor& match : matches)
    {
        QTextEdit::ExtraSelection highlight;
        highlight.cursor = match;
        highlight.format = format;
        highlights.append(highlight);
    }
    return highlights;
}

QList<QTextEdit::ExtraSelection> CFindReplaceSearch::Highlights(const QTextDocument& document,
                                                                std::vector<SFindSpan>::const_iterator first,
                                                                std::vector<SFindSpan>::const_iterator last,
                                                                const QTextCharFormat& format)
{
    QList<QTextEdit::ExtraSelection> highlights;
    highlights.reserve(int(last - first));
    for (; first != last; ++first)
    {
        QTextEdit::ExtraSelection highlight;
        highlight.cursor = Cursor(document, *first);
        highlight.format = format;
        highlights.append(highlight);
    }
    return highlights;
}

QTextCursor CFindReplaceSearch::Cursor(const QTextDocument& document, const SFindSpan& span)
{
    // Any block gives the cursor its document: no search for the match's own.
    QTextCursor match(document.begin());
    match.setPosition(span.start);
    match.setPosition(span.end, QTextCursor::KeepAnchor);
    return match;
}

QTextCursor CFindReplaceSearch::Previous(const QTextDocument& document, const QString& text, int before,
                                         const FindOptFlags& options)
{
    // Each line is walked from its start, as the collecting search walks it, so a step back
    // lands only on a match the highlights show.
    CFindLineSearch search(text, options);
    for (QTextBlock block = document.findBlock(std::max(before - 1, 0)); block.isValid() && before > 0;
         block = block.previous())
    {
        const QString line = CFindLineSearch::Line(block);
        search.Begin(line);
        const int limit = before - block.position();
        SFindSpan last{-1, -1};
        int length = 0;
        for (int at = search.Next(0, length); at >= 0 && at < limit; at = search.Next(at + length, length))
            last = {block.position() + at, block.position() + at + length};
        if (last.start >= 0)
            return Cursor(document, last);
    }
    return QTextCursor();
}

QTextCursor CFindReplaceSearch::FindStep(const QTextDocument& document, const QTextCursor& cursor,
                                         const QString& text, const FindOptFlags& options)
{
    const SFindRange whole = SFindRange::Whole(document);
    const auto step = [&](int from)
    {
        if (HasOption(options, eFindBackward))
            return Previous(document, text, from, options);
        const std::vector<SFindSpan> next = Walk(document, text, from, options, whole, 1);
        return next.empty() ? QTextCursor() : Cursor(document, next.front());
    };
    QTextCursor match = step(cursor.isNull() ? 0
                                             : (HasOption(options, eFindBackward) ? cursor.selectionStart()
                                                                                  : cursor.selectionEnd()));
    if (match.isNull() && HasOption(options, eFindWrapAround))
        match = step(HasOption(options, eFindForward) ? whole.start : whole.end);
    return match;
}

QTextCursor CFindReplaceSearch::FindStepInRange(const QTextDocument& document, const SFindRange& range,
                                                int from, const QString& text, const FindOptFlags& options)
{
    // The matches the typing search highlights in the range, so a step never
    // lands on a match that a highlight does not show. Kept as positions: a
    // cursor for each would lay out every line that holds one.
    const std::vector<SFindSpan> matches = Walk(document, text, range.start, options, range, SIZE_MAX);
    if (matches.empty())
        return QTextCursor();
    const bool wrap = HasOption(options, eFindWrapAround);
    if (HasOption(options, eFindBackward))
    {
        for (auto match = matches.crbegin(); match != matches.crend(); ++match)
        {
            if (match->end <= from)
                return Cursor(document, *match);
        }
        return wrap ? Cursor(document, matches.back()) : QTextCursor();
    }
    for (const SFindSpan& match : matches)
    {
        if (match.start >= from)
            return Cursor(document, match);
    }
    return wrap ? Cursor(document, matches.front()) : QTextCursor();
}

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options)
{
    return CollectMatches(document, text, options, SFindRange::Whole(document));
}

std::vector<SFindSpan> CFindReplaceSearch::Walk(const QTextDocument& document, const QString& text, int from,
                                                const FindOptFlags& options, const SFindRange& range,
                                                size_t most)
{
    CFindMatchWalk walk(document, text, options, range, from);
    walk.Advance([&walk, most] { return walk.Matches().size() >= most; });
    std::vector<SFindSpan> matches = walk.Matches();
    if (matches.size() > most)
        matches.resize(most);
    return matches;
}

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options, const SFindRange& range)
{
    QList<QTextCursor> matches;
    for (const SFindSpan& span : Walk(document, text, range.start, options, range, SIZE_MAX))
        matches.append(Cursor(document, span));
    return matches;
}

bool CFindReplaceSearch::SelectionMatches(const QTextCursor& cursor, const QString& text,
                                          const FindOptFlags& options)
{
    if (cursor.isNull() || !cursor.hasSelection() || !cursor.document())
        return false;
    const std::vector<SFindSpan> match = Walk(*cursor.document(), text, cursor.selectionStart(), options,
                                              SFindRange::Whole(*cursor.document()), 1);
    return !match.empty() && match.front().start == cursor.selectionStart() &&
           match.front().end == cursor.selectionEnd();
}

void CFindReplaceSearch::Replace(QTextCursor& match, const QString& replacement, SFindRange& range)
{
    const int start = match.selectionStart();
    const int length = match.selectionEnd() - start;
    match.insertText(replacement);
    range.end += match.position() - start - length;
}

int CFindReplaceSearch::ReplaceAll(QTextDocument& document, const QString& text, const FindOptFlags& options,
                                   const QString& replacement)
{
    SFindRange range = SFindRange::Whole(document);
    return ReplaceAll(document, text, options, replacement, range);
}

int CFindReplaceSearch::ReplaceAll(QTextDocument& document, const QString& text, const FindOptFlags& options,
                                   const QString& replacement, SFindRange& range)
{
    // Positions, not cursors: the document would move every cursor it holds on each edit.
    const std::vector<SFindSpan> matches = Walk(document, text, range.start, options, range, SIZE_MAX);
    // One edit block: a single Undo takes every replacement back. An editor's command opens its
    // step (CUndoStep) around this one, at the user's caret, which is where Undo puts it back.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // How far the replacements so far moved the text after them.
    int shift = 0;
    for (const SFindSpan& span : matches)
    {
        edit.setPosition(span.start + shift);
        edit.setPosition(span.end + shift, QTextCursor::KeepAnchor);
        Replace(edit, replacement, range);
        shift = edit.position() - span.end;
    }
    edit.endEditBlock();
    return int(matches.size());
}

struct CFindMatchWalk::SState
{
    SState(const QTextDocument& document, const QString& text, const FindOptFlags& options,
           const SFindRange& range, int from)
        : search(text, options), range(range), block(document.findBlock(std::max(from, 0))),
          offset(block.isValid() ? std::max(from - block.position(), 0) : 0)
    {
    }

    CFindLineSearch search;
    SFindRange range;
    // The line searched, its text once taken, and where in it the search goes on.
    QTextBlock block;
    int offset = 0;
    QString line;
    bool lineTaken = false;
    bool done = false;
    std::vector<SFindSpan> matches;
};

CFindMatchWalk::CFindMatchWalk(const QTextDocument& document, const QString& text,
                               const FindOptFlags& options, const SFindRange& range, int from)
    : m_state(std::make_unique<SState>(document, text, options, range, from))
{
}

CFindMatchWalk::~CFindMatchWalk() = default;

bool CFindMatchWalk::Advance(const std::function<bool()>& stop)
{
    // Each line's text is taken once and searched on in place: the document's own find copies
    // the whole line for every match, which on a long line (a file of one line) takes minutes.
    SState& s = *m_state;
    while (!s.done)
    {
        if (!s.block.isValid() || s.block.position() >= s.range.end)
        {
            s.done = true;
            break;
        }
        const int blockStart = s.block.position();
        if (!s.lineTaken)
        {
            s.line = CFindLineSearch::Line(s.block);
            s.search.Begin(s.line);
            s.lineTaken = true;
        }
        int length = 0;
        const int at = s.search.Next(s.offset, length);
        if (at < 0)
        {
            s.block = s.block.next();
            s.offset = 0;
            s.lineTaken = false;
            s.line.clear();
        }
        else if (blockStart + at >= s.range.end)
        {
            s.done = true;
            break;
        }
        else if (blockStart + at + length > s.range.end)
        {
            // Crosses the end; a later, shorter match of an expression may still fit.
            s.offset = at + 1;
            continue;
        }
        else
        {
            s.matches.push_back({blockStart + at, blockStart + at + length});
            s.offset = at + length;
        }
        if (stop && stop())
            break;
    }
    return s.done;
}

bool CFindMatchWalk::IsDone() const
{
    return m_state->done;
}

const std::vector<SFindSpan>& CFindMatchWalk::Matches() const
{
    return m_state->matches;
}

int CFindMatchWalk::SearchedTo() const
{
    const SState& s = *m_state;
    if (s.done || !s.block.isValid())
        return s.range.end;
    return s.block.position() + s.offset;
}
