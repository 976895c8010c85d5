// Headless: the GL library's glGetString is replaced by the recording fake, so the
// extension string is whatever a test sets.
#include "support/FakeGL.h"

#include "toolkit_gl/MOXTglExt.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
// The table's entries lie in front of `loaded` and are pointer-sized, so the flag's byte offset
// divided by the pointer size is their number. A field of another size placed before `loaded`
// would break this.
const size_t c_numEntries = offsetof(CMOXTglExt, loaded) / sizeof(void*);

// Copies the entries as untyped pointers, so functions of different signatures can be counted and
// compared by index.
std::vector<void*> Entries(const CMOXTglExt& t)
{
    std::vector<void*> out(c_numEntries);
    std::memcpy(out.data(), &t, c_numEntries * sizeof(void*));
    return out;
}

// Counts the non-null entries, leaving out the two reserved entries that loading
// never touches (they keep whatever the owner left there).
size_t CountSet(const CMOXTglExt& t)
{
    // Byte offsets become indices into Entries: with 8-byte pointers an offset of 16 is entry 2.
    const size_t untouched[] = {offsetof(CMOXTglExt, reserved2) / sizeof(void*),
                                offsetof(CMOXTglExt, reserved3) / sizeof(void*)};
    const std::vector<void*> entries = Entries(t);
    size_t n = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (i != untouched[0] && i != untouched[1])
            n += entries[i] != nullptr;
    return n;
}

// A table full of garbage, as an embedding owner may leave it, with the loaded flag
// cleared as owners must.
CMOXTglExt Garbage()
{
    CMOXTglExt t;
    // With a fill that is not zero, an entry the loader forgets to clear counts as set and upsets
    // the expected totals.
    std::memset(static_cast<void*>(&t), 0xAB, sizeof t);
    t.loaded = false;
    return t;
}

// The order matters: reset would drop the extension string if it came later, and the load reads
// the string. The State keeps the pointer, not a copy, so the text must outlive any later query.
// The fake is left as it is, so a test can go on to change the string and load again.
CMOXTglExt LoadWith(const char* extensions)
{
    fakegl::reset();
    fakegl::state().extensions = extensions;
    CMOXTglExt t = Garbage();
    t.LoadExtensions();
    return t;
}

// Brings function pointers of unlike types to one type, so that EXPECT_EQ can compare a table
// entry with a library function.
template <typename F> void* Address(F f)
{
    return reinterpret_cast<void*>(f);
}

// Lists both framebuffer extensions, which fill the same entries, so that a test can see which of
// them wins.
const char c_allExtensions[] =
    "GL_ARB_multitexture GL_EXT_stencil_two_side GL_ARB_framebuffer_object GL_EXT_framebuffer_object "
    "GL_EXT_blend_equation_separate GL_EXT_blend_func_separate GL_ARB_texture_compression "
    "GL_ARB_vertex_program GL_ARB_vertex_buffer_object GL_ARB_shader_objects GL_ARB_vertex_shader "
    "GL_ARB_occlusion_query";

// Entries left out of the count or always null: 2 + 1 + 1 + 18 reserved, and the
// shader-binary entry.
const size_t c_neverSet = 23;
// Entries always filled: the separate-stencil group, fragment-data location, draw buffers.
const size_t c_alwaysSet = 5;
} // namespace

