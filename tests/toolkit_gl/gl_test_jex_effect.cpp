// A JEX effect parsed from text, compiled, linked and drawn on Mesa's software renderer.
#include "support/GLToolkitFixture.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTJEXEffect.h"
#include "toolkit_gl/MOXTglExt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Several of these lines are cases the tests count on. The texture sits on unit 1, so a sampler
// left at GL's initial value 0 would read the wrong unit. The uniform spare is declared but not
// used in main(), so it has no location after linking. MYOWNSEMANTIC is a semantic Load does not
// know, and inUV comes before inPos, the reverse of the shader's declarations. A change to any of
// them changes the warnings, entries or locations expected in LoadsBindsAndDraws.
const char c_effectText[] = "[TEXTURE]\n"
                            "NAME tex\n"
                            "PATH tex.mox\n"
                            "FILTER NEAREST-NEAREST-NONE\n"
                            "WRAP CLAMP-CLAMP-CLAMP\n"
                            "[/TEXTURE]\n"
                            "[VERTEXSHADER]\n"
                            "NAME vs\n"
                            "[GLSL_CODE]\n"
                            "#version 120\n"
                            "attribute vec2 inPos;\n"
                            "attribute vec2 inUV;\n"
                            "varying vec2 uv;\n"
                            "void main() { uv = inUV; gl_Position = vec4(inPos, 0.0, 1.0); }\n"
                            "[/GLSL_CODE]\n"
                            "[/VERTEXSHADER]\n"
                            "[FRAGMENTSHADER]\n"
                            "NAME fs\n"
                            "[GLSL_CODE]\n"
                            "uniform sampler2D sTex;\n"
                            "uniform vec4 tint;\n"
                            "uniform float spare;\n"
                            "varying vec2 uv;\n"
                            "void main() { gl_FragColor = texture2D(sTex, uv) * tint; }\n"
                            "[/GLSL_CODE]\n"
                            "[/FRAGMENTSHADER]\n"
                            "[EFFECT]\n"
                            "NAME main\n"
                            "VERTEXSHADER vs\n"
                            "FRAGMENTSHADER fs\n"
                            "TEXTURE 1 tex\n"
                            "UNIFORM sTex TEXTURE1 int(1)\n"
                            "UNIFORM tint MATERIALCOLORDIFFUSE vec4(1.0, 0.5, 1.0, 1.0)\n"
                            "UNIFORM spare TIME\n"
                            "UNIFORM mine MYOWNSEMANTIC\n"
                            "ATTRIBUTE inUV UV\n"
                            "ATTRIBUTE inPos POSITION\n"
                            "[/EFFECT]\n";

// LoadMain drops the unknown count and the warning text, so a test that checks these has to call
// Load itself, as LoadsBindsAndDraws does.
class GLJEXEffect : public CGLToolkitTest
{
protected:
    // Loads the "main" effect of the parsed text into `effect`.
    static void LoadMain(CMOXTJEXParser& parser, CMOXTJEXEffect& effect)
    {
        CMOXTString error;
        unsigned unknown = 0;
        // ASSERT_EQ needs a function that returns void. On failure it leaves only this helper, so
        // the calling test goes on with an effect that did not load.
        ASSERT_EQ(effect.Load(parser, "main", "effect.jex", nullptr, unknown, &error), 0u) << error.c_str();
    }
};
} // namespace

