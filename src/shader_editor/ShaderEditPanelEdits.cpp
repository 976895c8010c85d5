// The panel's indentation and its edits made as one step: Tab and Shift+Tab over lines, the
// blanks a Tab types, the lead a broken line takes, and the replacements of text and lines.
#include "shader_editor/ShaderEditPanel.h"

#include "shader_editor/ShaderEditController.h"
#include "shader_editor/UndoStep.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace
{
// The blanks that take a column to its next tab stop. A tab size of 0 gives none rather than
// dividing by it.
int BlanksToTabStop(int column, int tabSize)
{
    return tabSize > 0 ? tabSize - (column % tabSize) : 0;
}

// The column a position of the line shows at: a tab before it reaches its tab stop.
int ShownColumn(const QString& line, int position, int tabSize)
{
    int column = 0;
    for (int i = 0; i < position && i < line.size(); ++i)
        column += line.at(i) == QLatin1Char('\t') ? BlanksToTabStop(column, tabSize) : 1;
    return column;
}
} // namespace

void CShaderEditPanel::ReplaceContent(const char* text)
{
    CUndoStep step(*this);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QString::fromUtf8(text ? text : ""));
}

void CShaderEditPanel::ReplaceContent(const QString& text, int start, int end)
{
    const int last = document()->characterCount() - 1;
    if (end < 0 || end > last)
        end = last;
    start = std::max(0, std::min(start, end));
    CUndoStep step(*this);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void CShaderEditPanel::ReplaceLines(const QString& text, int first, int last, bool reindent)
{
    CUndoStep step(*this);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, first);
    cursor.movePosition(QTextCursor::NextWord);
    const int wordStart = cursor.position();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    const QString lead = cursor.selectedText();

    cursor.setPosition(wordStart);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, last - first);
    cursor.insertText(text);

    if (reindent)
    {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, first + 1);
        const int stop = first + text.count(QLatin1Char('\n'));
        while (cursor.blockNumber() < stop && !cursor.atEnd())
        {
            cursor.insertText(lead);
            if (!cursor.movePosition(QTextCursor::NextBlock))
                break;
        }
    }
}

void CShaderEditPanel::indentSelection(int direction)
{
    QTextCursor selection = textCursor();
    if (!selection.hasSelection())
        return;
    const Settings::SEditor& settings = CShaderEditController::GetController()->EditorSettings();
    const int tabSize = settings.TabSize;
    const bool spaces = settings.TreatTabAsSpace;

    int end = std::max(selection.anchor(), selection.position());
    const int start = std::min(selection.anchor(), selection.position());
    CUndoStep step(*this);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.movePosition(QTextCursor::StartOfBlock);
    while (cursor.position() < end)
    {
        if (direction > 0)
        {
            if (spaces)
            {
                const int count = BlanksToTabStop(cursor.positionInBlock(), tabSize);
                cursor.insertText(QString(count, QLatin1Char(' ')));
                end += count;
            }
            else
            {
                cursor.insertText(QStringLiteral("\t"));
                end += 1;
            }
        }
        else
        {
            const QString line = cursor.block().text();
            int removed = 0;
            if (spaces)
            {
                while (removed < tabSize && removed < line.size() && line.at(removed).isSpace())
                    ++removed;
            }
            if (removed < line.size() && line.at(removed) == QLatin1Char('\t'))
                ++removed;
            if (removed > 0)
            {
                cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, removed);
                cursor.removeSelectedText();
                end -= removed;
            }
        }
        cursor.movePosition(QTextCursor::StartOfBlock);
        if (!cursor.movePosition(QTextCursor::NextBlock))
            break;
    }
}

void CShaderEditPanel::OnTextChanged(int position, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    // Only a line the user breaks is indented like the one before: a break put back by Undo, or
    // pasted, is the text as it was or as it came, whichever key ran the command.
    if (!m_bBreakKeyTyped || charsAdded <= 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(std::min(position, document()->characterCount() - 1));
    if (cursor.atBlockEnd())
        m_brokenLineAt = position;
}

void CShaderEditPanel::IndentBrokenLine(int position)
{
    const QTextBlock block = document()->findBlock(std::min(position, document()->characterCount() - 1));
    if (!block.isValid())
        return;
    // The lead is read character by character: a copy of the line would cost as much as the
    // line is long on every break typed in it.
    QString lead;
    const int end = block.position() + block.length() - 1;
    for (int at = block.position(); at < end; ++at)
    {
        const QChar c = document()->characterAt(at);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            break;
        lead += c;
    }
    if (lead.isEmpty())
        return;
    // Text put in, as the letters the user types next: the document joins them to it, so one Undo
    // takes the lead with them, as it takes any text put in with the letters typed after it.
    CUndoStep step(*this, CUndoStep::EKind::Typing);
    QTextCursor insert = textCursor();
    for (const QChar c : lead)
        insert.insertText(QString(c));
    step.Close();
    setTextCursor(insert);
    // In a long line too (whose letters go in edit blocks of their own): the kind of an edit that
    // ends in text put in before the caret, which a letter typed there joins.
    m_lastLongEdit = {1, insert.position(), document()->revision()};
}

bool CShaderEditPanel::InsertTabAsBlanks()
{
    const Settings::SEditor& settings = CShaderEditController::GetController()->EditorSettings();
    if (!settings.TreatTabAsSpace || isReadOnly())
        return false;
    const QTextCursor cursor = textCursor();
    const int column = ShownColumn(cursor.block().text(), cursor.positionInBlock(), settings.TabSize);
    const int count = BlanksToTabStop(column, settings.TabSize);
    // One insertion: one undo step takes the whole indent back.
    if (count > 0)
        insertPlainText(QString(count, QLatin1Char(' ')));
    return true;
}

void CShaderEditPanel::CutEdit()
{
    if (isReadOnly() || !textCursor().hasSelection())
        return;
    const int revision = document()->revision();
    const int from = textCursor().selectionStart();
    const int removed = textCursor().selectionEnd() - from;
    {
        CUndoStep step(*this);
        cut();
    }
    NoteLongChange(revision, from, removed, 0, false);
    m_lastLongEdit = SLongLineEdit();
    ensureCursorVisible();
    KeepLongCaretInView();
}

void CShaderEditPanel::DeleteEdit()
{
    if (isReadOnly() || !textCursor().hasSelection())
        return;
    const int revision = document()->revision();
    const int from = textCursor().selectionStart();
    const int removed = textCursor().selectionEnd() - from;
    {
        CUndoStep step(*this);
        QTextCursor cursor = textCursor();
        cursor.removeSelectedText();
    }
    NoteLongChange(revision, from, removed, 0, false);
    m_lastLongEdit = SLongLineEdit();
    ensureCursorVisible();
    KeepLongCaretInView();
}
