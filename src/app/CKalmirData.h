#pragma once

#include "app/FindReplaceSettings.h"
#include "app/KalmirViewModes.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTVector.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class CScene;
class ICompilerConfiguration;
class KalmirController;
class MOXPreferences;

/**
 * The application's settings and view state; one exists, created by the
 * controller and shared by shared ownership.
 *
 * Persistent settings are read from the per-user store "MOXKalmir" when the
 * object is built (every key falls back to its default when it is absent or of
 * another type) and the Rendering and Window groups are written back when it
 * is destroyed. The find-and-replace group and the main-window layout are
 * written the moment they change. Everything else is view state held in
 * memory. Setters that change what the view shows end with the controller's
 * update 8 (redraw) or, for antialiasing, update 5 (renderer rebuild). GUI
 * thread only.
 */
class CKalmirData final : public IEngineSettings
{
public:
    /** Opens both stores and reads every setting. controller is not owned; it may be
     *  null, and then no update is sent. */
    explicit CKalmirData(KalmirController* controller);
    /** Writes the Rendering and Window groups back and closes both stores. */
    ~CKalmirData() override;
    CKalmirData(const CKalmirData&) = delete;
    CKalmirData& operator=(const CKalmirData&) = delete;

    /** The main store "MOXKalmir". */
    MOXPreferences* GetRegistry() const { return m_mainStore.get(); }
    /** The store of recently exported files "KIVFiles". */
    MOXPreferences* GetRecentlyExportedRegistry() const { return m_exportedStore.get(); }

    // Scene file names and folders (UTF-8).
    void SetKivFilename(const std::string& path, const std::string& builtInName) override;
    /** The KIV file name, or empty while a built-in scene is shown. */
    std::string GetKivFilename() const;
    /** The name a Save or a Reload of the scene takes: the KIV file name while it still leads
     *  where it led when given, otherwise the file it led to then, which the scene was read from
     *  (a link it was opened by, or a linked folder on its way, removed or turned elsewhere
     *  since). Empty while a built-in scene is shown. */
    std::string GetKivSaveName() const;
    std::string GetBuiltInFilename() const override { return m_builtInName; }
    bool BuiltInScene() const { return !m_builtInName.empty(); }
    /** The folder the KIV file's names lead from, where the file lies (a link it was opened or
     *  saved by followed, once, when given), or the current directory while a built-in scene
     *  is shown. */
    std::string GetKivDirectory() const override;
    /** The main scene view's camera; a default camera while no view exists. */
    SCamera GetCurrentCamera() const override;
    /** Gives the main scene view a scene camera (-1 its free camera, -2 the one following
     *  the selection), then redraws; nothing without a view. */
    void SetCurrentCameraNumber(int number) override;
    /** Copies the camera into the main scene view's free camera, switches the view to it and
     *  repaints (update 8); nothing while no view exists. */
    void SetCurrentCamera(const SCamera& camera) override;
    /** The KIV file's folder as GetKivDirectory has it, whatever is shown; empty when there is
     *  no file name. */
    std::string GetOpenDirectory() const;
    std::string GetStartupDirectory() const { return m_startupDirectory; }
    std::string GetEffectFileExt() const override { return "jex"; }

    // View state.
    void SetViewportSize(int width, int height) override;
    int GetViewportWidth() const override { return m_viewportWidth; }
    int GetViewportHeight() const override { return m_viewportHeight; }
    void SetSelectedNode(int node);
    int GetSelectedNode() const override { return m_selectedNode; }
    void SetRenderingMode(ERenderMode mode);
    ERenderMode GetRenderingMode() const override { return m_renderingMode; }
    void SetMouseMoveMode(EMouseMoveMode mode) { m_mouseMoveMode = mode; }
    EMouseMoveMode GetMouseMoveMode() const override { return m_mouseMoveMode; }
    /** Stores the flag, then starts or stops playback. */
    void SetPlay(bool play);
    void TogglePlayPause();
    bool GetPlay() const { return m_play; }
    /** The open scene, or null. */
    CScene* GetScene() const;
    /** The open scene's background colour (nothing without a scene). */
    void SetBackgroundColour(const MOXTVec3& colour);
    uint64_t GetStartTime() const override { return m_startTime; }
    void SetStartTime(uint64_t milliseconds) { m_startTime = milliseconds; }
    void SetViewMode(EViewMode mode) { m_viewMode = mode; }
    EViewMode GetViewMode() const { return m_viewMode; }

