#pragma once

#include "shader_editor/EditorSettings.h"
#include "shader_editor/FindReplaceDelegate.h"
#include "shader_editor/SyntaxMode.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <bitset>
#include <functional>

class CDefinesOverrideDialogData;
class CFindReplaceDialog;
class CShaderEditPanel;
class CShaderEditorTabWidget;
class CSlicedMatchSearch;
class IShaderEditorDelegate;
class QTimer;

/** "New File" for n below 1, otherwise "New File (n)". */
QString CreateNewFileDuplication(int n);
/** The last parenthesised number of title, or 0. */
int ExtractNewFileDuplication(const QString& title);

/**
 * The shader editor: one panel, or a tab per open document. It opens files
 * into tabs, names untitled tabs, keeps titles in step with their panels,
 * saves (atomically; only tabs with changes, each in its file's encoding and
 * line ends, asking before it writes over a file changed outside), closes
 * behind a save prompt and relays the panels' compile requests; dialogs and
 * messages go through its delegate. It also carries the editing commands, the
 * typing timer that turns edits into compile requests of the panels edited,
 * cursor-word and bracket matching, and is the find dialog's target through
 * IFindReplaceDelagte.
 */
class CShaderEditor : public QWidget, public IFindReplaceDelagte
{
    Q_OBJECT

public:
    enum EPanelFormat
    {
        SinglePanel = 0,
        Tabbed = 1
    };
    enum EAccessMode
    {
        ReadOnly = 0,
        ReadWrite = 1
    };

    struct TabFindAllResults
    {
        int tabIndex = -1;
        QString name;
        QList<QTextEdit::ExtraSelection> selections;
    };

    CShaderEditor(EPanelFormat format, IShaderEditorDelegate* delegate, QWidget* parent = nullptr);
    ~CShaderEditor() override;

    int TabCount() const;
    /** Whether text typed is still waiting out the typing delay before its compile is asked. */
    bool TypingCompileDue() const;
    /** The single panel, the current tab's panel, or null. */
    CShaderEditPanel* CurrentEditPanel() const;
    CShaderEditPanel* GetEditPanelAtIndex(int index) const;
    int GetEditPanelIndex() const;
    QString GetEditPanelTextAtIndex(int index) const;
    CDefinesOverrideDialogData* GetEditPanelDefineDataAtIndex(int index) const;
    void ChangePanel(int index);
    /** Single-panel form: text, access and language mode of the panel. */
    void SetContent(const char* text, ESyntaxMode::Type mode, EAccessMode access);

    /** Adds a tab with a new panel for filePath (empty: untitled); content
     * null keeps the document empty. */
    CShaderEditPanel* AddTab(const QString& title, const char* content, const QString& filePath);
    /** As above with every byte of content, a NUL included. */
    CShaderEditPanel* AddTab(const QString& title, const QByteArray& content, const QString& filePath);
    void SetTabTitle(int index, const QString& name, bool readOnly, bool modified);
    bool LoadShaderFromFile(const QString& path);
    /** As above; on failure *error and *reason (when given) as ReadRegularFile sets them. */
    bool LoadShaderFromFile(const QString& path, int* error, QString* reason);
    /** True when the tab's text is in its file afterwards (also when it had no changes);
     *  false when a question before the write was declined or the write failed. An
     *  untitled tab is saved through SaveTabAs. */
    bool SaveTab(int index);
    /** As SaveTab; a cancelled file dialog is no failure and saves nothing. A file other
     *  tabs hold (TabsOfFile) is saved over only while none of them has unsaved changes, and
     *  they then close; otherwise SaveError says so and nothing is written. Every tab left
     *  keeps its text, wherever it stood in the bar. */
    bool SaveTabAs(int index);
    /** Writes one record per tab: text, file name, title, modified. */
    void hotExit(QByteArray* out);
    /** Restores one tab of hotExit's records; a relative file name is taken in the current
     *  folder, once, and the tab holds that absolute path. */
    void hotExitOpenDoc(const QString& text, const QString& fileName, QString title, bool modified);

    // The editor's side of the find dialog.
    void SetExtraSelection(const QList<QTextEdit::ExtraSelection>& list) override;
    /** Shows the find results in that tab's panel, whichever tab is in front. */
    void SetExtraSelectionOf(QPlainTextEdit& target, const QList<QTextEdit::ExtraSelection>& list) override;
    void ClearExtraSelection() override;
    QPlainTextEdit* RequestTarget() override;
    QTextCharFormat RequestResultFormat() override;
    QString InitialQuery() override;
    bool CanReplace() override;
    void ProcessText(const QString& text) override;

