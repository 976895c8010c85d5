#pragma once

#include "shader_editor/FindReplaceDelegate.h"

#include <QList>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

/**
 * The searches of the find and replace dialog over a text document, without
 * a window: bit 128 of the options searches with a regular expression (Qt's
 * QRegExp syntax, always case-sensitive), otherwise for the literal text; bit
 * 8 matches case, bit 16 whole words.
 */
class CFindReplaceSearch
{
public:
    /**
     * One step from cursor: forward from the end of its selection, or backward
     * (bit 2) from its start; with wrap around (bit 32) and no match, once more
     * from the start (bit 1) or the end of the document. A null cursor when
     * nothing is found.
     */
    static QTextCursor FindStep(const QTextDocument& document, const QTextCursor& cursor, const QString& text,
                                const FindOptFlags& options);
    /** Every non-empty match in the document, in order; empty matches of a
     * regular expression are stepped over. */
    static QList<QTextCursor> CollectMatches(const QTextDocument& document, const QString& text,
                                             const FindOptFlags& options);
    /** Whether the selection of cursor is exactly a match under the options. */
    static bool SelectionMatches(const QTextCursor& cursor, const QString& text, const FindOptFlags& options);
    /** Replaces every non-empty match, searching on after each replacement;
     * the number replaced. */
    static int ReplaceAll(QTextCursor cursor, const QString& text, const FindOptFlags& options,
                          const QString& replacement);

private:
    static QTextCursor Find(const QTextDocument& document, const QString& text, int from,
                            const FindOptFlags& options, QTextDocument::FindFlags flags);
    static QTextCursor Find(const QTextDocument& document, const QString& text, const QTextCursor& from,
                            const FindOptFlags& options, QTextDocument::FindFlags flags);
    static QTextDocument::FindFlags DocumentFlags(const FindOptFlags& options);
};
