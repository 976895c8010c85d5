#include "app/CKalmirData.h"
#include "app/CMOXKalmirStrings.h"
#include "app/EditorCompileRequest.h"
#include "gui_common/KernelPath.h"
#include "app/KalmirController.h"
#include "app/MOXKalmirWindow.h"
#include "app/MainWindowForm.h"
#include "app/TextChanges.h"
#include "compilers/CompileOutput.h"
#include "compilers/ICompilerConfiguration.h"
#include "shader_editor/FindReplaceDialog.h"
#include "shader_editor/ShaderEditController.h"
#include "shader_editor/ShaderEditLogOutput.h"
#include "shader_editor/ShaderEditPanel.h"
#include "shader_editor/ShaderEditor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

#include <functional>

// The main window's side of shader editing: the editor's delegate, the compile
// requests and their results, the find dialog and the new-effect command.

namespace
{
const char* const c_effectFilter = "Talvora Effect File (*.jex);;All files (*.*)";
const char* const c_newEffectTemplate = ":/MOXKalmir/JEX_GLSLES_Textured.txt";
const char* const c_findOptionsShown = "moxFindOptionsShown";

QString MainWindowText(const char* text)
{
    return QCoreApplication::translate("QMainWindow", text);
}

// The open panel with the given identifier; null when none is open under it
// (a panel closed meanwhile is no longer in the editor, though it may still
// wait for its deletion).
CShaderEditPanel* OpenPanel(const CShaderEditor& editor, uint panelID)
{
    CShaderEditPanel* current = editor.CurrentEditPanel();
    if (current && current->GetIdentifier().GetHash() == panelID)
        return current;
    for (int i = 0; i < editor.TabCount(); ++i)
    {
        CShaderEditPanel* panel = editor.GetEditPanelAtIndex(i);
        if (panel && panel->GetIdentifier().GetHash() == panelID)
            return panel;
    }
    return nullptr;
}

// The tab that holds the file at path (tidied as the kernel takes it), whichever spelling it
// was opened by; null when none does.
CShaderEditPanel* PanelOfFile(const CShaderEditor& editor, const QString& path)
{
    const QString tidied = KernelPath(path);
    const SMOXTFileIdentity file = FileIdentity(tidied);
    for (int i = 0; i < editor.TabCount(); ++i)
    {
        CShaderEditPanel* panel = editor.GetEditPanelAtIndex(i);
        if (panel && !panel->GetFileName().isEmpty() &&
            (panel->GetFileName() == tidied || MOXTSameFile(FileIdentity(panel->GetFileName()), file)))
            return panel;
    }
    return nullptr;
}
} // namespace