    // Rendering and navigation settings.
    void SetDepthTest(bool on);
    bool GetDepthTest() const override { return m_depthTest; }
    /** Turning front culling on turns back culling off. */
    void SetCullFront(bool on);
    bool GetCullFront() const override { return m_cullFront; }
    /** Turning back culling on turns front culling off. */
    void SetCullBack(bool on);
    bool GetCullBack() const override { return m_cullBack; }
    void SetAntialiasing(bool on);
    bool GetAntialiasing() const override { return m_antialiasing; }
    void SetDefaultLighting(bool on);
    bool GetDefaultLighting() const override { return m_defaultLighting; }
    void SetDrawLightsAndCameras(bool on) override;
    bool GetDrawLightsAndCameras() const override { return m_drawLightsAndCameras; }
    /** 0xAARRGGBB. */
    void SetGridColourA(uint32_t argb) override;
    uint32_t GetGridColourA() const override { return m_gridColourA; }
    void SetGridColourB(uint32_t argb) override;
    uint32_t GetGridColourB() const override { return m_gridColourB; }
    void SetShowGrid(bool on) { m_showGrid = on; }
    bool ShowGrid() const override { return m_showGrid; }
    void SetShowAxisHelper(bool on) { m_showAxisHelper = on; }
    bool ShowAxisHelper() const override { return m_showAxisHelper; }
    void SetAnimationInterval(unsigned interval) override { m_animationInterval = interval; }
    unsigned GetAnimationInterval() const override { return m_animationInterval; }
    void OverideKivFPS(bool on) override { m_overrideKivFps = on; }
    bool OverideKivFPS() const override { return m_overrideKivFps; }
    void SetRotateAroundSelected(bool on) override { m_rotateAroundSelected = on; }
    bool GetRotateAroundSelected() const override { return m_rotateAroundSelected; }
    void SetInvertMouse(bool on) { m_invertMouse = on; }
    bool GetInvertMouse() const override { return m_invertMouse; }
    void SetMouseSensitivity(double factor) { m_mouseSensitivity = factor; }
    double GetMouseSensitivity() const override { return m_mouseSensitivity; }
    void SetPathTexToolGUI(const std::string& path) override { m_texToolPath = path; }
    std::string GetPathTexToolGUI() const override { return m_texToolPath; }
    void SetPathCollada2KIV(const std::string& path) { m_exporterPath = path; }
    std::string GetPathCollada2KIV() const { return m_exporterPath; }
    void SetDefaultAmbient(const MOXTVec3& colour) { m_defaultAmbient = colour; }
    MOXTVec3 GetDefaultAmbient() const override { return m_defaultAmbient; }
    void SetDefaultDiffuse(const MOXTVec3& colour) { m_defaultDiffuse = colour; }
    MOXTVec3 GetDefaultDiffuse() const override { return m_defaultDiffuse; }
    void SetDefaultSpecular(const MOXTVec3& colour) { m_defaultSpecular = colour; }
    MOXTVec3 GetDefaultSpecular() const override { return m_defaultSpecular; }
    void SetDefaultShininess(float shininess) { m_defaultShininess = shininess; }
    float GetDefaultShininess() const override { return static_cast<float>(m_defaultShininess); }
    MOXTVec3 GetDefaultLightDir() const override;
    MOXTVec4 GetDefaultLightPos() const override;

    // Compiler choice.
    /** The compiler index in use (3 names the custom compiler): the one record of the choice,
     *  the editor's compiler settings ("Compiler/CompilerSelection"), which Preferences shows
     *  and saves with the custom path beside it. A start reads it there (or, in a store from
     *  before that record, where runs then kept it: AdoptEarlierCompilerChoice); the exit writes
     *  nothing of it, so another window's later exit never undoes what OK saved. */
    int GetSelectedCompilerIndex() const override;
    /** Takes the index as given and, where it differs from the one in use, saves it at once
     *  into that record, as Preferences' OK does: a later start runs the same choice even if
     *  this run never reaches its exit. A failed save is the store's latest failure
     *  (MOXPreferences::lastSaveFailure). */
    void SetSelectedCompilerIndex(int index) override;
    /** The position in a list of count configurations to compile with: the stored index
     *  when it lies inside the list, otherwise position 2 (the last one of a shorter
     *  list); -1 for an empty list. */
    int SelectedCompilerPosition(int count) const;
    /** The available configuration at SelectedCompilerPosition, or null when none is
     *  offered. Callers compile with a copy (getInstance()). */
    const ICompilerConfiguration* SelectedCompiler() const;
    const QString& GetCompilerPath() const { return m_compilerPath; }
    /** The path the preferences saved for "Custom Compiler" (the editor's "Compiler/GLSLES"),
     *  which effect validation runs when that entry is chosen. */
    std::string GetCustomCompilerPath() const override;
    /** The path the editor's compiles run for the saved choice (CompilerWisdom::
     *  chosenCompilerPath of the stored index and the custom path). */
    QString EditorCompilerPath() const;

    // API selection.
    /** Takes the name; the six known names (case-sensitive) set the type, any other
     *  name becomes "OGLES2" and leaves the type alone. */
    void SetApiName(const std::string& name);
    /** Stores the type; a type outside 0..5 is kept but named "OGLES2". */
    void SetAPIType(EAPIType type) override;
    std::string GetApiName() const { return m_apiName; }
    EAPIType GetAPIType() const override { return m_apiType; }

