#include "shader_editor/SlicedMatchSearch.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <optional>

struct CSlicedMatchSearch::STarget
{
    QPointer<QPlainTextEdit> editor;
    /** With bit 4, the selection searched; edits move it. */
    QTextCursor scope;
    std::unique_ptr<CFindMatchWalk> walk;
    /** The text changed since the walk began: it begins again at the next slice. */
    bool stale = false;
    /** What the editor shows, and from where. */
    std::vector<SFindRange> shownRanges;
    CFindReplaceView::SPlace shownFrom;
    /** The highlights last handed over; none when not known (an edit moved them, or they are an
     * earlier search's): the next hand-over replaces them whatever they are. */
    std::optional<std::vector<SFindSpan>> handed;
    std::vector<QMetaObject::Connection> following;
};

CSlicedMatchSearch::CSlicedMatchSearch(HandOver handOver, QObject* parent)
    : QObject(parent), m_handOver(std::move(handOver))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CSlicedMatchSearch::Slice);
}

CSlicedMatchSearch::~CSlicedMatchSearch()
{
    Stop();
}

void CSlicedMatchSearch::SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock)
{
    m_sliceBudget = std::max<qint64>(1, nanoseconds);
    m_clock = std::move(clock);
}

void CSlicedMatchSearch::SetShowing(std::function<bool()> showing)
{
    m_showing = std::move(showing);
}

qint64 CSlicedMatchSearch::Now() const
{
    if (m_clock)
        return m_clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.nsecsElapsed();
}

void CSlicedMatchSearch::Start(const QList<QPlainTextEdit*>& editors, const QString& text,
                               const FindOptFlags& options, const QTextCharFormat& format)
{
    // Highlights of editors searched again are replaced by the first hand-over, not taken away
    // first: the view would flicker on each key.
    Halt(editors);
    m_text = text;
    m_options = options;
    m_format = format;
    m_active = true;
    for (QPlainTextEdit* editor : editors)
    {
        if (!editor)
            continue;
        auto target = std::make_unique<STarget>();
        STarget* t = target.get();
        t->editor = editor;
        if (HasOption(options, eFindInSelection))
            t->scope = editor->textCursor();
        t->following = {
            connect(editor->document(), &QTextDocument::contentsChange, this, [this, t] { OnTextEdited(t); }),
            connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    [this, t] { OnViewMoved(t); }),
            connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                    [this, t] { OnViewMoved(t); }),
            // The editor scrolls to its cursor with the scroll bar's signals blocked.
            connect(editor, &QPlainTextEdit::updateRequest, this,
                    [this, t](const QRect&, int dy)
                    {
                        if (dy != 0)
                            OnViewMoved(t);
                    }),
            // Half gone by then: it is not to be touched, and its matches count no more.
            connect(editor, &QObject::destroyed, this,
                    [this, t]
                    {
                        t->editor = nullptr;
                        if (m_active)
                            m_timer.start();
                    }),
        };
        // Its size, and its coming to the front, change what it shows.
        editor->viewport()->installEventFilter(this);
        Restart(*t);
        m_targets.push_back(std::move(target));
    }
    Slice();
}

void CSlicedMatchSearch::Stop()
{
    Halt({});
}

void CSlicedMatchSearch::Halt(const QList<QPlainTextEdit*>& keep)
{
    m_timer.stop();
    const bool showed = m_active;
    m_active = false;
    std::vector<std::unique_ptr<STarget>> targets = std::move(m_targets);
    m_targets.clear();
    for (const std::unique_ptr<STarget>& target : targets)
    {
        for (const QMetaObject::Connection& connection : target->following)
            disconnect(connection);
        if (!target->editor)
            continue;
        target->editor->viewport()->removeEventFilter(this);
        if (showed && !keep.contains(target->editor) && (!target->handed || !target->handed->empty()))
            m_handOver(*target->editor, {});
    }
}

bool CSlicedMatchSearch::IsActive() const
{
    return m_active;
}

