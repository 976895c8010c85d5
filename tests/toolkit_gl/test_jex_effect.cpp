/*
 * Runs CMOXTJEXEffect against the fake GL: a parser reads effect text from memory, Load turns one
 * parsed effect into shader objects, a program, uniform rows and texture slots, and the tests
 * compare return codes, messages and recorded calls. The fixture resets the fake and refills the
 * extension table before each test; tests that loop over cases repeat both steps themselves. Many
 * expectations rest on the handle order after a reset: with both stages compiled from text, the
 * vertex shader is 1, the fragment shader 2 and the program 3.
 */
#include "support/FakeGL.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTJEXEffect.h"
#include "toolkit_gl/MOXTJEXEffectDelegate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using fakegl::Call;

namespace
{
// Recorded lines hold these values in decimal, so c_2D shows up as 3553. Tests build their
// expected lines with Call from the same constants and need not spell that out.
const GLenum c_vertex = 0x8B31;
const GLenum c_fragment = 0x8B30;
const GLenum c_2D = 0x0DE1;
const GLenum c_cube = 0x8513;
const GLenum c_texture0 = 0x84C0;

// Line 17 holds the vertex [GLSL_CODE] tag and line 25 the fragment one.
const char c_effectText[] = "[TEXTURE]\n"                   // 1
                            "NAME base\n"                   // 2
                            "PATH base.mox\n"               // 3
                            "FILTER LINEAR-LINEAR-LINEAR\n" // 4
                            "[/TEXTURE]\n"                  // 5
                            "[TEXTURE]\n"                   // 6
                            "NAME plain\n"                  // 7
                            "PATH plain.mox\n"              // 8
                            "[/TEXTURE]\n"                  // 9
                            "[TEXTURE]\n"                   // 10
                            "NAME cube\n"                   // 11
                            "PATH cube.mox\n"               // 12
                            "WRAP CLAMP-REPEAT-CLAMP\n"     // 13
                            "[/TEXTURE]\n"                  // 14
                            "[VERTEXSHADER]\n"              // 15
                            "NAME vs\n"                     // 16
                            "[GLSL_CODE]\n"                 // 17
                            "attribute vec4 inVertex;\n"    // 18
                            "attribute vec3 inNormal;\n"    // 19
                            "void main() { gl_Position = inVertex; }\n"
                            "[/GLSL_CODE]\n"     // 21
                            "[/VERTEXSHADER]\n"  // 22
                            "[FRAGMENTSHADER]\n" // 23
                            "NAME fs\n"          // 24
                            "[GLSL_CODE]\n"      // 25
                            "void main() { gl_FragColor = vec4(1.0); }\n"
                            "[/GLSL_CODE]\n"
                            "[/FRAGMENTSHADER]\n"
                            "[EFFECT]\n"
                            "NAME first\n"
                            "VERTEXSHADER vs\n"
                            "FRAGMENTSHADER fs\n"
                            "TEXTURE 0 base\n"
                            "TEXTURE 2 plain\n"
                            "TEXTURE 1 cube\n"
                            "UNIFORM sBase TEXTURE\n"
                            "UNIFORM sPlain TEXTURE2\n"
                            "UNIFORM sCube TEXTURE1\n"
                            "UNIFORM myWVP WORLDVIEWPROJECTION\n"
                            "UNIFORM myLight LIGHTPOSMODEL3\n"
                            "UNIFORM myOwn MYSEMANTIC\n"
                            "UNIFORM unused TIME\n"
                            "ATTRIBUTE inVertex POSITION\n"
                            "ATTRIBUTE inNormal NORMAL\n"
                            "[/EFFECT]\n"
                            "[EFFECT]\n"
                            "NAME second\n"
                            "VERTEXSHADER vs\n"
                            "FRAGMENTSHADER fs\n"
                            "[/EFFECT]\n";

// Gives each test a clean fake, a filled table and a context that points at it. The context holds
// a pointer to m_table, so effects made in a test body must go before the fixture does, as local
// variables do.
class JEXEffect : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before FillTable, which clears the shader types left from handles that are now
        // given out again.
        fakegl::reset();
        fakegl::FillTable(m_table);
        m_context.pglesExt = &m_table;
        auto& s = fakegl::state();
        // "unused" is left out on purpose: its location becomes -1 and Load warns about it.
        // "myOwn" has a location, but the effect text gives it a semantic that is unknown until a
        // test registers it.
        s.uniformLocations = {{"sBase", 0}, {"sPlain", 1},  {"sCube", 2},
                              {"myWVP", 3}, {"myLight", 4}, {"myOwn", 5}};
        s.attribLocations = {{"inVertex", 0}, {"inNormal", 1}};
    }

    // A failed ASSERT leaves this helper only; the calling test goes on.
    void Parse(const std::string& text)
    {
        CMOXTString error;
        ASSERT_EQ(m_parser.ParseFromMemory(text.c_str(), &error), 0u) << error.c_str();
    }

    // Parses the standard effect text and loads effect `name`.
    void LoadStandard(CMOXTJEXEffect& effect, const char* name = nullptr)
    {
        // A null `name` loads the first effect of the text, which is "first" with its three
        // textures.
        Parse(c_effectText);
        // Starts at a value Load would not report here, so a test reading m_unknown can tell that
        // Load set the count itself.
        unsigned unknown = 99;
        ASSERT_EQ(effect.Load(m_parser, name, "effect.jex", nullptr, unknown, &m_error), 0u)
            << m_error.c_str();
        m_unknown = unknown;
    }

    CMOXTglExt m_table;
    SMOXTContext m_context;
    CMOXTJEXParser m_parser;
    CMOXTString m_error;
    unsigned m_unknown = 0;
};

