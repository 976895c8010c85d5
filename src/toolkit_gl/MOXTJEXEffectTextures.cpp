/*
 * Fills the texture slots of an effect and puts its program, textures and default uniform values
 * into use. Loading looks up each slot's name in the parser, asks the delegate for a GL texture
 * and hands the result to SetTexture, which applies the parser's filter and wrap settings and
 * records handle, flags and unit in m_Textures. Activate binds from these records, so loading has
 * to come first. Uniform locations come from a cache that fills as names are asked for.
 */
#include "toolkit_gl/MOXTJEXEffect.h"

#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTJEXEffectDelegate.h"
#include "toolkit_gl/MOXTglExt.h"

// Texture slots, sampler state, activation and default uniform values.

namespace
{
const unsigned c_ui32CubeMapFlag = 0x1000;
// Stored in the handle before the delegate runs: if it is still there after a successful return,
// the delegate wrote no handle. Zero cannot be the mark, since SetTexture accepts it.
const unsigned c_ui32DelegateHandleUnset = 0xBADF00D;
// Default-value types beyond the parser's table that set a vec3 and a vec4.
const unsigned c_ui32DefaultVec3Alias = 17;
const unsigned c_ui32DefaultVec4Alias = 18;

const GLenum c_eTexture2D = 0x0DE1;
const GLenum c_eTextureCubeMap = 0x8513;
const GLenum c_eMinFilter = 0x2801;
const GLenum c_eMagFilter = 0x2800;
const GLenum c_eWrapS = 0x2802;
const GLenum c_eWrapT = 0x2803;
const GLenum c_eWrapR = 0x8072;
const GLenum c_eTexture0 = 0x84C0;

// Filter and wrap indices of the parser's texture records.
enum
{
    eFilterNearest = 0,
    eFilterLinear = 1,
    eFilterCubic = 2,
    eFilterNone = 3
};
enum
{
    eWrapClamp = 0,
    eWrapRepeat = 1
};

void Append(CMOXTString* error, const CMOXTString& text)
{
    if (error != nullptr)
        error->append(text);
}

GLenum TextureTarget(unsigned flags)
{
    return (flags & c_ui32CubeMapFlag) != 0 ? c_eTextureCubeMap : c_eTexture2D;
}

// 0 when the combination sets no minification filter.
GLint MinificationFilter(unsigned mipFilter, unsigned minFilter)
{
    // Cubic and none have no minification filter here, whatever the mip filter. Otherwise both
    // indices count: mipFilter 1 with minFilter 0 gives 0x2702, mipFilter 3 with minFilter 1 gives
    // 0x2601.
    if (minFilter != eFilterNearest && minFilter != eFilterLinear)
        return 0;
    const bool linear = minFilter == eFilterLinear;
    switch (mipFilter)
    {
    case eFilterNearest:
        return linear ? 0x2701 : 0x2700;
    case eFilterLinear:
        return linear ? 0x2703 : 0x2702;
    case eFilterNone:
        return linear ? 0x2601 : 0x2600;
    default:
        return 0;
    }
}

GLint MagnificationFilter(unsigned magFilter)
{
    switch (magFilter)
    {
    case eFilterNearest:
        return 0x2600;
    case eFilterLinear:
        return 0x2601;
    default:
        return 0;
    }
}

GLint WrapMode(unsigned wrap)
{
    switch (wrap)
    {
    case eWrapClamp:
        return 0x812F;
    case eWrapRepeat:
        return 0x2901;
    default:
        return 0;
    }
}

void SetParameter(GLenum target, GLenum name, GLint value)
{
    // Zero is the mapping functions' answer for an index without a GL value; the call is skipped
    // and the texture keeps its current setting.
    if (value != 0)
        glTexParameteri(target, name, value);
}

} // namespace

