#pragma once

#include "engine/COutputController.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Scene-model test helpers: a host that records what the scene reports, settings with
// the application's defaults, a temporary folder, and small KIV scenes written to it.
namespace scenefixture
{

/// Settings whose values tests set directly.
class FakeSettings : public IEngineSettings
{
public:
    EAPIType api = OGLES2;
    std::string modifiedLine = "Modified by: MOXKalmir 2.9 | OpenGLES2 | OSX | test";
    std::string builtIn;
    std::string kivDirectory;
    SCamera currentCamera;
    std::string savedPath = "<none>";
    std::string savedBuiltIn = "<none>";

    EAPIType GetAPIType() const override { return api; }
    std::string GetAppModifiedString() const override { return modifiedLine; }
    std::string GetBuiltInFilename() const override { return builtIn; }
    MOXTVec3 GetDefaultLightDir() const override
    {
        return MOXTVec3(-0.5773502588f, -0.5773502588f, -0.5773502588f);
    }
    MOXTVec4 GetDefaultLightPos() const override { return MOXTVec4(1000, 1000, 1000, 1); }
    std::string GetKivDirectory() const override { return kivDirectory; }
    ERenderMode GetRenderingMode() const override { return renderingMode; }
    bool GetDefaultLighting() const override { return true; }
    void SetKivFilename(const std::string& path, const std::string& builtInName) override
    {
        savedPath = path;
        savedBuiltIn = builtInName;
    }
    SCamera GetCurrentCamera() const override { return currentCamera; }
    int GetViewportWidth() const override { return viewportWidth; }
    int GetViewportHeight() const override { return viewportHeight; }
    void SetViewportSize(int width, int height) override
    {
        viewportWidth = width;
        viewportHeight = height;
    }
    MOXTVec3 GetDefaultAmbient() const override { return defaultAmbient; }
    MOXTVec3 GetDefaultDiffuse() const override { return defaultDiffuse; }
    MOXTVec3 GetDefaultSpecular() const override { return defaultSpecular; }
    float GetDefaultShininess() const override { return defaultShininess; }
    int GetSelectedCompilerIndex() const override { return compilerIndex; }
    std::string GetCustomCompilerPath() const override { return customCompilerPath; }
    bool GetAntialiasing() const override { return antialiasing; }
    uint64_t GetStartTime() const override { return startTime; }
    bool GetDepthTest() const override { return depthTest; }
    bool GetCullFront() const override { return cullFront; }
    bool GetCullBack() const override { return cullBack; }
    bool GetDrawLightsAndCameras() const override { return drawLightsAndCameras; }
    uint32_t GetGridColourA() const override { return gridColourA; }
    uint32_t GetGridColourB() const override { return gridColourB; }
    bool ShowGrid() const override { return showGrid; }
    bool ShowAxisHelper() const override { return showAxisHelper; }
    int GetSelectedNode() const override { return selectedNode; }
    void SetCurrentCamera(const SCamera& camera) override
    {
        currentCamera = camera;
        currentCamera.number = SCamera::c_freeCamera;
        ++currentCameraWrites;
    }
    void SetAPIType(EAPIType type) override { api = type; }
    std::string GetPathTexToolGUI() const override { return texToolPath; }
    void SetPathTexToolGUI(const std::string& path) override { texToolPath = path; }
    bool OverideKivFPS() const override { return overrideKivFps; }
    void OverideKivFPS(bool on) override { overrideKivFps = on; }
    unsigned GetAnimationInterval() const override { return animationInterval; }
    void SetAnimationInterval(unsigned interval) override { animationInterval = interval; }
    void SetGridColourA(uint32_t argb) override { gridColourA = argb; }
    void SetGridColourB(uint32_t argb) override { gridColourB = argb; }
    void SetDrawLightsAndCameras(bool on) override { drawLightsAndCameras = on; }
    void SetSelectedCompilerIndex(int index) override { compilerIndex = index; }