std::string Repeat(char c, unsigned n)
{
    return std::string(n, c);
}
} // namespace

// Follows one load through the fake: the sources given to the compiler, then the order of calls
// that make the program.
TEST_F(JEXEffect, LoadCompilesWithLineFeedPrefixAndBindsAttributesBeforeTheLink)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    const unsigned program = effect.GetProgramHandle();
    ASSERT_NE(program, 0u);

    auto& s = fakegl::state();
    // Shader objects 1 (vertex) and 2 (fragment): sources begin with one line feed per
    // line above the code, so the compiler counts lines of the effect file.
    EXPECT_EQ(s.sources[1], Repeat('\n', 17) + "attribute vec4 inVertex;\nattribute vec3 inNormal;\n"
                                               "void main() { gl_Position = inVertex; }\n");
    EXPECT_EQ(s.sources[2], Repeat('\n', 25) + "void main() { gl_FragColor = vec4(1.0); }\n");

    const int create = fakegl::Find("CreateProgramObject");
    ASSERT_GE(create, 0);
    // Takes the ten calls from the program's creation on; more uniform lookups follow in the full
    // list.
    const std::vector<std::string> tail(s.calls.begin() + create, s.calls.begin() + create + 10);
    // Shader objects are deleted as soon as they are attached: the GL keeps an attached shader
    // alive until its program lets go of it. Attribute locations have to be bound before the link,
    // since a binding takes effect only at the next link.
    const std::vector<std::string> expected = {Call("CreateProgramObject", program),
                                               Call("AttachObject", program, 2),
                                               Call("AttachObject", program, 1),
                                               Call("DeleteObject", 1),
                                               Call("DeleteObject", 2),
                                               Call("BindAttribLocation", program, 0, "inVertex"),
                                               Call("BindAttribLocation", program, 1, "inNormal"),
                                               Call("LinkProgram", program),
                                               Call("GetObjectParameteriv", program, 0x8B82),
                                               Call("GetUniformLocation", program, "sBase", 0)};
    EXPECT_EQ(tail, expected);
    // Loading must not change the program in use.
    EXPECT_EQ(fakegl::Find("UseProgramObject"), -1);
    EXPECT_EQ(fakegl::CallsStartingWith("CreateShaderObject"),
              (std::vector<std::string>{Call("CreateShaderObject", c_vertex, 1),
                                        Call("CreateShaderObject", c_fragment, 2)}));
}

// Two of the nine variables drop out with a warning each. MYSEMANTIC is not in the semantic table
// and counts as unknown; TIME is known, but the program has no location for "unused", so it does
// not add to the count.
TEST_F(JEXEffect, LoadResolvesSemanticsWithWarnings)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    EXPECT_EQ(m_unknown, 1u);
    EXPECT_STREQ(m_error.c_str(), "WARNING: Semantic unknown to application: MYSEMANTIC\n"
                                  "WARNING: Variable not used by GLSL code: unused TIME\n");

    // The rows keep the order of the effect text, uniforms first. Digits at the end of a semantic
    // become its index: TEXTURE2 is semantic 49 with index 2, LIGHTPOSMODEL3 is 39 with index 3,
    // and a semantic without digits has index 0.
    struct Row
    {
        int location;
        unsigned semantic;
        unsigned index;
        const char* variable;
    } expected[] = {{0, 49, 0, "sBase"},   {1, 49, 2, "sPlain"},  {2, 49, 1, "sCube"},  {3, 20, 0, "myWVP"},
                    {4, 39, 3, "myLight"}, {0, 0, 0, "inVertex"}, {1, 1, 0, "inNormal"}};
    const auto& uniforms = effect.GetUniformArray();
    // Seven uniforms and two attributes, less the two that drop out.
    ASSERT_EQ(uniforms.GetSize(), 7u);
    for (unsigned i = 0; i < 7; ++i)
    {
        EXPECT_EQ(uniforms[i].location, expected[i].location) << i;
        EXPECT_EQ(uniforms[i].semantic, expected[i].semantic) << i;
        EXPECT_EQ(uniforms[i].semanticIndex, expected[i].index) << i;
        EXPECT_STREQ(uniforms[i].variableName.c_str(), expected[i].variable) << i;
    }
    // Attributes are looked up as attributes, uniforms as uniforms.
    EXPECT_GE(fakegl::Find(Call("GetAttribLocation", effect.GetProgramHandle(), "inVertex", 0)), 0);
    // The prefix stops before the location, so the check fails on such a lookup whatever it
    // returned.
    EXPECT_EQ(fakegl::Find("GetUniformLocation(" + std::to_string(effect.GetProgramHandle()) + ",inVertex"),
              -1);

    // Slots follow the order of the TEXTURE lines, not the unit numbers: base on unit 0, plain on
    // unit 2, cube on unit 1.
    const auto& slots = effect.GetTextureArray();
    ASSERT_EQ(slots.GetSize(), 3u);
    EXPECT_STREQ(slots[0].name.c_str(), "base");
    EXPECT_STREQ(slots[2].name.c_str(), "cube");
    // Without a delegate the slot only knows its name. "plain" belongs to unit 2, but the slot
    // shows 0 until SetTexture fills it in.
    EXPECT_EQ(slots[1].handle, 0xFFFFFFFFu);
    EXPECT_EQ(slots[1].unit, 0u);
    EXPECT_EQ(slots[1].flags, 0u);
}

