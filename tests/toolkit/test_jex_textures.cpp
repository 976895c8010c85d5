/*
 * Covers the three kinds of section that declare textures in a JEX text: [TEXTURE] and [TARGET]
 * with one keyword per line, and [TEXTURES] with a whole definition on each FILE line. The
 * sections under test are followed by fixed shaders and an effect that complete the text. Accepted
 * texts are checked through the texture records and the render passes that views and targets add,
 * refused ones through the exact message and, in some tests, the number of records left. [TEXTURE]
 * and [TARGET] share the surface keywords, so the same cases run through both.
 */
#include "test_jex_support.h"
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace jextest;

namespace
{

const std::string c_rest = "[VERTEXSHADER]\nNAME vs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/VERTEXSHADER]\n"
                           "[FRAGMENTSHADER]\nNAME fs\n[GLSL_CODE]\n[/GLSL_CODE]\n[/FRAGMENTSHADER]\n"
                           "[EFFECT]\nNAME e\nVERTEXSHADER vs\nFRAGMENTSHADER fs\n[/EFFECT]\n";

// A section of the given tag whose body starts on line 2, followed by what a text needs besides.
std::string Section(const std::string& tag, const std::string& body)
{
    return "[" + tag + "]\n" + body + "[/" + tag + "]\n" + c_rest;
}

// The tables fill this by position, so the field order matters. In {0, 1, 3, 1, 1, 1, V, V,
// 0x40000012u} the first three are the filters, the next three the wraps, then come the size and
// the flags.
struct STextureExpectation
{
    uint32_t minFilter, magFilter, mipFilter;
    uint32_t wrapS, wrapT, wrapR;
    uint32_t width, height;
    uint32_t surfaceFlags;
};

// Uses EXPECT throughout, so one failing case reports all its differing fields; what tells which
// case it was.
void ExpectTexture(const SMOXTJEXParserTexture& texture, const STextureExpectation& e,
                   const std::string& what)
{
    EXPECT_EQ(texture.minFilter, e.minFilter) << what;
    EXPECT_EQ(texture.magFilter, e.magFilter) << what;
    EXPECT_EQ(texture.mipFilter, e.mipFilter) << what;
    EXPECT_EQ(texture.wrapS, e.wrapS) << what;
    EXPECT_EQ(texture.wrapT, e.wrapT) << what;
    EXPECT_EQ(texture.wrapR, e.wrapR) << what;
    EXPECT_EQ(texture.width, e.width) << what;
    EXPECT_EQ(texture.height, e.height) << what;
    EXPECT_EQ(texture.surfaceFlags, e.surfaceFlags) << what;
}

// Expected width and height wherever no RESOLUTION line gives a size.
const uint32_t V = CMOXTJEXParser::VIEWPORT_SIZE;

} // namespace

