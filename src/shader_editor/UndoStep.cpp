#include "shader_editor/UndoStep.h"

#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace
{
// The selection a step undone or redone asks for while Undo or Redo runs; none otherwise.
std::optional<CUndoStep::SSelection>* g_asked = nullptr;

CUndoStep::SSelection SelectionOf(const QTextCursor& cursor)
{
    return {cursor.anchor(), cursor.position()};
}

// Kept in the document's undo stack as the last part of a step: it goes with the step, and Qt
// calls it whenever the step is undone or redone, by whatever road.
class CSelectionItem : public QAbstractUndoItem
{
public:
    explicit CSelectionItem(std::shared_ptr<const CUndoStep::SRecord> record) : m_record(std::move(record)) {}
    void undo() override
    {
        if (g_asked)
            *g_asked = m_record->before;
    }
    void redo() override
    {
        if (g_asked)
            *g_asked = m_record->after;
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
    std::optional<CUndoStep::SSelection> asked;
    const int down = editor.verticalScrollBar()->value();
    const int sideways = editor.horizontalScrollBar()->value();
    g_asked = &asked;
    take();
    g_asked = nullptr;
    if (asked)
    {
        editor.verticalScrollBar()->setValue(down);
        editor.horizontalScrollBar()->setValue(sideways);
        const int last = editor.document()->characterCount() - 1;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(std::clamp(asked->anchor, 0, last));
        cursor.setPosition(std::clamp(asked->position, 0, last), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    editor.ensureCursorVisible();
}
} // namespace

CUndoStep::CUndoStep(QPlainTextEdit& editor)
    : m_editor(&editor), m_block(editor.textCursor()),
      m_commandsBefore(editor.document()->availableUndoSteps()), m_record(std::make_shared<SRecord>())
{
    m_record->before = SelectionOf(m_block);
    m_block.beginEditBlock();
}

CUndoStep::~CUndoStep()
{
    Close();
    m_record->after = SelectionOf(m_editor->textCursor());
}

void CUndoStep::Close()
{
    if (!std::exchange(m_open, false))
        return;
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