// The second effect uses the same shaders but has no textures or variables, so a wrong choice
// would show in the slot count.
TEST_F(JEXEffect, EffectIsChosenByName)
{
    Parse(c_effectText);
    unsigned unknown = 0;
    {
        CMOXTJEXEffect effect(m_context);
        EXPECT_EQ(effect.Load(m_parser, "second", "effect.jex", nullptr, unknown, &m_error), 0u);
        EXPECT_EQ(effect.GetEffectIndex(), 1u);
        EXPECT_EQ(effect.GetTextureArray().GetSize(), 0u);
        EXPECT_EQ(unknown, 0u);
    }
    // The first effect is destroyed by now, so its deletions are cleared too and any call seen
    // later comes from the failed load.
    fakegl::state().calls.clear();
    CMOXTJEXEffect effect(m_context);
    CMOXTString error("kept");
    // An unknown name is reported by the return code alone: the message text stays as it was, and
    // the GL is not touched.
    EXPECT_EQ(effect.Load(m_parser, "third", "effect.jex", nullptr, unknown, &error), 1u);
    EXPECT_STREQ(error.c_str(), "kept");
    EXPECT_TRUE(fakegl::state().calls.empty());
}

// The parser has read nothing, so there is no first effect to fall back on. As with an unknown
// name, the load fails with code 1 and no message.
TEST_F(JEXEffect, ParserWithoutEffectsFailsWithoutMessage)
{
    CMOXTJEXEffect effect(m_context);
    unsigned unknown = 0;
    CMOXTString error;
    EXPECT_EQ(effect.Load(m_parser, nullptr, "effect.jex", nullptr, unknown, &error), 1u);
    EXPECT_STREQ(error.c_str(), "");
}

// A parse that fails at its final texture check keeps the effect it read.
TEST_F(JEXEffect, EffectNamingAMissingTextureFails)
{
    const char text[] =
        "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
        "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\nNAME lonely\nVERTEXSHADER vs\nFRAGMENTSHADER fs\nTEXTURE 0 ghost\n"
        "UNIFORM s TEXTURE\n[/EFFECT]\n";
    CMOXTString parseError;
    // The parse returns 1, yet the effect can still be loaded, so Load has to find the missing
    // texture by itself.
    ASSERT_EQ(m_parser.ParseFromMemory(text, &parseError), 1u);
    ASSERT_EQ(m_parser.GetNumberEffects(), 1u);
    CMOXTJEXEffect effect(m_context);
    unsigned unknown = 0;
    // This error is added after the text already there, unlike a compile error, which replaces it.
    CMOXTString error("before\n");
    EXPECT_EQ(effect.Load(m_parser, nullptr, "effect.jex", nullptr, unknown, &error), 1u);
    EXPECT_STREQ(error.c_str(), "before\nERROR: Effect 'lonely' requests non-existent texture: ghost\n");
    // Textures are checked before any shader object is made, so there is nothing to clean up on
    // this path.
    EXPECT_EQ(fakegl::Find("CreateShaderObject"), -1);
}

TEST_F(JEXEffect, CompileFailuresReplaceTheTextAndLeaveNoShaderObjects)
{
    struct Case
    {
        GLenum failing;
        const char* message;
        // Handles in the order they are deleted. When the fragment shader fails, it goes first and
        // the finished vertex shader follows: {2, 1}.
        std::vector<unsigned> deleted;
    } cases[] = {
        {c_vertex,
         "ERROR: Vertex Shader compile error in file 'effect.jex':\nFailed to compile shader: 0:18(1): "
         "error: x\n",
         {1}},
        {c_fragment,
         "ERROR: Fragment Shader compile error in file 'effect.jex':\nFailed to compile shader: 0:18(1): "
         "error: x\n",
         {2, 1}},
    };
    for (const Case& c : cases)
    {
        // Starts handles at 1 again and empties the deletion list, so the expected handles hold in
        // both rounds.
        fakegl::reset();
        fakegl::FillTable(m_table);
        fakegl::state().failingShaderTypes = {c.failing};
        // The log comes back inside the message, after "Failed to compile shader: " and with a
        // line feed added.
        fakegl::state().compileLog = "0:18(1): error: x";
        CMOXTJEXParser parser;
        CMOXTString error("replaced");
        ASSERT_EQ(parser.ParseFromMemory(c_effectText, &error), 0u);
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        EXPECT_EQ(effect.Load(parser, nullptr, "effect.jex", nullptr, unknown, &error), 1u);
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_EQ(fakegl::state().deleted, c.deleted);
        EXPECT_EQ(effect.GetProgramHandle(), 0u);
        // Both stages must compile before a program object is made.
        EXPECT_EQ(fakegl::Find("CreateProgramObject"), -1);
    }
}

TEST_F(JEXEffect, LinkFailureKeepsTheProgramUntilTheEffectGoes)
{
    Parse(c_effectText);
    fakegl::state().linkSucceeds = false;
    fakegl::state().linkLog = "error: no main";
    // Declared outside the block so that the handle can still be compared once the effect has been
    // destroyed.
    unsigned program = 0;
    {
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        CMOXTString error("replaced");
        EXPECT_EQ(effect.Load(m_parser, nullptr, "effect.jex", nullptr, unknown, &error), 1u);
        EXPECT_STREQ(error.c_str(),
                     "ERROR: Linking shaders in file 'effect.jex':\n\nFailed to link: error: no main\n");
        // After a failed link the effect still owns its program: the handle is not 0, and the
        // effect's destructor has to delete it.
        program = effect.GetProgramHandle();
        EXPECT_NE(program, 0u);
        // Both shader objects went with the attach, before the link.
        EXPECT_EQ(fakegl::state().deleted, (std::vector<unsigned>{1, 2}));
        // Variables are not looked up in a program that did not link.
        EXPECT_EQ(fakegl::Find("GetUniformLocation"), -1);
    }
    // The last deletion comes from the effect leaving the block above.
    EXPECT_EQ(fakegl::state().deleted.back(), program);
}

