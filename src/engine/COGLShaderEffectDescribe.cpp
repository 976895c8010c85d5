/*
 * Answers questions about the loaded effect: its uniforms with their current values as text, its
 * shader and texture records, the vertex attributes it reads, and the semantics that users add.
 * Shader records come from the parser in m_Effect; uniforms, texture slots and the semantic
 * registry come from the effect bound beside it. Values are worked out by GetUniformData from the
 * draw data that SetAllUniforms kept, so a listing reflects the last draw. User semantics have ids
 * from c_firstUserSemantic on, and MatchUserSemantics brings the registry into line with the list
 * the scene keeps for the material.
 */
#include "engine/COGLShaderEffect.h"

#include "engine/CScene.h"
#include "engine/ProgramSemantics.h"
#include "engine/SGenericUniform.h"
#include "engine/SUniformDesc.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit_gl/MOXTJEXEffect.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Ids below this belong to the program and cannot be removed through RemoveUniformSemantic.
// GetUniformData has the same number written out in its default case, so the two have to change
// together.
const uint32_t c_firstUserSemantic = 73;

bool HoldsId(const CMOXTArray<SMOXTJEXUniformSemantic>& registry, unsigned id)
{
    for (unsigned r = 0; r < registry.GetSize(); ++r)
        if (registry[r].id == id)
            return true;
    return false;
}

const char* BoolText(uint32_t value)
{
    return value ? "true" : "false";
}

// One component in the text form of its type.
std::string Component(const SGenericUniform& value, const uint32_t* raw, unsigned i)
{
    CMOXTString text;
    switch (value.desc.componentType)
    {
    case SGenericUniformDesc::eBool:
        return BoolText(raw[i]);
    case SGenericUniformDesc::eInt:
        text.format("%d", static_cast<int>(raw[i]));
        break;
    default:
    {
        // The component arrives as a raw 32-bit word. Its bytes are copied into a float, because a
        // numeric cast would convert the bit pattern as an integer: 0x3F800000 has to print as
        // 1.000000.
        float f;
        static_assert(sizeof f == sizeof raw[i], "32-bit components");
        std::memcpy(&f, &raw[i], sizeof f);
        text.format("%f", static_cast<double>(f));
        break;
    }
    }
    return text.c_str() ? text.c_str() : "";
}

// count components, a line feed after every perLine of them, ", " between the others.
std::string Components(const SGenericUniform& value, const uint32_t* raw, unsigned count, unsigned perLine)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i)
    {
        // With count 9 and perLine 3, the components 3 and 6 start a new line. A vector passes its
        // size as perLine and stays on one line. perLine must not be 0 once there are two
        // components; ValueText passes only sizes it has checked.
        if (i > 0)
            text += i % perLine == 0 ? "\n" : ", ";
        text += Component(value, raw, i);
    }
    return text;
}

// Gives an empty string for a kind, component type or size it does not handle. Components are
// printed in storage order, so each line of a column-major matrix shows one column.
std::string ValueText(const SGenericUniform& value)
{
    // Inline values are copied out as raw words, so that they and the data behind valuePtr can be
    // read in the same way. Where valuePtr is set, it takes precedence.
    uint32_t inlineValues[16];
    for (unsigned i = 0; i < 16; ++i)
        inlineValues[i] = value.values[i].b;
    const uint32_t* raw = value.valuePtr ? static_cast<const uint32_t*>(value.valuePtr) : inlineValues;
    const SGenericUniformDesc& d = value.desc;
    const bool isFloat = d.componentType == SGenericUniformDesc::eFloat;
    // Relies on the order of the enumerators: a component type past eFloat counts as unknown.
    const bool knownType = d.componentType <= SGenericUniformDesc::eFloat;
    switch (d.kind)
    {
    case SGenericUniformDesc::eScalar:
        return knownType ? Component(value, raw, 0) : std::string();
    case SGenericUniformDesc::eVector:
        return knownType && d.rows >= 2 && d.rows <= 4 ? Components(value, raw, d.rows, d.rows)
                                                       : std::string();
    case SGenericUniformDesc::eMatrix:
        return isFloat && d.rows == d.columns && d.rows >= 2 && d.rows <= 4
                   ? Components(value, raw, d.rows * d.rows, d.rows)
                   : std::string();
    case SGenericUniformDesc::eColour:
        return isFloat && (d.rows == 3 || d.rows == 4) ? Components(value, raw, d.rows, d.rows)
                                                       : std::string();
    default:
        return std::string();
    }
}

