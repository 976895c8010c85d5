#pragma once

#include "shader_editor/FindReplaceDelegate.h"

#include <QRegExp>
#include <QString>

class QTextBlock;

/**
 * The search of the find and replace dialog in one line's text. It matches as
 * the document's own find does (within a line, a non-breaking space as a space)
 * but, unlike it, goes on after a rejected candidate without stepping over a
 * whole word that starts inside it.
 *
 * A whole word (bit 16) has no character of a word right before its first
 * character or right after its last: a letter or a digit, with the accents
 * that combine with it (a decomposed "é" is one letter), a character written
 * with two UTF-16 units (a surrogate pair) counting as the one it is.
 */
class CFindLineSearch
{
public:
    CFindLineSearch(const QString& text, const FindOptFlags& options);

    /** A block's text as the search sees it. */
    static QString Line(const QTextBlock& block);

    /**
     * Makes line the one Next searches; it must stay alive and unchanged while
     * Next is used on it.
     */
    void Begin(const QString& line);
    /**
     * The first non-empty match in the line of Begin starting at or after
     * offset, a whole word when that is asked, that splits no surrogate pair:
     * its start, and its length in length; -1 when there is none.
     */
    int Next(int offset, int& length);
    /** Whether position falls between the two units of a surrogate pair. */
    static bool InsidePair(const QString& line, int position);

    /** Whether the character (a pair's whole one) ending right before position is part of a word. */
    static bool WordBefore(const QString& line, int position);
    /** Whether the character (a pair's whole one) starting at position is part of a word. */
    static bool WordAfter(const QString& line, int position);

private:
    /** A regular expression as it is asked to match a whole word only (see the .cpp). */
    struct SWholeWordExpressions
    {
        // Matches only at the line's start.
        QRegExp atStart;
        // Matches one character that is not part of a word, then the pattern.
        QRegExp afterBoundary;
    };
    static SWholeWordExpressions WholeWordExpressions(const QRegExp& expression, const QString& notWordAfter);

    /** The first candidate starting at or after offset: its start, and its length in length. */
    int Candidate(int offset, int& length);

    QString m_text;
    bool m_regularExpression;
    QRegExp m_expression;
    Qt::CaseSensitivity m_sensitivity;
    bool m_wholeWord;
    // For lines without a surrogate pair, and those that test pairs too (slower; built on first need).
    SWholeWordExpressions m_wholeWordExpressions;
    SWholeWordExpressions m_pairExpressions;
    bool m_pairExpressionsBuilt = false;
    const QString* m_line = nullptr;
    bool m_lineHasPairs = false;
};
