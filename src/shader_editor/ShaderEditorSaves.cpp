// The tabbed shader editor's saves and closes. Each command holds the tab it acts on by its
// panel, never by its place in the bar: a save can close another tab (the one that held the
// file it wrote), and a question's event loop can move or close tabs, so a place taken before
// either would name another tab afterwards.
#include "gui_common/KernelPath.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderEditorTabWidget.h"
#include "shader_editor/ShaderFileWriter.h"
#include "shader_editor/ShaderHighlighter.h"
#include "toolkit/MOXTRegularFile.h"

#include <QDir>
#include <QPair>
#include <QTimer>

namespace
{
constexpr int c_buttonSave = 0x800;
constexpr int c_buttonCancel = 0x400000;

const char c_fileModifiedBeforeSave[] =
    "This file has been modified outside of Quillwork.\n\nDo you want to save and lose the changes "
    "made outside?";
const char c_fileDeletedBeforeSave[] =
    "This file has been deleted outside of Quillwork.\n\nDo you want to save it again?";
const char c_notUtf8BeforeSave[] =
    "This file is not UTF-8, and some of its characters cannot be written in its own encoding.\n\nDo "
    "you want to save it as UTF-8?";
} // namespace

CShaderEditPanel* CShaderEditor::PanelAt(int index) const
{
    if (!m_pTabWidget || index < 0)
        return nullptr;
    return PanelOfPage(m_pTabWidget->widget(index));
}

QList<QPointer<CShaderEditPanel>> CShaderEditor::TabPanels() const
{
    QList<QPointer<CShaderEditPanel>> panels;
    for (int i = 0; i < TabCount(); ++i)
    {
        if (CShaderEditPanel* panel = PanelAt(i))
            panels.append(panel);
    }
    return panels;
}

int CShaderEditor::TabOfFile(const QString& path) const
{
    const QList<CShaderEditPanel*> holders = TabsOfFile(path, nullptr);
    return holders.isEmpty() ? -1 : TabOfPanel(holders.first());
}

QList<CShaderEditPanel*> CShaderEditor::TabsOfFile(const QString& path, const CShaderEditPanel* except) const
{
    QList<CShaderEditPanel*> holders;
    if (!m_pTabWidget || path.isEmpty())
        return holders;
    // Each path is asked of the kernel once for this question, and nothing is kept for the
    // next: a file a save replaced (a new inode) or removed and made again is what is there now.
    const QString nativePath = QDir::toNativeSeparators(KernelPath(path));
    const SMOXTFileIdentity file = FileIdentity(nativePath);
    for (int i = 0; i < TabCount(); ++i)
    {
        CShaderEditPanel* panel = PanelAt(i);
        // An untitled tab is no file.
        if (!panel || panel == except || panel->GetFileName().isEmpty())
            continue;
        if (panel->GetFileName() == nativePath || MOXTSameFile(FileIdentity(panel->GetFileName()), file))
            holders.append(panel);
    }
    return holders;
}

void CShaderEditor::ShowTab(const CShaderEditPanel* panel)
{
    // A question is answered about the text in front of the user: asked about a tab behind
    // another, Save or Discard would be chosen for the wrong file.
    const int index = TabOfPanel(panel);
    if (index >= 0 && index != m_pTabWidget->currentIndex())
        m_pTabWidget->setCurrentIndex(index);
}

QString CShaderEditor::NameInQuestion(const CShaderEditPanel* panel) const
{
    if (!panel->GetFileName().isEmpty())
        return panel->GetFileName();
    // An untitled tab is known only by its title.
    const int index = TabOfPanel(panel);
    return index >= 0 ? TitleWithoutMark(m_pTabWidget->tabText(index)) : QString();
}

bool CShaderEditor::AskBeforeSave(CShaderEditPanel* panel, const QString& path, const char* question)
{
    // Without a delegate nobody can be asked: the file stays as it is.
    if (!m_pDelegate)
        return false;
    // The tab comes forward for this question: its own reload question, which showing it would
    // ask, must not come first, and the outside change this question is about is then known.
    const QPointer<CShaderEditPanel> asked(panel);
    panel->HoldDiskCheck(true);
    ShowTab(panel);
    const int answer = m_pDelegate->DoSaveQuestion(path, QString::fromUtf8(question));
    if (!asked)
        return false;
    panel->HoldDiskCheck(false, true);
    return answer == c_buttonSave;
}