bool HasSemantic(const CMOXTJEXEffect* effect, unsigned id)
{
    return effect && RequiresAttribute(id, effect->GetUniformArray());
}

// The one bounds check for the shader getters below: no parser or an index past the end gives
// null, so they accept any index.
const SMOXTJEXParserShader* Shader(const CMOXTJEXParser* parser, bool vertex, unsigned i)
{
    if (!parser)
        return nullptr;
    if (vertex)
        return i < parser->GetNumberVertexShaders() ? &parser->GetVertexShader(i) : nullptr;
    return i < parser->GetNumberFragmentShaders() ? &parser->GetFragmentShader(i) : nullptr;
}

// Gives the stored name whether or not the shader is read from that file; the UsesExternal methods
// answer that question.
CMOXTString ShaderFile(const SMOXTJEXParserShader* shader)
{
    return CMOXTString(shader && shader->fileName ? shader->fileName : "");
}

// The file's texture record behind texture slot i of the bound effect; null when none.
const SMOXTJEXParserTexture* SlotTexture(const CMOXTJEXParser* parser, const CMOXTJEXEffect* effect,
                                         unsigned i)
{
    if (!parser || !effect || i >= effect->GetTextureArray().GetSize())
        return nullptr;
    // i is a slot of the effect, not a position in the parser's list, so the record has to be
    // looked up by name.
    const int index = parser->FindTextureByName(effect->GetTextureArray()[i].name);
    return index < 0 ? nullptr : &parser->GetTexture(static_cast<unsigned>(index));
}

} // namespace

bool RequiresAttribute(unsigned semantic, const CMOXTArray<SMOXTJEXUniform>& table)
{
    for (unsigned i = 0; i < table.GetSize(); ++i)
        if (table[i].semantic == semantic)
            return true;
    return false;
}

// Lists one row for each table entry that is not a vertex attribute and returns the number of
// rows. The array is cleared first, so without a loaded effect it comes back empty.
unsigned COGLShaderEffect::GetUniformArray(CMOXTArray<SUniformDesc>& rows)
{
    rows.Clear();
    if (!m_Effect.IsLoaded())
        return 0;
    // A local copy that has to live as long as value is read: for several matrices GetUniformData
    // does not copy but points valuePtr into this struct.
    SMatrixData drawn = m_Effect.KeptDrawData();
    const CMOXTArray<SMOXTJEXUniform>& table = m_Effect.effect->GetUniformArray();
    const CMOXTArray<SMOXTJEXUniformSemantic>& registry = m_Effect.effect->GetSemanticArray();
    for (unsigned u = 0; u < table.GetSize(); ++u)
    {
        const SMOXTJEXUniform& entry = table[u];
        if (IsAttribute(entry.semantic))
            continue;
        SUniformDesc row;
        row.semantic = entry.semantic;
        row.variableName = entry.variableName;
        row.builtIn = entry.semantic < c_firstUserSemantic;
        for (unsigned r = 0; r < registry.GetSize(); ++r)
            if (registry[r].id == entry.semantic)
            {
                row.semanticName = CMOXTString(registry[r].name ? registry[r].name : "");
                break;
            }
        // Only an indexed semantic gets its number appended, so that NAME with index 1 reads NAME1
        // and can be told from NAME0.
        const SSemanticDescription* description = GetUniformSemanticDescription(entry.semantic);
        if (description && description->indexed)
            row.semanticName.append(std::to_string(entry.semanticIndex).c_str());
        SGenericUniform value{};
        value.desc = {SGenericUniformDesc::eKindUnset, SGenericUniformDesc::eComponentUnset, 0, 0};
        // A semantic without a value leaves the kind unset, which ValueText turns into an empty
        // text. The returned bool is true in that case too and would tell nothing.
        GetUniformData(value, entry.semantic, entry.semanticIndex, &drawn);
        row.desc = value.desc;
        UtilGetShaderVariableDataType(value.desc, row.typeName);
        row.valueText = CMOXTString(ValueText(value).c_str());
        rows.AddLast(row);
    }
    return rows.GetSize();
}

