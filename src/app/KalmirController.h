#pragma once

#include "app/FindReplaceSettings.h"
#include "app/SaveNotes.h"
#include "engine/IEngineHost.h"

#include "engine/RenderPassLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CContainerTreePanel;
class CEffectManager;
class CKalmirData;
class COutputController;
class CScene;
class CScenePanel;
class CSceneTreePanel;
class CShaderEditor;
class ITaskList;
class MOXPreferences;
class QAction;
class QKeyEvent;
class QMainWindow;
class QMenu;
class QTimer;
class QTreeWidgetItem;
class RecentFiles;
class CTexture;
class TextureViewerDialog;

/**
 * The application's controller: a process-wide singleton built on first use
 * and destroyed at process exit. It owns the settings object (shared), the
 * open scene, the two recent-file lists ("Open" on the main store, "Exported"
 * on the store of recently exported files), the output channel and the
 * animation timer, and holds non-owning pointers to the main window, the
 * shader editor, the task list and the two explorer trees, which the main
 * window registers while it builds itself. It is the engine's host
 * (IEngineHost) from construction to destruction. GUI thread only.
 */
class KalmirController : public QObject, public IEngineHost
{
    Q_OBJECT

public:
    /** The singleton; the first call builds it. */
    static KalmirController* GetController();

    ~KalmirController() override;
    KalmirController(const KalmirController&) = delete;
    KalmirController& operator=(const KalmirController&) = delete;

    /** The settings object's main preferences store. */
    MOXPreferences* GetRegistry() const;
    /** A new shared reference to the settings object. */
    std::shared_ptr<CKalmirData> GetKalmirData() const { return m_data; }
    COutputController* GetOutputController() override { return m_output.get(); }
    std::shared_ptr<IEngineSettings> GetEngineSettings() override;
    /** The open scene, or null. */
    CScene* GetScene() const override { return m_pScene; }
    /** The scene view, or null while no scene is open. */
    CScenePanel* GetMainScenePanel() const override { return m_pScenePanel; }
    void SetMainScenePanel(CScenePanel* panel) { m_pScenePanel = panel; }
    CShaderEditor* GetShaderEditor() const { return m_pShaderEditor; }
    /** Registers the editor (null: none); a file it opens by any road is no longer said to be
     *  one that cannot be opened. */
    void SetShaderEditor(CShaderEditor* editor);
    /** The task list, or null while none is registered. */
    ITaskList* GetTaskList() const { return m_pTaskList; }
    /** Registers the task list (null: none); the notes of files put back that waited for
     *  one are shown in it next. */
    void SetTaskList(ITaskList* list);
    CContainerTreePanel* GetContainerTreePanel() const { return m_pContainerTreePanel; }
    void SetContainerTreePanel(CContainerTreePanel* panel) { m_pContainerTreePanel = panel; }
    CSceneTreePanel* GetSceneTreePanel() const { return m_pSceneTreePanel; }
    void SetSceneTreePanel(CSceneTreePanel* panel) { m_pSceneTreePanel = panel; }
    QMainWindow* GetMainWindow() const { return m_pMainWindow; }
    void SetMainWindow(QMainWindow* window) { m_pMainWindow = window; }
    /** The "Open" list. */
    RecentFiles* GetRecentFiles() const { return m_pRecentFiles; }
    /** The "Exported" list. */
    RecentFiles* GetRecentlyExportedFiles() const { return m_pRecentlyExportedFiles; }
    /** The settings object's start-up directory. */
    QString GetStartupDirectory() const;
    /** Whether "--screenshot=" was given: message boxes of opening and closing stay silent. */
    bool GetScreenshot() const { return m_bScreenshot; }
    /** The file name given with "--screenshot=" (possibly empty). */
    const QString& GetScreenshotFileName() const { return m_screenshotFileName; }
    /** One line on standard error naming why a screenshot run fails: the run shows no boxes. */
    static void ReportScreenshotFailure(const QString& reason);

    /** A non-empty text shows in the status bar for 1000 ms; an empty one clears it. */
    void SetStatus(const QString& text);