CShaderEditor::EWrite CShaderEditor::WritePanel(CShaderEditPanel* panel, const QString& path, bool checkDisk)
{
    if (checkDisk)
    {
        // Another editor or a checkout may have written the file since the tab read it.
        const CShaderEditPanel::EFileOnDisk onDisk = panel->FileOnDisk();
        if (onDisk == CShaderEditPanel::FileModified && !AskBeforeSave(panel, path, c_fileModifiedBeforeSave))
            return EWrite::Declined;
        const QPointer<CShaderEditPanel> saving(panel);
        if (onDisk == CShaderEditPanel::FileRemoved && !AskBeforeSave(panel, path, c_fileDeletedBeforeSave))
        {
            // Not written again, the text is kept in the tab alone, as the tab's own question
            // keeps it: it shows the mark now and stays changed when a file of the name comes
            // back, which this answer has also taken the tab's own question about.
            if (saving && TabOfPanel(panel) >= 0)
            {
                panel->KeepAsChanged();
                OnPanelContentChanged(panel->document()->isModified(), panel);
            }
            return EWrite::Declined;
        }
    }
    QByteArray bytes;
    if (!panel->BytesToSave(false, bytes))
    {
        if (!AskBeforeSave(panel, path, c_notUtf8BeforeSave))
            return EWrite::Declined;
        panel->BytesToSave(true, bytes);
    }
    QString error;
    if (!ShaderFileWriter::WriteBytes(path, bytes, error))
    {
        if (m_pDelegate)
            m_pDelegate->SaveError(path, error);
        return EWrite::Failed;
    }
    panel->SetFileBytes(bytes);
    return EWrite::Written;
}

bool CShaderEditor::SaveTab(int index)
{
    return SavePanel(PanelAt(index));
}

bool CShaderEditor::SavePanel(CShaderEditPanel* panel)
{
    if (!panel)
        return true;
    if (panel->GetFileName().isEmpty())
        return SavePanelAs(panel);
    // A tab without changes is not written: its file keeps its bytes, also
    // when something else has changed it since.
    if (!panel->HasChanges())
        return true;
    // A question answered No is no error, but nothing was saved: a caller that goes on to
    // read the file (a reload of the effects) must not take it for the tab's text.
    if (WritePanel(panel, panel->GetFileName(), true) != EWrite::Written)
        return false;
    panel->SetContentsSaved();
    OnPanelContentChanged(false, panel);
    return true;
}

bool CShaderEditor::SaveTabAs(int index)
{
    return SavePanelAs(PanelAt(index));
}

bool CShaderEditor::SavePanelAs(CShaderEditPanel* panel)
{
    if (!panel || TabOfPanel(panel) < 0)
        return true;
    QString suggested = panel->GetFileName();
    if (suggested.isEmpty())
        suggested = TitleWithoutMark(m_pTabWidget->tabText(TabOfPanel(panel)));
    QString path;
    // Without a delegate there is no dialog to ask: as if it were cancelled. The name is chosen
    // for the text in front of the user, also when Save All reaches a tab behind another.
    if (!m_pDelegate)
        return true;
    const QPointer<CShaderEditPanel> saving(panel);
    ShowTab(panel);
    if (!m_pDelegate->DoFileSaveAs(path, suggested))
        return true;
    // Closed while the dialog stood, its text is nowhere to be written from.
    if (!saving || TabOfPanel(panel) < 0)
        return false;
    // Named as an open names it, so a later open of the file finds this tab.
    path = QDir::toNativeSeparators(KernelPath(path));
    // One file is one tab, also when a save names a file other tabs hold: two texts of one
    // file would each ask about, or save over, the other's. Those tabs, unchanged, hold only
    // the text this save replaces and go once it is written; unsaved changes in any of them
    // are kept by refusing the save.
    QList<QPointer<CShaderEditPanel>> holders;
    for (CShaderEditPanel* other : TabsOfFile(path, panel))
    {
        if (other->HasChanges())
        {
            m_pDelegate->SaveError(path,
                                   QStringLiteral("The file is open in another tab with unsaved changes. "
                                                  "Save or close that tab first."));
            return false;
        }
        holders.append(other);
    }
    if (WritePanel(panel, path, false) != EWrite::Written)
        return false;
    panel->SetContentsSaved();
    panel->SetFileName(path);
    // Named now, the tab is a file as an opened one is: it compiles as the kind its name says,
    // reading the names it holds from its folder, and at once, not only at the next key. Once
    // the save's step is over: the close question that saved it may still close it.
    panel->m_bCompileEnabled = true;
    QTimer::singleShot(0, panel,
                       [this, panel]
                       {
                           if (TabOfPanel(panel) >= 0)
                               panel->requestRecompile();
                       });
    for (const QPointer<CShaderEditPanel>& other : holders)
    {
        if (other)
            ClosePanel(other, true);
    }
    return true;
}

bool CShaderEditor::OnSaveCurrentTab()
{
    return m_pTabWidget ? SavePanel(CurrentEditPanel()) : true;
}

bool CShaderEditor::OnSaveCurrentTabAs()
{
    return m_pTabWidget ? SavePanelAs(CurrentEditPanel()) : true;
}

