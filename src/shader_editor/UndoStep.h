#pragma once

#include <QTextCursor>

#include <memory>

class QPlainTextEdit;

/**
 * A command's edit of an editor's text made as one undo step that starts where the user's caret
 * and selection are: the step's edit block is opened on a copy of the editor's cursor (Qt's Undo
 * puts the caret back where the cursor that opened the block stood), and the step remembers the
 * selection the command was given over and the one it left. Undo and Redo through Undo() and
 * Redo() give those selections back, and the view shows the caret.
 *
 * While a step is open, edits made through any cursor of the editor's document join it. It is
 * closed by Close() or when it goes; the editor's selection when it goes is what Redo gives back,
 * so a command that places the selection after its edit closes the step first, then places it.
 * A step that changed nothing leaves no undo step behind.
 *
 * Text typed or pasted over the selection is a step of the kind Typing: the document joins the
 * letters typed right after it to it, as it joins letters typed after any text put in, so that
 * one Undo takes them all and gives the selection back; Redo puts the caret after the last of
 * them, as the text view puts it after any text it puts in again.
 */
class CUndoStep
{
public:
    enum class EKind
    {
        Command,
        Typing
    };
    explicit CUndoStep(QPlainTextEdit& editor, EKind kind = EKind::Command);
    ~CUndoStep();
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

    /** Ends the edit block; later edits are steps of their own. */
    void Close();

    /** Undo of the editor's last step, by whichever road the user took: a step made here gives
     *  back the selection it was given over; then the view shows the caret. */
    static void Undo(QPlainTextEdit& editor);
    /** Redo of the step undone last: a step made here gives back the selection it left. */
    static void Redo(QPlainTextEdit& editor);

    /** The selection of a step, as anchor and caret. */
    struct SSelection
    {
        int anchor = 0;
        int position = 0;
    };
    struct SRecord
    {
        SSelection before;
        SSelection after;
        // Redo leaves the caret where the document's own Redo puts it, after the text put in last,
        // not after.
        bool afterByDocument = false;
    };

private:
    QPlainTextEdit* m_editor;
    QTextCursor m_block;
    EKind m_kind;
    int m_commandsBefore = 0;
    bool m_open = true;
    std::shared_ptr<SRecord> m_record;
};