TEST_F(JEXEffect, MissingShadersAreNamed)
{
    const std::string shaders =
        "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
        "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";
    // The vertex shader is looked up and compiled before the fragment one. A missing vertex shader
    // therefore leaves nothing to delete, while a missing fragment shader means that vertex object
    // 1 has to go.
    struct Case
    {
        const char* vertex;
        const char* fragment;
        const char* message;
        std::vector<unsigned> deleted;
    } cases[] = {
        {"nope", "fs", "ERROR: Vertex shader nope  not found in effect.jex.\n", {}},
        {"vs", "gone", "ERROR: Fragment shader gone  not found in effect.jex.\n", {1}},
    };
    for (const Case& c : cases)
    {
        fakegl::reset();
        fakegl::FillTable(m_table);
        CMOXTJEXParser parser;
        CMOXTString error;
        const std::string text = shaders + "[EFFECT]\nNAME e\nVERTEXSHADER " + c.vertex +
                                 "\nFRAGMENTSHADER " + c.fragment + "\n[/EFFECT]\n";
        // The parser accepts an effect that names an absent shader; the mistake is reported by
        // Load.
        ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error), 0u) << error.c_str();
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        EXPECT_EQ(effect.Load(parser, nullptr, "effect.jex", nullptr, unknown, &error), 1u);
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_EQ(fakegl::state().deleted, c.deleted);
    }
}

// Tries a vertex shader given as a binary, as a binary with code to fall back on, and as a source
// file, with and without a binary entry in the table.
TEST_F(JEXEffect, BinaryShaders)
{
    // The effect texts below name these two files, so they must be registered before a load looks
    // for them. The sizes are those of the texts without the terminating null: 4 and 13 bytes.
    CMOXTMemoryFileSystem::RegisterMemoryFile("effect_vs.bin", "blob", 4, false);
    CMOXTMemoryFileSystem::RegisterMemoryFile("effect_vs_file.vsh", "void main(){}", 13, false);
    const std::string fragment =
        "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
        "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";
    const std::string binaryOnly =
        "[VERTEXSHADER]\nNAME vs\nBINARYFILE effect_vs.bin\n[/VERTEXSHADER]\n" + fragment;
    const std::string binaryThenCode =
        "[VERTEXSHADER]\nNAME vs\nBINARYFILE effect_vs.bin\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n"
        "[/VERTEXSHADER]\n" +
        fragment;
    const std::string fromFile =
        "[VERTEXSHADER]\nNAME vs\nFILE effect_vs_file.vsh\n[/VERTEXSHADER]\n" + fragment;

    struct Case
    {
        std::string text;
        bool binaryEntry;
        // Put into the fake before Load, so the next glGetError returns it once and later ones
        // return GL_NO_ERROR.
        GLenum binaryError;
        unsigned result;
        const char* message;
        const char* vertexSource; // text compiled for the vertex stage; null: none compiled
    } cases[] = {
        // The tables filled from a driver have no binary entry.
        {binaryOnly, false, GL_NO_ERROR, 1, "ERROR: Binary vertex shader vs not supported.\n", nullptr},
        {binaryThenCode, false, GL_NO_ERROR, 0, "", "\n\n\n\nvoid main(){}\n"},
        {binaryOnly, true, GL_NO_ERROR, 0, "", nullptr},
        {binaryOnly, true, GL_INVALID_VALUE, 1, "ERROR: Binary vertex shader vs not supported.\n", nullptr},
        {binaryThenCode, true, GL_INVALID_VALUE, 0, "", "\n\n\n\nvoid main(){}\n"},
        // A FILE's text is compiled as it stands.
        {fromFile, false, GL_NO_ERROR, 0, "", "void main(){}"},
    };
    for (const Case& c : cases)
    {
        fakegl::reset();
        fakegl::FillTable(m_table);
        // FillTable leaves the binary entry null, so this has to come after it in each round that
        // wants one.
        if (c.binaryEntry)
            fakegl::EnableShaderBinary(m_table);
        fakegl::state().error = c.binaryError;
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromMemory(c.text.c_str(), &error), 0u) << error.c_str();
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        EXPECT_EQ(effect.Load(parser, nullptr, "effect.jex", nullptr, unknown, &error), c.result) << c.text;
        EXPECT_STREQ(error.c_str(), c.message);
        const auto& s = fakegl::state();
        if (c.vertexSource != nullptr)
        {
            // When the binary was tried first, it took handle 1 and the fallback text was compiled
            // as object 2.
            EXPECT_EQ(s.sources.at(1 + (c.binaryEntry ? 1 : 0)), c.vertexSource);
        }
        // A binary object the GL refused is not left behind.
        if (c.binaryEntry && c.binaryError != GL_NO_ERROR)
        {
            ASSERT_FALSE(s.deleted.empty());
            // The refused object is the first one made, and it must be deleted before any other.
            EXPECT_EQ(s.deleted.front(), 1u);
        }
    }
}