unsigned COGLShaderEffect::GetNumFragmentShaders()
{
    return m_Effect.parser ? m_Effect.parser->GetNumberFragmentShaders() : 0;
}

unsigned COGLShaderEffect::GetNumVertexShaders()
{
    return m_Effect.parser ? m_Effect.parser->GetNumberVertexShaders() : 0;
}

unsigned COGLShaderEffect::GetNumTextures()
{
    return m_Effect.IsLoaded() ? m_Effect.effect->GetTextureArray().GetSize() : 0;
}

// The flag alone is not enough: a shader marked for a file but without a file name does not count
// as external.
bool COGLShaderEffect::UsesExternalVertexShaderFile(unsigned shader)
{
    const SMOXTJEXParserShader* s = Shader(m_Effect.parser, true, shader);
    return s && s->useFileName && s->fileName;
}

bool COGLShaderEffect::UsesExternalFragmentShaderFile(unsigned shader)
{
    const SMOXTJEXParserShader* s = Shader(m_Effect.parser, false, shader);
    return s && s->useFileName && s->fileName;
}

CMOXTString COGLShaderEffect::GetExternalVertexShaderFile(unsigned shader)
{
    return ShaderFile(Shader(m_Effect.parser, true, shader));
}

CMOXTString COGLShaderEffect::GetExternalFragmentShaderFile(unsigned shader)
{
    return ShaderFile(Shader(m_Effect.parser, false, shader));
}

// Returns the filePath of the record, where GetExternalVertexShaderFile returns its fileName.
// Neither looks at useFileName.
CMOXTString COGLShaderEffect::GetExternalVertexShaderPath(unsigned shader)
{
    const SMOXTJEXParserShader* s = Shader(m_Effect.parser, true, shader);
    return CMOXTString(s ? s->filePath.c_str() : "");
}

CMOXTString COGLShaderEffect::GetExternalFragmentShaderPath(unsigned shader)
{
    const SMOXTJEXParserShader* s = Shader(m_Effect.parser, false, shader);
    return CMOXTString(s ? s->filePath.c_str() : "");
}

// Gives the name without the effect's folder; GetTextureFilePath adds the folder for file
// textures.
CMOXTString COGLShaderEffect::GetTextureFileName(unsigned texture)
{
    const SMOXTJEXParserTexture* t = SlotTexture(m_Effect.parser, m_Effect.effect, texture);
    if (!t)
        return CMOXTString("");
    const char* key = t->fileName.String().c_str();
    return ConvertTexKeyToFileName(key ? key : "");
}

CMOXTString COGLShaderEffect::GetTextureFilePath(unsigned texture)
{
    const SMOXTJEXParserTexture* t = SlotTexture(m_Effect.parser, m_Effect.effect, texture);
    // The parser can be dereferenced here because SlotTexture gives a record only when there is a
    // parser.
    return CMOXTString(t ? TextureKey(*m_Effect.parser, *t).c_str() : "");
}

bool COGLShaderEffect::IsRenderToTexture(unsigned texture)
{
    const SMOXTJEXParserTexture* t = SlotTexture(m_Effect.parser, m_Effect.effect, texture);
    return t && t->renderToTexture;
}

const SMOXTJEXParserShader* COGLShaderEffect::GetVertexShader(unsigned shader) const
{
    return Shader(m_Effect.parser, true, shader);
}

const SMOXTJEXParserShader* COGLShaderEffect::GetFragmentShader(unsigned shader) const
{
    return Shader(m_Effect.parser, false, shader);
}

const SMOXTJEXParserTexture* COGLShaderEffect::GetTexture(unsigned texture) const
{
    return SlotTexture(m_Effect.parser, m_Effect.effect, texture);
}

// This query and the similar ones below search the uniform table, which holds vertex attributes
// beside the uniforms. They ask m_Effect only, not its variants, and answer false when no effect
// is bound.
bool COGLShaderEffect::RequiresVertices()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_POSITION);
}

bool COGLShaderEffect::RequiresNormals()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_NORMAL);
}

bool COGLShaderEffect::RequiresTangents()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_TANGENT);
}

bool COGLShaderEffect::RequiresBinormals()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_BINORMAL);
}

bool COGLShaderEffect::RequiresUVs()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_UV);
}

bool COGLShaderEffect::RequiresVtxColours()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_VERTEXCOLOR);
}

