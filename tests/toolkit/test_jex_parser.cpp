/*
 * Checks how CMOXTJEXParser turns JEX text into effect, shader and texture records, and which
 * message it gives when the text is wrong. Texts are built by joining two shared fragments, a pair
 * of shaders and one effect that names them, with sections special to a test. Parse from the
 * support header runs a text and hands back the return code together with the error text; code 0
 * means success and 1 failure. Expected messages contain line numbers, so the line counts of the
 * shared fragments are part of the expectations. The last tests call the static text helpers and
 * the free string functions directly, without a parser object.
 */
#include "test_jex_support.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTJEXStringUtils.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace jextest;

namespace
{

const std::string c_shaders = "[VERTEXSHADER]\n"
                              "NAME vs\n"
                              "[GLSL_CODE]\n"
                              "void main() {}\n"
                              "[/GLSL_CODE]\n"
                              "[/VERTEXSHADER]\n"
                              "[FRAGMENTSHADER]\n"
                              "NAME fs\n"
                              "[GLSL_CODE]\n"
                              "void main() {}\n"
                              "[/GLSL_CODE]\n"
                              "[/FRAGMENTSHADER]\n";
const std::string c_effect = "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& line, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        out += line;
    }
    return out;
}

} // namespace

// Covers two stages of failure. Errors found while reading name the line and stop the parse there;
// checks made once the whole text is read, such as a missing section or an undefined texture, have
// no line to name.
TEST(JEXParser, DispatchAndFinalCheckMessages)
{
    const SErrorCase cases[] = {
        {"empty text", "", "No [EFFECT] found. JEX file must have at least one defined.\n"},
        {"only blank lines", "\n\n  \t\n", "No [EFFECT] found. JEX file must have at least one defined.\n"},
        {"stray word first", "hello world", "'hello world' unexpected on line 1\n"},
        {"stray word between sections", c_effect + "\nstray\n" + c_shaders, "'stray' unexpected on line 7\n"},
        {"lower-case tag", "[effect]\nNAME e\n[/effect]\n", "'[effect]' unexpected on line 1\n"},
        {"end tag alone", "[/EFFECT]\n", "'[/EFFECT]' unexpected on line 1\n"},
        {"second header", "[HEADER]\nVERSION 1\n[/HEADER]\n[HEADER]\n[/HEADER]\n",
         "[HEADER] redefined on line 4\n"},
        {"second textures", "[TEXTURES]\n[/TEXTURES]\n\n[TEXTURES]\n[/TEXTURES]\n",
         "[TEXTURES] redefined on line 4\n"},
        {"effect without end tag", c_shaders + "[EFFECT]\nNAME e\n",
         "Missing [/EFFECT] tag after [EFFECT] on line 13\n"},
        {"header without end tag", "[HEADER]\n", "Missing [/HEADER] tag after [HEADER] on line 1\n"},
        {"textures without end tag", "[TEXTURES]", "Missing [/TEXTURES] tag after [TEXTURES] on line 1\n"},
        {"texture without end tag", "\n[TEXTURE]", "Missing [/TEXTURE] tag after [TEXTURE] on line 2\n"},
        {"target without end tag", "[TARGET]", "Missing [/TARGET] tag after [TARGET] on line 1\n"},
        {"vertex shader without end tag", "[VERTEXSHADER]",
         "Missing [/VERTEXSHADER] tag after [VERTEXSHADER] on line 1\n"},
        {"fragment shader without end tag", "[FRAGMENTSHADER]",
         "Missing [/FRAGMENTSHADER] tag after [FRAGMENTSHADER] on line 1\n"},
        {"header keyword without value", "[HEADER]\nVERSION\n[/HEADER]\n",
         "Missing arguments in [HEADER] on line 2 : VERSION\n"},
        {"unknown header keyword", "[HEADER]\nAUTHOR me\n[/HEADER]\n",
         "Unknown keyword 'AUTHOR' in [HEADER] on line 2\n"},
        {"no fragment shader", c_effect + "[VERTEXSHADER]\nNAME vs\nFILE\n[/VERTEXSHADER]\n",
         "FILE missing value in [VERTEXSHADER] on line 8\n"},
        {"effect only", c_effect, "No [FRAGMENTSHADER] found. JEX file must have at least one defined.\n"},
        {"effect and fragment shader", c_effect + c_shaders.substr(c_shaders.find("[FRAGMENTSHADER]")),
         "No [VERTEXSHADER] found. JEX file must have at least one defined.\n"},
        {"shaders without effect", c_shaders,
         "No [EFFECT] found. JEX file must have at least one defined.\n"},
        {"effect texture never defined",
         "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\nTEXTURE 0 base\nUNIFORM s "
         "TEXTURE\n[/EFFECT]\n" +
             c_shaders,
         "Error: TEXTURE 'base' is not defined in [TEXTURES].\n"},
    };
    // The rows also fix the order of the final checks, as only the first failure is reported.
    // Empty text lacks all three required sections and names [EFFECT]; an effect alone lacks both
    // shaders and names [FRAGMENTSHADER]; [VERTEXSHADER] is named only when the other two are
    // there.
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

TEST(JEXParser, MinimalTextParses)
{
    CMOXTJEXParser parser;
    // The shaders come before the effect that names them here, while other tests put the effect
    // first. Both orders have to parse, so names cannot be resolved while the effect is being
    // read.
    const SResult result = Parse(parser, c_shaders + c_effect);
    ASSERT_EQ(result.code, 0u) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(parser.GetNumberVertexShaders(), 1u);
    EXPECT_EQ(parser.GetNumberFragmentShaders(), 1u);
    EXPECT_EQ(parser.GetNumberEffects(), 1u);
    EXPECT_EQ(parser.GetNumberTextures(), 0u);
    EXPECT_EQ(parser.GetNumberRenderPasses(), 0u);
    EXPECT_STREQ(parser.GetEffect(0).name.c_str(), "e");
    EXPECT_STREQ(parser.GetVertexShader(0).name.c_str(), "vs");
    EXPECT_STREQ(parser.GetFragmentShader(0).name.c_str(), "fs");
    // Text parsed from memory has no file behind it, so the name stays empty.
    EXPECT_TRUE(parser.GetJEXFileName().empty());
    // The size a parser reports until SetViewportSize accepts another one.
    EXPECT_EQ(parser.GetViewportWidth(), 640u);
    EXPECT_EQ(parser.GetViewportHeight(), 480u);

    // A null text fails without a message.
    CMOXTString error;
    EXPECT_EQ(parser.ParseFromMemory(nullptr, &error), 1u);
    EXPECT_TRUE(error.empty());
    // A null error text is allowed.
    CMOXTJEXParser quiet;
    EXPECT_EQ(quiet.ParseFromMemory("junk", nullptr), 1u);
}

TEST(JEXParser, LineLimitCountsTheLineAfterAFinalLineFeed)
{
    const std::string body = c_shaders + c_effect; // 17 lines, each ending in a line feed
    const int bodyLines = 17;
    const std::string padding = Repeat("\n", 5000 - bodyLines - 1);
    // 5000 lines, the last one ending in a line feed: the empty line after it is line 5001.
    const SResult tooMany = Parse(body + padding + "\n");
    EXPECT_EQ(tooMany.code, 1u);
    EXPECT_EQ(tooMany.error, "Too many lines of text in file (maximum is 5000)\n");
    // The same 5000 lines without the final line feed are read.
    const SResult exact = Parse(body + padding);
    EXPECT_EQ(exact.code, 0u) << exact.error;
    // Far beyond the limit the result is the same message, not a text silently cut off at 5000
    // lines.
    EXPECT_EQ(Parse(body + Repeat("\n", 6000)).error, "Too many lines of text in file (maximum is 5000)\n");
}

TEST(JEXParser, CarriageReturnsCommentsAndWhitespace)
{
    std::string crlf = c_shaders + c_effect;
    // After the insertion the line feed has moved to p + 1, so the search goes on at p + 2.
    // Starting any earlier would find the same line feed again and never end.
    for (size_t p = crlf.find('\n'); p != std::string::npos; p = crlf.find('\n', p + 2))
    {
        crlf.insert(p, "\r");
    }
    EXPECT_EQ(Parse(crlf).code, 0u);
    // Carriage returns that are not part of a line ending pair, at the very start or doubled
    // before a line feed, must not become stray text.
    EXPECT_EQ(Parse("\r\r" + c_effect + "\r\r\n" + c_shaders).code, 0u);
    // Tags are recognised with blanks, tabs and a comment around them, and the comment after a
    // NAME value does not become part of the name.
    EXPECT_EQ(Parse("   [EFFECT]   // the one effect\nNAME e\t\t// name\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n"
                    "\t[/EFFECT]\t\n" +
                    c_shaders)
                  .code,
              0u);

    CMOXTJEXParser parser;
    const SResult result = Parse(parser, c_effect +
                                             "[VERTEXSHADER]\n"
                                             "NAME vs\n"
                                             "[GLSL_CODE]\n"
                                             "   x  =\t\t1;   // set x\n"
                                             "// only a comment\n"
                                             "\n"
                                             "y = 2; // a // b\n"
                                             "[/GLSL_CODE]\n"
                                             "[/VERTEXSHADER]\n" +
                                             c_shaders.substr(c_shaders.find("[FRAGMENTSHADER]")));
    ASSERT_EQ(result.code, 0u) << result.error;
    // Blanks at both ends go, inner runs shrink to one blank, and a comment is cut from its first
    // //. The comment line and the blank line each leave an empty line behind instead of
    // vanishing; without those, the later code lines could no longer be matched to file lines.
    EXPECT_STREQ(parser.GetVertexShader(0).code, "x = 1;\n\n\ny = 2;\n");
}

// Guards the numbers needed to translate a line in the shader code into a line of the JEX file.
TEST(JEXParser, ShaderLinesMapBackToFileLines)
{
    const std::string text = "[HEADER]\n"       // 1
                             "VERSION 2\n"      // 2
                             "[/HEADER]\n"      // 3
                             "\n"               // 4
                             "[VERTEXSHADER]\n" // 5
                             "NAME vs\n"        // 6
                             "[GLSL_CODE]\n"    // 7
                             "line one\n"       // 8
                             "line two\n"       // 9
                             "line three\n"     // 10
                             "[/GLSL_CODE]\n"   // 11
                             "[/VERTEXSHADER]\n";
    const std::string all = text + c_shaders.substr(c_shaders.find("[FRAGMENTSHADER]")) + c_effect;
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, all);
    ASSERT_EQ(result.code, 0u) << result.error;
    const SMOXTJEXParserShader& shader = parser.GetVertexShader(0);
    EXPECT_EQ(shader.firstLineNumber, 7u);
    EXPECT_EQ(shader.lastLineNumber, 11u);
    EXPECT_FALSE(shader.useFileName);

    // Line k of the code (counted from 1) is file line firstLineNumber + k.
    std::string code = shader.code;
    // Slot 0 stays unused so that the index equals the file line number; the loop fills slots 1 to
    // 11, which reaches past the last code line.
    std::string fileLines[12];
    size_t start = 0;
    int line = 1;
    for (size_t p = all.find('\n'); p != std::string::npos && line < 12; p = all.find('\n', start), ++line)
    {
        fileLines[line] = all.substr(start, p - start);
        start = p + 1;
    }
    int k = 1;
    for (size_t p = code.find('\n'), from = 0; p != std::string::npos;
         from = p + 1, p = code.find('\n', from), ++k)
    {
        EXPECT_EQ(code.substr(from, p - from), fileLines[shader.firstLineNumber + k]) << k;
    }
    // k has moved past the last line, so 4 means that three lines were compared. Without this
    // check, empty code would pass because the loop would never run.
    EXPECT_EQ(k, 4);
}

