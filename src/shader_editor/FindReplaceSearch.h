#pragma once

#include "shader_editor/FindReplaceDelegate.h"

#include <QList>
#include <QRegExp>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

/** A stretch of a document, from position start up to position end. */
struct SFindRange
{
    int start = 0;
    int end = 0;

    /** The whole of document. */
    static SFindRange Whole(const QTextDocument& document);
    /** The selection of cursor. */
    static SFindRange Of(const QTextCursor& cursor);
    /** Whether the selection of cursor lies inside the range. */
    bool Holds(const QTextCursor& cursor) const;
};

/** A match as positions, which an edit of the document does not move as it moves a cursor. */
struct SFindSpan
{
    int start = 0;
    int end = 0;
};

inline bool operator==(const SFindSpan& a, const SFindSpan& b)
{
    return a.start == b.start && a.end == b.end;
}

/**
 * The collecting search (CFindReplaceSearch::CollectMatches) in parts: it finds
 * the same matches, in order, a stretch at a time, so that a long document need
 * not hold the window for the whole search. The document must not change while
 * the walk is in use.
 */
class CFindMatchWalk
{
public:
    /** A walk over the matches lying wholly inside range that start at or after from. */
    CFindMatchWalk(const QTextDocument& document, const QString& text, const FindOptFlags& options,
                   const SFindRange& range, int from);
    ~CFindMatchWalk();
    CFindMatchWalk(const CFindMatchWalk&) = delete;
    CFindMatchWalk& operator=(const CFindMatchWalk&) = delete;

    /**
     * Searches on, asking stop after each line and each match, until the range
     * is searched or stop answers true; whether the range has been searched.
     */
    bool Advance(const std::function<bool()>& stop);
    bool IsDone() const;
    /** The matches found so far, in order. */
    const std::vector<SFindSpan>& Matches() const;
    /** Every match starting before this position has been found. */
    int SearchedTo() const;

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

/**
 * The searches of the find and replace dialog over a text document, without
 * a window: bit 128 of the options searches with a regular expression (Qt's
 * QRegExp syntax), otherwise for the literal text; bit 8 matches case, for
 * either method, bit 16 whole words (see CFindLineSearch).
 */
class CFindReplaceSearch
{
public:
    /**
     * One step from cursor: forward the first match at or after the end of its
     * selection, its line searched on from there; backward (bit 2) the last of
     * the matches CollectMatches gives that starts before its start. With wrap
     * around (bit 32) and no match, once more from the start (bit 1) or the end
     * of the document. A null cursor when nothing is found. From a match or
     * between matches, a step lands on the next or previous one CollectMatches
     * gives.
     */
    static QTextCursor FindStep(const QTextDocument& document, const QTextCursor& cursor, const QString& text,
                                const FindOptFlags& options);
    /**
     * One step among the matches inside range (those CollectMatches gives):
     * the first starting at or after from, or going backward (bit 2) the last
     * ending at or before it; with wrap around (bit 32) and none there, the
     * first (last) of the range. A null cursor when nothing is found.
     */
    static QTextCursor FindStepInRange(const QTextDocument& document, const SFindRange& range, int from,
                                       const QString& text, const FindOptFlags& options);
    /**
     * Every non-empty match in the document, in order; empty matches of a
     * regular expression are stepped over. Each line is searched once from its
     * start: after a match, on from its end; after a candidate that is not a
     * whole word (bit 16), on from the next place a word can start, so no
     * whole word beginning inside or right after the rejected one is missed.
     * A whole word has no letter or digit (nor an accent combined with one)
     * right before its first character or right after its last; a regular
     * expression backs off to a shorter match at the same start for one.
     */
    static QList<QTextCursor> CollectMatches(const QTextDocument& document, const QString& text,
                                             const FindOptFlags& options);
    /** The same for the matches lying wholly inside range. */
    static QList<QTextCursor> CollectMatches(const QTextDocument& document, const QString& text,
                                             const FindOptFlags& options, const SFindRange& range);
    /** The regular expression of text under options (case as bit 8 says). */
    static QRegExp Expression(const QString& text, const FindOptFlags& options);
    /** Each match as a highlight in format. */
    static QList<QTextEdit::ExtraSelection> Highlights(const QList<QTextCursor>& matches,
                                                       const QTextCharFormat& format);
    /** The matches first..last of document as highlights in format. */
    static QList<QTextEdit::ExtraSelection> Highlights(const QTextDocument& document,
                                                       std::vector<SFindSpan>::const_iterator first,
                                                       std::vector<SFindSpan>::const_iterator last,
                                                       const QTextCharFormat& format);
    /** A cursor selecting span of document. */
    static QTextCursor Cursor(const QTextDocument& document, const SFindSpan& span);
    /** Whether the selection of cursor is exactly a match under the options. */
    static bool SelectionMatches(const QTextCursor& cursor, const QString& text, const FindOptFlags& options);
    /**
     * Puts replacement over the selection of match (which is left after the
     * inserted text) and moves range's end by the change of length.
     */
    static void Replace(QTextCursor& match, const QString& replacement, SFindRange& range);
    /**
     * Replaces every match CollectMatches gives, as one undo step; the number
     * replaced. The matches are those of the text before the first replacement,
     * so a replacement neither is matched again nor makes or unmakes a whole
     * word next to it: the count and highlights shown are what is replaced.
     */
    static int ReplaceAll(QTextDocument& document, const QString& text, const FindOptFlags& options,
                          const QString& replacement);
    /**
     * The same for the matches inside range, whose end then follows the
     * replacements' lengths.
     */
    static int ReplaceAll(QTextDocument& document, const QString& text, const FindOptFlags& options,
                          const QString& replacement, SFindRange& range);

private:
    /** The first non-empty matches (at most most) at or after from that lie wholly inside
     * range, in order. */
    static std::vector<SFindSpan> Walk(const QTextDocument& document, const QString& text, int from,
                                       const FindOptFlags& options, const SFindRange& range, size_t most);
    /** The last match, of those the walk of its line gives, that starts before before. */
    static QTextCursor Previous(const QTextDocument& document, const QString& text, int before,
                                const FindOptFlags& options);
};
