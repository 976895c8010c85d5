/*
 * Decodes a compressed texture through the driver's own sampler. The constructor resolves the GL
 * entry points through EGL and builds one program; each fetch then uploads blocks, draws them into
 * a float texture and reads the floats back. A constructor that fails leaves m_ready false and a
 * message in m_error, and fetch then returns false at once. The function table, program and vertex
 * array last as long as the object, while the textures and framebuffer last for one fetch. The
 * viewport, program, vertex array and pixel alignment set by a fetch stay set in the context
 * afterwards.
 */
#include "support/GLTexelFetch.h"

#include "support/GLReferenceDecoder.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace codectest
{

struct GLTexelFetch::Functions
{
    decltype(&glGetError) getError;
    decltype(&glGenTextures) genTextures;
    decltype(&glDeleteTextures) deleteTextures;
    decltype(&glBindTexture) bindTexture;
    decltype(&glTexParameteri) texParameteri;
    decltype(&glTexImage2D) texImage2D;
    decltype(&glPixelStorei) pixelStorei;
    decltype(&glViewport) viewport;
    decltype(&glReadPixels) readPixels;
    decltype(&glDrawArrays) drawArrays;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressedTexImage2D;
    PFNGLACTIVETEXTUREPROC activeTexture;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLCREATESHADERPROC createShader;
    PFNGLSHADERSOURCEPROC shaderSource;
    PFNGLCOMPILESHADERPROC compileShader;
    PFNGLGETSHADERIVPROC getShaderiv;
    PFNGLDELETESHADERPROC deleteShader;
    PFNGLCREATEPROGRAMPROC createProgram;
    PFNGLATTACHSHADERPROC attachShader;
    PFNGLLINKPROGRAMPROC linkProgram;
    PFNGLGETPROGRAMIVPROC getProgramiv;
    PFNGLDELETEPROGRAMPROC deleteProgram;
    PFNGLUSEPROGRAMPROC useProgram;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLGENVERTEXARRAYSPROC genVertexArrays;
    PFNGLDELETEVERTEXARRAYSPROC deleteVertexArrays;
    PFNGLBINDVERTEXARRAYPROC bindVertexArray;
};

namespace
{

// T is deduced from the member passed in, so the cast gives each pointer its declared signature,
// and the result lets the constructor chain the loads with &&.
template <typename T> bool load(T& f, const char* name)
{
    f = reinterpret_cast<T>(eglGetProcAddress(name));
    return f != nullptr;
}

// One triangle covers the viewport; each fragment fetches the texel under it, no
// filtering, no level selection.
const char* kVertexShader =
    "#version 330 core\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);\n"
    "  gl_Position = vec4(p, 0.0, 1.0);\n"
    "}\n";
// gl_FragCoord holds pixel centres, so 2.5 truncates to texel 2 and output pixel (x, y) shows
// texel (x, y) exactly.
const char* kFragmentShader = "#version 330 core\n"
                              "uniform sampler2D image;\n"
                              "out vec4 colour;\n"
                              "void main() { colour = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }\n";

} // namespace

GLTexelFetch::GLTexelFetch()
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
    {
        fail("no current GL context");
        return;
    }
    // Value-initialised, so entries that the && chain below never reaches stay null. The
    // destructor frees the table even when construction stopped early.
    m_gl = new Functions();
    Functions& gl = *m_gl;
    const bool loaded =
        load(gl.getError, "glGetError") && load(gl.genTextures, "glGenTextures") &&
        load(gl.deleteTextures, "glDeleteTextures") && load(gl.bindTexture, "glBindTexture") &&
        load(gl.texParameteri, "glTexParameteri") && load(gl.texImage2D, "glTexImage2D") &&
        load(gl.pixelStorei, "glPixelStorei") && load(gl.viewport, "glViewport") &&
        load(gl.readPixels, "glReadPixels") && load(gl.drawArrays, "glDrawArrays") &&
        load(gl.compressedTexImage2D, "glCompressedTexImage2D") &&
        load(gl.activeTexture, "glActiveTexture") && load(gl.genFramebuffers, "glGenFramebuffers") &&
        load(gl.deleteFramebuffers, "glDeleteFramebuffers") &&
        load(gl.bindFramebuffer, "glBindFramebuffer") &&
        load(gl.framebufferTexture2D, "glFramebufferTexture2D") &&
        load(gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
        load(gl.createShader, "glCreateShader") && load(gl.shaderSource, "glShaderSource") &&
        load(gl.compileShader, "glCompileShader") && load(gl.getShaderiv, "glGetShaderiv") &&
        load(gl.deleteShader, "glDeleteShader") && load(gl.createProgram, "glCreateProgram") &&
        load(gl.attachShader, "glAttachShader") && load(gl.linkProgram, "glLinkProgram") &&
        load(gl.getProgramiv, "glGetProgramiv") && load(gl.deleteProgram, "glDeleteProgram") &&
        load(gl.useProgram, "glUseProgram") && load(gl.getUniformLocation, "glGetUniformLocation") &&
        load(gl.uniform1i, "glUniform1i") && load(gl.genVertexArrays, "glGenVertexArrays") &&
        load(gl.deleteVertexArrays, "glDeleteVertexArrays") && load(gl.bindVertexArray, "glBindVertexArray");
    if (!loaded)
    {
        fail("a GL entry point is missing");
        return;
    }

    const char* sources[2] = {kVertexShader, kFragmentShader};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    m_program = gl.createProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint shader = gl.createShader(kinds[i]);
        gl.shaderSource(shader, 1, &sources[i], nullptr);
        gl.compileShader(shader);
        GLint ok = 0;
        gl.getShaderiv(shader, GL_COMPILE_STATUS, &ok);
        gl.attachShader(m_program, shader);
        // An attached shader is only marked for deletion here; GL keeps it until the program lets
        // go of it, so linking still works.
        gl.deleteShader(shader);
        if (!ok)
        {
            fail("the texel-fetch shader does not compile");
            return;
        }
    }
    gl.linkProgram(m_program);
    GLint linked = 0;
    gl.getProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        fail("the texel-fetch program does not link");
        return;
    }
    // A core profile refuses to draw without a bound vertex array, even though the vertex shader
    // uses gl_VertexID alone and reads no attributes.
    gl.genVertexArrays(1, &m_vertexArray);
    m_ready = true;
}

