#include "shader_editor/SlicedMatchSearch.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <optional>

struct CSlicedMatchSearch::STarget
{
    QPointer<QPlainTextEdit> editor;
    /** The editor's document when the search began: the matches are places in it. */
    const QTextDocument* document = nullptr;
    /** With bit 4, the selection searched; edits move it. */
    QTextCursor scope;
    std::unique_ptr<CFindMatchWalk> walk;
    /** The text changed since the walk began: it begins again at the next slice. */
    bool stale = false;
    /** Matches of the text as it is now, known from before its last edits: those of lines no
     * edit touched, moved with the text. They stand for the matches the walk has not reached. */
    std::vector<SFindSpan> carried;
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
    m_relook.setSingleShot(true);
    m_relook.setInterval(0);
    connect(&m_relook, &QTimer::timeout, this,
            [this]
            {
                for (const std::unique_ptr<STarget>& target : m_targets)
                    HandOverTo(*target);
            });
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

qint64 SteadyNanoseconds()
{
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.nsecsElapsed();
}

qint64 CSlicedMatchSearch::Now() const
{
    return m_clock ? m_clock() : SteadyNanoseconds();
}

void CSlicedMatchSearch::Start(const QList<QPlainTextEdit*>& editors, const QString& text,
                               const FindOptFlags& options, const QTextCharFormat& format, const QTextCursor& scope)
{
    Begin(editors, text, options, format, scope, false);
}

void CSlicedMatchSearch::Widen(const QList<QPlainTextEdit*>& editors)
{
    if (m_active)
        Begin(editors, m_text, m_options, m_format, QTextCursor(), true);
}

void CSlicedMatchSearch::Begin(const QList<QPlainTextEdit*>& editors, const QString& text,
                               const FindOptFlags& options, const QTextCharFormat& format, const QTextCursor& scope,
                               bool keepScopes)
{
    // What is known of an editor this same search follows holds for its text as it is now.
    std::vector<std::unique_ptr<STarget>> known;
    if (m_active && text == m_text && options == m_options && format == m_format)
    {
        for (std::unique_ptr<STarget>& target : m_targets)
        {
            if (target->editor && editors.contains(target->editor) &&
                target->document == target->editor->document())
                known.push_back(std::move(target));
        }
        m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), nullptr), m_targets.end());
    }
    // Highlights of editors searched again are replaced by the first hand-over, not taken away
    // first: the view would flicker on each key.
    Halt(editors);
    m_text = text;
    m_options = options;
    m_format = format;
    m_active = true;
    const bool inSelection = HasOption(options, eFindInSelection);
    for (QPlainTextEdit* editor : editors)
    {
        if (!editor)
            continue;
        const QTextCursor selection =
            !scope.isNull() && scope.document() == editor->document() ? scope : editor->textCursor();
        const auto same = std::find_if(known.begin(), known.end(),
                                       [editor](const std::unique_ptr<STarget>& t) { return t->editor == editor; });
        if (same != known.end())
        {
            std::unique_ptr<STarget> target = std::move(*same);
            known.erase(same);
            const SFindRange was = SFindRange::Of(target->scope);
            const SFindRange now = SFindRange::Of(selection);
            if (inSelection && !keepScopes && (was.start != now.start || was.end != now.end))
            {
                target->scope = selection;
                Carry(*target,
                      [now](const std::vector<SFindSpan>& spans)
                      {
                          std::vector<SFindSpan> inside;
                          for (const SFindSpan& span : spans)
                          {
                              if (span.start >= now.start && span.end <= now.end)
                                  inside.push_back(span);
                          }
                          return inside;
                      });
            }
            m_targets.push_back(std::move(target));
            continue;
        }
        auto target = std::make_unique<STarget>();
        STarget* t = target.get();
        t->editor = editor;
        t->document = editor->document();
        if (inSelection)
            t->scope = selection;
        t->following = {
            connect(editor->document(), &QTextDocument::contentsChange, this,
                    [this, t](int position, int removed, int added) { OnTextEdited(t, position, removed, added); }),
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
        // Its size, its font and its coming to the front change what it shows.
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
    m_relook.stop();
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
        if (!target->editor)
            continue;
        if (!target->stale)
            count += target->walk->Matches().size();
        count += target->carried.size() - CarriedFrom(*target);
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
    if (target.walk->IsDone())
        target.carried.clear();
}

void CSlicedMatchSearch::Slice()
{
    Run(false);
}

void CSlicedMatchSearch::Finish()
{
    m_timer.stop();
    Run(true);
}

void CSlicedMatchSearch::Run(bool toTheEnd)
{
    if (!m_active)
        return;
    const qint64 deadline = toTheEnd ? 0 : Now() + m_sliceBudget;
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
            std::function<bool()> stop;
            if (!toTheEnd)
                stop = [&] { return searched + (walk.SearchedTo() - from) >= c_sliceFloor && Now() >= deadline; };
            stopped = !walk.Advance(stop);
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
    if (!target.editor)
        return;
    QPlainTextEdit& editor = *target.editor;
    if (!target.stale && target.walk->IsDone())
        target.carried.clear();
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
        if (!target.stale)
            shown = CFindReplaceView::MatchesIn(target.walk->Matches(), target.shownRanges);
        const size_t from = CarriedFrom(target);
        if (from < target.carried.size())
        {
            // The walk's matches all lie before those carried that it has not reached.
            for (const SFindSpan& span : CFindReplaceView::MatchesIn(target.carried, target.shownRanges))
            {
                if (span.start >= target.carried[from].start)
                    shown.push_back(span);
            }
        }
    }
    else if (!editor.window()->isVisible() && !target.stale && target.walk->IsDone())
    {
        // Nothing of its window is in view: it gets them all, once they are all found.
        shown = target.walk->Matches();
    }
    if (target.handed && *target.handed == shown)
        return;
    const QList<QTextEdit::ExtraSelection> highlights =
        CFindReplaceSearch::Highlights(*editor.document(), shown.cbegin(), shown.cend(), m_format);
    // Noted before they go: the editor, taking them, may lay its view out anew and so ask for
    // those of the view it then shows, which are the ones it keeps.
    target.handed = std::move(shown);
    m_handOver(editor, highlights);
}