void MOXKalmirWindow::ConnectShaderEditor()
{
    const Ui_MainWindow& ui = *m_ui;
    CShaderEditor* editor = m_shaderEditor;

    connect(editor, &CShaderEditor::LineChanged, m_lineNumber, QOverload<int>::of(&QLabel::setNum));
    connect(editor, &CShaderEditor::ColChanged, m_columnNumber, QOverload<int>::of(&QLabel::setNum));
    connect(editor, &CShaderEditor::PanelAttributeChanged, this, &MOXKalmirWindow::OnPanelAttributeChanged);
    connect(editor, &CShaderEditor::PanelModified, this, &MOXKalmirWindow::OnPanelModified);
    // Save Shader follows the tab that becomes current, also when the one before it closes.
    connect(editor, &CShaderEditor::sig_selectedTabChanged, this,
            [this, editor](int index)
            {
                if (index >= 0)
                    OnPanelChanged(editor->GetEditPanelAtIndex(index));
            });
    connect(editor, &CShaderEditor::sig_panelRequestCompileContents, this,
            &MOXKalmirWindow::onPanelRequestCompileContents);
    connect(editor, &CShaderEditor::sig_panelClosed, this, &MOXKalmirWindow::OnPanelClosed);
    connect(editor, &CShaderEditor::StateChanged, this, &MOXKalmirWindow::OnEditorStateChanged);
    connect(editor, &CShaderEditor::FileOpened, this, &MOXKalmirWindow::onShaderFileOpened);

    CShaderEditController* editController = CShaderEditController::GetController();
    connect(editController, &CShaderEditController::sig_compileFinished, this,
            &MOXKalmirWindow::slt_compileFinished);
    connect(editController, &CShaderEditController::sig_compileRequestDone, this,
            &MOXKalmirWindow::slt_compileRequestDone);
    // Apply Shaders reads every shader file again: the editor's effects that read files of
    // their own are compiled again too, so their marks speak of the files as they are now.
    connect(ui.actionApply_Shaders, &QAction::triggered, this, [this] { RecompileReadersOf(QString()); });

    // The editor's slots return whether they succeeded; the actions do not ask.
    const std::pair<QAction*, bool (CShaderEditor::*)()> fileCommands[] = {
        {ui.actionSave_Shader, &CShaderEditor::OnSaveCurrentTab},
        {ui.actionSave_All_Shaders, &CShaderEditor::OnSaveAllTabs},
        {ui.actionClose_Shader, &CShaderEditor::OnCloseCurrentTab},
        {ui.actionClose_All_Shaders, static_cast<bool (CShaderEditor::*)()>(&CShaderEditor::OnCloseAllTabs)},
    };
    for (const auto& [action, slot] : fileCommands)
        connect(action, &QAction::triggered, editor, [editor, slot = slot] { (editor->*slot)(); });
    connect(ui.actionOpen_Shader, &QAction::triggered, this, &MOXKalmirWindow::OnOpenShader);

    const std::pair<QAction*, void (CShaderEditor::*)()> editCommands[] = {
        {ui.actionCut, &CShaderEditor::OnCut},
        {ui.actionCopy, &CShaderEditor::OnCopy},
        {ui.actionPaste, &CShaderEditor::OnPaste},
        {ui.actionUndo, &CShaderEditor::OnUndo},
        {ui.actionRedo, &CShaderEditor::OnRedo},
        {ui.actionDelete, &CShaderEditor::OnDelete},
        {ui.actionSelect_All, &CShaderEditor::OnSelectAll},
        {ui.actionComment_Selection, &CShaderEditor::OnCommentSelection},
        {ui.actionUncomment_Selection, &CShaderEditor::OnUncommentSelection},
    };
    for (const auto& [action, slot] : editCommands)
        connect(action, &QAction::triggered, editor, slot);
}

void MOXKalmirWindow::onShaderFileOpened(const QString&)
{
    if (CShaderEditPanel* panel = m_shaderEditor->CurrentEditPanel())
        panel->m_bCompileEnabled = true;
}

void MOXKalmirWindow::OnPanelChanged(const CShaderEditPanel* panel)
{
    m_ui->actionSave_Shader->setEnabled(panel && panel->HasChanges() && panel->IsWritable());
}

// Save Shader saves the current tab: a change of any other tab (saved on its close, or by
// Save All while the current one's save was declined) leaves it as the current tab has it.
void MOXKalmirWindow::OnPanelModified(const CShaderEditPanel* panel, bool modified)
{
    // Saved (or read again, or undone to what the file holds): the effects that read the file
    // learn what it says now.
    if (panel && !modified && !panel->GetFileName().isEmpty())
        RecompileReadersOf(panel->GetFileName());
    const CShaderEditPanel* current = m_shaderEditor->CurrentEditPanel();
    if (panel && panel == current)
        m_ui->actionSave_Shader->setEnabled(modified && panel->IsWritable());
    else
        OnPanelChanged(current);
}

void MOXKalmirWindow::OnPanelAttributeChanged(const CShaderEditPanel* panel, bool readOnly)
{
    // A tab comes here when Save As has written it under a name, or when it was read again
    // from its file: either way its file holds something new for the effects that read it.
    if (panel && !panel->GetFileName().isEmpty() && !panel->HasChanges())
        RecompileReadersOf(panel->GetFileName());
    const CShaderEditPanel* current = m_shaderEditor->CurrentEditPanel();
    if (panel && panel == current)
        m_ui->actionSave_Shader->setEnabled(!readOnly && panel->HasChanges());
    else
        OnPanelChanged(current);
}

void MOXKalmirWindow::OnPanelClosed(uint panelID)
{
    // A closed tab's identifier may come again with a new tab, which must not get its results.
    m_panelCompileRequests.erase(panelID);
    m_panelReadFiles.erase(panelID);
    m_ownCompiles.erase(panelID);
    // The log shows the latest request's messages, which name no file: left standing, they
    // would pass for those of a tab still open.
    if (m_latestCompilePanel == panelID && m_logDock)
        m_logDock->clearCompileOutput();
}

