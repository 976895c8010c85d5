/*
 * Feeds GLSL ES shader text through two conversion steps and hands the result to the GL compiler
 * of the fixture's context. Converted chains the steps and Compile returns the compiler's verdict
 * and message, so a test needs just the source text and a shader type. The tests cover the shaders
 * found in the built-in effect files, the line numbers in error messages, and sources that begin
 * with a version 300 es line.
 */
#include "support/GLToolkitFixture.h"

#include "engine/GLSLES2GLSL.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXParserShader.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTShader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const GLenum c_vertex = 0x8B31;
const GLenum c_fragment = 0x8B30;

// Releases text with std::free. The default deleter of unique_ptr would use delete, which must not
// be mixed with memory from the malloc family.
struct SFree
{
    void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, SFree>;

std::string Converted(const char* source)
{
    // The version step reads the buffer of the first step, so stripped has to stay alive until
    // that call is done. The returned std::string copies the final text before both buffers are
    // freed.
    CText stripped(RemoveOGLESModifiersForOGL(source));
    CText versioned(ConvertOGLESVersionForOGL(stripped.get()));
    return versioned.get();
}

class GLSLConversion : public CGLToolkitTest
{
protected:
    // 0 when the text compiles; the compiler's message otherwise.
    unsigned Compile(const std::string& text, GLenum type, std::string& log)
    {
        unsigned shader = 0;
        CMOXTString error;
        const unsigned result = MOXTShaderLoadSourceFromMemory(text.c_str(), type, &shader, &error, &m_context);
        // An error string without text may give a null pointer, which std::string cannot be
        // assigned from. The log is overwritten by each call, so a message from an earlier compile
        // does not linger.
        log = error.c_str() ? error.c_str() : "";
        // The shader object is wanted just for the verdict, so it is deleted here whether or not
        // the text compiled.
        if (shader)
            m_table.glDeleteObjectARB(shader);
        return result;
    }
};

std::vector<std::string> BuiltInEffectFiles()
{
    std::vector<std::string> names;
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const std::string name = CMOXTMemoryFileSystem::GetFilename(i);
        // The size test comes first because size() - 4 would wrap around for shorter names. For
        // "a.jex" the size is 5 and the comparison starts at index 1.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jex") == 0)
            names.push_back(name);
    }
    return names;
}
} // namespace

TEST_F(GLSLConversion, EveryBuiltInShaderCompilesOnDesktopGL)
{
    const std::vector<std::string> files = BuiltInEffectFiles();
    // Without a lower bound an empty file list would skip the loop and let the test pass with
    // nothing compiled.
    ASSERT_GE(files.size(), 16u);
    unsigned compiled = 0;
    for (const std::string& file : files)
    {
        const void* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(CMOXTMemoryFileSystem::GetFile(file.c_str(), &data, &size));
        std::string text(static_cast<const char*>(data), size);
        // The texture placeholders of the built-in text for materials without an effect file
        // are filled when a material uses it; the shaders do not depend on them.
        for (const char* placeholder : {"TEXTUREA", "TEXTUREB"})
            for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
                text.replace(at, std::strlen(placeholder), std::strlen(placeholder), ' ');
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error), 0u) << file << ": " << error.c_str();
        for (int stage = 0; stage < 2; ++stage)
        {
            const bool vertex = stage == 0;
            const unsigned count = vertex ? parser.GetNumberVertexShaders() : parser.GetNumberFragmentShaders();
            for (unsigned i = 0; i < count; ++i)
            {
                const SMOXTJEXParserShader& shader = vertex ? parser.GetVertexShader(i) : parser.GetFragmentShader(i);
                ASSERT_NE(shader.code, nullptr) << file;
                const std::string converted = Converted(shader.code);
                // Modifiers must be overwritten with blanks, not cut out, so the text keeps its
                // length and the compiler's positions still fit the source.
                ASSERT_EQ(converted.size(), std::string(shader.code).size()) << file;
                std::string log;
                EXPECT_EQ(Compile(converted, vertex ? c_vertex : c_fragment, log), 0u)
                    << file << " shader " << shader.name.c_str() << ":\n"
                    << log << "\n"
                    << converted;
                ++compiled;
            }
        }
    }
    EXPECT_GE(compiled, 32u);
}

TEST_F(GLSLConversion, CompilerErrorsKeepTheirLineNumbers)
{
    // Line 5 uses an undeclared name; lines 1 to 4 hold everything the conversion blanks.
    const std::string source = "precision mediump float;\n"
                               "uniform lowp vec4 colour; // highp\n"
                               "/* mediump\n"
                               "   invariant */ varying highp vec2 uv;\n"
                               "void main() { gl_FragColor = colour * undeclaredName; }\n";
    std::string log;
    ASSERT_NE(Compile(Converted(source.c_str()), c_fragment, log), 0u);
    EXPECT_NE(log.find("0:5("), std::string::npos) << log;
}

TEST_F(GLSLConversion, Version300ESShadersCompileAs330Core)
{
    const std::string vertex = "#version 300 es\n"
                               "precision highp float;\n"
                               "in highp vec4 inVertex;\n"
                               "out mediump vec2 uv;\n"
                               "invariant gl_Position;\n"
                               "void main() { uv = inVertex.xy; gl_Position = inVertex; }\n";
    const std::string fragment = "#version 300 es\n"
                                 "precision mediump float;\n"
                                 "in mediump vec2 uv;\n"
                                 "out lowp vec4 colour;\n"
                                 "void main() { colour = vec4(uv, 0.0, 1.0); }\n";
    std::string log;
    const std::string convertedVertex = Converted(vertex.c_str());
    // The replacement line has 18 characters with its newline, against 16 for the original, so
    // this text grows but keeps its number of lines.
    EXPECT_EQ(convertedVertex.compare(0, 18, "#version 330 core\n"), 0) << convertedVertex;
    EXPECT_EQ(Compile(convertedVertex, c_vertex, log), 0u) << log;
    EXPECT_EQ(Compile(Converted(fragment.c_str()), c_fragment, log), 0u) << log;

    // An error after the version line still names its own line.
    const std::string broken = fragment + "void f() { undeclaredName; }\n";
    ASSERT_NE(Compile(Converted(broken.c_str()), c_fragment, log), 0u);
    EXPECT_NE(log.find("0:6("), std::string::npos) << log;
}
