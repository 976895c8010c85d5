/*
 * Loads the textures that a bound effect samples, and compares the effect's uniforms with the
 * semantics they are tied to and with the lights of the scene. These jobs read two views of one
 * effect, both held in m_Effect: the parser's records of the effect file and the arrays of the
 * effect itself, matched by name. What they find goes to the output controller as task list items.
 * A failed texture load also makes LoadTextures return false, while a uniform that does not fit
 * its semantic stays a warning. UniformComponentsRequired works differently: it asks the GL about
 * the linked program.
 */
#include "engine/COGLShaderEffect.h"

#include "engine/COGLTexture.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CTextureManager.h"
#include "engine/IEngineHost.h"
#include "engine/OGLUtils.h"
#include "engine/ProgramSemantics.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit_gl/MOXTJEXEffect.h"
#include "toolkit_gl/MOXTglExt.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <exception>
#include <stdexcept>
#include <vector>

namespace
{

// A null c_str() becomes an empty string. The length is passed along, so the copy does not stop at
// an embedded zero.
std::string Str(const CMOXTString& s)
{
    return s.c_str() ? std::string(s.c_str(), s.length()) : std::string();
}

CMOXTString Text(const std::string& s)
{
    return CMOXTString(s.c_str(), s.size());
}

// The toolkit's list is searched first and the program's own list second. An id that is in neither
// gives an empty text, which callers can join into a message without testing for null.
const char* SemanticName(unsigned id)
{
    const SMOXTJEXUniformSemantic* rows = MOXTJEXSemanticsGetSemanticList();
    for (unsigned i = 0; i < c_uiNumBuiltInSemantics; ++i)
        if (rows[i].id == id)
            return rows[i].name;
    const SUniformSemantic* own = GetUniformSemantic(id);
    return own ? own->name : "";
}

// The code of the last inline shader of the list with the given name; null for none.
const char* InlineCode(const CMOXTJEXParser& parser, bool vertex, const CMOXTStringHash& name)
{
    const char* code = nullptr;
    const unsigned count = vertex ? parser.GetNumberVertexShaders() : parser.GetNumberFragmentShaders();
    for (unsigned i = 0; i < count; ++i)
    {
        const SMOXTJEXParserShader& shader = vertex ? parser.GetVertexShader(i) : parser.GetFragmentShader(i);
        // A shader taken from a file is passed over, so a uniform declared only there finds no
        // type in CheckUniformsValid and is not compared.
        if (shader.name == name && !shader.useFileName)
            code = shader.code;
    }
    return code;
}

} // namespace

// Adds, for each uniform the GL reports as active, its array size times what UniformTypeSize gives
// for its type: an array of 8 elements of a type counted as 4 adds 32. Uniforms that the linker
// dropped are not active and add nothing. The result is also 0 when there is no effect or the
// entry points are missing.
int COGLShaderEffect::UniformComponentsRequired()
{
    const CMOXTglExt* gl = Table();
    if (!m_Effect.effect || !gl || !gl->glGetObjectParameterivARB || !gl->glGetActiveUniformARB)
        return 0;
    const GLhandleARB program = m_Effect.effect->GetProgramHandle();
    GLint count = 0;
    GLint longest = 0;
    gl->glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    gl->glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORM_MAX_LENGTH_ARB, &longest);
    // The buffer holds one character more than the longest name reported, and two when the program
    // reports none, so the GL is never given an empty buffer.
    std::vector<GLcharARB> name(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
    int sum = 0;
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl->glGetActiveUniformARB(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                                  &size, &type, name.data());
        sum += size * static_cast<int>(OGLUtils::UniformTypeSize(type));
    }
    return sum;
}

// LoadTextures and GetTextureFilePath both come through here, so the path shown for a texture is
// the key it was loaded under.
std::string COGLShaderEffect::TextureKey(const CMOXTJEXParser& parser, const SMOXTJEXParserTexture& texture)
{
    // A texture file's name leads from the effect file's folder; a render target's is its name.
    const std::string key = Str(ConvertTexKeyToFileName(Str(texture.fileName.String())));
    return texture.renderToTexture ? key : CMOXTJEXParser::NamePath(parser.GetFolder(), key);
}

