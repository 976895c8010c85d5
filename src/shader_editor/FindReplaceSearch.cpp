#include "shader_editor/FindReplaceSearch.h"

#include <QTextBlock>

#include <algorithm>
#include <limits>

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

QTextDocument::FindFlags CFindReplaceSearch::DocumentFlags(const FindOptFlags& options)
{
    QTextDocument::FindFlags flags;
    if (HasOption(options, eFindMatchCase))
        flags |= QTextDocument::FindCaseSensitively;
    if (HasOption(options, eFindWholeWord))
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

QTextCursor CFindReplaceSearch::Find(const QTextDocument& document, const QString& text, int from,
                                     const FindOptFlags& options, QTextDocument::FindFlags flags)
{
    if (HasOption(options, eFindRegularExpression))
        return document.find(Expression(text, options), from, flags);
    return document.find(text, from, flags);
}

QTextCursor CFindReplaceSearch::Find(const QTextDocument& document, const QString& text,
                                     const QTextCursor& from, const FindOptFlags& options,
                                     QTextDocument::FindFlags flags)
{
    if (HasOption(options, eFindRegularExpression))
        return document.find(Expression(text, options), from, flags);
    return document.find(text, from, flags);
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

QTextCursor CFindReplaceSearch::FindStep(const QTextDocument& document, const QTextCursor& cursor,
                                         const QString& text, const FindOptFlags& options)
{
    QTextDocument::FindFlags flags = DocumentFlags(options);
    if (HasOption(options, eFindBackward))
        flags |= QTextDocument::FindBackward;

    QTextCursor match = Find(document, text, cursor, options, flags);
    if (match.isNull() && HasOption(options, eFindWrapAround))
    {
        QTextCursor restart(cursor);
        restart.movePosition(HasOption(options, eFindForward) ? QTextCursor::Start : QTextCursor::End);
        match = Find(document, text, restart, options, flags);
    }
    return match;
}

QTextCursor CFindReplaceSearch::FindStepInRange(const QTextDocument& document, const SFindRange& range,
                                                int from, const QString& text, const FindOptFlags& options)
{
    // The matches the typing search highlights in the range, so a step never
    // lands on a match that a highlight does not show.
    const QList<QTextCursor> matches = CollectMatches(document, text, options, range);
    if (matches.isEmpty())
        return QTextCursor();
    const bool wrap = HasOption(options, eFindWrapAround);
    if (HasOption(options, eFindBackward))
    {
        for (auto match = matches.crbegin(); match != matches.crend(); ++match)
        {
            if (match->selectionEnd() <= from)
                return *match;
        }
        return wrap ? matches.last() : QTextCursor();
    }
    for (const QTextCursor& match : matches)
    {
        if (match.selectionStart() >= from)
            return match;
    }
    return wrap ? matches.first() : QTextCursor();
}

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options)
{
    return CollectMatches(document, text, options, SFindRange::Whole(document));
}

QList<QTextCursor> CFindReplaceSearch::Walk(const QTextDocument& document, const QString& text, int from,
                                            const FindOptFlags& options, const SFindRange& range, int most)
{
    // Each block's text is taken once and searched on in place: the document's own find copies
    // the whole block for every match, which on a long line (a file of one line) takes minutes.
    // The matching is the document's find: within a line, a non-breaking space as a space.
    QList<QTextCursor> matches;
    if (text.isEmpty())
        return matches;
    const bool regularExpression = HasOption(options, eFindRegularExpression);
    QRegExp expression = regularExpression ? Expression(text, options) : QRegExp();
    const Qt::CaseSensitivity sensitivity =
        HasOption(options, eFindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool wholeWord = HasOption(options, eFindWholeWord);
    for (QTextBlock block = document.findBlock(std::max(from, 0)); block.isValid() && matches.size() < most;
         block = block.next())
    {
        const int blockStart = block.position();
        if (blockStart >= range.end)
            break;
        QString line = block.text();
        line.replace(QChar::Nbsp, QLatin1Char(' '));
        int offset = std::max(from - blockStart, 0);
        while (offset <= line.length() && matches.size() < most)
        {
            const int at = regularExpression ? expression.indexIn(line, offset)
                                             : line.indexOf(text, offset, sensitivity);
            if (at < 0)
                break;
            const int length = regularExpression ? expression.matchedLength() : text.length();
            const int end = at + length;
            if (wholeWord && ((at > 0 && line.at(at - 1).isLetterOrNumber()) ||
                              (end < line.length() && line.at(end).isLetterOrNumber())))
            {
                offset = end + 1;
                continue;
            }
            // An empty match of a regular expression is stepped over.
            if (length == 0)
            {
                offset = at + 1;
                continue;
            }
            if (blockStart + at >= range.end)
                return matches;
            if (blockStart + end > range.end)
            {
                // Crosses the end; a later, shorter match of an expression may still fit.
                offset = at + 1;
                continue;
            }
            QTextCursor match(block);
            match.setPosition(blockStart + at);
            match.setPosition(blockStart + end, QTextCursor::KeepAnchor);
            matches.append(match);
            offset = end;
        }
    }
    return matches;
}

QTextCursor CFindReplaceSearch::NextInRange(const QTextDocument& document, const QString& text, int from,
                                            const FindOptFlags& options, const SFindRange& range)
{
    const QList<QTextCursor> next = Walk(document, text, from, options, range, 1);
    return next.isEmpty() ? QTextCursor() : next.first();
}

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options, const SFindRange& range)
{
    return Walk(document, text, range.start, options, range, std::numeric_limits<int>::max());
}

bool CFindReplaceSearch::SelectionMatches(const QTextCursor& cursor, const QString& text,
                                          const FindOptFlags& options)
{
    if (cursor.isNull() || !cursor.hasSelection() || !cursor.document())
        return false;
    const QTextCursor match =
        Find(*cursor.document(), text, cursor.selectionStart(), options, DocumentFlags(options));
    return !match.isNull() && match.selectionStart() == cursor.selectionStart() &&
           match.selectionEnd() == cursor.selectionEnd();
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
    // One edit block: a single Undo takes every replacement back.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor match = NextInRange(document, text, range.start, options, range); !match.isNull();
         match = NextInRange(document, text, match.position(), options, range))
    {
        // The search goes on after the inserted text, so a replacement that
        // holds the find text is not matched again.
        Replace(match, replacement, range);
        ++count;
    }
    edit.endEditBlock();
    return count;
}
