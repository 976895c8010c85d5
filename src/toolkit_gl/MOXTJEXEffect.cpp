/*
 * Turns one effect of a parsed effect file into a linked GL program and a table that ties uniform
 * and attribute locations to semantic ids. Loading has a fixed order: texture slots, one shader
 * per stage, attribute binding and linking, location lookup, which needs the linked program, and
 * last the delegate's textures. The semantic registry starts with the built-in rows, and rows
 * added later own their name strings. Changing the registry of a loaded effect resolves its lines
 * again.
 */
#include "toolkit_gl/MOXTJEXEffect.h"

#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTShader.h"
#include "toolkit_gl/MOXTglExt.h"

#include <cstring>
#include <vector>

namespace
{
// Takes the built-in ids to be 0 up to this value, so RemoveUniformSemantic can refuse them by id
// alone.
const unsigned c_ui32LastBuiltInSemantic = c_uiNumBuiltInSemantics - 1;
const unsigned c_ui32TextureNotSet = 0xFFFFFFFF;
const GLenum c_eVertexShader = 0x8B31;
const GLenum c_eFragmentShader = 0x8B30;
const GLenum c_eBinaryFormat = 0x6001;
const GLenum c_eLinkStatus = 0x8B82;
const GLenum c_eInfoLogLength = 0x8B84;

// Append and Replace both accept a null error string, so a caller that wants no messages can pass
// null all the way down.
void Append(CMOXTString* error, const CMOXTString& text)
{
    if (error != nullptr)
        error->append(text);
}

void Replace(CMOXTString* error, const CMOXTString& text)
{
    if (error != nullptr)
        error->assign(text);
}

// Resolves one list of UNIFORM or ATTRIBUTE lines against the registry; appends the
// resolved ones to `uniforms` and returns how many name no registry row.
unsigned GetSemantics(CMOXTArray<SMOXTJEXUniform>& uniforms, const CMOXTArray<SMOXTJEXParserSemantic>& lines,
                      const CMOXTArray<SMOXTJEXUniformSemantic>& registry, const CMOXTglExt* gl,
                      unsigned program, bool attributes, CMOXTString* error)
{
    unsigned unknown = 0;
    for (unsigned i = 0; i < lines.GetSize(); ++i)
    {
        const SMOXTJEXParserSemantic& line = lines[i];
        // Null names become empty strings, so the comparison, the GL lookups and the messages
        // below always get a valid string.
        const char* semanticName = line.semanticName != nullptr ? line.semanticName : "";
        const char* variableName = line.variableName != nullptr ? line.variableName : "";

        const SMOXTJEXUniformSemantic* row = nullptr;
        // The first match wins. Registration checks ids but not names, so a later row that repeats
        // the name of an earlier one is not reached.
        for (unsigned r = 0; r < registry.GetSize() && row == nullptr; ++r)
            if (registry[r].name != nullptr && std::strcmp(registry[r].name, semanticName) == 0)
                row = &registry[r];

        if (row == nullptr)
        {
            Append(error, CMOXTString("WARNING: Semantic unknown to application: ") + semanticName + "\n");
            ++unknown;
            continue;
        }

        const GLint location = attributes ? gl->glGetAttribLocationARB(program, variableName)
                                          : gl->glGetUniformLocationARB(program, variableName);
        // GL reports -1 for a variable the linked program does not use, which is common once the
        // compiler has dropped unused ones. The line is skipped with a warning and does not add to
        // the unknown count.
        if (location == -1)
        {
            Append(error, CMOXTString("WARNING: Variable not used by GLSL code: ") + variableName + " " +
                              semanticName + "\n");
            continue;
        }
        SMOXTJEXUniform uniform;
        uniform.location = location;
        uniform.semantic = row->id;
        uniform.semanticIndex = line.semanticIndex;
        uniform.variableName = variableName;
        uniforms.AddLast(uniform);
    }
    return unknown;
}

// The text to compile for a shader record, or false when it has none. Inline code is
// preceded by one line feed per line above it, so the GL compiler's line numbers are
// those of the effect file.
bool ShaderSource(const SMOXTJEXParserShader& shader, std::vector<char>& source)
{
    if (shader.code == nullptr)
        return false;
    const size_t length = std::strlen(shader.code);
    // Code with firstLineNumber 12 gets twelve line feeds in front. Code from a file of its own
    // gets none, as its line numbers are already right.
    const size_t prefix = shader.useFileName ? 0 : shader.firstLineNumber;
    source.assign(prefix, '\n');
    source.insert(source.end(), shader.code, shader.code + length);
    // The loader receives just a pointer, without a length, so the text must end in a zero.
    source.push_back('\0');
    return true;
}

// The first record of that name that holds code or came from a file; null when none.
const SMOXTJEXParserShader* FindShader(const CMOXTJEXParser& parser, bool vertex, const CMOXTStringHash& name)
{
    const unsigned count = vertex ? parser.GetNumberVertexShaders() : parser.GetNumberFragmentShaders();
    for (unsigned i = 0; i < count; ++i)
    {
        const SMOXTJEXParserShader& shader = vertex ? parser.GetVertexShader(i) : parser.GetFragmentShader(i);
        // A record that names a file counts even without code, because LoadStage may still find a
        // binary in it.
        if (shader.name == name && (shader.code != nullptr || shader.useFileName))
            return &shader;
    }
    return nullptr;
}

// What differs between the two stages, so that LoadStage can serve both. Each text stops where the
// file or shader name is added.
struct SStageText
{
    GLenum type;
    const char* compileError;
    const char* binaryNotSupported;
    const char* notFound;
};

const SStageText c_sVertexStage = {c_eVertexShader, "ERROR: Vertex Shader compile error in file '",
                                   "ERROR: Binary vertex shader ", "ERROR: Vertex shader "};
const SStageText c_sFragmentStage = {c_eFragmentShader, "ERROR: Fragment Shader compile error in file '",
                                     "ERROR: Binary Fragment shader ", "ERROR: Fragment shader "};

// Makes one stage's shader object: the binary first when there is one, else (or when
// it is refused) the source. On failure the error text is replaced and no object is
// left behind.
unsigned LoadStage(const SStageText& stage, const SMOXTJEXParserShader* shader, const CMOXTStringHash& name,
                   const char* fileName, const SMOXTContext* context, unsigned& object, CMOXTString* error)
{
    const CMOXTglExt* gl = context->pglesExt;
    object = 0;
    const bool hasBinary = shader != nullptr && shader->binary != nullptr;
    if (hasBinary)
    {
        // Kept apart from the caller's error text and dropped, since a refused binary is no
        // failure while source remains to be tried.
        CMOXTString binaryError;
        if (MOXTShaderLoadBinaryFromMemory(shader->binary, shader->binarySize, stage.type, c_eBinaryFormat,
                                           &object, &binaryError, context) == 0)
            return 0;
        // A refused binary may still have left an object, which must go before the source path
        // stores its own handle in the same variable.
        if (object != 0)
            gl->glDeleteObjectARB(object);
        object = 0;
    }

    std::vector<char> source;
    if (shader != nullptr && ShaderSource(*shader, source))
    {
        CMOXTString compileError;
        if (MOXTShaderLoadSourceFromMemory(source.data(), stage.type, &object, &compileError, context) == 0)
            return 0;
        // A failed compile would otherwise leave one shader object behind per attempt.
        gl->glDeleteObjectARB(object);
        object = 0;
        Replace(error, CMOXTString(stage.compileError) + fileName + "':\n" + compileError);
        return 1;
    }

    // Reached when there is no source to compile: either the binary was refused and nothing is
    // left to try, or no usable record was found.
    if (hasBinary)
        Replace(error, CMOXTString(stage.binaryNotSupported) + name.c_str() + " not supported.\n");
    else
        Replace(error, CMOXTString(stage.notFound) + name.c_str() + "  not found in " + fileName + ".\n");
    return 1;
}
} // namespace

