/*
 * Owns the compiled forms of an effect, picks the one that the render mode draws with, and edits
 * effect text before it is parsed. Each form is a parser and effect pair that Destroy releases, so
 * pointers handed out by CurrentForm do not outlive it. The text helpers work on copies and return
 * the result: one puts other code into the fragment shader sections, the other fills in the
 * texture placeholders.
 */
#include "engine/COGLShaderEffect.h"

#include "engine/CShaderValidationLoad.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTJEXEffect.h"

#include <algorithm>
#include <cctype>

namespace
{

// Carries its own [GLSL_CODE] tags because ReplaceFragmentShader removes the old tags together
// with the code between them.
const char c_whiteFragShader[] =
    "\t[GLSL_CODE]\n\tvoid main()\n\t{\n\t    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "\t}\n\t[/GLSL_CODE]\n";
// With additive blending each layer adds 0.15: six layers give 0.9, and the seventh reaches full
// brightness.
const char c_depthComplexityFragShader[] =
    "\t[GLSL_CODE]\n\tvoid main()\n\t{\n\t    gl_FragColor = vec4(0.15, 0.15, "
    "0.15, 0.9);\n\t}\n\t[/GLSL_CODE]\n";

bool IsWordCharacter(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a signed char yields for
    // bytes above 127.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The first "FILE" at or after from that stands as a word of its own: a BINARYFILE or
// FILENAME line is not a FILE line.
size_t FindFileWord(const std::string& text, size_t from)
{
    for (size_t at = text.find("FILE", from); at != std::string::npos; at = text.find("FILE", at + 1))
    {
        const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
        const bool endsWord = at + 4 >= text.size() || !IsWordCharacter(text[at + 4]);
        if (startsWord && endsWord)
            return at;
    }
    return std::string::npos;
}

} // namespace

COGLShaderEffect::COGLShaderEffect(const CScene* scene, SMOXTContext* context,
                                   std::shared_ptr<C3DCapabilities> capabilities,
                                   std::shared_ptr<IEngineSettings> data, CTextureManager* textureManager,
                                   std::vector<CRenderPass>* renderPasses, COutputController* output,
                                   CShaderOutput* shaderOutput)
    : CShaderEffect(scene, context, std::move(capabilities), std::move(data), textureManager, renderPasses,
                    output, shaderOutput)
{
}

COGLShaderEffect::~COGLShaderEffect()
{
    COGLShaderEffect::Destroy();
}

void COGLShaderEffect::DestroyRecord(CJEXEffect& record)
{
    // The bound effect refers to its parser, so it goes first.
    delete record.effect;
    // Cleared so that a second Destroy, such as the destructor's after an explicit one, deletes
    // only null pointers.
    record.effect = nullptr;
    delete record.parser;
    record.parser = nullptr;
}

void COGLShaderEffect::Destroy()
{
    DestroyRecord(m_Effect);
    DestroyRecord(m_EffectWhite);
    DestroyRecord(m_EffectDepthComplexity);
    // The flag describes the effect just released, so it must not carry over to the next load.
    m_bShadersUnchecked = false;
}

bool COGLShaderEffect::IsLoaded()
{
    // Looks at the effect's own form only; the white and depth-complexity forms may still be
    // empty.
    return m_Effect.IsLoaded();
}

const CMOXTglExt* COGLShaderEffect::Table() const
{
    return m_pContext ? m_pContext->pglesExt : nullptr;
}

CJEXEffect* COGLShaderEffect::CurrentForm()
{
    // The cast to const selects the other overload; without it this method would call itself
    // forever. Dropping const again is legitimate because this object is not const here.
    return const_cast<CJEXEffect*>(static_cast<const COGLShaderEffect*>(this)->CurrentForm());
}

const CJEXEffect* COGLShaderEffect::CurrentForm() const
{
    // There is no default case, so a mode outside the enumerators reaches the null return. The
    // form returned need not be loaded.
    switch (m_eRenderMode)
    {
    case eRenderWireframeNoEffects:
        return &m_EffectWhite;
    case eRenderDepthComplexity:
        return &m_EffectDepthComplexity;
    case eRenderEffects:
    case eRenderWireframe:
    case eRenderNoEffects:
        return &m_Effect;
    }
    return nullptr;
}

