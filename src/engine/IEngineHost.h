#pragma once

#include "engine/EAPIType.h"
#include "engine/EMouseMoveMode.h"
#include "engine/ERenderMode.h"
#include "engine/SCamera.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEffectManager;
class COutputController;
class CScene;
class CScenePanel;
class CTexture;
class CTextureManager;
class QString;
class QTreeWidgetItem;
struct KIVObject;
struct SGenericUniformDesc;
template <typename T> class QList;

/**
 * What the engine reads of the application's settings and view state. The shell's settings
 * object implements it; the engine never includes a shell header. Grows as engine code needs
 * more of the settings.
 */
class IEngineSettings
{
public:
    virtual ~IEngineSettings() = default;

    virtual EAPIType GetAPIType() const = 0;
    /** "Modified by: <app> <version> | <API name> | <platform> | <build>": the same text for the run. */
    virtual std::string GetAppModifiedString() const = 0;
    /** Name of the open built-in scene; empty when a file is open. */
    virtual std::string GetBuiltInFilename() const = 0;
    virtual MOXTVec3 GetDefaultLightDir() const = 0;
    virtual MOXTVec4 GetDefaultLightPos() const = 0;
    /** The folder the open KIV file's names lead from, where the file lies (a link it was
     *  opened by followed, MOXTNamesFolder), or the current directory for a built-in scene. */
    virtual std::string GetKivDirectory() const = 0;
    virtual ERenderMode GetRenderingMode() const = 0;
    /** Whether the built-in effects are lit. */
    virtual bool GetDefaultLighting() const = 0;
    virtual void SetKivFilename(const std::string& path, const std::string& builtInName) = 0;
    /** The main scene view's current camera (a new camera is made from it). */
    virtual SCamera GetCurrentCamera() const = 0;
    /** Size of the main scene view in pixels; viewport-sized targets follow it. */
    virtual int GetViewportWidth() const = 0;
    virtual int GetViewportHeight() const = 0;
    /** The main scene view's new size. */
    virtual void SetViewportSize(int width, int height) = 0;
    /** Material values shown where an effect has no material of the scene. */
    virtual MOXTVec3 GetDefaultAmbient() const = 0;
    virtual MOXTVec3 GetDefaultDiffuse() const = 0;
    virtual MOXTVec3 GetDefaultSpecular() const = 0;
    virtual float GetDefaultShininess() const = 0;
    /** The chosen compiler's index as stored; it may lie outside the compiler list. */
    virtual int GetSelectedCompilerIndex() const = 0;
    /** The path (UTF-8) the "Custom Compiler" entry, the index just past the compiler list,
     *  runs the fallback compiler with; empty for the compiler's own executable. */
    virtual std::string GetCustomCompilerPath() const { return std::string(); }

    // What the frame renderer reads.
    virtual bool GetAntialiasing() const = 0;
    /** Milliseconds since the epoch when the program started (time semantics count from it). */
    virtual uint64_t GetStartTime() const = 0;
    virtual bool GetDepthTest() const = 0;
    virtual bool GetCullFront() const = 0;
    virtual bool GetCullBack() const = 0;
    virtual bool GetDrawLightsAndCameras() const = 0;
    /** Grid colours as ARGB numbers: A the two centre lines, B the fine grid. */
    virtual uint32_t GetGridColourA() const = 0;
    virtual uint32_t GetGridColourB() const = 0;
    virtual bool ShowGrid() const = 0;
    virtual bool ShowAxisHelper() const = 0;
    /** The selected scene object, drawn with its bounding box; -1 for none. */
    virtual int GetSelectedNode() const = 0;

    // What the scene view's navigation reads. The defaults are the program's own, for
    // settings that keep no navigation choices (tests, tools).
    /** What a left-button drag does. */
    virtual EMouseMoveMode GetMouseMoveMode() const { return eMouseSelect; }
    /** Scales the view's pans and dollies; 1.0 to 10.0 from the window. */
    virtual double GetMouseSensitivity() const { return 1.0; }
    /** Orbits turn about the selected object instead of the scene's centre. */
    virtual bool GetRotateAroundSelected() const { return true; }
    virtual void SetRotateAroundSelected(bool on) { (void)on; }
    /** The fly mode's vertical turn is inverted. */
    virtual bool GetInvertMouse() const { return false; }

    // What the camera and preferences dialogs edit.
    /** Gives the camera to the main scene view, which keeps it as its free camera and
     *  repaints; nothing without a view. */
    virtual void SetCurrentCamera(const SCamera& camera) = 0;
    /** Takes effect when the program next starts. */
    virtual void SetAPIType(EAPIType type) = 0;
    /** Path of the separate texture tool (UTF-8). */
    virtual std::string GetPathTexToolGUI() const = 0;
    virtual void SetPathTexToolGUI(const std::string& path) = 0;
    /** Whether the animation rate below replaces the scene file's own. */
    virtual bool OverideKivFPS() const = 0;
    virtual void OverideKivFPS(bool on) = 0;
    /** Frames per second while the override is on. */
    virtual unsigned GetAnimationInterval() const = 0;
    virtual void SetAnimationInterval(unsigned interval) = 0;
    virtual void SetGridColourA(uint32_t argb) = 0;
    virtual void SetGridColourB(uint32_t argb) = 0;
    virtual void SetDrawLightsAndCameras(bool on) = 0;
    /** The compiler index that compile requests and effect validation choose by. */
    virtual void SetSelectedCompilerIndex(int index) = 0;

