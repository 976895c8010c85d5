#pragma once

#include "shader_editor/FindReplaceDelegate.h"
#include "shader_editor/FindReplaceSearch.h"
#include "shader_editor/SlicedMatchSearch.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Ui_FindReplaceDialog;

/**
 * The editor's find and replace dialog. It holds no text of its own: every
 * search and replacement goes to the editor its delegate hands out; the
 * searching itself is CFindReplaceSearch's. With "In selection" (bit 4) the
 * searches and replacements keep to the selection the user made: the one the
 * target shows when the dialog opens, or a new one the user makes later, not
 * the matches the dialog selects; its end follows the replacements. The count
 * and the highlights always show the search the controls describe: every
 * change of the find text, method or options, every replacement and every
 * other edit of the target's text runs the collecting search again. That
 * search (CSlicedMatchSearch over the one target) never holds the window for
 * long: it runs in slices between events (the first at once), the count
 * showing "…" until it is whole, and the delegate is handed the highlights of
 * the matches found that the target shows, again whenever its view moves; an
 * edit takes away at once those of the lines it touched and keeps the others
 * while the text is searched again. Next, Previous and the replacements
 * make their own searches, so they need no count to be whole. Find All widens
 * it, until the dialog closes, to every target a receiver of findAll()
 * searches; without one it is the collecting search of the delegate's target.
 */
class CFindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    /**
     * Presets the controls from options (all but "In selection"). The method
     * shown is Regular Expression with bit 128 and Textual otherwise, the one
     * the searches use.
     */
    CFindReplaceDialog(QWidget* parent, const FindOptFlags& options);
    ~CFindReplaceDialog() override;

    /** The options of the controls: method, case, whole word, wrap, in selection. */
    FindOptFlags GenerateOptions() const;

    /** The time one slice of the collecting search may take by default, in nanoseconds. */
    static constexpr qint64 c_defaultSliceBudget = CSlicedMatchSearch::c_defaultSliceBudget;
    /** The characters a slice searches before it looks at the time. */
    static constexpr int c_sliceFloor = CSlicedMatchSearch::c_sliceFloor;
    /**
     * The time a slice may take and the clock it is measured by (nanoseconds,
     * any origin); an empty clock is the steady clock.
     */
    void SetSliceBudget(qint64 nanoseconds, std::function<qint64()> clock = {});
    /** The collecting search of the typing is still under way: the count shown is not whole. */
    bool IsCounting() const;
    /** The time a slice may take, and the time now by the clock SetSliceBudget gave, for a
     * receiver of findAll that counts in slices too. */
    qint64 SliceBudget() const;
    qint64 Now() const;

    /**
     * One search in the delegate's target: with bit 256 the whole collecting
     * search at once, its highlights (those the target shows) handed over and
     * the count shown; otherwise the next (bit 1) or previous
     * (bit 2) match becomes the target's selection; with bit 4 only matches
     * inside the user's selection count. True when something was found.
     * cursor is neither read nor filled.
     */
    bool DoFind(const QString& text, const FindOptFlags& options, QTextCursor& cursor);
    /**
     * Replaces the selection of cursor, or of the target's cursor when cursor
     * is null, but only when that selection is a match of text under options
     * (and with bit 4 lies inside the user's selection).
     */
    void DoReplace(const QString& text, const FindOptFlags& options, const QString& replacement,
                   QTextCursor& cursor);
    /**
     * Replaces every match of text under options (with bit 4 those inside the
     * user's selection, which stays selected) as one undo step, and reports
     * the count.
     */
    void DoReplaceAll(const QString& text, const FindOptFlags& options, const QString& replacement);

signals:
    void Closed();
    /**
     * The collecting search (bit 256) over every target the receiver has; it
     * shows the matches and reports their number through OnFindMatches. With
     * "In selection" the target's selection is the user's when it is sent.
     */
    void findAll(QString searchTerm, FindOptFlags searchFlags);

