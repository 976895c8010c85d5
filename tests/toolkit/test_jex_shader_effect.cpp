/*
 * Feeds small JEX texts to the parser and checks the shader and effect records, or the exact error
 * message, that come back. Helper functions wrap a body in the sections a complete text needs, so
 * a case spells out the lines under test and their line numbers stay predictable. Shader files
 * come from in-memory files registered before the tests run, except in one test that writes a real
 * file. Accepted texts are read back through the parser's getters, and refused ones go through the
 * shared table check. Messages are compared character by character, so rewording one means
 * changing its table entry.
 */
#include "test_jex_support.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include "../support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>

using namespace jextest;

namespace
{

// The effect refers to the shaders by the names vs and fs, so renaming one here means changing the
// effect string and EffectWith too.
const std::string c_vertexShader =
    "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/VERTEXSHADER]\n";
const std::string c_fragmentShader =
    "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\nvoid main() {}\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n";
const std::string c_effect = "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";

// A vertex shader section holding body (which starts on line 2), followed by what a text needs besides.
std::string VertexShaderWith(const std::string& body)
{
    // The closing tag is appended straight after body, so body has to end with a newline or the
    // tag would join its last line. The fixed sections come last, which keeps the line numbers of
    // body independent of them.
    return "[VERTEXSHADER]\n" + body + "[/VERTEXSHADER]\n" + c_fragmentShader + c_effect;
}

// An effect whose lines after the two shader names start on line 5, followed by the shaders.
std::string EffectWith(const std::string& body)
{
    return "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n" + body + "[/EFFECT]\n" + c_vertexShader +
           c_fragmentShader;
}

// Holds a comment, leading spaces and no final newline, so a loader that strips or tidies the text
// would be noticed by the comparisons below.
const char c_shaderFileText[] = "attribute vec4 pos;\n  // kept as written\nvoid main() {}";
// The second byte is zero, so string functions would stop after one byte; the size has to travel
// with the data.
const char c_binaryBytes[] = {'\x01', '\0', '\x02', '\x03'};

// Registered during static initialisation, as the application registers its built-in files.
const CMOXTMemoryFileSystem c_registeredShader("jexshader-file.vsh", c_shaderFileText,
                                               sizeof c_shaderFileText - 1, false);
// Registers the full sizeof, while the shader text above gives up one byte: a string literal array
// ends in a terminator that isn't part of the file, and this array has none.
const CMOXTMemoryFileSystem c_registeredBinary("jexshader-binary.bin", c_binaryBytes, sizeof c_binaryBytes,
                                               false);

} // namespace