    void ClearCursorMatch();
    void ClearBraceMatch();
    /** The word under the caret is still to be matched, or its matches are not all found yet. */
    bool IsMatchingCaretWord() const;
    /** The matches of the word under the caret found so far, in view or not. */
    int CaretWordMatches() const;
    /** The time one slice of the matching of the word under the caret may take, and the clock
     *  it is measured by (see CSlicedMatchSearch::SetSliceBudget). */
    void SetCaretWordSliceBudget(qint64 nanoseconds, std::function<qint64()> clock = {});
    /** Every match in every tab; the matches become each tab's find highlights while the
     *  editor shows find results. */
    QList<TabFindAllResults> findInAllTabs(const QString& text, const std::bitset<9>& options);
    /** Makes the editor dialog's find target: its searches go to the current tab, its Find
     *  All to every tab (the count is their sum, found in slices between events by the dialog's
     *  slice clock, each tab shown the highlights of the matches in its view), and closing it
     *  clears every tab's highlights. */
    void ServeFindDialog(CFindReplaceDialog& dialog);

signals:
    /** The current tab's cursor position, 1-based: when its cursor moves and when another tab
     *  becomes current. */
    void LineChanged(int line);
    void ColChanged(int column);
    void OverwriteModeChanged(QString mode);
    void EnableOverwrite(bool on);
    void StateChanged(int state);
    void FileOpened(QString path);
    /** OnOpenFile(path) succeeded: the file was read into a new tab, or the tab that holds it
     *  was made current. path is the tab's. */
    void OpenSucceeded(QString path);
    void FileClosed(QString path);
    void InvalidateCompileOutput();
    void PanelModified(const CShaderEditPanel* panel, bool modified);
    void PanelAttributeChanged(const CShaderEditPanel* panel, bool readOnly);
    void UndoAvailable(bool available);
    void RedoAvailable(bool available);
    void SelectionAvailable(bool available);
    void sig_panelClosed(uint identifier);
    void sig_panelRequestCompileContents(uint identifier, QString text, QString directory,
                                         ESyntaxMode::Type mode);
    void sig_selectedTabChanged(int index);

public slots:
    bool OnCloseTabRequest(int index, bool force);
    bool OnCloseTabRequest(int index);
    void OnPanelContentChanged(bool modified, CShaderEditPanel* panel);
    void OnPanelContentChanged(bool modified);
    void OnPanelChanged(int index);
    void OnPanelSourceFileChanged(const QString& fileName, bool readOnly);
    void OnTabBarDoubleClicked();
    void onNewFileWithPathtoTemplate(const QString& templatePath, const QString& extension);
    bool OnOpenFile();
    /** Opens path in a tab, or makes the tab that holds its file current (TabOfFile). The path
     *  is made absolute and tidied as the kernel resolves it (KernelPath: a relative path taken
     *  in the current folder as it is now, ".." after a linked folder the parent of the folder
     *  it leads to); a new tab holds that path for every later check, reload and save, whatever
     *  folder is current then, and a tab found keeps its own. False after IOError when it cannot
     *  be read. */
    bool OnOpenFile(const QString& path);
    bool OnSaveCurrentTab();
    bool OnSaveCurrentTabAs();
    /** Saves every tab with changes, each held by its panel through the saves of the others
     *  (a save that closes another tab moves the tabs after it); false when any tab changed at
     *  the start is still unsaved afterwards (see SaveTab), an untitled tab whose file dialog
     *  was cancelled included. */
    bool OnSaveAllTabs();
    bool OnCloseCurrentTab();
    bool OnCloseTab();
    bool OnCloseAllTabs(bool prompt);
    bool OnCloseAllTabs();
    void OnPrint();