void MOXKalmirWindow::onPanelRequestCompileContents(uint panelID, const QString& shaderSource,
                                                    const QString& baseDir, ESyntaxMode::Type syntaxMode)
{
    CShaderEditController* editController = CShaderEditController::GetController();
    CShaderEditPanel* asking = OpenPanel(*m_shaderEditor, panelID);

    const CompilerWisdom::ShaderStage kind =
        EditorCompileKind(syntaxMode, asking ? asking->GetFileName() : QString());
    // Requests within one millisecond must still differ, or an older one's
    // results would pass for the newer one's.
    const qint64 id = NextEditorCompileRequestId(QDateTime::currentMSecsSinceEpoch(), m_latestCompileRequest);
    const CompileInputData request =
        MakeEditorCompileRequest(id, shaderSource, baseDir, editController->m_compilerPath, kind);

    const ICompilerConfiguration* chosen = KalmirController::GetController()->GetKalmirData()->SelectedCompiler();

    // The results belong to the panel that asked, whichever tab is current
    // when they come and whatever other tabs ask meanwhile.
    if (asking)
    {
        asking->startLineInfo(request.id, panelID);
        m_panelCompileRequests[panelID] = request.id;
        CTextChanges& changes = CTextChanges::Of(*asking->document());
        m_ownCompiles[panelID] = SOwnCompile{request.id, &changes, changes.Count(), {}};
        // An effect is listed even while it reads no file: one its FILE names may come later.
        if (kind == CompilerWisdom::JexText || kind == CompilerWisdom::JexXml)
            m_panelReadFiles[panelID].clear();
        else
            m_panelReadFiles.erase(panelID);
    }
    m_logDock->clearCompileOutput();
    m_logDock->OnCompileStart();
    m_latestCompileRequest = request.id;
    m_latestCompilePanel = asking ? std::optional<uint>(panelID) : std::nullopt;

    if (!chosen || kind == CompilerWisdom::PlainText)
    {
        // No compiler is offered at all, or a text of no known stage: no result
        // can come. The request still stands as the latest, the panel's and the
        // window's, so that an older request's results do not land on this panel.
        m_logDock->OnCompileEnd();
        return;
    }
    m_runningCompiles.insert(request.id);
    editController->OnCompilePanel(chosen->getInstance(), request);
}

void MOXKalmirWindow::slt_compileFinished(const CompileOutput& output)
{
    // A tab closed since it asked gets nothing, and no other tab gets its marks.
    CShaderEditPanel* owner = nullptr;
    uint ownerID = 0;
    for (const auto& [panelID, requestID] : m_panelCompileRequests)
    {
        if (requestID == output.id)
        {
            owner = OpenPanel(*m_shaderEditor, panelID);
            ownerID = panelID;
            break;
        }
    }
    if (owner && ReadBeforeWritten(output))
    {
        // The file was written while this compile ran, maybe after it read it: what it says
        // is of the old bytes, for the file's tab, the effect's and the Output alike. Nothing
        // more of it is shown, and the effect is compiled again.
        m_writtenWhileCompiling.erase(output.id);
        m_panelCompileRequests.erase(ownerID);
        RecompileLater(ownerID);
        return;
    }
    if (owner)
    {
        // A shader the effect reads from a file: its lines are that file's. The effect's tab
        // marks the entry naming the file; the file's own tab, when open, shows them all.
        const CompileOutput taken = output.sourceFile.isEmpty() ? output : EntryLineMarks(output);
        owner->takeLineInfo(output.id, ownerID, taken);
        const auto own = m_ownCompiles.find(ownerID);
        if (own != m_ownCompiles.end() && own->second.request == output.id)
            own->second.outputs.append(taken);
    }
    if (owner && !output.sourceFile.isEmpty())
    {
        QStringList& read = m_panelReadFiles[ownerID];
        if (!read.contains(output.sourceFile))
            read.append(output.sourceFile);
        // A tab whose text is not the file's (edits not saved, or a change made outside that
        // was not read in) would have the file's lines marked on other lines of its own: it
        // keeps the marks of its own text, and its save compiles the effect again.
        CShaderEditPanel* file = PanelOfFile(*m_shaderEditor, output.sourceFile);
        if (file && file != owner && !file->HasChanges() && file->FileOnDisk() == CShaderEditPanel::FileAsRead)
            file->takeLineInfo(output.id, ownerID,
                               SourceFileLines(output, file->m_defineOverrides.getActiveDefinesCount()));
    }

    // The log is the window's latest request's alone; it would speak of a file
    // no longer open if the tab that asked has closed.
    if (output.id != m_latestCompileRequest || (m_latestCompilePanel && !owner))
        return;
    if (m_logDock)
        m_logDock->appendCompileOutput(output);
}

