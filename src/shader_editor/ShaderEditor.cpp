// The tabbed shader editor: construction, tabs, files and relaying panel state.
#include "shader_editor/ShaderEditor.h"
#include "gui_common/KernelPath.h"
#include "gui_common/RegularFileRead.h"

#include "shader_editor/ShaderEditComponentStrings.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/ShaderEditorTabBar.h"
#include "shader_editor/ShaderEditorTabWidget.h"
#include "shader_editor/ShaderFileWriter.h"
#include "toolkit/MOXTRegularFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegExp>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>

namespace
{
constexpr int c_buttonSave = 0x800;
constexpr int c_buttonCancel = 0x400000;
const char c_panelName[] = "EditPanel";

const char c_fileModifiedBeforeSave[] =
    "This file has been modified outside of Quillwork.\n\nDo you want to save and lose the changes "
    "made outside?";
const char c_fileDeletedBeforeSave[] =
    "This file has been deleted outside of Quillwork.\n\nDo you want to save it again?";
const char c_notUtf8BeforeSave[] =
    "This file is not UTF-8, and some of its characters cannot be written in its own encoding.\n\nDo "
    "you want to save it as UTF-8?";

QString NewFileText()
{
    return CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eNewFile);
}

QString WithoutModifiedMark(QString title)
{
    if (title.endsWith(QLatin1String(" *")))
        title.chop(2);
    return title;
}
} // namespace

QString CreateNewFileDuplication(int n)
{
    if (n < 1)
        return NewFileText();
    return QStringLiteral("%1 (%2)").arg(NewFileText()).arg(n);
}

int ExtractNewFileDuplication(const QString& title)
{
    QRegExp pattern(QStringLiteral(".*\\((\\d+)\\)"), Qt::CaseSensitive);
    if (pattern.indexIn(title) < 0)
        return 0;
    return pattern.cap(1).toInt();
}

void IShaderEditorDelegate::SaveError(const QString& file, const QString& reason)
{
    IOError(file, reason);
}

int IShaderEditorDelegate::DoSaveQuestion(const QString& file, const QString& question)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(file);
    box.setInformativeText(question);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec();
}

int IShaderEditorDelegate::AskAboutTab(const std::function<int()>& ask)
{
    return ask();
}

CShaderEditor::CShaderEditor(EPanelFormat format, IShaderEditorDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_pDelegate(delegate)
{
    if (format != SinglePanel)
    {
        CreateTabbedUI();
        ConnectTabbedUI();
        CreateUI();
        ConnectUI();
    }
    else
    {
        CreateSingleUI();
        CreateUI();
        ConnectUI();
        ConnectPanel(m_pSinglePanel);
    }
    m_pTypingTimer = new QTimer(this);
    m_pTypingTimer->setSingleShot(true);
    connect(m_pTypingTimer, &QTimer::timeout, this, &CShaderEditor::onTypingTimerTimeout);
    m_pTypingTimer->stop();
}

CShaderEditor::~CShaderEditor() = default;

void CShaderEditor::CreateTabbedUI()
{
    m_pTabWidget = new CShaderEditorTabWidget(this);
    m_pTabWidget->setDocumentMode(true);
    m_pTabWidget->setTabsClosable(true);
    m_pTabWidget->setUsesScrollButtons(true);
    m_pTabWidget->setMovable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTabWidget);
}

void CShaderEditor::ConnectTabbedUI()
{
    connect(m_pTabWidget, &QTabWidget::tabCloseRequested, this,
            qOverload<int>(&CShaderEditor::OnCloseTabRequest));
    connect(m_pTabWidget, &QTabWidget::currentChanged, this, &CShaderEditor::OnPanelChanged);
    connect(m_pTabWidget, &CShaderEditorTabWidget::TabBarDoubleClicked, this,
            &CShaderEditor::OnTabBarDoubleClicked);
}

void CShaderEditor::CreateSingleUI()
{
    m_pSinglePanel = new CShaderEditPanel(this, QString());
    m_pSinglePanel->SetContent("");
    m_pSinglePanel->setObjectName(QLatin1String(c_panelName));
    m_pSinglePanel->m_bCompileEnabled = true;
    OnPanelChanged(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pSinglePanel);
}

