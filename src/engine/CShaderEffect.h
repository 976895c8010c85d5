#pragma once

#include "engine/CEffect.h"
#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTVector.h"

#include <string>

struct SUniformDesc;

/**
 * The API-independent base of every effect that draws with a GLSL program: the shader-effect
 * operations its API classes and effect templates implement, and the light, bone and text
 * services they share while computing uniform values.
 */
class CShaderEffect : public CEffect
{
public:
    using CEffect::CEffect;

    /** One display row per uniform of the effect; returns the number of rows. */
    virtual unsigned GetUniformArray(CMOXTArray<SUniformDesc>& rows) = 0;
    /** Code block of the fragment shader that writes opaque white. */
    virtual std::string GetWhiteFragShader() = 0;
    /** Code block of the fragment shader that writes a faint grey for additive overdraw. */
    virtual std::string GetDepthComplexityFragShader() = 0;
    /** text with the code of every fragment shader section replaced by code. */
    virtual std::string ReplaceFragmentShader(std::string text, std::string code) = 0;
    virtual std::string GetDefaultShaderFileName() = 0;
    virtual std::string GetNoEffectFileShaderFileName() = 0;
    /** Fills the texture placeholders of a built-in effect text. */
    virtual std::string AddTextureNameToShader(std::string text, std::string textureFile) = 0;
    /** Uniform components the linked program uses. */
    virtual int UniformComponentsRequired() = 0;
    virtual bool LoadTextures() = 0;
    /** Warns about uniform types and light semantics; true. */
    virtual bool CheckUniformsValid(CMOXTString file) = 0;
    virtual unsigned GetNumFragmentShaders() = 0;
    virtual unsigned GetNumVertexShaders() = 0;
    virtual unsigned GetNumTextures() = 0;
    virtual bool UsesExternalVertexShaderFile(unsigned shader) = 0;
    virtual bool UsesExternalFragmentShaderFile(unsigned shader) = 0;
    virtual CMOXTString GetExternalVertexShaderFile(unsigned shader) = 0;
    virtual CMOXTString GetExternalFragmentShaderFile(unsigned shader) = 0;
    /** The files the FILE names of shader i led to, from the effect file's folder (what was
     *  read); the names as written are GetExternal...ShaderFile's. */
    virtual CMOXTString GetExternalVertexShaderPath(unsigned shader) = 0;
    virtual CMOXTString GetExternalFragmentShaderPath(unsigned shader) = 0;
    virtual CMOXTString GetTextureFileName(unsigned texture) = 0;
    /** The texture slot's file, from the effect file's folder (a render target's name as it
     *  is): the texture manager's name for what it loaded. */
    virtual CMOXTString GetTextureFilePath(unsigned texture) = 0;
    virtual bool IsRenderToTexture(unsigned texture) = 0;
    virtual bool RequiresVertices() = 0;
    virtual bool RequiresNormals() = 0;
    virtual bool RequiresTangents() = 0;
    virtual bool RequiresBinormals() = 0;
    virtual bool RequiresUVs() = 0;
    virtual bool RequiresVtxColours() = 0;
    virtual bool RequiresBoneIdxs() = 0;
    virtual bool RequiresBoneWeights() = 0;
    /** Whether to set, and the value of, the integer uniforms "UseDirLight", "UseTexture" and
     *  "UseLighting" of the built-in effect texts. */
    virtual bool SetUniformUseDirLight() = 0;
    virtual int ValueUniformUseDirLight() = 0;
    virtual bool SetUniformUseTexture() = 0;
    virtual int ValueUniformUseTexture() = 0;
    virtual bool SetUniformUseLighting() = 0;
    virtual int ValueUniformUseLighting() = 0;
    virtual bool LoadEffectFromFilename(CMOXTString file, CMOXTString effect) = 0;
    virtual bool LoadEffect() = 0;
    virtual bool LoadEffectDepthComplexity() = 0;
    virtual bool LoadEffectWhite() = 0;
    virtual bool IsLoaded() = 0;
    virtual void Destroy() = 0;
    virtual unsigned GetTotalPasses() = 0;
    virtual unsigned GetPassesRendered() = 0;
    virtual void SetPassRendered() = 0;
    virtual void ResetPassesRendered() = 0;
    virtual void SetTotalPasses(unsigned passes) = 0;

    /** Bone indices per vertex of the object's mesh; 0 without skinning data. */
    int BoneCount(int object) const;
    /** The scene's direction of the light for the object (w 0); the default light's for an
     *  index outside the scene's lights. */
    MOXTVec4 GetLightDirWorldSpace(int light, int object) const;
    /** The scene's position of the light for the object (w 1). */
    MOXTVec4 GetLightPosWorldSpace(int light, int object) const;
    /** M * the world direction, M being m when asIs is set, else m's affine inverse: the world
     *  matrix with asIs clear gives model space, the view matrix with asIs set eye space. */
    MOXTVec4 GetLightDir(int light, int object, const MOXTMat4& m, bool asIs) const;
    MOXTVec4 GetLightPos(int light, int object, const MOXTMat4& m, bool asIs) const;

    /** The effect text with every fragment shader replaced by the white one. */
    std::string GetWhiteEffectFromMemory(const std::string& text);
    /** The effect text with every fragment shader replaced by the depth-complexity one. */
    std::string GetDepthComplexityEffectFromMemory(const std::string& text);

    /** The file's bytes up to its first NUL; empty when it cannot be opened or is larger than an
     *  effect file may be (CMOXTJEXParser::EffectFileSizeLimit()). */
    static std::string ReadFile(const char* path);

    /** The skinning matrices of one bone batch of the object's mesh: *out a new array (free it
     *  with delete[]) of *count matrices. A mesh without bone batches, or a batch past its
     *  last, gives a count of 0 and leaves *out untouched. */
    void GetBoneWorldArray(MOXTMat4** out, int* count, int object, unsigned batch) const;
    /** The same as transposed affine inverses. */
    void GetBoneWorldITArray(MOXTMat4** out, int* count, int object, unsigned batch) const;
    /** The same as 3x3 normal matrices (BoneNormalMatrix). */
    void GetBoneWorldITArray(MOXTMat3** out, int* count, int object, unsigned batch) const;

    /** The normal matrix of a bone: its upper-left 3x3's cofactors over the determinant (the
     *  transposed inverse); the identity when that 3x3 cannot be inverted. */
    static MOXTMat3 BoneNormalMatrix(const MOXTMat4& bone);
};