// Loads a texture with various FILTER and WRAP lines and checks the exact calls SetTexture makes
// for it.
TEST_F(JEXEffect, SetTextureAppliesTheFileSamplerState)
{
    struct Case
    {
        const char* lines; // surface lines of the [TEXTURE]
        // The second FILTER word alone decides `mag`, while the first and third together decide
        // `min`: NEAREST-LINEAR-NONE gives 0x2600 and 0x2601. A word without a matching value,
        // such as CUBIC, leaves out the calls it would take part in and keeps the others.
        GLint min;         // 0: not set
        GLint mag;
        // One value for each WRAP word, in order. WRAP_T changes the middle one alone, and
        // directions the file does not mention get 0x2901.
        GLint wrap[3];
    } cases[] = {
        {"FILTER LINEAR-LINEAR-LINEAR\n", 0x2703, 0x2601, {0x2901, 0x2901, 0x2901}},
        {"", 0x2601, 0x2601, {0x2901, 0x2901, 0x2901}},
        {"FILTER NEAREST-NEAREST-NEAREST\n", 0x2700, 0x2600, {0x2901, 0x2901, 0x2901}},
        {"FILTER LINEAR-NEAREST-NEAREST\n", 0x2701, 0x2600, {0x2901, 0x2901, 0x2901}},
        {"FILTER NEAREST-LINEAR-LINEAR\n", 0x2702, 0x2601, {0x2901, 0x2901, 0x2901}},
        {"FILTER NEAREST-LINEAR-NONE\n", 0x2600, 0x2601, {0x2901, 0x2901, 0x2901}},
        {"FILTER LINEAR-LINEAR-CUBIC\n", 0, 0x2601, {0x2901, 0x2901, 0x2901}},
        {"FILTER CUBIC-CUBIC-LINEAR\n", 0, 0, {0x2901, 0x2901, 0x2901}},
        {"FILTER NONE-NONE-NONE\n", 0, 0, {0x2901, 0x2901, 0x2901}},
        {"WRAP CLAMP-REPEAT-CLAMP\n", 0x2601, 0x2601, {0x812F, 0x2901, 0x812F}},
        {"WRAP_T CLAMP\n", 0x2601, 0x2601, {0x2901, 0x812F, 0x2901}},
    };
    for (const Case& c : cases)
    {
        fakegl::reset();
        fakegl::FillTable(m_table);
        CMOXTJEXParser parser;
        CMOXTString error;
        // The texture is put on unit 3 but fills slot 0, so that mixing up slot and unit would
        // show.
        const std::string text =
            std::string("[TEXTURE]\nNAME t\nPATH t.mox\n") + c.lines +
            "[/TEXTURE]\n"
            "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
            "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\nvoid main(){}\n[/GLSL_CODE]\n"
            "[/FRAGMENTSHADER]\n"
            "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\nTEXTURE 3 t\n"
            "UNIFORM s TEXTURE3\n[/EFFECT]\n";
        ASSERT_EQ(parser.ParseFromMemory(text.c_str(), &error), 0u) << error.c_str();
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        ASSERT_EQ(effect.Load(parser, nullptr, "effect.jex", nullptr, unknown, &error), 0u);

        // Drops the calls made by the load, so the comparison below covers SetTexture alone.
        fakegl::state().calls.clear();
        // The first argument is the slot. No ActiveTexture call is expected, so the texture is
        // bound on whichever unit is active at the time.
        effect.SetTexture(0, 42, 0);
        std::vector<std::string> expected = {Call("BindTexture", c_2D, 42)};
        if (c.min != 0)
            expected.push_back(Call("TexParameteri", c_2D, 0x2801, c.min));
        if (c.mag != 0)
            expected.push_back(Call("TexParameteri", c_2D, 0x2800, c.mag));
        // All three wrap calls are made for a 2D texture as well.
        expected.push_back(Call("TexParameteri", c_2D, 0x2802, c.wrap[0]));
        expected.push_back(Call("TexParameteri", c_2D, 0x2803, c.wrap[1]));
        expected.push_back(Call("TexParameteri", c_2D, 0x8072, c.wrap[2]));
        EXPECT_EQ(fakegl::state().calls, expected) << c.lines;
        EXPECT_EQ(effect.GetTextureArray()[0].handle, 42u);
        // The unit comes from the effect's TEXTURE line; the caller never passes it.
        EXPECT_EQ(effect.GetTextureArray()[0].unit, 3u);
    }
}

// The standard effect has three slots, so index 2 is the last valid one and 3 the first to be
// ignored.
TEST_F(JEXEffect, SetTextureEdgeCases)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    fakegl::state().calls.clear();

    // Handle 0: stored, nothing bound.
    effect.SetTexture(1, 0, 0);
    EXPECT_TRUE(fakegl::state().calls.empty());
    // A handle of 0 is kept and the unit is filled in, although no GL call is made.
    EXPECT_EQ(effect.GetTextureArray()[1].handle, 0u);
    EXPECT_EQ(effect.GetTextureArray()[1].unit, 2u);

    // Out of range: nothing at all.
    effect.SetTexture(3, 7, 0);
    EXPECT_TRUE(fakegl::state().calls.empty());

    // Cube maps bind to the cube-map target.
    effect.SetTexture(2, 9, 0x1000);
    EXPECT_EQ(fakegl::state().calls.front(), Call("BindTexture", c_cube, 9));
    // The file gives "cube" a WRAP line but no FILTER line, so it gets the default filter value,
    // sent to the cube-map target.
    EXPECT_EQ(fakegl::state().calls[1], Call("TexParameteri", c_cube, 0x2801, 0x2601));
    EXPECT_EQ(effect.GetTextureArray()[2].flags, 0x1000u);
    EXPECT_EQ(effect.GetTextureArray()[2].unit, 1u);
}

// Activate puts the program in use and then binds the slots in order, each on its own unit: 0, 2
// and 1.
TEST_F(JEXEffect, ActivateBindsEveryUnitWithOptionalReplacement)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    effect.SetTexture(0, 5, 0);
    effect.SetTexture(1, 6, 0);
    effect.SetTexture(2, 7, 0x1000);
    const unsigned program = effect.GetProgramHandle();

    struct Case
    {
        // A texture handle to look for, not a slot number. With 6 replaced by 99, the slot holding
        // 6 binds 99 instead; -1 and 8 match no slot, so the stored handles are bound.
        int replaced;
        unsigned replacement;
        unsigned bound[3];
    } cases[] = {{-1, 0, {5, 6, 7}}, {6, 99, {5, 99, 7}}, {7, 98, {5, 6, 98}}, {8, 97, {5, 6, 7}}};
    // The replacement lasts for one call only: the round after 6 was replaced by 99 expects 6
    // again.
    for (const Case& c : cases)
    {
        fakegl::state().calls.clear();
        EXPECT_EQ(effect.Activate(c.replaced, c.replacement), 0u);
        const std::vector<std::string> expected = {
            Call("UseProgramObject", program),      Call("ActiveTexture", c_texture0 + 0),
            Call("BindTexture", c_2D, c.bound[0]),  Call("ActiveTexture", c_texture0 + 2),
            Call("BindTexture", c_2D, c.bound[1]),  Call("ActiveTexture", c_texture0 + 1),
            Call("BindTexture", c_cube, c.bound[2])};
        EXPECT_EQ(fakegl::state().calls, expected) << c.replaced;
    }
}