TEST(JEXParser, LongLinesAreKeptWhole)
{
    // 15 + 200 * 6 + 4 = 1219 characters. It has single blanks only, so reducing whitespace leaves
    // it unchanged and it can be compared as a whole.
    const std::string longStatement = "float values = " + Repeat("1.0 + ", 200) + "0.0;";
    ASSERT_GT(longStatement.size(), 511u);
    CMOXTJEXParser parser;
    const std::string text = c_effect + "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\n" + longStatement +
                             "\nafter\n[/GLSL_CODE]\n[/VERTEXSHADER]\n" +
                             c_shaders.substr(c_shaders.find("[FRAGMENTSHADER]"));
    const SResult result = Parse(parser, text);
    ASSERT_EQ(result.code, 0u) << result.error;
    // The line after the long one shows that the statement was neither cut short nor split in two.
    EXPECT_EQ(std::string(parser.GetVertexShader(0).code), longStatement + "\nafter\n");
    EXPECT_EQ(parser.GetVertexShader(0).firstLineNumber, 8u);
    EXPECT_EQ(parser.GetVertexShader(0).lastLineNumber, 11u);
}

TEST(JEXParser, HeaderValues)
{
    CMOXTJEXParser parser;
    const SResult result =
        Parse(parser, "[HEADER]\nVERSION 1.0  beta\nDESCRIPTION first\nDESCRIPTION second text\n"
                      "COPYRIGHT (c) me\n[/HEADER]\n" +
                          c_shaders + c_effect);
    ASSERT_EQ(result.code, 0u) << result.error;
    // A value runs to the end of its line and has its whitespace reduced, so the two blanks become
    // one.
    EXPECT_STREQ(parser.GetVersion().c_str(), "1.0 beta");
    // A keyword given twice is no error, unlike a second [HEADER] section: the later value
    // replaces the earlier one.
    EXPECT_STREQ(parser.GetDescription().c_str(), "second text");
    EXPECT_STREQ(parser.GetCopyright().c_str(), "(c) me");
}

