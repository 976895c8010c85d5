#pragma once

#include "shader_editor/FindReplaceSearch.h"

#include <QFont>
#include <QSize>

#include <vector>

class QPlainTextEdit;

/**
 * What of its document a plain text editor shows, so that the find and replace
 * dialog hands it the highlights of those matches only: each highlight is a
 * cursor the document keeps up to date on every edit and the editor looks
 * through on every paint, which over the matches of a whole long document held
 * the window for seconds.
 */
class CFindReplaceView
{
public:
    /**
     * The positions shown, one range per line of text in view, from the
     * character at the left edge of the view to the one at its right edge, in
     * document order. Empty when the editor is not shown.
     */
    static std::vector<SFindRange> ShownRanges(const QPlainTextEdit& editor);

    /** Where an editor's view stands: what it shows of an unchanged text is the same while this
     * is. The font and the tab stops lay the lines out, so a zoom shows other lines from the same
     * top line. */
    struct SPlace
    {
        int top = -1;
        int left = 0;
        QSize size;
        QFont font;
        qreal tabStop = 0;
        bool operator==(const SPlace& other) const
        {
            return top == other.top && left == other.left && size == other.size && tabStop == other.tabStop &&
                   font == other.font;
        }
    };
    static SPlace Place(const QPlainTextEdit& editor);
    /**
     * The matches (in order, none overlapping) that reach into one of ranges or
     * touch it, in order.
     */
    static std::vector<SFindSpan> MatchesIn(const std::vector<SFindSpan>& matches,
                                            const std::vector<SFindRange>& ranges);
};
