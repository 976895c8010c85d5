// The edits of a long line made as the same keys make them in a short line, in undo steps
// joined as the text view joins them: letters typed, Delete and Backspace, pastes.
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/UndoStep.h"

#include <QAbstractUndoItem>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace
{
// The kinds of the last edit (SLongLineEdit): one that ends in text put in before the caret,
// which a letter typed there joins; a character taken away after or before the caret with
// nothing selected, which the next such joins; a letter the text view types in a short line.
constexpr int c_inserted = 1;
constexpr int c_removed = 2;
constexpr int c_shortTyped = 4;
// The places kept where text put in or taken away in a long line meets the text beside it.
constexpr std::size_t c_seamsKept = 64;

// Whether a letter typed right after text pasted before the caret joins the paste's undo step:
// unless it ended with a line break (or was nothing).
bool TypingJoinsPaste(const QString& text)
{
    const QChar last = text.isEmpty() ? QChar() : text.back();
    return !text.isEmpty() && last != QLatin1Char('\n') && last != QLatin1Char('\r') &&
           last != QChar::ParagraphSeparator && last != QChar::LineSeparator;
}

// Where the character before position starts, as the document takes it away by Backspace: a pair
// of UTF-16 units whole, anything else by its unit.
int CharacterBefore(const QTextDocument* document, int position, int lineStart)
{
    return position - 2 >= lineStart && document->characterAt(position - 1).isLowSurrogate() &&
                   document->characterAt(position - 2).isHighSurrogate()
               ? position - 2
               : position - 1;
}

// Kept in the document's undo stack as a part of a step of a long line: told when the step is
// undone or redone, by whatever road.
class CLongEditItem : public QAbstractUndoItem
{
public:
    explicit CLongEditItem(std::function<void(bool undone)> told) : m_told(std::move(told)) {}
    void undo() override { m_told(true); }
    void redo() override { m_told(false); }

private:
    std::function<void(bool undone)> m_told;
};
} // namespace

bool CShaderEditPanel::LongEditJoins(int kind, const QTextCursor& cursor) const
{
    // The document joins an edit to the command before it only while the text differs from the
    // one last saved, and the same kind of edit going on from where the last ended.
    const SLongLineEdit& last = m_lastLongEdit;
    return kind == last.kind && !cursor.hasSelection() && cursor.position() == last.caret &&
           document()->revision() == last.revision && document()->isModified();
}

bool CShaderEditPanel::LongTextJoinsAt(int boundary) const
{
    // The document keeps the text put in one after another end to end: it joins the removal of
    // a character to that of the one beside it only where they went in one after the other.
    // Known here are the places where text put in or taken away in a long line meets the text
    // beside it; anywhere else the text is taken as it came.
    return m_longSeams.revision != document()->revision() ||
           !std::binary_search(m_longSeams.at.begin(), m_longSeams.at.end(), boundary);
}

void CShaderEditPanel::NoteLongChange(int revisionBefore, int at, int removed, int added, bool goesOn)
{
    SLongSeams& seams = m_longSeams;
    if (seams.revision != revisionBefore)
        seams.at.clear();
    std::vector<int> moved;
    moved.reserve(seams.at.size() + 2);
    for (const int boundary : seams.at)
    {
        if (boundary < at)
            moved.push_back(boundary);
        else if (boundary > at + removed)
            moved.push_back(boundary - removed + added);
    }
    // The text before and after a removal, and text put in and the text beside it, went into the
    // text apart; letters typed on from the letters before them went in right after them.
    if (!goesOn)
        moved.push_back(at);
    if (added > 0)
        moved.push_back(at + added);
    // Each undo step keeps a copy: only those nearest the edit are kept, the text elsewhere then
    // taken as it came.
    if (moved.size() > c_seamsKept)
    {
        std::nth_element(moved.begin(), moved.begin() + c_seamsKept, moved.end(),
                         [at](int a, int b) { return std::abs(a - at) < std::abs(b - at); });
        moved.resize(c_seamsKept);
    }
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    seams.at = std::move(moved);
    seams.revision = document()->revision();
}

CShaderEditPanel::SUndoneLongEdit CShaderEditPanel::LongEditNow() const
{
    SUndoneLongEdit now;
    now.depth = document()->availableUndoSteps();
    if (m_lastLongEdit.revision == document()->revision())
        now.edit = m_lastLongEdit;
    now.seamsKnown = m_longSeams.revision == document()->revision();
    if (now.seamsKnown)
        now.seams = m_longSeams.at;
    return now;
}

