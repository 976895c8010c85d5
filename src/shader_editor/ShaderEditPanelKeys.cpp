// The panel's keys: the line breaks typed, Tab and Shift+Tab over a selection, Ctrl+Left to the
// indentation's end, the long line's own keys, letters typed or composed over a selection, and
// Undo and Redo by every road (keys, the editor's commands, the right-click menu).
#include "shader_editor/ShaderEditPanel.h"

#include "shader_editor/UndoStep.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>
#include <utility>

namespace
{
// Return and Enter, the keypad's too, with or without Shift, are a line break the user types.
// With Ctrl, Alt or Meta they are another command, and no break the text takes.
bool IsLineBreakKey(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           !(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}
} // namespace

bool CShaderEditPanel::MoveToIndentationEnd(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    bool toIndentation = cursor.atBlockStart();
    if (!toIndentation)
    {
        QTextCursor probe = cursor;
        while (true)
        {
            if (probe.atBlockStart())
                break;
            probe.movePosition(QTextCursor::WordLeft);
            const QChar c = document()->characterAt(probe.position());
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
                continue;
            toIndentation = true;
            break;
        }
    }
    if (!toIndentation)
        return false;
    const QTextCursor::MoveMode mode =
        (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    cursor.movePosition(QTextCursor::StartOfBlock, mode);
    while (true)
    {
        const QChar c = document()->characterAt(cursor.position());
        if ((c != QLatin1Char(' ') && c != QLatin1Char('\t')) || cursor.atBlockEnd())
            break;
        cursor.movePosition(QTextCursor::NextCharacter, mode);
    }
    setTextCursor(cursor);
    return true;
}

void CShaderEditPanel::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+digit and the save key are the editor's, not text.
    if ((event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 &&
         event->modifiers() == Qt::ControlModifier) ||
        event->matches(QKeySequence::Save))
    {
        event->ignore();
        return;
    }
    // Undo and Redo by their keys take the road the menus take.
    if (!isReadOnly() && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)))
    {
        if (event->matches(QKeySequence::Undo))
            UndoEdit();
        else
            RedoEdit();
        event->accept();
        return;
    }
    // Cut, and a selection taken away by Delete or Backspace (with Ctrl too), are one step each
    // whose Undo gives the selection back, as by the menus.
    if (!isReadOnly() && textCursor().hasSelection() &&
        (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Delete) ||
         event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord) ||
         (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))))
    {
        if (event->matches(QKeySequence::Cut))
            CutEdit();
        else
            DeleteEdit();
        event->accept();
        return;
    }
    // Ctrl+Tab and Ctrl+Shift+Tab switch tabs whatever is selected: they go on to the tab widget.
    if (textCursor().hasSelection() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    {
        indentSelection(event->key() == Qt::Key_Tab ? 1 : -1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Tab &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        InsertTabAsBlanks())
    {
        event->accept();
        return;
    }
    if (LongLineKey(event))
    {
        event->accept();
        KeepLongCaretInView();
        return;
    }
    if (event->key() == Qt::Key_Left && (event->modifiers() & Qt::ControlModifier) &&
        MoveToIndentationEnd(event))
    {
        event->accept();
        return;
    }
    if (IsLineBreakKey(*event) && (event->modifiers() & Qt::ShiftModifier))
    {
        // The text control would put a line separator inside the line: shown as a break, it is
        // none in the file a save writes, nor to the compiler. Shift+Return breaks as Return does.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->nativeScanCode(), event->nativeVirtualKey(), event->nativeModifiers(),
                        event->text(), event->isAutoRepeat(), event->count());
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    m_brokenLineAt = -1;
    // Decided by the key, not by being inside its handling: the text control runs Undo, Redo and
    // Paste from their keys in there too, and what they put back or bring is not to be indented.
    m_bBreakKeyTyped = IsLineBreakKey(*event);
    {
        // A letter typed over a selection: a step whose Undo gives the selection back, which the
        // letters typed right after it join.
        std::optional<CUndoStep> overSelection;
        if (!isReadOnly() && textCursor().hasSelection() && TypesLetter(event))
            overSelection.emplace(*this, CUndoStep::EKind::Typing);
        QPlainTextEdit::keyPressEvent(event);
    }
    m_bBreakKeyTyped = false;
    const int broken = std::exchange(m_brokenLineAt, -1);
    if (broken >= 0)
        IndentBrokenLine(broken);
    // The text view has scrolled sideways to where it thinks the caret of a long line is, its
    // start: the caret's column decides.
    KeepLongCaretInView();
}

void CShaderEditPanel::inputMethodEvent(QInputMethodEvent* event)
{
    // The text view takes the selection away when the input method commits text, replaces some
    // or begins composing: over a selection, that is the step Undo gives the selection back by.
    const QTextCursor cursor = textCursor();
    const QTextLayout* layout = cursor.block().layout();
    const bool input = !event->commitString().isEmpty() || event->replacementLength() > 0 ||
                       (layout && event->preeditString() != layout->preeditAreaText());
    // The text committed after composing that began over a selection is one step with the
    // selection's removal, as a letter typed over it is: one Undo gives the selection back.
    if (m_composedOverSelection >= 0 && m_composedOverSelection == document()->revision() &&
        !cursor.hasSelection() && (!event->commitString().isEmpty() || event->replacementLength() > 0))
    {
        m_composedOverSelection = -1;
        QTextCursor join(document());
        join.joinPreviousEditBlock();
        QPlainTextEdit::inputMethodEvent(event);
        join.endEditBlock();
        return;
    }
    // Read before the edit: the document moves every cursor of its text with it.
    const bool overSelected = !isReadOnly() && cursor.hasSelection() && input;
    std::optional<CUndoStep> overSelection;
    if (overSelected)
        overSelection.emplace(*this, CUndoStep::EKind::Typing);
    QPlainTextEdit::inputMethodEvent(event);
    overSelection.reset();
    m_composedOverSelection = -1;
    if (overSelected && event->commitString().isEmpty() && !event->preeditString().isEmpty() &&
        !textCursor().hasSelection())
        m_composedOverSelection = document()->revision();
}

void CShaderEditPanel::UndoEdit()
{
    CUndoStep::Undo(*this);
    KeepLongCaretInView();
}

void CShaderEditPanel::RedoEdit()
{
    CUndoStep::Redo(*this);
    KeepLongCaretInView();
}

void CShaderEditPanel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    // The menu's Undo and Redo take the panel's road, as the keys and the editor's commands do.
    const std::pair<QLatin1String, void (CShaderEditPanel::*)()> roads[] = {
        {QLatin1String("edit-undo"), &CShaderEditPanel::UndoEdit},
        {QLatin1String("edit-redo"), &CShaderEditPanel::RedoEdit},
        {QLatin1String("edit-cut"), &CShaderEditPanel::CutEdit},
        {QLatin1String("edit-delete"), &CShaderEditPanel::DeleteEdit},
    };
    for (QAction* action : menu->actions())
    {
        for (const auto& road : roads)
        {
            if (action->objectName() != road.first)
                continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, road.second);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
