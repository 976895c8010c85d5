#pragma once

#include "shader_editor/FindReplaceDelegate.h"
#include "shader_editor/FindReplaceSearch.h"

#include <QDialog>
#include <QString>
#include <QTextCursor>

class Ui_FindReplaceDialog;

/**
 * The editor's find and replace dialog. It holds no text of its own: every
 * search and replacement goes to the editor its delegate hands out; the
 * searching itself is CFindReplaceSearch's. With "In selection" (bit 4) the
 * searches and replacements keep to the selection the user made: the one the
 * target shows when the dialog opens, or a new one the user makes later, not
 * the matches the dialog selects; its end follows the replacements. The count
 * and the highlights always show the search the controls describe: every
 * change of the find text, method or options and every replacement runs the
 * collecting search again. Find All widens it, until the dialog closes, to
 * every target a receiver of findAll() searches; without one it is the
 * collecting search of the delegate's target.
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

    /**
     * One search in the delegate's target: with bit 256 every match becomes a
     * highlight and the count is shown; otherwise the next (bit 1) or previous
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
    void OnQuickFind(QString str);
    void OnQuickFind();
    void OnFindNext();
    void OnFindPrev();
    void onFindAllClicked();
    void OnReplace();
    void OnReplaceAll();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /** Runs the collecting search in effect again for the find field's text. */
    void Refresh();
    FindOptFlags WithOption(unsigned long option) const;
    /** The target's selection becomes the one "In selection" keeps to. */
    void TakeScope(const QPlainTextEdit& target);
    /** The scope becomes range of document. */
    void SetScope(QTextDocument& document, const SFindRange& range);
    /** The range the searches keep to: the whole text, or with bit 4 the scope. */
    SFindRange SearchRange(const QPlainTextEdit& target, const FindOptFlags& options);
    /** Makes selection the target's, remembered as the dialog's own. */
    void Place(QPlainTextEdit& target, const QTextCursor& selection);

    IFindReplaceDelagte* m_delegate = nullptr;
    /** The user's selection, anchor at its start; edits outside it move it. */
    QTextCursor m_scope;
    /** The selection the dialog last gave the target. */
    QTextCursor m_placed;
    /** Find All was pressed: the collecting search goes to every target. */
    bool m_findAll = false;
    Ui_FindReplaceDialog* m_ui = nullptr;
};