std::string COGLShaderEffect::GetWhiteFragShader()
{
    return c_whiteFragShader;
}

std::string COGLShaderEffect::GetDepthComplexityFragShader()
{
    return c_depthComplexityFragShader;
}

std::string COGLShaderEffect::GetDefaultShaderFileName()
{
    return "OGLDefaultShader.jex";
}

std::string COGLShaderEffect::GetNoEffectFileShaderFileName()
{
    return "OGLNoEffectFileShader.jex";
}

// Goes through every [FRAGMENTSHADER] section and puts code in place of its first tagged code
// block and of its first FILE line. Text outside these sections stays as it is.
std::string COGLShaderEffect::ReplaceFragmentShader(std::string text, std::string code)
{
    static const std::string startTag = "[FRAGMENTSHADER]";
    static const std::string endTag = "[/FRAGMENTSHADER]";
    static const std::string codeTag = "[GLSL_CODE]";
    static const std::string codeEndTag = "[/GLSL_CODE]";
    const auto sectionEnd = [&](size_t start)
    {
        // An unclosed section runs to the end of the text.
        const size_t end = text.find(endTag, start + 1);
        return end == std::string::npos ? text.size() : end;
    };
    size_t position = 0;
    for (;;)
    {
        const size_t start = text.find(startTag, position);
        if (start == std::string::npos)
            return text;
        size_t end = sectionEnd(start);
        const size_t codeStart = text.find(codeTag, start);
        const size_t codeEnd = text.find(codeEndTag, start);
        if (codeStart != std::string::npos && codeEnd != std::string::npos && codeStart < codeEnd &&
            codeEnd < end)
            text.replace(codeStart, codeEnd + codeEndTag.size() - codeStart, code);
        // The replacement may have changed the text's length, so the old end no longer holds: a
        // block of 200 characters replaced by 80 moves it back by 120.
        end = sectionEnd(start);
        const size_t file = FindFileWord(text, start);
        if (file != std::string::npos)
        {
            // Replaces from the word FILE up to, but not including, the line break. A FILE line
            // without a break before the section's end is left alone.
            const size_t lineEnd = text.find('\n', file);
            if (lineEnd != std::string::npos && lineEnd < end)
                text.replace(file, lineEnd - file, code);
        }
        // Replacements happen behind the start tag, so start is still valid, and one step past it
        // keeps the same section from being found again.
        position = start + 1;
    }
}

// Only the first TEXTUREA and the first TEXTUREB are replaced. An empty file name removes both
// placeholders, leaving an effect without a texture.
std::string COGLShaderEffect::AddTextureNameToShader(std::string text, std::string textureFile)
{
    std::string textures;
    std::string effectLine;
    if (!textureFile.empty())
    {
        // The name "texture" declared here is the one that the TEXTURE 0 line refers to, so the
        // two must change together.
        textures = "FILE texture " + ConvertTexFileNameToKey(CMOXTString(textureFile.c_str())) +
                   " LINEAR-LINEAR-NONE";
        effectLine = "TEXTURE 0 texture";
    }
    const size_t a = text.find("TEXTUREA");
    if (a != std::string::npos)
        text.replace(a, 8, textures);
    // Searched only after the first replacement, so the position fits the changed text.
    const size_t b = text.find("TEXTUREB");
    if (b != std::string::npos)
        text.replace(b, 8, effectLine);
    return text;
}

void COGLShaderEffect::InitPass(SMatrixData*)
{
    SetPassRendered();
}

bool IsAttribute(unsigned id)
{
    return id < 8;
}

float COGLShaderEffect_CurrentTime(const SMatrixData* data)
{
    // Milliseconds to seconds: 1500 becomes 1.5. Above 16777216 ms, about 4.7 hours, a float no
    // longer holds every single millisecond.
    return static_cast<float>(data->time) * 0.001f;
}

int ValidationCompilerPosition(int storedIndex, int count)
{
    if (count <= 0)
        return -1;
    if (storedIndex >= 0 && storedIndex < count)
        return storedIndex;
    // Reached for a negative index or one past the end: with 5 entries a stored 7 gives 2, with 2
    // entries it gives 1.
    return std::min(2, count - 1);
}
