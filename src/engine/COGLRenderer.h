#pragma once

#include "engine/CAPIRenderer.h"
#include "toolkit_gl/MOXTglExt.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class COutputController;
class CScene;
class IEngineSettings;

/**
 * The renderer on desktop OpenGL (compatibility profile): framebuffer objects through the EXT
 * entry points of its own extension table, fixed-function matrix stacks for the helpers.
 */
class COGLRenderer : public CAPIRenderer
{
public:
    /** Where the renderer finds a scene object's prepared mesh (its leading SKIVMesh). */
    using MeshSource = std::function<const SKIVMesh*(unsigned object)>;

    /** None of the pointers is owned; output may be null (nothing is reported). */
    COGLRenderer(const CScene* scene, std::shared_ptr<IEngineSettings> settings, COutputController* output);
    ~COGLRenderer() override;

    COGLRenderer(const COGLRenderer&) = delete;
    COGLRenderer& operator=(const COGLRenderer&) = delete;

    /** Sets how SetVertexBuffers finds an object's mesh; the scene's owner installs it. */
    void SetMeshSource(MeshSource source) { m_meshSource = std::move(source); }

    /** False for a framebuffer that CreateFBO found incomplete: the GL draws nothing into it,
     *  and the pass that owns it should be skipped. */
    bool IsFramebufferUsable(int framebuffer) const;

    CMOXTglExt* APIInit(bool antialias, CAPIRenderer* shared) override;
    void APIExit() override;
    std::shared_ptr<C3DCapabilities> Get3DCapabilities() const override;
    bool GetScreenshotData(unsigned char* buffer, int width, int height) override;
    void DrawBoundingBox(const MOXTVec3* corners, const SMatrixData& data) override;
    void DrawInfoObject(CMOXTModelKIV* model, MOXTMat4 world, MOXTMat4 view, MOXTMat4 projection, float scale,
                        MOXTVec4 (*colour)(int part), bool billboard) override;
    void DrawScreenAlignedQuad(const CTexture* texture, int x, int y, int width, int height,
                               const MOXTMat4& modelView, const MOXTMat4& projection) override;
    void DrawLineBatch(const SLineVertex* vertices, unsigned count, const MOXTMat4& world, const MOXTMat4& view,
                       const MOXTMat4& projection, float scale, float lineWidth, bool depthTest,
                       bool billboard) override;
    /** A framebuffer CreateFBO found incomplete is bound without clearing, so the pass's draws
     *  are refused by the GL instead of landing in the window. */
    void InitRender(int width, int height, int framebuffer) override;
    void Clear(float red, float green, float blue) override;
    void EnableDepthTest() override;
    void DisableDepthTest() override;
    void EnableCullClockwise() override;
    void EnableCullCounterClockwise() override;
    void DisableCull() override;
    void DisableDepthWrite() override;
    void EnableDepthWrite() override;
    void SwapBuffers(int framebuffer) override;
    void BeginDraw() override;
    void SetVertexBuffers(unsigned object, bool defaultLayout) override;
    void SetVertexBufferForMesh(const SKIVMesh& mesh, bool defaultLayout) override;
    /** An incomplete framebuffer is unbound, kept under its name but marked unusable, and
     *  reported to the task list as an error. */
    bool CreateFBO(int& framebuffer, const CTexture* texture, unsigned depthBuffer) override;
    void DestroyFBO(int& framebuffer) override;
    bool CreateDepthBuffer(unsigned& depthBuffer, unsigned width, unsigned height) override;
    void DestroyDepthBuffer(unsigned& depthBuffer) override;
    void DrawIndexedTriangleLists(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType) override;
    void DrawTriangleLists(unsigned vertexCount, unsigned firstVertex) override;
    void DrawIndexedTriangleStrips(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType) override;
    void DrawTriangleStrips(unsigned vertexCount, unsigned firstVertex) override;

    /** Where the next indexed draw reads its indices; null before a vertex buffer is set. */
    const uint8_t* IndexData() const { return m_indexData; }

private:
    void DrawIndexed(unsigned mode, unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType);
    void BindFramebuffer(int framebuffer);

    const CScene* m_scene;
    std::shared_ptr<IEngineSettings> m_settings;
    COutputController* m_output;
    CMOXTglExt* m_context;
    CMOXTglExt m_extensions;
    const uint8_t* m_indexData;
    MeshSource m_meshSource;
    std::set<int> m_unusableFramebuffers;
};