void CSlicedMatchSearch::OnViewMoved(STarget* target)
{
    HandOverTo(*target);
}

size_t CSlicedMatchSearch::CarriedFrom(const STarget& target)
{
    if (target.stale)
        return 0;
    const CFindMatchWalk& walk = *target.walk;
    int cut = walk.SearchedTo();
    if (!walk.Matches().empty())
        cut = std::max(cut, walk.Matches().back().end);
    return size_t(std::lower_bound(target.carried.cbegin(), target.carried.cend(), cut,
                                   [](const SFindSpan& span, int at) { return span.start < at; }) -
                  target.carried.cbegin());
}

namespace
{
// The spans of lines an edit left as they were, moved with the text: a match lies in one line
// and depends on nothing outside it. from is the start of the first line the edit touched,
// oldTo the end of the last in the text before it, shift what the edit added less what it took.
std::vector<SFindSpan> Untouched(const std::vector<SFindSpan>& spans, int from, int oldTo, int shift)
{
    std::vector<SFindSpan> kept;
    kept.reserve(spans.size());
    for (const SFindSpan& span : spans)
    {
        if (span.end <= from)
            kept.push_back(span);
        else if (span.start >= oldTo)
            kept.push_back({span.start + shift, span.end + shift});
    }
    return kept;
}
} // namespace

void CSlicedMatchSearch::OnTextEdited(STarget* target, int position, int removed, int added)
{
    // The document signals while the edit is still going on: its layout and the editor's view
    // have not caught up with it, so nothing may be handed to the editor here. This only notes
    // what the edit left of the matches known; the highlights follow once the edit is whole,
    // before the view paints it (the hand-over is queued as the edit happens, the paint after).
    // Those of lines the edit did not touch are still matches, moved: they stay shown and
    // counted until the walk, begun again, reaches them.
    const QTextDocument& document = *target->editor->document();
    const int from = document.findBlock(position).position();
    const QTextBlock last = document.findBlock(position + added);
    const int shift = added - removed;
    const int oldTo = (last.isValid() ? last.position() + last.length() : document.characterCount()) - shift;
    Carry(*target, [&](const std::vector<SFindSpan>& known) { return Untouched(known, from, oldTo, shift); });
    if (target->handed)
    {
        // The cursors of the highlights kept moved with the text just as their spans: when the
        // edit touched none, the editor shows what it is to show already.
        std::vector<SFindSpan> kept = Untouched(*target->handed, from, oldTo, shift);
        if (kept.size() != target->handed->size())
            target->handed.reset();
        else
            target->handed = std::move(kept);
    }
    if (!m_settling)
    {
        m_settling = true;
        QMetaObject::invokeMethod(this, &CSlicedMatchSearch::AfterEdit, Qt::QueuedConnection);
    }
    // The count shown is not whole from now on (it is told to the receiver of the count, not to
    // the editor edited).
    emit Counted(Count(), false);
}

void CSlicedMatchSearch::AfterEdit()
{
    m_settling = false;
    if (!m_active)
        return;
    for (const std::unique_ptr<STarget>& target : m_targets)
    {
        if (target->editor && !target->handed)
            HandOverTo(*target);
    }
}

void CSlicedMatchSearch::Carry(STarget& target,
                               const std::function<std::vector<SFindSpan>(const std::vector<SFindSpan>&)>& keep)
{
    std::vector<SFindSpan> known;
    if (!target.stale)
        known = target.walk->Matches();
    known.insert(known.end(), target.carried.cbegin() + std::ptrdiff_t(CarriedFrom(target)), target.carried.cend());
    target.carried = keep(known);
    target.stale = true;
    target.shownFrom = {};
    m_timer.start();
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
    else if (event->type() == QEvent::FontChange)
    {
        // The view reaches its children first: the editor lays its text out in the new font
        // only after; the lines it shows then are looked at once it has.
        m_relook.start();
    }
    return QObject::eventFilter(watched, event);
}