TEST(JEXParser, FailureKeepsTheRecordsReadBefore)
{
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, c_shaders + "[EFFECT]\nNAME e\nBOGUS x\n[/EFFECT]\n");
    EXPECT_EQ(result.error, "Unknown keyword 'BOGUS' in [EFFECT] on line 15\n");
    EXPECT_EQ(parser.GetNumberVertexShaders(), 1u);
    EXPECT_EQ(parser.GetNumberFragmentShaders(), 1u);
    // The effect that failed halfway is not counted, although its NAME had already been read. A
    // caller that sees an error can still find the complete shaders in the lists.
    EXPECT_EQ(parser.GetNumberEffects(), 0u);
}

TEST(JEXParser, SecondParseAddsToTheLists)
{
    CMOXTJEXParser parser;
    ASSERT_EQ(Parse(parser, c_shaders + c_effect).code, 0u);
    // Kept as a raw address to compare after the lists have grown.
    const SMOXTJEXParserEffect* first = &parser.GetEffect(0);
    std::string more;
    // Enough effects to make a list that stores its records in one block move them, which the
    // address check at the end would show.
    for (int i = 0; i < 20; ++i)
    {
        more += "[EFFECT]\nNAME e" + std::to_string(i) + "\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";
    }
    const SResult second = Parse(parser, c_shaders + "[HEADER]\nVERSION 2\n[/HEADER]\n" + more);
    ASSERT_EQ(second.code, 0u) << second.error;
    // One effect from the first parse plus twenty from the second. The shaders are added again as
    // well, although their names are already in the list, and this is not an error.
    EXPECT_EQ(parser.GetNumberEffects(), 21u);
    EXPECT_EQ(parser.GetNumberVertexShaders(), 2u);
    EXPECT_EQ(&parser.GetEffect(0), first); // records keep their addresses
}