// Follows one effect from text to pixels. The steps build on each other: the attribute locations
// checked first are the ones used for the vertex arrays, and the texture given to SetTexture has
// to be on unit 1 when the draw samples it.
TEST_F(GLJEXEffect, LoadsBindsAndDraws)
{
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromMemory(c_effectText, &error), 0u) << error.c_str();

    CMOXTJEXEffect effect(m_context);
    unsigned unknown = 0;
    ASSERT_EQ(effect.Load(parser, "main", "effect.jex", nullptr, unknown, &error), 0u) << error.c_str();
    // Only MYOWNSEMANTIC counts as unknown; TIME is a known semantic whose variable the code does
    // not use. Both lines give a warning while Load still returns 0, so the return value alone
    // does not tell that a line was skipped.
    EXPECT_EQ(unknown, 1u);
    EXPECT_STREQ(error.c_str(), "WARNING: Variable not used by GLSL code: spare TIME\n"
                                "WARNING: Semantic unknown to application: MYOWNSEMANTIC\n");

    const unsigned program = effect.GetProgramHandle();
    ASSERT_NE(program, 0u);
    GLint linked = 0;
    m_table.glGetObjectParameterivARB(program, 0x8B82, &linked);
    EXPECT_EQ(linked, 1);
    // ATTRIBUTE lines bind in their order, whatever the declaration order in the code.
    EXPECT_EQ(m_table.glGetAttribLocationARB(program, "inUV"), 0);
    EXPECT_EQ(m_table.glGetAttribLocationARB(program, "inPos"), 1);

    const auto& uniforms = effect.GetUniformArray();
    // Four entries remain of four UNIFORM and two ATTRIBUTE lines: spare and mine are dropped, and
    // the attributes follow the uniforms. So index 0 is sTex, 1 is tint, 2 is inUV and 3 is inPos.
    ASSERT_EQ(uniforms.GetSize(), 4u);
    EXPECT_STREQ(uniforms[0].variableName.c_str(), "sTex");
    EXPECT_EQ(uniforms[0].semantic, 49u);
    // The digit at the end of TEXTURE1 is split off as the index of the semantic.
    EXPECT_EQ(uniforms[0].semanticIndex, 1u);
    EXPECT_EQ(uniforms[0].location, m_table.glGetUniformLocationARB(program, "sTex"));
    EXPECT_EQ(uniforms[1].semantic, 36u);
    EXPECT_EQ(uniforms[1].location, m_table.glGetUniformLocationARB(program, "tint"));
    // For the two attribute entries, location holds the attribute location, not a uniform
    // location.
    EXPECT_EQ(uniforms[2].location, 0);
    EXPECT_EQ(uniforms[3].location, 1);

    // A 2x1 texture: red on the left, green on the right.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The first argument is an index into the effect's texture array, not a GL unit: entry 0 is
    // the texture that the TEXTURE line put on unit 1.
    effect.SetTexture(0, texture, 0);
    EXPECT_EQ(effect.GetTextureArray()[0].unit, 1u);
    GLint filter = 0, wrap = 0;
    // A new GL texture starts with GL_NEAREST_MIPMAP_LINEAR and GL_REPEAT, so the values read here
    // show that the FILTER and WRAP lines reached the texture object.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    // Draw into a 4x4 colour target.
    GLuint target = 0, fbo = 0;
    glGenTextures(1, &target);
    // This replaces the texture bound on the active unit, so from here on the draw depends on
    // Activate for having the red and green texture on unit 1.
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_table.glGenFramebuffersEXT(1, &fbo);
    m_table.glBindFramebufferEXT(GL_FRAMEBUFFER, fbo);
    m_table.glFramebufferTexture2DEXT(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(m_table.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 4, 4);
    // Blue appears in neither the texture nor the expected result, so a pixel the quad missed
    // would fail the checks that blue is 0.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    ASSERT_EQ(effect.Activate(), 0u);
    // As the renderer does before each draw: every UNIFORM line's default value.
    const auto& lines = parser.GetEffect(effect.GetEffectIndex()).uniforms;
    // The loop also passes spare and mine, which have no entry in the uniform array. GL keeps an
    // error until it is read, so the glGetError check after the draw covers these calls too.
    for (unsigned i = 0; i < lines.GetSize(); ++i)
        effect.SetDefaultUniformValue(lines[i].variableName, &lines[i].defaultValue);

    // In strip order the four corners cover all of clip space, and the u coordinate runs from 0 at
    // the left edge to 1 at the right.
    const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // Locations 1 and 0 are those checked above for inPos and inUV. The pointers refer to client
    // memory that GL reads during glDrawArrays, so both arrays have to live until then.
    m_table.glVertexAttribPointerARB(1, 2, GL_FLOAT, GL_FALSE, 0, positions);
    m_table.glVertexAttribPointerARB(0, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    m_table.glEnableVertexAttribArrayARB(0);
    m_table.glEnableVertexAttribArrayARB(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_table.glDisableVertexAttribArrayARB(0);
    m_table.glDisableVertexAttribArrayARB(1);

    unsigned char pixels[4 * 4 * 4] = {};
    glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Both samples lie in row 1, at columns 0 and 3, which are byte offsets 16 and 28. Their pixel
    // centres have u = 0.125 and 0.875, so they fall in the red and the green texel.
    const unsigned char* left = pixels + (1 * 4 + 0) * 4;
    const unsigned char* right = pixels + (1 * 4 + 3) * 4;
    // The texture on unit 1 (sampler default int(1)) times the tint default (1, 0.5, 1, 1).
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(left[2], 0);
    EXPECT_EQ(right[0], 0);
    // 255 * 0.5 is 127.5, which may be stored as 127 or 128, hence the tolerance.
    EXPECT_NEAR(right[1], 128, 1);
    EXPECT_EQ(right[2], 0);

    m_table.glBindFramebufferEXT(GL_FRAMEBUFFER, 0);
    m_table.glDeleteFramebuffersEXT(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &texture);
    // GL keeps a deleted program alive for as long as it is in use, so none is left current when
    // the effect goes out of scope.
    m_table.glUseProgramObjectARB(0);
}

// A plain glUniform call writes to the program in use. The test sets the defaults of one effect
// while another program, or none, is in use, then checks three things: the values arrive in the
// effect's own program, the program in use stays the same, and the other program's uniforms do not
// change.
TEST_F(GLJEXEffect, DefaultValuesGoToTheEffectsProgramWhateverIsInUse)
{
    CMOXTJEXParser parser;
    ASSERT_EQ(parser.ParseFromMemory(c_effectText, nullptr), 0u);
    CMOXTJEXEffect effect(m_context);
    LoadMain(parser, effect);
    const unsigned program = effect.GetProgramHandle();

    // Another program in use: the one of a second effect.
    CMOXTJEXEffect other(m_context);
    // The same text loaded twice has to give two separate programs, or the check on the other
    // program's tint would mean nothing.
    LoadMain(parser, other);
    ASSERT_NE(other.GetProgramHandle(), program);
    // With 0 no program is in use, a state in which a plain glUniform call raises
    // GL_INVALID_OPERATION.
    for (const unsigned inUse : {0u, other.GetProgramHandle()})
    {
        SCOPED_TRACE(inUse);
        m_table.glUseProgramObjectARB(inUse);
        const auto& lines = parser.GetEffect(effect.GetEffectIndex()).uniforms;
        for (unsigned i = 0; i < lines.GetSize(); ++i)
            effect.SetDefaultUniformValue(lines[i].variableName, &lines[i].defaultValue);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(m_table.glGetHandleARB(GL_PROGRAM_OBJECT_ARB), inUse);

        GLfloat tint[4] = {};
        m_table.glGetUniformfvARB(program, m_table.glGetUniformLocationARB(program, "tint"), tint);
        EXPECT_EQ(tint[0], 1.0f);
        EXPECT_EQ(tint[1], 0.5f);
        EXPECT_EQ(tint[2], 1.0f);
        EXPECT_EQ(tint[3], 1.0f);
        // The other program's own tint is left as it was (zero).
        GLfloat untouched[4] = {9, 9, 9, 9};
        // The array starts at 9, so a query that wrote nothing could not pass for the zero a
        // uniform holds after linking.
        m_table.glGetUniformfvARB(other.GetProgramHandle(),
                                  m_table.glGetUniformLocationARB(other.GetProgramHandle(), "tint"),
                                  untouched);
        // Component 1 would read 0.5 if the default had gone to this program.
        EXPECT_EQ(untouched[1], 0.0f);
    }
    m_table.glUseProgramObjectARB(0);
}

TEST_F(GLJEXEffect, CompileErrorNamesTheEffectFileLine)
{
    // The broken statement stands on line 11 of the text.
    const char text[] = "[VERTEXSHADER]\n"                           // 1
                        "NAME vs\n"                                  // 2
                        "[GLSL_CODE]\n"                              // 3
                        "void main() { gl_Position = vec4(0.0); }\n" // 4
                        "[/GLSL_CODE]\n"                             // 5
                        "[/VERTEXSHADER]\n"                          // 6
                        "[FRAGMENTSHADER]\n"                         // 7
                        "NAME fs\n[GLSL_CODE]\n"                     // 8, 9
                        "void main() {\n"                            // 10
                        "  gl_FragColor = undefinedThing;\n"         // 11
                        "}\n"                                        // 12
                        "[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                        "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromMemory(text, &error), 0u) << error.c_str();
    CMOXTJEXEffect effect(m_context);
    unsigned unknown = 0;
    // With a null effect name, Load still gets as far as the shaders of e, the only effect in the
    // text. The file name is not opened here; it turns up in the message.
    ASSERT_EQ(effect.Load(parser, nullptr, "broken.jex", nullptr, unknown, &error), 1u);
    const std::string message = error.c_str();
    const std::string head = "ERROR: Fragment Shader compile error in file 'broken.jex':\n"
                             "Failed to compile shader: 0:11(";
    // Only the start is compared, because the text after the line number is the driver's own
    // wording.
    EXPECT_EQ(message.compare(0, head.size(), head), 0) << message;
    EXPECT_NE(message.find("undefinedThing"), std::string::npos) << message;
    // A failed Load leaves no program behind in the effect.
    EXPECT_EQ(effect.GetProgramHandle(), 0u);
}
