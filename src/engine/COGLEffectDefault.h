#pragma once

#include "engine/CEffect.h"

#include <string>

/**
 * The default effect on a GL without shaders: the fixed-function pipeline lit by the scene's
 * first light through GL_LIGHT1, a grey material. Nothing to load; the template over it
 * supplies the material-specific operations.
 */
class COGLEffectDefault : public CEffect
{
public:
    using CEffect::CEffect;

    void InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass& pass, unsigned substitute) override;
    void InitBoneBatch(SMatrixData* data, unsigned batch) override;
    void InitPass(SMatrixData* data) override;
    void Disable() override;

    /** Empty: there is no effect text. */
    virtual std::string GetDefaultShaderFileName();
    /** Empty, whatever the arguments. */
    virtual std::string AddTextureNameToShader(std::string text, std::string textureFile);
    virtual bool LoadEffect();
    virtual bool LoadEffectDepthComplexity();
    virtual bool LoadEffectWhite();
    virtual void Destroy();
};
