/*
 * Checks how shader source, shader binaries and program linking behave against a fake GL that
 * records calls instead of drawing. Each test registers in-memory files or sets failure flags in
 * the shared fakegl state, runs a loader, then compares the return code, error text, output object
 * and call log. A return of 0 means success and 1 means failure. The fixture rebuilds the fake
 * state, function table and file hook before each test, so flags such as a forced GL error must be
 * set inside the test body.
 */
#include "support/FakeGL.h"

#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTResourceFile.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fakegl::Call;

namespace
{
const GLenum c_vertex = 0x8B31;
const GLenum c_fragment = 0x8B30;
// The file loader treats format 0 as "no binary", so this has to stay nonzero for the tests that
// expect the binary path to be tried.
const GLenum c_binaryFormat = 0x6001;

class ShaderLoaders : public testing::Test
{
protected:
    void SetUp() override
    {
        fakegl::reset();
        fakegl::FillTable(m_table);
        // The context holds a pointer to the table, so a later EnableShaderBinary(m_table) inside
        // a test takes effect without setting the context up again.
        m_context.pglesExt = &m_table;
        s_opened.clear();
        // RecordingLoad gets its data from LoadFileFunc, so it is paired with the matching
        // ReleaseFileFunc.
        CMOXTResourceFile::SetLoadReleaseFunctions(RecordingLoad, CMOXTResourceFile::ReleaseFileFunc);
    }
    // The hook is set through a static call and would outlast the fixture, so it is taken out here
    // rather than left pointing at RecordingLoad.
    void TearDown() override { CMOXTResourceFile::SetLoadReleaseFunctions(nullptr, nullptr); }

    // Records every name opened through CMOXTResourceFile, then reads it as usual.
    static void* RecordingLoad(const char* path, char** data, size_t& size)
    {
        s_opened.push_back(path);
        return CMOXTResourceFile::LoadFileFunc(path, data, size);
    }

    // Static because RecordingLoad is a plain callback with no fixture instance to write to. It
    // therefore carries over between tests, and SetUp has to clear it.
    static std::vector<std::string> s_opened;
    CMOXTglExt m_table;
    SMOXTContext m_context;
};
std::vector<std::string> ShaderLoaders::s_opened;

// The size is passed explicitly, so content with embedded NULs registers at full length. The
// fixture never unregisters files, which is why tests use distinct file names; reusing one that
// another test expects to be missing could change that test's result.
void Register(const char* name, const std::string& bytes)
{
    CMOXTMemoryFileSystem::RegisterMemoryFile(name, bytes.data(), bytes.size(), true);
}
} // namespace

TEST_F(ShaderLoaders, NullContextOrTableLeavesEverythingUntouched)
{
    SMOXTContext noTable;
    // Covers both ways to lack a table: no context at all, and a default-constructed context whose
    // table was never assigned.
    const SMOXTContext* contexts[] = {nullptr, &noTable};
    for (const SMOXTContext* context : contexts)
    {
        unsigned object = 77;
        // The old text must vanish, since the loaders replace it here rather than append. The
        // messages are compared exactly: source loading and program creation say "shader,
        // pContext", while the binary and file loaders say "shader as pContext".
        CMOXTString error("old");
        EXPECT_EQ(MOXTShaderLoadSourceFromMemory("void main(){}", c_vertex, &object, &error, context), 1u);
        EXPECT_STREQ(error.c_str(), "Error: Unable to load shader, pContext or pgleseExt is Null.\n");
        EXPECT_EQ(object, 77u);

        EXPECT_EQ(MOXTShaderLoadBinaryFromMemory("x", 1, c_vertex, c_binaryFormat, &object, &error, context),
                  1u);
        EXPECT_STREQ(error.c_str(), "Error: Unable to load shader as pContext or pgleseExt is Null.\n");

        EXPECT_EQ(
            MOXTShaderLoadFromFile("a.bin", "a.vsh", c_vertex, c_binaryFormat, &object, &error, context), 1u);
        EXPECT_STREQ(error.c_str(), "Error: Unable to load shader as pContext or pgleseExt is Null.\n");

        EXPECT_EQ(MOXTCreateProgram(&object, 1, 2, nullptr, 0, &error, context), 1u);
        EXPECT_STREQ(error.c_str(), "Error: Unable to load shader, pContext or pgleseExt is Null.\n");
        EXPECT_EQ(object, 77u);
    }
    EXPECT_TRUE(fakegl::state().calls.empty());
    // The file loader must reject the context before touching the file system, so not even a
    // failed open is recorded.
    EXPECT_TRUE(s_opened.empty());
}

