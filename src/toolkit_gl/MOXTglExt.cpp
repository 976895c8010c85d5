/*
 * Fills a set of GL function pointers once, so that callers can test a pointer for null before
 * they use the feature behind it. LoadExtensions asks IsGLExtensionSupported about one extension
 * at a time and sets the entries tied to that name to the linked function or to null. A few
 * entries at the end do not depend on a test. The answers come from the extension string of the GL
 * context current during the first call, so that context must exist beforehand; the loaded flag
 * then keeps the result for later calls.
 */
#include "toolkit_gl/MOXTglExt.h"

#include <cstdio>
#include <cstring>

// Entries are the addresses of the GL library's own exports: the extension test
// alone decides whether an entry is filled, nothing is looked up by name.
#define MOXT_GL_ENTRY(entry, on) entry = (on) ? &::entry : nullptr
// The entry keeps its EXT name whichever function it holds: the core function when arb is true,
// otherwise the EXT function when ext is true, otherwise null. Both functions must therefore have
// the same signature. As in the macro above, the bare name is the class member and the name after
// :: is the global function, so the macro only works inside a member function.
#define MOXT_GL_FBO_ENTRY(entry, core, arb, ext) entry = (arb) ? &::core : ((ext) ? &::entry : nullptr)

void CMOXTglExt::LoadExtensions()
{
    if (loaded)
        return;
    // Only a message, not an exit: the assignments below still run, and because every extension
    // test then answers false, the entries that depend on one get a defined null.
    if (glGetString(GL_EXTENSIONS) == nullptr)
        std::fputs("glGetString(GL_EXTENSIONS) returned NULL pointer: no extension is used.\n", stderr);

    // The result is held in a variable because each test searches the whole extension string
    // again. Entries filled from one result are set or null together, so checking one of them
    // answers for its group.
    const bool multitexture = IsGLExtensionSupported("GL_ARB_multitexture");
    MOXT_GL_ENTRY(glActiveTextureARB, multitexture);
    MOXT_GL_ENTRY(glClientActiveTextureARB, multitexture);
    reserved0 = nullptr;
    reserved1 = nullptr;

    MOXT_GL_ENTRY(glActiveStencilFaceEXT, IsGLExtensionSupported("GL_EXT_stencil_two_side"));

    MOXT_GL_ENTRY(glCompressedTexImage2DARB, IsGLExtensionSupported("GL_ARB_texture_compression"));

    const bool vp = IsGLExtensionSupported("GL_ARB_vertex_program");
    MOXT_GL_ENTRY(glVertexAttrib1sARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib1fARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib1dARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2sARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2fARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2dARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3sARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3fARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3dARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4sARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4fARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4dARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NubARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib1svARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib1fvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib1dvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2svARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2fvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib2dvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3svARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3fvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib3dvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4bvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4svARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4ivARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4ubvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4usvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4uivARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4fvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4dvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NbvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NsvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NivARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NubvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NusvARB, vp);
    MOXT_GL_ENTRY(glVertexAttrib4NuivARB, vp);
    MOXT_GL_ENTRY(glVertexAttribPointerARB, vp);
    MOXT_GL_ENTRY(glEnableVertexAttribArrayARB, vp);
    MOXT_GL_ENTRY(glDisableVertexAttribArrayARB, vp);
    MOXT_GL_ENTRY(glProgramStringARB, vp);
    MOXT_GL_ENTRY(glBindProgramARB, vp);
    MOXT_GL_ENTRY(glDeleteProgramsARB, vp);
    MOXT_GL_ENTRY(glGenProgramsARB, vp);
    MOXT_GL_ENTRY(glProgramEnvParameter4dARB, vp);
    MOXT_GL_ENTRY(glProgramEnvParameter4dvARB, vp);
    MOXT_GL_ENTRY(glProgramEnvParameter4fARB, vp);
    MOXT_GL_ENTRY(glProgramEnvParameter4fvARB, vp);
    MOXT_GL_ENTRY(glProgramLocalParameter4dARB, vp);
    MOXT_GL_ENTRY(glProgramLocalParameter4dvARB, vp);
    MOXT_GL_ENTRY(glProgramLocalParameter4fARB, vp);
    MOXT_GL_ENTRY(glProgramLocalParameter4fvARB, vp);
    MOXT_GL_ENTRY(glGetProgramEnvParameterdvARB, vp);
    MOXT_GL_ENTRY(glGetProgramEnvParameterfvARB, vp);
    MOXT_GL_ENTRY(glGetProgramLocalParameterdvARB, vp);
    MOXT_GL_ENTRY(glGetProgramLocalParameterfvARB, vp);
    MOXT_GL_ENTRY(glGetProgramivARB, vp);
    MOXT_GL_ENTRY(glGetProgramStringARB, vp);
    MOXT_GL_ENTRY(glGetVertexAttribdvARB, vp);
    MOXT_GL_ENTRY(glGetVertexAttribfvARB, vp);
    MOXT_GL_ENTRY(glGetVertexAttribivARB, vp);
    MOXT_GL_ENTRY(glGetVertexAttribPointervARB, vp);
    MOXT_GL_ENTRY(glIsProgramARB, vp);
    MOXT_GL_ENTRY(glBindAttribLocationARB, vp);

    // Independent of the vertex program test above: a context may fill either group and leave the
    // other null.
    const bool vbo = IsGLExtensionSupported("GL_ARB_vertex_buffer_object");
    MOXT_GL_ENTRY(glBindBufferARB, vbo);
    MOXT_GL_ENTRY(glDeleteBuffersARB, vbo);
    MOXT_GL_ENTRY(glGenBuffersARB, vbo);
    MOXT_GL_ENTRY(glIsBufferARB, vbo);
    MOXT_GL_ENTRY(glBufferDataARB, vbo);
    MOXT_GL_ENTRY(glBufferSubDataARB, vbo);
    MOXT_GL_ENTRY(glGetBufferSubDataARB, vbo);
    MOXT_GL_ENTRY(glMapBufferARB, vbo);
    MOXT_GL_ENTRY(glUnmapBufferARB, vbo);
    MOXT_GL_ENTRY(glGetBufferParameterivARB, vbo);
    MOXT_GL_ENTRY(glGetBufferPointervARB, vbo);

    const bool so = IsGLExtensionSupported("GL_ARB_shader_objects");
    MOXT_GL_ENTRY(glDeleteObjectARB, so);
    MOXT_GL_ENTRY(glGetHandleARB, so);
    MOXT_GL_ENTRY(glDetachObjectARB, so);
    MOXT_GL_ENTRY(glCreateShaderObjectARB, so);
    MOXT_GL_ENTRY(glShaderSourceARB, so);
    MOXT_GL_ENTRY(glCompileShaderARB, so);
    MOXT_GL_ENTRY(glCreateProgramObjectARB, so);
    MOXT_GL_ENTRY(glAttachObjectARB, so);
    MOXT_GL_ENTRY(glLinkProgramARB, so);
    MOXT_GL_ENTRY(glUseProgramObjectARB, so);
    MOXT_GL_ENTRY(glValidateProgramARB, so);
    MOXT_GL_ENTRY(glUniform1fARB, so);
    MOXT_GL_ENTRY(glUniform2fARB, so);
    MOXT_GL_ENTRY(glUniform3fARB, so);
    MOXT_GL_ENTRY(glUniform4fARB, so);
    MOXT_GL_ENTRY(glUniform1iARB, so);
    MOXT_GL_ENTRY(glUniform2iARB, so);
    MOXT_GL_ENTRY(glUniform3iARB, so);
    MOXT_GL_ENTRY(glUniform4iARB, so);
    MOXT_GL_ENTRY(glUniform1fvARB, so);
    MOXT_GL_ENTRY(glUniform2fvARB, so);
    MOXT_GL_ENTRY(glUniform3fvARB, so);
    MOXT_GL_ENTRY(glUniform4fvARB, so);
    MOXT_GL_ENTRY(glUniform1ivARB, so);
    MOXT_GL_ENTRY(glUniform2ivARB, so);
    MOXT_GL_ENTRY(glUniform3ivARB, so);
    MOXT_GL_ENTRY(glUniform4ivARB, so);
    MOXT_GL_ENTRY(glUniformMatrix2fvARB, so);
    MOXT_GL_ENTRY(glUniformMatrix3fvARB, so);
    MOXT_GL_ENTRY(glUniformMatrix4fvARB, so);
    MOXT_GL_ENTRY(glGetObjectParameterfvARB, so);
    MOXT_GL_ENTRY(glGetObjectParameterivARB, so);
    MOXT_GL_ENTRY(glGetInfoLogARB, so);
    MOXT_GL_ENTRY(glGetAttachedObjectsARB, so);
    MOXT_GL_ENTRY(glGetUniformLocationARB, so);
    MOXT_GL_ENTRY(glGetActiveUniformARB, so);
    MOXT_GL_ENTRY(glGetUniformfvARB, so);
    MOXT_GL_ENTRY(glGetUniformivARB, so);
    MOXT_GL_ENTRY(glGetShaderSourceARB, so);
    MOXT_GL_ENTRY(glGetActiveAttribARB, so);

    const bool fboArb = IsGLExtensionSupported("GL_ARB_framebuffer_object");
    // At most one of the two flags is true. If both extensions are listed, fboArb is true, the
    // second search is skipped, and the whole group below uses the core functions; one family
    // fills all of it.
    const bool fboExt = !fboArb && IsGLExtensionSupported("GL_EXT_framebuffer_object");
    // Code calling through these entries may reach either family. The core bind functions accept
    // only names obtained from the matching Gen function, so take names from the Gen entries here
    // rather than choosing them freely.
    MOXT_GL_FBO_ENTRY(glIsRenderbufferEXT, glIsRenderbuffer, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glBindRenderbufferEXT, glBindRenderbuffer, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glDeleteRenderbuffersEXT, glDeleteRenderbuffers, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glGenRenderbuffersEXT, glGenRenderbuffers, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glRenderbufferStorageEXT, glRenderbufferStorage, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glGetRenderbufferParameterivEXT, glGetRenderbufferParameteriv, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glIsFramebufferEXT, glIsFramebuffer, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glBindFramebufferEXT, glBindFramebuffer, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glDeleteFramebuffersEXT, glDeleteFramebuffers, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glGenFramebuffersEXT, glGenFramebuffers, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glCheckFramebufferStatusEXT, glCheckFramebufferStatus, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glFramebufferTexture1DEXT, glFramebufferTexture1D, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glFramebufferTexture2DEXT, glFramebufferTexture2D, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glFramebufferTexture3DEXT, glFramebufferTexture3D, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glFramebufferRenderbufferEXT, glFramebufferRenderbuffer, fboArb, fboExt);
    MOXT_GL_FBO_ENTRY(glGetFramebufferAttachmentParameterivEXT, glGetFramebufferAttachmentParameteriv, fboArb,
                      fboExt);
    MOXT_GL_FBO_ENTRY(glGenerateMipmapEXT, glGenerateMipmap, fboArb, fboExt);

    // Tested apart from the shader object group, so this can be null while
    // glCreateProgramObjectARB is set; it needs its own check.
    MOXT_GL_ENTRY(glGetAttribLocationARB, IsGLExtensionSupported("GL_ARB_vertex_shader"));

    const bool blendEquation = IsGLExtensionSupported("GL_EXT_blend_equation_separate");
    MOXT_GL_ENTRY(glBlendEquationEXT, blendEquation);
    MOXT_GL_ENTRY(glBlendEquationSeparateEXT, blendEquation);

    MOXT_GL_ENTRY(glBlendFuncSeparateEXT, IsGLExtensionSupported("GL_EXT_blend_func_separate"));

    const bool occlusion = IsGLExtensionSupported("GL_ARB_occlusion_query");
    MOXT_GL_ENTRY(glGenQueriesARB, occlusion);
    MOXT_GL_ENTRY(glDeleteQueriesARB, occlusion);
    MOXT_GL_ENTRY(glIsQueryARB, occlusion);
    MOXT_GL_ENTRY(glBeginQueryARB, occlusion);
    MOXT_GL_ENTRY(glEndQueryARB, occlusion);
    MOXT_GL_ENTRY(glGetQueryivARB, occlusion);
    MOXT_GL_ENTRY(glGetQueryObjectivARB, occlusion);
    MOXT_GL_ENTRY(glGetQueryObjectuivARB, occlusion);

    // The loop variable is a reference to the pointer, so the array elements themselves are
    // cleared; a plain copy would leave them unchanged.
    for (void*& reserved : reserved4)
        reserved = nullptr;
    // From here on no extension is consulted. These entries are filled even when the extension
    // string is null, so a non-null value says nothing about what the context supports.
    MOXT_GL_ENTRY(glStencilOpSeparate, true);
    MOXT_GL_ENTRY(glStencilFuncSeparate, true);
    MOXT_GL_ENTRY(glStencilMaskSeparate, true);
    MOXT_GL_ENTRY(glBindFragDataLocationEXT, true);
    MOXT_GL_ENTRY(glDrawBuffers, true);
    // Null on every context, so a caller has to check it before calling.
    glShaderBinary = nullptr;

    // Set even if no extension was found. A later call returns at the top and does not test again,
    // also when another context is current by then.
    loaded = true;
}

