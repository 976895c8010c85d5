#pragma once

#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXSemantics.h"
#include "toolkit/MOXTString.h"
#include "toolkit/MOXTStringHash.h"

#include <string>
#include <unordered_map>

class CMOXTglExt;
class MOXTJEXEffectDelegate;
struct SMOXTContext;

/// One texture an effect samples: the GL texture bound to it and its unit.
struct SMOXTJEXTexture
{
    CMOXTStringHash name;         // NAME of the texture
    unsigned handle = 0xFFFFFFFF; // GL texture object; not set yet
    unsigned unit = 0;
    unsigned flags = 0; // 0x1000: cube map
};

/// A UNIFORM or ATTRIBUTE line resolved against the program and the semantic registry.
struct SMOXTJEXUniform
{
    int location = -1; // GL uniform or attribute location
    unsigned semantic = 0;
    unsigned semanticIndex = 0;
    CMOXTString variableName;
};

/// One effect of a parsed JEX file bound to GL: its linked program, the GL locations
/// and semantic ids of its UNIFORM and ATTRIBUTE lines, and one slot per texture it
/// samples. Every shader, program, uniform and attribute call goes through the
/// extension table of the context. Results: 0 success, 1 failure.
///
/// The parser the effect is loaded from must outlive it. Messages of shader
/// compilation and linking replace the caller's error text; texture, semantic and
/// registry messages are appended to it.
class CMOXTJEXEffect
{
public:
    CMOXTJEXEffect();
    explicit CMOXTJEXEffect(SMOXTContext& context);
    virtual ~CMOXTJEXEffect();

    CMOXTJEXEffect(const CMOXTJEXEffect&) = delete;
    CMOXTJEXEffect& operator=(const CMOXTJEXEffect&) = delete;

    /// Deletes the program and clears the loaded state.
    void Destroy();

    /// Builds the effect named `effectName` (the first one when null): texture slots,
    /// compiled and linked program, resolved semantics, and, with a delegate, the
    /// textures. `unknownSemantics` receives the number of UNIFORM and ATTRIBUTE lines
    /// whose semantic no registry row names. `fileName` is only used in messages.
    /// Fails without a message when the parser has no effect of that name.
    unsigned Load(CMOXTJEXParser& parser, const char* effectName, const char* fileName,
                  MOXTJEXEffectDelegate* delegate, unsigned& unknownSemantics, CMOXTString* error);

    /// Compiles the effect's shaders (the GL compiler's line numbers are those of the
    /// effect file) and links them, ATTRIBUTE line k bound to location k.
    unsigned LoadShadersForEffect(CMOXTJEXParser& parser, const char* fileName, CMOXTString* error);

    /// Resolves the UNIFORM and ATTRIBUTE lines again; always 0.
    unsigned RebuildUniformTable(unsigned& unknownSemantics, CMOXTString* error);

    /// Asks the delegate for every slot's texture and sets it.
    unsigned LoadTexturesForEffect(MOXTJEXEffectDelegate* delegate, CMOXTString* error);

    /// Stores a GL texture for a slot; a non-zero handle is bound and gets the
    /// texture's filters and wrap modes from the effect file. Out-of-range slots and
    /// textures the parser lacks are ignored.
    void SetTexture(unsigned slot, unsigned handle, unsigned flags);

    /// Makes the program current and binds every slot's texture to its unit, binding
    /// `replacement` wherever a slot holds `replacedHandle` (-1: no replacement).
    unsigned Activate(int replacedHandle = -1, unsigned replacement = 0);

    /// Adds rows to the semantic registry (ids must be new) and resolves a loaded
    /// effect's lines again.
    unsigned RegisterUniformSemantic(const SMOXTJEXUniformSemantic* rows, unsigned count, CMOXTString* error);

    /// Removes a registered (non-built-in) semantic and resolves a loaded effect's lines again.
    unsigned RemoveUniformSemantic(unsigned id, CMOXTString* error);

    /// Sets a uniform of the program from a typed default value; the effect need not be
    /// active (the program in use is the same afterwards).
    void SetDefaultUniformValue(const char* variableName, const SMOXTSemanticDefaultData* value);

    /// The program's location of a uniform variable (-1 when it has none, or there is no
    /// program). Asked of GL once per name and kept until the program is linked again.
    int GetUniformLocation(const char* variableName);

    const CMOXTArray<SMOXTJEXUniform>& GetUniformArray() const { return m_Uniforms; }
    const CMOXTArray<SMOXTJEXTexture>& GetTextureArray() const { return m_Textures; }
    const CMOXTArray<SMOXTJEXUniformSemantic>& GetSemanticArray() const { return m_Semantics; }
    unsigned GetProgramHandle() const { return m_uiProgram; }
    unsigned GetEffectIndex() const { return m_ui32EffectIndex; }
    void SetContext(SMOXTContext* context) { m_pContext = context; }

private:
    const CMOXTglExt* Table() const;
    void DeleteProgram();
    unsigned ResolveSemantics(CMOXTString* error);

    bool m_bLoaded;
    SMOXTContext* m_pContext;
    CMOXTJEXParser* m_pParser;
    unsigned m_ui32EffectIndex;
    unsigned m_uiProgram;
    CMOXTArray<SMOXTJEXTexture> m_Textures;
    CMOXTArray<SMOXTJEXUniform> m_Uniforms;
    CMOXTArray<SMOXTJEXUniformSemantic> m_Semantics;
    /// Uniform locations of the current program by variable name.
    std::unordered_map<std::string, int> m_UniformLocations;
};
