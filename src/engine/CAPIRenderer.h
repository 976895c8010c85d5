#pragma once

#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTVector.h"

#include <memory>

class C3DCapabilities;
class CMOXTModelKIV;
class CMOXTglExt;
class CTexture;
struct SKIVMesh;
struct SLineVertex;
struct SMatrixData;

/**
 * The graphics-API layer of the rendering engine: render targets, clear, depth and cull state,
 * framebuffer and depth-buffer objects, the mesh draw calls and a few fixed-function drawing
 * helpers. Effects bind their own programs, uniforms and attributes; the renderer issues the
 * draws. The GUI thread only, with the owning widget's GL context current.
 */
class CAPIRenderer
{
public:
    virtual ~CAPIRenderer() = default;

    /** Loads the renderer's GL entry points; returns the extension table (the effects' GL
     *  context record). Reports a missing GL_EXT_framebuffer_object to the task list. */
    virtual CMOXTglExt* APIInit(bool antialias, CAPIRenderer* shared) = 0;
    virtual void APIExit() = 0;
    virtual std::shared_ptr<C3DCapabilities> Get3DCapabilities() const = 0;
    /** Reads width x height RGBA pixels of the framebuffer bound for reading, bottom row first;
     *  false when the GL reports an error. */
    virtual bool GetScreenshotData(unsigned char* buffer, int width, int height) = 0;
    /** The twelve edges of a box given as eight object-space corners (minimum first, maximum
     *  last), in red. */
    virtual void DrawBoundingBox(const MOXTVec3* corners, const SMatrixData& data) = 0;
    /** A lit two-part gizmo model (light or camera); colour gives each part's colour. */
    virtual void DrawInfoObject(CMOXTModelKIV* model, MOXTMat4 world, MOXTMat4 view, MOXTMat4 projection,
                                float scale, MOXTVec4 (*colour)(int part), bool billboard) = 0;
    /** A quad from (x, y) to (x + width, y + height), textured when texture is given, with the
     *  texture's top row at y. */
    virtual void DrawScreenAlignedQuad(const CTexture* texture, int x, int y, int width, int height,
                                       const MOXTMat4& modelView, const MOXTMat4& projection) = 0;
    /** count vertices as lines; leaves line width, depth test and depth writes as it found them. */
    virtual void DrawLineBatch(const SLineVertex* vertices, unsigned count, const MOXTMat4& world,
                               const MOXTMat4& view, const MOXTMat4& projection, float scale, float lineWidth,
                               bool depthTest, bool billboard) = 0;
    /** Binds the framebuffer (-1 the window), clears colour and depth, sets the viewport. */
    virtual void InitRender(int width, int height, int framebuffer) = 0;
    virtual void Clear(float red, float green, float blue) = 0;
    virtual void EnableDepthTest() = 0;
    virtual void DisableDepthTest() = 0;
    virtual void EnableCullClockwise() = 0;
    virtual void EnableCullCounterClockwise() = 0;
    virtual void DisableCull() = 0;
    virtual void DisableDepthWrite() = 0;
    virtual void EnableDepthWrite() = 0;
    virtual void SwapBuffers(int framebuffer) = 0;
    /** A pass's drawing begins (after its target, clear and state). */
    virtual void BeginDraw() = 0;
    /** Passes whose drawing began (BeginDraw) since the renderer was made: with the usual
     *  single scene pass, the frames drawn. */
    unsigned long long PassesDrawn() const { return m_passesDrawn; }
    /** The following indexed draws read the scene object's face indices. */
    virtual void SetVertexBuffers(unsigned object, bool defaultLayout) = 0;
    /** The following indexed draws read the mesh's face indices. */
    virtual void SetVertexBufferForMesh(const SKIVMesh& mesh, bool defaultLayout) = 0;
    /** A framebuffer object rendering into texture with depth renderbuffer depth; false without
     *  a texture or when the framebuffer is incomplete. */
    virtual bool CreateFBO(int& framebuffer, const CTexture* texture, unsigned depthBuffer) = 0;
    /** Deletes the framebuffer; the name becomes -1. */
    virtual void DestroyFBO(int& framebuffer) = 0;
    virtual bool CreateDepthBuffer(unsigned& depthBuffer, unsigned width, unsigned height) = 0;
    /** Deletes the renderbuffer; the name becomes 0. */
    virtual void DestroyDepthBuffer(unsigned& depthBuffer) = 0;
    virtual void DrawIndexedTriangleLists(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType) = 0;
    virtual void DrawTriangleLists(unsigned vertexCount, unsigned firstVertex) = 0;
    virtual void DrawIndexedTriangleStrips(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType) = 0;
    virtual void DrawTriangleStrips(unsigned vertexCount, unsigned firstVertex) = 0;

protected:
    unsigned long long m_passesDrawn = 0;
};
