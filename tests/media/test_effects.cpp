// The built-in effect sources and the effect library parse with the JEX text parser,
// name the stated effects, bind the stated semantics to variables their shaders
// declare, and find their textures in the registry.

#include "support/MediaTestSupport.h"

#include "toolkit/MOXTJEXParser.h"
#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

using mediatest::RegisteredBytes;

namespace
{

// A semantic word split into its name and trailing index digits.
std::pair<std::string, unsigned> Split(const std::string& word)
{
    // Walks back over the digits at the end only. "TEXTURE1" stops at end = 7 and gives
    // {"TEXTURE", 1}. A word without digits gets index 0, so "UV" and "UV0" give the same pair and
    // either spelling can stand in an expected list.
    size_t end = word.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(word[end - 1])))
        --end;
    return {word.substr(0, end), end < word.size() ? unsigned(std::stoul(word.substr(end))) : 0u};
}

std::vector<std::pair<std::string, unsigned>> Semantics(const CMOXTArray<SMOXTJEXParserSemantic>& list)
{
    // Plain pairs let one EXPECT_EQ compare names, indices, order and number of entries together,
    // and let GoogleTest print both lists when they differ.
    std::vector<std::pair<std::string, unsigned>> out;
    for (unsigned i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list[i].semanticName, list[i].semanticIndex);
    return out;
}

std::vector<std::pair<std::string, unsigned>> Expected(const std::vector<std::string>& words)
{
    // Keeps the order of the words, because the result is compared element by element with what
    // Semantics returns.
    std::vector<std::pair<std::string, unsigned>> out;
    for (const std::string& w : words)
        out.push_back(Split(w));
    return out;
}