void CShaderEditPanel::KeepLongEditWithStep(SUndoneLongEdit before, bool inserts)
{
    // Undo of the step gives back what the edits made next join, as Undo in a short line gives
    // back the command before the step: a run of characters taken away; a run of text put in
    // only when the step put in nothing (what is put in goes after all text ever put in, where
    // the step put its own). Redo gives back what the step left, when no step came after it.
    if (before.edit.kind != c_removed && (inserts || before.edit.kind != c_inserted))
        before.edit.kind = 0;
    if (m_commandsCountedIn != document())
    {
        m_commandsCountedIn = document();
        connect(document(), &QTextDocument::undoCommandAdded, this, [this] { ++m_longCommandsAdded; });
        // Another document may come at its address.
        connect(document(), &QObject::destroyed, this, [this] { m_commandsCountedIn = nullptr; });
    }
    QPointer<CShaderEditPanel> panel(this);
    auto undone = std::make_shared<const SUndoneLongEdit>(std::move(before));
    auto redone = std::make_shared<SUndoneLongEdit>();
    m_longStepLeft = redone;
    document()->appendUndoItem(new CLongEditItem(
        [panel, undone, redone](bool undo)
        {
            if (!panel)
                return;
            panel->m_undoneLongEdit = undo ? *undone : *redone;
            panel->m_undoneLongEdit.redone = !undo;
            panel->m_undoneLongEdit.commandsAdded = redone->commandsAdded;
            panel->m_longStepLeft.reset();
        }));
}

void CShaderEditPanel::NoteLongStepLeft(int depthBefore)
{
    // A step just made, or the one last noted, still the last in the document's undo stack.
    if (!m_longStepLeft || (m_longStepLeft->depth >= 0 && m_longStepLeft->depth != depthBefore))
        return;
    *m_longStepLeft = LongEditNow();
    m_longStepLeft->commandsAdded = m_longCommandsAdded;
    if (m_longStepLeft->edit.kind == c_shortTyped)
        m_longStepLeft->edit.kind = 0;
}

void CShaderEditPanel::TakeUndoneLongEdit()
{
    SUndoneLongEdit& undone = m_undoneLongEdit;
    if (undone.depth < 0)
        return;
    // Only while the text is as Undo or Redo left it: no edit since, which would have dropped
    // Redo or come after the step.
    if (undone.depth == document()->availableUndoSteps() && document()->isRedoAvailable() != undone.redone)
    {
        // Text put in goes after all text ever put in: letters typed next join letters typed
        // before the step undone only when no step came after it, which put in text there too.
        if (!undone.redone && undone.edit.kind == c_inserted && undone.commandsAdded != m_longCommandsAdded)
            undone.edit.kind = 0;
        m_lastLongEdit = undone.edit;
        m_lastLongEdit.revision = document()->revision();
        if (undone.seamsKnown)
            m_longSeams = {undone.seams, document()->revision()};
    }
    undone.depth = -1;
}

void CShaderEditPanel::insertFromMimeData(const QMimeData* source)
{
    const int revision = document()->revision();
    const int from = textCursor().selectionStart();
    const int removed = textCursor().selectionEnd() - from;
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
    {
        NoteLongChange(revision, from, removed, std::max(0, textCursor().position() - from), false);
        m_lastLongEdit = {TypingJoinsPaste(source->text()) ? c_inserted : 0, textCursor().position(),
                          document()->revision()};
    }
}