bool CSlicedMatchSearch::IsSearching() const
{
    if (!m_active)
        return false;
    for (const std::unique_ptr<STarget>& target : m_targets)
    {
        if (target->editor && (target->stale || !target->walk->IsDone()))
            return true;
    }
    return false;
}

int CSlicedMatchSearch::Count() const
{
    size_t count = 0;
    for (const std::unique_ptr<STarget>& target : m_targets)
    {
        if (target->editor && !target->stale)
            count += target->walk->Matches().size();
    }
    return int(count);
}

QList<QPlainTextEdit*> CSlicedMatchSearch::Editors() const
{
    QList<QPlainTextEdit*> editors;
    for (const std::unique_ptr<STarget>& target : m_targets)
    {
        if (target->editor)
            editors.append(target->editor);
    }
    return editors;
}

void CSlicedMatchSearch::Restart(STarget& target)
{
    const QTextDocument& document = *target.editor->document();
    const SFindRange range =
        HasOption(m_options, eFindInSelection) ? SFindRange::Of(target.scope) : SFindRange::Whole(document);
    target.walk = std::make_unique<CFindMatchWalk>(document, m_text, m_options, range, range.start);
    target.stale = false;
}

void CSlicedMatchSearch::Slice()
{
    if (!m_active)
        return;
    const qint64 deadline = Now() + m_sliceBudget;
    // However slow the clock says it went, a slice searches a stretch of text first.
    int searched = 0;
    bool stopped = false;
    bool whole = true;
    for (const std::unique_ptr<STarget>& target : m_targets)
    {
        if (!target->editor)
            continue;
        if (!stopped)
        {
            if (target->stale)
                Restart(*target);
            CFindMatchWalk& walk = *target->walk;
            const int from = walk.SearchedTo();
            stopped = !walk.Advance(
                [&] { return searched + (walk.SearchedTo() - from) >= c_sliceFloor && Now() >= deadline; });
            searched += walk.SearchedTo() - from;
        }
        whole = whole && !target->stale && target->walk->IsDone();
        HandOverTo(*target);
    }
    if (!whole)
        m_timer.start();
    emit Counted(Count(), whole);
}

void CSlicedMatchSearch::HandOverTo(STarget& target)
{
    if (!target.editor || target.stale)
        return;
    QPlainTextEdit& editor = *target.editor;
    const std::vector<SFindSpan>& matches = target.walk->Matches();
    std::vector<SFindSpan> shown;
    if (m_showing && !m_showing())
    {
        // Nothing is shown.
    }
    else if (editor.isVisible())
    {
        const CFindReplaceView::SPlace place = CFindReplaceView::Place(editor);
        if (!(place == target.shownFrom))
        {
            target.shownRanges = CFindReplaceView::ShownRanges(editor);
            target.shownFrom = place;
        }
        shown = CFindReplaceView::MatchesIn(matches, target.shownRanges);
    }
    else if (!editor.window()->isVisible() && target.walk->IsDone())
    {
        // Nothing of its window is in view: it gets them all, once they are all found.
        shown = matches;
    }
    if (target.handed && *target.handed == shown)
        return;
    m_handOver(editor,
               CFindReplaceSearch::Highlights(*editor.document(), shown.cbegin(), shown.cend(), m_format));
    target.handed = std::move(shown);
}

void CSlicedMatchSearch::OnViewMoved(STarget* target)
{
    HandOverTo(*target);
}

void CSlicedMatchSearch::OnTextEdited(STarget* target)
{
    // The matches found are positions in the text as it was; the highlights handed over are
    // cursors the edit moved, no longer what was handed.
    target->stale = true;
    target->handed.reset();
    target->shownFrom = {};
    m_timer.start();
    // The count shown is not whole from now on.
    emit Counted(Count(), false);
}

bool CSlicedMatchSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
    {
        for (const std::unique_ptr<STarget>& target : m_targets)
        {
            if (target->editor && target->editor->viewport() == watched)
                OnViewMoved(target.get());
        }
    }
    return QObject::eventFilter(watched, event);
}