void CShaderEditor::CreateUI()
{
    setObjectName(QStringLiteral("ShaderEditor"));
    m_pCursorMatchTimer = new QTimer(this);
    m_pCursorMatchTimer->setSingleShot(true);
}

void CShaderEditor::ConnectUI()
{
    connect(CShaderEditController::GetController(), &CShaderEditController::EditorSettingsChanged, this,
            &CShaderEditor::OnEditorSettingsChanged);
    connect(m_pCursorMatchTimer, &QTimer::timeout, this, &CShaderEditor::OnHighlightCursorMatches);
    if (m_pTabWidget)
        connect(m_pTabWidget, &QTabWidget::currentChanged, this, &CShaderEditor::sig_selectedTabChanged);
}

void CShaderEditor::ConnectPanel(CShaderEditPanel* panel)
{
    connect(panel, &QPlainTextEdit::modificationChanged, this,
            qOverload<bool>(&CShaderEditor::OnPanelContentChanged));
    connect(panel, &CShaderEditPanel::SourceFileChanged, this, &CShaderEditor::OnPanelSourceFileChanged);
    connect(panel, &QPlainTextEdit::cursorPositionChanged, this,
            qOverload<>(&CShaderEditor::OnPanelCursorPositionChanged));
    connect(panel->document(), &QTextDocument::cursorPositionChanged, this,
            qOverload<const QTextCursor&>(&CShaderEditor::OnPanelCursorPositionChanged));
    connect(panel->document(), &QTextDocument::contentsChange, this, &CShaderEditor::onPanelContentsChanged);
    connect(panel, &CShaderEditPanel::RequestClose, this, &CShaderEditor::OnCloseTab);
    connect(panel, &QPlainTextEdit::redoAvailable, this, &CShaderEditor::RedoAvailable);
    connect(panel, &QPlainTextEdit::undoAvailable, this, &CShaderEditor::UndoAvailable);
    connect(panel, &QPlainTextEdit::copyAvailable, this, &CShaderEditor::SelectionAvailable);
    connect(panel, &CShaderEditPanel::sig_compileContents, this,
            &CShaderEditor::sig_panelRequestCompileContents);
    connect(this, &CShaderEditor::EnableOverwrite, panel, &CShaderEditPanel::OnEnableOverwrite);
    connect(panel, &CShaderEditPanel::ReloadFailed, this, &CShaderEditor::OnPanelReloadFailed);
    connect(panel, &CShaderEditPanel::DiskQuestionDue, this, [this, panel] { AskAboutDiskChange(panel); });
}

void CShaderEditor::AskAboutDiskChange(CShaderEditPanel* panel)
{
    // Reload or keep is decided about the text the tab shows: the host keeps it uncovered while
    // the panel asks.
    const QPointer<CShaderEditPanel> asking(panel);
    const auto ask = [asking]
    {
        if (asking)
            asking->CheckFileOnDisk();
        return 0;
    };
    if (m_pDelegate)
        m_pDelegate->AskAboutTab(ask);
    else
        ask();
}

CShaderEditPanel* CShaderEditor::PanelOfPage(QWidget* page)
{
    if (!page)
        return nullptr;
    return page->findChild<CShaderEditPanel*>(QLatin1String(c_panelName));
}

int CShaderEditor::TabOfPanel(const CShaderEditPanel* panel) const
{
    if (!m_pTabWidget || !panel || !panel->parentWidget())
        return -1;
    return m_pTabWidget->indexOf(panel->parentWidget());
}

CShaderEditPanel* CShaderEditor::PanelOfDocument(const QObject* document) const
{
    if (m_pSinglePanel)
        return m_pSinglePanel->document() == document ? m_pSinglePanel : nullptr;
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i));
        if (panel && panel->document() == document)
            return panel;
    }
    return nullptr;
}

int CShaderEditor::TabCount() const
{
    return m_pTabWidget ? m_pTabWidget->count() : 0;
}