public slots:
    void done(int r) override;
    void SetDelegate(IFindReplaceDelagte* pDelegate);
    /** Shows the count, or why a regular expression in the find field matches nothing. */
    void OnFindMatches(int count);
    /** A receiver of findAll counts on: shows the matches found so far as a count to come, and
     * IsCounting() holds until OnFindMatches gives the whole count. */
    void OnFindMatchesSoFar(int count);
    void OnQuickFind(QString str);
    void OnQuickFind();
    void OnFindNext();
    void OnFindPrev();
    void onFindAllClicked();
    void OnReplace();
    void OnReplaceAll();
    /** Another target came to the front (the user switched tabs): the count and highlights of
     *  the dialog's own search follow it once the switch is whole, as Next, Previous and Replace
     *  act on it. Left as they are from Find All on (it counts every target) and while the
     *  dialog counts nothing. */
    void OnTargetChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /** Runs the collecting search in effect again for the find field's text. */
    void Refresh();
    FindOptFlags WithOption(unsigned long option) const;
    /** The target's selection becomes the one "In selection" keeps to. */
    void TakeScope(const QPlainTextEdit& target);
    /** The scope becomes range of document, its caret at the start when backward, else at the end. */
    void SetScope(QTextDocument& document, const SFindRange& range, bool backward);
    /** The range the searches keep to: the whole text, or with bit 4 the scope. */
    SFindRange SearchRange(const QPlainTextEdit& target, const FindOptFlags& options);
    /** Makes selection the target's, remembered as the dialog's own. */
    void Place(QPlainTextEdit& target, const QTextCursor& selection);
    /** Whether current is the selection the dialog last gave the target, still over the text
     * it selected. */
    bool IsPlaced(const QTextCursor& current) const;
    /**
     * Starts the collecting search of text in the delegate's target (keeping
     * what is known when it is the search already under way there) and runs
     * its first slice; false without a target.
     */
    bool StartCount(const QString& text, const FindOptFlags& options);
    /** Ends the collecting search and stops following the target. */
    void StopCount();
    /** Shows count as the matches found so far, the whole count to come. */
    void ShowCountSoFar(int count);
    /** The target's text changed: the search in effect is asked for again, once the edit is done. */
    void OnTextEdited();
    /** Runs replace, an edit of the target and the search asked for again after it, handing the
     * target one set of highlights at the end. */
    void ReplaceAndRefresh(const std::function<void()>& replace);

    IFindReplaceDelagte* m_delegate = nullptr;
    /** The user's selection, in the direction the user made it; edits outside it move it. */
    QTextCursor m_scope;
    /** The selection the dialog last gave the target, and the text it held then. */
    QTextCursor m_placed;
    QString m_placedText;
    /** The user edited the characters at that selection since the dialog gave it. */
    bool m_placedEdited = false;
    QMetaObject::Connection m_placedWatch;
    /** The dialog's Replace All edits the text: those edits are none of the user's. */
    bool m_ownEdit = false;
    /** Find All was pressed: the collecting search goes to every target. */
    bool m_findAll = false;
    /** The receiver of findAll has not given the whole count yet. */
    bool m_receiverCounting = false;
    /** The collecting search of the typing, under way or done, over the target it searches. */
    CSlicedMatchSearch m_search;
    QPointer<QPlainTextEdit> m_counted;
    /** After an edit of the target: the search in effect is asked for again (the target, the
     * user's selection, the format may have changed with it); a zero timer. */
    QTimer m_refreshTimer;
    qint64 m_sliceBudget = c_defaultSliceBudget;
    std::function<qint64()> m_clock;
    std::vector<QMetaObject::Connection> m_following;
    /** Within ReplaceAndRefresh: the highlights the search hands are held, the last of them. */
    bool m_holding = false;
    /** While held, the last highlights handed to each editor, for that editor. */
    std::vector<std::pair<QPointer<QPlainTextEdit>, QList<QTextEdit::ExtraSelection>>> m_held;
    Ui_FindReplaceDialog* m_ui = nullptr;
};
