#pragma once

#include "engine/CJEXEffect.h"
#include "engine/CShaderEffect.h"

#include <list>
#include <memory>
#include <string>

class CMOXTJEXParser;
class CMOXTglExt;
class CShaderValidationLoad;
struct CKIVData;
struct SGenericUniform;
struct SMOXTJEXParserSemantic;
struct SMOXTJEXParserShader;
struct SMOXTJEXParserTexture;
struct SMOXTJEXUniform;

/**
 * A material's effect compiled into GLSL programs on desktop OpenGL, in three forms: the effect
 * itself, a white variant (wireframe without effects) and a depth-complexity variant (additive
 * overdraw). Loading validates every shader of an effect file with the chosen offline compiler
 * when the API type is OGLES2, rewrites GL ES text for the desktop GL and reports problems to
 * the task list; drawing makes the mode's program current and feeds its semantics per object,
 * bone batch and pass. Abstract: the effect templates supply the material-specific operations.
 */
class COGLShaderEffect : public CShaderEffect
{
public:
    COGLShaderEffect(const CScene* scene, SMOXTContext* context,
                     std::shared_ptr<C3DCapabilities> capabilities, std::shared_ptr<IEngineSettings> data,
                     CTextureManager* textureManager, std::vector<CRenderPass>* renderPasses,
                     COutputController* output, CShaderOutput* shaderOutput);
    ~COGLShaderEffect() override;

    // Drawing.
    void InitNode(SMatrixData* data, ERenderMode mode, const CRenderPass& pass, unsigned substitute) override;
    void InitBoneBatch(SMatrixData* data, unsigned batch) override;
    void InitPass(SMatrixData* data) override;
    void Disable() override;

    // Texts.
    std::string GetWhiteFragShader() override;
    std::string GetDepthComplexityFragShader() override;
    std::string ReplaceFragmentShader(std::string text, std::string code) override;
    std::string GetDefaultShaderFileName() override;
    std::string GetNoEffectFileShaderFileName() override;
    std::string AddTextureNameToShader(std::string text, std::string textureFile) override;

    // Loading.
    int UniformComponentsRequired() override;
    bool LoadTextures() override;
    bool CheckUniformsValid(CMOXTString file) override;
    bool LoadEffectFromFilename(CMOXTString file, CMOXTString effect) override;
    bool LoadEffect() override;
    bool LoadEffectDepthComplexity() override;
    bool LoadEffectWhite() override;
    bool IsLoaded() override;
    void Destroy() override;

    // Description for the panels and user semantics: the effect's own compiled form.
    unsigned GetUniformArray(CMOXTArray<SUniformDesc>& rows) override;
    unsigned GetNumFragmentShaders() override;
    unsigned GetNumVertexShaders() override;
    unsigned GetNumTextures() override;
    bool UsesExternalVertexShaderFile(unsigned shader) override;
    bool UsesExternalFragmentShaderFile(unsigned shader) override;
    CMOXTString GetExternalVertexShaderFile(unsigned shader) override;
    CMOXTString GetExternalFragmentShaderFile(unsigned shader) override;
    CMOXTString GetExternalVertexShaderPath(unsigned shader) override;
    CMOXTString GetExternalFragmentShaderPath(unsigned shader) override;
    CMOXTString GetTextureFileName(unsigned texture) override;
    CMOXTString GetTextureFilePath(unsigned texture) override;
    bool IsRenderToTexture(unsigned texture) override;
    /** The parsed file's vertex shader record i; null past the count or before loading. */
    const SMOXTJEXParserShader* GetVertexShader(unsigned shader) const;
    /** The parsed file's fragment shader record i; null past the count or before loading. */
    const SMOXTJEXParserShader* GetFragmentShader(unsigned shader) const;
    /** The file's texture record named like texture slot i of the bound effect; null when the
     *  file has none of that name, past the slots or before loading. */
    const SMOXTJEXParserTexture* GetTexture(unsigned texture) const;
    bool RequiresVertices() override;
    bool RequiresNormals() override;
    bool RequiresTangents() override;
    bool RequiresBinormals() override;
    bool RequiresUVs() override;
    bool RequiresVtxColours() override;
    bool RequiresBoneIdxs() override;
    bool RequiresBoneWeights() override;
    /** Registers name (bytes as given) under the lowest free id above 72 and returns that id;
     *  0 when the effect is not loaded or refuses it. */
    unsigned RegisterUniformSemantic(const CMOXTString& name);
    /** Removes a user semantic; ids up to 72 are left alone. */
    void RemoveUniformSemantic(unsigned id);
    /** Makes the user semantics the loaded effect knows those the scene keeps for its material,
     *  under the same ids: an effect kept from an earlier load may have been loaded for the
     *  material before this one, which a deletion took away. */
    void MatchUserSemantics();
    /** name := the registered semantic with the id; unchanged when there is none. */
    void QueryUniformSemantic(unsigned id, CMOXTString& name);
    bool DoesUniformSemanticExist(const CMOXTString& name);

    /** The key under which a texture file is written into a generated effect text. */
    virtual std::string ConvertTexFileNameToKey(CMOXTString file) = 0;
    /** The texture file for a key read back from an effect text. */
    virtual CMOXTString ConvertTexKeyToFileName(std::string key) = 0;