// Each define becomes its own "#define ...\n" line in list order, so "SECOND 2" turns into
// "#define SECOND 2\n". An empty list leaves the source unchanged.
TEST_F(ShaderLoaders, DefinesPrecedeTheWholeSourceIncludingVersion)
{
    struct Case
    {
        const char* source;
        std::vector<const char*> defines;
        std::string compiled;
    } cases[] = {
        {"void main(){}", {"FIRST", "SECOND 2"}, "#define FIRST\n#define SECOND 2\nvoid main(){}"},
        {"#version 120\nvoid main(){}\n", {"X"}, "#define X\n#version 120\nvoid main(){}\n"},
        {"void main(){}", {}, "void main(){}"},
    };
    for (const Case& c : cases)
    {
        // The call log is compared as a whole, so entries from the previous case must be dropped
        // first.
        fakegl::reset();
        unsigned object = 0;
        CMOXTString error("untouched");
        ASSERT_EQ(MOXTShaderLoadSourceFromMemory(c.source, c_fragment, &object, &error, &m_context,
                                                 c.defines.data(), static_cast<unsigned>(c.defines.size())),
                  0u);
        EXPECT_EQ(fakegl::state().sources[object], c.compiled);
        EXPECT_STREQ(error.c_str(), "untouched");
        // Defines and source reach GL joined as a single string with null lengths, which means GL
        // reads up to the terminating NUL. The status query must come after the compile.
        const std::vector<std::string> expected = {
            Call("CreateShaderObject", c_fragment, object), Call("ShaderSource", object, 1, "null"),
            Call("CompileShader", object), Call("GetObjectParameteriv", object, 0x8B81)};
        EXPECT_EQ(fakegl::state().calls, expected);
    }
}

TEST_F(ShaderLoaders, CompileFailureReportsTheDriverLogAndKeepsTheObject)
{
    fakegl::state().failingShaderTypes = {c_vertex};
    // An empty driver log still yields the fixed prefix and newline, so a failure never leaves the
    // error text blank.
    for (const std::string log : {"0:3(1): error: syntax error", ""})
    {
        fakegl::state().compileLog = log;
        fakegl::state().deleted.clear();
        unsigned object = 0;
        CMOXTString error;
        EXPECT_EQ(MOXTShaderLoadSourceFromMemory("oops", c_vertex, &object, &error, &m_context), 1u);
        EXPECT_EQ(std::string(error.c_str()), "Failed to compile shader: " + log + "\n");
        // The failed object is handed to the caller undeleted, so the caller is the one who has to
        // delete it.
        EXPECT_NE(object, 0u);
        EXPECT_TRUE(fakegl::state().deleted.empty());
    }
}

TEST_F(ShaderLoaders, BinaryShadersAreUnsupportedWithoutABinaryEntry)
{
    unsigned object = 5;
    CMOXTString error;
    EXPECT_EQ(
        MOXTShaderLoadBinaryFromMemory("blob", 4, c_vertex, c_binaryFormat, &object, &error, &m_context), 1u);
    EXPECT_STREQ(error.c_str(), "Error: Unable to load binary shader as they are unsupported.\n");
    EXPECT_EQ(object, 5u);
    EXPECT_TRUE(fakegl::state().calls.empty());
}

TEST_F(ShaderLoaders, BinaryEntryResultFollowsTheGLError)
{
    fakegl::EnableShaderBinary(m_table);
    unsigned object = 0;
    CMOXTString error("untouched");
    EXPECT_EQ(
        MOXTShaderLoadBinaryFromMemory("blob", 4, c_fragment, c_binaryFormat, &object, &error, &m_context),
        0u);
    EXPECT_STREQ(error.c_str(), "untouched");
    EXPECT_EQ(fakegl::state().calls.back(), Call("ShaderBinary", 1, object, c_binaryFormat, 4));

    // The same call now fails only because the fake reports an error: the loader judges a binary
    // by the GL error state.
    fakegl::state().error = GL_INVALID_ENUM;
    EXPECT_EQ(
        MOXTShaderLoadBinaryFromMemory("blob", 4, c_fragment, c_binaryFormat, &object, &error, &m_context),
        1u);
    EXPECT_STREQ(error.c_str(), "Failed to load binary shader\n");
}