    /** Opens a file by its lower-cased suffix: "kiv" as the scene, "jex" in the shader editor,
     *  anything else not at all. True unless an open failed. */
    bool OpenFile(const QString& path);
    /** Opens a KIV file as the scene (closing the current one first) and shows it; false with
     *  a message box (none in screenshot mode) when it cannot. */
    bool OpenKiv(const QString& path);
    /** Asks about the open scene's changes, reads path, and only then closes the open scene
     *  and keeps the new one; false when the user keeps the open scene (an exception of the
     *  read propagates, with the open scene still open). */
    bool DoOpenNewKivAndCloseOld(const QString& path);
    /** Closes the open scene, asking to save a modified one; true when no scene is open
     *  afterwards. */
    bool CloseCurrentKiv();
    /** The save question of a modified open scene (none in screenshot mode); false when the
     *  scene must stay open: Cancel, or a save that failed. */
    bool AskToSaveScene();
    /** Closes the open scene without its save question (the editor's tabs still ask); false
     *  when a tab stays open, and the scene with it. */
    bool CloseSceneAfterAsking();
    /** Prepares the read scene's materials, creates its view and initialises it. */
    void DoInitNewKiv();
    /** Offers to edit the material of every effect or texture file that does not exist. */
    void CheckForRequiredFiles();
    /** False when the user chose to stop checking. */
    bool CheckForFile(const std::string& name, uint32_t material);
    /** Opens a scene of the built-in memory files by its registered name. */
    void OpenBuiltInKiv(const QString& name);
    /** Reads the open scene again (a built-in one from memory unless saved to a file first). */
    void ReloadKivFile();
    /** Writes the scene to path (empty: asks for a name); true when written. */
    bool SaveKiv(std::string path);
    /** Opens the start-up file of the command line (none: nothing); no message on failure. */
    bool DoStartupOpenFile();
    /** In screenshot mode: draws the view, writes the screenshot file and closes the window. */
    void GetScreenshotAndExit();
    /** The program's exit status of a screenshot run: 0 written, 1 not (yet) written. */
    int ScreenshotExitStatus() const { return m_screenshotWritten ? 0 : 1; }
    /** Opens a file in the shader editor and emits ShowEditor(); false after the message
     *  box "Error opening file." (also without an editor). */
    bool OpenInEditor(const QString& path) override;
    /** Saves the editor's current tab (as a new file when saveAs); the editor's result. */
    bool SaveShaderTab(bool saveAs);
    /** Closes the editor's current tab behind its save prompt; false when cancelled. */
    bool CloseCurrentShaderTab();
    /** Closes the editor's tabs one by one; false at the first that stays open (the rest
     *  stay open too), true when none is left. */
    bool CloseAllShaderTabs();

    /** Saves the shader tabs, then runs change, which reloads the effects or makes a new
     *  renderer; true when it ran. When a save is cancelled or fails change does not run,
     *  the status line says why, and nothing changes: the view draws what it drew and the
     *  menus show the choice it draws with. The dialogs that change a material's effect are
     *  handed it. */
    bool SaveTabsThen(const std::function<void()>& change);

    /** Deletes a material of the open scene once the shader tabs are saved (nothing without
     *  one, or when a save is cancelled or fails). */
    void DeleteMaterial(unsigned material) override;
    /** Deletes the material a material row of an explorer tree names; any other row, or
     *  none, deletes nothing. */
    void DeleteMaterialRow(const QTreeWidgetItem* item);
    /** The material number a material row of an explorer tree carries; *ok is false for any
     *  other row or none. */
    static unsigned MaterialOfRow(const QTreeWidgetItem* item, bool* ok);

    /** The find-and-replace dialog's remembered geometry and options. */
    const Settings::SFindReplace& FindReplaceSettings() const;
    /** Stores the fields mask selects (Settings::EFindReplaceField), saved at once. */
    void SetFindReplaceSettings(const Settings::SFindReplace& settings, unsigned mask);

    // User semantics.
    /** The scene view's effect manager; null while no view has a renderer. */
    CEffectManager* GetEffectManager() const override;
    /** Registers name (UTF-8) with the effect of material and stores its starting value (zeros;
     *  identity for 2x2, 3x3 and 4x4 float matrices) in the scene; the new id, or 0 with nothing
     *  stored when there is no effect manager or the effect refuses the name. */
    unsigned AddUserSemantic(unsigned material, const char* name,
                             const SGenericUniformDesc& description) override;
    /** Removes a user semantic (ids above 72) from the scene and the effect, then refreshes the
     *  material rows of the trees; fixed semantics are left alone. */
    void DeleteUserSemantic(unsigned semantic, unsigned material) override;
    /** Refreshes the material rows of both trees; the argument is not used. */
    void DoUpdateForAddRemoveSemantic(unsigned unused);
    /** Runs the value editor of a user semantic modally on the main window; nothing without an
     *  open scene. values are the scene's stored components of the semantic. */
    void OpenEditSemanticDialog(unsigned material, unsigned semantic, const QString& name,
                                const SGenericUniformDesc& description, const void* values) override;