void MOXKalmirWindow::slt_compileRequestDone(qint64 id)
{
    // An empty text or an effect without shaders brings no result, and the tab
    // that asked may have closed; the indicator must not turn for ever.
    if (id == m_latestCompileRequest && m_logDock)
        m_logDock->OnCompileEnd();
    m_runningCompiles.erase(id);
    // Ended without telling of a file written meanwhile: its results stand.
    m_writtenWhileCompiling.erase(id);
    for (const auto& [panelID, requestID] : m_panelCompileRequests)
    {
        if (requestID != id)
            continue;
        // A file an earlier compile of this effect read and this one did not (its FILE entry
        // gone, the effect no longer parses, or the tab's text is no longer the file's) keeps
        // no marks of that compile: its tab shows those of its own text again.
        for (int i = 0; i < m_shaderEditor->TabCount(); ++i)
        {
            CShaderEditPanel* panel = m_shaderEditor->GetEditPanelAtIndex(i);
            if (!panel)
                continue;
            const qint64 shown = panel->lineInfoRequest();
            panel->endLineInfo(id, panelID);
            if (panel->lineInfoRequest() != shown && panel->GetIdentifier().GetHash() != panelID)
                ShowOwnCompile(panel);
        }
        break;
    }
}

void MOXKalmirWindow::RecompileReadersOf(const QString& file)
{
    const SMOXTFileIdentity saved = file.isEmpty() ? SMOXTFileIdentity() : FileIdentity(file);
    for (const auto& [panelID, read] : m_panelReadFiles)
    {
        const bool reads =
            file.isEmpty() ||
            std::any_of(read.begin(), read.end(),
                        [&](const QString& path)
                        { return path == file || MOXTSameFile(FileIdentity(path), saved); });
        const auto asked = m_panelCompileRequests.find(panelID);
        const bool running = asked != m_panelCompileRequests.end() && m_runningCompiles.count(asked->second) != 0;
        if (running && reads)
        {
            // It read the file before it changed: whatever more it says of it is of the old
            // bytes, and would be painted in the file's tab as if of the new.
            m_writtenWhileCompiling.erase(asked->second);
            m_panelCompileRequests.erase(asked);
        }
        else if (running)
        {
            // It has told only part of what it read: whether it read the file, before the
            // write, is known once it tells (slt_compileFinished). The effect's own file it
            // never reads: it compiles the text of its tab.
            const CShaderEditPanel* effect = OpenPanel(*m_shaderEditor, panelID);
            if (effect && effect->GetFileName() != file &&
                !MOXTSameFile(FileIdentity(effect->GetFileName()), saved))
            {
                QStringList& written = m_writtenWhileCompiling[asked->second];
                if (!written.contains(file))
                    written.append(file);
            }
        }
        if (reads)
            RecompileLater(panelID);
    }
}

void MOXKalmirWindow::RecompileLater(uint panelID)
{
    if (std::find(m_recompileDue.begin(), m_recompileDue.end(), panelID) != m_recompileDue.end())
        return;
    m_recompileDue.push_back(panelID);
    // One step of the event loop runs the whole list, once: Save All and Apply Shaders each
    // come here for several files in one step.
    if (m_recompileDue.size() == 1)
        QTimer::singleShot(0, this,
                           [this]
                           {
                               for (const uint due : std::exchange(m_recompileDue, {}))
                                   if (CShaderEditPanel* panel = OpenPanel(*m_shaderEditor, due))
                                       panel->requestRecompile();
                           });
}

bool MOXKalmirWindow::ReadBeforeWritten(const CompileOutput& output) const
{
    const auto written = m_writtenWhileCompiling.find(output.id);
    if (written == m_writtenWhileCompiling.end() || output.sourceFile.isEmpty())
        return false;
    if (written->second.contains(output.sourceFile))
        return true;
    const SMOXTFileIdentity read = FileIdentity(output.sourceFile);
    return std::any_of(written->second.begin(), written->second.end(),
                       [&](const QString& path) { return MOXTSameFile(read, FileIdentity(path)); });
}