void CShaderEditPanel::NotePasted(const QString& text)
{
    const int caret = textCursor().position();
    NoteLongChange(-1, caret - int(text.size()), 0, int(text.size()), false);
    m_lastLongEdit = {TypingJoinsPaste(text) ? c_inserted : 0, caret, document()->revision()};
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
    if (last.kind != c_shortTyped || cursor.position() != last.caret ||
        document()->revision() != last.revision || !document()->isUndoAvailable())
        return false;
    // The run the text view typed, taken back and put again with the letter in one edit block,
    // which the letters after it join: one Undo takes all, as in a short line. The line has just
    // become long: it is barely longer than the mark.
    const int number = cursor.blockNumber();
    const int inBlock = cursor.positionInBlock();
    const QString before = cursor.block().text();
    // The Undo and Redo here are the panel's own, not the user's: what the steps they go through
    // tell is not taken up by the next key, and the step left goes on being noted.
    struct SOwnUndo
    {
        CShaderEditPanel* panel;
        std::shared_ptr<SUndoneLongEdit> stepLeft;
        ~SOwnUndo()
        {
            panel->m_undoneLongEdit.depth = -1;
            panel->m_longStepLeft = std::move(stepLeft);
        }
    } ownUndo{this, m_longStepLeft};
    const int characters = document()->characterCount();
    document()->undo();
    const QTextBlock block = document()->findBlockByNumber(number);
    const QString after = block.text();
    const int removed = before.size() - after.size();
    // Undo may give back more than the line shows: a line break taken by a letter typed over it.
    if (!block.isValid() || removed <= 0 || removed > inBlock || characters - document()->characterCount() != removed ||
        after.left(inBlock - removed) != before.left(inBlock - removed) ||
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
        m_longSeams.revision = -1;
        setTextCursor(cursor);
        return true;
    }
    cursor = QTextCursor(document());
    cursor.setPosition(block.position() + inBlock - removed);
    cursor.beginEditBlock();
    cursor.insertText(before.mid(inBlock - removed, removed) + typed);
    cursor.endEditBlock();
    m_lastLongEdit = {c_inserted, cursor.position(), document()->revision()};
    m_longSeams = {{block.position() + inBlock - removed, cursor.position()}, document()->revision()};
    setTextCursor(cursor);
    return true;
}