// A name counts only when it stands between spaces or the ends of the list. "GL_ARB_vertex" is the
// start of a listed name and "program" the end of one, so a plain substring search would wrongly
// accept both.
TEST(ExtensionSupported, WholeWordsOnly)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool supported;
    } cases[] = {
        {"GL_ARB_vertex_program GL_ARB_shader_objects", "GL_ARB_vertex", false},
        {"GL_ARB_vertex_program GL_ARB_shader_objects", "GL_ARB_shader_objects", true},
        {"GL_ARB_vertex_program GL_ARB_shader_objects", "GL_ARB_vertex_program", true},
        {"GL_ARB_vertex_program GL_ARB_shader_objects", "GL_ARB_shader", false},
        {"GL_ARB_vertex_program GL_ARB_shader_objects", "program", false},
        // Only the tail of a longer name: not listed; a later whole listing still counts.
        {"GL_NV_ARB_foo", "GL_ARB_foo", false},
        {"GL_NV_ARB_foo GL_X GL_ARB_foo", "GL_ARB_foo", true},
        {"GL_ARB_foo_bar GL_ARB_foo", "GL_ARB_foo", true},
        // A second copy glued right behind a partial match is not a listing of its own.
        {"XGL_fooGL_foo", "GL_foo", false},
        {"GL_fooGL_foo", "GL_foo", false},
        {"", "GL_foo", false},
        {"GL_foo", "GL_foo", true},
    };
    for (const Case& c : cases)
    {
        // Puts the query counter back to 0, so the 1 expected below means that this one question
        // read the string exactly once.
        fakegl::reset();
        fakegl::state().extensions = c.list;
        EXPECT_EQ(CMOXTglExt::IsGLExtensionSupported(c.name), c.supported) << c.list << " / " << c.name;
        EXPECT_EQ(fakegl::state().getStringCalls, 1);
    }
}

TEST(ExtensionSupported, EmptyOrSpacedNamesNeverAskTheGL)
{
    fakegl::reset();
    fakegl::state().extensions = "GL_ARB_vertex_program GL_ARB_shader_objects";
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported(""));
    // This text occurs in the list character for character, so it is the space in the name that
    // must cause the refusal.
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_ARB_vertex_program GL_ARB_shader_objects"));
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported(" GL_ARB_shader_objects"));
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported(nullptr));
    // The refusals come before the GL is asked, so these names can be tested even without a
    // current context.
    EXPECT_EQ(fakegl::state().getStringCalls, 0);
}

// The answer is not cached: the same name changes from supported to unsupported as soon as the
// string does.
TEST(ExtensionSupported, ReadsTheStringOnEveryCall)
{
    fakegl::reset();
    fakegl::state().extensions = "GL_A";
    EXPECT_TRUE(CMOXTglExt::IsGLExtensionSupported("GL_A"));
    fakegl::state().extensions = "GL_B";
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_A"));
    EXPECT_EQ(fakegl::state().getStringCalls, 2);
}

TEST(ExtensionSupported, NoExtensionStringSupportsNothingAndLoadingSaysSo)
{
    fakegl::reset();
    fakegl::state().extensions = nullptr;
    EXPECT_FALSE(CMOXTglExt::IsGLExtensionSupported("GL_A"));

    // Capture starts after the direct question above, so the text holds what the load alone
    // prints. It is one line, although the load has many extensions to ask about.
    testing::internal::CaptureStderr();
    CMOXTglExt t = LoadWith(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "glGetString(GL_EXTENSIONS) returned NULL pointer: no extension is used.\n");
    // Without a string the load still counts as done, and the five unconditional entries are
    // filled.
    EXPECT_TRUE(t.loaded);
    EXPECT_EQ(CountSet(t), c_alwaysSet);
}

TEST(LoadExtensions, EmptyStringSetsOnlyTheUnconditionalGroup)
{
    // The table starts out full of garbage, so the count of 5 also means that the load cleared the
    // entries of each unsupported extension.
    CMOXTglExt t = LoadWith("");
    EXPECT_TRUE(t.loaded);
    EXPECT_EQ(CountSet(t), c_alwaysSet);
    EXPECT_EQ(Address(t.glStencilOpSeparate), Address(&::glStencilOpSeparate));
    EXPECT_EQ(Address(t.glStencilFuncSeparate), Address(&::glStencilFuncSeparate));
    EXPECT_EQ(Address(t.glStencilMaskSeparate), Address(&::glStencilMaskSeparate));
    EXPECT_EQ(Address(t.glBindFragDataLocationEXT), Address(&::glBindFragDataLocationEXT));
    EXPECT_EQ(Address(t.glDrawBuffers), Address(&::glDrawBuffers));
}