// Stops at the first slot that fails and returns 1; slots before it stay set. A missing parser or
// delegate counts as nothing to load and returns 0. Messages are appended to the text already
// there.
unsigned CMOXTJEXEffect::LoadTexturesForEffect(MOXTJEXEffectDelegate* delegate, CMOXTString* error)
{
    if (m_pParser == nullptr || delegate == nullptr)
        return 0;
    for (unsigned slot = 0; slot < m_Textures.GetSize(); ++slot)
    {
        const int index = m_pParser->FindTextureByName(m_Textures[slot].name);
        if (index < 0)
        {
            Append(error, CMOXTString().format("ERROR: Cannot find texture '%s' in any TEXTURE block.\n",
                                               m_Textures[slot].name.c_str()));
            return 1;
        }
        const SMOXTJEXParserTexture& texture = m_pParser->GetTexture(static_cast<unsigned>(index));
        unsigned handle = c_ui32DelegateHandleUnset;
        unsigned flags = 0;
        if (delegate->LoadEffectTexture(texture.fileName, handle, flags) != 0)
        {
            Append(error,
                   CMOXTString().format("ERROR: Failed to load texture: %s.\n", texture.fileName.c_str()));
            return 1;
        }
        if (handle == c_ui32DelegateHandleUnset)
        {
            Append(error, CMOXTString().format("ERROR: GL handle for texture '%s' not set!\n",
                                               texture.fileName.c_str()));
            return 1;
        }
        SetTexture(slot, handle, flags);
    }
    return 0;
}

void CMOXTJEXEffect::SetTexture(unsigned slot, unsigned handle, unsigned flags)
{
    if (m_pParser == nullptr || slot >= m_Textures.GetSize())
        return;
    const SMOXTJEXParserEffect& effect = m_pParser->GetEffect(m_ui32EffectIndex);
    if (slot >= effect.textures.GetSize())
        return;
    const CMOXTStringHash& name = effect.textures[slot].name;
    const int index = m_pParser->FindTextureByName(name);
    if (index < 0)
        return;
    const SMOXTJEXParserTexture& texture = m_pParser->GetTexture(static_cast<unsigned>(index));

    // Handle 0 is recorded below but gets no parameters: with 0 bound, they would go to the GL's
    // default texture.
    if (handle != 0)
    {
        const GLenum target = TextureTarget(flags);
        // glTexParameteri acts on the texture bound to the active unit, so the bind comes first.
        // It is not undone afterwards.
        glBindTexture(target, handle);
        SetParameter(target, c_eMinFilter, MinificationFilter(texture.mipFilter, texture.minFilter));
        SetParameter(target, c_eMagFilter, MagnificationFilter(texture.magFilter));
        SetParameter(target, c_eWrapS, WrapMode(texture.wrapS));
        SetParameter(target, c_eWrapT, WrapMode(texture.wrapT));
        SetParameter(target, c_eWrapR, WrapMode(texture.wrapR));
    }
    m_Textures[slot].handle = handle;
    m_Textures[slot].flags = flags;

    // The result indexes this effect's texture list, where the unit is read. When it is negative
    // the slot keeps its earlier unit.
    const int line = m_pParser->FindTextureIndex(texture.name, m_ui32EffectIndex);
    if (line >= 0)
        m_Textures[slot].unit = effect.textures[static_cast<unsigned>(line)].unit;
}

// Slots whose handle equals replacedHandle are bound to replacement instead, without changing the
// slot; -1 turns this off. With handles 5, 7 and 5, replacedHandle 5 and replacement 9, the units
// receive 9, 7 and 9. Without a table nothing is bound and the result is still 0.
unsigned CMOXTJEXEffect::Activate(int replacedHandle, unsigned replacement)
{
    const CMOXTglExt* gl = Table();
    if (gl == nullptr)
        return 0;
    gl->glUseProgramObjectARB(m_uiProgram);
    for (unsigned i = 0; i < m_Textures.GetSize(); ++i)
    {
        const SMOXTJEXTexture& slot = m_Textures[i];
        gl->glActiveTextureARB(c_eTexture0 + slot.unit);
        // -1 is tested before the cast, which would turn it into 0xFFFFFFFF and compare that with
        // the handles.
        const bool replace = replacedHandle != -1 && slot.handle == static_cast<unsigned>(replacedHandle);
        glBindTexture(TextureTarget(slot.flags), replace ? replacement : slot.handle);
    }
    return 0;
}