// Fills the slots of the effect one by one. A slot that cannot be filled gets handle 0 and the
// loop goes on, so the later slots are still tried and reported. An exception makes the result
// false; a slot without a parser record is reported as an error but does not change the result.
bool COGLShaderEffect::LoadTextures()
{
    if (!m_Effect.IsLoaded())
        return false;
    CMOXTJEXEffect& effect = *m_Effect.effect;
    const CMOXTJEXParser& parser = *m_Effect.parser;
    bool failed = false;
    for (unsigned slot = 0; slot < effect.GetTextureArray().GetSize(); ++slot)
    {
        // slot counts the effect's textures and index the parser's records. The two numbers are
        // not interchangeable; the name links them.
        const int index = parser.FindTextureByName(effect.GetTextureArray()[slot].name);
        if (index < 0)
        {
            m_pOutputController->TaskListAddItem("Failed to find texture.", TaskListType::eError);
            effect.SetTexture(slot, 0, 0);
            continue;
        }
        const SMOXTJEXParserTexture& texture = parser.GetTexture(static_cast<unsigned>(index));
        const bool viewportMarked =
            texture.width == CMOXTJEXParser::VIEWPORT_SIZE || texture.height == CMOXTJEXParser::VIEWPORT_SIZE;
        // Only a render target follows the viewport: a file texture (which the parser also
        // gives the marker) resized with the view would lose its image.
        const bool viewportSized = viewportMarked && texture.renderToTexture;
        uint32_t width = texture.width;
        uint32_t height = texture.height;
        // One marked side is enough to replace both: a texture of width 256 with a marked height
        // takes the viewport's width as well as its height. Without m_pData the size becomes 0 by
        // 0.
        if (viewportMarked)
        {
            width = m_pData ? static_cast<uint32_t>(m_pData->GetViewportWidth()) : 0;
            height = m_pData ? static_cast<uint32_t>(m_pData->GetViewportHeight()) : 0;
        }
        const CMOXTString fileName(TextureKey(parser, texture).c_str());
        // Kept apart from the lookup key, which for a file texture also carries the effect's
        // folder.
        const std::string written = Str(ConvertTexKeyToFileName(Str(texture.fileName.String())));
        try
        {
            // Thrown inside the try block so that a missing manager ends like a failed load: an
            // error item, an emptied slot and failed set.
            if (!m_pTextureManager)
                throw std::runtime_error("No texture manager.");
            // The magnification filter goes first: every caller hands the filters over in this
            // order, so effects and render passes share their textures.
            CTexture* loaded = m_pTextureManager->LoadTexture(
                fileName, texture.magFilter, texture.minFilter, texture.mipFilter, texture.renderToTexture,
                width, height, texture.surfaceFlags, viewportSized);
            std::string warning;
            // The warnings name the texture as the effect does.
            const std::string quoted = "\"" + written + "\"";
            if (!(loaded->GetFlags() & c_uiTextureMipLevels) && texture.mipFilter != 3)
                warning =
                    "Mipmapping is enabled for texture " + quoted + " but texture contains no mip levels!";
            // This test comes second and overwrites the text of the first, so a render target
            // without mip levels gives one item, worded for render textures. By both tests, 3 is
            // the one filter value that counts as mipmapping switched off.
            if (texture.mipFilter != 3 && texture.renderToTexture)
                warning = "Mipmapping is enabled for render texture " + quoted +
                          " but mip levels will not be generated.";
            if (!warning.empty())
                m_pOutputController->TaskListAddItem(Text(warning), TaskListType::eWarning);
            // The cast is unchecked: the texture manager has to hand out COGLTexture objects here.
            effect.SetTexture(slot, static_cast<COGLTexture*>(loaded)->GetHandle(), loaded->GetFlags());
        }
        catch (const std::exception& e)
        {
            m_pOutputController->TaskListAddItem(CMOXTString(e.what()), TaskListType::eError);
            effect.SetTexture(slot, 0, 0);
            failed = true;
        }
    }
    // Leaving here keeps the variants' slots as they were.
    if (failed)
        return false;
    // The variants sample the substitute texture where the effect has its own.
    for (CJEXEffect* variant : {&m_EffectWhite, &m_EffectDepthComplexity})
        if (variant->effect)
            for (unsigned slot = 0; slot < variant->effect->GetTextureArray().GetSize(); ++slot)
                variant->effect->SetTexture(slot, 0, 0);
    return true;
}

// Finds the type of a variable by text search: the word in front of the variable's first
// appearance. In "uniform vec3 Eye;" the pattern " Eye" is found at 12, the word before it starts
// at 8, and type becomes "vec3". The result is true even when nothing is found; type and semantic
// then keep their old content, so callers test type for being empty.
bool ExtractValues(const char* code, const SMOXTJEXParserSemantic& declaration, CMOXTString& type,
                   CMOXTString& semantic)
{
    if (!code || !declaration.variableName)
        return true;
    // Built as a string of its own, so names of any length are looked up whole.
    const std::string text(code);
    // The leading space keeps Eye from being found inside myEye.
    const std::string pattern = std::string(" ") + declaration.variableName;
    const size_t at = text.find(pattern);
    if (at == std::string::npos)
        return true;
    // Further blanks between type and name are stepped over, so a declaration aligned in columns
    // gives the same type.
    size_t end = at;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    size_t begin = end;
    // A line feed ends the word too, so a type that starts its line is not joined to the line
    // above.
    while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '\t' && text[begin - 1] != '\n')
        --begin;
    type = Text(text.substr(begin, end - begin));
    semantic = CMOXTString(declaration.semanticName ? declaration.semanticName : "");
    return true;
}