// On a loaded effect, registering or removing a semantic resolves all variables again, so rows
// appear and vanish and the warnings are given anew.
TEST_F(JEXEffect, RegisteringAndRemovingSemanticsRebuildsTheTable)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    const auto& semantics = effect.GetSemanticArray();
    ASSERT_EQ(semantics.GetSize(), 62u);
    // A row's place in the table is not its id: row 23 carries id 29.
    EXPECT_STREQ(semantics[23].name, "UNPACKMATRIX");
    EXPECT_EQ(semantics[23].id, 29u);

    // Returns a pointer into the effect's array, so ask again after each change to the semantics
    // instead of keeping the result.
    auto findOwn = [&]() -> const SMOXTJEXUniform*
    {
        for (unsigned i = 0; i < effect.GetUniformArray().GetSize(); ++i)
            if (effect.GetUniformArray()[i].variableName == "myOwn")
                return &effect.GetUniformArray()[i];
        return nullptr;
    };
    EXPECT_EQ(findOwn(), nullptr);

    // The registered name is the effect's own copy.
    char name[] = "MYSEMANTIC";
    const SMOXTJEXUniformSemantic row = {name, 62};
    CMOXTString error;
    ASSERT_EQ(effect.RegisterUniformSemantic(&row, 1, &error), 0u);
    // Changing the caller's buffer afterwards must not reach the table.
    name[0] = 'X';
    ASSERT_EQ(semantics.GetSize(), 63u);
    EXPECT_STREQ(semantics[62].name, "MYSEMANTIC");
    const SMOXTJEXUniform* own = findOwn();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->semantic, 62u);
    EXPECT_EQ(own->location, 5);
    // The seven rows from the load, plus "myOwn", now that its semantic is known.
    EXPECT_EQ(effect.GetUniformArray().GetSize(), 8u);
    EXPECT_STREQ(error.c_str(), "WARNING: Variable not used by GLSL code: unused TIME\n");

    // The messages are appended, so the old warning has to go before the next check.
    error.clear();
    ASSERT_EQ(effect.RemoveUniformSemantic(62, &error), 0u);
    EXPECT_EQ(semantics.GetSize(), 62u);
    EXPECT_EQ(findOwn(), nullptr);
    EXPECT_EQ(effect.GetUniformArray().GetSize(), 7u);
    EXPECT_STREQ(error.c_str(), "WARNING: Semantic unknown to application: MYSEMANTIC\n"
                                "WARNING: Variable not used by GLSL code: unused TIME\n");
}

TEST_F(JEXEffect, RegistryRefusals)
{
    CMOXTJEXEffect effect(m_context);
    // The first row is new. The second uses id 20, which the default table already holds, and
    // stops the call, so the third is never reached: the table grows from 62 to 63 rows.
    const SMOXTJEXUniformSemantic rows[] = {{"FIRST", 63}, {"CLASH", 20}, {"NEVER", 64}};
    CMOXTString error("x\n");
    EXPECT_EQ(effect.RegisterUniformSemantic(rows, 3, &error), 1u);
    EXPECT_STREQ(error.c_str(), "x\nERROR: Uniform semantic with ID '20' already exists.\n");
    // Rows before the refused one stay registered.
    ASSERT_EQ(effect.GetSemanticArray().GetSize(), 63u);
    EXPECT_EQ(effect.GetSemanticArray()[62].id, 63u);

    error.clear();
    // The id left behind by the refused call is taken, so registering the same row again fails.
    EXPECT_EQ(effect.RegisterUniformSemantic(rows, 1, &error), 1u);
    EXPECT_STREQ(error.c_str(), "ERROR: Uniform semantic with ID '63' already exists.\n");

    struct Case
    {
        unsigned id;
        const char* message;
    } removals[] = {{20, "ERROR: Cannot remove a default JEX semantic."},
                    {61, "ERROR: Cannot remove a default JEX semantic."},
                    {99, "ERROR: Semantic with ID 99 does not exist."}};
    // Defaults are protected by id, while an id that is not in the table gets a message of its
    // own. No refusal changes the table's size.
    for (const Case& c : removals)
    {
        error.clear();
        EXPECT_EQ(effect.RemoveUniformSemantic(c.id, &error), 1u);
        EXPECT_STREQ(error.c_str(), c.message);
    }
    EXPECT_EQ(effect.GetSemanticArray().GetSize(), 63u);
    // Not loaded: nothing is resolved.
    EXPECT_TRUE(fakegl::state().calls.empty());
}