bool COGLShaderEffect::RequiresBoneIdxs()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_BONEINDEX);
}

bool COGLShaderEffect::RequiresBoneWeights()
{
    return HasSemantic(m_Effect.effect, eMOXTJEXSemantic_BONEWEIGHT);
}

// Returns the id given to the name, or 0 on failure; ids handed out start at c_firstUserSemantic,
// so 0 cannot be mistaken for one. Whether the name is already taken is not tested here;
// DoesUniformSemanticExist answers that.
unsigned COGLShaderEffect::RegisterUniformSemantic(const CMOXTString& name)
{
    if (!m_Effect.IsLoaded())
        return 0;
    // The lowest id above the program's own that no semantic holds: the registry's length
    // would name a user semantic still registered once an earlier one was removed.
    const CMOXTArray<SMOXTJEXUniformSemantic>& registry = m_Effect.effect->GetSemanticArray();
    // With 73 and 75 held, the loop stops at 74.
    unsigned id = c_firstUserSemantic;
    while (HoldsId(registry, id))
        ++id;
    const SMOXTJEXUniformSemantic row = {name.c_str() ? name.c_str() : "", id};
    CMOXTString error;
    return m_Effect.effect->RegisterUniformSemantic(&row, 1, &error) == 0 ? id : 0;
}

// Ids of the program's own semantics are ignored, and the toolkit's error text is dropped.
void COGLShaderEffect::RemoveUniformSemantic(unsigned id)
{
    if (!m_Effect.IsLoaded() || id < c_firstUserSemantic)
        return;
    CMOXTString error;
    m_Effect.effect->RemoveUniformSemantic(id, &error);
}

// The scene's list wins. If the effect's user semantics differ from it in any way, they are all
// removed and the scene's are registered under their kept ids, because GetUniformData looks up the
// stored values by id.
void COGLShaderEffect::MatchUserSemantics()
{
    const int material = GetMaterialNumber();
    if (!m_Effect.IsLoaded() || material < 0)
        return;
    const std::vector<std::pair<unsigned, std::string>> kept =
        m_pScene->GetUserSemantics(static_cast<unsigned>(material));
    std::vector<std::pair<unsigned, std::string>> known;
    const CMOXTArray<SMOXTJEXUniformSemantic>& registry = m_Effect.effect->GetSemanticArray();
    for (unsigned r = 0; r < registry.GetSize(); ++r)
        if (registry[r].id >= c_firstUserSemantic)
            known.emplace_back(registry[r].id, registry[r].name ? registry[r].name : "");
    // The comparison depends on order. The scene's list is taken as it comes, so it matches only
    // when it is in ascending order of id as well; any other order leads to a new registration.
    std::sort(known.begin(), known.end());
    if (known == kept)
        return;
    CMOXTString error;
    // Walks the copy in known, so removing entries cannot disturb the loop.
    for (const auto& user : known)
        m_Effect.effect->RemoveUniformSemantic(user.first, &error);
    for (const auto& user : kept)
    {
        const SMOXTJEXUniformSemantic row = {user.second.c_str(), user.first};
        m_Effect.effect->RegisterUniformSemantic(&row, 1, &error);
    }
}

// Leaves name untouched when the id is not registered, so callers have to set it beforehand.
void COGLShaderEffect::QueryUniformSemantic(unsigned id, CMOXTString& name)
{
    if (!m_Effect.IsLoaded())
        return;
    const CMOXTArray<SMOXTJEXUniformSemantic>& registry = m_Effect.effect->GetSemanticArray();
    for (unsigned r = 0; r < registry.GetSize(); ++r)
        if (registry[r].id == id)
        {
            name = CMOXTString(registry[r].name ? registry[r].name : "");
            return;
        }
}

// Searches the whole registry, the program's own names included, and tells upper from lower case.
bool COGLShaderEffect::DoesUniformSemanticExist(const CMOXTString& name)
{
    if (!m_Effect.IsLoaded())
        return false;
    const CMOXTArray<SMOXTJEXUniformSemantic>& registry = m_Effect.effect->GetSemanticArray();
    const char* wanted = name.c_str() ? name.c_str() : "";
    for (unsigned r = 0; r < registry.GetSize(); ++r)
        if (std::strcmp(registry[r].name ? registry[r].name : "", wanted) == 0)
            return true;
    return false;
}
