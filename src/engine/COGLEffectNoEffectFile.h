#pragma once

#include "engine/CEffect.h"

#include <string>

class COGLTexture;

/**
 * The effect of a material without effect file on a GL without shaders: the material's colours
 * lit by the scene's first light through GL_LIGHT1 and at most one texture, drawn with the
 * fixed-function pipeline. The template over it supplies the material number.
 */
class COGLEffectNoEffectFile : public CEffect
{
public:
    using CEffect::CEffect;

    void InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass& pass, unsigned substitute) override;
    void InitBoneBatch(SMatrixData* data, unsigned batch) override;
    void InitPass(SMatrixData* data) override;
    void Disable() override;

    /** Empty: there is no effect text. */
    virtual std::string GetNoEffectFileShaderFileName();
    /** Empty, whatever the arguments. */
    virtual std::string AddTextureNameToShader(std::string text, std::string textureFile);
    virtual bool LoadTextures();
    /** Loads the material's texture through the texture manager and checks the meshes; a
     *  texture that cannot be loaded is reported as an error row and fails. */
    virtual bool LoadEffect();
    virtual bool LoadEffectDepthComplexity();
    virtual bool LoadEffectWhite();
    /** True exactly while no texture is held, so an effect with a texture reloads at every
     *  Load and its texture stays flagged in use. */
    virtual bool IsLoaded();
    /** Forgets the texture; the texture manager keeps it. */
    virtual void Destroy();

    /** Every mesh drawn with the material has vertices, normals and texture coordinates; one
     *  error row per missing channel and mesh. */
    bool CheckKivDataExists();

protected:
    COGLTexture* m_pTexture = nullptr;
};