    // Window state.
    int MainWindowState() const { return m_windowMode; }
    void SetMainWindowState(int mode) { m_windowMode = mode; }
    const MOXTVec4& FloatingSceneGeometry() const { return m_floatingScene; }
    void SetFloatingSceneGeometry(const MOXTVec4& geometry) { m_floatingScene = geometry; }
    const MOXTVec4& FloatingEditorGeometry() const { return m_floatingEditor; }
    void SetFloatingEditorGeometry(const MOXTVec4& geometry) { m_floatingEditor = geometry; }
    /**
     * Reads the saved toolbar and dock state and the window geometry. For a key
     * that is present the caller receives a new[]-allocated copy (to delete[]) and
     * its length; for an absent one the pointer and length stay as they were.
     */
    void GetMainWindowState(unsigned char*& state, unsigned& stateLength, unsigned char*& geometry,
                            unsigned& geometryLength);
    /** Stores both byte blocks and saves the main store at once. */
    void SetMainWindowState(const unsigned char* state, unsigned stateLength, const unsigned char* geometry,
                            unsigned geometryLength);
    const Settings::SFindReplace& FindReplaceSettings() const { return m_findReplace; }
    /** Reloads the main store, writes and copies the fields whose mask bit is set
     *  (Settings::EFindReplaceField) and saves the store. */
    void SetFindReplaceSettings(const Settings::SFindReplace& settings, unsigned mask);

    // Texts.
    /** "Modified by: MOXKalmir | <API label> | <platform> | <build>" (OSX, Windows, Linux), added to a saved
     * KIV file's history. */
    std::string GetAppModifiedString() const override;
    /** "<file name> - MOXKalmir<API suffix>", without the file part while none or a built-in
     *  scene is open. */
    QString GetAppTitle() const;

    /** A stored colour 0x00RRGGBB as components 0..1; the top byte is ignored. */
    static MOXTVec3 ColourFromStored(int stored);
    /** Components truncated to bytes (c × 255, masked) packed as 0x00RRGGBB. */
    static int ColourToStored(const MOXTVec3& colour);
    /** Name of an API type, "OGLES2" outside 0..5. */
    static const char* ApiNameOf(EAPIType type);

private:
    void ReadSettings();
    /** The compiler index a store from before the choice's one record keeps only under
     *  "Rendering/selectedCompilerIdx" taken as the choice in use, written nowhere; a store
     *  with "Compiler/CompilerSelection" keeps that. */
    void AdoptEarlierCompilerChoice();
    void WriteSettings();
    void Update(unsigned code);
    template <typename T> void SetAndUpdate(T& field, T value, unsigned code)
    {
        field = value;
        Update(code);
    }

    QString m_compilerPath;
    KalmirController* m_controller;
    std::string m_appName = "MOXKalmir";
    std::unique_ptr<MOXPreferences> m_mainStore;
    std::unique_ptr<MOXPreferences> m_exportedStore;
    uint64_t m_startTime = 0;
    std::string m_kivFilename;
    /// The folder m_kivFilename's names lead from, taken when it was given.
    std::string m_kivFolder;
    // The file the KIV file name led to when given, every link of the name followed.
    std::string m_kivFile;
    // The kernel's own name of that file then, every link on the way followed (a linked folder
    // too); empty where there was no file.
    std::string m_kivRead;
    std::string m_startupDirectory;
    ERenderMode m_renderingMode = eRenderEffects;
    int m_selectedNode = -1;
    bool m_play = false;
    std::string m_builtInName;
    EMouseMoveMode m_mouseMoveMode = eMouseSelect;
    EAPIType m_apiType = OGLES2;
    std::string m_apiName;
    EViewMode m_viewMode = eViewDefault;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    bool m_depthTest = true;
    bool m_cullFront = false;
    bool m_cullBack = true;
    bool m_antialiasing = true;
    bool m_defaultLighting = true;
    bool m_showGrid = true;
    bool m_showAxisHelper = true;
    uint32_t m_gridColourA = 0xFFFFFFFFu;
    uint32_t m_gridColourB = 0xFFFFFFFFu;
    unsigned m_animationInterval = 0;
    bool m_overrideKivFps = false;
    bool m_rotateAroundSelected = true;
    bool m_invertMouse = false;
    double m_mouseSensitivity = 1.0;
    std::string m_texToolPath;
    std::string m_exporterPath;
    bool m_drawLightsAndCameras = true;
    MOXTVec3 m_defaultAmbient;
    MOXTVec3 m_defaultDiffuse;
    MOXTVec3 m_defaultSpecular;
    double m_defaultShininess = 0.0;
    Settings::SFindReplace m_findReplace;
    int m_windowMode = 3;
    MOXTVec4 m_floatingScene;
    MOXTVec4 m_floatingEditor;
};