void MOXKalmirWindow::ShowOwnCompile(CShaderEditPanel* panel)
{
    const uint panelID = panel->GetIdentifier().GetHash();
    const auto own = m_ownCompiles.find(panelID);
    // Edited since, the tab has a compile of its new text coming (the typing delay's); coloured
    // anew, or shown in another font or size, it holds the text compiled.
    if (own == m_ownCompiles.end() || own->second.changes != &CTextChanges::Of(*panel->document()) ||
        own->second.textChanges != own->second.changes->Count())
        return;
    panel->startLineInfo(own->second.request, panelID);
    for (const CompileOutput& output : own->second.outputs)
        panel->takeLineInfo(own->second.request, panelID, output);
}

int MOXKalmirWindow::AskOverEditor(const std::function<int()>& ask)
{
    // What asked goes on, or stops, on the page the user was on: a tab closed for a scene's
    // reload, open or close, or saved for Apply Shaders, leaves them looking at the scene, and
    // a cancelled question puts them back where they were.
    const int page = m_tabs->currentIndex();
    OnShowEditor();
    // The floating scene's window stands over the main window, where the editor is in that
    // mode: the tab asked about would lie under it. It goes while the question is asked and
    // comes back as it was.
    const QPointer<QDialog> scene = m_floatingScene;
    const bool sceneShown = scene && scene->isVisible();
    const bool sceneActive = sceneShown && scene->isActiveWindow();
    const QRect sceneGeometry = sceneShown ? scene->geometry() : QRect();
    if (sceneShown)
        scene->hide();
    const int answer = ask();
    // A question answered for a mode switch or the window's close leaves no scene window to show.
    if (sceneShown && scene && scene == m_floatingScene && isVisible())
    {
        scene->setGeometry(sceneGeometry);
        scene->show();
        if (sceneActive)
            scene->activateWindow();
    }
    m_tabs->setCurrentIndex(page);
    return answer;
}

int MOXKalmirWindow::AskAboutTab(const std::function<int()>& ask)
{
    return AskOverEditor(ask);
}

int MOXKalmirWindow::DoModifiedDocumentRequest(const QString& file, bool writable)
{
    return AskOverEditor([&file, writable] { return ModifiedDocumentQuestion(file, writable); });
}

int MOXKalmirWindow::ModifiedDocumentQuestion(const QString& file, bool writable)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(file);
    if (writable)
    {
        box.setInformativeText(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eSaveChangesQuestion));
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
    }
    else
    {
        box.setInformativeText(CMOXKalmirStrings::QtText(CMOXKalmirStrings::eReadOnlyFile));
        box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
    }
    return box.exec();
}

int MOXKalmirWindow::DoSaveQuestion(const QString& file, const QString& question)
{
    return AskOverEditor([this, &file, &question]
                         { return IShaderEditorDelegate::DoSaveQuestion(file, question); });
}

int MOXKalmirWindow::DoPrintDialog(QPrinter* printer, bool hasSelection)
{
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Shader"));
    if (hasSelection)
        dialog.addEnabledOption(QAbstractPrintDialog::PrintSelection);
    return dialog.exec();
}

bool MOXKalmirWindow::DoFileSaveAs(QString& name, const QString& suggested)
{
    // Asked over the editor as the tab's questions are: a close question answered Save, or a
    // save of all tabs, from the scene page would otherwise name a text the user cannot see.
    AskOverEditor(
        [this, &name, &suggested]
        {
            name = QFileDialog::getSaveFileName(this, MainWindowText("Save as"), suggested,
                                                QString::fromLatin1(c_effectFilter));
            return 0;
        });
    return !name.isEmpty();
}

void MOXKalmirWindow::OnOpenShader()
{
    QStringList paths;
    if (!DoFileOpen(paths))
        return;
    bool opened = false;
    for (const QString& path : paths)
        opened = m_shaderEditor->OnOpenFile(path) || opened;
    // From the scene page the tab would open behind it, and the window would look unchanged.
    if (opened)
        OnShowEditor();
}