CShaderEditPanel* CShaderEditor::CurrentEditPanel() const
{
    if (m_pSinglePanel)
        return m_pSinglePanel;
    return PanelOfPage(m_pTabWidget->currentWidget());
}

CShaderEditPanel* CShaderEditor::GetEditPanelAtIndex(int index) const
{
    if (m_pSinglePanel)
        return m_pSinglePanel;
    if (m_pTabWidget->currentIndex() < 0)
        return nullptr;
    return PanelOfPage(m_pTabWidget->widget(index));
}

int CShaderEditor::GetEditPanelIndex() const
{
    return m_pTabWidget ? m_pTabWidget->currentIndex() : 0;
}

QString CShaderEditor::GetEditPanelTextAtIndex(int index) const
{
    if (m_pSinglePanel)
        return m_pSinglePanel->toPlainText();
    return m_pTabWidget->tabText(index);
}

CDefinesOverrideDialogData* CShaderEditor::GetEditPanelDefineDataAtIndex(int index) const
{
    CShaderEditPanel* panel = GetEditPanelAtIndex(index);
    return panel ? &panel->m_defineOverrides : nullptr;
}

void CShaderEditor::ChangePanel(int index)
{
    if (m_pTabWidget)
        m_pTabWidget->setCurrentIndex(index);
    else
        OnPanelChanged(0);
}

void CShaderEditor::SetContent(const char* text, ESyntaxMode::Type mode, EAccessMode access)
{
    if (!m_pSinglePanel)
        return;
    m_pSinglePanel->SetContent(text);
    if (access == ReadOnly)
        m_pSinglePanel->setReadOnly(true);
    m_pSinglePanel->setSyntaxMode(mode);
}

void CShaderEditor::SetTabTitle(int index, const QString& name, bool readOnly, bool modified)
{
    if (!m_pTabWidget)
        return;
    QString title = name;
    if (readOnly)
        title +=
            QLatin1Char(' ') + CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eReadOnly);
    if (modified)
        title += QLatin1String(" *");
    m_pTabWidget->setTabText(index, title);
}

CShaderEditPanel* CShaderEditor::AddTab(const QString& title, const char* content, const QString& filePath)
{
    if (!content)
        return AddTab(title, QByteArray(), filePath);
    return AddTab(title, QByteArray(content), filePath);
}

CShaderEditPanel* CShaderEditor::AddTab(const QString& title, const QByteArray& content,
                                        const QString& filePath)
{
    return AddPanelTab(title, content, filePath, false);
}

CShaderEditPanel* CShaderEditor::AddPanelTab(const QString& title, const QByteArray& content,
                                             const QString& filePath, bool fromFile)
{
    if (!m_pTabWidget)
        return nullptr;
    const bool wasEmpty = m_pTabWidget->count() == 0;
    const int wasCurrent = m_pTabWidget->currentIndex();

    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new CShaderEditPanel(page, filePath);
    panel->setObjectName(QLatin1String(c_panelName));
    layout->addWidget(panel);

    ConnectPanel(panel);

    const int index = m_pTabWidget->addTab(page, title);
    m_pTabWidget->setTabToolTip(index, filePath);
    m_pTabWidget->setCurrentIndex(index);
    SetTabTitle(index, title, !panel->IsWritable(), panel->HasChanges());

    if (fromFile)
    {
        if (!panel->SetContentFromFile(content))
        {
            // The tab goes as it came, and the tab that was current is again: its file was never
            // opened, so it is not said closed.
            panel->deleteLater();
            m_pTabWidget->removeTab(index);
            page->deleteLater();
            m_pTabWidget->setCurrentIndex(wasCurrent);
            if (wasEmpty)
                emit StateChanged(1);
            return nullptr;
        }
        panel->SetCursorToStart();
    }
    else if (!content.isNull())
    {
        panel->SetContent(content);
        panel->SetCursorToStart();
    }
    panel->setFocus();
    if (wasEmpty)
        emit StateChanged(2);
    emit UndoAvailable(panel->document()->isUndoAvailable());
    emit RedoAvailable(panel->document()->isRedoAvailable());
    return panel;
}

