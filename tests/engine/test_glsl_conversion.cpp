/*
 * Pins down the text conversions that turn OpenGL ES shader source into desktop GLSL. Stripping
 * modifiers and blanking comments overwrite text with spaces, so length and line breaks stay as
 * they were, while rewriting the version line may lengthen the text. The two converters return a
 * new C string that the caller frees; the comment and lower-case helpers work in place on a
 * writable buffer. The larger checks are tables of input and exact output, run through small
 * wrappers that free the result.
 */
#include "engine/GLSLES2GLSL.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

struct SFree
{
    // free has to match the allocation made inside the converters. unique_ptr does not call this
    // for a null result.
    void operator()(char* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, SFree>;

std::string Stripped(const std::string& source)
{
    CText out(RemoveOGLESModifiersForOGL(source.c_str()));
    // The text is copied before out frees it. A null result becomes a visible marker, since
    // building a std::string from a null pointer is undefined.
    return out ? std::string(out.get()) : std::string("<null>");
}

std::string Versioned(const std::string& source)
{
    CText out(ConvertOGLESVersionForOGL(source.c_str()));
    return out ? std::string(out.get()) : std::string("<null>");
}

struct SCase
{
    const char* what;
    const char* in;
    const char* out;
};

} // namespace

TEST(GLSLModifiers, TableOfCases)
{
    // Removed text leaves one blank per character: the 24 characters of "precision mediump float;"
    // become 24 spaces. Carriage returns and newlines inside a removed statement are kept.
    const SCase cases[] = {
        {"precision for float disappears with its semicolon", "precision mediump float;\nvoid main(){}",
         "                        \nvoid main(){}"},
        {"precision for int, semicolon on the next line", "precision lowp int\n ;x", "                  \n  x"},
        {"precision across lines keeps the line breaks", "precision\nmediump\r\nfloat\n;\nx",
         "         \n       \r\n     \n \nx"},
        {"invariant redeclaration across lines keeps the line breaks", "invariant\ngl_Position\n;x",
         "         \n           \n x"},
        {"precision for sampler2D stays whole", "precision highp sampler2D;", "precision highp sampler2D;"},
        {"a qualifier in a declaration becomes spaces", "uniform lowp vec4 c;", "uniform      vec4 c;"},
        {"qualifier directly after a parenthesis", "float f(mediump float x);", "float f(        float x);"},
        {"qualifier glued to a comma stays", "float f(float a,mediump float x);",
         "float f(float a,mediump float x);"},
        {"qualifier in a line comment goes with the comment text", "// highp here\nx",
         "//           \nx"},
        {"carriage returns in a line comment stay", "// a\rb\r\nx", "//  \r \r\nx"},
        {"block comment keeps its delimiters", "a /* mediump\n b */ c", "a /*        \n   */ c"},
        {"unclosed block comment is blanked to the end", "a /* lowp", "a /*     "},
        {"lone slash and star stay", "a = b / c * d;", "a = b / c * d;"},
        {"invariant varying keeps its declaration", "invariant varying vec4 v;",
         "          varying vec4 v;"},
        {"invariant redeclaration disappears", "invariant gl_Position;\nx", "                      \nx"},
        {"invariant before a qualifier keeps the declaration", "invariant highp vec4 v;",
         "                vec4 v;"},
        {"invariant without a semicolon keeps what follows", "invariant gl_Position", "          gl_Position"},
        {"qualifier names inside identifiers stay", "highpValue = lowp_1 + xmediump;",
         "highpValue = lowp_1 + xmediump;"},
        {"case matters", "uniform LOWP vec4 c;", "uniform LOWP vec4 c;"},
        {"carriage returns separate tokens", "uniform\rhighp\rvec4 c;\r\n", "uniform\r     \rvec4 c;\r\n"},
        {"precision at the end of the text", "precision", "precision"},
        {"precision with a qualifier and nothing after it", "x precision lowp", "x precision     "},
        {"precision followed by something else", "precision foo float;", "precision foo float;"},
        {"empty text", "", ""},
    };
    for (const SCase& c : cases)
    {
        const std::string out = Stripped(c.in);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(out.size(), std::string(c.in).size()) << c.what;
    }
}

TEST(GLSLModifiers, LongIdentifiersAreNeitherCutNorOverflowed)
{
    const std::string longName(5000, 'a');
    const std::string source = "uniform highp vec4 " + longName + ";\nprecision mediump float;\n" + longName +
                               "highp lowp " + std::string(2000, 'q') + "\ninvariant " + longName + ";";
    // The highp glued to the second longName is part of one 5005-character identifier and stays,
    // while the separate lowp turns into four blanks. At the end, invariant and the blank after it
    // give 10 spaces, and the name with its semicolon 5001 more.
    const std::string expected = "uniform       vec4 " + longName + ";\n                        \n" + longName +
                                 "highp      " + std::string(2000, 'q') + "\n          " +
                                 std::string(longName.size() + 1, ' ');
    EXPECT_EQ(Stripped(source), expected);
}

TEST(GLSLModifiers, NullSource)
{
    EXPECT_EQ(RemoveOGLESModifiersForOGL(nullptr), nullptr);
    EXPECT_EQ(ConvertOGLESVersionForOGL(nullptr), nullptr);
}

TEST(GLSLVersion, TableOfCases)
{
    // The value is looked up as a whole, up to two words: 300 es has an entry, 300 alone has none.
    // From 300 es to 330 core the text grows by two characters, so equal length is not checked
    // here.
    const SCase cases[] = {
        {"300 es becomes 330 core and the rest moves right", "#version 300 es\nvoid main(){}\n",
         "#version 330 core\nvoid main(){}\n"},
        {"100 becomes 120", "#version 100\nx", "#version 120\nx"},
        {"value at the end of the text", "#version 300 es", "#version 330 core"},
        {"directive word in capitals", "  # VERSION\t300 es\nx", "  # VERSION\t330 core\nx"},
        {"300 alone stays", "#version 300\nx", "#version 300\nx"},
        {"300 es with a carriage return stays", "#version 300 es\r\nx", "#version 300 es\r\nx"},
        {"blanks after a lone value are filled", "#version 100   \nx", "#version 120   \nx"},
        {"words after the value stay", "#version 300 es extra\nx", "#version 330 core extra\nx"},
        {"a value with a third word counts two words", "#version 100 es 2\nx", "#version 100 es 2\nx"},
        {"no version line", "void main(){}\n", "void main(){}\n"},
        {"other value", "#version 450\n", "#version 450\n"},
        {"only the first version line counts", "#version 110\n#version 300 es\n",
         "#version 110\n#version 300 es\n"},
        {"a later line is found", "\n\n// c\n#version 300 es\n", "\n\n// c\n#version 330 core\n"},
        {"not a directive", "version 300 es\n", "version 300 es\n"},
        {"short text after the hash", "#ver", "#ver"},
        {"empty text", "", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Versioned(c.in), c.out) << c.what;
}

TEST(GLSLVersion, LookupAndSourceVersion)
{
    EXPECT_STREQ(ConvertGLSLESToGLSLVersion("100"), "120");
    EXPECT_STREQ(ConvertGLSLESToGLSLVersion("300 es"), "330 core");
    // The lookup is exact: even one trailing blank gives null, so a caller must trim the value
    // first.
    EXPECT_EQ(ConvertGLSLESToGLSLVersion("300 es "), nullptr);
    EXPECT_EQ(ConvertGLSLESToGLSLVersion("300"), nullptr);
    EXPECT_EQ(ConvertGLSLESToGLSLVersion(nullptr), nullptr);

    EXPECT_EQ(GLSLES2GLSL_SourceVersion("#version 300 es\nx"), 300);
    EXPECT_EQ(GLSLES2GLSL_SourceVersion("x\n\t#  Version 100"), 100);
    EXPECT_EQ(GLSLES2GLSL_SourceVersion("void main(){}"), -1);
    EXPECT_EQ(GLSLES2GLSL_SourceVersion(nullptr), -1);
    // A version line without a number is passed over.
    EXPECT_EQ(GLSLES2GLSL_SourceVersion("#version es\n#version 120\n"), 120);
    // Read as decimal; an octal reading of 0300 would give 192. The 300 sevens below do not fit an
    // int and are clamped to INT_MAX.
    EXPECT_EQ(GLSLES2GLSL_SourceVersion("#version 0300"), 300);
    EXPECT_EQ(GLSLES2GLSL_SourceVersion(("#version " + std::string(300, '7')).c_str()), INT_MAX);
}

TEST(GLSLTextHelpers, BlankCommentsBothModes)
{
    std::string keep = "a // x\nb /* y */ c /*/ z */";
    // &keep[0] gives a writable buffer with a terminating zero, which editing in place requires; a
    // string literal would not do.
    EXPECT_FALSE(BlankComments(&keep[0], false));
    EXPECT_EQ(keep, "a //  \nb /*   */ c /*    */");

    // With true, the delimiters of block comments are blanked as well, but the two slashes of a
    // line comment stay. Between b and c, the 7 characters of the block comment and the blanks
    // around it make 9 spaces.
    std::string all = "a // x\nb /* y */ c /*/ d";
    EXPECT_FALSE(BlankComments(&all[0], true));
    EXPECT_EQ(all, "a //  \nb         c     d");

    std::string open = "x /* never closed";
    BlankComments(&open[0], true);
    EXPECT_EQ(open, "x                ");
    EXPECT_FALSE(BlankComments(nullptr, true));
}

TEST(GLSLTextHelpers, SkipWhitespaceAndToLower)
{
    EXPECT_STREQ(GLSLES2GLSL_SkipWhitespace(" \t x "), "x ");
    // A line break is not skipped, so a caller stays on its own line.
    EXPECT_STREQ(GLSLES2GLSL_SkipWhitespace("\nx"), "\nx");
    EXPECT_EQ(GLSLES2GLSL_SkipWhitespace(static_cast<const char*>(nullptr)), nullptr);

    // @ and [ are the ASCII neighbours of A and Z, so a range that is off by one would show. The
    // byte C4 lies outside ASCII and must stay as it is.
    char text[] = "AbZ[@]\xC4z";
    EXPECT_EQ(ToLower(text), text);
    EXPECT_STREQ(text, "abz[@]\xC4z");
    EXPECT_EQ(ToLower(nullptr), nullptr);
}