bool MOXKalmirWindow::DoFileOpen(QStringList& list)
{
    const QString file = QFileDialog::getOpenFileName(this, MainWindowText("Open File"), QString(),
                                                      MainWindowText(c_effectFilter));
    if (file.isEmpty())
        return false;
    list.append(file);
    return true;
}

void MOXKalmirWindow::IOError(const QString& fileName, const QString& detail)
{
    ShowFileError(MainWindowText("Error opening file: ") + fileName, detail);
}

void MOXKalmirWindow::SaveError(const QString& fileName, const QString& reason)
{
    ShowFileError(MainWindowText("Error saving file: ") + fileName, reason);
}

void MOXKalmirWindow::ShowFileError(const QString& text, const QString& reason)
{
    QMessageBox box(QMessageBox::Critical, QString(), text);
    box.setInformativeText(reason);
    box.exec();
}

void MOXKalmirWindow::ShowFindReplaceDialog()
{
    // The tab searched is in front of the user: Ctrl+F in the main window may come while the
    // floating editor is behind it.
    m_shaderEditor->window()->raise();
    const QPointer<QWidget> searched = m_shaderEditor->CurrentEditPanel();
    const Settings::SFindReplace settings = KalmirController::GetController()->FindReplaceSettings();
    // Over the editor's window: the floating editor's, not the main window behind it.
    QPointer<CFindReplaceDialog> dialog = new CFindReplaceDialog(
        m_shaderEditor->window(), FindOptFlags(static_cast<unsigned>(settings.Opts) & 0x1FFu));
    m_shaderEditor->ServeFindDialog(*dialog);
    // The options as the dialog shows them before the user touches them (a stored set without
    // a method shows, and would give back, its search's method).
    dialog->setProperty(c_findOptionsShown, static_cast<qulonglong>(dialog->GenerateOptions().to_ulong()));
    connect(dialog, &CFindReplaceDialog::Closed, this, &MOXKalmirWindow::ClosedFindReplaceDialog);
    if (settings.XPos >= 0 && settings.YPos >= 0 && settings.Width >= 1 && settings.Height >= 1)
        dialog->setGeometry(settings.XPos, settings.YPos, settings.Width, settings.Height);
    m_findDialog = dialog.data();
    dialog->exec();
    // The window holding the editor goes away with its dialog when it closes meanwhile.
    delete dialog.data();
    // However it was closed, typing goes on in the text it searched; the window system would
    // give the keys to whichever window it chooses.
    if (searched && searched->isVisible())
    {
        searched->activateWindow();
        searched->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void MOXKalmirWindow::ClosedFindReplaceDialog()
{
    const CFindReplaceDialog* dialog = qobject_cast<const CFindReplaceDialog*>(sender());
    if (!dialog)
        return;
    const QRect geometry = dialog->geometry();
    Settings::SFindReplace settings;
    settings.XPos = geometry.x();
    settings.YPos = geometry.y();
    settings.Width = geometry.width();
    settings.Height = geometry.height();
    const qulonglong options = dialog->GenerateOptions().to_ulong();
    settings.Opts = static_cast<int>(options);
    // Where it stood is kept like the rest of the layout; the options only where the user
    // changed them, so a look at the dialog leaves the stored set as it was.
    unsigned mask = Settings::eFindReplaceXPos | Settings::eFindReplaceYPos | Settings::eFindReplaceWidth |
                    Settings::eFindReplaceHeight;
    if (options != dialog->property(c_findOptionsShown).toULongLong())
        mask |= Settings::eFindReplaceOpts;
    KalmirController::GetController()->SetFindReplaceSettings(settings, mask);
}

void MOXKalmirWindow::OnNewShaderFileDialog()
{
    m_shaderEditor->onNewFileWithPathtoTemplate(QString::fromLatin1(c_newEffectTemplate), QStringLiteral("jex"));
    m_tabs->setCurrentIndex(1);
}

void MOXKalmirWindow::OnShowEditor()
{
    m_tabs->setCurrentIndex(1);
    // A floating editor may be behind the main window.
    if (m_floatingEditor)
        m_floatingEditor->raise();
}

void MOXKalmirWindow::ShowOutputWidget(const QString& name, bool show, Qt::DockWidgetArea area)
{
    QDockWidget* dock = findChild<QDockWidget*>(name);
    if (!dock)
        return;
    if (!show)
    {
        removeDockWidget(dock);
        return;
    }
    addDockWidget(area, dock);
    dock->show();
}