void CShaderEditor::onNewFileWithPathtoTemplate(const QString& templatePath, const QString& extension)
{
    if (!m_pTabWidget)
        return;
    const QRegExp pattern(NewFileText() + QLatin1String(".*"), Qt::CaseSensitive);
    int n = 0;
    for (int i = 0; i < m_pTabWidget->count(); ++i)
    {
        const QString title = m_pTabWidget->tabText(i);
        if (pattern.indexIn(title) < 0)
            continue;
        const int m = ExtractNewFileDuplication(title);
        n = m >= 1 ? m + 1 : 1;
    }
    const QString title =
        (n < 1 ? NewFileText() : CreateNewFileDuplication(n)) + QLatin1Char('.') + extension;

    QByteArray content;
    if (!templatePath.isEmpty())
    {
        QFile file(templatePath);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        {
            QTextStream stream(&file);
            content = stream.readAll().toUtf8();
        }
    }
    CShaderEditPanel* panel = AddTab(title, content.isNull() ? QByteArray("") : content, QString());
    if (panel)
        panel->document()->setModified(true);
}

void CShaderEditor::OnTabBarDoubleClicked()
{
    onNewFileWithPathtoTemplate(QString(), QStringLiteral("txt"));
}

bool CShaderEditor::LoadShaderFromFile(const QString& path)
{
    return LoadShaderFromFile(path, nullptr, nullptr);
}

bool CShaderEditor::LoadShaderFromFile(const QString& path, int* error, QString* reason)
{
    // A pipe under the name would hold the window until something wrote into it, and a file too
    // large for a tab is refused before it is read.
    QByteArray bytes;
    if (!CShaderEditPanel::ReadFile(path, &bytes, reason, error))
        return false;
    // Every byte goes to the panel: a NUL in the file does not cut the text short.
    // (The single panel has no tab to open into; the read alone is the open, as it always was.)
    if (AddPanelTab(QFileInfo(path).fileName(), bytes, path, true) || !m_pTabWidget)
        return true;
    // Its text could not be had: too large for the memory there is.
    if (error)
        *error = c_iMOXTFileTooLarge;
    if (reason)
        *reason = RegularFileTooLargeText(static_cast<uint64_t>(bytes.size()));
    return false;
}

int CShaderEditor::TabOfFile(const QString& path) const
{
    if (!m_pTabWidget || path.isEmpty())
        return -1;
    // Each path is asked of the kernel once for this question, and nothing is kept for the
    // next: a file a save replaced (a new inode) or removed and made again is what is there now.
    const QString nativePath = QDir::toNativeSeparators(KernelPath(path));
    const SMOXTFileIdentity file = FileIdentity(nativePath);
    for (int i = 0; i < TabCount(); ++i)
    {
        const CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i));
        // An untitled tab is no file.
        if (!panel || panel->GetFileName().isEmpty())
            continue;
        if (panel->GetFileName() == nativePath || MOXTSameFile(FileIdentity(panel->GetFileName()), file))
            return i;
    }
    return -1;
}

bool CShaderEditor::OnOpenFile(const QString& path)
{
    // The tab keeps the file it reads now: a relative name is taken in the current folder as it
    // is at the open, since opening a scene or an effect makes another folder current, and every
    // later check, reload and save must take this same file. One file is one tab, whichever
    // spelling names it (relative or absolute, "." or "..", a linked folder, a link to the file,
    // a hard link's other name): two texts of one file would let a save of one undo the other's
    // edits. The tab found keeps the spelling it was opened by, for its title and its saves.
    const int found = TabOfFile(path);
    if (found >= 0)
    {
        m_pTabWidget->setCurrentIndex(found);
        emit OpenSucceeded(PanelOfPage(m_pTabWidget->widget(found))->GetFileName());
        return true;
    }
    const QString nativePath = QDir::toNativeSeparators(KernelPath(path));
    int error = 0;
    QString reason;
    if (!LoadShaderFromFile(nativePath, &error, &reason))
    {
        // A missing or unreadable file keeps its plain message; a folder, pipe or device, a file
        // too large to open, or one another program is still saving (its lock held past the
        // read's wait), says why, as the scene's load says it.
        const bool said = error == c_iMOXTNotRegularFile || error == c_iMOXTFileTooLarge || error == EBUSY;
        if (m_pDelegate)
            m_pDelegate->IOError(nativePath, said ? reason : QString());
        return false;
    }
    emit FileOpened(nativePath);
    emit OpenSucceeded(nativePath);
    return true;
}