    // The texture tool and the texture viewers.
    /** Starts the external texture tool on a texture file (a relative path is taken in the KIV
     *  folder), as one argument and without a shell; a tool that is not installed is looked
     *  for beside the program, then asked for. Returns without waiting for the tool: a tool
     *  that cannot start, or that ends with a status other than 0 or by a crash, is said later
     *  in a box over the main window naming it, the reason or its exit status, and the texture.
     *  A tool that keeps running is never waited for nor stopped, not even at quit. */
    void OpenInLumaforge(const QString& path) override;
    /** How many texture tools started here are still watched: their end, or their failure to
     *  start, has not yet been handled (and said, if it was a failure). */
    static int TextureToolsWatched();
    /** Whether the texture tool can open the texture of a texture row: the tool exists and the
     *  texture is a loaded file texture, not a render target. */
    bool CheckLumaforge(const QTreeWidgetItem* item);
    /** Whether the texture viewer can show the texture of a texture row: it is loaded and not
     *  a cube map. */
    bool CheckTexViewer(const QTreeWidgetItem* item);
    /** Opens the viewer of a texture, or raises the one already open for its file; null opens
     *  nothing. */
    void OpenInTextureViewer(const CTexture* texture) override;
    /** Deletes every open texture viewer. */
    void DeleteTextureViewers();
    /** The open viewer of a texture file, or null. */
    TextureViewerDialog* TextureViewer(const QString& fileName) const;

    /** Restores the window's saved tool bar and dock state, then its geometry; nothing
     *  stored leaves the window as it is. */
    void LoadLayout(QMainWindow& window);
    /** Stores the window's tool bar and dock state and its geometry, saved at once. */
    void SaveLayout(QMainWindow& window);

    /** Keys the main window receives, handed on to the scene view while one exists. */
    void keyPressEvent(QKeyEvent* event);
    void keyReleaseEvent(QKeyEvent* event);

    /** Refreshes the trees, the texture viewers and the view after a change, by code. */
    void HandleUpdate(unsigned code) override;
    /** Sets the selected node (-1 none), shows it in the scene explorer and says whether one
     *  is selected. */
    void SelectNode(int node) override;
    /** Frames the selected node in the scene view, if one exists. */
    void ZoomSelected() override;
    bool GetShaderEffectFiles(unsigned material, std::vector<std::string>* vertexFiles,
                              std::vector<std::string>* fragmentFiles) override;
    bool GetShaderEffectTextures(unsigned material, std::vector<std::string>* fileTextures) override;
    /** The KIV explorer highlights the items that refer to the objects. */
    void HighlightContainerObjects(const QList<KIVObject>& objects) override;
    /** The scene explorer highlights the items that refer to the objects. */
    void HighlightSceneNodes(const QList<KIVObject>& objects) override;
    /** The scene view's texture manager; empty (and a log message) without a scene view. */
    std::shared_ptr<CTextureManager> GetTextureManager() override;