TEST(JEXShaderSection, ErrorMessages)
{
    const SErrorCase cases[] = {
        {"second NAME", VertexShaderWith("NAME a\nNAME b\n"), "NAME redefined in [VERTEXSHADER] on line 3\n"},
        {"NAME without value", VertexShaderWith("NAME\n"),
         "NAME missing value in [VERTEXSHADER] on line 2\n"},
        {"second code block",
         VertexShaderWith("NAME a\n[GLSL_CODE]\n[/GLSL_CODE]\n[GLSL_CODE]\n[/GLSL_CODE]\n"),
         "[GLSL_CODE] redefined in [VERTEXSHADER] on line 5\n"},
        {"code block after FILE",
         VertexShaderWith("NAME a\nFILE jexshader-file.vsh\n[GLSL_CODE]\n[/GLSL_CODE]\n"),
         "[GLSL_CODE] not allowed with FILE in [VERTEXSHADER] on line 4\n"},
        {"FILE after code block", VertexShaderWith("NAME a\n[GLSL_CODE]\n[/GLSL_CODE]\nFILE x.vsh\n"),
         "FILE not allowed with [GLSL_CODE] in [VERTEXSHADER] on line 5\n"},
        {"FILE after BINARYFILE", VertexShaderWith("NAME a\nBINARYFILE jexshader-binary.bin\nFILE x.vsh\n"),
         "FILE redefined in [VERTEXSHADER] on line 4\n"},
        {"second FILE", VertexShaderWith("NAME a\nFILE jexshader-file.vsh\nFILE jexshader-file.vsh\n"),
         "FILE redefined in [VERTEXSHADER] on line 4\n"},
        {"FILE without value", VertexShaderWith("NAME a\nFILE\n"),
         "FILE missing value in [VERTEXSHADER] on line 3\n"},
        {"FILE that cannot be opened", VertexShaderWith("NAME a\nFILE jexshader-missing.vsh\n"),
         "Error loading file 'jexshader-missing.vsh' in [VERTEXSHADER] on line 3\n"},
        {"BINARYFILE without value", VertexShaderWith("NAME a\nBINARYFILE\n"),
         "BINARYFILE missing value in [VERTEXSHADER] on line 3\n"},
        {"BINARYFILE that cannot be opened", VertexShaderWith("NAME a\nBINARYFILE nothing.bin\n"),
         "Error loading file 'nothing.bin' in [VERTEXSHADER] on line 3\n"},
        {"unknown keyword",
         "[FRAGMENTSHADER]\nNAME f\nSOURCE x\n[/FRAGMENTSHADER]\n" + c_vertexShader + c_effect,
         "Unknown keyword 'SOURCE' in [FRAGMENTSHADER] on line 3\n"},
        {"word after the code tag", VertexShaderWith("NAME a\n[GLSL_CODE] extra words\n[/GLSL_CODE]\n"),
         "Unexpected data in [VERTEXSHADER] on line 3: 'extra'\n"},
        {"no NAME", VertexShaderWith("[GLSL_CODE]\n[/GLSL_CODE]\n"),
         "NAME not found in [VERTEXSHADER] on line 1.\n"},
        {"NAME only", VertexShaderWith("NAME a\n"),
         "No Shader File or Shader Code specified in [VERTEXSHADER] on line 1\n"},
        {"code block without end", "[VERTEXSHADER]\nNAME a\n[GLSL_CODE]\nx;\n[/VERTEXSHADER]\n" + c_effect,
         ""},
    };
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

TEST(JEXShaderSection, CodeBlockRecord)
{
    CMOXTJEXParser parser;
    // Seven empty lines push the section down, so numbers counted from the section instead of from
    // the start of the text would fail the checks below.
    const std::string text = "\n\n\n\n\n\n\n"     // lines 1-7
                             "[VERTEXSHADER]\n"   // 8
                             "NAME main vertex\n" // 9
                             "[GLSL_CODE]\n"      // 10
                             "a;\n"               // 11
                             "\n"                 // 12
                             "b;\n"               // 13
                             "[/GLSL_CODE]\n"     // 14
                             "[/VERTEXSHADER]\n" +
                             c_fragmentShader +
                             "[EFFECT]\nNAME e\nVERTEXSHADER main vertex\nFRAGMENTSHADER fs\n[/EFFECT]\n";
    const SResult result = Parse(parser, text);
    ASSERT_EQ(result.code, 0u) << result.error;
    const SMOXTJEXParserShader& shader = parser.GetVertexShader(0);
    EXPECT_STREQ(shader.name.c_str(), "main vertex");
    EXPECT_STREQ(shader.code, "a;\n\nb;\n");
    EXPECT_EQ(shader.firstLineNumber, 10u);
    EXPECT_EQ(shader.lastLineNumber, 14u);
    EXPECT_FALSE(shader.useFileName);
    EXPECT_EQ(shader.fileName, nullptr);
    EXPECT_EQ(shader.binary, nullptr);
    // A name is the rest of its line and not just the first word, both in the shader section and
    // where the effect refers to it.
    EXPECT_STREQ(parser.GetEffect(0).vertexShaderName.c_str(), "main vertex");

    CMOXTJEXParser empty;
    const SResult emptyBlock = Parse(empty, VertexShaderWith("NAME a\n[GLSL_CODE]\n[/GLSL_CODE]\n"));
    ASSERT_EQ(emptyBlock.code, 0u) << emptyBlock.error;
    // An empty block yields an empty string. A null code pointer means something else: no code
    // text at all, as for the binary record in the next test.
    ASSERT_NE(empty.GetVertexShader(0).code, nullptr);
    EXPECT_STREQ(empty.GetVertexShader(0).code, "");
}

TEST(JEXShaderSection, FileAndBinaryRecords)
{
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, VertexShaderWith("NAME a\nFILE jexshader-file.vsh\n"));
    ASSERT_EQ(result.code, 0u) << result.error;
    const SMOXTJEXParserShader& shader = parser.GetVertexShader(0);
    EXPECT_STREQ(shader.code, c_shaderFileText); // the file unchanged, comments and spaces included
    EXPECT_STREQ(shader.fileName, "jexshader-file.vsh");
    EXPECT_EQ(shader.firstLineNumber, 3u);
    EXPECT_TRUE(shader.useFileName);

    CMOXTJEXParser binary;
    const SResult binaryResult = Parse(binary, VertexShaderWith("NAME b\nBINARYFILE jexshader-binary.bin\n"));
    ASSERT_EQ(binaryResult.code, 0u) << binaryResult.error;
    const SMOXTJEXParserShader& record = binary.GetVertexShader(0);
    EXPECT_EQ(record.binarySize, sizeof c_binaryBytes);
    // Compares by size, because a string comparison would end at the zero byte and miss the last
    // two.
    EXPECT_EQ(memcmp(record.binary, c_binaryBytes, sizeof c_binaryBytes), 0);
    EXPECT_STREQ(record.binaryFileName, "jexshader-binary.bin");
    // The flag is set for BINARYFILE as well as for FILE, so it can't tell the two apart; the null
    // code pointer can.
    EXPECT_TRUE(record.useFileName);
    EXPECT_EQ(record.code, nullptr);

    // A code block may follow a BINARYFILE and takes over.
    CMOXTJEXParser both;
    const SResult bothResult = Parse(
        both, VertexShaderWith("NAME c\nBINARYFILE jexshader-binary.bin\n[GLSL_CODE]\nx;\n[/GLSL_CODE]\n"));
    ASSERT_EQ(bothResult.code, 0u) << bothResult.error;
    // The code block clears the flag that BINARYFILE set, but the binary stays in the record: the
    // copy below still reports its 4 bytes.
    EXPECT_FALSE(both.GetVertexShader(0).useFileName);
    EXPECT_STREQ(both.GetVertexShader(0).code, "x;\n");

    // Copies duplicate every text; the rendering engine may replace code with its own buffer.
    SMOXTJEXParserShader copy(both.GetVertexShader(0));
    // Equal text at another address: the copy has a buffer of its own, which is what allows the
    // next steps to release and replace it without touching the parser's record.
    EXPECT_NE(copy.code, both.GetVertexShader(0).code);
    EXPECT_STREQ(copy.code, "x;\n");
    EXPECT_EQ(copy.binarySize, sizeof c_binaryBytes);
    EXPECT_NE(copy.binary, both.GetVertexShader(0).binary);
    // Releasing with free requires the record's code to come from the malloc family; strdup keeps
    // the replacement releasable in the same way.
    free(copy.code);
    copy.code = strdup("replaced");
    SMOXTJEXParserShader assigned;
    // Goes through the assignment operator on an existing record, which the copy constructor check
    // above doesn't reach. The replaced text has to arrive, not the parsed one.
    assigned = copy;
    EXPECT_STREQ(assigned.code, "replaced");
}