TEST(JEXTextureSections, SurfaceKeywordsTable)
{
    // The rows show the numbers behind the words: NEAREST 0, LINEAR 1, CUBIC 2 for filters, CLAMP
    // 0 and REPEAT 1 for wraps. Hyphenated lists fill min, mag, mip or S, T, R in that order;
    // places left out keep their value and a fourth filter is ignored. Repeating a keyword isn't
    // an error and the later line wins, so RESOLUTION 64 32 followed by 16 8 gives 16 by 8.
    struct Case
    {
        std::string lines;
        // The whole flag word has to be compared: RGB565 and DEPTH16 both end in 13 and differ in
        // the top bits alone, 0x40000000 against 0x80000000.
        STextureExpectation expected;
    } cases[] = {
        {"", {1, 1, 3, 1, 1, 1, V, V, 0x40000012u}},
        {"FILTER NEAREST-LINEAR\n", {0, 1, 3, 1, 1, 1, V, V, 0x40000012u}},
        {"FILTER CUBIC-NEAREST-LINEAR-NONE\n", {2, 0, 1, 1, 1, 1, V, V, 0x40000012u}},
        {"FILTER BILINEAR\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000012u}}, // holds LINEAR behind other letters
        {"FILTER SMOOTH\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000012u}},   // no filter name: nothing set
        {"WRAP CLAMP\n", {1, 1, 3, 0, 1, 1, V, V, 0x40000012u}},
        {"WRAP CLAMP-CLAMP-CLAMP\nWRAP_T REPEAT\n", {1, 1, 3, 0, 1, 0, V, V, 0x40000012u}},
        {"WRAP CLAMP\nWRAP CLAMP\n", {1, 1, 3, 0, 1, 1, V, V, 0x40000012u}},
        {"MINIFICATION NEAREST\nMAGNIFICATION CUBIC\nMIPMAP LINEAR\n", {0, 2, 1, 1, 1, 1, V, V, 0x40000012u}},
        {"WRAP_S CLAMP\nWRAP_R CLAMP\n", {1, 1, 3, 0, 1, 0, V, V, 0x40000012u}},
        {"RESOLUTION 0 128\n", {1, 1, 3, 1, 1, 1, 0, 128, 0x40000012u}},
        {"RESOLUTION 64px 32\n", {1, 1, 3, 1, 1, 1, 64, 32, 0x40000012u}},
        {"RESOLUTION 64 32\nRESOLUTION 16 8\n", {1, 1, 3, 1, 1, 1, 16, 8, 0x40000012u}},
        {"SURFACETYPE RGBA4444\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000010u}},
        {"SURFACETYPE RGB888\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000015u}},
        {"SURFACETYPE RGB565\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000013u}},
        {"SURFACETYPE INTENSITY8\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000016u}},
        {"SURFACETYPE DEPTH24\n", {1, 1, 3, 1, 1, 1, V, V, 0x80000015u}},
        {"SURFACETYPE DEPTH16\n", {1, 1, 3, 1, 1, 1, V, V, 0x80000013u}},
        {"SURFACETYPE DEPTH8\n", {1, 1, 3, 1, 1, 1, V, V, 0x80000016u}},
        {"SURFACETYPE DEPTH32\n", {1, 1, 3, 1, 1, 1, V, V, 0x40000012u}}, // unknown type: accepted, unchanged
    };
    for (const Case& c : cases)
    {
        for (const char* tag : {"TEXTURE", "TARGET"})
        {
            // A texture needs PATH or VIEW while a target refuses PATH, so that line is added for
            // TEXTURE alone. The second letter, E against A, tells the tags apart.
            const std::string body =
                std::string("NAME t\n") + (tag[1] == 'E' ? "PATH t.mox\n" : "") + c.lines;
            CMOXTJEXParser parser;
            const SResult result = Parse(parser, Section(tag, body));
            ASSERT_EQ(result.code, 0u) << tag << " " << c.lines << result.error;
            ASSERT_EQ(parser.GetNumberTextures(), 1u);
            ExpectTexture(parser.GetTexture(0), c.expected, std::string(tag) + ": " + c.lines);
        }
    }
}

TEST(JEXTextureSections, SurfaceErrorsNameTheirSection)
{
    struct Case
    {
        std::string lines;
        std::string texture;
        std::string target;
    } cases[] = {
        {"WRAP\n", "Missing WRAP arguments in [TEXTURE] on line 3: WRAP\n",
         "Missing WRAP arguments in [TARGET] on line 3: WRAP\n"},
        {"FILTER\n", "Missing FILTER arguments in [TEXTURE] on line 3: FILTER\n",
         "Missing FILTER arguments in [TARGET] on line 3: FILTER\n"},
        {"MIPMAP\n", "Missing arguments in [TEXTURE] on line 3: MIPMAP\n",
         "Missing arguments in [TARGET] on line 3: MIPMAP\n"},
        {"WRAP_S MIRROR\n", "Unknown keyword 'MIRROR' in [TEXTURE] on line 3: WRAP_S MIRROR\n",
         "Unknown keyword 'MIRROR' in [TARGET] on line 3: WRAP_S MIRROR\n"},
        {"MINIFICATION linear\n", "Unknown keyword 'linear' in [TEXTURE] on line 3: MINIFICATION linear\n",
         "Unknown keyword 'linear' in [TARGET] on line 3: MINIFICATION linear\n"},
        {"FILTER FAST-LINEAR\n", "Unknown keyword 'FAST' in [TEXTURE] on line 3: FILTER FAST-LINEAR\n",
         "Unknown keyword 'FAST' in [TARGET] on line 3: FILTER FAST-LINEAR\n"},
        {"FILTER LINEAR-FAST\n", "Unknown keyword 'FAST' in [TEXTURE] on line 3: FILTER LINEAR-FAST\n",
         "Unknown keyword 'FAST' in [TARGET] on line 3: FILTER LINEAR-FAST\n"},
        {"WRAP REPEAT CLAMP\n", "Unexpected keyword 'CLAMP' in [TEXTURE] on line 3: WRAP REPEAT CLAMP\n",
         "Unexpected keyword 'CLAMP' in [TARGET] on line 3: WRAP REPEAT CLAMP\n"},
        {"RESOLUTION 128\n",
         "Missing RESOLUTION argument(s) (requires width AND height) in [TEXTURE] on line 3\n",
         "Missing RESOLUTION argument(s) (requires width AND height) in [TARGET] on line 3\n"},
        {"RESOLUTION -4 4\n", "Invalid RESOLUTION argument \"-4\" in [TEXTURE] on line 3\n",
         "Invalid RESOLUTION argument \"-4\" in [TARGET] on line 3\n"},
        {"RESOLUTION 4 wide\n", "Invalid RESOLUTION argument \"wide\" in [TEXTURE] on line 3\n",
         "Invalid RESOLUTION argument \"wide\" in [TARGET] on line 3\n"},
        {"RESOLUTION 4 4 4\n", "Unexpected keyword '4' in [TEXTURE] on line 3: RESOLUTION 4 4 4\n",
         "Unexpected keyword '4' in [TARGET] on line 3: RESOLUTION 4 4 4\n"},
        {"SURFACETYPE\n", "Missing SURFACETYPE arguments in [TEXTURE] on line 3\n",
         "Missing SURFACETYPE arguments in [TARGET] on line 3\n"},
        {"COLOR red\n", "Unknown keyword 'COLOR' in [TEXTURE] on line 3: COLOR red\n",
         "Unknown keyword 'COLOR' in [TARGET] on line 3\n"},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser texture;
        EXPECT_EQ(Parse(texture, Section("TEXTURE", "NAME t\n" + c.lines + "PATH t.mox\n")).error, c.texture)
            << c.lines;
        // A refused section must leave no texture record behind, and for a target no render pass
        // either.
        EXPECT_EQ(texture.GetNumberTextures(), 0u);
        CMOXTJEXParser target;
        EXPECT_EQ(Parse(target, Section("TARGET", "NAME t\n" + c.lines)).error, c.target) << c.lines;
        EXPECT_EQ(target.GetNumberRenderPasses(), 0u);
    }
}

TEST(JEXTextureSections, TextureBlockErrors)
{
    struct Case
    {
        std::string body;
        std::string error;
    } cases[] = {
        {"NAME\nPATH a.mox\n", "Missing NAME arguments in [TEXTURE] on line 2: NAME\n"},
        {"NAME a b\nPATH a.mox\n", "Unexpected keyword 'b' in [TEXTURE] on line 2: NAME a b\n"},
        {"NAME a\nPATH\n", "Missing PATH arguments in [TEXTURE] on line 3: PATH\n"},
        {"NAME a\nVIEW\n", "Missing VIEW argument in [TEXTURE] on line 3: VIEW\n"},
        {"NAME a\nCAMERA\n", "Missing VIEW argument in [TEXTURE] on line 3: CAMERA\n"},
        {"NAME a\nPATH \"my file.mox\" extra\n",
         "Unknown keyword 'extra' in [TEXTURE] on line 3: PATH \"my file.mox\" extra\n"},
        {"NAME a\nPATH \"my file.mox\n", "Incomplete argument in [TEXTURE] on line 3: PATH \"my file.mox\n"},
        {"NAME a\nSIZE 4\n", "Unknown keyword 'SIZE' in [TEXTURE] on line 3: SIZE 4\n"},
        {"PATH a.mox\n", "No NAME tag specified in [TEXTURE] on line 1\n"},
        {"NAME a\nPATH a.mox\nVIEW cam\n", "Both PATH and VIEW tags specified in [TEXTURE] on line 1\n"},
        {"NAME a\n", "No PATH or VIEW tag specified in [TEXTURE] on line 1\n"},
        {"NAME a\nPATH \"\"\n", "No PATH or VIEW tag specified in [TEXTURE] on line 1\n"},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser parser;
        const SResult result = Parse(parser, Section("TEXTURE", c.body));
        EXPECT_EQ(result.code, 1u) << c.body;
        EXPECT_EQ(result.error, c.error) << c.body;
    }
}

TEST(JEXTextureSections, PathAndViewRecords)
{
    CMOXTJEXParser parser;
    const SResult result =
        Parse(parser, "[TEXTURE]\nNAME photo\nPATH \"my photo.mox\"\n[/TEXTURE]\n"
                      "[TEXTURE]\nNAME plain\nPATH first.mox second.mox\n[/TEXTURE]\n"
                      "[TEXTURE]\nNAME now\nVIEW JEX_CURRENTVIEW\n[/TEXTURE]\n"
                      "[TEXTURE]\nNAME cam\nCAMERA Camera01\nSURFACETYPE RGB565\n[/TEXTURE]\n"
                      "[TEXTURE]\nNAME lower\nVIEW jex_currentview\n[/TEXTURE]\n" +
                          c_rest);
    ASSERT_EQ(result.code, 0u) << result.error;
    ASSERT_EQ(parser.GetNumberTextures(), 5u);
    EXPECT_STREQ(parser.GetTexture(0).fileName.c_str(), "my photo.mox");
    EXPECT_FALSE(parser.GetTexture(0).renderToTexture);
    // Without quotes the path ends at the first blank and a second word is dropped; after a quoted
    // path, the error table above expects a further word to be refused.
    EXPECT_STREQ(parser.GetTexture(1).fileName.c_str(), "first.mox");
    // A view has no file to name, so the record repeats the texture's own name here.
    EXPECT_STREQ(parser.GetTexture(2).fileName.c_str(), "now");
    EXPECT_TRUE(parser.GetTexture(2).renderToTexture);

    // The three sections with VIEW or CAMERA add a pass, the two with PATH don't. Pass and texture
    // indices therefore differ: pass 0 belongs to texture 2 and pass 1 to texture 3.
    ASSERT_EQ(parser.GetNumberRenderPasses(), 3u);
    const SMOXTJEXRenderPass& now = parser.GetRenderPass(0);
    EXPECT_EQ(now.renderPassType, 1u);
    EXPECT_EQ(now.viewType, 0u);
    EXPECT_TRUE(now.cameraName.empty());
    EXPECT_STREQ(now.textureName.c_str(), "now");
    // Compared by address, as the pass points at the parser's own record. Two more textures follow
    // this one in the text, so the pointer must still be right once the list has its final size.
    EXPECT_EQ(now.texture, &parser.GetTexture(2));
    EXPECT_EQ(now.effect, nullptr);
    const SMOXTJEXRenderPass& cam = parser.GetRenderPass(1);
    EXPECT_EQ(cam.viewType, 1u);
    EXPECT_STREQ(cam.cameraName.c_str(), "Camera01");
    // The pass carries the surface flags of its section, here the RGB565 value from the surface
    // table.
    EXPECT_EQ(cam.surfaceFlags, 0x40000013u);
    EXPECT_EQ(parser.GetRenderPass(2).viewType, 1u); // the view name is case-sensitive
    EXPECT_EQ(parser.GetPostProcessNames().GetSize(), 0u);
}

TEST(JEXTargetSection, RecordsAndErrors)
{
    CMOXTJEXParser parser;
    const SResult result = Parse(
        parser,
        "[TARGET]\nNAME glow\nRESOLUTION 256 128\n[/TARGET]\n[TARGET]\nWRAP CLAMP\n[/TARGET]\n" + c_rest);
    ASSERT_EQ(result.code, 0u) << result.error;
    // Each target adds one texture and one pass, and its texture takes the target's name as file
    // name, as views do.
    ASSERT_EQ(parser.GetNumberTextures(), 2u);
    EXPECT_STREQ(parser.GetTexture(0).fileName.c_str(), "glow");
    EXPECT_TRUE(parser.GetTexture(0).renderToTexture);
    ASSERT_EQ(parser.GetNumberRenderPasses(), 2u);
    // A target's pass has type 2 where a view's has 1, and its viewType 2 is distinct from the 0
    // of the current view and the 1 of a camera.
    EXPECT_EQ(parser.GetRenderPass(0).renderPassType, 2u);
    EXPECT_EQ(parser.GetRenderPass(0).viewType, 2u);
    EXPECT_TRUE(parser.GetTexture(1).name.String().empty()); // a target without NAME is accepted
    EXPECT_TRUE(parser.GetRenderPass(1).textureName.empty());

    // These messages end after the line number, unlike the NAME errors of [TEXTURE], which go on
    // to repeat the line.
    struct Case
    {
        std::string body;
        std::string error;
    } cases[] = {
        {"NAME\n", "Missing NAME arguments in [TARGET] on line 2\n"},
        {"NAME a b\n", "Unexpected keyword 'b' in [TARGET] on line 2\n"},
        {"NAME a\nPATH a.mox\n", "Unknown keyword 'PATH' in [TARGET] on line 3\n"},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser failing;
        EXPECT_EQ(Parse(failing, Section("TARGET", c.body)).error, c.error) << c.body;
    }
}

TEST(JEXTexturesSection, FileLines)
{
    CMOXTJEXParser parser;
    const SResult result = Parse(parser, "[TEXTURES]\n"
                                         "FILE base base.mox\n"
                                         "FILE sharp sharp.mox NEAREST-NEAREST-LINEAR CLAMP-REPEAT\n"
                                         "\n"
                                         "FILE wrapped w.mox REPEAT-CLAMP-CLAMP\n"
                                         "[/TEXTURES]\n" +
                                             c_rest);
    ASSERT_EQ(result.code, 0u) << result.error;
    ASSERT_EQ(parser.GetNumberTextures(), 3u);
    // FILE lines leave surfaceFlags at 0, where a [TEXTURE] section without SURFACETYPE gives
    // 0x40000012. The default filters and wraps are the same in both.
    ExpectTexture(parser.GetTexture(0), {1, 1, 3, 1, 1, 1, V, V, 0}, "base");
    EXPECT_STREQ(parser.GetTexture(0).fileName.c_str(), "base.mox");
    EXPECT_FALSE(parser.GetTexture(0).renderToTexture);
    // The first list sets the filters to 0, 0, 1 and CLAMP-REPEAT sets S to 0 and T to 1; R has no
    // word of its own and keeps 1.
    ExpectTexture(parser.GetTexture(1), {0, 0, 1, 0, 1, 1, V, V, 0}, "sharp");
    EXPECT_EQ(parser.GetNumberRenderPasses(), 0u);
    // The filter list may be left out. REPEAT-CLAMP-CLAMP stands in its place on the line but is
    // recognised as a wrap list by its words, so the filters keep 1, 1, 3.
    ExpectTexture(parser.GetTexture(2), {1, 1, 3, 1, 0, 0, V, V, 0}, "wrapped");

    struct Case
    {
        std::string lines;
        std::string error;
        unsigned texturesKept;
    } cases[] = {
        {"FILE a a.mox\nRENDER x\n",
         "RENDER tag no longer supported in [TEXTURES] block. Use new [TARGET] block instead\n", 1},
        {"IMAGE a a.mox\n", "Unknown keyword 'IMAGE' in [TEXTURES] on line 2\n", 0},
        {"FILE\n", "Texture name missing in [TEXTURES] on line 2: FILE\n", 0},
        {"FILE a\n", "Incomplete definition in [TEXTURES] on line 2: FILE a\n", 0},
        // The flag search covers the file name too: a name holding LINEAR followed by more letters fails.
        {"FILE a LINEARwood.mox\n",
         "Unknown keyword 'LINEARwood.mox' in [TEXTURES] on line 2: FILE a LINEARwood.mox\n", 0},
        {"FILE a a.mox FAST-CLAMP\n",
         "Unknown keyword 'FAST' in [TEXTURES] on line 2: FILE a a.mox FAST-CLAMP\n", 0},
    };
    for (const Case& c : cases)
    {
        CMOXTJEXParser failing;
        EXPECT_EQ(Parse(failing, Section("TEXTURES", c.lines)).error, c.error) << c.lines;
        EXPECT_EQ(failing.GetNumberTextures(), c.texturesKept) << c.lines;
    }
}