CMOXTJEXEffect::CMOXTJEXEffect()
    : m_bLoaded(false), m_pContext(nullptr), m_pParser(nullptr), m_ui32EffectIndex(0), m_uiProgram(0)
{
    // The copied rows still point at the built-in list's own name strings, so those names must not
    // be freed with the registry.
    const SMOXTJEXUniformSemantic* builtIn = MOXTJEXSemanticsGetSemanticList();
    m_Semantics.SetCapacity(c_uiNumBuiltInSemantics);
    for (unsigned i = 0; i < c_uiNumBuiltInSemantics; ++i)
        m_Semantics.AddLast(builtIn[i]);
}

CMOXTJEXEffect::CMOXTJEXEffect(SMOXTContext& context) : CMOXTJEXEffect()
{
    m_pContext = &context;
}

CMOXTJEXEffect::~CMOXTJEXEffect()
{
    // Deleting the program needs the context's table, so the context must still be valid when the
    // effect is destroyed.
    DeleteProgram();
    // Starts past the built-in rows: the names from here on were allocated by
    // RegisterUniformSemantic.
    for (unsigned i = c_uiNumBuiltInSemantics; i < m_Semantics.GetSize(); ++i)
        delete[] m_Semantics[i].name;
}

// Gives null both for a missing context and for a context without a table, so callers need a
// single test.
const CMOXTglExt* CMOXTJEXEffect::Table() const
{
    return m_pContext != nullptr ? m_pContext->pglesExt : nullptr;
}