TEST(JEXParser, ParseFromFileUsesDiskThenRegistry)
{
    const std::string text = c_shaders + c_effect;
    // Registered without a terminating zero byte: the parser makes its own terminated copy.
    static std::string s_registered = text;
    // The string is static, so the address handed over stays valid after the test has returned.
    CMOXTMemoryFileSystem::RegisterMemoryFile("jexparser-registered.jex", s_registered.data(),
                                              s_registered.size(), false);
    // A registered file of size zero, to tell an empty file from an absent one.
    CMOXTMemoryFileSystem::RegisterMemoryFile("jexparser-empty.jex", "", 0, false);

    CMOXTJEXParser parser;
    CMOXTString error;
    EXPECT_EQ(parser.ParseFromFile("jexparser-registered.jex", &error), 0u) << error.c_str();
    EXPECT_STREQ(parser.GetJEXFileName().c_str(), "jexparser-registered.jex");
    EXPECT_EQ(parser.GetNumberEffects(), 1u);

    CMOXTJEXParser missing;
    CMOXTString missingError;
    EXPECT_EQ(missing.ParseFromFile("jexparser-absent.jex", &missingError), 1u);
    // Unlike the messages for wrong text, this one does not end in a line feed.
    EXPECT_STREQ(missingError.c_str(), "Unable to open file jexparser-absent.jex");
    // The name is not stored when the file cannot be opened.
    EXPECT_TRUE(missing.GetJEXFileName().empty());

    CMOXTJEXParser empty;
    CMOXTString emptyError;
    EXPECT_EQ(empty.ParseFromFile("jexparser-empty.jex", &emptyError), 1u);
    // An empty file opens, so the failure comes from the final checks on its text and not from the
    // file access.
    EXPECT_STREQ(emptyError.c_str(), "No [EFFECT] found. JEX file must have at least one defined.\n");
}

