#include "shader_editor/ShaderHighlighter.h"

#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderHighlightController.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <vector>

namespace
{
qint64 SteadyNow()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}
} // namespace

// The turns of the event loop the highlighters with blocks waiting share: one slice of one of them
// per turn. A timer each would run every one's slice in the same turn, and with many large texts
// open (all coloured in the background after opening them) the window would stop answering for
// as many budgets as there are texts.
class CSliceTurns
{
public:
    static void Want(CShaderHighlighter* highlighter)
    {
        CSliceTurns& turns = Get();
        if (std::find(turns.m_waiting.begin(), turns.m_waiting.end(), highlighter) == turns.m_waiting.end())
            turns.m_waiting.push_back(highlighter);
        turns.Wake();
    }

    static void Forget(CShaderHighlighter* highlighter)
    {
        if (CSliceTurns* turns = Existing())
        {
            turns->m_waiting.erase(std::remove(turns->m_waiting.begin(), turns->m_waiting.end(), highlighter),
                                   turns->m_waiting.end());
            if (turns->m_waiting.empty())
                turns->m_timer->stop();
        }
    }

private:
    CSliceTurns()
        // Lives as long as the application; its timer is gone with it.
        : m_timer(new QTimer(QCoreApplication::instance()))
    {
        m_timer->setSingleShot(true);
        m_timer->setInterval(0);
        QObject::connect(m_timer, &QTimer::timeout, [this] { Turn(); });
    }

    static CSliceTurns* Existing()
    {
        CSliceTurns* turns = Instance();
        return turns && turns->m_timer ? turns : nullptr;
    }

    static CSliceTurns*& Instance()
    {
        static CSliceTurns* turns = nullptr;
        return turns;
    }

    static CSliceTurns& Get()
    {
        CSliceTurns*& turns = Instance();
        if (turns && !turns->m_timer)
        {
            // The application it lived with is gone; a new one may have come.
            delete turns;
            turns = nullptr;
        }
        if (!turns)
            turns = new CSliceTurns;
        return *turns;
    }

    void Wake()
    {
        if (!m_waiting.empty() && !m_timer->isActive())
            m_timer->start();
    }

    void Turn()
    {
        if (m_waiting.empty())
            return;
        // The text in view is coloured as fast as alone; those behind wait until it is done.
        auto chosen = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [](const CShaderHighlighter* highlighter) { return highlighter->IsShown(); });
        if (chosen == m_waiting.end())
            chosen = m_waiting.begin();
        CShaderHighlighter* highlighter = *chosen;
        // To the back: the next turn goes to another one in the same standing.
        m_waiting.erase(chosen);
        m_waiting.push_back(highlighter);
        highlighter->ColourSlice();
        Wake();
    }

    QPointer<QTimer> m_timer;
    std::vector<CShaderHighlighter*> m_waiting;
};

CShaderHighlighter::CShaderHighlighter(QTextDocument* document, const ESyntaxMode::Type& mode)
    : QSyntaxHighlighter(document), m_mode(mode), m_engine(*CShaderHighlightController::GetController())
{
}

CShaderHighlighter::~CShaderHighlighter()
{
    Unschedule();
    // QSyntaxHighlighter clears the document's formats as it goes, which the
    // document announces as an edit; this part of the object is gone by then.
    if (QTextDocument* doc = document())
        disconnect(doc, &QTextDocument::contentsChange, this, &CShaderHighlighter::OnContentsChange);
}

void CShaderHighlighter::SetBackgroundColouring(bool on)
{
    QTextDocument* doc = document();
    if (!doc || on == m_background)
        return;
    m_background = on;
    // QSyntaxHighlighter colours every edit on to the end of what it reaches;
    // in the background mode the edits come here instead.
    if (on)
    {
        disconnect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
        connect(doc, &QTextDocument::contentsChange, this, &CShaderHighlighter::OnContentsChange);
        m_statistics = SSliceStatistics();
    }
    else
    {
        disconnect(doc, &QTextDocument::contentsChange, this, &CShaderHighlighter::OnContentsChange);
        connect(doc, SIGNAL(contentsChange(int, int, int)), this, SLOT(_q_reformatBlocks(int, int, int)));
        Unschedule();
    }
    // Also settles the full colouring QSyntaxHighlighter has queued for a new
    // document, which would otherwise run in one piece at the next event.
    rehighlight();
    m_pending.Clear();
    m_blockCount = doc->blockCount();
}

