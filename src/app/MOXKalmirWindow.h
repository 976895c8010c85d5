#pragma once

#include "compilers/CompileOutput.h"
#include "gui_common/AboutBoxDialog.h"
#include "gui_common/AutoUpdater.h"
#include "shader_editor/ShaderEditorDelegate.h"
#include "shader_editor/SyntaxMode.h"

#include <QMainWindow>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class MOXTVec4;

class CPreferencesDialog;
class CScenePanel;
class CShaderEditLogOutput;
class CShaderEditPanel;
class CShaderEditor;
class CTaskList;
class CTextChanges;
class QActionGroup;
class QComboBox;
class QDialog;
class QDockWidget;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTabWidget;
class QVBoxLayout;
class Ui_MainWindow;
struct CompileOutput;

/**
 * The program's one main window: a tab widget with the "Scene" and "Editor"
 * pages under their toolbars, the task list, scene explorer and KIV explorer
 * docks and the compiler log dock, the form's menu bar, tool bar and status
 * bar, the about box (also the start-up splash) and the update checker. It
 * wires the form's actions to the controller and to itself, places the scene
 * view when one exists, keeps the title and the recent-file list current, and
 * restores its saved dock and tool bar layout when it is built and saves it
 * when it closes. The docks are named by their titles followed by
 * "DockWidget" (the compiler log dock by its own name, "ShaderEditLogOutput");
 * the saved layout identifies them by these names.
 *
 * As the shader editor's delegate it asks the save questions, runs the file
 * dialogs and reports file errors; it turns the editor's compile requests into
 * background compiles with the compiler chosen in the settings and shows the
 * results of the latest request only, in the log dock and the margins of the panel
 * that asked for it.
 */
class MOXKalmirWindow : public QMainWindow, public IShaderEditorDelegate
{
    Q_OBJECT

public:
    /** The title while no scene is shown. */
    static const QString& BaseTitle();

    explicit MOXKalmirWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MOXKalmirWindow() override;

    /** Opens the start-up file of the command line; the result of the controller's open. */
    bool DoStartupOpenFile();
    /** Shows the about box; unforced only when its show-at-start-up box is ticked. */
    void ShowAboutDialog(bool force);

    /** The form: actions, menus, status bar and tool bar. */
    const Ui_MainWindow& Form() const { return *m_ui; }
    QTabWidget* Tabs() const { return m_tabs; }
    /** The folder holding the user manual, or empty. */
    const std::string& ManualDirectory() const { return m_manualDir; }

    /**
     * Places a newly created scene view below the scene toolbar, enables the scene
     * actions, sets the frame range and the camera list from the open scene (none:
     * no frames, no cameras), selects cameraNumber (-2 follow the selection, -1 free
     * camera, n scene camera n), retitles the window and connects the view.
     */
    void AttachSceneView(QWidget* view, int cameraNumber);
    /** The view placed by AttachSceneView, or null. */
    QWidget* SceneView() const { return m_sceneView; }
    /**
     * Connects the scene actions to the view's slots OnZoomSelected(), OnZoomAll(),
     * OnHideAll(), OnUnhideAll(), OnRotateSelected(bool) and SaveScreenshot() (F11), the
     * hide actions to the controller, and the view's CameraNullified() and
     * CameraNumberChanged(int) to the window's camera list.
     */
    void ConnectScenePanel(QObject* view);
    /** Sets the enabled state of every scene action and scene toolbar control. */
    void EnabledSceneActions(bool enable);

    /** The tabbed shader editor on the "Editor" page. */
    CShaderEditor* ShaderEditor() const { return m_shaderEditor; }
    /** The compiler log dock. */
    CShaderEditLogOutput* LogDock() const { return m_logDock; }
    /** Identifier of the latest compile request (0 before the first). */
    qint64 LatestCompileRequest() const { return m_latestCompileRequest; }
    /** Whether effects wait to be compiled again at the next turn of the event loop. */
    bool RecompileDue() const { return !m_recompileDue.empty(); }
    /** Whether a compile the window started has not yet ended (its end comes behind its
     *  results). */
    bool CompilesRunning() const { return !m_runningCompiles.empty(); }