TEST_F(ShaderLoaders, FileLoadFallsBackToSourceAndKeepsTheBinaryMessage)
{
    Register("loaders_fallback.vsh", "void main(){}");
    unsigned object = 0;
    CMOXTString error("old text");
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_missing.bin", "loaders_fallback.vsh", c_vertex, c_binaryFormat,
                                     &object, &error, &m_context),
              0u);
    // The load succeeded, yet the text is not empty: it keeps the reason the binary was skipped.
    // Callers must test the return code, not the error string. "old text" is gone because the file
    // loader clears the string first, unlike the in-memory loader, which leaves it alone on
    // success.
    EXPECT_STREQ(error.c_str(), "Failed to open shader loaders_missing.bin\n");
    EXPECT_EQ(fakegl::state().sources[object], "void main(){}");
}

TEST_F(ShaderLoaders, FileLoadWithFormatZeroNeverOpensTheBinary)
{
    Register("loaders_nobinary.vsh", "void main(){}");
    unsigned object = 0;
    CMOXTString error("old text");
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_nobinary.bin", "loaders_nobinary.vsh", c_vertex, 0, &object,
                                     &error, &m_context),
              0u);
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_EQ(s_opened, std::vector<std::string>{"loaders_nobinary.vsh"});
}

TEST_F(ShaderLoaders, FileBytesCompileWithOrWithoutATerminatingNul)
{
    Register("loaders_plain.fsh", "void main(){}");
    // The size 23 is 13 characters of source, the embedded NUL, 8 for "trailing" and the literal's
    // own terminator. Compilation must stop at the first NUL, so "trailing" is dropped. The plain
    // file has no NUL within its registered size and must still compile as exactly its 13
    // characters.
    Register("loaders_nul.fsh", std::string("void main(){}\0trailing", 23));
    Register("loaders_endnul.fsh", std::string("void main(){ }\0", 15));
    struct Case
    {
        const char* file;
        const char* compiled;
    } cases[] = {{"loaders_plain.fsh", "void main(){}"},
                 {"loaders_nul.fsh", "void main(){}"},
                 {"loaders_endnul.fsh", "void main(){ }"}};
    for (const Case& c : cases)
    {
        unsigned object = 0;
        CMOXTString error;
        ASSERT_EQ(MOXTShaderLoadFromFile(nullptr, c.file, c_fragment, 0, &object, &error, &m_context), 0u)
            << c.file;
        EXPECT_EQ(fakegl::state().sources[object], c.compiled);
    }
}

TEST_F(ShaderLoaders, FileLoadWithoutSourceFails)
{
    unsigned object = 0;
    CMOXTString error;
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_none.bin", "loaders_none.vsh", c_vertex, c_binaryFormat,
                                     &object, &error, &m_context),
              1u);
    // Failures to open accumulate, binary first and then source, and no shader object is created
    // when there is nothing to compile.
    EXPECT_STREQ(error.c_str(),
                 "Failed to open shader loaders_none.bin\nFailed to open shader loaders_none.vsh\n");
    EXPECT_EQ(fakegl::Find("CreateShaderObject"), -1);
}

TEST_F(ShaderLoaders, FileCompileFailureReplacesTheBinaryMessage)
{
    Register("loaders_broken.vsh", "oops");
    fakegl::state().failingShaderTypes = {c_vertex};
    fakegl::state().compileLog = "bad";
    unsigned object = 0;
    CMOXTString error;
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_nobin.bin", "loaders_broken.vsh", c_vertex, c_binaryFormat,
                                     &object, &error, &m_context),
              1u);
    // Unlike a failed open, a compile error overwrites the earlier text, so the note about
    // loaders_nobin.bin is lost.
    EXPECT_STREQ(error.c_str(), "Failed to compile shader: bad\n");
}

