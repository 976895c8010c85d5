#pragma once

#include "engine/ERenderMode.h"

#include <memory>
#include <string>
#include <vector>

class C3DCapabilities;
class CMOXTString;
class COutputController;
class CRenderPass;
class CScene;
class CShaderOutput;
class CShaderValidationLoad;
class CTextureManager;
class IEngineSettings;
struct SKIVMesh;
struct SMatrixData;
struct SMOXTContext;

/**
 * The effect a material is drawn with. The render loop drives one object as: InitNode once;
 * then InitPass and, per bone batch, InitBoneBatch followed by the draw, again while
 * HasMorePasses answers true after a pass; finally Disable. Effects whose HasAlpha is true are
 * drawn after the opaque ones. The GUI thread only, with the GL context current.
 */
class CEffect
{
public:
    /** Nothing is owned but the two shared references; textures and passes may be null, and a
     *  null output reports nothing. */
    CEffect(const CScene* scene, SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
            std::shared_ptr<IEngineSettings> data, CTextureManager* textureManager,
            std::vector<CRenderPass>* renderPasses, COutputController* output, CShaderOutput* shaderOutput);
    virtual ~CEffect();

    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    /** Loads or reloads the effect for its material; throws std::runtime_error on failure. */
    virtual bool Load() = 0;
    /** Prepares drawing one object: matrices, render mode, pass and the substitute texture. */
    virtual void InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass& pass,
                          unsigned substitute) = 0;
    virtual void InitBoneBatch(SMatrixData* data, unsigned batch) = 0;
    virtual void InitPass(SMatrixData* data) = 0;
    virtual bool HasMorePasses() = 0;
    virtual void Disable() = 0;
    /** The material blends: its objects are drawn after the opaque ones. */
    virtual bool HasAlpha() = 0;
    /** This effect is still the right kind for its material. */
    virtual bool CorrectType() = 0;
    /** Meshes are drawn in the default vertex layout rather than the effect file's. */
    virtual bool RequiesDefaultVertexLayout() = 0;
    /** The material index; -1 for none. */
    virtual int GetMaterialNumber() const = 0;
    virtual void SetMaterialNumber(unsigned material) = 0;
    /** The material's effect source changed. */
    virtual bool HasChanged() = 0;
    /** The effect's name inside its JEX file; null here. */
    virtual const CMOXTString* GetEffectName() const;
    /** Object i's prepared mesh in the layout the effect draws. */
    virtual const SKIVMesh* GetMesh(unsigned object) const = 0;
    /** Reports the failed row of this effect (false), or its passed row (true), which says
     *  "not checked" instead for an effect whose shaders the compiler gave no answer for. */
    virtual void OutputMessage(bool passed) = 0;
    /** A file the effect was loaded from changed since. */
    virtual bool TimeStampOld() = 0;
    /** The JEX text the effect is built from. */
    virtual std::string GetEffectFileContents() = 0;

    // Factories: each returns a new effect owned by the caller, the shader variant when the
    // capabilities can render shaders, else the fixed-function one. Load failures propagate.
    /** The default effect; it reports nothing. */
    static CEffect* FactoryDefaultEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                         SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities);
    /** The effect of a material without effect file. */
    static CEffect* FactoryNoEffectFileEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                              SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
                                              CTextureManager* textureManager,
                                              std::vector<CRenderPass>* renderPasses, int material,
                                              COutputController* output);
    /** The effect of a material with an effect file; without shader support an error row
     *  names the material and its file and std::runtime_error is thrown. Its shaders are
     *  validated as part of validationLoad (null: each load of the effect on its own). */
    static CEffect* FactoryEffectFileEffect(const CScene* scene, std::shared_ptr<IEngineSettings> data,
                                            SMOXTContext* context, std::shared_ptr<C3DCapabilities> capabilities,
                                            CTextureManager* textureManager, std::vector<CRenderPass>* renderPasses,
                                            int material, COutputController* output, CShaderOutput* shaderOutput,
                                            CShaderValidationLoad* validationLoad = nullptr);

protected:
    const CScene* m_pScene;
    SMOXTContext* m_pContext;
    std::shared_ptr<C3DCapabilities> m_pCapabilities;
    std::shared_ptr<IEngineSettings> m_pData;
    CTextureManager* m_pTextureManager;
    COutputController* m_pOutputController;
    CShaderOutput* m_pShaderOutput;
    ERenderMode m_eRenderMode;
    std::vector<CRenderPass>* m_pRenderPasses;
    /** Set only by the effect that draws a render pass of a JEX file. */
    bool m_bPassEffect;
};
