#pragma once

#include "engine/C3DCapabilities.h"

/** The limits of the current OpenGL context, asked of the GL on every call. The extension
 *  searches end the process when the GL gives no extension string (a core profile). */
class COGLCapabilities : public C3DCapabilities
{
public:
    /** GL_ARB_vertex_shader and GL_ARB_fragment_shader are both supported. */
    bool CanRenderShaders() const override;
    int MaxTextureSize() const override { return c_noLimit; }
    int MaxVertexAttribs() const override { return c_noLimit; }
    /** GL_MAX_VERTEX_UNIFORM_COMPONENTS / 8. */
    int MaxVertexUniformComponents() const override;
    /** GL_MAX_FRAGMENT_UNIFORM_COMPONENTS / 8. */
    int MaxFragmentUniformComponents() const override;
    int MaxVaryingComponents() const override { return c_noLimit; }
    int MaxVertexTextureImageUnits() const override { return c_noLimit; }
    int MaxTextureImageUnits() const override { return c_noLimit; }
    /** GL_ARB_multisample is supported. */
    bool CanMultisample() const override;
    /** The leading number of the GL version string (3.3 for "3.3 Mesa ..."). */
    float GetRendererVersion() const override;

    static constexpr int c_noLimit = 2147483647;

    /** The leading number of a GL version text, read with a decimal point under every locale
     *  (as strtod in the C locale); 0 for null or no number. */
    static float VersionFromString(const char* version);
};
