#include "shader_editor/FindReplaceSearch.h"

#include <QTextBlock>

#include <algorithm>
#include <limits>

namespace
{
// What the whole-word test takes for a character of a word: a letter or a digit, with the
// accents that combine with it (a decomposed "é" is one letter). Exactly what a regular
// expression's [^\W_] takes, so an expression can make the same test (WholeWordExpressions).
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// A regular expression as it is asked to match a whole word only: with a character that is
// not part of a word before it and none after it, so the engine itself passes over candidates
// that are not whole words and backs off to a shorter match at the same start when the longest
// one runs into a word. Left to a test after each candidate, a long candidate rejected again
// and again (a parenthesis after a name, on a line of thousands of calls) made a search of one
// long line take hours. The pattern is wrapped in a group that captures nothing, so its own
// groups and back references keep their numbers.
struct SWholeWordExpressions
{
    // Matches only at the line's start.
    QRegExp atStart;
    // Matches one character that is not part of a word, then the pattern.
    QRegExp afterBoundary;
};

SWholeWordExpressions WholeWordExpressions(const QRegExp& expression)
{
    const QString inner = QStringLiteral("(?:") + expression.pattern() + QStringLiteral(")(?![^\\W_])");
    return {QRegExp(QStringLiteral("^") + inner, expression.caseSensitivity()),
            QRegExp(QStringLiteral("[\\W_]") + inner, expression.caseSensitivity())};
}

// The search in one line's text. It matches as the document's own find does (within a line, a
// non-breaking space as a space) but, unlike it, goes on after a rejected candidate without
// stepping over a whole word that starts inside it.
class CLineSearch
{
public:
    CLineSearch(const QString& text, const FindOptFlags& options)
        : m_text(text), m_regularExpression(HasOption(options, eFindRegularExpression)),
          m_expression(m_regularExpression ? CFindReplaceSearch::Expression(text, options) : QRegExp()),
          m_sensitivity(HasOption(options, eFindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive),
          m_wholeWord(HasOption(options, eFindWholeWord))
    {
        // A pattern that does not parse matches nothing, though wrapped it might.
        if (m_regularExpression && m_wholeWord && m_expression.isValid())
            m_wholeWordExpressions = WholeWordExpressions(m_expression);
    }

    /** A block's text as the search sees it. */
    static QString Line(const QTextBlock& block)
    {
        QString line = block.text();
        line.replace(QChar::Nbsp, QLatin1Char(' '));
        return line;
    }

    /**
     * The first non-empty match in line starting at or after offset, a whole word when that
     * is asked: its start, and its length in length; -1 when there is none.
     */
    int Next(const QString& line, int offset, int& length)
    {
        if (m_text.isEmpty())
            return -1;
        while (offset <= line.length())
        {
            const int at = Candidate(line, offset, length);
            if (at < 0)
                return -1;
            const int end = at + length;
            if (m_wholeWord && ((at > 0 && IsWordCharacter(line.at(at - 1))) ||
                                (end < line.length() && IsWordCharacter(line.at(end)))))
            {
                // A whole word may start inside the rejected candidate or right after it, but
                // never right after a word character: on from the first place past its start
                // that follows none. No start is tried twice, so a long line of rejected
                // candidates is walked once.
                offset = at + 1;
                while (offset <= line.length() && IsWordCharacter(line.at(offset - 1)))
                    ++offset;
                continue;
            }
            // An empty match of a regular expression is stepped over.
            if (length == 0)
            {
                offset = at + 1;
                continue;
            }
            return at;
        }
        return -1;
    }

private:
    /** The first candidate starting at or after offset: its start, and its length in length. */
    int Candidate(const QString& line, int offset, int& length)
    {
        if (!m_regularExpression)
        {
            length = m_text.length();
            return line.indexOf(m_text, offset, m_sensitivity);
        }
        if (!m_wholeWord || !m_expression.isValid())
        {
            const int at = m_expression.indexIn(line, offset);
            length = m_expression.matchedLength();
            return at;
        }
        if (offset == 0 && m_wholeWordExpressions.atStart.indexIn(line, 0) == 0)
        {
            length = m_wholeWordExpressions.atStart.matchedLength();
            return 0;
        }
        // The character before the match is matched too, so the search starts one earlier.
        const int before = m_wholeWordExpressions.afterBoundary.indexIn(line, std::max(offset - 1, 0));
        if (before < 0)
            return -1;
        length = m_wholeWordExpressions.afterBoundary.matchedLength() - 1;
        return before + 1;
    }

    QString m_text;
    bool m_regularExpression;
    QRegExp m_expression;
    SWholeWordExpressions m_wholeWordExpressions;
    Qt::CaseSensitivity m_sensitivity;
    bool m_wholeWord;
};
} // namespace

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

QTextCursor CFindReplaceSearch::Cursor(const QTextDocument& document, const SSpan& span)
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
    CLineSearch search(text, options);
    for (QTextBlock block = document.findBlock(std::max(before - 1, 0)); block.isValid() && before > 0;
         block = block.previous())
    {
        const QString line = CLineSearch::Line(block);
        const int limit = before - block.position();
        SSpan last{-1, -1};
        int length = 0;
        for (int at = search.Next(line, 0, length); at >= 0 && at < limit;
             at = search.Next(line, at + length, length))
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
        const QList<SSpan> next = Walk(document, text, from, options, whole, 1);
        return next.isEmpty() ? QTextCursor() : Cursor(document, next.first());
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

QList<CFindReplaceSearch::SSpan> CFindReplaceSearch::Walk(const QTextDocument& document, const QString& text,
                                                          int from, const FindOptFlags& options,
                                                          const SFindRange& range, int most)
{
    // Each block's text is taken once and searched on in place: the document's own find copies
    // the whole block for every match, which on a long line (a file of one line) takes minutes.
    QList<SSpan> matches;
    CLineSearch search(text, options);
    for (QTextBlock block = document.findBlock(std::max(from, 0)); block.isValid() && matches.size() < most;
         block = block.next())
    {
        const int blockStart = block.position();
        if (blockStart >= range.end)
            break;
        const QString line = CLineSearch::Line(block);
        int offset = std::max(from - blockStart, 0);
        int length = 0;
        for (int at = search.Next(line, offset, length); at >= 0 && matches.size() < most;
             at = search.Next(line, offset, length))
        {
            if (blockStart + at >= range.end)
                return matches;
            if (blockStart + at + length > range.end)
            {
                // Crosses the end; a later, shorter match of an expression may still fit.
                offset = at + 1;
                continue;
            }
            matches.append({blockStart + at, blockStart + at + length});
            offset = at + length;
        }
    }
    return matches;
}

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options, const SFindRange& range)
{
    QList<QTextCursor> matches;
    for (const SSpan& span :
         Walk(document, text, range.start, options, range, std::numeric_limits<int>::max()))
        matches.append(Cursor(document, span));
    return matches;
}

bool CFindReplaceSearch::SelectionMatches(const QTextCursor& cursor, const QString& text,
                                          const FindOptFlags& options)
{
    if (cursor.isNull() || !cursor.hasSelection() || !cursor.document())
        return false;
    const QList<SSpan> match = Walk(*cursor.document(), text, cursor.selectionStart(), options,
                                    SFindRange::Whole(*cursor.document()), 1);
    return !match.isEmpty() && match.first().start == cursor.selectionStart() &&
           match.first().end == cursor.selectionEnd();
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
    const QList<SSpan> matches =
        Walk(document, text, range.start, options, range, std::numeric_limits<int>::max());
    // One edit block: a single Undo takes every replacement back.
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // How far the replacements so far moved the text after them.
    int shift = 0;
    for (const SSpan& span : matches)
    {
        edit.setPosition(span.start + shift);
        edit.setPosition(span.end + shift, QTextCursor::KeepAnchor);
        Replace(edit, replacement, range);
        shift = edit.position() - span.end;
    }
    edit.endEditBlock();
    return matches.size();
}