bool CShaderEditor::OnOpenFile()
{
    // Without a delegate there is no dialog to ask: as if it were cancelled.
    QStringList paths;
    if (!m_pDelegate || !m_pDelegate->DoFileOpen(paths))
        return true;
    bool ok = true;
    for (const QString& path : paths)
        ok = OnOpenFile(path) && ok;
    return ok;
}

void CShaderEditor::ShowTab(int index)
{
    // A question is answered about the text in front of the user: asked about a tab behind
    // another, Save or Discard would be chosen for the wrong file.
    if (m_pTabWidget && index >= 0 && index != m_pTabWidget->currentIndex())
        m_pTabWidget->setCurrentIndex(index);
}

QString CShaderEditor::NameInQuestion(int index) const
{
    const CShaderEditPanel* panel = m_pTabWidget ? PanelOfPage(m_pTabWidget->widget(index)) : nullptr;
    if (panel && !panel->GetFileName().isEmpty())
        return panel->GetFileName();
    // An untitled tab is known only by its title.
    return m_pTabWidget ? WithoutModifiedMark(m_pTabWidget->tabText(index)) : QString();
}

bool CShaderEditor::AskBeforeSave(CShaderEditPanel* panel, const QString& path, const char* question)
{
    // Without a delegate nobody can be asked: the file stays as it is.
    if (!m_pDelegate)
        return false;
    // The tab comes forward for this question: its own reload question, which showing it would
    // ask, must not come first, and the outside change this question is about is then known.
    panel->HoldDiskCheck(true);
    ShowTab(TabOfPanel(panel));
    const int answer = m_pDelegate->DoSaveQuestion(path, QString::fromUtf8(question));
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
        if (onDisk == CShaderEditPanel::FileRemoved && !AskBeforeSave(panel, path, c_fileDeletedBeforeSave))
            return EWrite::Declined;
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
    if (index == -1)
        return true;
    CShaderEditPanel* panel = m_pTabWidget ? PanelOfPage(m_pTabWidget->widget(index)) : nullptr;
    if (!panel)
        return true;
    if (panel->GetFileName().isEmpty())
        return SaveTabAs(index);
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
    if (index == -1)
        return true;
    CShaderEditPanel* panel = m_pTabWidget ? PanelOfPage(m_pTabWidget->widget(index)) : nullptr;
    if (!panel)
        return true;
    QString suggested = panel->GetFileName();
    if (suggested.isEmpty())
        suggested = WithoutModifiedMark(m_pTabWidget->tabText(index));
    QString path;
    // Without a delegate there is no dialog to ask: as if it were cancelled. The name is chosen
    // for the text in front of the user, also when Save All reaches a tab behind another.
    if (!m_pDelegate)
        return true;
    ShowTab(index);
    if (!m_pDelegate->DoFileSaveAs(path, suggested))
        return true;
    // Named as an open names it, so a later open of the file finds this tab.
    path = QDir::toNativeSeparators(KernelPath(path));
    // One file is one tab, also when a save names a file another tab holds: two texts of one
    // file would each ask about, or save over, the other's. That tab, unchanged, holds only
    // the text this save replaces and goes once it is written; its unsaved changes are kept
    // by refusing the save.
    const int holder = TabOfFile(path);
    const CShaderEditPanel* other =
        holder >= 0 && holder != index ? PanelOfPage(m_pTabWidget->widget(holder)) : nullptr;
    if (other && other->HasChanges())
    {
        m_pDelegate->SaveError(path, QStringLiteral("The file is open in another tab with unsaved changes. "
                                                    "Save or close that tab first."));
        return false;
    }
    if (WritePanel(panel, path, false) != EWrite::Written)
        return false;
    panel->SetContentsSaved();
    panel->SetFileName(path);
    if (other)
        OnCloseTabRequest(TabOfPanel(other), true);
    return true;
}

