#pragma once

#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/FindReplaceView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QPlainTextEdit;

/** Nanoseconds of a steady clock that starts at its first reading: the slices' clock where no
 *  other is given. */
qint64 SteadyNanoseconds();

/**
 * One collecting search (CFindMatchWalk) over the texts of one or more editors, run in slices
 * between events so that neither typing nor a caret move waits on it; the first slice runs at
 * once, so a short text is searched whole before Start returns. Each editor is handed the
 * highlights of the matches found that it shows (CFindReplaceView), again whenever its view
 * moves or it comes to the front: a highlight is a cursor the document moves on every edit and
 * the editor looks through on every paint, so one per match of a long text would hold the window
 * on every key. An editor in a window that is not shown at all is handed all of its matches once
 * they are all found; one behind another tab of a shown window none until it shows. An edit of
 * an editor's text searches that text again, keeping meanwhile the matches of the lines it did
 * not touch: the highlights in view never stand on text that is no match, nor vanish for a
 * while because of an edit elsewhere.
 */
class CSlicedMatchSearch : public QObject
{
    Q_OBJECT

public:
    /** Shows highlights in an editor in place of those handed before; an empty list takes them away. */
    using HandOver = std::function<void(QPlainTextEdit& editor, const QList<QTextEdit::ExtraSelection>&)>;

    explicit CSlicedMatchSearch(HandOver handOver, QObject* parent = nullptr);
    ~CSlicedMatchSearch() override;

    /** The time one slice may take by default, in nanoseconds. */
    static constexpr qint64 c_defaultSliceBudget = 4000000;
    /** The characters a slice searches before it looks at the time. */
    static constexpr int c_sliceFloor = 64 * 1024;
    /** The time a slice may take and the clock it is measured by (nanoseconds, any origin); an
     * empty clock is the steady clock. */
    void SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock = {});
    /** Whether highlights are to be shown at all, asked at each hand-over; always when not set. */
    void SetShowing(std::function<bool()> showing);

    /**
     * Searches for text under options in each of editors (with bit 4 inside the selection each
     * has now, which their edits then move, or inside scope in the editor of its document), the
     * highlights in format, and runs the first slice. The highlights of an earlier search stay
     * until the new one hands its own. An editor this same search (text, options, format) already
     * follows keeps what is known of its matches, those that lie in its selection now with bit 4:
     * pressing a key that changes nothing, or a replacement asking for the search again, does
     * not begin it from nothing.
     */
    void Start(const QList<QPlainTextEdit*>& editors, const QString& text, const FindOptFlags& options,
               const QTextCharFormat& format, const QTextCursor& scope = QTextCursor());
    /**
     * The search in effect, over editors: an editor it follows already keeps what is known of
     * its matches and, with bit 4, the selection it was searched in, whatever its caret did
     * since; another is searched (with bit 4 inside the selection it has now). Nothing while no
     * search is in effect.
     */
    void Widen(const QList<QPlainTextEdit*>& editors);
    /** Searches every editor to its end now, hands the highlights over and reports the count. */
    void Finish();
    /** Stops searching and takes the highlights it handed from every editor. */
    void Stop();

    /** Started and not stopped since. */
    bool IsActive() const;
    /** Active and not every match found yet. */
    bool IsSearching() const;
    /** The matches found so far, in every editor. */
    int Count() const;
    /** What the search in effect looks for, in which editors (those still open), in what format. */
    const QString& Text() const { return m_text; }
    QList<QPlainTextEdit*> Editors() const;
    const QTextCharFormat& Format() const { return m_format; }
    const FindOptFlags& Options() const { return m_options; }

    /** Searches on for one slice's time, hands the highlights over and reports the count. */
    void Slice();

signals:
    /** After each slice: the matches found so far in every editor, and whether that is all. */
    void Counted(int count, bool whole);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct STarget;
    /** Start; with keepScopes an editor followed already keeps the selection it is searched in. */
    void Begin(const QList<QPlainTextEdit*>& editors, const QString& text, const FindOptFlags& options,
               const QTextCharFormat& format, const QTextCursor& scope, bool keepScopes);
    /** Begins the target's search again over its text as it is now. */
    void Restart(STarget& target);
    /** Searches on, for one slice's time or to the end, hands over and reports the count. */
    void Run(bool toTheEnd);
    /** The target's search begins again at the next slice; meanwhile it keeps the matches known
     * that keep says still are (given those of the text before, it gives those of it now). */
    void Carry(STarget& target, const std::function<std::vector<SFindSpan>(const std::vector<SFindSpan>&)>& keep);
    /** Stops searching and takes the highlights it handed from every editor but those of keep. */
    void Halt(const QList<QPlainTextEdit*>& keep);
    /** Hands the target the highlights it is to show, when they changed. */
    void HandOverTo(STarget& target);
    void OnViewMoved(STarget* target);
    void OnTextEdited(STarget* target, int position, int removed, int added);
    /** Hands over what the edits noted since the last event call for, once they are whole. */
    void AfterEdit();
    /** The first of the target's carried matches that the walk has not reached. */
    static size_t CarriedFrom(const STarget& target);
    qint64 Now() const;

    HandOver m_handOver;
    std::function<bool()> m_showing;
    std::vector<std::unique_ptr<STarget>> m_targets;
    QString m_text;
    FindOptFlags m_options;
    QTextCharFormat m_format;
    bool m_active = false;
    /** An edit was noted and AfterEdit is queued. */
    bool m_settling = false;
    /** Runs the next slice; a zero timer, so events come between slices. */
    QTimer m_timer;
    /** Hands every editor its highlights again once what it shows has settled (a new font). */
    QTimer m_relook;
    qint64 m_sliceBudget = c_defaultSliceBudget;
    std::function<qint64()> m_clock;
};