void CMOXTJEXEffect::DeleteProgram()
{
    const CMOXTglExt* gl = Table();
    if (m_uiProgram != 0 && gl != nullptr)
        gl->glDeleteObjectARB(m_uiProgram);
    // With the handle at 0 a repeated call deletes nothing, so Destroy can be followed by the
    // destructor.
    m_uiProgram = 0;
    m_UniformLocations.clear();
}

void CMOXTJEXEffect::Destroy()
{
    DeleteProgram();
    m_bLoaded = false;
}

unsigned CMOXTJEXEffect::Load(CMOXTJEXParser& parser, const char* effectName, const char* fileName,
                              MOXTJEXEffectDelegate* delegate, unsigned& unknownSemantics, CMOXTString* error)
{
    if (parser.GetNumberEffects() == 0)
        return 1;
    int index = 0;
    if (effectName != nullptr)
    {
        index = parser.FindEffectByName(CMOXTStringHash(effectName));
        if (index < 0)
            return 1;
    }
    // ResolveSemantics reads the effect through the stored index and parser, also long after the
    // load when the registry changes, so both must be set before it runs.
    m_ui32EffectIndex = static_cast<unsigned>(index);
    m_pParser = &parser;
    if (fileName == nullptr)
        fileName = "";

    const SMOXTJEXParserEffect& effect = parser.GetEffect(m_ui32EffectIndex);
    for (unsigned i = 0; i < effect.textures.GetSize(); ++i)
    {
        const CMOXTStringHash& name = effect.textures[i].name;
        // Checked before any shader is built, so a wrong texture name fails without GL work.
        if (parser.FindTextureByName(name) < 0)
        {
            Append(error, CMOXTString().format("ERROR: Effect '%s' requests non-existent texture: %s\n",
                                               effect.name.c_str(), name.c_str()));
            return 1;
        }
        SMOXTJEXTexture slot;
        slot.name = name;
        // Marks the slot as having no texture yet; without a delegate it stays so until the caller
        // sets one.
        slot.handle = c_ui32TextureNotSet;
        m_Textures.AddLast(slot);
    }

    if (LoadShadersForEffect(parser, fileName, error) != 0)
        return 1;

    // Has to follow linking, because locations are asked of the linked program. Unknown semantics
    // are counted and reported but do not fail the load.
    unknownSemantics = ResolveSemantics(error);

    if (delegate != nullptr && LoadTexturesForEffect(delegate, error) != 0)
        return 1;

    // Set after all steps have succeeded. From then on, registry changes rebuild the uniform
    // table.
    m_bLoaded = true;
    return 0;
}

