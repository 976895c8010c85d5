#include "shader_editor/UndoStep.h"

#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace
{
// What a step undone or redone asks for: a selection, or the caret where the document's own
// Undo or Redo put it.
struct SAsked
{
    CUndoStep::SSelection selection;
    bool byDocument = false;
};

// What the step undone or redone asks for while Undo or Redo runs; none otherwise.
std::optional<SAsked>* g_asked = nullptr;

CUndoStep::SSelection SelectionOf(const QTextCursor& cursor)
{
    return {cursor.anchor(), cursor.position()};
}

// Kept in the document's undo stack as a part of a step (the last of a command's, the first of
// typing's): it goes with the step, and Qt calls it whenever the step is undone or redone, by
// whatever road.
class CSelectionItem : public QAbstractUndoItem
{
public:
    explicit CSelectionItem(std::shared_ptr<const CUndoStep::SRecord> record) : m_record(std::move(record)) {}
    void undo() override
    {
        if (g_asked)
            *g_asked = SAsked{m_record->before, false};
    }
    void redo() override
    {
        if (g_asked)
            *g_asked = SAsked{m_record->after, m_record->afterByDocument};
    }

private:
    std::shared_ptr<const CUndoStep::SRecord> m_record;
};

// Runs Undo or Redo and then puts the selection the step asked for, as far as the text reaches.
// Qt puts the caret at the edit's place only after the step's parts are taken back, so the
// selection is placed once it is done; the view then shows the caret. Qt has scrolled the view
// to where it put the caret on the way, the last part of the step (Redo of a Replace All: the
// last match, maybe far below): the view goes back to where it stood and moves only as far as
// the selection asked for needs.
template <class TTake> void TakeStep(QPlainTextEdit& editor, TTake take)
{
    std::optional<SAsked> asked;
    const int down = editor.verticalScrollBar()->value();
    const int sideways = editor.horizontalScrollBar()->value();
    g_asked = &asked;
    take();
    g_asked = nullptr;
    if (asked)
    {
        if (asked->byDocument)
            asked->selection.anchor = asked->selection.position = editor.textCursor().position();
        editor.verticalScrollBar()->setValue(down);
        editor.horizontalScrollBar()->setValue(sideways);
        const int last = editor.document()->characterCount() - 1;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(std::clamp(asked->selection.anchor, 0, last));
        cursor.setPosition(std::clamp(asked->selection.position, 0, last), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    editor.ensureCursorVisible();
}
} // namespace

CUndoStep::CUndoStep(QPlainTextEdit& editor, EKind kind)
    : m_editor(&editor), m_block(editor.textCursor()), m_kind(kind),
      m_commandsBefore(editor.document()->availableUndoSteps()), m_record(std::make_shared<SRecord>())
{
    m_record->before = SelectionOf(m_block);
    m_record->afterByDocument = kind == EKind::Typing;
    m_block.beginEditBlock();
    if (kind == EKind::Typing)
    {
        // First in the step: the document joins a letter typed next only to a step that ends in
        // text put in.
        editor.document()->appendUndoItem(new CSelectionItem(m_record));
        m_commandsBefore = editor.document()->availableUndoSteps();
    }
}

CUndoStep::~CUndoStep()
{
    Close();
    if (m_kind == EKind::Command)
        m_record->after = SelectionOf(m_editor->textCursor());
}

void CUndoStep::Close()
{
    if (!std::exchange(m_open, false))
        return;
    if (m_kind == EKind::Typing)
    {
        m_block.endEditBlock();
        // Nothing went in or out after all: the selections alone would be a step of their own
        // that changes nothing yet marks the text changed. Taken back, they are gone with it.
        QTextDocument* document = m_editor->document();
        if (document->availableUndoSteps() == m_commandsBefore)
        {
            document->undo();
            document->clearUndoRedoStacks(QTextDocument::RedoStack);
            return;
        }
        // The text view showed the caret while the block was open, by a layout that did not hold
        // the edit yet: a paste of several lines left the caret out of view.
        m_editor->ensureCursorVisible();
        return;
    }
    // Only a step that holds an edit gets the selections: alone, the item would be a step of its
    // own that Undo takes without changing anything.
    if (m_editor->document()->availableUndoSteps() != m_commandsBefore)
        m_editor->document()->appendUndoItem(new CSelectionItem(m_record));
    m_block.endEditBlock();
}

void CUndoStep::Undo(QPlainTextEdit& editor)
{
    TakeStep(editor, [&editor] { editor.undo(); });
}

void CUndoStep::Redo(QPlainTextEdit& editor)
{
    TakeStep(editor, [&editor] { editor.redo(); });
}