bool CShaderEditPanel::LongLineEditKey(QKeyEvent* event, QTextCursor& cursor,
                                       const std::function<int(bool forward, bool word)>& step)
{
    if (isReadOnly())
        return false;
    TakeUndoneLongEdit();
    const QTextBlock block = cursor.block();
    const int start = block.position();
    const int end = start + block.length() - 1;
    const int position = cursor.position();
    const QTextCursor::MoveMode keep = QTextCursor::KeepAnchor;
    // Before anything of the step goes in: what Undo of the step comes back to.
    const SUndoneLongEdit before = LongEditNow();
    const int revision = document()->revision();
    // After it, what Redo of the step gives back.
    struct SNoteLeft
    {
        CShaderEditPanel* panel;
        int revision;
        int depth;
        ~SNoteLeft()
        {
            if (panel->document()->revision() != revision)
                panel->NoteLongStepLeft(depth);
        }
    } noteLeft{this, revision, before.depth};
    // Every edit of a long line is made here inside an edit block: a cursor that edits outside
    // one places its column through the line's text layout afterwards, and that layout, which
    // the edit has thrown away, is built again over the whole line (a tenth of a second at four
    // megabytes). The text view's caret follows the edit as every cursor does.
    // The undo steps are those of the same keys in a short line, where the document joins an
    // insertion or a removal to the command before it by its own rule (see LongEditJoins).
    // Inside an edit block the document joins nothing: the block joins the last one by hand.
    const auto edit = [&](bool joins, bool inserts, auto change)
    {
        // A new step is opened from the text's start: a cursor that opens a step elsewhere has
        // Undo of it put the caret back there, where the text view's Undo puts it after the text
        // given back.
        QTextCursor opening(document());
        if (joins)
            cursor.joinPreviousEditBlock();
        else
        {
            opening.beginEditBlock();
            KeepLongEditWithStep(before, inserts);
            cursor.beginEditBlock();
        }
        change();
        cursor.endEditBlock();
        if (!joins)
            opening.endEditBlock();
        const QTextCursor shown = textCursor();
        if (shown.position() != cursor.position() || shown.anchor() != cursor.anchor())
            setTextCursor(cursor);
        return true;
    };
    const SLongLineEdit last = m_lastLongEdit;
    const bool removalJoins = LongEditJoins(c_removed, cursor);
    const bool deleteNext = event->matches(QKeySequence::Delete);
    const bool deleteWordAfter = event->matches(QKeySequence::DeleteEndOfWord);
    const bool deleteWordBefore = event->matches(QKeySequence::DeleteStartOfWord);
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (cursor.hasSelection() && (deleteNext || deleteWordAfter || deleteWordBefore || backspace))
    {
        const int from = cursor.selectionStart();
        const int to = cursor.selectionEnd();
        edit(false, false, [&] { cursor.removeSelectedText(); });
        NoteLongChange(revision, from, to - from, 0, false);
        m_lastLongEdit = {0, cursor.position(), document()->revision()};
        return true;
    }
    if (deleteNext || deleteWordAfter || deleteWordBefore)
    {
        const int to = deleteWordBefore ? step(false, true) : step(true, deleteWordAfter);
        if (to == position)
            return true;
        const int from = std::min(position, to);
        const int until = std::max(position, to);
        const bool character = deleteNext && position < end;
        // A character taken away after the caret joins the run before it where it went into the
        // text right after the run's last (or before its first, for a run of Backspace).
        const bool joins = character && removalJoins && last.joinsAfter;
        const SLongLineEdit left = {character ? c_removed : 0, position, 0, LongTextJoinsAt(until),
                                    joins ? last.joinsBefore : LongTextJoinsAt(position)};
        edit(joins, false,
             [&]
             {
                 cursor.setPosition(to, keep);
                 cursor.removeSelectedText();
             });
        NoteLongChange(revision, from, until - from, 0, false);
        m_lastLongEdit = left;
        m_lastLongEdit.caret = cursor.position();
        m_lastLongEdit.revision = document()->revision();
        return true;
    }
    if (backspace)
    {
        if (position == 0)
            return true;
        const bool character = position > start;
        const int from = character ? CharacterBefore(document(), position, start) : position - 1;
        const bool joins = character && removalJoins && last.joinsBefore;
        const SLongLineEdit left = {character ? c_removed : 0, from, 0,
                                    joins ? last.joinsAfter : LongTextJoinsAt(position),
                                    LongTextJoinsAt(from)};
        edit(joins, false, [&] { cursor.deletePreviousChar(); });
        NoteLongChange(revision, from, position - from, 0, false);
        m_lastLongEdit = left;
        m_lastLongEdit.caret = cursor.position();
        m_lastLongEdit.revision = document()->revision();
        return true;
    }
    const QString typed = event->text();
    if (TypesLetter(event))
    {
        if (!cursor.hasSelection() && !overwriteMode() && JoinShortTyping(cursor, typed))
            return true;
        const bool plain = !cursor.hasSelection() && !overwriteMode();
        const bool overwrites = !cursor.hasSelection() && overwriteMode();
        const bool joins = plain && LongEditJoins(c_inserted, cursor);
        const int from = cursor.selectionStart();
        int removed = cursor.selectionEnd() - from;
        // Typed over a selection, a step whose Undo gives the selection back.
        std::optional<CUndoStep> overSelection;
        if (cursor.hasSelection())
            overSelection.emplace(*this, CUndoStep::EKind::Typing);
        edit(joins, true,
             [&]
             {
                 // Overwriting takes the character after the caret.
                 if (overwrites && position < end)
                 {
                     cursor.setPosition(step(true, false), keep);
                     removed = cursor.position() - position;
                 }
                 cursor.insertText(typed);
             });
        overSelection.reset();
        NoteLongChange(revision, from, removed, cursor.position() - from, joins);
        // Overwritten, a character taken away and one put in: a letter typed next begins anew.
        const bool overwrote = overwrites && removed > 0;
        m_lastLongEdit = {overwrote ? 0 : c_inserted, cursor.position(), document()->revision()};
        return true;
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
    TakeUndoneLongEdit();
    QTextCursor cursor = textCursor();
    const SLongLineEdit last = m_lastLongEdit;
    if (!LongEditJoins(c_removed, cursor) || !(backspace ? last.joinsBefore : last.joinsAfter) ||
        (backspace ? cursor.atBlockStart() : cursor.atBlockEnd()))
        return false;
    const int revision = document()->revision();
    const int depth = document()->availableUndoSteps();
    const int position = cursor.position();
    // The characters the text view would take: one before the caret, a pair of UTF-16 units
    // whole; a letter with its accents after it.
    QTextCursor taken = cursor;
    if (backspace)
        taken.setPosition(CharacterBefore(document(), position, cursor.block().position()));
    else
        taken.movePosition(QTextCursor::NextCharacter);
    const int from = std::min(position, taken.position());
    const int until = std::max(position, taken.position());
    const bool afterJoins = backspace ? last.joinsAfter : LongTextJoinsAt(until);
    const bool beforeJoins = backspace ? LongTextJoinsAt(from) : last.joinsBefore;
    cursor.joinPreviousEditBlock();
    if (backspace)
        cursor.deletePreviousChar();
    else
        cursor.deleteChar();
    cursor.endEditBlock();
    NoteLongChange(revision, from, until - from, 0, false);
    m_lastLongEdit = {c_removed, cursor.position(), document()->revision(), afterJoins, beforeJoins};
    NoteLongStepLeft(depth);
    setTextCursor(cursor);
    return true;
}