const SMOXTJEXParserShader* FindShader(const CMOXTJEXParser& parser, const CMOXTStringHash& name, bool vertex)
{
    // The flag picks one of the parser's two lists, so a fragment shader with the wanted name is
    // never taken for a vertex shader. The first match wins, and null means there is none. The
    // pointer leads to the parser's entry, so use it only while the parser lives.
    const unsigned n = vertex ? parser.GetNumberVertexShaders() : parser.GetNumberFragmentShaders();
    for (unsigned i = 0; i < n; ++i)
    {
        const SMOXTJEXParserShader& s = vertex ? parser.GetVertexShader(i) : parser.GetFragmentShader(i);
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// True when the code declares `qualifier ... name` with name ending the declaration.
bool Declares(const std::string& code, const std::string& qualifier, const std::string& name)
{
    // The space after the qualifier belongs to the search text. Each further search starts one
    // byte after the last hit, so every declaration with this qualifier gets its turn until one
    // matches.
    for (size_t at = code.find(qualifier + " "); at != std::string::npos;
         at = code.find(qualifier + " ", at + 1))
    {
        // When no semicolon follows, end is npos and substr takes the rest of the code.
        const size_t end = code.find(';', at);
        std::string declaration = code.substr(at, end - at);
        // An array size would otherwise stand after the name: "uniform mat4 Bones[8]" is cut to
        // "uniform mat4 Bones" before the comparison.
        const size_t bracket = declaration.find('[');
        if (bracket != std::string::npos)
            declaration.erase(bracket);
        // The name must be the tail of the declaration with a space before it. For "uniform mat4
        // World" (18 characters) and "World" (5), the tail starts at 13 and the space is at 12;
        // "uniform mat4 MyWorld" fails on the character before the tail. The size test comes first
        // because the subtractions are unsigned and would wrap for a short declaration.
        if (declaration.size() > name.size() &&
            declaration.compare(declaration.size() - name.size(), name.size(), name) == 0 &&
            declaration[declaration.size() - name.size() - 1] == ' ')
            return true;
    }
    return false;
}

// Every attribute is declared in the vertex shader and every uniform in one of the two.
void ExpectBindingsDeclared(const CMOXTJEXParser& parser, const SMOXTJEXParserEffect& effect)
{
    // Effects refer to shaders by name only, so both names have to be resolved before the code can
    // be searched. The assertions below leave just this helper when they fail; the calling test is
    // marked as failed but runs on.
    const SMOXTJEXParserShader* vs = FindShader(parser, effect.vertexShaderName, true);
    const SMOXTJEXParserShader* fs = FindShader(parser, effect.fragmentShaderName, false);
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(fs, nullptr);
    ASSERT_NE(vs->code, nullptr);
    ASSERT_NE(fs->code, nullptr);
    for (unsigned i = 0; i < effect.attributes.GetSize(); ++i)
        EXPECT_TRUE(Declares(vs->code, "attribute", effect.attributes[i].variableName))
            << effect.attributes[i].variableName;
    for (unsigned i = 0; i < effect.uniforms.GetSize(); ++i)
    {
        // Either shader will do for a uniform, whereas the attributes above are looked up in the
        // vertex shader alone.
        const std::string name = effect.uniforms[i].variableName;
        EXPECT_TRUE(Declares(vs->code, "uniform", name) || Declares(fs->code, "uniform", name)) << name;
    }
}

// What the shader effect base does to the no-effect-file source: the first TEXTUREA
// and the first TEXTUREB give way to the texture declaration and binding.
std::string Substitute(std::string text, const std::string& a, const std::string& b)
{
    // A is replaced before B is searched for, so the text put in for A must not itself contain
    // TEXTUREB. The 8 is the length of either placeholder. A placeholder that is absent leaves the
    // text as it is, and an empty replacement leaves the rest of its line in place.
    const size_t pa = text.find("TEXTUREA");
    if (pa != std::string::npos)
        text.replace(pa, 8, a);
    const size_t pb = text.find("TEXTUREB");
    if (pb != std::string::npos)
        text.replace(pb, 8, b);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t n = 0;
    // Stepping on by one byte rather than by the word's length counts overlapping hits too; the
    // placeholders cannot overlap themselves.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

void ExpectCrLfLines(const std::string& text)
{
    // Stops at the first bare line feed, so a file with plain line feeds gives one message instead
    // of one per line. The test for i > 0 keeps a line feed at byte 0 from reading before the
    // text.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }
    // The text must also end with a complete line break. This needs at least two bytes of text,
    // since the start position is counted back from the end.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// What one library file must contain. Both tests of MediaLibraryEffects read the same row, so a
// changed effect file needs its expectations changed in one place only.
struct SLibraryCase
{
    const char* file;
    const char* description;
    const char* effect;
    // Pairs of texture name and file name. The position in the list is also the expected texture
    // unit, so the order matters.
    std::vector<std::pair<std::string, std::string>> textures;
    // Semantic words in the order the parser returns them, with an index written as trailing
    // digits.
    std::vector<std::string> attributes;
    std::vector<std::string> uniforms;
};

// Shared by the two unskinned "Basic" rows. It has to stay above the suite instantiation at the
// end: objects in one source file are constructed in order of definition, so the list is filled
// before the table is built from it.
const std::vector<std::string> c_basicLighting = {"WORLDVIEWPROJECTION",  "WORLD",
                                                  "LIGHTDIRWORLD0",       "UNPACKMATRIX",
                                                  "EYEPOSWORLD",          "MATERIALCOLORAMBIENT",
                                                  "MATERIALCOLORDIFFUSE", "MATERIALCOLORSPECULAR",
                                                  "MATERIALSHININESS"};
// The basic list with four more words, VIEWPROJECTION and the three bone words. They sit between
// the others, and order counts, so Plus, which can only append, could not produce this list from
// c_basicLighting.
const std::vector<std::string> c_skinnedLighting = {"WORLDVIEWPROJECTION",
                                                    "VIEWPROJECTION",
                                                    "WORLD",
                                                    "LIGHTDIRWORLD0",
                                                    "BONECOUNT",
                                                    "BONEMATRIXARRAY",
                                                    "BONEMATRIXARRAYIT",
                                                    "UNPACKMATRIX",
                                                    "EYEPOSWORLD",
                                                    "MATERIALCOLORAMBIENT",
                                                    "MATERIALCOLORDIFFUSE",
                                                    "MATERIALCOLORSPECULAR",
                                                    "MATERIALSHININESS"};

// Takes the list by value, so the shared constant stays unchanged. The word goes to the end, where
// the texturing effects have their sampler: the 9 basic words become 10 with TEXTURE0 last.
std::vector<std::string> Plus(std::vector<std::string> list, const std::string& more)
{
    list.push_back(more);
    return list;
}

const std::vector<SLibraryCase>& LibraryCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The 14 rows follow the order of the library files in c_registrationOrder.
    static const std::vector<SLibraryCase> cases = {
        {"libfx.OGL.Basic Effect.Basic Lighting.jex",
         "Basic Lighting",
         "DefaultEffect",
         {},
         {"POSITION", "NORMAL"},
         c_basicLighting},
        {"libfx.OGL.Basic Effect.Basic Texturing.jex",
         "Basic Texturing",
         "DefaultEffect",
         {{"base", "kalmir_basemap.mox"}},
         {"POSITION", "NORMAL", "UV0"},
         Plus(c_basicLighting, "TEXTURE0")},
        {"libfx.OGL.Lighting Effect.Anisotropic.jex",
         "Anisotropic Lighting Example",
         "AnisotropicLighting",
         {},
         {"POSITION", "NORMAL"},
         {"WORLDVIEWPROJECTION", "WORLDVIEWIT", "LIGHTPOSWORLD0", "EYEPOSWORLD"}},
        {"libfx.OGL.Lighting Effect.Complex Lighting.jex",
         "Complex Lighting Example",
         "ComplexLighting",
         {{"base", "kalmir_basemap.mox"}},
         {"POSITION", "NORMAL", "UV"},
         {"WORLDVIEWPROJECTION", "WORLDVIEW", "WORLDVIEWIT", "LIGHTPOSEYE0", "LIGHTCOLOR0", "TEXTURE0",
          "LIGHTSEL"}},
        {"libfx.OGL.Lighting Effect.Fast Transformation & Lighting.jex",
         "Fast Transformation and Lighting Example",
         "FastTnL",
         {{"base", "kalmir_basemap.mox"}},
         {"POSITION", "NORMAL", "UV"},
         {"WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "TEXTURE0"}},
        {"libfx.OGL.Misc Effect.Cell Shading.jex",
         "Cell Shading Example",
         "CellShading",
         {},
         {"POSITION", "NORMAL"},
         {"WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "EYEPOSMODEL"}},
        {"libfx.OGL.Misc Effect.Fog.jex",
         "Fog Effect Example",
         "Fog",
         {{"base", "kalmir_basemap.mox"}},
         {"POSITION", "NORMAL", "UV"},
         {"WORLDVIEW", "WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "FOGMODE", "FOGCOLOR", "FOGDENSITY", "FOGEND",
          "FOG_RESD", "TEXTURE0"}},
        {"libfx.OGL.Misc Effect.Refraction.jex",
         "Refraction Example",
         "Refraction",
         {{"base", "kalmir_refractmap.mox"}},
         {"POSITION", "NORMAL"},
         {"WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "EYEPOSMODEL", "TEXTURE0"}},
        {"libfx.OGL.Skinned Effect.Basic Lighting.jex",
         "Basic Skinned Lighting",
         "DefaultEffect",
         {},
         {"POSITION", "NORMAL", "BONEINDEX", "BONEWEIGHT"},
         c_skinnedLighting},
        {"libfx.OGL.Skinned Effect.Basic Texturing.jex",
         "Basic Skinned Texture",
         "DefaultEffect",
         {{"base", "kalmir_basemap.mox"}},
         {"POSITION", "NORMAL", "UV0", "BONEINDEX", "BONEWEIGHT"},
         Plus(c_skinnedLighting, "TEXTURE0")},
        {"libfx.OGL.Texture Effect.Bumpmap.jex",
         "Bumpmap Example",
         "Bumpmapping",
         {{"base", "kalmir_basemap.mox"}, {"normalmap", "kalmir_normalmap.mox"}},
         {"POSITION", "NORMAL", "UV", "TANGENT"},
         {"WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "TEXTURE0", "TEXTURE1"}},
        {"libfx.OGL.Texture Effect.Fresnel Reflection.jex",
         "Fresnel Reflections Example",
         "FresnelReflection",
         {{"base", "kalmir_basemap.mox"}, {"reflection", "kalmir_reflectmap.mox"}},
         {"POSITION", "NORMAL", "UV"},
         {"WORLDVIEWPROJECTION", "EYEPOSMODEL", "TEXTURE0", "TEXTURE1"}},
        {"libfx.OGL.Texture Effect.Iridescence.jex",
         "Iridescence Example",
         "Iridescence",
         {{"thicknessmap", "kalmir_thicknessmap.mox"}},
         {"POSITION", "NORMAL", "UV"},
         {"WORLDVIEWPROJECTION", "LIGHTPOSMODEL0", "EYEPOSMODEL", "TEXTURE0"}},
        {"libfx.OGL.Texture Effect.Cubemap Reflection.jex",
         "Cubemap Reflection Example",
         "CubemapReflection",
         {{"base", "kalmir_basemap.mox"}, {"reflection", "kalmir_cubemap.mox"}},
         {"POSITION", "UV0", "NORMAL"},
         {"WORLDVIEWPROJECTION", "TEXTURE0", "TEXTURE1", "EYEPOSMODEL"}},
    };
    return cases;
}

// Holds no state of its own: each test parses its file afresh, so the tests can run alone or in
// any order. Two test bodies over 14 rows make 28 tests.
class MediaLibraryEffects : public ::testing::TestWithParam<SLibraryCase>
{
};

const SMOXTJEXParserSemantic* FindUniform(const SMOXTJEXParserEffect& effect, const char* semantic)
{
    // Compares the name without the index, so of several uniforms that differ only in index the
    // first is returned. The conversion to std::string makes this a comparison of contents, not of
    // pointers. Callers must check for null.
    for (unsigned i = 0; i < effect.uniforms.GetSize(); ++i)
        if (std::string(effect.uniforms[i].semanticName) == semantic)
            return &effect.uniforms[i];
    return nullptr;
}

} // namespace

TEST(MediaBuiltInEffects, DefaultSourceParsesWithItsExactBindings)
{
    const std::string text = RegisteredBytes("OGLDefaultShader.jex");
    // Checks the raw registered bytes; the parser is then given the same name and does its own
    // loading.
    ExpectCrLfLines(text);
    CMOXTJEXParser parser;
    CMOXTString error;
    // A result of 0 means success. This is an assertion because the effect read below exists only
    // after a successful parse.
    ASSERT_EQ(parser.ParseFromFile("OGLDefaultShader.jex", &error), 0u) << error.c_str();
    EXPECT_STREQ(parser.GetVersion().c_str(), "");
    EXPECT_STREQ(parser.GetDescription().c_str(), "");
    EXPECT_EQ(parser.GetNumberTextures(), 0u);
    ASSERT_EQ(parser.GetNumberEffects(), 1u);
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    EXPECT_TRUE(effect.name == "DefaultEffect");
    EXPECT_TRUE(effect.vertexShaderName == "VertShader");
    EXPECT_TRUE(effect.fragmentShaderName == "FragShader");
    EXPECT_EQ(Semantics(effect.attributes),
              Expected({"POSITION", "NORMAL", "UV0", "VERTEXCOLOR", "BONEINDEX", "BONEWEIGHT"}));
    // Has no TEXTURE word, in keeping with the empty texture lists of both the file and the
    // effect.
    EXPECT_EQ(Semantics(effect.uniforms),
              Expected({"WORLDVIEWPROJECTION", "WORLDVIEWIT", "WORLDVIEW", "VIEWPROJECTION", "WORLDI",
                        "WORLD", "LIGHTDIRWORLD0", "LIGHTPOSWORLD0", "LIGHTCOLOR0", "USEDIRLIGHT",
                        "USELIGHTING", "BONECOUNT", "BONEMATRIXARRAY", "BONEMATRIXARRAYIT", "UNPACKMATRIX"}));
    EXPECT_EQ(effect.textures.GetSize(), 0u);
    ExpectBindingsDeclared(parser, effect);
}

TEST(MediaBuiltInEffects, NoEffectFileSourceHoldsEachPlaceholderOnceAndParsesOnlyAfterSubstitution)
{
    const std::string text = RegisteredBytes("OGLNoEffectFileShader.jex");
    ExpectCrLfLines(text);
    // Substitute replaces only the first occurrence of each placeholder, so a second one would
    // remain in the source and reach the parser.
    EXPECT_EQ(Occurrences(text, "TEXTUREA"), 1u);
    EXPECT_EQ(Occurrences(text, "TEXTUREB"), 1u);
    // The placeholder alone on its line, after a tab, in the [TEXTURES] section.
    EXPECT_NE(text.find("[TEXTURES]\r\n\tTEXTUREA\r\n[/TEXTURES]"), std::string::npos);

    {
        CMOXTJEXParser parser;
        CMOXTString error;
        // The untouched source has to be refused. If the parser let a placeholder pass, a
        // forgotten substitution would go unnoticed.
        EXPECT_NE(parser.ParseFromMemory(text.c_str(), &error), 0u);
    }
    {
        // A material without texture: both lines become empty.
        CMOXTJEXParser parser;
        CMOXTString error;
        // The string returned by Substitute is a temporary, but it lives to the end of the full
        // expression, so the pointer is good for the whole parse.
        ASSERT_EQ(parser.ParseFromMemory(Substitute(text, "", "").c_str(), &error), 0u) << error.c_str();
        EXPECT_EQ(parser.GetNumberTextures(), 0u);
        ASSERT_EQ(parser.GetNumberEffects(), 1u);
        EXPECT_EQ(parser.GetEffect(0).textures.GetSize(), 0u);
    }
    CMOXTJEXParser parser;
    CMOXTString error;
    // The first replacement declares a texture with its name, file and filters; the second binds
    // that name to unit 0 in the effect. The two have to agree on the name "texture".
    ASSERT_EQ(parser.ParseFromMemory(
                  Substitute(text, "FILE texture mytexture LINEAR-LINEAR-NONE", "TEXTURE 0 texture").c_str(),
                  &error),
              0u)
        << error.c_str();
    ASSERT_EQ(parser.GetNumberTextures(), 1u);
    const SMOXTJEXParserTexture& texture = parser.GetTexture(0);
    EXPECT_TRUE(texture.name == "texture");
    EXPECT_TRUE(texture.fileName == "mytexture");
    // LINEAR comes back as 1 for the minifying and magnifying filters, and NONE as 3 for the mip
    // filter.
    EXPECT_EQ(texture.minFilter, 1u);
    EXPECT_EQ(texture.magFilter, 1u);
    EXPECT_EQ(texture.mipFilter, 3u);
    ASSERT_EQ(parser.GetNumberEffects(), 1u);
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    EXPECT_TRUE(effect.name == "DefaultEffect");
    ASSERT_EQ(effect.textures.GetSize(), 1u);
    EXPECT_EQ(effect.textures[0].unit, 0u);
    EXPECT_EQ(Semantics(effect.attributes),
              Expected({"POSITION", "NORMAL", "UV0", "VERTEXCOLOR", "BONEINDEX", "BONEWEIGHT"}));
    // Not simply the default shader's list with more words at the end: USELIGHTING comes after
    // USETEXTURE here, but directly after USEDIRLIGHT there.
    EXPECT_EQ(Semantics(effect.uniforms), Expected({"WORLDVIEWPROJECTION",
                                                    "WORLDVIEWIT",
                                                    "WORLDVIEW",
                                                    "VIEWPROJECTION",
                                                    "WORLDI",
                                                    "WORLD",
                                                    "LIGHTDIRWORLD0",
                                                    "LIGHTPOSWORLD0",
                                                    "LIGHTCOLOR0",
                                                    "USEDIRLIGHT",
                                                    "BONECOUNT",
                                                    "BONEMATRIXARRAY",
                                                    "BONEMATRIXARRAYIT",
                                                    "UNPACKMATRIX",
                                                    "EYEPOSWORLD",
                                                    "MATERIALCOLORAMBIENT",
                                                    "MATERIALCOLORDIFFUSE",
                                                    "MATERIALCOLORSPECULAR",
                                                    "MATERIALSHININESS",
                                                    "USETEXTURE",
                                                    "USELIGHTING",
                                                    "TEXTURE0"}));
    // Index 21 is the last of the 22 uniforms, TEXTURE0. Its variable name is checked as well
    // because the semantic comparison above covers only names and indices.
    EXPECT_STREQ(effect.uniforms[21].variableName, "sampler2d");
    ExpectBindingsDeclared(parser, effect);
}

TEST_P(MediaLibraryEffects, ParsesAndNamesTheStatedEffectAndSemantics)
{
    const SLibraryCase& c = GetParam();
    ExpectCrLfLines(RegisteredBytes(c.file));
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromFile(c.file, &error), 0u) << error.c_str();
    EXPECT_STREQ(parser.GetDescription().c_str(), c.description);
    ASSERT_EQ(parser.GetNumberEffects(), 1u);
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    EXPECT_STREQ(effect.name.c_str(), c.effect);
    EXPECT_EQ(Semantics(effect.attributes), Expected(c.attributes));
    EXPECT_EQ(Semantics(effect.uniforms), Expected(c.uniforms));
    // The lists above prove which semantics are bound; this proves that the variables behind them
    // exist in the shader code.
    ExpectBindingsDeclared(parser, effect);
}

TEST_P(MediaLibraryEffects, TexturesResolveFromTheRegistry)
{
    const SLibraryCase& c = GetParam();
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromFile(c.file, &error), 0u) << error.c_str();
    // Both counts must match the row before the loop, which uses one index for the effect's
    // textures and for the expected pairs.
    ASSERT_EQ(parser.GetNumberTextures(), c.textures.size());
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    ASSERT_EQ(effect.textures.GetSize(), c.textures.size());
    for (unsigned i = 0; i < effect.textures.GetSize(); ++i)
    {
        EXPECT_STREQ(effect.textures[i].name.c_str(), c.textures[i].first.c_str());
        EXPECT_EQ(effect.textures[i].unit, i);
        // The effect holds only a texture's name and unit; the file name is in the parser's own
        // texture list. The name links the two, and the result must not be negative before it is
        // used as an unsigned index.
        const int index = parser.FindTextureByName(effect.textures[i].name);
        ASSERT_GE(index, 0);
        const SMOXTJEXParserTexture& texture = parser.GetTexture(unsigned(index));
        EXPECT_FALSE(texture.renderToTexture);
        EXPECT_STREQ(texture.fileName.c_str(), c.textures[i].second.c_str());
        // Opens the texture under the name written in the effect file. IsMemoryFile then shows
        // that the data came from memory and not from a file on disk that happens to have the same
        // name.
        CMOXTResourceFile file(texture.fileName.c_str());
        ASSERT_TRUE(file.IsOpen()) << texture.fileName.c_str();
        EXPECT_TRUE(file.IsMemoryFile());
        // The size is passed on because the data may contain zero bytes. Word returns 0 for fewer
        // than four bytes, so a cut-off file fails here too.
        EXPECT_EQ(mediatest::Word(std::string(file.DataPtr(), file.Size()), 0), 52u);
    }
}

INSTANTIATE_TEST_SUITE_P(Library, MediaLibraryEffects, ::testing::ValuesIn(LibraryCases()),
                         [](const ::testing::TestParamInfo<SLibraryCase>& info)
                         {
                             std::string out;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants each to be unique. The 10 skips "libfx.OGL.", which
                             // every file in the table starts with, so "libfx.OGL.Misc
                             // Effect.Fog.jex" becomes "MiscEffectFogjex". The group stays in the
                             // name and keeps the basic and skinned "Basic Lighting" files apart.
                             for (const char* p = info.param.file + 10; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     out += *p;
                             return out;
                         });

TEST(MediaLibraryEffectDefaults, UserSemanticsCarryTheirDefaultValues)
{
    {
        CMOXTJEXParser parser;
        CMOXTString error;
        ASSERT_EQ(parser.ParseFromFile("libfx.OGL.Lighting Effect.Complex Lighting.jex", &error), 0u);
        // The pointer leads into the parser's effect, so it is used only inside this block, while
        // that parser exists.
        const SMOXTJEXParserSemantic* sel = FindUniform(parser.GetEffect(0), "LIGHTSEL");
        ASSERT_NE(sel, nullptr);
        EXPECT_EQ(sel->defaultValue.type, unsigned(eMOXTDefaultData_Int));
        EXPECT_EQ(sel->defaultValue.intData[0], 3);
    }
    CMOXTJEXParser parser;
    CMOXTString error;
    ASSERT_EQ(parser.ParseFromFile("libfx.OGL.Misc Effect.Fog.jex", &error), 0u);
    const SMOXTJEXParserEffect& effect = parser.GetEffect(0);
    // One expected default. The values are floats even for an integer semantic, so that a single
    // table can hold both kinds; the comparison converts them back.
    struct SDefault
    {
        const char* semantic;
        unsigned type;
        std::vector<float> values;
    };
    const SDefault defaults[] = {
        {"FOGMODE", eMOXTDefaultData_Int, {1}},
        {"FOGCOLOR", eMOXTDefaultData_Vec3, {0.6f, 0.8f, 1.0f}},
        {"FOGDENSITY", eMOXTDefaultData_Float, {0.002f}},
        {"FOGEND", eMOXTDefaultData_Float, {500.0f}},
        {"FOG_RESD", eMOXTDefaultData_Float, {0.002f}},
    };
    for (const SDefault& d : defaults)
    {
        // Adds the semantic to each failure message, since the assertions in the loop are the same
        // for every row.
        SCOPED_TRACE(d.semantic);
        const SMOXTJEXParserSemantic* u = FindUniform(effect, d.semantic);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->defaultValue.type, d.type);
        // The row decides how many components are compared: three for FOGCOLOR, one for each of
        // the others.
        for (size_t i = 0; i < d.values.size(); ++i)
        {
            // Integer defaults are read from intData and the float and vector ones from floatData.
            // Floats are compared with a small tolerance, as values such as 0.002 have no exact
            // binary form.
            if (d.type == eMOXTDefaultData_Int)
                EXPECT_EQ(u->defaultValue.intData[i], int(d.values[i]));
            else
                EXPECT_FLOAT_EQ(u->defaultValue.floatData[i], d.values[i]);
        }
    }
}