TEST_F(JEXEffect, RemovingKeepsTheOrderOfLaterRows)
{
    CMOXTJEXEffect effect(m_context);
    const SMOXTJEXUniformSemantic rows[] = {{"A", 70}, {"B", 71}, {"C", 72}};
    CMOXTString error;
    ASSERT_EQ(effect.RegisterUniformSemantic(rows, 3, &error), 0u);
    // Takes out the middle of three added rows. "C" moves from index 64 to 63 and "A" keeps index
    // 62, so an index kept by a caller may be out of date after a removal.
    ASSERT_EQ(effect.RemoveUniformSemantic(71, &error), 0u);
    const auto& semantics = effect.GetSemanticArray();
    ASSERT_EQ(semantics.GetSize(), 64u);
    EXPECT_STREQ(semantics[62].name, "A");
    EXPECT_STREQ(semantics[63].name, "C");
}

// One value object is filled once with different numbers in its float, int and bool arrays. Only
// its type changes from round to round, so the recorded numbers show which array was read.
TEST_F(JEXEffect, DefaultValuesUseTheTypedEntryPoints)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    const unsigned program = effect.GetProgramHandle();

    SMOXTSemanticDefaultData value;
    // Sixteen floats, from 1 to 16, are enough for the largest type, the 4x4 matrix.
    for (int i = 0; i < 16; ++i)
        value.floatData[i] = static_cast<float>(i + 1);
    const int32_t ints[4] = {-1, 2, -3, 4};
    const bool bools[4] = {true, false, true, true};
    for (int i = 0; i < 4; ++i)
    {
        value.intData[i] = ints[i];
        value.boolData[i] = bools[i];
    }

    // Types 6 to 8 and 13 read the ints, 9 to 11 and 14 the bools, and the others that set
    // anything read the floats. Types 17 and 18 act like 4 and 5. Types 15, 16 and 19 set nothing.
    struct Case
    {
        unsigned type;
        std::string call; // empty: nothing set
    } cases[] = {
        {0, Call("UniformMatrix2fv", 3, 1, 0, "1 2 3 4")},
        {1, Call("UniformMatrix3fv", 3, 1, 0, "1 2 3 4 5 6 7 8 9")},
        {2, Call("UniformMatrix4fv", 3, 1, 0, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16")},
        {3, Call("Uniform2fv", 3, 1, "1 2")},
        {4, Call("Uniform3fv", 3, 1, "1 2 3")},
        {5, Call("Uniform4fv", 3, 1, "1 2 3 4")},
        {6, Call("Uniform2iv", 3, 1, "-1 2")},
        {7, Call("Uniform3iv", 3, 1, "-1 2 -3")},
        {8, Call("Uniform4iv", 3, 1, "-1 2 -3 4")},
        {9, Call("Uniform2i", 3, 1, 0)},
        {10, Call("Uniform3i", 3, 1, 0, 1)},
        {11, Call("Uniform4i", 3, 1, 0, 1, 1)},
        {12, Call("Uniform1f", 3, 1)},
        {13, Call("Uniform1i", 3, -1)},
        {14, Call("Uniform1i", 3, 1)},
        {15, ""},
        {16, ""},
        {17, Call("Uniform3fv", 3, 1, "1 2 3")},
        {18, Call("Uniform4fv", 3, 1, "1 2 3 4")},
        {19, ""},
    };
    for (const Case& c : cases)
    {
        fakegl::state().calls.clear();
        value.type = c.type;
        effect.SetDefaultUniformValue("myWVP", &value);
        // The location is asked for once; later writes use the one kept.
        std::vector<std::string> expected;
        // `c` is a reference into the array, so comparing addresses picks out the first round, the
        // one in which the name has not been asked for yet.
        if (&c == &cases[0])
            expected.push_back(Call("GetUniformLocation", program, "myWVP", 3));
        if (!c.call.empty())
            expected.push_back(c.call);
        // The effect's own program takes the write, then the one in use comes back.
        expected.insert(expected.begin(), Call("UseProgramObject", program));
        // No program was in use before, so 0 is put back. The switch there and back happens even
        // for types that set nothing.
        expected.push_back(Call("UseProgramObject", 0));
        EXPECT_EQ(fakegl::state().calls, expected) << c.type;
    }

    // With the effect's program already in use, nothing is switched.
    fakegl::state().currentProgram = program;
    fakegl::state().calls.clear();
    value.type = 12;
    effect.SetDefaultUniformValue("myWVP", &value);
    EXPECT_EQ(fakegl::state().calls, (std::vector<std::string>{Call("Uniform1f", 3, 1)}));
    fakegl::state().currentProgram = 0;
}

// The effect remembers the location of each name it has been asked for, and forgets them all when
// it is loaded again or destroyed.
TEST_F(JEXEffect, UniformLocationsAreAskedForOncePerLink)
{
    CMOXTJEXEffect effect(m_context);
    EXPECT_EQ(effect.GetUniformLocation("myWVP"), -1) << "no program yet";
    LoadStandard(effect);
    const unsigned first = effect.GetProgramHandle();
    fakegl::state().calls.clear();
    // Nine questions lead to three GL calls. A missing name is remembered as well, so -1 does not
    // send the effect back to the GL on each draw.
    for (int draw = 0; draw < 3; ++draw)
    {
        EXPECT_EQ(effect.GetUniformLocation("myWVP"), 3);
        EXPECT_EQ(effect.GetUniformLocation("absent"), -1);
        EXPECT_EQ(effect.GetUniformLocation("myLight"), 4);
    }
    EXPECT_EQ(fakegl::state().calls,
              (std::vector<std::string>{Call("GetUniformLocation", first, "myWVP", 3),
                                        Call("GetUniformLocation", first, "absent", -1),
                                        Call("GetUniformLocation", first, "myLight", 4)}));

    // Linked again, the program's variables may sit elsewhere: asked for anew.
    fakegl::state().uniformLocations["myWVP"] = 7;
    // The second load makes a new program. An answer of 3 from here on would be the old location.
    LoadStandard(effect);
    const unsigned second = effect.GetProgramHandle();
    fakegl::state().calls.clear();
    EXPECT_EQ(effect.GetUniformLocation("myWVP"), 7);
    EXPECT_EQ(effect.GetUniformLocation("myWVP"), 7);
    EXPECT_EQ(fakegl::state().calls, (std::vector<std::string>{Call("GetUniformLocation", second, "myWVP", 7)}));

    effect.Destroy();
    fakegl::state().calls.clear();
    EXPECT_EQ(effect.GetUniformLocation("myWVP"), -1) << "the program is gone";
    EXPECT_TRUE(fakegl::state().calls.empty());
}

namespace
{
// A delegate that plays the texture loader: it notes the files asked for and answers from a map
// the test fills.
class CRecordingDelegate : public MOXTJEXEffectDelegate
{
public:
    unsigned LoadEffectTexture(const CMOXTStringHash& fileName, unsigned& handle, unsigned& flags) override
    {
        asked.push_back(fileName.c_str());
        // The effect passes in this marker value. A handle that is unchanged on return is how a
        // delegate that reports success without setting one can be noticed.
        EXPECT_EQ(handle, 0xBADF00Du);
        EXPECT_EQ(flags, 0u);
        auto it = handles.find(fileName.c_str());
        if (it == handles.end())
            return failing ? 1 : 0; // succeeds without setting the handle unless failing
        handle = it->second;
        // Marks the cube map with the flag that makes the effect bind it to the cube-map target.
        flags = it->first == "cube.mox" ? 0x1000 : 0;
        return 0;
    }

    std::map<std::string, unsigned> handles;
    std::vector<std::string> asked;
    bool failing = true;
};
} // namespace

TEST_F(JEXEffect, DelegateLoadsEveryTexture)
{
    Parse(c_effectText);
    CRecordingDelegate delegate;
    delegate.handles = {{"base.mox", 11}, {"plain.mox", 12}, {"cube.mox", 13}};
    CMOXTJEXEffect effect(m_context);
    unsigned unknown = 0;
    CMOXTString error;
    ASSERT_EQ(effect.Load(m_parser, nullptr, "effect.jex", &delegate, unknown, &error), 0u);
    // The delegate gets the PATH of each texture, not its NAME, in the order of the effect's
    // slots.
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"base.mox", "plain.mox", "cube.mox"}));
    const auto& slots = effect.GetTextureArray();
    EXPECT_EQ(slots[0].handle, 11u);
    EXPECT_EQ(slots[1].handle, 12u);
    // A texture loaded by the delegate gets its unit as well, as one given to SetTexture does.
    EXPECT_EQ(slots[1].unit, 2u);
    EXPECT_EQ(slots[2].handle, 13u);
    EXPECT_EQ(slots[2].flags, 0x1000u);
    EXPECT_GE(fakegl::Find(Call("BindTexture", c_cube, 13)), 0);
}