    // Context menus of the explorer trees (run modally at the cursor; nothing without a scene).
    void nodeContextMenu() override;
    void objectContextMenu() override;
    /** "Show references" and "Delete" act on item, the row the menu was opened on. */
    void materialContextMenu(QTreeWidgetItem* item) override;
    void meshNodeContextMenu() override;
    void jexContextMenu(QTreeWidgetItem* item) override;
    void activePPContextMenu() override;
    void textureContextMenu(QTreeWidgetItem* item) override;
    /** Adds "Show references" for tree, also connected to the main window's slot (a SLOT()
     *  signature). */
    void RightClickMenuReferencable(QMenu& menu, QObject* tree, const char* slot);
    /** The mesh node's menu: references, material choice, data viewer, framing, hiding. */
    void RightClickMenuMeshNode(QMenu& menu);
    /** The effect-file row's menu: the file's effects to choose from, "Add User Semantic". */
    void RightClickMenuJEX(QMenu& menu, QTreeWidgetItem* item);
    /** "None" and the post-processes the effects declare, one submenu per file. */
    void RightClickMenuSelectPostProcess(QMenu& menu);
    /** The texture row's menu: the texture viewer and the texture tool. */
    void RightClickMenuTexture(QMenu& menu, QTreeWidgetItem* item);
    /** The post-process list the last post-process menu was built from. */
    const std::vector<SEffectNameInfo>& GetPostProcessList() const { return m_postProcesses; }
    /** Rebuilds the renderer's guide objects (grid, axes, lights and cameras). */
    void UpdateHelperObjects() override;
    /** The application's wait cursor; calls stack. */
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    /** A critical message box without parent. */
    void ErrorMesageBox(const QString& title, const QString& text);
    /** Starts playback: the next step counts the time from now. */
    void Play();
    /** Stops playback; the play flag alone stops the frames. */
    void Pause();
    /** The settings' animation interval, the frame rate used instead of the scene's own when
     *  the override is on. */
    unsigned GetAnimationInterval() const;
    void SetAnimationInterval(unsigned interval);
    /** Makes a cursor from the image at path, hot spot at its centre, for the scene view. */
    void SetCursorForScene(const QString& path);

signals:
    void StatusChanged(QString text, int milliseconds);
    void StatusCleared();
    void KIVFileOpened(QString path);
    void ShaderFileOpened(QString path);
    void SceneCreated();
    void SceneDestroyed();
    void SceneHasModifications(bool modified);
    void SceneHasEffects(bool hasEffects);
    void CursorChangedToSelect();
    /** The frame the open scene is now at, after a playback step or a frame chosen on the
     *  toolbar. */
    void CurrentFrameChanged(int frame);
    void HasSelection(bool selected);
    void ShowEditor();
    void ScenePanelCreated(CScenePanel* panel);
    void ScenePanelDeleted();
    void SceneMaterialsModified();
    /** A camera of the open scene was renamed, added or changed (update code 2). */
    void SceneCamerasModified();
    void OpenFileNameChanged();
    /** Antialiasing was asked to change but stayed on (or off): the tabs were not saved, so
     *  no new renderer was made. */
    void AntialiasingKept(bool on);

public slots:
    // Scene files.
    void OnOpenFile();
    void OnOpenFile(QString File);
    void OnSaveKIV();
    void OnSaveKIVAs();
    void OnCloseKIV();
    void OnReloadKIV();
    // Hiding.
    void onHideAll();
    void onUnhideAll();
    // Animation.
    void OnSceneFrameChanged(int iFrame);
    void OnChangeAnimationOptions(int iOption);
    void OnCameraSelectionChanged(int iCamIdx);
    // Mouse modes, render modes and view options.
    void OnSetMouseMode_Select();
    void OnSetMouseMode_Pan();
    void OnSetMouseMode_Rotate();
    void OnSetMouseMode_Zoom();
    void OnRender_Effects();
    void OnRender_NoEffects();
    void OnRender_Wireframe();
    void OnRender_WireframeNoEffects();
    void OnRender_DepthComplexity();
    void OnCull_Front();
    void OnCull_Back();
    void OnCull_Disable();
    void OnAntialias(bool bEnable);
    void OnDepthTest(bool bEnable);
    void OnShowGrid(bool bEnable);
    void OnShowAxisHelper(bool bEnable);
    void OnDefaultLighting(bool bEnable);
    void OnApplyShaders();
    void OnChangeBackgroundColour();
    // Dialogs.
    void OnDeleteMaterial();
    void OnOpenCurrentViewDialog();
    /** Shows the one semantic list window, creating it on the main window when none is open. */
    void OnOpenSemanticInfoDialog();
    /** Runs the material properties dialog for a material of the open scene, modally, with
     *  the main window as parent; nothing without an open scene. The flag is not used. */
    void OpenMaterialPropertiesDialog(int iMaterial, bool bUnused = false) override;
    /** Runs the camera properties dialog for a scene camera, modally, with the main window as
     *  parent; -1 edits the scene view's free camera. Nothing without an open scene, or for
     *  a camera the scene does not have. */
    void OpenCameraPropertiesDialog(int iCamera) override;
    /** Runs the light properties dialog for a light of the open scene, modally, with the main
     *  window as parent; nothing without an open scene, or for a light it does not have. */
    void OpenLightPropertiesDialog(unsigned int uiLight) override;

private slots:
    void OnScenePanelInitialized();
    void OnCheckScene();
    void OnSelectPostProcess(QAction* action);
    void OnObjectChangeActiveEffect(QAction* action);
    void OnObjectChangeMaterial(QAction* action);
    void OnTogglePlayPause();
    void OnAnimationTimeout();
    void OnOpenTextureViewer();
    void OnOpenLumaforge();
    void OnTextureViewerClosed();
    /** Runs the add semantic dialog for the material the sending action carries; refreshes
     *  the material rows when a semantic was added. */
    void OnAddUserSemantic();
    void OnOpenObjectDataViewer();

protected:
    // Building blocks of HandleUpdate, in the order it calls them.
    /** Runs menu modally at the cursor (a test may answer it). */
    virtual void RunMenu(QMenu& menu);
    /** Rebuilds one category (a tree item kind) of both explorer trees. */
    virtual void HandleUpdateTrees(int category);
    /** Refreshes every open texture viewer, in the order of their file names. */
    virtual void RefreshTextureViewers();
    /** Saves every shader tab; the editor's result. */
    virtual bool SaveAllShaderTabs();
    /** Saves tabs before a reload or a new renderer, refreshes viewers before a repaint, then
     *  hands the action to the view. False when a tab was not saved: nothing was reloaded. */
    bool HandleUpdateScenes(int action);
    /** Hands an action to the scene view, if one exists. */
    virtual void UpdateView(int action);
    /** The view's effects name each material in the task list as the scene does now. */
    void ShowMaterialNames();
    /** Milliseconds since the epoch that playback measures its steps with. */
    virtual int64_t AnimationClock() const;
    /** Tells the frame the open scene is at (CurrentFrameChanged). */
    void EmitCurrentFrame();