bool CShaderEditor::OnSaveAllTabs()
{
    // The tabs as they stand when the command starts, held by their panels: a save may close a
    // tab that held the file it wrote, which moves every tab after it.
    QList<QPair<QPointer<CShaderEditPanel>, bool>> tabs;
    for (const QPointer<CShaderEditPanel>& panel : TabPanels())
        tabs.append({panel, panel->HasChanges()});
    bool ok = true;
    for (const auto& [panel, changed] : tabs)
    {
        // This runs on every reload of the effects: a tab the user has not
        // changed, untitled or not, is left alone.
        if (!changed)
            continue;
        // Gone meanwhile (a changed tab is closed only by the user's answer to a question that
        // stood meanwhile): its text is in no file.
        if (!panel || TabOfPanel(panel) < 0)
        {
            ok = false;
            continue;
        }
        // An untitled tab whose file dialog was cancelled is no error to SavePanel, but its text
        // is in no file: a caller that goes on to read the files must not take it as saved.
        const bool saved = SavePanel(panel) && panel && !panel->HasChanges();
        ok = saved && ok;
    }
    return ok;
}

bool CShaderEditor::OnCloseTabRequest(int index)
{
    return OnCloseTabRequest(index, false);
}

bool CShaderEditor::OnCloseTabRequest(int index, bool force)
{
    return ClosePanel(PanelAt(index), force);
}

bool CShaderEditor::ClosePanel(CShaderEditPanel* panel, bool force)
{
    if (!m_pTabWidget || !panel || TabOfPanel(panel) < 0)
        return true;
    const QPointer<CShaderEditPanel> closing(panel);
    if (panel->HasChanges() && !force)
    {
        // Without a delegate nobody can be asked: the tab stays, as after Cancel.
        if (!m_pDelegate)
            return false;
        // Brought forward, the tab's own reload question waits until this one is answered.
        panel->HoldDiskCheck(true);
        ShowTab(panel);
        const int answer = m_pDelegate->DoModifiedDocumentRequest(NameInQuestion(panel), panel->IsWritable());
        // Closed by another road while the question stood: what was asked for has happened.
        if (!closing || TabOfPanel(panel) < 0)
            return true;
        panel->HoldDiskCheck(false);
        if (answer == c_buttonCancel)
            return false;
        if (answer == c_buttonSave)
        {
            // A save that failed or whose dialog was cancelled keeps the tab,
            // so the unsaved text is not lost.
            if (!SavePanel(panel) || !closing || panel->HasChanges())
                return false;
        }
    }
    // Found again now: the save may have closed other tabs before this one.
    const int index = TabOfPanel(panel);
    if (index < 0)
        return true;
    QWidget* page = m_pTabWidget->widget(index);
    m_typedPanels.removeAll(panel);
    emit sig_panelClosed(panel->GetIdentifier().GetHash());
    emit FileClosed(panel->GetFileName());
    m_pTabWidget->removeTab(index);
    // Shown no more, its text would go on being coloured in slices until it is freed.
    if (auto* highlighter = panel->document()->findChild<CShaderHighlighter*>())
        highlighter->DropPending();
    DisposeOfClosedPage(page);
    if (m_pTabWidget->count() == 0)
        emit StateChanged(1);
    return true;
}

void CShaderEditor::DisposeOfClosedPage(QWidget* page)
{
    // Freeing a large tab's text takes milliseconds: the pages of tabs closed together (Close
    // All, a scene's close, the window's) go one per turn of the event loop, so the window
    // paints and answers between them instead of waiting for all of them at once. The first
    // goes as a single closed tab always went.
    if (!m_pPageDisposal)
    {
        m_pPageDisposal = new QTimer(this);
        m_pPageDisposal->setSingleShot(true);
        m_pPageDisposal->setInterval(0);
        connect(m_pPageDisposal, &QTimer::timeout, this,
                [this]
                {
                    while (!m_closedPages.isEmpty())
                    {
                        const QPointer<QWidget> next = m_closedPages.takeFirst();
                        if (!next)
                            continue;
                        next->deleteLater();
                        m_pPageDisposal->start();
                        return;
                    }
                });
    }
    if (m_pPageDisposal->isActive() || !m_closedPages.isEmpty())
    {
        m_closedPages.append(page);
        return;
    }
    if (CShaderEditPanel* panel = PanelOfPage(page))
        panel->deleteLater();
    page->deleteLater();
    m_pPageDisposal->start();
}

bool CShaderEditor::OnCloseCurrentTab()
{
    if (!m_pTabWidget)
        return true;
    return ClosePanel(CurrentEditPanel(), false);
}

bool CShaderEditor::OnCloseTab()
{
    auto* panel = qobject_cast<CShaderEditPanel*>(sender());
    if (TabOfPanel(panel) < 0)
        return false;
    return ClosePanel(panel, true);
}

bool CShaderEditor::OnCloseAllTabs()
{
    return OnCloseAllTabs(true);
}

bool CShaderEditor::OnCloseAllTabs(bool prompt)
{
    while (TabCount() > 0)
    {
        // The first tab each time, held through its question and save: closing it may close
        // others too.
        const QPointer<CShaderEditPanel> first = PanelAt(0);
        if (!first || !ClosePanel(first, !prompt) || (first && TabOfPanel(first) >= 0))
            return false;
    }
    return true;
}