// The delegate may fail in two ways: it returns an error, or it returns success without setting
// the handle. Each has a message of its own, and both stop the load.
TEST_F(JEXEffect, DelegateFailuresStopTheLoad)
{
    Parse(c_effectText);
    struct Case
    {
        bool failing;
        const char* message;
    } cases[] = {{true, "ERROR: Failed to load texture: plain.mox.\n"},
                 {false, "ERROR: GL handle for texture 'plain.mox' not set!\n"}};
    for (const Case& c : cases)
    {
        CRecordingDelegate delegate;
        // Only the first texture is known, so the load gets past base.mox and stops at plain.mox.
        delegate.handles = {{"base.mox", 11}};
        delegate.failing = c.failing;
        CMOXTJEXEffect effect(m_context);
        unsigned unknown = 0;
        CMOXTString error;
        EXPECT_EQ(effect.Load(m_parser, nullptr, "effect.jex", &delegate, unknown, &error), 1u);
        const std::string text = error.c_str();
        // Without this check the subtraction below could wrap around, since both sizes are
        // unsigned.
        ASSERT_GE(text.size(), std::string(c.message).size());
        // Compares the end of the text only, because warnings may stand before the error.
        EXPECT_EQ(text.substr(text.size() - std::string(c.message).size()), c.message);
        // Two files were asked for: the cube map after the failed one is never tried.
        EXPECT_EQ(delegate.asked.size(), 2u);
        // Not loaded: registering does not resolve anything again.
        fakegl::state().calls.clear();
        const SMOXTJEXUniformSemantic row = {"MYSEMANTIC", 62};
        // Registration works on an effect that is not loaded; the semantic then waits in the table
        // for the next load.
        EXPECT_EQ(effect.RegisterUniformSemantic(&row, 1, &error), 0u);
        EXPECT_TRUE(fakegl::state().calls.empty());
    }
}

// Destroy may be called again: the first call deletes the program and sets the handle to 0, and
// the second finds nothing to delete.
TEST_F(JEXEffect, DestroyDeletesTheProgramOnce)
{
    CMOXTJEXEffect effect(m_context);
    LoadStandard(effect);
    const unsigned program = effect.GetProgramHandle();
    effect.Destroy();
    EXPECT_EQ(effect.GetProgramHandle(), 0u);
    // The two shader objects were deleted during the load, so the program is the last entry of the
    // list.
    EXPECT_EQ(fakegl::state().deleted.back(), program);
    const size_t deletions = fakegl::state().deleted.size();
    effect.Destroy();
    EXPECT_EQ(fakegl::state().deleted.size(), deletions);
    // Not loaded any more: a new semantic resolves nothing.
    fakegl::state().calls.clear();
    const SMOXTJEXUniformSemantic row = {"MYSEMANTIC", 62};
    CMOXTString error;
    EXPECT_EQ(effect.RegisterUniformSemantic(&row, 1, &error), 0u);
    EXPECT_TRUE(fakegl::state().calls.empty());
}