// Looks for extension as a whole word in the space-separated list, since a plain substring search
// would also accept a longer name that merely contains it.
bool CMOXTglExt::IsGLExtensionSupported(const char* extension)
{
    // An empty name would match at every position with length 0, so the search below could stop
    // advancing and loop forever. A name with a space could match across two neighbouring list
    // entries.
    if (extension == nullptr || *extension == '\0' || std::strchr(extension, ' ') != nullptr)
        return false;

    // No current context, or a core profile: nothing is listed, so nothing is
    // supported; LoadExtensions says why.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;

    const size_t length = std::strlen(extension);
    const char* start = extensions;
    for (;;)
    {
        const char* found = std::strstr(start, extension);
        if (found == nullptr)
            return false;
        // A listed name begins at the start of the string or after a space, also when the
        // search resumes right behind a partial match ("GL_fooGL_foo" does not list it).
        const bool wordStart = found == extensions || found[-1] == ' ';
        // Stays inside the string: strstr matched length characters, so this reads at most the
        // terminating zero.
        const char after = found[length];
        // Looking for "GL_EXT_foo" in "GL_EXT_foo_bar GL_EXT_foo": the hit at offset 0 is followed
        // by '_' and rejected, the search resumes at offset 10, and the hit at offset 15 has a
        // space before it and the end of the string after it, so the result is true.
        if (wordStart && (after == ' ' || after == '\0'))
            return true;
        // Skipping the whole hit loses nothing: the name holds no space, so no listed name can
        // begin inside the hit or directly behind it.
        start = found + length;
    }
}
