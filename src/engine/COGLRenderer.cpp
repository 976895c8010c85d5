/*
 * Wraps the GL calls for framebuffers, depth and cull state, and drawing. APIInit must run first
 * with the context current, because it loads the extension functions that the framebuffer methods
 * call. A pass then runs from InitRender, which binds and clears the target, through a
 * SetVertexBuffer call that stores the index pointer, to the Draw methods that read it, and
 * SwapBuffers releases a texture target. Framebuffer -1 means the window, and framebuffers that
 * came out incomplete are remembered so that they are not cleared.
 */
#include "engine/COGLRenderer.h"

#include "engine/CKalmirText.h"
#include "engine/COGLCapabilities.h"
#include "engine/COGLTexture.h"
#include "engine/COutputController.h"
#include "engine/IEngineHost.h"
#include "toolkit/MOXTModelKIVRecords.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

COGLRenderer::COGLRenderer(const CScene* scene, std::shared_ptr<IEngineSettings> settings,
                           COutputController* output)
    : m_scene(scene), m_settings(std::move(settings)), m_output(output ? output : COutputControllerNull::Instance()),
      m_context(nullptr), m_extensions(), m_indexData(nullptr)
{
    m_extensions.loaded = false;
}

COGLRenderer::~COGLRenderer() = default;

bool COGLRenderer::IsFramebufferUsable(int framebuffer) const
{
    // Only a failed CreateFBO puts a name in the set, so the window and unknown names count as
    // usable.
    return m_unusableFramebuffers.count(framebuffer) == 0;
}

CMOXTglExt* COGLRenderer::APIInit(bool antialias, CAPIRenderer* shared)
{
    // Multisampling stays off whatever the view asked for; the renderer shares nothing.
    (void)antialias;
    (void)shared;
    m_extensions.LoadExtensions();
    m_context = &m_extensions;
    glDisable(GL_MULTISAMPLE);
    // Said once for the GL in use, however many renderers start on it.
    const CTaskListGroupScope group(*m_output, TaskListGroup::eRendererSupport);
    // A missing extension is reported but does not stop start-up; drawing to the window still
    // works, and CreateFBO returns false.
    if (!CMOXTglExt::IsGLExtensionSupported("GL_EXT_framebuffer_object"))
        m_output->TaskListAddItem(CKalmirText::Text(CKalmirText::eMissingFramebufferObject), TaskListType::eError);
    return m_context;
}

void COGLRenderer::APIExit()
{
    glDisable(GL_TEXTURE_2D);
}

std::shared_ptr<C3DCapabilities> COGLRenderer::Get3DCapabilities() const
{
    return std::make_shared<COGLCapabilities>();
}

bool COGLRenderer::GetScreenshotData(unsigned char* buffer, int width, int height)
{
    // The GL keeps errors until they are read. Without emptying them first, an old error would
    // make a good read look failed.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Writes four bytes per pixel, bottom row first, so the buffer needs width * height * 4 bytes:
    // 640 by 480 takes 1,228,800.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    return glGetError() == GL_NO_ERROR;
}

void COGLRenderer::BindFramebuffer(int framebuffer)
{
    // The window, -1 here, is name 0 to the GL. Without the extension the call does nothing and
    // the window stays the target.
    if (m_extensions.glBindFramebufferEXT)
        m_extensions.glBindFramebufferEXT(GL_FRAMEBUFFER, framebuffer == -1 ? 0 : static_cast<GLuint>(framebuffer));
}

void COGLRenderer::InitRender(int width, int height, int framebuffer)
{
    BindFramebuffer(framebuffer);
    // Clearing an incomplete framebuffer only raises a GL error, which would linger for a later
    // glGetError. The viewport is set in either case.
    if (IsFramebufferUsable(framebuffer))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
}