    /** Builds the settings object, both recent-file lists and the output channel, reads the
     *  command line and registers as the engine's host. Only the singleton and tests build one. */
    KalmirController();
    /** Makes scene (not owned, may be null) the open scene until the scene files are
     *  handled here; tests use it to run the dialogs on a scene of their own. */
    void SetOpenScene(CScene* scene) { m_pScene = scene; }

private:
    /** Reads the process's arguments; startupFile receives the start-up file, if any. */
    void ParseCommandLineArgs(QString& startupFile);
    /** Deletes the open scene, if any. */
    void DeleteScene();
    /** Box of the open road; in screenshot mode its texts go to standard error instead. */
    void OpenErrorBox(const QString& title, const QString& text);
    /** In screenshot mode, once the first frame was painted. */
    void OnScreenshotFramePainted();
    /** Saves the shader tabs ahead of a reload of the effects; false, said on the status
     *  line, when a save was cancelled or failed. */
    bool SaveTabsForReload();
    /** Makes this controller the one place the notes of saves put right go (the singleton
     *  does, once): each is said on standard error as it comes and shown in the window once,
     *  queued to the GUI thread, with the notes made before. */
    void TakeSaveNotes();
    /** Shows the waiting notes of saves put right (ShowWarning), once a task list is there. */
    void ShowSaveNotes();

    QMainWindow* m_pMainWindow = nullptr;
    CScene* m_pScene = nullptr;
    CShaderEditor* m_pShaderEditor = nullptr;
    /** Set while a change runs whose tabs SaveTabsThen has saved: its reload saves no more. */
    bool m_tabsSavedForReload = false;
    /** Set while Apply Shaders reloads the effects: the reload is a check the user asked for,
     *  which puts shaders a compiler left unchecked to it again. */
    bool m_checkingShaders = false;
    ITaskList* m_pTaskList = nullptr;
    CContainerTreePanel* m_pContainerTreePanel = nullptr;
    CSceneTreePanel* m_pSceneTreePanel = nullptr;
    CScenePanel* m_pScenePanel = nullptr;
    QString m_screenshotFileName;
    bool m_bScreenshot = false;
    bool m_screenshotTaken = false;
    bool m_screenshotWritten = false;
    RecentFiles* m_pRecentFiles = nullptr;
    RecentFiles* m_pRecentlyExportedFiles = nullptr;
    QTimer* m_pAnimationTimer = nullptr;
    int32_t m_animationMode = 0;
    int32_t m_pingPongDirection = 0;
    int64_t m_lastAnimationTick = 0;
    std::unique_ptr<COutputController> m_output;
    std::shared_ptr<CKalmirData> m_data;
    /** The open texture viewers by texture file name; a viewer the window deleted reads null. */
    std::map<QString, QPointer<TextureViewerDialog>> m_textureViewers;
    std::vector<SEffectNameInfo> m_postProcesses;
    /** Notes of saves put right, waiting for the window. */
    CSaveNotes m_saveNotes;
    bool m_takesSaveNotes = false;
};
