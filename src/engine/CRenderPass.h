#pragma once

#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>

class CEffect;
class CTexture;
class CTextureManager;
struct SCamera;
struct SMOXTJEXRenderPass;

/**
 * One entry of the render-pass list: a camera or post-process pass declared by a JEX file, or
 * the plain scene pass drawn to the screen. Records live by value in a growable list, so they
 * copy; a copy owns a camera of its own exactly when the original owned one.
 */
class CRenderPass
{
public:
    /** From a JEX pass, or the scene pass for null. The JEX pass is not owned. */
    explicit CRenderPass(SMOXTJEXRenderPass* source = nullptr);
    /** Starts without camera and post-process effect, then Copy. */
    CRenderPass(const CRenderPass& other);
    CRenderPass& operator=(const CRenderPass& other);
    ~CRenderPass();

    /** Takes over everything but the post-process effect; an owned camera is copied, a
     *  referred one is referred to. */
    void Copy(const CRenderPass& other);

    /** The pass owns a copy of camera. */
    void CreateCamera(const SCamera& camera);
    /** The pass refers to a camera owned elsewhere (may be null). */
    void SetCameraPtr(SCamera* camera);
    void DestroyCamera();
    /** The pass owns a camera aimed at point with the field of view angle, made from the camera
     *  it had (or a default one). */
    void SetSphMapCam(const MOXTVec3& point, float angle);

    /** Does this record stand for the JEX pass: same target name, written size and pixel code. */
    bool ArePassesTheSame(const SMOXTJEXRenderPass& pass) const;

    /** Fetches the JEX pass's target texture from the manager (nothing for the scene pass);
     *  the manager's exceptions pass through. */
    void LoadTexture(const CMOXTString& name, CTextureManager& manager);
    /** Draw to the window from now on; the texture stays. */
    void DestroyTexture();

    /** Depth renderbuffer; 0 for none. */
    uint32_t m_depthBuffer;
    /** Not owned; null for the on-screen pass. */
    CTexture* m_targetTexture;
    /** Framebuffer object; -1 renders to the window. */
    int m_framebuffer;
    /** The effect a post-process pass draws; not owned. */
    CEffect* m_postProcessEffect;
    /** 1 camera pass, 2 post-process pass, 0 the scene pass, 4 a sphere-map pass. */
    int m_type;
    /** The target's size as written (may be the viewport marker 0xAAAA). */
    uint32_t m_width;
    uint32_t m_height;
    /** Legacy pixel code of the target (low byte of its surface flags); 18 for the scene pass. */
    uint32_t m_pixelCode;
    /** Name of the texture the pass renders. */
    CMOXTString m_name;
    SCamera* m_camera;
    bool m_ownsCamera;
    bool m_isScenePass;
    /** Not owned: it belongs to the effect's JEX parser. */
    SMOXTJEXRenderPass* m_source;
};