TEST(JEXParser, LookupsByName)
{
    CMOXTJEXParser parser;
    // The effect samples the textures in the reverse of their [TEXTURES] order: base is entry 0 of
    // the file list but sits at position 1 in the effect. Mixing up the two kinds of index would
    // therefore show in the lookups below.
    const SResult result = Parse(
        parser, c_shaders +
                    "[TEXTURES]\nFILE base base.mox\nFILE detail detail.mox\n[/TEXTURES]\n"
                    "[EFFECT]\nNAME first\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n"
                    "TEXTURE 0 detail\nTEXTURE 1 base\nUNIFORM a TEXTURE\nUNIFORM b TEXTURE1\n[/EFFECT]\n"
                    "[EFFECT]\nNAME second\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n");
    ASSERT_EQ(result.code, 0u) << result.error;
    EXPECT_EQ(parser.FindEffectByName(CMOXTStringHash("second")), 1);
    EXPECT_EQ(parser.FindEffectByName(CMOXTStringHash("third")), -1);
    EXPECT_EQ(parser.FindEffectByName(CMOXTStringHash("")), -1);
    EXPECT_EQ(parser.FindTextureByName(CMOXTStringHash("detail")), 1);
    EXPECT_EQ(parser.FindTextureByName(CMOXTStringHash("")), -1);
    // The second argument selects the effect, and the result is the position within that effect's
    // own textures.
    EXPECT_EQ(parser.FindTextureIndex(CMOXTStringHash("base"), 0), 1);
    EXPECT_EQ(parser.FindTextureIndex(CMOXTStringHash("base"), 1), -1);
    // There are only effects 0 and 1, so 7 is out of range and is answered with -1 just like a
    // texture the effect does not use.
    EXPECT_EQ(parser.FindTextureIndex(CMOXTStringHash("base"), 7), -1);

    // Zero in either dimension refuses the whole call, and the size set before stays in force.
    EXPECT_FALSE(parser.SetViewportSize(0, 100));
    EXPECT_FALSE(parser.SetViewportSize(100, 0));
    EXPECT_EQ(parser.GetViewportWidth(), 640u);
    EXPECT_TRUE(parser.SetViewportSize(1024, 768));
    EXPECT_EQ(parser.GetViewportWidth(), 1024u);
    EXPECT_EQ(parser.GetViewportHeight(), 768u);
}