    void OnUndo();
    void OnRedo();
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnDelete();
    void OnSelectAll();
    void OnCommentSelection();
    void OnUncommentSelection();
    void onPanelContentsChanged(int pos, int deleted, int added);
    void onTypingTimerTimeout();
    void DropTypingCompile(CShaderEditPanel* panel);
    void OnPanelCursorPositionChanged();
    void OnPanelCursorPositionChanged(const QTextCursor& cursor);
    void OnHighlightCursorMatches();
    void OnEditorSettingsChanged(const Settings::SEditor& settings);
    void OnHighlightMatchingBraces();
    void OnJumpToLine(int iLine, int iCol);
    void onJumpToTab(int index, int line, int column);
    void OnToggleOverwriteMode();
    void OnZoomPanelIn();
    void OnZoomPanelOut();
    void onFindReplaceDialogClosed();

protected:
    /** The save key (Ctrl+S) belongs to the tabbed editor while the focus is inside it,
     *  ahead of any window shortcut on the same key, and saves the current tab. */
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void OnPanelReloadFailed(const QString& fileName, const QString& details);

private:
    void CreateTabbedUI();
    void ConnectTabbedUI();
    void CreateSingleUI();
    void CreateUI();
    void ConnectUI();
    void ConnectPanel(CShaderEditPanel* panel);
    static CShaderEditPanel* PanelOfPage(QWidget* page);
    int TabOfPanel(const CShaderEditPanel* panel) const;
    /** The panel of the tab at index, or null. */
    CShaderEditPanel* PanelAt(int index) const;
    /** Every tab's panel, in the bar's order now. */
    QList<QPointer<CShaderEditPanel>> TabPanels() const;
    /** The first tab that holds the file path names, or -1 (see TabsOfFile). */
    int TabOfFile(const QString& path) const;
    /** The panels of the tabs, but except, that hold the file path names (tidied by KernelPath
     *  first): the same path, or one the kernel says is the same file now (a linked folder, a
     *  link to the file, a hard link's other name); a path with no file there is found only by
     *  its text. */
    QList<CShaderEditPanel*> TabsOfFile(const QString& path, const CShaderEditPanel* except) const;
    static QString TitleWithoutMark(QString title);
    /** The commands' own saves and closes, on the tab of panel wherever it stands when each
     *  step runs; a null panel, or one whose tab is gone, is nothing to do. */
    bool SavePanel(CShaderEditPanel* panel);
    bool SavePanelAs(CShaderEditPanel* panel);
    bool ClosePanel(CShaderEditPanel* panel, bool force);
    /** Whether the tab of panel has changes to show and save. A text shown changed because its
     *  file is gone stays changed (KeepAsChanged), so a file that comes back under the name does
     *  not make it pass for what the file holds. */
    bool KeepChangeMark(CShaderEditPanel* panel);
    enum class EWrite
    {
        Written,
        Declined,
        Failed
    };
    EWrite WritePanel(CShaderEditPanel* panel, const QString& path, bool checkDisk);
    bool AskBeforeSave(CShaderEditPanel* panel, const QString& path, const char* question);
    void ShowTab(const CShaderEditPanel* panel);
    /** Has panel, shown with a change made outside its file, ask about it through the
     *  delegate's AskAboutTab. */
    void AskAboutDiskChange(CShaderEditPanel* panel);
    QString NameInQuestion(const CShaderEditPanel* panel) const;
    CShaderEditPanel* AddPanelTab(const QString& title, const QByteArray& content, const QString& filePath,
                                  bool fromFile);
    CShaderEditPanel* PanelOfDocument(const QObject* document) const;
    /** Frees the page of a tab just closed, or queues it behind those closed before it. */
    void DisposeOfClosedPage(QWidget* page);
    QTextCharFormat CursorMatchFormat() const;
    /** The matching of the word under the caret, made on first use. */
    CSlicedMatchSearch& CaretWordSearch();
    void ZoomCurrentPanel(int step);

    IShaderEditorDelegate* m_pDelegate = nullptr;
    CShaderEditPanel* m_pSinglePanel = nullptr;
    CShaderEditorTabWidget* m_pTabWidget = nullptr;
    QTimer* m_pCursorMatchTimer = nullptr;
    CSlicedMatchSearch* m_pCaretWordSearch = nullptr;
    /** Find All's search over every tab, while a find dialog is served. */
    QPointer<CSlicedMatchSearch> m_pFindAllSearch;
    bool m_bOverwrite = false;
    QPointer<QTimer> m_pTypingTimer;
    /** The panels edited since the typing timer last fired, the latest last. */
    QList<QPointer<CShaderEditPanel>> m_typedPanels;
    /** Pages of closed tabs still to be freed, one per turn of the event loop, by m_pPageDisposal. */
    QList<QPointer<QWidget>> m_closedPages;
    QTimer* m_pPageDisposal = nullptr;
    /** The panel last made current: a tab closed before it moves its index, not the panel. */
    QPointer<CShaderEditPanel> m_pFrontPanel;
};
