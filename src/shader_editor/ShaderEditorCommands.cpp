// The shader editor's commands on the current panel, the typing timer, the
// cursor-word and bracket highlights and its side of the find dialog.
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorTabWidget.h"

#include <QRegExp>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace
{
constexpr int c_cursorMatchDelayMs = 100;
constexpr int c_typingDelayMs = 500;

const Settings::SEditor& EditorSettings()
{
    return CShaderEditController::GetController()->EditorSettings();
}

QTextCharFormat BraceFormat()
{
    QTextCharFormat format;
    format.setForeground(QBrush(QColor(255, 0, 0)));
    format.setFontWeight(87);
    format.setFontUnderline(true);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    return format;
}

QChar CharAt(const QTextDocument* document, int position)
{
    return document->characterAt(position);
}
} // namespace

void CShaderEditor::OnUndo()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->undo();
}

void CShaderEditor::OnRedo()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->redo();
}

void CShaderEditor::OnCut()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->cut();
}

void CShaderEditor::OnCopy()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->copy();
}

void CShaderEditor::OnPaste()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->paste();
}

void CShaderEditor::OnDelete()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
    {
        QTextCursor cursor = panel->textCursor();
        cursor.removeSelectedText();
    }
}

void CShaderEditor::OnSelectAll()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
    {
        QTextCursor cursor = panel->textCursor();
        cursor.select(QTextCursor::Document);
        panel->setTextCursor(cursor);
    }
}

void CShaderEditor::OnCommentSelection()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    QTextCursor cursor = panel->textCursor();
    if (cursor.selectionStart() == cursor.selectionEnd())
        return;
    const int start = std::min(cursor.anchor(), cursor.position());
    const int end = std::max(cursor.anchor(), cursor.position());
    QTextDocument* document = panel->document();

    QTextCursor edit(document);
    edit.beginEditBlock();
    if (document->findBlock(start) == document->findBlock(end))
    {
        edit.setPosition(start);
        edit.insertText(QStringLiteral("/*"));
        edit.setPosition(end + 2);
        edit.insertText(QStringLiteral("*/"));
    }
    else
    {
        edit.setPosition(start);
        edit.movePosition(QTextCursor::StartOfBlock);
        int inserted = 0;
        while (true)
        {
            edit.insertText(QStringLiteral("//"));
            ++inserted;
            if (!edit.movePosition(QTextCursor::NextBlock))
                break;
            if (edit.position() >= end + 2 * inserted)
                break;
        }
    }
    edit.endEditBlock();
}

void CShaderEditor::OnUncommentSelection()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    QTextCursor cursor = panel->textCursor();
    if (cursor.selectionStart() == cursor.selectionEnd())
        return;
    const int start = std::min(cursor.anchor(), cursor.position());
    int end = std::max(cursor.anchor(), cursor.position());
    QTextDocument* document = panel->document();

    auto removeAt = [document](int position)
    {
        QTextCursor remove(document);
        remove.setPosition(position);
        remove.setPosition(position + 2, QTextCursor::KeepAnchor);
        remove.removeSelectedText();
    };
    auto isPair = [document](int position, QChar first, QChar second) {
        return position >= 0 && CharAt(document, position) == first &&
               CharAt(document, position + 1) == second;
    };

    QTextCursor edit(document);
    edit.beginEditBlock();
    if (document->findBlock(start) == document->findBlock(end))
    {
        if (isPair(start, QLatin1Char('/'), QLatin1Char('*')) &&
            isPair(end - 2, QLatin1Char('*'), QLatin1Char('/')) && end - start >= 4)
        {
            removeAt(start);
            removeAt(end - 4);
        }
        else if (isPair(start - 2, QLatin1Char('/'), QLatin1Char('*')) &&
                 isPair(end, QLatin1Char('*'), QLatin1Char('/')))
        {
            removeAt(start - 2);
            removeAt(end - 2);
        }
    }
    else
    {
        edit.setPosition(start);
        edit.movePosition(QTextCursor::StartOfBlock);
        while (true)
        {
            if (edit.block().text().startsWith(QLatin1String("//")))
            {
                removeAt(edit.position());
                end -= 2;
            }
            if (!edit.movePosition(QTextCursor::NextBlock))
                break;
            if (edit.position() >= end)
                break;
        }
    }
    edit.endEditBlock();
}

