// The shader editor's commands on the current panel, the typing timer, the
// cursor-word and bracket highlights and its side of the find dialog.
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/LongLineLayout.h"
#include "shader_editor/ShaderEditorTabWidget.h"
#include "shader_editor/SlicedMatchSearch.h"
#include "shader_editor/UndoStep.h"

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
        panel->UndoEdit();
}

void CShaderEditor::OnRedo()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->RedoEdit();
}

void CShaderEditor::OnCut()
{
    if (CShaderEditPanel* panel = CurrentEditPanel())
        panel->CutEdit();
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
        panel->DeleteEdit();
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
    const int anchor = cursor.anchor();
    const int caret = cursor.position();
    const int start = std::min(anchor, caret);
    const int end = std::max(anchor, caret);
    QTextDocument* document = panel->document();

    CUndoStep step(*panel);
    QTextCursor edit(document);
    const bool oneLine = document->findBlock(start) == document->findBlock(end);
    if (oneLine)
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
    step.Close();
    if (oneLine)
    {
        // The selection's end stood where "*/" went in and was pushed past it: the selection is
        // put back over the text selected, the way the user made it, which Uncomment takes back.
        QTextCursor selected = panel->textCursor();
        selected.setPosition(anchor + 2);
        selected.setPosition(caret + 2, QTextCursor::KeepAnchor);
        panel->setTextCursor(selected);
    }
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

    CUndoStep step(*panel);
    QTextCursor edit(document);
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

bool CShaderEditor::TypingCompileDue() const
{
    return m_pTypingTimer && m_pTypingTimer->isActive();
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

// A tab compiling its text now (a save that names it, an effect compiled again because a file
// it reads changed) compiles what was typed in it so far: the typing delay's compile would ask
// the compiler the same question again, and take the marks away until it answered.
void CShaderEditor::DropTypingCompile(CShaderEditPanel* panel)
{
    if (!m_typedPanels.removeAll(panel))
        return;
    if (m_typedPanels.isEmpty() && m_pTypingTimer)
        m_pTypingTimer->stop();
}

void CShaderEditor::OnPanelCursorPositionChanged()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    // A caret moved in a tab behind the one in front (an edit of its text) is not the user's:
    // the word matched when the timer fires would be that of the tab in front.
    if (sender() && sender() != panel)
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

CSlicedMatchSearch& CShaderEditor::CaretWordSearch()
{
    if (!m_pCaretWordSearch)
    {
        m_pCaretWordSearch = new CSlicedMatchSearch(
            [](QPlainTextEdit& editor, const QList<QTextEdit::ExtraSelection>& highlights) {
                static_cast<CShaderEditPanel&>(editor).SetExtraSelection(CShaderEditPanel::CursorMatch,
                                                                         highlights);
            },
            this);
        m_pCaretWordSearch->SetShowing([] { return EditorSettings().PerformCursorMatch; });
    }
    return *m_pCaretWordSearch;
}

void CShaderEditor::SetCaretWordSliceBudget(qint64 nanoseconds, std::function<qint64()> clock)
{
    CaretWordSearch().SetSliceBudget(nanoseconds, std::move(clock));
}

bool CShaderEditor::IsMatchingCaretWord() const
{
    return m_pCursorMatchTimer->isActive() || (m_pCaretWordSearch && m_pCaretWordSearch->IsSearching());
}

int CShaderEditor::CaretWordMatches() const
{
    return m_pCaretWordSearch && m_pCaretWordSearch->IsActive() ? m_pCaretWordSearch->Count() : 0;
}

void CShaderEditor::OnHighlightCursorMatches()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!panel)
        return;
    QTextCursor cursor = panel->textCursor();
    if (cursor.hasSelection())
        return;
    // Finding the word's ends in a long line would lay the whole line out; such a line marks
    // no word (the tab says so).
    if (CLongLineLayout::IsLong(cursor.block()))
    {
        ClearCursorMatch();
        return;
    }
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
    // The same word in the same text keeps the matches found (an edit of the text searches it
    // again by itself): a caret going from one of them to the next searches nothing.
    CSlicedMatchSearch& search = CaretWordSearch();
    const QTextCharFormat format = CursorMatchFormat();
    if (search.IsActive() && search.Text() == word && search.Format() == format &&
        search.Editors() == QList<QPlainTextEdit*>{panel})
        return;
    // Found in slices between events, and only those in view highlighted: a common word has a
    // match on most lines of a long text.
    search.Start({panel}, word, FindOptFlags(eFindTextual | eFindMatchCase | eFindWholeWord), format);
}

void CShaderEditor::ClearCursorMatch()
{
    if (m_pCaretWordSearch)
        m_pCaretWordSearch->Stop();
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
    // Find All's search lives as long as the dialog. Every tab is searched in slices between
    // events, so a key typed in the find field shows at once whatever the tabs hold.
    auto* search = new CSlicedMatchSearch(
        [](QPlainTextEdit& editor, const QList<QTextEdit::ExtraSelection>& highlights) {
            static_cast<CShaderEditPanel&>(editor).SetExtraSelection(CShaderEditPanel::FindResults,
                                                                     highlights);
        },
        &dialog);
    // Switched off, find results show in no tab, as for the dialog's own search.
    search->SetShowing([] { return EditorSettings().HighlightFindResults; });
    m_pFindAllSearch = search;
    connect(&dialog, &CFindReplaceDialog::findAll, search,
            [this, search, &dialog](const QString& text, const FindOptFlags& options)
            {
                search->SetSliceBudget(dialog.SliceBudget(), [&dialog] { return dialog.Now(); });
                QList<QPlainTextEdit*> editors;
                for (const QPointer<CShaderEditPanel>& panel : TabPanels())
                    editors.append(panel);
                search->Start(editors, text, options, RequestResultFormat());
            });
    connect(search, &CSlicedMatchSearch::Counted, &dialog,
            [&dialog](int count, bool whole)
            {
                if (whole)
                    dialog.OnFindMatches(count);
                else
                    dialog.OnFindMatchesSoFar(count);
            });
    connect(&dialog, &CFindReplaceDialog::Closed, search, &CSlicedMatchSearch::Stop);
    connect(&dialog, &CFindReplaceDialog::Closed, this, &CShaderEditor::onFindReplaceDialogClosed);
    // The dialog acts on the tab in front: its count is of that tab's text, not of one behind.
    connect(this, &CShaderEditor::sig_selectedTabChanged, &dialog, &CFindReplaceDialog::OnTargetChanged);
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

void CShaderEditor::SetExtraSelectionOf(QPlainTextEdit& target, const QList<QTextEdit::ExtraSelection>& list)
{
    // The highlights are cursors of that panel's document: shown in another tab they would
    // stand on text that is none of theirs.
    auto* panel = qobject_cast<CShaderEditPanel*>(&target);
    if (!panel || (panel != m_pSinglePanel && TabOfPanel(panel) < 0))
        return;
    if (list.isEmpty() || EditorSettings().HighlightFindResults)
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