// A line feed counts as whitespace and turns into a blank, while a carriage return is kept as an
// ordinary character: "a\r  b\r" only loses one of its two blanks.
TEST(JEXParser, ReduceWhitespaceTable)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},         {"   ", ""}, {"\t a \t\t b  \t", "a b"}, {"a\nb", "a b"}, {"a\r  b\r", "a\r b\r"},
        {"word", "word"},
    };
    for (const Case& c : cases)
    {
        // The function edits its argument in place, so it gets a writable copy instead of the
        // string literal. For the empty row &buffer[0] points at the terminating zero.
        std::string buffer = c.in;
        CMOXTJEXParser::ReduceWhitespace(&buffer[0]);
        EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
    }
}

TEST(JEXParser, ConcatenateAndCopyHelpers)
{
    const char* lines[] = {"a", "b", "", "[/END]", "c"};
    CMOXTString out("x");
    int line = 0;
    // Reading starts at the line given, appends to what out already holds and adds a line feed
    // after each line, the empty one included. The index ends on the end tag at 3, not after it.
    EXPECT_TRUE(ConcatenateLinesUntil(out, line, lines, 5, "[/END]"));
    EXPECT_STREQ(out.c_str(), "xa\nb\n\n");
    EXPECT_EQ(line, 3);

    CMOXTString none;
    line = 3;
    // Starting on the end tag itself is a success that adds nothing.
    EXPECT_TRUE(ConcatenateLinesUntil(none, line, lines, 5, "[/END]"));
    EXPECT_TRUE(none.empty());

    CMOXTString unchanged("keep");
    line = 4;
    // Only "c" is left from index 4, so the tag is never met. Text and index both stay as they
    // were, which lets the caller report the place where it started.
    EXPECT_FALSE(ConcatenateLinesUntil(unchanged, line, lines, 5, "[/END]"));
    EXPECT_STREQ(unchanged.c_str(), "keep");
    EXPECT_EQ(line, 4);

    char* target = nullptr;
    MOXTJEXCreateStringCopy(&target, "first");
    EXPECT_STREQ(target, "first");
    // A null source keeps the string already held instead of clearing it.
    MOXTJEXCreateStringCopy(&target, nullptr);
    EXPECT_STREQ(target, "first");
    MOXTJEXCreateStringCopy(&target, "second");
    EXPECT_STREQ(target, "second");
    // The copy belongs to the caller, who releases it with free and not with delete[].
    free(target);
}

TEST(JEXParser, FindParameterTable)
{
    struct Case
    {
        const char* text;
        const char* parameter;
        const char* delimiter;
        const char* expected;
    } cases[] = {
        {"SIZE=128 other", "SIZE", "=", "128"},
        {"a SIZE=64", "SIZE", "=", "64"},
        {"SIZE 128=x", "SIZE", "=", ""},
        {"NOTHING here", "SIZE", "=", ""},
        {"SIZE=", "SIZE", "=", ""},
    };
    // The delimiter has to follow the name directly, so "SIZE 128=x" has no value although both
    // parts occur. The value ends at the next blank, as in "128 other". A missing name and a
    // missing value both give an empty string, so the caller cannot tell them apart.
    for (const Case& c : cases)
    {
        std::string buffer = c.text;
        EXPECT_STREQ(CMOXTJEXParser::FindParameter(&buffer[0], c.parameter, c.delimiter).c_str(), c.expected)
            << c.text;
    }
}