TEST(LoadExtensions, EveryExtensionFillsAllButTheReservedAndBinaryEntries)
{
    CMOXTglExt t = LoadWith(c_allExtensions);
    // The 23 entries subtracted include the two CountSet skips; the checks below confirm that the
    // other reserved ones and the binary entry are null.
    EXPECT_EQ(CountSet(t), c_numEntries - c_neverSet);
    EXPECT_EQ(t.glShaderBinary, nullptr);
    EXPECT_EQ(t.reserved0, nullptr);
    EXPECT_EQ(t.reserved1, nullptr);
    for (void* r : t.reserved4)
        EXPECT_EQ(r, nullptr);
    EXPECT_EQ(Address(t.glCreateShaderObjectARB), Address(&::glCreateShaderObjectARB));
    EXPECT_EQ(Address(t.glGetAttribLocationARB), Address(&::glGetAttribLocationARB));
    EXPECT_EQ(Address(t.glBindAttribLocationARB), Address(&::glBindAttribLocationARB));
    EXPECT_EQ(Address(t.glVertexAttrib4NuivARB), Address(&::glVertexAttrib4NuivARB));
    EXPECT_EQ(Address(t.glGetQueryObjectuivARB), Address(&::glGetQueryObjectuivARB));
    // With the ARB extension the core-named framebuffer functions are used.
    EXPECT_EQ(Address(t.glBindFramebufferEXT), Address(&::glBindFramebuffer));
    EXPECT_EQ(Address(t.glGenerateMipmapEXT), Address(&::glGenerateMipmap));
}

// Each extension alone fills exactly its group (plus the unconditional five).
TEST(LoadExtensions, EachExtensionFillsItsGroup)
{
    struct Case
    {
        const char* extension;
        size_t count;
        // Lambdas without captures convert to plain function pointers. They read the first and the
        // last entry of the group, so a group filled only in part shows at either end.
        void* (*first)(const CMOXTglExt&);
        void* (*last)(const CMOXTglExt&);
    } cases[] = {
        {"GL_ARB_multitexture", 2, [](const CMOXTglExt& t) { return Address(t.glActiveTextureARB); },
         [](const CMOXTglExt& t) { return Address(t.glClientActiveTextureARB); }},
        {"GL_EXT_stencil_two_side", 1, [](const CMOXTglExt& t) { return Address(t.glActiveStencilFaceEXT); },
         [](const CMOXTglExt& t) { return Address(t.glActiveStencilFaceEXT); }},
        {"GL_ARB_framebuffer_object", 17, [](const CMOXTglExt& t) { return Address(t.glIsRenderbufferEXT); },
         [](const CMOXTglExt& t) { return Address(t.glGenerateMipmapEXT); }},
        {"GL_EXT_framebuffer_object", 17, [](const CMOXTglExt& t) { return Address(t.glIsRenderbufferEXT); },
         [](const CMOXTglExt& t) { return Address(t.glGenerateMipmapEXT); }},
        {"GL_EXT_blend_equation_separate", 2,
         [](const CMOXTglExt& t) { return Address(t.glBlendEquationEXT); },
         [](const CMOXTglExt& t) { return Address(t.glBlendEquationSeparateEXT); }},
        {"GL_EXT_blend_func_separate", 1,
         [](const CMOXTglExt& t) { return Address(t.glBlendFuncSeparateEXT); },
         [](const CMOXTglExt& t) { return Address(t.glBlendFuncSeparateEXT); }},
        {"GL_ARB_texture_compression", 1,
         [](const CMOXTglExt& t) { return Address(t.glCompressedTexImage2DARB); },
         [](const CMOXTglExt& t) { return Address(t.glCompressedTexImage2DARB); }},
        {"GL_ARB_vertex_program", 63, [](const CMOXTglExt& t) { return Address(t.glVertexAttrib1sARB); },
         [](const CMOXTglExt& t) { return Address(t.glBindAttribLocationARB); }},
        {"GL_ARB_vertex_buffer_object", 11, [](const CMOXTglExt& t) { return Address(t.glBindBufferARB); },
         [](const CMOXTglExt& t) { return Address(t.glGetBufferPointervARB); }},
        {"GL_ARB_shader_objects", 40, [](const CMOXTglExt& t) { return Address(t.glDeleteObjectARB); },
         [](const CMOXTglExt& t) { return Address(t.glGetActiveAttribARB); }},
        {"GL_ARB_vertex_shader", 1, [](const CMOXTglExt& t) { return Address(t.glGetAttribLocationARB); },
         [](const CMOXTglExt& t) { return Address(t.glGetAttribLocationARB); }},
        {"GL_ARB_occlusion_query", 8, [](const CMOXTglExt& t) { return Address(t.glGenQueriesARB); },
         [](const CMOXTglExt& t) { return Address(t.glGetQueryObjectuivARB); }},
    };
    // Each round loads a new garbage table, so groups cannot add up. GL_ARB_multitexture, for
    // example, must give 2 + 5 = 7 entries.
    for (const Case& c : cases)
    {
        CMOXTglExt t = LoadWith(c.extension);
        EXPECT_EQ(CountSet(t), c.count + c_alwaysSet) << c.extension;
        EXPECT_NE(c.first(t), nullptr) << c.extension;
        EXPECT_NE(c.last(t), nullptr) << c.extension;
    }
}