namespace
{
void WriteUniform(const CMOXTglExt* gl, GLint location, const SMOXTSemanticDefaultData* value)
{
    const GLfloat* f = value->floatData;
    const GLint* i = value->intData;
    const bool* b = value->boolData;
    switch (value->type)
    {
    case eMOXTDefaultData_Mat2:
        gl->glUniformMatrix2fvARB(location, 1, GL_FALSE, f);
        break;
    case eMOXTDefaultData_Mat3:
        gl->glUniformMatrix3fvARB(location, 1, GL_FALSE, f);
        break;
    case eMOXTDefaultData_Mat4:
        gl->glUniformMatrix4fvARB(location, 1, GL_FALSE, f);
        break;
    case eMOXTDefaultData_Vec2:
        gl->glUniform2fvARB(location, 1, f);
        break;
    case eMOXTDefaultData_Vec3:
    case c_ui32DefaultVec3Alias:
        gl->glUniform3fvARB(location, 1, f);
        break;
    case eMOXTDefaultData_Vec4:
    case c_ui32DefaultVec4Alias:
        gl->glUniform4fvARB(location, 1, f);
        break;
    case eMOXTDefaultData_IVec2:
        gl->glUniform2ivARB(location, 1, i);
        break;
    case eMOXTDefaultData_IVec3:
        gl->glUniform3ivARB(location, 1, i);
        break;
    case eMOXTDefaultData_IVec4:
        gl->glUniform4ivARB(location, 1, i);
        break;
    case eMOXTDefaultData_BVec2:
        // A bool array cannot be passed as a GLint array, so the elements are widened to integers
        // one at a time.
        gl->glUniform2iARB(location, b[0], b[1]);
        break;
    case eMOXTDefaultData_BVec3:
        gl->glUniform3iARB(location, b[0], b[1], b[2]);
        break;
    case eMOXTDefaultData_BVec4:
        gl->glUniform4iARB(location, b[0], b[1], b[2], b[3]);
        break;
    case eMOXTDefaultData_Float:
        gl->glUniform1fARB(location, f[0]);
        break;
    case eMOXTDefaultData_Int:
        gl->glUniform1iARB(location, i[0]);
        break;
    case eMOXTDefaultData_Bool:
        gl->glUniform1iARB(location, b[0]);
        break;
    default:
        break;
    }
}
} // namespace

void CMOXTJEXEffect::SetDefaultUniformValue(const char* variableName, const SMOXTSemanticDefaultData* value)
{
    const CMOXTglExt* gl = Table();
    if (gl == nullptr || value == nullptr || variableName == nullptr)
        return;
    // Uniform writes go to the program in use: this effect's program is put in
    // use for the write, and whatever was in use before is put back.
    const GLhandleARB previous = gl->glGetHandleARB ? gl->glGetHandleARB(GL_PROGRAM_OBJECT_ARB) : 0;
    // Both switches are skipped when the program is already in use. Without the query entry
    // previous is 0, so a switch back leaves no program in use.
    const bool rebind = previous != m_uiProgram;
    if (rebind)
        gl->glUseProgramObjectARB(m_uiProgram);
    WriteUniform(gl, GetUniformLocation(variableName), value);
    if (rebind)
        gl->glUseProgramObjectARB(previous);
}

// Asks the driver once per name and then answers from m_UniformLocations. A -1 from the driver is
// cached too; the early -1 for a missing table, name or program is not. The key is the name alone,
// so entries hold only while m_uiProgram keeps the same link.
int CMOXTJEXEffect::GetUniformLocation(const char* variableName)
{
    const CMOXTglExt* gl = Table();
    if (gl == nullptr || variableName == nullptr || m_uiProgram == 0)
        return -1;
    const auto found = m_UniformLocations.find(variableName);
    if (found != m_UniformLocations.end())
        return found->second;
    const int location = gl->glGetUniformLocationARB(m_uiProgram, variableName);
    m_UniformLocations.emplace(variableName, location);
    return location;
}