void CShaderEditor::onPanelContentsChanged(int pos, int deleted, int added)
{
    Q_UNUSED(pos);
    Q_UNUSED(deleted);
    Q_UNUSED(added);
    // The compile is for the panel edited, not for whichever tab is current
    // when the timer fires.
    CShaderEditPanel* panel = sender() ? PanelOfDocument(sender()) : CurrentEditPanel();
    if (panel)
    {
        m_typedPanels.removeAll(panel);
        m_typedPanels.append(panel);
    }
    if (m_pTypingTimer)
        m_pTypingTimer->start(c_typingDelayMs);
}

void CShaderEditor::onTypingTimerTimeout()
{
    const QList<QPointer<CShaderEditPanel>> typed = std::exchange(m_typedPanels, {});
    for (const QPointer<CShaderEditPanel>& panel : typed)
    {
        // A panel whose tab has closed asks for nothing.
        if (panel && (panel == m_pSinglePanel || TabOfPanel(panel) >= 0))
            panel->requestRecompile();
    }
}

void CShaderEditor::OnPanelCursorPositionChanged()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    const QTextCursor cursor = panel->textCursor();
    emit LineChanged(cursor.blockNumber() + 1);
    emit ColChanged(cursor.columnNumber() + 1);
    if (m_pCursorMatchTimer->isActive())
        m_pCursorMatchTimer->stop();
    if (EditorSettings().PerformCursorMatch)
        m_pCursorMatchTimer->start(c_cursorMatchDelayMs);
}

void CShaderEditor::OnPanelCursorPositionChanged(const QTextCursor& cursor)
{
    // The document tells of every cursor an edit moved, the highlights' and other tabs' among
    // them: only the current tab's caret is the position the user is at.
    const CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel || !cursor.isCopyOf(panel->textCursor()))
        return;
    emit LineChanged(cursor.blockNumber() + 1);
    emit ColChanged(cursor.columnNumber() + 1);
}

QTextCharFormat CShaderEditor::CursorMatchFormat() const
{
    QTextCharFormat format;
    format.setBackground(QBrush(EditorSettings().CursorMatchColour));
    return format;
}

void CShaderEditor::OnHighlightCursorMatches()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    QTextCursor cursor = panel->textCursor();
    if (cursor.hasSelection())
        return;
    const int position = cursor.position();
    cursor.movePosition(QTextCursor::StartOfWord);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    if (cursor.selectionEnd() < position)
    {
        ClearCursorMatch();
        return;
    }
    const QString word = cursor.selectedText();
    if (QRegExp(QStringLiteral("[a-zA-Z_]+"), Qt::CaseSensitive).indexIn(word) < 0)
    {
        ClearCursorMatch();
        return;
    }
    QList<QTextEdit::ExtraSelection> matches;
    const QTextCharFormat format = CursorMatchFormat();
    QTextDocument* document = panel->document();
    QTextCursor match =
        document->find(word, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
    while (!match.isNull())
    {
        QTextEdit::ExtraSelection selection;
        selection.cursor = match;
        selection.format = format;
        matches.append(selection);
        match =
            document->find(word, match, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
    }
    panel->SetExtraSelection(CShaderEditPanel::CursorMatch, matches);
}

void CShaderEditor::ClearCursorMatch()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->SetExtraSelection(CShaderEditPanel::CursorMatch, {});
}

void CShaderEditor::ClearBraceMatch()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->SetExtraSelection(CShaderEditPanel::BraceMatch, {});
}

void CShaderEditor::OnHighlightMatchingBraces()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    QTextCursor cursor = panel->textCursor();
    if (cursor.hasSelection())
    {
        ClearBraceMatch();
        return;
    }
    static const QString c_open = QStringLiteral("{[(");
    static const QString c_close = QStringLiteral("}])");
    QTextDocument* document = panel->document();
    const int position = cursor.position();
    const QChar c = document->characterAt(position);
    const int openIndex = c_open.indexOf(c);
    const int closeIndex = c_close.indexOf(c);
    if (c.isNull() || (openIndex < 0 && closeIndex < 0))
    {
        ClearBraceMatch();
        return;
    }
    const QTextCharFormat format = BraceFormat();
    QList<QTextEdit::ExtraSelection> braces;
    QTextEdit::ExtraSelection bracket;
    bracket.cursor = QTextCursor(document);
    bracket.cursor.setPosition(position);
    bracket.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    bracket.format = format;
    braces.append(bracket);

    QTextCursor partner;
    if (openIndex >= 0)
    {
        partner = document->find(QString(c_close.at(openIndex)), position + 1);
    }
    else
    {
        QTextCursor from(document);
        from.setPosition(position);
        partner = document->find(QString(c_open.at(closeIndex)), from, QTextDocument::FindBackward);
    }
    if (!partner.isNull())
    {
        QTextEdit::ExtraSelection other;
        other.cursor = partner;
        other.format = format;
        braces.append(other);
    }
    panel->SetExtraSelection(CShaderEditPanel::BraceMatch, braces);
}