void CShaderHighlighter::SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock)
{
    m_budget = std::max<qint64>(1, nanoseconds);
    m_clock = std::move(clock);
    m_statistics = SSliceStatistics();
}

qint64 CShaderHighlighter::Now() const
{
    return m_clock ? m_clock() : SteadyNow();
}

void CShaderHighlighter::highlightBlock(const QString& text)
{
    const QTextBlock block = currentBlock();
    if (CLongLineLayout::IsLong(block))
    {
        // Reached by a state change of the line before it: no formats, only the state.
        const int before = currentBlockState();
        const CShaderHighlightEngine::SBlockResult result = m_engine.StateOnly(text, previousBlockState(), m_mode);
        if (result.stateSet)
            setCurrentBlockState(result.state);
        if (m_background)
        {
            m_pending.Remove(block.blockNumber());
            if (currentBlockState() != before && block.next().isValid())
                m_pending.Add(block.blockNumber() + 1, block.blockNumber() + 1);
        }
        return;
    }
    if (!m_background)
    {
        Colour(text);
        return;
    }
    const int number = block.blockNumber();
    if (m_driving && (m_stopped || number > m_limit))
    {
        // Reached by a state change but not to be coloured now: it keeps its
        // colours and state (so QSyntaxHighlighter goes no further) and waits.
        KeepAsItIs();
        m_pending.Add(number, number);
        return;
    }
    const int before = currentBlockState();
    Colour(text);
    m_pending.Remove(number);
    if (currentBlockState() != before && block.next().isValid())
        m_pending.Add(number + 1, number + 1);
    if (m_driving)
    {
        if (number >= m_watched.first && number <= m_watched.second)
            m_touchedWatched = true;
        ++m_statistics.blocks;
        if (m_deadline > 0 && Now() >= m_deadline)
            m_stopped = true;
    }
}

void CShaderHighlighter::Colour(const QString& text)
{
    const CShaderHighlightEngine::SBlockResult result =
        m_engine.highlightBlock(text, previousBlockState(), m_mode);
    for (const CShaderHighlightEngine::SFormatRange& range : result.ranges)
        setFormat(range.start, range.length, range.format);
    if (result.stateSet)
        setCurrentBlockState(result.state);
}

void CShaderHighlighter::KeepAsItIs()
{
    const QTextLayout* layout = currentBlock().layout();
    if (!layout)
        return;
    for (const QTextLayout::FormatRange& range : layout->formats())
        setFormat(range.start, range.length, range.format);
}

void CShaderHighlighter::LeaveUncoloured(QTextBlock block)
{
    const int number = block.blockNumber();
    const QTextBlock previous = block.previous();
    const int before = block.userState();
    // The line's text as the layout keeps it, when it has heard of every edit: a copy of a line
    // of megabytes after every letter typed in it costs more than the rest of the letter's way to
    // the screen.
    const CLongLineLayout* lines = CLongLineLayout::Of(document());
    const std::shared_ptr<const CLongLineLayout::SLongText> kept = lines ? lines->KeptText(block) : nullptr;
    const CShaderHighlightEngine::SBlockResult result =
        m_engine.StateOnly(kept ? kept->text : block.text(), previous.isValid() ? previous.userState() : -1, m_mode);
    if (result.stateSet)
        block.setUserState(result.state);
    // Colours it had while it was short go: they would be drawn nowhere and slow its edits.
    if (QTextLayout* layout = block.layout(); layout && !layout->formats().isEmpty())
    {
        layout->clearFormats();
        document()->markContentsDirty(block.position(), block.length());
    }
    m_pending.Remove(number);
    if (block.userState() != before && block.next().isValid())
        m_pending.Add(number + 1, number + 1);
    if (m_driving)
        ++m_statistics.blocks;
}

void CShaderHighlighter::OnContentsChange(int position, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    QTextBlock firstBlock = doc->findBlock(position);
    if (!firstBlock.isValid())
        firstBlock = doc->lastBlock();
    // As QSyntaxHighlighter does: after a removal the block behind the edit is
    // coloured too, since it may now follow a block in another state.
    QTextBlock lastBlock = doc->findBlock(position + charsAdded + (charsRemoved > 0 ? 1 : 0));
    if (!lastBlock.isValid())
        lastBlock = doc->lastBlock();
    const int first = firstBlock.blockNumber();
    const int last = std::max(first, lastBlock.blockNumber());
    const int count = doc->blockCount();
    const int delta = count - m_blockCount;
    m_pending.Shift(first, last - delta, delta);
    m_pending.Truncate(count - 1);
    m_pending.Add(first, last);
    m_blockCount = count;

    const std::pair<int, int> visible = VisibleBlocks();
    Drive(visible.first, visible.second, 0, true);
    Schedule();
}

