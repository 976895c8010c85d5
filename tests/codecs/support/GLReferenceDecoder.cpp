/*
 * Brings up a software GL context without a window and uses it to turn compressed blocks into
 * plain texels. The constructor goes through display, API, context and entry points in that order,
 * and stops at the first failure with a message in m_error and m_ready still false. decode refuses
 * to work in that state; otherwise it uploads a temporary texture, reads it back and deletes it.
 * GL is called through the pointers in m_gl, which act on the context current on the calling
 * thread.
 */
#include "support/GLReferenceDecoder.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace codectest
{

// Entry points of GL 1.x have no pointer types in glext.h; their declarations
// give them (decltype does not reference the symbols).
struct GLReferenceDecoder::Functions
{
    decltype(&glGetError) getError;
    decltype(&glGetString) getString;
    PFNGLGETSTRINGIPROC getStringi;
    decltype(&glGetIntegerv) getIntegerv;
    decltype(&glGenTextures) genTextures;
    decltype(&glDeleteTextures) deleteTextures;
    decltype(&glBindTexture) bindTexture;
    decltype(&glTexParameteri) texParameteri;
    decltype(&glPixelStorei) pixelStorei;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressedTexImage2D;
    decltype(&glGetTexImage) getTexImage;
};

namespace
{

// The target's own type supplies the cast, so a caller only names the entry point. The result lets
// a chain of loads stop at the first null.
template <typename T> bool load(T& f, const char* name)
{
    f = reinterpret_cast<T>(eglGetProcAddress(name));
    return f != nullptr;
}

} // namespace

GLReferenceDecoder::GLReferenceDecoder(Driver driver)
{
    // Mesa's software rasterisers, whatever hardware the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // This replaces a value already in the environment, whereas the line above keeps one. Both
    // must be set before EGL initialises the display, since Mesa picks its driver from them.
    setenv("GALLIUM_DRIVER", driver == Driver::Softpipe ? "softpipe" : "llvmpipe", 1);
    const EGLint major = driver == Driver::Softpipe ? 3 : 4;
    const EGLint minor = driver == Driver::Softpipe ? 3 : 5;

    // Without a display this asks for the client extensions. EGL returns null if it does not
    // support that query, so null has to be tested before the search.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr ||
        std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr)
    {
        fail("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
        return;
    }
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    if (!load(getPlatformDisplay, "eglGetPlatformDisplayEXT"))
    {
        fail("eglGetPlatformDisplayEXT is missing");
        return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    {
        fail("the surfaceless EGL display cannot be initialised");
        return;
    }
    // Stored as soon as it is initialised, so that the destructor terminates the display even if a
    // later step fails. The context is kept at once for the same reason.
    m_display = display;
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        fail("EGL cannot bind desktop OpenGL");
        return;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Finding no config is not an error here: the context is then requested with a null config,
    // and only its creation decides.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
        config = nullptr; // EGL_KHR_no_config_context: surfaceless contexts need none.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        major,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        minor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        fail("no GL " + std::to_string(major) + "." + std::to_string(minor) +
             " core context on the surfaceless display");
        return;
    }
    m_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        fail("the GL context cannot be made current without a surface");
        return;
    }

    m_gl = new Functions();
    Functions& gl = *m_gl;
    if (!load(gl.getError, "glGetError") || !load(gl.getString, "glGetString") ||
        !load(gl.getStringi, "glGetStringi") || !load(gl.getIntegerv, "glGetIntegerv") ||
        !load(gl.genTextures, "glGenTextures") || !load(gl.deleteTextures, "glDeleteTextures") ||
        !load(gl.bindTexture, "glBindTexture") || !load(gl.texParameteri, "glTexParameteri") ||
        !load(gl.pixelStorei, "glPixelStorei") || !load(gl.compressedTexImage2D, "glCompressedTexImage2D") ||
        !load(gl.getTexImage, "glGetTexImage"))
    {
        fail("a GL entry point is missing");
        return;
    }
    const GLubyte* renderer = gl.getString(GL_RENDERER);
    m_renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    // A core profile no longer returns one extension string from glGetString, so the names are
    // fetched by index and kept for hasExtension.
    GLint extensions = 0;
    gl.getIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i)
    {
        const GLubyte* name = gl.getStringi(GL_EXTENSIONS, GLuint(i));
        if (name)
            m_extensions.emplace_back(reinterpret_cast<const char*>(name));
    }
    // Set only after the last step, so an early return above leaves the object refusing to decode.
    m_ready = true;
}

GLReferenceDecoder::~GLReferenceDecoder()
{
    if (m_display)
    {
        // The context is released from the thread first, because EGL puts off destroying one that
        // is still current. After a failed initialisation m_display is null and there is nothing
        // to undo.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context)
            eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
    }
    delete m_gl;
}

std::string GLTextureError(unsigned error, unsigned internalFormat, unsigned width, unsigned height)
{
    // The longest text, with eight hex digits and ten decimal digits for each number, has 77
    // characters and fits. Error 0x500 is padded to 0x0500.
    char text[96];
    std::snprintf(text, sizeof text, "GL error 0x%04X for internal format 0x%04X at %u x %u", error,
                  internalFormat, width, height);
    return text;
}

// The constant false lets decode record the message and return in one statement; the constructor
// ignores it.
bool GLReferenceDecoder::fail(const std::string& message)
{
    m_error = message;
    return false;
}

bool GLReferenceDecoder::hasExtension(const char* name) const
{
    return std::find(m_extensions.begin(), m_extensions.end(), name) != m_extensions.end();
}

bool GLReferenceDecoder::decode(unsigned internalFormat, const void* blocks, size_t size, unsigned width,
                                unsigned height, unsigned readFormat, unsigned readType,
                                std::vector<uint8_t>& out)
{
    if (!m_ready)
        return false;
    Functions& gl = *m_gl;
    // GL keeps errors until they are read. Old ones are drained here so that the checks below
    // report only this upload and readback.
    while (gl.getError() != GL_NO_ERROR)
    {
    }
    // Formats not listed count as four channels. The buffer has one byte per channel, so readType
    // must be a one-byte type; 5 x 3 texels read as GL_RG take 30 bytes.
    unsigned channels = 4;
    if (readFormat == GL_RED)
        channels = 1;
    else if (readFormat == GL_RG)
        channels = 2;
    else if (readFormat == GL_RGB)
        channels = 3;
    out.assign(size_t(width) * height * channels, 0);

    GLuint texture = 0;
    gl.genTextures(1, &texture);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    // Only level 0 is uploaded. The default maximum level would leave the texture incomplete for
    // lack of the smaller ones.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The default alignment of 4 would pad rows: five GL_RGB texels take 15 bytes but would
    // advance by 16, which no longer matches the packed size of out.
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.compressedTexImage2D(GL_TEXTURE_2D, 0, GLenum(internalFormat), GLsizei(width), GLsizei(height), 0,
                            GLsizei(size), blocks);
    GLenum e = gl.getError();
    if (e == GL_NO_ERROR)
    {
        gl.getTexImage(GL_TEXTURE_2D, 0, GLenum(readFormat), GLenum(readType), out.data());
        e = gl.getError();
    }
    // Deleted before the error is looked at, so a failed decode leaves no texture behind either.
    gl.deleteTextures(1, &texture);
    if (e != GL_NO_ERROR)
    {
        return fail(GLTextureError(e, internalFormat, width, height));
    }
    return true;
}

} // namespace codectest