    int viewportWidth = 640;
    int viewportHeight = 480;
    MOXTVec3 defaultAmbient = MOXTVec3(0.1f, 0.1f, 0.1f);
    MOXTVec3 defaultDiffuse = MOXTVec3(0.8f, 0.8f, 0.8f);
    MOXTVec3 defaultSpecular = MOXTVec3(1.0f, 1.0f, 1.0f);
    float defaultShininess = 16.0f;
    int compilerIndex = 2;
    std::string customCompilerPath;
    bool antialiasing = false;
    uint64_t startTime = 0;
    bool depthTest = true;
    bool cullFront = false;
    bool cullBack = false;
    bool drawLightsAndCameras = true;
    uint32_t gridColourA = 0xFF000000;
    uint32_t gridColourB = 0xFF808080;
    bool showGrid = true;
    bool showAxisHelper = true;
    int selectedNode = -1;
    ERenderMode renderingMode = eRenderEffects;
    int currentCameraWrites = 0;
    std::string texToolPath = "/../../Lumaforge/GUI/OSX_x86/LumaforgeGUI";
    bool overrideKivFps = false;
    unsigned animationInterval = 10;
};

/// An output channel that keeps the task-list rows it is given.
class RecordingOutput : public COutputController
{
public:
    std::vector<std::pair<std::string, int>> rows;

    void TaskListAddItemParseJEXString(CMOXTString, CMOXTString) override {}
    void TaskListAddItemParseMSFXString(CMOXTString, CMOXTString) override {}
    void TaskListClearAllItems() override { rows.clear(); }
    void StatusSet(CMOXTString) override {}
    void StatusLoadingEffects() override {}
    void StatusLoadingEffectsFile(CMOXTString) override {}
    void StatusReady() override {}
    void TaskListAddItem(const CMOXTString& text, TaskListType::EType type) override;
    void TaskListAddItem(const CMOXTString& text, const CMOXTString&, int, TaskListType::EType type) override
    {
        TaskListAddItem(text, type);
    }
};

/// Registered as the engine host for its lifetime; records update codes and task-list rows.
class FakeHost : public IEngineHost
{
public:
    /// withSettings false: the host has no settings object, as in tools.
    explicit FakeHost(bool withSettings = true);
    ~FakeHost() override;

    COutputController* GetOutputController() override { return &output; }
    std::shared_ptr<IEngineSettings> GetEngineSettings() override { return settings; }
    void HandleUpdate(unsigned code) override { updates.push_back(code); }
    CScene* GetScene() const override { return scene; }
    void UpdateHelperObjects() override { ++helperUpdates; }

    std::shared_ptr<FakeSettings> settings;
    RecordingOutput output;
    std::vector<unsigned> updates;
    int helperUpdates = 0;
    /// What GetScene answers; not owned.
    CScene* scene = nullptr;
};

/// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

/// The message of the std::runtime_error that action throws; empty when it throws none.
std::string ErrorOf(const std::function<void()>& action);

/// Byte contents of a file ("" when it cannot be read).
std::string ReadBytes(const std::string& path);

/// Replaces the file's contents with text, byte for byte.
void WriteText(const std::string& path, const std::string& text);

/// The scene part of a KIV file, written again with fixed texts, so two files compare byte for
/// byte whatever their options and history.
std::string SceneBytesOf(const std::string& path);

/// The scene loaded from kiv (a file or a built-in name such as "__sphere.kiv"), its first
/// object given a new material when the scene has none, so that effects of material 0 load.
std::unique_ptr<CScene> LoadWithMaterial(const std::string& kiv);

/**
 * A scene record owning its arrays. Mesh node i shows mesh i % meshes, a triangle list of
 * one triangle (positions (0,0,0), (1,0,0), (0,1,0) scaled by i + 1); lights and cameras
 * follow with a node each (static position and rotation keys).
 */
struct SceneRecord
{
    SKIVScene scene;
    SceneRecord(uint32_t meshNodes, uint32_t materials, uint32_t textures, uint32_t lights, uint32_t cameras);
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;
    /// Writes the scene to path with the texts; false when it cannot.
    bool Write(const std::string& path, const char* options = "cS=2\n",
               const char* history = "exported") const;
};

} // namespace scenefixture
