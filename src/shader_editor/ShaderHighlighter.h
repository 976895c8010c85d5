#pragma once

#include "shader_editor/PendingBlocks.h"
#include "shader_editor/ShaderHighlightEngine.h"
#include "shader_editor/SyntaxMode.h"

#include <QSyntaxHighlighter>

#include <functional>
#include <utility>

class QTextBlock;
class QTextDocument;

/**
 * Colours one editor document by its language mode with the highlight
 * controller's rules and formats; the colouring itself is done by
 * CShaderHighlightEngine, block by block.
 *
 * By default every edit is coloured at once, on to the last block whose state
 * it changes, as QSyntaxHighlighter does. With background colouring on, an
 * edit colours at once only the blocks shown (SetVisibleBlocks); the other
 * blocks it reaches wait and are coloured in slices between events, each
 * slice ending once its time budget is spent, the shown blocks first. The
 * colours end up the same either way.
 *
 * All highlighters share the turns of the event loop: each turn runs one
 * slice of one of them, a highlighter whose view is shown (SetShown) ahead of
 * those behind, and the others in turn. With many large texts open, a turn
 * thus costs one budget, not one per text.
 *
 * A line longer than CLongLineLayout::c_longLine characters is left uncoloured
 * (colouring it would take as long as the line is and its formats would make
 * every layout of it slower still); it passes on the state its comments and code
 * sections leave, so the lines after it are coloured as ever.
 */
class CShaderHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    /** The state word kept per block (see CShaderHighlightEngine). */
    using BlockState = CShaderHighlightEngine::BlockState;
    static constexpr BlockState Normal = CShaderHighlightEngine::Normal;
    static constexpr BlockState InComment = CShaderHighlightEngine::InComment;
    static constexpr BlockState InCodeSection = CShaderHighlightEngine::InCodeSection;

    /** The time one slice may take by default, in nanoseconds. */
    static constexpr qint64 c_defaultSliceBudget = 4000000;

    /** The document becomes the highlighter's parent. */
    CShaderHighlighter(QTextDocument* document, const ESyntaxMode::Type& mode);
    ~CShaderHighlighter() override;

    /** The language mode; its owner may replace it and then call rehighlight(). */
    ESyntaxMode::Type m_mode;

    /** Turns background colouring on or off; either way the whole document is
     * coloured once at once, so nothing is left waiting. */
    void SetBackgroundColouring(bool on);
    bool BackgroundColouring() const { return m_background; }
    /** The blocks shown, as first and last block number; asked at every edit. */
    void SetVisibleBlocks(std::function<std::pair<int, int>()> visible) { m_visible = std::move(visible); }
    /** Whether the text's view is shown now; asked when choosing whose slice runs. Without
     * one the text counts as shown. */
    void SetShown(std::function<bool()> shown) { m_shown = std::move(shown); }
    bool IsShown() const { return !m_shown || m_shown(); }
    /** Colours the waiting blocks among first..last now (and what they reach within that range). */
    void ColourNow(int first, int last);
    /** Leaves the blocks still waiting uncoloured and stops the slices: for a text that is
     * shown no more (its tab closed) and only waits to be freed. */
    void DropPending();
    /** Some blocks still wait for colouring. */
    bool IsColouringPending() const { return !m_pending.IsEmpty(); }
    long PendingBlockCount() const { return m_pending.Count(); }

    /** The time a slice may take and the clock it is measured by (nanoseconds,
     * any origin); an empty clock is the steady clock. Restarts the statistics. */
    void SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock = {});

    /** What the slices did since background colouring was turned on or the budget set. */
    struct SSliceStatistics
    {
        int slices = 0;
        /** The longest slice, by the slice clock. */
        qint64 longestSlice = 0;
        long blocks = 0;
    };
    const SSliceStatistics& SliceStatistics() const { return m_statistics; }

public slots:
    /** Colours the whole document again: with background colouring, the shown
     * blocks at once and the rest in slices; otherwise all at once. */
    void RehighlightInBackground();

protected:
    void highlightBlock(const QString& text) override;

private slots:
    void OnContentsChange(int position, int charsRemoved, int charsAdded);
    void ColourSlice();

private:
    friend class CSliceTurns;

    void Colour(const QString& text);
    void KeepAsItIs();
    /** Leaves a long line without formats and gives it the state it ends in; the next block
     *  waits for colouring when that state changed. */
    void LeaveUncoloured(QTextBlock block);
    // Colours waiting blocks in first..last, in document order, until done or
    // past the deadline (0: none); returns false when the deadline stopped it.
    // insideEdit: called while the document announces an edit.
    bool Drive(int first, int last, qint64 deadline, bool insideEdit);
    std::pair<int, int> VisibleBlocks() const;
    void FollowBlockCount();
    void Schedule();
    void Unschedule();
    qint64 Now() const;

    CShaderHighlightEngine m_engine;
    bool m_background = false;
    std::function<std::pair<int, int>()> m_visible;
    std::function<bool()> m_shown;
    CPendingBlocks m_pending;
    int m_blockCount = 0;
    qint64 m_budget = c_defaultSliceBudget;
    std::function<qint64()> m_clock;
    SSliceStatistics m_statistics;
    // While Drive runs: the last block it may colour and the deadline.
    bool m_driving = false;
    bool m_stopped = false;
    int m_limit = 0;
    qint64 m_deadline = 0;
    // Blocks whose colouring the view must be told of, and whether it happened.
    std::pair<int, int> m_watched{0, -1};
    bool m_touchedWatched = false;
};