    // The shader editor's delegate.
    /** The save question for a modified panel, asked over the editor (AskOverEditor): the file
     *  as the box's text, then Save, Discard and Cancel (default Save) when writable, Discard
     *  and Cancel (default Cancel) when not; the pressed button. */
    int DoModifiedDocumentRequest(const QString& file, bool writable) override;
    /** The editor's question before a save, asked over the editor (AskOverEditor). */
    int DoSaveQuestion(const QString& file, const QString& question) override;
    int DoPrintDialog(QPrinter* printer, bool hasSelection) override;
    /** The save dialog for a tab without a file, asked over the editor (AskOverEditor). */
    bool DoFileSaveAs(QString& name, const QString& suggested) override;
    bool DoFileOpen(QStringList& list) override;
    /** A file the editor could not open or save: a critical box headed as an open or a
     *  save failure, with the system's reason beneath. */
    void IOError(const QString& fileName, const QString& detail) override;
    void SaveError(const QString& fileName, const QString& reason) override;
    /** The editor's question about a tab's file changed outside, asked over the editor
     *  (AskOverEditor). */
    int AskAboutTab(const std::function<int()>& ask) override;

    /** The arrangement of scene and editor: 1 the editor floats, 2 the scene floats, 3 both are
     *  tabs. */
    int WindowMode() const;
    /** Moves the toolbars, the editor and the scene view for mode (1, 2 or 3) and closes the
     *  floating window the mode does not use, without storing its geometry. */
    void ConvertMainWindow(int mode);
    /** The window holding the floating scene or editor, or null. */
    QDialog* FloatingScene() const { return m_floatingScene; }
    QDialog* FloatingEditor() const { return m_floatingEditor; }
    /** A modal warning that the offline compilers need 32-bit support. */
    void show32bitIncompatibilityDialog();

