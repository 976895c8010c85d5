#include "shader_editor/FindReplaceSearch.h"

#include <QRegExp>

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
        return document.find(QRegExp(text, Qt::CaseSensitive), from, flags);
    return document.find(text, from, flags);
}

QTextCursor CFindReplaceSearch::Find(const QTextDocument& document, const QString& text,
                                     const QTextCursor& from, const FindOptFlags& options,
                                     QTextDocument::FindFlags flags)
{
    if (HasOption(options, eFindRegularExpression))
        return document.find(QRegExp(text, Qt::CaseSensitive), from, flags);
    return document.find(text, from, flags);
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

QList<QTextCursor> CFindReplaceSearch::CollectMatches(const QTextDocument& document, const QString& text,
                                                      const FindOptFlags& options)
{
    QList<QTextCursor> matches;
    const QTextDocument::FindFlags flags = DocumentFlags(options);
    // The last position a cursor can take.
    const int end = document.characterCount() - 1;
    int from = 0;
    while (from <= end)
    {
        const QTextCursor match = Find(document, text, from, options, flags);
        if (match.isNull())
            break;
        if (match.hasSelection())
        {
            matches.append(match);
            from = match.selectionEnd();
        }
        else
        {
            // An empty match of a regular expression: step over it.
            from = match.position() + 1;
        }
    }
    return matches;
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

int CFindReplaceSearch::ReplaceAll(QTextCursor cursor, const QString& text, const FindOptFlags& options,
                                   const QString& replacement)
{
    if (cursor.isNull() || !cursor.document())
        return 0;
    const QTextDocument& document = *cursor.document();
    const QTextDocument::FindFlags flags = DocumentFlags(options);
    cursor.movePosition(QTextCursor::Start);
    int count = 0;
    while (!cursor.isNull())
    {
        cursor = Find(document, text, cursor, options, flags);
        if (cursor.isNull())
            break;
        if (cursor.hasSelection())
        {
            // The search goes on after the inserted text, so a replacement that
            // holds the find text is not matched again.
            cursor.insertText(replacement);
            ++count;
        }
        else if (!cursor.movePosition(QTextCursor::NextCharacter))
        {
            // An empty match at the end of the document.
            break;
        }
    }
    return count;
}