GLTexelFetch::~GLTexelFetch()
{
    if (m_gl && m_ready)
    {
        m_gl->deleteVertexArrays(1, &m_vertexArray);
        m_gl->deleteProgram(m_program);
    }
    delete m_gl;
}

// Returns false so that fetch can write return fail(...). It leaves m_ready alone, so a fetch that
// fails does not stop later ones.
bool GLTexelFetch::fail(const std::string& message)
{
    m_error = message;
    return false;
}

bool GLTexelFetch::fetch(unsigned internalFormat, const void* blocks, size_t size, unsigned width,
                         unsigned height, std::vector<float>& rgba)
{
    if (!m_ready)
        return false;
    Functions& gl = *m_gl;
    // Drains errors left by earlier GL calls, so that the check after the upload reports only what
    // this fetch caused.
    while (gl.getError() != GL_NO_ERROR)
    {
    }
    // Widened to size_t before multiplying, so the product is not formed in 32 bits. A 5 x 3 image
    // takes 60 floats, which stay zero if the upload fails.
    rgba.assign(size_t(width) * height * 4, 0.0f);

    // Index 0 is the compressed source and index 1 the float target that is drawn into.
    GLuint textures[2] = {0, 0};
    gl.genTextures(2, textures);
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, textures[1]);
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_FLOAT,
                  nullptr);
    GLuint framebuffer = 0;
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // The source is bound after the target on unit 0, the unit the sampler reads. The target stays
    // attached to the framebuffer; left bound here as well, it would be sampled while being drawn
    // to.
    gl.bindTexture(GL_TEXTURE_2D, textures[0]);
    // Only level 0 is uploaded. With the default maximum level and mipmapped minifying filter the
    // texture would be incomplete, and its fetches would not return the image.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.compressedTexImage2D(GL_TEXTURE_2D, 0, GLenum(internalFormat), GLsizei(width), GLsizei(height), 0,
                            GLsizei(size), blocks);
    // GL keeps an error until it is read, so this also catches failures of the setup calls above,
    // not just of the upload.
    GLenum e = gl.getError();
    if (e == GL_NO_ERROR && complete)
    {
        gl.viewport(0, 0, GLsizei(width), GLsizei(height));
        gl.useProgram(m_program);
        // glUniform1i acts on the program in use, so it has to follow useProgram.
        gl.uniform1i(gl.getUniformLocation(m_program, "image"), 0);
        gl.bindVertexArray(m_vertexArray);
        gl.drawArrays(GL_TRIANGLES, 0, 3);
        gl.readPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_FLOAT, rgba.data());
        e = gl.getError();
    }
    // Cleanup comes before the error returns below, so failed fetches release their textures and
    // framebuffer too.
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteTextures(2, textures);
    if (!complete)
        return fail("the float framebuffer is incomplete");
    if (e != GL_NO_ERROR)
    {
        return fail(GLTextureError(e, internalFormat, width, height));
    }
    return true;
}

} // namespace codectest