    /** Finds the dock widget named name below the window: shows it in area, or removes it. */
    void ShowOutputWidget(const QString& name, bool show, Qt::DockWidgetArea area);

signals:
    void EnableCommands(bool enabled);
    void Retranslate();

public slots:
    void showKIVExplorerDock();
    void showSceneExplorerDock();
    void OnPreferencesDialog();
    void OnUsageDialog();
    void OnUsageDialogJEX();
    void OnAboutDialog();
    void OnFeedbackDialog();
    void OnNewShaderFileDialog();
    void OnAddMaterialDialog();
    void OnAssignMaterialDialog();
    void OnKIVInfoDialog();
    void ShowFindReplaceDialog();
    void ClosedFindReplaceDialog();
    /** The editor commands follow the editor's state: on with a tab open (2), off with none
     *  (1), when the status bar's line and column go back to 0; those that act on the current tab
     *  only while the editor is shown as well (EnableShownCommands). */
    void OnEditorStateChanged(int uiState);
    void OnKIVFileOpened(QString FileName);
    void OnOpenBuiltinKIV(QAction* action);
    void OnShowEditor();
    /** File > Open Shader...: the files chosen in the dialog opened in the editor, which is
     *  brought forward when one of them opened (or was open already). */
    void OnOpenShader();
    void onShaderFileOpened(const QString& filepath);
    /** Save Shader on when panel has changes and may be written. */
    void OnPanelChanged(const CShaderEditPanel* panel);
    /** Save Shader follows the current panel, whichever panel changed. */
    void OnPanelModified(const CShaderEditPanel* panel, bool modified);
    /** Save Shader follows the current panel. A panel named anew (Save As) or read again
     *  from its file without changes left holds what its file holds: the effects that read
     *  the file compile again. */
    void OnPanelAttributeChanged(const CShaderEditPanel* panel, bool readOnly);
    /** Forgets the closed panel's requests; the log is emptied when it holds that panel's
     *  messages. */
    void OnPanelClosed(uint panelID);
    /** Builds a compile request of the panel's text, as the kind its file names
     * (EditorCompileKind), and starts it with the chosen compiler; a GLSL panel whose
     * file names no kind asks for none. Clears the asking panel's marks and counts and
     * the log; the request becomes the panel's latest and the window's. */
    void onPanelRequestCompileContents(uint panelID, const QString& shaderSource, const QString& baseDir,
                                       ESyntaxMode::Type syntaxMode);
    /** Shows one result when the request is still its panel's latest: on the panel that
     *  asked for it, or, for a shader the effect read from a file of its own, on the tab of
     *  that file (unless its text is not the file's: edits not saved, or a change made
     *  outside that was not read in, whose lines are not the tab's) and as a
     *  mark on the effect's line that names it; in the log dock when it is
     *  the window's latest; nothing at all when the asking panel has closed meanwhile, nor
     *  when it tells of a file written since the request started, which forgets the request
     *  and compiles the effect again. */
    void slt_compileFinished(const CompileOutput& output);
    /** Stops the busy indicator when the latest request ended without a result; takes from
     *  the tabs what an earlier request of the same panel put there and this one no longer
     *  found. */
    void slt_compileRequestDone(qint64 id);
    /** Compiles again, once the events now waiting are handled, each open effect whose latest
     *  compile read `file` (every open effect when `file` is empty, also one whose FILE led
     *  nowhere): its results speak of files that may have changed. An effect whose latest
     *  compile is still running and has told of reading the file (or any effect still
     *  compiling, when `file` is empty) is compiled again too, and what that compile still
     *  brings is dropped; one that has not told of it yet has the file remembered against its
     *  request (m_writtenWhileCompiling) and is compiled again only if it does. */
    void RecompileReadersOf(const QString& file);
    /** Compiles the panel again once the events now waiting are handled, once however often
     *  asked meanwhile. */
    void RecompileLater(uint panelID);
    /** Whether the result tells of a file written while its request was running: read, maybe,
     *  before it was written. */
    bool ReadBeforeWritten(const CompileOutput& output) const;
    void OnOpenFileNameChanged();
    void OnScenePanelCreated(CScenePanel* view);
    void OnScenePanelDeleted();
    void OnSceneMaterialsModified();
    /** The camera list shows the free camera ("No Camera"). */
    void OnCameraNullified();
    /** The camera list shows camera number (-2 follow the selection, -1 free camera, n scene
     *  camera n) without switching the view; a number the list has no entry for is ignored. */
    void ShowViewCamera(int number);
    /** The camera list takes the names the scene's cameras have now and shows the view's. */
    void OnSceneCamerasModified();
    void OnTabSceneAndEditor();
    void OnFloatScene();
    void OnFloatEditor();
    void OnFloatSceneClosed();
    void OnFloatEditorClosed();
    void OnSensitivityButtonClicked(bool bChecked);
    void OnSensitivityPanelClosed();
    void OnSensitivitySliderChanged(int value);

protected:
    /** Follows the showing and hiding of the editor and of the scene (EnableShownCommands); the
     *  Find dialog closes with the editor it searches. */
    bool eventFilter(QObject* watched, QEvent* event) override;
    /** Keys no widget took go to the scene's view, while the scene is shown. */
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /** The panel's margins were just emptied because an effect no longer reads its file: they
     *  show the panel's own latest compile again when it was of the text the panel holds. */
    void ShowOwnCompile(CShaderEditPanel* panel);
    void ShowFileError(const QString& text, const QString& reason);
    /** The commands that act on the editor's current tab (EditorTextCommands, Find and Replace)
     *  are on only while the editor is shown: the Editor page in front, the editor filling the
     *  window, or its floating window; those that act on the scene's view (the mouse modes,
     *  Play/Pause, Save Screenshot) only while the scene is shown (SceneShown). Each set is gated
     *  by action groups: off, a group keeps its actions off, and on, each has again the state its
     *  own rule gave it meanwhile (a tab open, a scene with frames). */
    void EnableShownCommands();
    /** The scene's toolbar, and its view when a scene is open, are shown: the Scene page in
     *  front, the scene filling the window, or its floating window. */
    bool SceneShown() const;
    /** Undo, Redo, Cut, Paste, Delete, Select All, Comment and Uncomment Selection, Increase
     *  and Decrease Indent: they change the current tab's text or selection. */
    QList<QAction*> EditorTextCommands() const;
    /** A group of actions that is only their gate (EnableShownCommands). */
    QActionGroup* CommandGate(const QList<QAction*>& actions);
    /** Runs ask, a question about the editor's current tab, with the editor brought forward
     *  and uncovered (the floating scene's window hidden while it asks); once it is answered
     *  the window shows again the page it showed, and the scene's window comes back where it
     *  was. Every question the editor asks goes through here. Returns what ask returned. */
    int AskOverEditor(const std::function<int()>& ask);
    /** The box of DoModifiedDocumentRequest. */
    static int ModifiedDocumentQuestion(const QString& file, bool writable);
    void CreateUI();
    void ConnectUI();
    /** The editor's signals and the editor actions. */
    void ConnectShaderEditor();
    /** Gives the checkable actions the state of their settings. */
    void ApplySettingsToActions();
    QFrame* CreateSceneToolbar();
    QFrame* CreateEditorToolbar();
    QFrame* CreateToolbarFrame(QWidget* parent);
    QHBoxLayout* CreateSeparator(QWidget* parent);
    void CreateBuiltinObjectMenu();
    void AppendBuiltinObject(QMenu* menu, const QString& label, const QString& file);
    QDockWidget* MakeDockWidget(const QString& title, QWidget* widget, Qt::DockWidgetAreas allowed,
                                Qt::DockWidgetArea area);
    /** The layout the scene view goes into for the current window mode. */
    QVBoxLayout* SceneViewLayout() const;
    /** The file name of the open scene file, without its folder; empty for a built-in scene. */
    QString SceneFileTitle() const;
    /** A floating window (parent this window, close button only) holding toolbar and, when
     *  given, content, titled title when that is not null; stored is the geometry it had. */
    QDialog* CreateFloatingWindow(const char* closedSlot, QWidget* toolbar, QWidget* content,
                                  const MOXTVec4& stored, const QString& title);
    /** Centres window over this one and shows it in front. */
    void ShowFloatingWindow(QDialog* window);
    /** Stores the geometry of each floating window that exists in the settings. */
    void StoreFloatingGeometries();
    /** Whether any material of the open scene takes its effect from an effect file. */
    bool SceneHasEffectFiles() const;
    /** The scene toolbar's "CameraComboBox". */
    QComboBox* CameraList() const;
    /** Gives the camera list "Follow Selected", "No Camera" and one entry per camera of the open
     *  scene, named as the scene names it now, and a width that fits them. */
    void ShowSceneCameras();