void CShaderHighlighter::FollowBlockCount()
{
    // An edit made while the document's signals were blocked went unseen:
    // colour everything again rather than trust the old numbers.
    const int count = document()->blockCount();
    if (count == m_blockCount)
        return;
    m_blockCount = count;
    m_pending.Clear();
    m_pending.Add(0, count - 1);
}

void CShaderHighlighter::ColourNow(int first, int last)
{
    if (!m_background || m_driving)
        return;
    FollowBlockCount();
    if (m_pending.FirstIn(first, last) < 0)
        return;
    Drive(first, last, 0, false);
    Schedule();
}

void CShaderHighlighter::DropPending()
{
    m_pending.Clear();
    Unschedule();
}

void CShaderHighlighter::RehighlightInBackground()
{
    if (!m_background)
    {
        rehighlight();
        return;
    }
    m_blockCount = document()->blockCount();
    m_pending.Add(0, m_blockCount - 1);
    const std::pair<int, int> visible = VisibleBlocks();
    Drive(visible.first, visible.second, 0, false);
    Schedule();
}

void CShaderHighlighter::ColourSlice()
{
    if (!m_background)
    {
        Unschedule();
        return;
    }
    FollowBlockCount();
    const qint64 start = Now();
    const qint64 deadline = start + m_budget;
    const std::pair<int, int> visible = VisibleBlocks();
    if (Drive(visible.first, visible.second, deadline, false))
    {
        // The rest is mostly out of sight: a repaint after each slice would
        // cost more than the slice, so the view hears of it only when a shown
        // block was among them.
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        m_watched = visible;
        m_touchedWatched = false;
        {
            const QSignalBlocker blocker(layout);
            Drive(0, INT_MAX, deadline, false);
        }
        if (m_touchedWatched)
            emit layout->update();
        m_watched = {0, -1};
    }
    ++m_statistics.slices;
    m_statistics.longestSlice = std::max(m_statistics.longestSlice, Now() - start);
    Schedule();
}

bool CShaderHighlighter::Drive(int first, int last, qint64 deadline, bool insideEdit)
{
    QTextDocument* doc = document();
    int next = m_pending.FirstIn(first, last);
    if (next < 0)
        return true;

    m_driving = true;
    m_stopped = false;
    m_limit = last;
    m_deadline = deadline;
    if (insideEdit)
    {
        // While the document announces an edit, a nested edit block would make
        // it lay out the whole edit at once, ahead of time (all of a newly
        // opened text); QSyntaxHighlighter's own reaction to edits colours in
        // place, and the layout takes the changes with the edit's.
        while (next >= 0 && !m_stopped)
        {
            const QTextBlock block = doc->findBlockByNumber(next);
            if (CLongLineLayout::IsLong(block))
            {
                LeaveUncoloured(block);
                next = m_pending.FirstIn(next + 1, last);
                continue;
            }
            QMetaObject::invokeMethod(this, "_q_reformatBlocks", Qt::DirectConnection,
                                      Q_ARG(int, doc->findBlockByNumber(next).position()), Q_ARG(int, 0),
                                      Q_ARG(int, 0));
            next = m_pending.FirstIn(next + 1, last);
        }
    }
    else
    {
        // Only formats change: no one listening for edits is to hear of it,
        // and the layout takes the whole slice's changes at once.
        const QSignalBlocker blocker(doc);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        while (next >= 0 && !m_stopped)
        {
            const QTextBlock block = doc->findBlockByNumber(next);
            if (CLongLineLayout::IsLong(block))
                LeaveUncoloured(block);
            else
                rehighlightBlock(block);
            next = m_pending.FirstIn(next + 1, last);
        }
        cursor.endEditBlock();
    }
    m_driving = false;
    return !m_stopped;
}

std::pair<int, int> CShaderHighlighter::VisibleBlocks() const
{
    if (!m_visible)
        return {0, -1};
    return m_visible();
}

void CShaderHighlighter::Schedule()
{
    if (m_pending.IsEmpty())
        Unschedule();
    else
        CSliceTurns::Want(this);
}

void CShaderHighlighter::Unschedule()
{
    CSliceTurns::Forget(this);
}