bool CShaderEditor::OnSaveCurrentTab()
{
    return m_pTabWidget ? SaveTab(m_pTabWidget->currentIndex()) : true;
}

bool CShaderEditor::OnSaveCurrentTabAs()
{
    return m_pTabWidget ? SaveTabAs(m_pTabWidget->currentIndex()) : true;
}

bool CShaderEditor::OnSaveAllTabs()
{
    bool ok = true;
    for (int i = 0; i < TabCount(); ++i)
    {
        // This runs on every reload of the effects: a tab the user has not
        // changed, untitled or not, is left alone.
        const CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i));
        if (panel && !panel->HasChanges())
            continue;
        // An untitled tab whose file dialog was cancelled is no error to SaveTab, but its text
        // is in no file: a caller that goes on to read the files must not take it as saved.
        const bool saved = SaveTab(i) && !(panel && panel->HasChanges());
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
    if (!m_pTabWidget)
        return true;
    QWidget* page = m_pTabWidget->widget(index);
    CShaderEditPanel* panel = PanelOfPage(page);
    if (!panel)
        return true;
    if (panel->HasChanges() && !force)
    {
        // Without a delegate nobody can be asked: the tab stays, as after Cancel.
        if (!m_pDelegate)
            return false;
        // Brought forward, the tab's own reload question waits until this one is answered.
        panel->HoldDiskCheck(true);
        ShowTab(index);
        const int answer = m_pDelegate->DoModifiedDocumentRequest(NameInQuestion(index), panel->IsWritable());
        panel->HoldDiskCheck(false);
        if (answer == c_buttonCancel)
            return false;
        if (answer == c_buttonSave)
        {
            // A save that failed or whose dialog was cancelled keeps the tab,
            // so the unsaved text is not lost.
            if (!SaveTab(index) || panel->HasChanges())
                return false;
        }
    }
    m_typedPanels.removeAll(panel);
    emit sig_panelClosed(panel->GetIdentifier().GetHash());
    emit FileClosed(panel->GetFileName());
    panel->deleteLater();
    m_pTabWidget->removeTab(index);
    page->deleteLater();
    if (m_pTabWidget->count() == 0)
        emit StateChanged(1);
    return true;
}

bool CShaderEditor::OnCloseCurrentTab()
{
    if (!m_pTabWidget)
        return true;
    return OnCloseTabRequest(m_pTabWidget->currentIndex(), false);
}

bool CShaderEditor::OnCloseTab()
{
    auto* panel = qobject_cast<CShaderEditPanel*>(sender());
    const int index = TabOfPanel(panel);
    if (index < 0)
        return false;
    return OnCloseTabRequest(index, true);
}

bool CShaderEditor::OnCloseAllTabs()
{
    return OnCloseAllTabs(true);
}

bool CShaderEditor::OnCloseAllTabs(bool prompt)
{
    while (TabCount() > 0)
    {
        const int count = TabCount();
        OnCloseTabRequest(0, !prompt);
        if (TabCount() == count)
            return false;
    }
    return true;
}

void CShaderEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton &&
        CShaderEditController::GetController()->EditorSettings().CloseTabsMiddleMouse)
    {
        if (QTabBar* bar = findChild<QTabBar*>())
        {
            const int index = bar->tabAt(mapFromGlobal(event->globalPos()));
            if (index >= 0)
                OnCloseTabRequest(index, false);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

bool CShaderEditor::event(QEvent* event)
{
    // Claiming the key turns it from a shortcut into a key press that reaches this editor
    // through the focused panel, so a window's "Save" does not write another file.
    if (event->type() == QEvent::ShortcutOverride && m_pTabWidget &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Save))
    {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CShaderEditor::keyPressEvent(QKeyEvent* event)
{
    if (m_pTabWidget && event->matches(QKeySequence::Save))
    {
        OnSaveCurrentTab();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CShaderEditor::OnPanelContentChanged(bool modified)
{
    OnPanelContentChanged(modified, qobject_cast<CShaderEditPanel*>(sender()));
}

void CShaderEditor::OnPanelContentChanged(bool modified, CShaderEditPanel* panel)
{
    if (m_pSinglePanel)
    {
        emit PanelModified(m_pSinglePanel, modified);
        return;
    }
    if (!panel)
        panel = qobject_cast<CShaderEditPanel*>(sender());
    const int index = TabOfPanel(panel);
    if (index < 0)
        return;
    QString title;
    if (panel->GetFileName().isEmpty())
        title = CreateNewFileDuplication(ExtractNewFileDuplication(m_pTabWidget->tabText(index)));
    else
        title = QFileInfo(panel->GetFileName()).fileName();
    // The document's flag alone misses a file deleted outside: undoing the last edit of a
    // kept tab of such a file would take its mark away though its text is on no disk.
    const bool changes = panel->HasChanges();
    SetTabTitle(index, title, !panel->IsWritable(), changes);
    emit PanelModified(panel, changes);
}

void CShaderEditor::OnPanelSourceFileChanged(const QString& fileName, bool readOnly)
{
    auto* panel = qobject_cast<CShaderEditPanel*>(sender());
    const int index = TabOfPanel(panel);
    if (index < 0)
        return;
    SetTabTitle(index, QFileInfo(fileName).fileName(), readOnly, panel->HasChanges());
    m_pTabWidget->setTabToolTip(index, QDir::toNativeSeparators(fileName));
    emit PanelAttributeChanged(panel, readOnly);
}

void CShaderEditor::OnPanelChanged(int index)
{
    if (index < 0)
        return;
    CShaderEditPanel* panel = m_pSinglePanel ? m_pSinglePanel : PanelOfPage(m_pTabWidget->widget(index));
    if (!panel)
        return;
    emit UndoAvailable(panel->document()->isUndoAvailable());
    emit RedoAvailable(panel->document()->isRedoAvailable());
    // The line and column shown are the current tab's, also when the one before it closed.
    OnPanelCursorPositionChanged(panel->textCursor());
}

void CShaderEditor::OnPanelReloadFailed(const QString& fileName, const QString& details)
{
    if (m_pDelegate)
        m_pDelegate->IOError(fileName, details);
}

void CShaderEditor::hotExit(QByteArray* out)
{
    if (!out)
        return;
    QDataStream stream(out, QIODevice::WriteOnly);
    for (int i = 0; i < TabCount(); ++i)
    {
        CShaderEditPanel* panel = PanelOfPage(m_pTabWidget->widget(i));
        if (!panel)
            continue;
        stream << panel->toPlainText() << panel->GetFileName()
               << WithoutModifiedMark(m_pTabWidget->tabText(i)) << panel->HasChanges();
    }
}

void CShaderEditor::hotExitOpenDoc(const QString& text, const QString& storedName, QString title, bool modified)
{
    // A relative name kept by an older session is taken in the current folder once, here, as
    // an open takes it; from then on the tab holds that file.
    const QString fileName = QDir::toNativeSeparators(KernelPath(storedName));
    CShaderEditPanel* panel = AddTab(title, text.toUtf8(), fileName);
    if (!panel)
        return;
    // What the file holds now is what a later save must not overwrite unasked,
    // and gives that save the file's line ends and encoding.
    // A pipe put under the name since the last session must not hold up the start, nor a file
    // grown past what a tab opens.
    QByteArray bytes;
    if (!fileName.isEmpty() && CShaderEditPanel::ReadFile(fileName, &bytes))
        panel->SetFileBytes(bytes);
    panel->document()->setModified(modified);
    panel->m_bCompileEnabled = true;
}

void CShaderEditor::OnPrint()
{
    CShaderEditPanel* panel = CurrentEditPanel();
    if (!m_pDelegate || !panel)
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        panel->print(&printer);
}