// Runs two checks: the declared type of each uniform against the types its semantic accepts, then
// the light semantics against the lights in the scene. Findings become warnings filed under the
// given name; the result is true either way.
bool COGLShaderEffect::CheckUniformsValid(CMOXTString file)
{
    if (!m_Effect.IsLoaded())
        return true;
    const CMOXTJEXParser& parser = *m_Effect.parser;
    const CMOXTJEXEffect& bound = *m_Effect.effect;
    const SMOXTJEXParserEffect& effect = parser.GetEffect(bound.GetEffectIndex());
    const auto warn = [&](const std::string& text)
    { m_pOutputController->TaskListAddItem(Text(text), file, -1, TaskListType::eWarning); };

    const char* vertexCode = InlineCode(parser, true, effect.vertexShaderName);
    const char* fragmentCode = InlineCode(parser, false, effect.fragmentShaderName);
    for (unsigned u = 0; u < effect.uniforms.GetSize(); ++u)
    {
        const SMOXTJEXParserSemantic& declaration = effect.uniforms[u];
        CMOXTString type;
        CMOXTString semanticName;
        if (vertexCode)
            ExtractValues(vertexCode, declaration, type, semanticName);
        // The fragment code is searched only when the vertex code gave no type, so the vertex
        // declaration wins where both have one.
        if (type.empty() && fragmentCode)
            ExtractValues(fragmentCode, declaration, type, semanticName);
        if (type.empty())
            continue;
        const SMOXTJEXUniformSemantic* registered = nullptr;
        const CMOXTArray<SMOXTJEXUniformSemantic>& semantics = bound.GetSemanticArray();
        for (unsigned s = 0; s < semantics.GetSize() && !registered; ++s)
            if (semantics[s].name && declaration.semanticName &&
                std::string(semantics[s].name) == declaration.semanticName)
                registered = &semantics[s];
        if (!registered || registered->id == 0xFFFFFFFFu)
            continue;
        const SSemanticDescription* description = GetUniformSemanticDescription(registered->id);
        // Without a description there is no accepted type to compare with.
        if (!description)
            continue;
        const std::string accepted = Str(description->valueType);
        bool matches = false;
        // Compares whole entries of a list separated by semicolons. For "mat4;mat3" the first
        // round tests characters 0 to 3, the second 5 to 8; from is then 10, past the size of 9,
        // and the loop ends.
        for (size_t from = 0; from <= accepted.size() && !matches;)
        {
            size_t to = accepted.find(';', from);
            if (to == std::string::npos)
                to = accepted.size();
            matches = accepted.compare(from, to - from, Str(type)) == 0;
            from = to + 1;
        }
        if (!matches)
            warn("Variable " + std::string(declaration.variableName) + " has type of '" + Str(type) +
                 "' which differs from semantic " + Str(semanticName) + " of type '" + accepted + "'");
    }

    const int lights = m_pScene->NumberOfLights();
    const CMOXTArray<SMOXTJEXUniform>& uniforms = bound.GetUniformArray();
    for (unsigned u = 0; u < uniforms.GetSize(); ++u)
    {
        const unsigned id = uniforms[u].semantic;
        const unsigned index = uniforms[u].semanticIndex;
        // These id ranges have to agree with the cases of GetUniformData that supply light
        // positions and directions.
        const bool position = id >= 39 && id <= 41;
        const bool direction = id >= 42 && id <= 44;
        if (!position && !direction)
            continue;
        const std::string name = SemanticName(id);
        // A negative count is taken as zero before the cast, since as an unsigned number it would
        // let nearly any index through. With two lights, indices 0 and 1 pass and 2 is reported.
        if (index >= static_cast<unsigned>(lights < 0 ? 0 : lights))
        {
            warn(name + std::to_string(index) + " does not exist - using default value.");
            continue;
        }
        const int lightType = m_pScene->GetLight(static_cast<int>(index)).type;
        // Type 1 is a directional light and type 0 a point light, as the messages tell. Other
        // types give no warning.
        if (position && lightType == 1)
            warn("Internally calculating position " + name + " from a directional light.");
        if (direction && lightType == 0)
            warn("Internally calculating direction " + name + " from a point light.");
    }
    return true;
}
