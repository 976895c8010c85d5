/*
 * Answers capability questions by asking the current GL context each time, with nothing cached, so
 * a context must be current.
 */
#include "engine/COGLCapabilities.h"

#include "toolkit/MOXTCLocale.h"
#include "toolkit_gl/MOXTglExt.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace
{

int QueryDividedBy8(GLenum parameter)
{
    // Stays 0 if the GL rejects the query and writes nothing. A reported 4096 components gives
    // 512.
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value / 8;
}

} // namespace

bool COGLCapabilities::CanRenderShaders() const
{
    // Both extensions are needed, as a program here has a vertex and a fragment stage.
    return CMOXTglExt::IsGLExtensionSupported("GL_ARB_vertex_shader") &&
           CMOXTglExt::IsGLExtensionSupported("GL_ARB_fragment_shader");
}

int COGLCapabilities::MaxVertexUniformComponents() const
{
    return QueryDividedBy8(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
}

int COGLCapabilities::MaxFragmentUniformComponents() const
{
    return QueryDividedBy8(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
}

bool COGLCapabilities::CanMultisample() const
{
    return CMOXTglExt::IsGLExtensionSupported("GL_ARB_multisample");
}

float COGLCapabilities::GetRendererVersion() const
{
    // glGetString returns unsigned bytes, hence the cast, and null on an error, which becomes 0.
    return VersionFromString(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

float COGLCapabilities::VersionFromString(const char* version)
{
    // A driver writes its version with a point under every locale.
    return version ? static_cast<float>(MOXTStrtodC(version, nullptr)) : 0.0f;
}