void COGLRenderer::Clear(float red, float green, float blue)
{
    // The clear colour is kept by the GL, so later clears in InitRender and CreateFBO use it too.
    glClearColor(red, green, blue, 1.0f);
    // The depth mask applies to clears as well: while depth writes are disabled, the depth buffer
    // keeps its old contents.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void COGLRenderer::EnableDepthTest()
{
    glEnable(GL_DEPTH_TEST);
}

void COGLRenderer::DisableDepthTest()
{
    glDisable(GL_DEPTH_TEST);
}

void COGLRenderer::EnableCullClockwise()
{
    // Declares clockwise triangles to be the front, so the ones dropped are the counter-clockwise
    // ones.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void COGLRenderer::EnableCullCounterClockwise()
{
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
}

void COGLRenderer::DisableCull()
{
    glDisable(GL_CULL_FACE);
}

void COGLRenderer::DisableDepthWrite()
{
    glDepthMask(GL_FALSE);
}

void COGLRenderer::EnableDepthWrite()
{
    glDepthMask(GL_TRUE);
}

void COGLRenderer::SwapBuffers(int framebuffer)
{
    // The widget toolkit swaps the window's buffers; a pass into a texture only lets go of it.
    if (framebuffer != -1)
        BindFramebuffer(-1);
}

void COGLRenderer::BeginDraw()
{
    ++m_passesDrawn;
}

void COGLRenderer::SetVertexBuffers(unsigned object, bool defaultLayout)
{
    (void)defaultLayout;
    const SKIVMesh* mesh = m_meshSource ? m_meshSource(object) : nullptr;
    // The pointer leads into the mesh's own memory, so the mesh must live until the draws are
    // done. With no source or no mesh it is null.
    m_indexData = mesh ? static_cast<const uint8_t*>(mesh->faces.data) : nullptr;
}

void COGLRenderer::SetVertexBufferForMesh(const SKIVMesh& mesh, bool defaultLayout)
{
    (void)defaultLayout;
    m_indexData = static_cast<const uint8_t*>(mesh.faces.data);
}

// Builds a framebuffer around the texture and a depth buffer made earlier, and leaves the window
// bound on success and on failure. If there is no texture or no extension, the caller's
// framebuffer number is left as it was.
bool COGLRenderer::CreateFBO(int& framebuffer, const CTexture* texture, unsigned depthBuffer)
{
    if (!texture || !m_extensions.glGenFramebuffersEXT)
        return false;
    const GLuint textureName = static_cast<const COGLTexture*>(texture)->GetHandle();
    glBindTexture(GL_TEXTURE_2D, textureName);
    // Gives the texture its smaller levels; a texture with a mipmapping filter but missing levels
    // is incomplete to the GL.
    m_extensions.glGenerateMipmapEXT(GL_TEXTURE_2D);

    GLuint name = 0;
    m_extensions.glGenFramebuffersEXT(1, &name);
    // Handed out before the completeness check, so after a failure the caller still has the name
    // to pass to DestroyFBO.
    framebuffer = static_cast<int>(name);
    m_extensions.glBindFramebufferEXT(GL_FRAMEBUFFER, name);
    m_extensions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);
    m_extensions.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);

    const GLenum status = m_extensions.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        // Done while the new framebuffer is still bound, so its first use does not show undefined
        // contents.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_extensions.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
        // The GL may hand out a deleted name again, so an old mark on this number has to go.
        m_unusableFramebuffers.erase(framebuffer);
        return true;
    }

    // Left bound, the next passes would draw into it unnoticed.
    m_extensions.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    m_unusableFramebuffers.insert(framebuffer);
    CMOXTString message;
    message.format("Cannot render into '%s': its framebuffer is incomplete (status 0x%04X).",
                   texture->GetFilename().c_str(), static_cast<unsigned>(status));
    m_output->TaskListAddItem(message, TaskListType::eError);
    return false;
}

void COGLRenderer::DestroyFBO(int& framebuffer)
{
    // -1 is the window or an already destroyed framebuffer and has nothing to delete. The number
    // is set back to -1 below, so a second call deletes nothing.
    if (m_extensions.glDeleteFramebuffersEXT && framebuffer != -1)
    {
        const GLuint name = static_cast<GLuint>(framebuffer);
        m_extensions.glDeleteFramebuffersEXT(1, &name);
    }
    m_unusableFramebuffers.erase(framebuffer);
    framebuffer = -1;
}

bool COGLRenderer::CreateDepthBuffer(unsigned& depthBuffer, unsigned width, unsigned height)
{
    // Reports success without the extension and leaves the number alone; the failure shows up in
    // CreateFBO.
    if (!m_extensions.glGenRenderbuffersEXT)
        return true;
    GLuint name = 0;
    m_extensions.glGenRenderbuffersEXT(1, &name);
    depthBuffer = name;
    m_extensions.glBindRenderbufferEXT(GL_RENDERBUFFER, name);
    // Width and height should match the texture that is later attached with it, as EXT
    // framebuffers require equal sizes.
    m_extensions.glRenderbufferStorageEXT(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, static_cast<GLsizei>(width),
                                          static_cast<GLsizei>(height));
    return true;
}

void COGLRenderer::DestroyDepthBuffer(unsigned& depthBuffer)
{
    if (m_extensions.glDeleteRenderbuffersEXT)
    {
        // A depth buffer of 0 needs no test, because the GL ignores that name when deleting.
        const GLuint name = depthBuffer;
        m_extensions.glDeleteRenderbuffersEXT(1, &name);
    }
    depthBuffer = 0;
}

void COGLRenderer::DrawIndexed(unsigned mode, unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType)
{
    // Any type other than unsigned short is read as 32-bit indices.
    const GLenum type = indexType == EMOXTDataTypeUnsignedShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // The GL wants a byte position, not an index count: starting at index 6 with two-byte indices
    // gives 12.
    const uint32_t offset = firstIndex * MOXTModelKIVDataTypeSize(indexType);
    // The indices come from client memory, so no element array buffer may be bound, or the GL
    // would take the pointer as an offset into it.
    glDrawElements(mode, static_cast<GLsizei>(indexCount), type, m_indexData + offset);
}

void COGLRenderer::DrawIndexedTriangleLists(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType)
{
    DrawIndexed(GL_TRIANGLES, indexCount, firstIndex, indexType);
}

void COGLRenderer::DrawIndexedTriangleStrips(unsigned indexCount, unsigned firstIndex, EMOXTDataType indexType)
{
    DrawIndexed(GL_TRIANGLE_STRIP, indexCount, firstIndex, indexType);
}

void COGLRenderer::DrawTriangleLists(unsigned vertexCount, unsigned firstVertex)
{
    // Takes vertices in order from the enabled arrays; the stored index pointer plays no part.
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstVertex), static_cast<GLsizei>(vertexCount));
}

void COGLRenderer::DrawTriangleStrips(unsigned vertexCount, unsigned firstVertex)
{
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(firstVertex), static_cast<GLsizei>(vertexCount));
}
