// On Mesa's software renderer, which lists every extension the table tests.
#include "support/TestGLContext.h"

#include "toolkit_gl/MOXTglExt.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GLExtensionTable, FillsFromTheRealDriver)
{
    CTestGLContext gl;
    ASSERT_EQ(gl.Failure(), "");

    EXPECT_TRUE(CMOXTglExt::IsGLExtensionSupported("GL_ARB_vertex_program"));
    EXPECT_TRUE(CMOXTglExt::IsGLExtensionSupported("GL_ARB_shader_objects"));
    // This is only the beginning of a listed name, and the next string is two names joined by a
    // space. A plain substring search could accept either one; the lookup has to match one whole
    // name.
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_ARB_vertex"));
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_ARB_vertex_program GL_ARB_shader_objects"));

    CMOXTglExt table;
    // With every entry null beforehand, a non-null pointer below can only come from
    // LoadExtensions.
    std::memset(static_cast<void*>(&table), 0, sizeof table);
    table.loaded = false;
    table.LoadExtensions();
    ASSERT_TRUE(table.loaded);
    EXPECT_NE(table.glCreateShaderObjectARB, nullptr);
    EXPECT_NE(table.glBindAttribLocationARB, nullptr);
    EXPECT_NE(table.glGetAttribLocationARB, nullptr);
    EXPECT_NE(table.glActiveTextureARB, nullptr);
    EXPECT_NE(table.glBindFramebufferEXT, nullptr);
    EXPECT_NE(table.glBindBufferARB, nullptr);
    EXPECT_NE(table.glGenQueriesARB, nullptr);
    EXPECT_EQ(table.glShaderBinary, nullptr);

    // The entries work: make a framebuffer object and ask about it.
    GLuint fbo = 0;
    table.glGenFramebuffersEXT(1, &fbo);
    // Binding is what creates the object. A name that was only generated is not yet a framebuffer,
    // and the query below would return false.
    table.glBindFramebufferEXT(GL_FRAMEBUFFER, fbo);
    EXPECT_TRUE(table.glIsFramebufferEXT(fbo));
    table.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    table.glDeleteFramebuffersEXT(1, &fbo);
    // GL keeps an error until it is read, so this one check covers the calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