// A binary the GL refuses must not leave its shader object behind when the
// source takes over.
TEST_F(ShaderLoaders, RefusedBinaryObjectIsDeletedBeforeTheSourceFallback)
{
    Register("loaders_refused.bin", "blob");
    Register("loaders_refused.vsh", "void main(){}");
    fakegl::EnableShaderBinary(m_table);
    fakegl::state().error = GL_INVALID_VALUE;
    unsigned object = 0;
    CMOXTString error;
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_refused.bin", "loaders_refused.vsh", c_vertex, c_binaryFormat,
                                     &object, &error, &m_context),
              0u);
    // A refused binary adds two lines, the loader's own message and then the open message, even
    // though the file itself was found.
    EXPECT_STREQ(error.c_str(), "Failed to load binary shader\nFailed to open shader loaders_refused.bin\n");
    ASSERT_EQ(fakegl::state().deleted.size(), 1u);
    const unsigned binaryObject = fakegl::state().deleted[0];
    // The source gets a fresh object, and the caller's output must name that one, not the deleted
    // one.
    EXPECT_NE(binaryObject, object);
    EXPECT_EQ(fakegl::state().sources[object], "void main(){}");
}

TEST_F(ShaderLoaders, AcceptedBinarySkipsTheSource)
{
    // No loaders_good.vsh is registered, so falling through to the source would make the load fail
    // instead of passing unnoticed.
    Register("loaders_good.bin", "blob");
    fakegl::EnableShaderBinary(m_table);
    unsigned object = 0;
    CMOXTString error("old");
    EXPECT_EQ(MOXTShaderLoadFromFile("loaders_good.bin", "loaders_good.vsh", c_vertex, c_binaryFormat,
                                     &object, &error, &m_context),
              0u);
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_EQ(fakegl::state().calls.back(), Call("ShaderBinary", 1, object, c_binaryFormat, 4));
    EXPECT_EQ(s_opened, std::vector<std::string>{"loaders_good.bin"});
}

TEST_F(ShaderLoaders, ProgramBindsAttributesBeforeTheLinkAndBecomesCurrent)
{
    const char* attributes[] = {"inVertex", "inNormal"};
    unsigned program = 0;
    CMOXTString error("untouched");
    ASSERT_EQ(MOXTCreateProgram(&program, 10, 20, attributes, 2, &error, &m_context), 0u);
    EXPECT_STREQ(error.c_str(), "untouched");
    // Attribute locations follow array positions, so "inVertex" gets 0 and "inNormal" gets 1. GL
    // applies such bindings only at link time, so they must precede LinkProgram. The second shader
    // argument, 20, is attached before the first, 10.
    const std::vector<std::string> expected = {Call("CreateProgramObject", program),
                                               Call("AttachObject", program, 20),
                                               Call("AttachObject", program, 10),
                                               Call("BindAttribLocation", program, 0, "inVertex"),
                                               Call("BindAttribLocation", program, 1, "inNormal"),
                                               Call("LinkProgram", program),
                                               Call("GetObjectParameteriv", program, 0x8B82),
                                               Call("UseProgramObject", program)};
    EXPECT_EQ(fakegl::state().calls, expected);
}

TEST_F(ShaderLoaders, ProgramWithoutAttributesBindsNothing)
{
    const char* attributes[] = {"inVertex"};
    // The count alone decides, even though the array holds a valid name: a negative count behaves
    // like zero.
    for (int count : {0, -3})
    {
        fakegl::reset();
        unsigned program = 0;
        CMOXTString error;
        ASSERT_EQ(MOXTCreateProgram(&program, 10, 20, attributes, count, &error, &m_context), 0u);
        EXPECT_EQ(fakegl::Find("BindAttribLocation"), -1);
    }
}

TEST_F(ShaderLoaders, LinkFailureKeepsTheProgramAndDoesNotUseIt)
{
    fakegl::state().linkSucceeds = false;
    fakegl::state().linkLog = "error: vertex shader lacks main";
    unsigned program = 0;
    CMOXTString error;
    EXPECT_EQ(MOXTCreateProgram(&program, 10, 20, nullptr, 0, &error, &m_context), 1u);
    EXPECT_STREQ(error.c_str(), "Failed to link: error: vertex shader lacks main\n");
    // As with a failed compile, the program stays alive and is returned to the caller, who must
    // delete it. It is not made current.
    EXPECT_NE(program, 0u);
    EXPECT_EQ(fakegl::Find("UseProgramObject"), -1);
    EXPECT_TRUE(fakegl::state().deleted.empty());
}