    /** Loads the named effect of the file into record (the first effect for an empty name). */
    bool LoadEffectFromFilename(CJEXEffect* record, CMOXTString file, CMOXTString effect);
    bool LoadEffect(CJEXEffect* record, const std::string& text);
    /** Parses and binds text into the two slots; nothing is reported. */
    /** Parses text, at most maxLines lines, into parser and binds its effect. */
    bool LoadAndInitJEXFromMemory(const std::string& text, CMOXTJEXParser** parser, CMOXTJEXEffect** effect,
                                  unsigned maxLines);
    /** Blanks the GL ES qualifiers of every shader; true. */
    static bool StripGLSLES2Modifiers(CMOXTJEXParser* parser);
    /** Rewrites the version line of every shader; false at the first it cannot convert. */
    static bool ReplaceGLES3Version(CMOXTJEXParser* parser);
    /** Validates every vertex and then every fragment shader of the effect's file. */
    bool ValidShaders(CMOXTString file);
    bool ValidateShaders(const std::list<SMOXTJEXParserShader*>& shaders, bool vertex, CMOXTString file);
    /** The load whose validation compiles this effect's loads are part of (not owned; it must
     *  outlive the effect). Without one, every load of the effect is a load of its own. */
    void SetValidationLoad(CShaderValidationLoad* load) { m_pValidationLoad = load; }
    /** Whether a shader of the effect went unchecked at its last validation because the
     *  compiler gave no answer: such an effect is loaded, but has not passed. */
    bool ShadersUnchecked() const { return m_bShadersUnchecked; }
    /** Whether the load in progress loads the effect again, its files changed or not: a check
     *  the user asked for (every shader is put to the compiler chosen now, and every material
     *  gets its row), or a load of the effect's own after its shaders went unchecked. Any other
     *  reload gives the effect the answers kept since the last check. */
    bool ChecksAgain() const;

    /** The value of one semantic for the draw; true. */
    bool GetUniformData(SGenericUniform& value, unsigned semantic, unsigned index, SMatrixData* data);
    void SetAllUniforms(CJEXEffect* form, SMatrixData* data, const CRenderPass& pass);
    void SetUniforms(SMatrixData* data, const CMOXTArray<SMOXTJEXUniform>& table, const CRenderPass& pass);
    void SetBoneMatrixArrays(SMatrixData* data, unsigned batch, const CMOXTArray<SMOXTJEXUniform>& table);
    void SetBoneMatrixArray(int object, unsigned batch, int location);
    void SetBoneMatrixArrayIT(int object, unsigned batch, int location);
    void SetVertexAttributePointer(unsigned location, const CKIVData* channel, const unsigned char* base);
    /** The program of the current mode's form; 0 for a mode above 4. */
    unsigned GetShaderProgram() const;

    const CMOXTJEXParser* GetJEXParser() const { return m_Effect.parser; }
    const CMOXTJEXEffect* GetJEXEffect() const { return m_Effect.effect; }
    const CJEXEffect* GetEffect() const { return &m_Effect; }
    const CJEXEffect* GetEffectWhite() const { return &m_EffectWhite; }
    const CJEXEffect* GetEffectDepthComplexity() const { return &m_EffectDepthComplexity; }

protected:
    /** The form drawn in the current render mode; null for a mode above 4. */
    CJEXEffect* CurrentForm();
    const CJEXEffect* CurrentForm() const;
    const CMOXTglExt* Table() const;
    static void DestroyRecord(CJEXEffect& record);
    /** The texture manager's name for the parsed file's texture record: its file, from the
     *  effect file's folder; a render target's name as it is. */
    std::string TextureKey(const CMOXTJEXParser& parser, const SMOXTJEXParserTexture& texture);

    CJEXEffect m_Effect;
    CJEXEffect m_EffectWhite;
    CJEXEffect m_EffectDepthComplexity;

private:
    CShaderValidationLoad& ValidationLoad();

    CShaderValidationLoad* m_pValidationLoad = nullptr;
    std::unique_ptr<CShaderValidationLoad> m_pOwnValidationLoad;
    bool m_bShadersUnchecked = false;
};

/** Whether the uniform table binds any entry to the semantic id (any index). */
bool RequiresAttribute(unsigned semantic, const CMOXTArray<SMOXTJEXUniform>& table);

/** Finds the GLSL type of the declaration's variable in code: the word before the first use of
 *  " " + variable name. Leaves type and semantic alone when the name does not occur; true. */
bool ExtractValues(const char* code, const SMOXTJEXParserSemantic& declaration, CMOXTString& type,
                   CMOXTString& semantic);

/** The position in a compiler list of count entries that validation uses for the stored
 *  index: the index itself inside the list, otherwise 2 (the last of a shorter list); -1 for
 *  an empty list. */
int ValidationCompilerPosition(int storedIndex, int count);

/** Semantic ids below 8 are vertex attributes. */
bool IsAttribute(unsigned id);
/** The draw's time in seconds. */
float COGLShaderEffect_CurrentTime(const SMatrixData* data);