    // What the explorer trees read and change.
    /** The extension of effect files: "jex", or "fx" for the other effect-file kind. */
    virtual std::string GetEffectFileExt() const { return "jex"; }
    /** Makes a scene camera (or -1 the free camera, -2 following the selection) the view's
     *  camera and repaints; nothing without a scene view. */
    virtual void SetCurrentCameraNumber(int camera) { (void)camera; }
};

/**
 * The engine's way up to the application: the output channel, the settings and the update
 * handler. The shell registers its controller once at start-up; until then (and in tests)
 * a host that reports nothing, has no settings and ignores updates answers.
 */
class IEngineHost
{
public:
    virtual ~IEngineHost() = default;

    /** Never null. */
    virtual COutputController* GetOutputController() = 0;
    /** May be null when no settings object exists (tests, tools). */
    virtual std::shared_ptr<IEngineSettings> GetEngineSettings() = 0;
    /** Refreshes the views after a scene change (0 materials, 2 camera, 3 light, 7 effect
     *  assignment, 8 view only). */
    virtual void HandleUpdate(unsigned code) = 0;
    /** A long operation starts and ends (a wait cursor where there is a screen); calls nest. */
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    /** The open scene, or null when none is open. */
    virtual CScene* GetScene() const = 0;
    /** The effect manager of the main scene view; null while no view has a renderer. */
    virtual CEffectManager* GetEffectManager() const { return nullptr; }
    /**
     * Registers name (UTF-8) as a user semantic with the effect of material and stores its
     * starting value (zeros; identity for square float matrices) in the scene. Returns the new
     * semantic's id, or 0 when nothing was added (no effect manager, or the effect refused it).
     */
    virtual unsigned AddUserSemantic(unsigned material, const char* name,
                                     const SGenericUniformDesc& description)
    {
        (void)material;
        (void)name;
        (void)description;
        return 0;
    }
    /** Makes node the selected object (-1 none), as a pick in the scene view does; a host
     *  without a selection ignores it. */
    virtual void SelectNode(int node) { (void)node; }

    /** The guide objects (grid, axes, light and camera symbols) changed: rebuild and redraw
     *  them where a view shows them. */
    virtual void UpdateHelperObjects() {}

    // What the explorer trees ask of the shell. The defaults do nothing (null, false), so a
    // host without trees or dialogs need not answer them.
    /** The scene view, or null while no scene is open. */
    virtual CScenePanel* GetMainScenePanel() const { return nullptr; }
    /** The scene view's texture manager; empty without a scene view. */
    virtual std::shared_ptr<CTextureManager> GetTextureManager();
    /** The KIV explorer highlights the items that refer to the objects. */
    virtual void HighlightContainerObjects(const QList<KIVObject>& objects) { (void)objects; }
    /** The scene explorer highlights the items that refer to the objects. */
    virtual void HighlightSceneNodes(const QList<KIVObject>& objects) { (void)objects; }
    /** Context menus of the trees' rows, run modally at the cursor; nothing without a scene. */
    virtual void nodeContextMenu() {}
    virtual void objectContextMenu() {}
    /** item is the material row the menu was opened on, in either tree. */
    virtual void materialContextMenu(QTreeWidgetItem* item) { (void)item; }
    virtual void meshNodeContextMenu() {}
    virtual void activePPContextMenu() {}
    virtual void textureContextMenu(QTreeWidgetItem* item) { (void)item; }
    virtual void jexContextMenu(QTreeWidgetItem* item) { (void)item; }
    /** Modal property dialogs of one scene object. */
    virtual void OpenLightPropertiesDialog(unsigned light) { (void)light; }
    virtual void OpenCameraPropertiesDialog(int camera) { (void)camera; }
    virtual void OpenMaterialPropertiesDialog(int material, bool unused) { (void)material, (void)unused; }
    /** The modal editor of one user semantic's stored value. */
    virtual void OpenEditSemanticDialog(unsigned material, unsigned semantic, const QString& name,
                                        const SGenericUniformDesc& description, const void* values)
    {
        (void)material, (void)semantic, (void)name, (void)description, (void)values;
    }
    /** Opens a file in the shader editor; false when it cannot. */
    virtual bool OpenInEditor(const QString& path) { return (void)path, false; }
    /** Opens or raises the viewer of a texture (null: nothing). */
    virtual void OpenInTextureViewer(const CTexture* texture) { (void)texture; }
    /** Starts the external texture tool on a file. */
    virtual void OpenInLumaforge(const QString& path) { (void)path; }
    /** Deletes a material of the open scene. */
    virtual void DeleteMaterial(unsigned material) { (void)material; }
    /** Deletes a user semantic (ids above the program's own) of a material. */
    virtual void DeleteUserSemantic(unsigned semantic, unsigned material) { (void)semantic, (void)material; }
    /** The external vertex and fragment shader files of a material's effect, as its effect file
     *  names them (either list may be null); false, lists untouched, while no view has a renderer. */
    virtual bool GetShaderEffectFiles(unsigned material, std::vector<std::string>* vertexFiles,
                                      std::vector<std::string>* fragmentFiles)
    {
        (void)material;
        (void)vertexFiles;
        (void)fragmentFiles;
        return false;
    }
    /** The file textures (render targets left out) of a material's effect, as its effect file
     *  names them; false, list untouched, while no view has a renderer. */
    virtual bool GetShaderEffectTextures(unsigned material, std::vector<std::string>* fileTextures)
    {
        (void)material;
        (void)fileTextures;
        return false;
    }
    /** Frames the selected node in the main scene view. */
    virtual void ZoomSelected() {}

    /** The registered host, or the null host. */
    static IEngineHost& Get();
    /** Registers host (null restores the null host). Not owned. Call on the GUI thread. */
    static void Set(IEngineHost* host);
};
