/*
 * Keeps one render pass's target data and camera, filled from a parsed pass or left at the
 * scene-pass defaults. Camera changes go through CreateCamera, which owns a copy, or SetCameraPtr,
 * which only refers; both drop the former camera through DestroyCamera, and m_ownsCamera decides
 * whether that frees it.
 */
#include "engine/CRenderPass.h"

#include "engine/CTextureManager.h"
#include "engine/SCamera.h"
#include "toolkit/MOXTJEXParserTexture.h"
#include "toolkit/MOXTJEXRenderPass.h"

namespace
{

const uint32_t c_scenePassPixelCode = 18;

uint32_t PixelCode(const SMOXTJEXRenderPass& pass)
{
    // Only the low byte counts: flags 0x1234 give 0x34.
    return pass.surfaceFlags & 0xFF;
}

} // namespace

CRenderPass::CRenderPass(SMOXTJEXRenderPass* source)
    : m_depthBuffer(0), m_targetTexture(nullptr), m_framebuffer(-1), m_postProcessEffect(nullptr), m_type(0),
      m_width(0), m_height(0), m_pixelCode(c_scenePassPixelCode), m_name(), m_camera(nullptr), m_ownsCamera(false),
      m_isScenePass(source == nullptr), m_source(source)
{
    if (!source)
        return;
    // Without a texture the size stays 0 by 0, the same size ArePassesTheSame assumes for such a
    // pass.
    if (source->texture)
    {
        m_width = source->texture->width;
        m_height = source->texture->height;
    }
    m_pixelCode = PixelCode(*source);
    m_name = source->textureName;
    m_type = static_cast<int>(source->renderPassType);
}

// Delegating first sets the camera to null and unowned, which Copy needs because it ends in
// DestroyCamera.
CRenderPass::CRenderPass(const CRenderPass& other) : CRenderPass(nullptr)
{
    Copy(other);
}

CRenderPass& CRenderPass::operator=(const CRenderPass& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

CRenderPass::~CRenderPass()
{
    DestroyCamera();
}

void CRenderPass::Copy(const CRenderPass& other)
{
    // Handles and pointers are shared, not duplicated; the destructor releases nothing but an
    // owned camera.
    m_depthBuffer = other.m_depthBuffer;
    m_targetTexture = other.m_targetTexture;
    m_source = other.m_source;
    m_framebuffer = other.m_framebuffer;
    m_type = other.m_type;
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixelCode = other.m_pixelCode;
    m_name = other.m_name;
    m_isScenePass = other.m_isScenePass;
    if (other.m_ownsCamera && other.m_camera)
        CreateCamera(*other.m_camera);
    else
        SetCameraPtr(other.m_camera);
}

void CRenderPass::CreateCamera(const SCamera& camera)
{
    // Copied first: camera may be the one this record owns.
    SCamera* copy = new SCamera(camera);
    // The old camera goes only once the copy exists, so a throwing allocation leaves the record
    // unchanged.
    DestroyCamera();
    m_camera = copy;
    m_ownsCamera = true;
}

void CRenderPass::SetCameraPtr(SCamera* camera)
{
    // Handed its own camera back, the record keeps owning it rather than free what it points at.
    if (m_ownsCamera && camera == m_camera)
        return;
    DestroyCamera();
    m_camera = camera;
}

void CRenderPass::DestroyCamera()
{
    if (m_ownsCamera)
        delete m_camera;
    m_camera = nullptr;
    m_ownsCamera = false;
}

void CRenderPass::SetSphMapCam(const MOXTVec3& point, float angle)
{
    // Works on a local copy, so a camera owned elsewhere is not altered.
    SCamera camera = m_camera ? *m_camera : SCamera();
    camera.target = point;
    camera.fov = angle;
    camera.effectiveFov = angle;
    CreateCamera(camera);
}

bool CRenderPass::ArePassesTheSame(const SMOXTJEXRenderPass& pass) const
{
    const uint32_t width = pass.texture ? pass.texture->width : 0;
    const uint32_t height = pass.texture ? pass.texture->height : 0;
    // Sizes are compared as written, so a viewport marker matches a marker whatever the window's
    // size.
    return m_name == pass.textureName && m_width == width && m_height == height && m_pixelCode == PixelCode(pass);
}

void CRenderPass::LoadTexture(const CMOXTString& name, CTextureManager& manager)
{
    // A pass without a source or texture keeps its present m_targetTexture.
    if (!m_source || !m_source->texture)
        return;
    const SMOXTJEXParserTexture& t = *m_source->texture;
    // The manager's key takes the magnification filter first.
    m_targetTexture = manager.LoadTexture(name, t.magFilter, t.minFilter, t.mipFilter, t.renderToTexture, t.width,
                                          t.height, t.surfaceFlags, false);
}

void CRenderPass::DestroyTexture()
{
    m_framebuffer = -1;
}
