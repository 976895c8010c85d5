/*
 * Backs a CTexture with one GL texture object and defines the storage of render targets. The
 * constructor either generates a name and gives it empty storage, or hands its members to
 * LoadTextureFromFile, which fills in name, size, flags and time stamp. Resize redefines the
 * storage under the same name, and the destructor deletes it. GL calls act on the current context,
 * so one must be current for each of these steps, and both construction and Resize change the
 * bound texture.
 */
#include "engine/COGLTexture.h"

#include "engine/OGLUtils.h"
#include "toolkit/MOXTErrorOutputDebug.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

namespace
{

// GL ties a name to the target of its first bind, so every bind here derives the target from the
// same flag bit.
GLenum TargetOf(uint32_t flags)
{
    return (flags & c_uiTextureCubeMap) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

void DeleteTexture(uint32_t& name)
{
    // Zero means no texture; resetting name to it makes a second call harmless.
    if (name)
    {
        GLuint n = name;
        glDeleteTextures(1, &n);
        name = 0;
    }
}

} // namespace

COGLTexture::COGLTexture(const CMOXTString& name, uint32_t minFilter, uint32_t magFilter, uint32_t mipFilter,
                         SMOXTContext* context, bool renderTexture, uint32_t width, uint32_t height,
                         uint32_t flags, bool viewportSize)
    : CTexture(name, minFilter, magFilter, mipFilter, context, renderTexture, width, height, flags, viewportSize),
      m_handle(0)
{
    try
    {
        if (m_renderTexture)
        {
            GenerateTextureForRender(m_handle);
            CreateTextureForRender(m_handle, m_width, m_height, m_flags);
        }
        else
        {
            LoadTextureFromFile(m_source, m_handle, m_timeStamp, m_width, m_height, m_flags, m_builtIn);
        }
    }
    catch (const std::exception& e)
    {
        // The destructor does not run for an object whose constructor throws, so the name is
        // released here. It is still 0 if the failure came before a name was generated.
        DeleteTexture(m_handle);
        throw std::runtime_error(e.what());
    }
    // For a file texture m_flags now holds what the loader found, so a cube-map file is bound as a
    // cube map whatever flags were passed in.
    glBindTexture(TargetOf(m_flags), m_handle);
}

COGLTexture::~COGLTexture()
{
    DeleteTexture(m_handle);
}

void COGLTexture::Resize(uint32_t width, uint32_t height)
{
    CreateTextureForRender(m_handle, width, height, m_flags);
    m_width = width;
    m_height = height;
}

void GenerateTextureForRender(uint32_t& name)
{
    name = 0;
    GLuint n = 0;
    glGenTextures(1, &n);
    name = n;
}

void CreateTextureForRender(uint32_t name, uint32_t width, uint32_t height, uint32_t flags)
{
    const CMOXTString label("OGLTexture::CreateTextureForRender");
    // An error left by earlier calls must not be taken for a failed bind.
    OGLUtils::PrintGLErrors(label);
    const GLenum target = TargetOf(flags);
    glBindTexture(target, name);
    if (glGetError() != GL_NO_ERROR)
    {
        MOXTErrorOutputDebug("MOXTTextureLoadFromPointer failed: glBindTexture() failed.\n");
        return;
    }

    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    switch (flags & 0xFF)
    {
    case 0x10:
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case 0x11:
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case 0x13:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case 0x15:
        format = GL_RGB;
        break;
    case 0x16:
        format = GL_LUMINANCE;
        break;
    default: // 0x12, 0x14 and unknown codes: RGBA with a byte per channel
        break;
    }

    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (int i = 0; i < faces; ++i)
    {
        // The six face targets are consecutive values, so i = 5 gives
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Z.
        const GLenum face = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + i : GL_TEXTURE_2D;
        // The null pointer reserves the level with undefined contents: draw or clear before
        // sampling it.
        glTexImage2D(face, 0, static_cast<GLint>(format), static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                     0, format, type, nullptr);
        OGLUtils::PrintGLErrors(label);
    }
}