    std::unique_ptr<Ui_MainWindow> m_ui;
    AboutBoxDialog m_about;
    CShaderEditLogOutput* m_logDock = nullptr;
    int32_t m_windowMode = 3;
    CShaderEditor* m_shaderEditor = nullptr;
    /** The gates of EnableShownCommands: the editor's commands, the scene's mouse modes (their
     *  exclusive group) and the scene's other commands. */
    QActionGroup* m_editorGate = nullptr;
    QActionGroup* m_mouseModes = nullptr;
    QActionGroup* m_sceneGate = nullptr;
    /** The Find and Replace dialog while it is open. */
    QPointer<QDialog> m_findDialog;
    QDialog* m_floatingScene = nullptr;
    QDialog* m_floatingEditor = nullptr;
    QFrame* m_sceneToolbar = nullptr;
    QFrame* m_editorToolbar = nullptr;
    qint64 m_latestCompileRequest = 0;
    /** The identifier of the panel that asked for the latest request, when one of the
     *  editor's was open under it; the request's results are its alone. */
    std::optional<uint> m_latestCompilePanel;
    /** Each open panel's latest request: the only one whose results it shows, whatever
     *  requests other panels make after it. An effect's running request that read a file
     *  written since it started is taken out (RecompileReadersOf, slt_compileFinished) until
     *  the effect asks again. */
    std::map<uint, qint64> m_panelCompileRequests;
    /** The files each open effect's latest request read through its FILE entries (an effect
     *  reading none is listed too; a panel whose latest request was no effect is not). */
    std::map<uint, QStringList> m_panelReadFiles;
    /** Panels to compile again at the next turn of the event loop, each once. */
    std::vector<uint> m_recompileDue;
    /** The files written while an effect's request was running that it had not told of
     *  reading, by request, until the request ends or is dropped. */
    std::map<qint64, QStringList> m_writtenWhileCompiling;
    /** What a panel's latest compile of its own text said of it: the document's revision and what
     *  the panel took of each result. A tab that stops showing another tab's results about
     *  its file shows these again while its text is still the one compiled. */
    struct SOwnCompile
    {
        qint64 request = 0;
        /** The changes of the document's characters when the compile was asked (CTextChanges):
         *  any edit since moves them, a colouring, font or zoom does not. */
        QPointer<CTextChanges> changes;
        quint64 textChanges = 0;
        QList<CompileOutput> outputs;
    };
    std::map<uint, SOwnCompile> m_ownCompiles;
    /** The requests started and not yet ended. */
    std::set<qint64> m_runningCompiles;
    QTabWidget* m_tabs = nullptr;
    std::string m_manualDir;
    AutoUpdater m_updater;
    QDockWidget* m_kivExplorerDock = nullptr;
    QDockWidget* m_sceneExplorerDock = nullptr;
    QVBoxLayout* m_centralLayout = nullptr;
    CTaskList* m_taskList = nullptr;
    QDockWidget* m_taskListDock = nullptr;
    QLabel* m_lineCaption = nullptr;
    QLabel* m_lineNumber = nullptr;
    QLabel* m_columnCaption = nullptr;
    QLabel* m_columnNumber = nullptr;
    QPointer<QWidget> m_sceneView;
    /** The open sensitivity pop-up; it deletes itself when it closes. */
    QPointer<QDialog> m_sensitivityPopup;
    /** Built with the window and shown again on every request. */
    CPreferencesDialog* m_preferences = nullptr;
};

/** The user manual's file name. */
extern const char MANUAL_FILENAME[];

/** The folder of the user manual: the current directory or "../../Documentation" below it; empty when neither
 * holds it. */
std::string getManualDir();
