// The edits of a long line made as the same keys make them in a short line, in undo steps
// joined as the text view joins them: letters typed, Delete and Backspace, pastes.
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/UndoStep.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <optional>

namespace
{
// The kinds of the last edit (SLongLineEdit): one that ends in text put in before the caret,
// which a letter typed there joins; a character taken away after or before the caret with
// nothing selected, which the next such joins; a letter the text view types in a short line.
constexpr int c_inserted = 1;
constexpr int c_removed = 2;
constexpr int c_shortTyped = 4;

// Whether a letter typed right after text pasted before the caret joins the paste's undo step:
// unless it ended with a line break (or was nothing).
bool TypingJoinsPaste(const QString& text)
{
    const QChar last = text.isEmpty() ? QChar() : text.back();
    return !text.isEmpty() && last != QLatin1Char('\n') && last != QLatin1Char('\r') &&
           last != QChar::ParagraphSeparator && last != QChar::LineSeparator;
}
} // namespace

void CShaderEditPanel::insertFromMimeData(const QMimeData* source)
{
    const int revision = document()->revision();
    {
        // Pasted over a selection, a step whose Undo gives the selection back. Text the view
        // takes from the data always goes in there, which takes the selection away.
        std::optional<CUndoStep> overSelection;
        if (source && !isReadOnly() && textCursor().hasSelection() && !source->text().isNull())
            overSelection.emplace(*this, CUndoStep::EKind::Typing);
        QPlainTextEdit::insertFromMimeData(source);
    }
    // Letters typed right after a paste join its undo step, as the text view's own typing does.
    if (document()->revision() != revision && source)
        m_lastLongEdit = {TypingJoinsPaste(source->text()) ? c_inserted : 0, textCursor().position(),
                          document()->revision()};
}

void CShaderEditPanel::NotePasted(const QString& text)
{
    m_lastLongEdit = {TypingJoinsPaste(text) ? c_inserted : 0, textCursor().position(), document()->revision()};
}

void CShaderEditPanel::NoteShortTyping(const QKeyEvent* event)
{
    // The text view types the letter as one insertion, the document's revision one on, and joins
    // it to the letters typed before it. Edits in a long line go in edit blocks (see LongLineKey),
    // which the document does not join to such a run: the first letter typed after the line
    // became long is joined by hand.
    const QTextCursor cursor = textCursor();
    if (isReadOnly() || !TypesLetter(event))
        return;
    // Typed over a selection, the letter ends an edit block of the text view's, which the
    // letters after it join as they would in a short line.
    if (cursor.hasSelection())
        m_lastLongEdit = {c_inserted, cursor.selectionStart() + event->text().size(),
                          document()->revision() + 1};
    else if (!overwriteMode())
        m_lastLongEdit = {c_shortTyped, cursor.position() + event->text().size(), document()->revision() + 1};
}

bool CShaderEditPanel::JoinShortTyping(QTextCursor& cursor, const QString& typed)
{
    const SLongLineEdit last = m_lastLongEdit;
    if (last.kind != c_shortTyped || cursor.position() != last.caret || document()->revision() != last.revision ||
        !document()->isUndoAvailable())
        return false;
    // The run the text view typed, taken back and put again with the letter in one edit block,
    // which the letters after it join: one Undo takes all, as in a short line. The line has just
    // become long: it is barely longer than the mark.
    const int number = cursor.blockNumber();
    const int inBlock = cursor.positionInBlock();
    const QString before = cursor.block().text();
    document()->undo();
    const QTextBlock block = document()->findBlockByNumber(number);
    const QString after = block.text();
    const int removed = before.size() - after.size();
    if (!block.isValid() || removed <= 0 || removed > inBlock || after.left(inBlock - removed) != before.left(inBlock - removed) ||
        after.mid(inBlock - removed) != before.mid(inBlock))
    {
        // More than the typed run: the letters were joined to an edit block (typed or pasted over
        // a selection, the lead of a broken line), which the letter joins as the document would.
        document()->redo();
        cursor = QTextCursor(document());
        cursor.setPosition(block.position() + inBlock);
        if (cursor.block().blockNumber() != number || cursor.block().text() != before)
            return false;
        cursor.joinPreviousEditBlock();
        cursor.insertText(typed);
        cursor.endEditBlock();
        m_lastLongEdit = {c_inserted, cursor.position(), document()->revision()};
        setTextCursor(cursor);
        return true;
    }
    cursor = QTextCursor(document());
    cursor.setPosition(block.position() + inBlock - removed);
    cursor.beginEditBlock();
    cursor.insertText(before.mid(inBlock - removed, removed) + typed);
    cursor.endEditBlock();
    m_lastLongEdit = {c_inserted, cursor.position(), document()->revision()};
    setTextCursor(cursor);
    return true;
}

