#pragma once

#include "engine/CEffectManager.h"
#include "engine/CRenderPass.h"
#include "engine/SLineVertex.h"
#include "engine/SMouseData.h"
#include "toolkit/MOXTArray.h"
#include "toolkit_gl/MOXTContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class C3DCapabilities;
class CAPIRenderer;
class CEffect;
class CMOXTModelKIV;
class COGLRenderer;
class COutputController;
class CScene;
class IEngineHost;
class IEngineSettings;
struct SCamera;
struct SMatrixData;
struct SUniformDesc;

/**
 * The frame renderer of the scene view. Owns the OpenGL renderer with its capabilities, the
 * effect manager (and through it the effects, the texture manager and the render-pass list),
 * the framebuffers of the passes, the gizmo scenes, the grid lines and the default texture.
 * Draws the passes in list order: each pass binds its framebuffer and state, then either draws
 * its post-process effect on the full-screen quad or the visible objects (opaque ones first,
 * blending ones far to near) followed by the gizmos, the grid and the axis helper.
 * The GUI thread only, with the view's GL context current.
 */
class CRenderPassManager
{
public:
    /**
     * Builds the renderer, checks the GL version for the OGLES3 API type, loads every effect
     * and the helper scenes. Throws std::runtime_error with a ready message on failure. The
     * scene and the host are not owned; the host's settings must exist. The effects' load is
     * a check, as the scene opens, unless given the compiler's answers the renderer before this
     * one kept, which stand (CEffectManager::Init).
     */
    CRenderPassManager(CScene* scene, IEngineHost& host, std::shared_ptr<CShaderAnswers> answers = nullptr);
    ~CRenderPassManager();

    CRenderPassManager(const CRenderPassManager&) = delete;
    CRenderPassManager& operator=(const CRenderPassManager&) = delete;

    /** Reloads all effects and rebuilds the framebuffers, under the wait cursor; a check puts
     *  every shader to the compiler chosen now again (CEffectManager::LoadEffects). */
    void LoadEffects(CEffectManager::ELoad load = CEffectManager::ELoad::Reload);
    /** Takes the viewport size from the settings, resizes the viewport-sized render targets and
     *  rebuilds the framebuffers. */
    void NotifyViewportResized();
    void CreateAllFBOs();
    void DestroyAllFBOs();

    /** Draws one frame: every pass in list order. hidden has one flag per scene object. */
    bool DoAllRenders(int width, int height, SCamera* camera, SMouseData mouse, std::vector<bool> hidden);
    bool DoRenderPass(CRenderPass& pass, uint32_t width, uint32_t height, SCamera* camera, SMouseData mouse,
                      std::vector<bool> hidden);
    void RenderObject(unsigned object, SMatrixData& data, CEffect* effect, const CRenderPass& pass);
    /** One bone batch of a mesh (object -1: the post-process quad); the cursors run on over the
     *  batches of one effect pass. */
    void DrawMesh(int object, unsigned batch, unsigned batchCount, int* stripCursor, int* indexCursor,
                  bool defaultLayout);
    void RenderPostProcess(SMatrixData& data, CEffect* effect, const CRenderPass& pass);

    void DrawLightNodes(const SMatrixData& data);
    void DrawCameraNodes(const SMatrixData& data);
    void CalculateGridHelper();
    void DrawGridHelper(const SMatrixData& data);
    void DrawAxisHelper(const SMatrixData& data);
    /** The grid settings changed: the grid is rebuilt before it is next drawn. */
    void HelperObjectsChanged() { m_gridDirty = true; }
    static float ScaleFactor(const CMOXTModelKIV* model, const MOXTMat4& modelView);

    CEffect* GetEffectForObject(unsigned object);
    /** The effect manager's description of a material's effect-file effect. */
    bool GetShaderEffectDetails(unsigned material, std::vector<std::string>* vertexFiles,
                                std::vector<std::string>* fragmentFiles,
                                std::vector<CEffectManager::STextureDesc>* textures,
                                CMOXTArray<SUniformDesc>* uniforms);
    bool GetScreenshotData(unsigned char* buffer, int width, int height);

    bool LoadDefaultTexture(const char* fileName, uint32_t& textureName);
    void DestroyDefaultTexture(uint32_t& textureName);

    // For the view and for tests.
    CEffectManager* GetEffectManager() const { return m_effectManager; }
    std::vector<CRenderPass>& GetRenderPasses() { return m_renderPasses; }
    const std::vector<SLineVertex>& GetGridLinesB() const { return m_gridLinesB; }
    const std::vector<SLineVertex>& GetGridLinesA() const { return m_gridLinesA; }
    bool IsGridDirty() const { return m_gridDirty; }
    uint32_t GetDefaultTexture() const { return m_defaultTexture; }
    CAPIRenderer* GetRenderer() const;

private:
    void Release();
    /** The size a pass's framebuffer is made at: the viewport for a viewport-sized pass. */
    void FramebufferSize(const CRenderPass& pass, uint32_t& width, uint32_t& height) const;

    std::shared_ptr<IEngineSettings> m_settings;
    CScene* m_scene;
    std::shared_ptr<COGLRenderer> m_renderer;
    std::vector<CRenderPass> m_renderPasses;
    CEffectManager* m_effectManager;
    COutputController* m_output;
    IEngineHost* m_host;
    uint64_t m_lastRenderTime;
    uint32_t m_viewportWidth;
    uint32_t m_viewportHeight;
    bool m_gridDirty;
    std::vector<SLineVertex> m_gridLinesB;
    std::vector<SLineVertex> m_gridLinesA;
    CMOXTModelKIV* m_lightDirectionModel;
    CMOXTModelKIV* m_lightPositionModel;
    CMOXTModelKIV* m_cameraModel;
    SMOXTContext m_context;
    std::shared_ptr<C3DCapabilities> m_capabilities;
    uint32_t m_defaultTexture;
};

/** Reads a KIV scene (disk, then the registered memory files); throws std::runtime_error
 *  "RenderPassManager: 36: Reading the file failed." when it cannot. */
CMOXTModelKIV* LoadKiv(const char* fileName);