unsigned CMOXTJEXEffect::LoadShadersForEffect(CMOXTJEXParser& parser, const char* fileName,
                                              CMOXTString* error)
{
    const CMOXTglExt* gl = Table();
    if (gl == nullptr)
    {
        Replace(error, "Error: Unable to load shader, pContext or pgleseExt is Null.\n");
        return 1;
    }
    if (fileName == nullptr)
        fileName = "";
    const SMOXTJEXParserEffect& effect = parser.GetEffect(m_ui32EffectIndex);

    const SMOXTJEXParserShader* vertex = FindShader(parser, true, effect.vertexShaderName);
    const SMOXTJEXParserShader* fragment = FindShader(parser, false, effect.fragmentShaderName);

    // Both stages are compiled before the old program is touched, so a compile error leaves the
    // earlier program in place.
    unsigned vertexObject = 0;
    if (LoadStage(c_sVertexStage, vertex, effect.vertexShaderName, fileName, m_pContext, vertexObject,
                  error) != 0)
        return 1;
    unsigned fragmentObject = 0;
    if (LoadStage(c_sFragmentStage, fragment, effect.fragmentShaderName, fileName, m_pContext, fragmentObject,
                  error) != 0)
    {
        // The vertex shader is not attached to a program yet, so nothing else would free it.
        gl->glDeleteObjectARB(vertexObject);
        return 1;
    }

    // A program of an earlier load would be lost when replaced.
    DeleteProgram();
    m_uiProgram = gl->glCreateProgramObjectARB();
    gl->glAttachObjectARB(m_uiProgram, fragmentObject);
    gl->glAttachObjectARB(m_uiProgram, vertexObject);
    // Attached shaders live on until the program goes.
    gl->glDeleteObjectARB(vertexObject);
    gl->glDeleteObjectARB(fragmentObject);

    for (unsigned k = 0; k < effect.attributes.GetSize(); ++k)
    {
        const char* variable = effect.attributes[k].variableName;
        // GL applies attribute bindings at link time, so this must come before glLinkProgramARB.
        // The order of the ATTRIBUTE lines thereby fixes the vertex attribute indices: the third
        // line gets location 2.
        gl->glBindAttribLocationARB(m_uiProgram, k, variable != nullptr ? variable : "");
    }

    gl->glLinkProgramARB(m_uiProgram);
    // Locations belong to one link of the program.
    m_UniformLocations.clear();
    // Starting at 0 makes the link count as failed unless GL reports otherwise.
    GLint linked = 0;
    gl->glGetObjectParameterivARB(m_uiProgram, c_eLinkStatus, &linked);
    if (linked != 0)
        return 0;

    GLint length = 0;
    gl->glGetObjectParameterivARB(m_uiProgram, c_eInfoLogLength, &length);
    // One zero more than the reported length keeps the text terminated, and an empty log still
    // gives a valid empty string.
    std::vector<GLcharARB> log(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        gl->glGetInfoLogARB(m_uiProgram, length, nullptr, log.data());
    // The program that failed to link stays in m_uiProgram until the next successful compile,
    // Destroy or the destructor deletes it.
    Replace(error, CMOXTString("ERROR: Linking shaders in file '") + fileName +
                       "':\n\nFailed to link: " + log.data() + "\n");
    return 1;
}

// Adds to m_Uniforms without clearing it, uniforms first and attributes after them, which is why
// the functions that resolve again empty the table beforehand. Without a parser or a GL table it
// adds nothing and returns 0.
unsigned CMOXTJEXEffect::ResolveSemantics(CMOXTString* error)
{
    const CMOXTglExt* gl = Table();
    if (m_pParser == nullptr || gl == nullptr)
        return 0;
    const SMOXTJEXParserEffect& effect = m_pParser->GetEffect(m_ui32EffectIndex);
    unsigned unknown = GetSemantics(m_Uniforms, effect.uniforms, m_Semantics, gl, m_uiProgram, false, error);
    unknown += GetSemantics(m_Uniforms, effect.attributes, m_Semantics, gl, m_uiProgram, true, error);
    return unknown;
}

unsigned CMOXTJEXEffect::RebuildUniformTable(unsigned& unknownSemantics, CMOXTString* error)
{
    m_Uniforms.Clear();
    unknownSemantics = ResolveSemantics(error);
    return 0;
}

unsigned CMOXTJEXEffect::RegisterUniformSemantic(const SMOXTJEXUniformSemantic* rows, unsigned count,
                                                 CMOXTString* error)
{
    for (unsigned i = 0; rows != nullptr && i < count; ++i)
    {
        // Rows added earlier in this same call are compared too, so an id repeated within `rows`
        // is caught. On a clash, the rows before it stay registered.
        for (unsigned r = 0; r < m_Semantics.GetSize(); ++r)
        {
            if (m_Semantics[r].id == rows[i].id)
            {
                Append(error, CMOXTString().format("ERROR: Uniform semantic with ID '%u' already exists.\n",
                                                   rows[i].id));
                return 1;
            }
        }
        const char* name = rows[i].name != nullptr ? rows[i].name : "";
        // The registry keeps its own copy, so the caller may release its rows afterwards. The copy
        // is freed by RemoveUniformSemantic or the destructor.
        char* copy = new char[std::strlen(name) + 1];
        std::strcpy(copy, name);
        SMOXTJEXUniformSemantic row = rows[i];
        row.name = copy;
        m_Semantics.AddLast(row);
    }
    // A new row can give a meaning to lines that were unknown at load time, so the table is
    // rebuilt from the start.
    if (m_bLoaded)
    {
        m_Uniforms.Clear();
        ResolveSemantics(error);
    }
    return 0;
}

unsigned CMOXTJEXEffect::RemoveUniformSemantic(unsigned id, CMOXTString* error)
{
    if (id <= c_ui32LastBuiltInSemantic)
    {
        Append(error, "ERROR: Cannot remove a default JEX semantic.");
        return 1;
    }
    // Skipping the built-in rows ensures that the name freed below is one allocated during
    // registration.
    for (unsigned r = c_uiNumBuiltInSemantics; r < m_Semantics.GetSize(); ++r)
    {
        if (m_Semantics[r].id != id)
            continue;
        // The pointer is saved first because the row is gone after Remove, and the string is freed
        // once no row refers to it.
        const char* name = m_Semantics[r].name;
        m_Semantics.Remove(r);
        delete[] name;
        // Lines that used the removed semantic lose their entry here and are reported as unknown
        // in the error text.
        if (m_bLoaded)
        {
            m_Uniforms.Clear();
            ResolveSemantics(error);
        }
        return 0;
    }
    Append(error, CMOXTString().format("ERROR: Semantic with ID %d does not exist.", static_cast<int>(id)));
    return 1;
}