void CShaderEditor::OnEditorSettingsChanged(const Settings::SEditor& settings)
{
    if (!settings.PerformCursorMatch)
        ClearCursorMatch();
    if (!settings.HighlightFindResults)
        ClearExtraSelection();
}

void CShaderEditor::OnToggleOverwriteMode()
{
    m_bOverwrite = !m_bOverwrite;
    emit EnableOverwrite(m_bOverwrite);
    emit OverwriteModeChanged(m_bOverwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
}

void CShaderEditor::ZoomCurrentPanel(int step)
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->ZoomContents(step > 0 ? CShaderEditPanel::ZoomIn : CShaderEditPanel::ZoomOut);
}

void CShaderEditor::OnZoomPanelIn()
{
    ZoomCurrentPanel(1);
}

void CShaderEditor::OnZoomPanelOut()
{
    ZoomCurrentPanel(-1);
}

void CShaderEditor::OnJumpToLine(int iLine, int iCol)
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
    {
        panel->SetCursorToLine(iLine, iCol);
        panel->setFocus();
    }
}

void CShaderEditor::onJumpToTab(int index, int line, int column)
{
    if (m_pTabWidget)
        m_pTabWidget->setCurrentIndex(index);
    else
        OnPanelChanged(0);
    if (CShaderEditPanel* panel = CurrentEditPanel())
    {
        panel->SetCursorToLine(line + 1, column - 1);
        panel->setFocus();
    }
}

QList<CShaderEditor::TabFindAllResults> CShaderEditor::findInAllTabs(const QString& text,
                                                                     const std::bitset<9>& options)
{
    QList<TabFindAllResults> results;
    for (int i = 0; i < TabCount(); ++i)
    {
        CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i));
        if (!panel)
            continue;
        TabFindAllResults result;
        result.tabIndex = i;
        result.name = panel->GetFileName().isEmpty() ? m_pTabWidget->tabText(i) : panel->GetFileName();
        result.selections = panel->findAll(text, options);
        // Switched off, find results show in no tab, as for the dialog's own search.
        if (EditorSettings().HighlightFindResults)
            panel->SetExtraSelection(CShaderEditPanel::FindResults, result.selections);
        results.append(result);
    }
    return results;
}

void CShaderEditor::ServeFindDialog(CFindReplaceDialog& dialog)
{
    dialog.SetDelegate(this);
    connect(&dialog, &CFindReplaceDialog::findAll, this,
            [this, &dialog](const QString& text, const FindOptFlags& options)
            {
                int count = 0;
                for (const TabFindAllResults& tab : findInAllTabs(text, options))
                    count += tab.selections.size();
                dialog.OnFindMatches(count);
            });
    connect(&dialog, &CFindReplaceDialog::Closed, this, &CShaderEditor::onFindReplaceDialogClosed);
}

void CShaderEditor::onFindReplaceDialogClosed()
{
    for (int i = 0; i < TabCount(); ++i)
    {
        if (CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i)))
            panel->SetExtraSelection(CShaderEditPanel::FindResults, {});
    }
}

void CShaderEditor::SetExtraSelection(const QList<QTextEdit::ExtraSelection>& list)
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (panel && EditorSettings().HighlightFindResults)
        panel->SetExtraSelection(CShaderEditPanel::FindResults, list);
}

void CShaderEditor::ClearExtraSelection()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->SetExtraSelection(CShaderEditPanel::FindResults, {});
}

QPlainTextEdit* CShaderEditor::RequestTarget()
{
    return CurrentEditPanel();
}

QTextCharFormat CShaderEditor::RequestResultFormat()
{
    QTextCharFormat format;
    format.setBackground(QBrush(EditorSettings().FindResultColour));
    return format;
}

QString CShaderEditor::InitialQuery()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel || !panel->textCursor().hasSelection())
        return QString();
    return panel->textCursor().selectedText();
}

bool CShaderEditor::CanReplace()
{
    return true;
}

void CShaderEditor::ProcessText(const QString& text)
{
    Q_UNUSED(text);
}
