// The tabbed shader editor: construction, tabs, files and relaying panel state.
#include "shader_editor/ShaderEditor.h"
#include "shader_editor/SlicedMatchSearch.h"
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
const char c_panelName[] = "EditPanel";

QString NewFileText()
{
    return CShaderEditComponentStrings::QtText(CShaderEditComponentStrings::eNewFile);
}
} // namespace

QString CShaderEditor::TitleWithoutMark(QString title)
{
    if (title.endsWith(QLatin1String(" *")))
        title.chop(2);
    return title;
}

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
    // Before it is passed on: the compile asked for covers the text typed so far.
    connect(panel, &CShaderEditPanel::sig_compileContents, this, [this, panel] { DropTypingCompile(panel); });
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
    // Loading an empty text tells of the document changed and not of it read whole after: the
    // tab and the window are told what the tab holds now.
    const QString shown = m_pTabWidget->tabText(index);
    SetTabTitle(index, title, !panel->IsWritable(), panel->HasChanges());
    if (m_pTabWidget->tabText(index) != shown)
        emit PanelModified(panel, panel->HasChanges());
    panel->setFocus();
    if (wasEmpty)
        emit StateChanged(2);
    emit UndoAvailable(panel->document()->isUndoAvailable());
    emit RedoAvailable(panel->document()->isRedoAvailable());
    // Find All counts every tab: one opened meanwhile is searched too; those searched already
    // keep what is known of them and the selections they are searched in, not their carets now.
    if (m_pFindAllSearch && m_pFindAllSearch->IsActive())
    {
        QList<QPlainTextEdit*> editors;
        for (const QPointer<CShaderEditPanel>& open : TabPanels())
            editors.append(open);
        m_pFindAllSearch->Widen(editors);
    }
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
    const bool changes = KeepChangeMark(panel);
    SetTabTitle(index, title, !panel->IsWritable(), changes);
    emit PanelModified(panel, changes);
}

void CShaderEditor::OnPanelSourceFileChanged(const QString& fileName, bool readOnly)
{
    auto* panel = qobject_cast<CShaderEditPanel*>(sender());
    const int index = TabOfPanel(panel);
    if (index < 0)
        return;
    SetTabTitle(index, QFileInfo(fileName).fileName(), readOnly, KeepChangeMark(panel));
    m_pTabWidget->setTabToolTip(index, QDir::toNativeSeparators(fileName));
    emit PanelAttributeChanged(panel, readOnly);
}

bool CShaderEditor::KeepChangeMark(CShaderEditPanel* panel)
{
    // The mark a title shows is what every command takes the tab for: a save writes it, a close
    // asks about it. Marked for a file that is gone, the text stays marked when a file of the
    // name comes back with other bytes, until it is saved or read again.
    const bool changes = panel->HasChanges();
    if (changes && !panel->document()->isModified())
        panel->KeepAsChanged();
    return changes;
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
    // The word highlights are those of a caret the user moved in the tab in front: those of the
    // tab left end with it, and a match still pending for it is not made in this one. A tab
    // closed before it only moves its index: it keeps them.
    if (panel != m_pFrontPanel)
    {
        if (m_pCursorMatchTimer)
            m_pCursorMatchTimer->stop();
        if (m_pCaretWordSearch)
            m_pCaretWordSearch->Stop();
    }
    m_pFrontPanel = panel;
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
               << TitleWithoutMark(m_pTabWidget->tabText(i)) << panel->HasChanges();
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
    // A file that is gone holds nothing of the tab: one that comes back under the name is a
    // change made outside, asked about before a save writes over it.
    else if (!fileName.isEmpty() && !QFileInfo::exists(fileName))
        panel->SetFileBytes(QByteArray());
    panel->document()->setModified(modified);
    // Restored for a file that is gone, the tab shows the mark: its text is in no file.
    KeepChangeMark(panel);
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
