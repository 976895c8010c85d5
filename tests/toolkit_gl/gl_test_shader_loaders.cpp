/*
 * Runs the shader loading functions against a real GL context: source from memory or file is
 * compiled to a shader object, and two shader objects are linked to a program. The tests check
 * both results and messages, since the error string carries the driver's log with its line
 * numbers. A failed compile or link still hands back an object, so each test deletes what it
 * received, after taking the program out of use where linking left it current.
 */
#include "support/GLToolkitFixture.h"

#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTShader.h"
#include "toolkit_gl/MOXTglExt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const GLenum c_vertex = 0x8B31;
const GLenum c_fragment = 0x8B30;

// inPos is declared before inColor, so the reversed list in the first test can show that the list
// and not the source sets the locations.
const char c_vertexSource[] = "attribute vec4 inPos;\n"
                              "attribute vec4 inColor;\n"
                              "varying vec4 colour;\n"
                              "void main() { colour = inColor; gl_Position = inPos; }\n";
const char c_fragmentSource[] = "varying vec4 colour;\n"
                                "void main() { gl_FragColor = colour; }\n";

class GLShaderLoaders : public CGLToolkitTest
{
};
} // namespace

TEST_F(GLShaderLoaders, CompilesAndLinksWithAttributeLocationsInOrder)
{
    unsigned vs = 0, fs = 0, program = 0;
    CMOXTString error;
    ASSERT_EQ(MOXTShaderLoadSourceFromMemory(c_vertexSource, c_vertex, &vs, &error, &m_context), 0u)
        << error.c_str();
    ASSERT_EQ(MOXTShaderLoadSourceFromMemory(c_fragmentSource, c_fragment, &fs, &error, &m_context), 0u)
        << error.c_str();
    // Listed in the opposite order of their declaration in the source.
    const char* attributes[] = {"inColor", "inPos"};
    // Attribute locations take effect only at link time, so the names have to be given to the call
    // that links. Their index in the list becomes the location.
    ASSERT_EQ(MOXTCreateProgram(&program, vs, fs, attributes, 2, &error, &m_context), 0u) << error.c_str();
    EXPECT_EQ(m_table.glGetAttribLocationARB(program, "inColor"), 0);
    EXPECT_EQ(m_table.glGetAttribLocationARB(program, "inPos"), 1);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // MOXTCreateProgram leaves the new program in use, so a caller that had another one current
    // has to set it again.
    EXPECT_EQ(static_cast<unsigned>(current), program);

    // GL only marks a program for deletion while it is in use, so it is released first.
    m_table.glUseProgramObjectARB(0);
    m_table.glDeleteObjectARB(program);
    m_table.glDeleteObjectARB(vs);
    m_table.glDeleteObjectARB(fs);
}

TEST_F(GLShaderLoaders, DefinesReachTheCompilerAndShiftItsLineNumbers)
{
    // The #error stands on line 3 of the source; one define line in front makes it line 4.
    const char source[] = "void main() { gl_Position = vec4(0.0); }\n"
                          "#ifndef WANTED\n#error missing\n#endif\n";
    unsigned vs = 0;
    CMOXTString error;
    const char* other[] = {"OTHER"};
    // The count of 1 passes only OTHER, so WANTED stays undefined and the #error is reached.
    ASSERT_EQ(MOXTShaderLoadSourceFromMemory(source, c_vertex, &vs, &error, &m_context, other, 1), 1u);
    const std::string message = error.c_str();
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(message.rfind("Failed to compile shader: 0:4(", 0), 0u) << message;
    EXPECT_EQ(message.back(), '\n');
    m_table.glDeleteObjectARB(vs);

    // An entry may hold a name and a value. With WANTED defined, #ifndef skips the #error.
    const char* wanted[] = {"OTHER", "WANTED 1"};
    error.clear();
    EXPECT_EQ(MOXTShaderLoadSourceFromMemory(source, c_vertex, &vs, &error, &m_context, wanted, 2), 0u)
        << error.c_str();
    m_table.glDeleteObjectARB(vs);
}

TEST_F(GLShaderLoaders, BrokenSourceReportsTheDriversLine)
{
    unsigned fs = 0;
    CMOXTString error;
    ASSERT_EQ(MOXTShaderLoadSourceFromMemory("void main()\n{\n  gl_FragColor = nonsense;\n}\n", c_fragment,
                                             &fs, &error, &m_context),
              1u);
    const std::string message = error.c_str();
    EXPECT_EQ(message.rfind("Failed to compile shader: 0:3(", 0), 0u) << message;
    EXPECT_NE(message.find("nonsense"), std::string::npos) << message;
    // The shader object exists despite the failed compile, and the caller has to delete it.
    EXPECT_NE(fs, 0u);
    m_table.glDeleteObjectARB(fs);
}

TEST_F(GLShaderLoaders, LinkFailureReportsTheDriverLog)
{
    unsigned vs = 0, fs = 0, program = 0;
    CMOXTString error;
    // The fragment shader reads a varying the vertex shader never writes: fine to compile,
    // refused at link time.
    ASSERT_EQ(MOXTShaderLoadSourceFromMemory("void main() { gl_Position = vec4(0.0); }\n", c_vertex, &vs,
                                             &error, &m_context),
              0u);
    ASSERT_EQ(
        MOXTShaderLoadSourceFromMemory("varying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n",
                                       c_fragment, &fs, &error, &m_context),
        0u);
    EXPECT_EQ(MOXTCreateProgram(&program, vs, fs, nullptr, 0, &error, &m_context), 1u);
    const std::string message = error.c_str();
    EXPECT_EQ(message.rfind("Failed to link: ", 0), 0u) << message;
    // The message has to be longer than its fixed 17 characters, so at least one character comes
    // from the driver's log.
    EXPECT_GT(message.size(), std::strlen("Failed to link: \n"));
    EXPECT_NE(program, 0u);
    m_table.glDeleteObjectARB(program);
    m_table.glDeleteObjectARB(vs);
    m_table.glDeleteObjectARB(fs);
}

TEST_F(GLShaderLoaders, BinaryShadersFallBackToTheSourceFile)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile("gl_loaders.fsh", c_fragmentSource,
                                              std::strlen(c_fragmentSource), false);
    CMOXTMemoryFileSystem::RegisterMemoryFile("gl_loaders.bin", "blob", 4, false);
    unsigned fs = 0;
    CMOXTString error;
    // The result is 0 although the error string is filled: the binary attempt left its messages
    // before the source file was compiled. Success has to be judged by the return value, not by an
    // empty string.
    EXPECT_EQ(MOXTShaderLoadFromFile("gl_loaders.bin", "gl_loaders.fsh", c_fragment, 0x6001, &fs, &error,
                                     &m_context),
              0u);
    EXPECT_STREQ(error.c_str(), "Error: Unable to load binary shader as they are unsupported.\n"
                                "Failed to open shader gl_loaders.bin\n");
    GLint compiled = 0;
    m_table.glGetObjectParameterivARB(fs, 0x8B81, &compiled);
    EXPECT_EQ(compiled, 1);
    m_table.glDeleteObjectARB(fs);
}