bool CShaderEditPanel::LongLineEditKey(QKeyEvent* event, QTextCursor& cursor,
                                       const std::function<int(bool forward, bool word)>& step)
{
    const QTextBlock block = cursor.block();
    const int start = block.position();
    const int end = start + block.length() - 1;
    const int position = cursor.position();
    const QTextCursor::MoveMode keep = QTextCursor::KeepAnchor;
    if (isReadOnly())
        return false;
    // Every edit of a long line is made here inside an edit block: a cursor that edits outside
    // one places its column through the line's text layout afterwards, and that layout, which
    // the edit has thrown away, is built again over the whole line (a tenth of a second at four
    // megabytes). The text view's caret follows the edit as every cursor does.
    // The undo steps are those of the same keys in a short line. The text view joins a letter
    // typed right after text put in before the caret (typed, pasted, typed over a selection) to
    // that text's step, and a character taken away by Delete or Backspace with nothing selected
    // to the one taken away just before at the same place; anything over a selection, a word
    // taken away and a line joined are steps of their own, which nothing joins but typing.
    // Inside an edit block the document joins nothing: the block joins the last one by hand.
    const auto edit = [&](int joins, int leaves, auto change)
    {
        const SLongLineEdit& last = m_lastLongEdit;
        if (joins != 0 && joins == last.kind && !cursor.hasSelection() && cursor.position() == last.caret &&
            document()->revision() == last.revision && document()->isModified())
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        change();
        cursor.endEditBlock();
        m_lastLongEdit = {leaves, cursor.position(), document()->revision()};
        const QTextCursor shown = textCursor();
        if (shown.position() != cursor.position() || shown.anchor() != cursor.anchor())
            setTextCursor(cursor);
        return true;
    };
    const bool deleteNext = event->matches(QKeySequence::Delete);
    const bool deleteWordAfter = event->matches(QKeySequence::DeleteEndOfWord);
    const bool deleteWordBefore = event->matches(QKeySequence::DeleteStartOfWord);
    if (deleteNext || deleteWordAfter || deleteWordBefore)
    {
        if (cursor.hasSelection())
            return edit(0, 0, [&] { cursor.removeSelectedText(); });
        const int to = deleteWordBefore ? step(false, true) : step(true, deleteWordAfter);
        if (to == position)
            return true;
        const bool character = deleteNext && position < end;
        return edit(character ? c_removed : 0, character ? c_removed : 0,
                    [&]
                    {
                        cursor.setPosition(to, keep);
                        cursor.removeSelectedText();
                    });
    }
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
    {
        const bool character = !cursor.hasSelection() && position > start;
        return edit(character ? c_removed : 0, character ? c_removed : 0,
                    [&] { cursor.deletePreviousChar(); });
    }
    const QString typed = event->text();
    if (TypesLetter(event))
    {
        if (!cursor.hasSelection() && !overwriteMode() && JoinShortTyping(cursor, typed))
            return true;
        const bool plain = !cursor.hasSelection() && !overwriteMode();
        // Typed over a selection, a step whose Undo gives the selection back.
        std::optional<CUndoStep> overSelection;
        if (cursor.hasSelection())
            overSelection.emplace(*this, CUndoStep::EKind::Typing);
        return edit(plain ? c_inserted : 0, overwriteMode() && !cursor.hasSelection() ? 0 : c_inserted,
                    [&]
                    {
                        // Overwriting takes the character after the caret.
                        if (overwriteMode() && !cursor.hasSelection() && position < end)
                            cursor.setPosition(step(true, false), keep);
                        cursor.insertText(typed);
                    });
    }
    return false;
}

bool CShaderEditPanel::GoOnRemovingFromLongLine(QKeyEvent* event)
{
    // A run of Delete or Backspace that has just made a long line short goes on in the undo step
    // it began there, as the same run does in a short line (the text view would begin another
    // beside the edit block of the long line). A line joined is a step of its own.
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (isReadOnly() || !(backspace || event->matches(QKeySequence::Delete)))
        return false;
    QTextCursor cursor = textCursor();
    const SLongLineEdit& last = m_lastLongEdit;
    if (last.kind != c_removed || cursor.hasSelection() || cursor.position() != last.caret ||
        document()->revision() != last.revision || !document()->isModified() ||
        (backspace ? cursor.atBlockStart() : cursor.atBlockEnd()))
        return false;
    cursor.joinPreviousEditBlock();
    if (backspace)
        cursor.deletePreviousChar();
    else
        cursor.deleteChar();
    cursor.endEditBlock();
    m_lastLongEdit = {c_removed, cursor.position(), document()->revision()};
    setTextCursor(cursor);
    return true;
}