TEST(JEXShaderSection, AShaderFileNamedWithBackslashesIsFoundInItsFolder)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/jexshader-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    ASSERT_EQ(mkdir((folder + "/shaders").c_str(), 0700), 0);
    {
        // The inner scope closes the stream, which writes its buffer out before the parser opens
        // the file.
        std::ofstream out(folder + "/shaders/lit.vsh", std::ios::binary);
        out << c_shaderFileText;
    }
    CMOXTJEXParser parser;
    // Each doubled backslash is one character in the string. The folder part keeps its forward
    // slashes, so the parser gets a path that mixes both kinds.
    const std::string written = folder + "\\shaders\\lit.vsh";
    const SResult result = Parse(parser, VertexShaderWith("NAME a\nFILE " + written + "\n"));
    ASSERT_EQ(result.code, 0u) << result.error;
    EXPECT_STREQ(parser.GetVertexShader(0).code, c_shaderFileText);
    EXPECT_EQ(std::string(parser.GetVertexShader(0).fileName), written) << "the name stays as written";
    // rmdir removes only empty folders, so the cleaning goes from the file outwards.
    std::remove((folder + "/shaders/lit.vsh").c_str());
    rmdir((folder + "/shaders").c_str());
    rmdir(folder.c_str());
}

TEST(JEXEffectSection, ErrorMessages)
{
    const SErrorCase cases[] = {
        {"second NAME names the tag line", EffectWith("NAME again\n"),
         "NAME redefined in [EFFECT] on line 1\n"},
        {"NAME without value names the tag line",
         "\n[EFFECT]\nNAME\n[/EFFECT]\n" + c_vertexShader + c_fragmentShader,
         "NAME missing value in [EFFECT] on line 2\n"},
        {"second annotation", EffectWith("[ANNOTATION]\nnote\n[/ANNOTATION]\n[ANNOTATION]\n[/ANNOTATION]\n"),
         "ANNOTATION redefined in [EFFECT] on line 8: \n"},
        {"annotation without end", EffectWith("[ANNOTATION]\nnote\n"), ""},
        {"second VERTEXSHADER", EffectWith("VERTEXSHADER other\n"),
         "VERTEXSHADER redefined in [EFFECT] on line 5: \n"},
        {"second FRAGMENTSHADER", EffectWith("FRAGMENTSHADER other\n"),
         "FRAGMENTSHADER redefined in [EFFECT] on line 5: \n"},
        {"VERTEXSHADER without value", "[EFFECT]\nNAME e\nVERTEXSHADER\n[/EFFECT]\n" + c_vertexShader,
         "VERTEXSHADER missing value in [EFFECT] on line 3\n"},
        {"FRAGMENTSHADER without value", "[EFFECT]\nNAME e\nFRAGMENTSHADER\n[/EFFECT]\n" + c_vertexShader,
         "FRAGMENTSHADER missing value in [EFFECT] on line 3\n"},
        {"TEXTURE with one word", EffectWith("TEXTURE 0\n"), "TEXTURE missing value in [EFFECT] on line 5\n"},
        {"TARGET with one word names the tag line", EffectWith("TARGET COLOR\n"),
         "TARGET missing value(s) in [EFFECT] on line 1\n"},
        {"unknown keyword", EffectWith("SAMPLER s\n"), "Unknown keyword 'SAMPLER' in [EFFECT] on line 5\n"},
        {"texture without its uniform", EffectWith("TEXTURE 0 base\n"),
         "TEXTURE base missing matching UNIFORM in [EFFECT] on line 1\n"},
        {"texture with the uniform of another unit", EffectWith("TEXTURE 2 base\nUNIFORM s TEXTURE1\n"),
         "TEXTURE base missing matching UNIFORM in [EFFECT] on line 1\n"},
        {"texture matched only by an attribute", EffectWith("TEXTURE 0 base\nATTRIBUTE s TEXTURE\n"),
         "TEXTURE base missing matching UNIFORM in [EFFECT] on line 1\n"},
        {"no NAME, tag on the first line", "[EFFECT]\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n",
         "No 'NAME' found in [EFFECT] on line 1\n"},
        {"no VERTEXSHADER, tag on the first line", "[EFFECT]\nNAME e\nFRAGMENTSHADER fs\n[/EFFECT]\n",
         "No 'VERTEXSHADER' defined in [EFFECT] starting on line 1: \n"},
        {"no FRAGMENTSHADER", "\n\n[EFFECT]\nNAME e\nVERTEXSHADER vs\n[/EFFECT]\n",
         "No 'FRAGMENTSHADER' defined in [EFFECT] starting on line 3: \n"},
    };
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

TEST(JEXEffectSection, EffectRecord)
{
    CMOXTJEXParser parser;
    const SResult result =
        Parse(parser, "[TEXTURES]\nFILE base base.mox\nFILE shadow shadow.mox\n[/TEXTURES]\n" +
                          EffectWith("[ANNOTATION]\nA  lit\teffect.\n\n[/ANNOTATION]\n"
                                     "TEXTURE 0 base ignored\n"
                                     "TEXTURE 2x shadow\n"
                                     "UNIFORM sBase TEXTURE\n"
                                     "UNIFORM sShadow TEXTURE2\n"
                                     "UNIFORM mvp WORLDVIEWPROJECTION\n"
                                     "ATTRIBUTE inPos POSITION\n"
                                     "ATTRIBUTE inUV UV1\n"
                                     "TARGET COLOR screen extra\n"));
    ASSERT_EQ(result.code, 0u) << result.error;
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    // Runs of spaces and tabs shrink to a single space, while line ends are kept: the empty line
    // in the block gives the second newline.
    EXPECT_STREQ(effect.annotation.c_str(), "A lit effect.\n\n");
    // Surplus words are dropped without an error: ignored after the texture name here, and extra
    // after the target name further down.
    ASSERT_EQ(effect.textures.GetSize(), 2u);
    EXPECT_STREQ(effect.textures[0].name.c_str(), "base");
    EXPECT_EQ(effect.textures[0].unit, 0u);
    // The leading digits decide, so 2x is read as 2 and pairs with TEXTURE2. Plain TEXTURE counts
    // as index 0 and pairs with unit 0.
    EXPECT_EQ(effect.textures[1].unit, 2u);
    ASSERT_EQ(effect.uniforms.GetSize(), 3u);
    EXPECT_STREQ(effect.uniforms[2].variableName, "mvp");
    EXPECT_STREQ(effect.uniforms[2].semanticName, "WORLDVIEWPROJECTION");
    // The type found when a line gives no default value, as for mvp. Zero can't serve for this,
    // because a mat2 default has type 0.
    EXPECT_EQ(effect.uniforms[2].defaultValue.type, 16u);
    ASSERT_EQ(effect.attributes.GetSize(), 2u);
    EXPECT_STREQ(effect.attributes[1].semanticName, "UV");
    EXPECT_EQ(effect.attributes[1].semanticIndex, 1u);
    ASSERT_EQ(effect.targets.GetSize(), 1u);
    EXPECT_STREQ(effect.targets[0].bufferType.c_str(), "COLOR");
    EXPECT_STREQ(effect.targets[0].targetName.c_str(), "screen");
    // Room is set aside in advance: three uniforms and one target report capacities of 100 and 16,
    // so these numbers don't follow from the element counts.
    EXPECT_EQ(effect.uniforms.GetCapacity(), 100u);
    EXPECT_EQ(effect.targets.GetCapacity(), 16u);

    // An empty annotation block may be followed by another one.
    CMOXTJEXParser second;
    const SResult twice =
        Parse(second, EffectWith("[ANNOTATION]\n[/ANNOTATION]\n[ANNOTATION]\nnote\n[/ANNOTATION]\n"));
    // The first block holds no line here; in the error table, where it holds one, the second block
    // is refused.
    ASSERT_EQ(twice.code, 0u) << twice.error;
    EXPECT_STREQ(second.GetEffect(0).annotation.c_str(), "note\n");

    // Effect records copy whole.
    SMOXTJEXParserEffect copy = effect;
    EXPECT_STREQ(copy.uniforms[1].semanticName, "TEXTURE");
    // Equal text at a different address: each record has its own string, so changing one leaves
    // the other intact.
    EXPECT_NE(copy.uniforms[1].semanticName, effect.uniforms[1].semanticName);
    EXPECT_EQ(copy.name.Hash(), effect.name.Hash());
}

TEST(JEXSemanticLine, NamesAndIndices)
{
    // Digits at the end form the index, digits elsewhere belong to the name: X42 gives X and 42,
    // TIME2PI keeps its inner 2, and TIME2PI1 loses just the last digit. Without digits at the end
    // the index is 0, so TEXTURE and TEXTURE0 give the same record values. Letter case is kept, as
    // worldview shows.
    struct Case
    {
        const char* semantic;
        const char* name;
        uint32_t index;
    } cases[] = {
        {"LIGHTPOSMODEL1", "LIGHTPOSMODEL", 1},
        {"X42", "X", 42},
        {"TIME2PI", "TIME2PI", 0},
        {"TIME2PI1", "TIME2PI", 1},
        {"TEXTURE0", "TEXTURE", 0},
        {"worldview", "worldview", 0},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser parser;
        const SResult result = Parse(parser, EffectWith(std::string("UNIFORM v ") + c.semantic + "\n"));
        ASSERT_EQ(result.code, 0u) << c.semantic << ": " << result.error;
        const SMOXTJEXParserSemantic& uniform = parser.GetEffect(0).uniforms[0];
        EXPECT_STREQ(uniform.semanticName, c.name) << c.semantic;
        EXPECT_EQ(uniform.semanticIndex, c.index) << c.semantic;
        EXPECT_STREQ(uniform.variableName, "v");
    }
}

TEST(JEXSemanticLine, ErrorMessages)
{
    // ATTRIBUTE and UNIFORM lines share their wording, so a bare ATTRIBUTE is told about UNIFORM.
    // In a default value, text that runs out gives missing arguments, while a bracket closed too
    // soon is an unexpected ')': compare mat2(1,2,3, with mat2(1,2,3). The quoted part starts
    // where reading stopped, for vec2(1;2) right after the 1. In 'double(1) ' and ' x ' the
    // trailing space belongs to the expected message.
    const SErrorCase cases[] = {
        {"attribute without words", EffectWith("ATTRIBUTE\n"),
         "UNIFORM missing name in [EFFECT] on line 5\n"},
        {"uniform without semantic", EffectWith("UNIFORM v\n"),
         "UNIFORM missing value in [EFFECT] on line 5\n"},
        {"digits only", EffectWith("UNIFORM v 123\n"),
         "Semantic contains only numbers in [EFFECT] on line 5\n"},
        {"unknown type", EffectWith("UNIFORM v TIME double(1)\n"), "'double(1) ' unknown on line 5.\n"},
        {"no bracket", EffectWith("UNIFORM v TIME vec2 1,2\n"), "Missing '(' after vec2 on line 5.\n"},
        {"nothing after bracket", EffectWith("UNIFORM v TIME vec2(\n"),
         "vec2 missing arguments on line 5.\n"},
        {"mat2 text ends early", EffectWith("UNIFORM v TIME mat2(1,2,3\n"),
         "mat2 missing arguments on line 5.\n"},
        {"mat2 text ends after comma", EffectWith("UNIFORM v TIME mat2(1,2,3,\n"),
         "mat2 missing arguments on line 5.\n"},
        {"mat2 closed early", EffectWith("UNIFORM v TIME mat2(1,2,3)\n"),
         "')' unexpected for mat2 on line 5.\n"},
        {"bool in capitals", EffectWith("UNIFORM v TIME bool(TRUE)\n"),
         "'TRUE)' unexpected for bool on line 5.\n"},
        {"float that is no number", EffectWith("UNIFORM v TIME float(abc)\n"),
         "'abc)' unexpected for float on line 5.\n"},
        {"wrong separator", EffectWith("UNIFORM v TIME vec2(1;2)\n"),
         "';2)' unexpected for vec2 on line 5.\n"},
        {"too many values", EffectWith("UNIFORM v TIME vec2(1,2,3)\n"),
         "',3' found when expecting ')' for vec2 on line 5.\n"},
        {"text after bracket", EffectWith("UNIFORM v TIME float(1) x\n"),
         "' x ' unexpected after ')' on line 5.\n"},
        {"same on attributes", EffectWith("ATTRIBUTE v POSITION vec2(1)\n"),
         "')' unexpected for vec2 on line 5.\n"},
    };
    ExpectErrors(cases, sizeof cases / sizeof cases[0]);
}

TEST(JEXSemanticLine, DefaultValues)
{
    // A case lists just the values its type fills, and C++ sets the remaining array elements to
    // zero or false. The checks below therefore also prove that unused slots stay clear: for
    // ivec3(1, -2, 30) intData must be 1, -2, 30, 0 and the first four floats must be 0.
    struct Case
    {
        const char* text;
        uint32_t type;
        float floats[4];
        int32_t ints[4];
        bool bools[4];
    } cases[] = {
        {"vec4(1, 2.5, -3, 4e1)", 5, {1.0f, 2.5f, -3.0f, 40.0f}, {}, {}},
        {"vec2 ( 0.25 ,\t.5 )", 3, {0.25f, 0.5f}, {}, {}},
        {"mat2(1,2,3,4)", 0, {1, 2, 3, 4}, {}, {}},
        {"float(-7.5)", 12, {-7.5f}, {}, {}},
        {"ivec3(1, -2, 30)", 7, {}, {1, -2, 30}, {}},
        {"int(12)", 13, {}, {12}, {}},
        {"bool(true)", 14, {}, {}, {true}},
        {"bvec2(false,true)", 9, {}, {}, {false, true}},
    };
    // The vec2 case shows that blanks around the bracket and the comma are allowed, and a number
    // without a leading zero as well; in the vec4 case 4e1 is read as 40.
    for (const Case& c : cases)
    {
        CMOXTJEXParser parser;
        const SResult result = Parse(parser, EffectWith(std::string("UNIFORM v TIME ") + c.text + "\n"));
        ASSERT_EQ(result.code, 0u) << c.text << ": " << result.error;
        const SMOXTSemanticDefaultData& data = parser.GetEffect(0).uniforms[0].defaultValue;
        // The type can't be derived from the number of values: mat2 and vec4 both fill four floats
        // and are told apart by 0 against 5.
        EXPECT_EQ(data.type, c.type) << c.text;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(data.floatData[i], c.floats[i]) << c.text << " " << i;
            EXPECT_EQ(data.intData[i], c.ints[i]) << c.text << " " << i;
            EXPECT_EQ(data.boolData[i], c.bools[i]) << c.text << " " << i;
        }
    }

    // Sixteen values don't fit the four-slot table above, so mat4 is checked separately.
    CMOXTJEXParser matrix;
    const SResult result =
        Parse(matrix, EffectWith("UNIFORM m WORLD mat4(1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1)\n"));
    ASSERT_EQ(result.code, 0u) << result.error;
    const SMOXTSemanticDefaultData& data = matrix.GetEffect(0).uniforms[0].defaultValue;
    EXPECT_EQ(data.type, 2u);
    // Values are stored in the order written, without transposing: the last group of four starts
    // at index 12 with 5 and ends at index 15 with 1.
    EXPECT_FLOAT_EQ(data.floatData[12], 5.0f);
    EXPECT_FLOAT_EQ(data.floatData[15], 1.0f);
}

using JEXSemanticLineInAGermanLocale = moxtest::DecimalCommaLocale;

// A number reader that follows a locale with a decimal comma would stop at the point in 1.5, take
// 1 and then find .5 where a separator belongs. The same text has to give the same values whatever
// locale the application runs in.
TEST_F(JEXSemanticLineInAGermanLocale, DecimalPointDoesNotFollowTheLocale)
{
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, EffectWith("UNIFORM v TIME vec2(1.5, 0.25)\n"));
    ASSERT_EQ(result.code, 0u) << result.error;
    EXPECT_FLOAT_EQ(parser.GetEffect(0).uniforms[0].defaultValue.floatData[0], 1.5f);
    EXPECT_FLOAT_EQ(parser.GetEffect(0).uniforms[0].defaultValue.floatData[1], 0.25f);
}