// The same entries hold the core-named functions when the ARB extension is listed; with the EXT
// one alone they must hold the EXT-named functions.
TEST(LoadExtensions, ExtFramebufferGetsTheExtNamedFunctions)
{
    CMOXTglExt t = LoadWith("GL_EXT_framebuffer_object");
    EXPECT_EQ(Address(t.glBindFramebufferEXT), Address(&::glBindFramebufferEXT));
    EXPECT_EQ(Address(t.glGenFramebuffersEXT), Address(&::glGenFramebuffersEXT));
    EXPECT_EQ(Address(t.glCheckFramebufferStatusEXT), Address(&::glCheckFramebufferStatusEXT));
    EXPECT_EQ(Address(t.glGetFramebufferAttachmentParameterivEXT),
              Address(&::glGetFramebufferAttachmentParameterivEXT));
    EXPECT_EQ(Address(t.glGenerateMipmapEXT), Address(&::glGenerateMipmapEXT));
}

// Attribute binding and attribute pointers belong to the GL_ARB_vertex_program group, so a caller
// must check glBindAttribLocationARB for null even when shader objects are supported.
TEST(LoadExtensions, ShaderObjectsWithoutVertexProgramHaveNoAttribBinding)
{
    CMOXTglExt t = LoadWith("GL_ARB_shader_objects GL_ARB_vertex_shader");
    EXPECT_EQ(t.glBindAttribLocationARB, nullptr);
    EXPECT_EQ(t.glVertexAttribPointerARB, nullptr);
    EXPECT_EQ(Address(t.glGetActiveAttribARB), Address(&::glGetActiveAttribARB));
    EXPECT_EQ(Address(t.glCreateShaderObjectARB), Address(&::glCreateShaderObjectARB));
    EXPECT_EQ(Address(t.glGetAttribLocationARB), Address(&::glGetAttribLocationARB));
}

TEST(LoadExtensions, SecondLoadChangesNothingUntilTheFlagIsCleared)
{
    CMOXTglExt t = LoadWith(c_allExtensions);
    const std::vector<void*> first = Entries(t);

    // With an empty string a second load that really ran would clear most entries, so unchanged
    // entries and a query count of 0 show that the flag ended it at once.
    fakegl::state().extensions = "";
    fakegl::state().getStringCalls = 0;
    t.LoadExtensions();
    EXPECT_EQ(Entries(t), first);
    EXPECT_EQ(fakegl::state().getStringCalls, 0);

    // Clearing the flag makes the load run in full: it drops the entries of extensions no longer
    // listed and goes down to the unconditional five.
    t.loaded = false;
    t.LoadExtensions();
    EXPECT_EQ(CountSet(t), c_alwaysSet);
}
