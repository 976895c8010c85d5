/*
 * Tests the questions asked of effect files outside a loaded scene (effect names, texture files,
 * validity of a name) and the OGLUtils tables that turn KIV and GL codes into others. The file
 * tests share a fixture that writes effect files into a temporary folder, then query them through
 * the Util functions or CEffectParser. Name lists report failure by throwing, the name check by
 * returning false, and the parser by false with an error text, so each style is checked in its own
 * way.
 */
#include "engine/CEffectParser.h"
#include "engine/EffectFileUtils.h"
#include "engine/OGLUtils.h"
#include "toolkit/MOXTJEXParser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The effects are deliberately out of alphabetical order, so a sorted result would fail. The
// second texture's name differs from its file, which shows which of the two is returned.
const char c_threeEffects[] = "[TEXTURES]\n"
                              "\tFILE first.png first.png LINEAR-LINEAR-LINEAR\n"
                              "\tFILE second second.mox NEAREST-LINEAR-NONE\n"
                              "[/TEXTURES]\n"
                              "[VERTEXSHADER]\n\tNAME VS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                              "[/VERTEXSHADER]\n"
                              "[FRAGMENTSHADER]\n\tNAME FS\n\t[GLSL_CODE]\n\tvoid main(){}\n\t[/GLSL_CODE]\n"
                              "[/FRAGMENTSHADER]\n"
                              "[EFFECT]\n\tNAME Gamma\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n"
                              "[EFFECT]\n\tNAME Alpha\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n"
                              "[EFFECT]\n\tNAME Beta\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";

class EffectFiles : public testing::Test
{
protected:
    std::string Write(const char* name, const std::string& text)
    {
        const std::string path = m_dir.path().toStdString() + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. A name may contain folders, but they have to exist
        // already.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    QTemporaryDir m_dir;
};

// The runtime error's text, or "" when nothing was thrown.
template <typename F> std::string Thrown(F f)
{
    try
    {
        // Exceptions of other types are not caught and fail the test by themselves.
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "";
}

} // namespace

TEST_F(EffectFiles, EffectNamesInFileOrder)
{
    const std::string path = Write("three.jex", c_threeEffects);
    EXPECT_EQ(UtilGetEffectNames(path), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(UtilGetFirstEffectName(path), "Gamma");
}

// An effect whose shaders lie in shaders/ beside it is read by every question asked of it, from
// any current folder: a folder holding no shaders/ of its own, and one holding a broken one.
TEST_F(EffectFiles, AnEffectsShaderFilesAreReadFromBesideIt)
{
    const std::string folder = m_dir.path().toStdString();
    // Each parent is made before its child, because mkdir creates a single level.
    ASSERT_EQ(::mkdir((folder + "/fx").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/fx/shaders").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/elsewhere/shaders").c_str(), 0755), 0);
    Write("fx/shaders/a.vsh", "void main(){}\n");
    Write("fx/shaders/a.fsh", "void main(){}\n");
    // Has the same relative name as the good shader, so looking it up from the current folder
    // instead of the effect's folder would find this one and fail. 3 << 20 is 3145728 bytes.
    Write("elsewhere/shaders/a.fsh", std::string(3u << 20, 'x')); // too large to be read
    const std::string effect = Write("fx/day.jex", "[TEXTURES]\n\tFILE base base.png LINEAR-LINEAR-NONE\n[/TEXTURES]\n"
                                                   "[VERTEXSHADER]\n\tNAME VS\n\tFILE shaders/a.vsh\n[/VERTEXSHADER]\n"
                                                   "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE shaders/a.fsh\n"
                                                   "[/FRAGMENTSHADER]\n"
                                                   "[EFFECT]\n\tNAME Day\n\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n"
                                                   "[/EFFECT]\n");
    // The current folder belongs to the whole process, so it is remembered here and restored after
    // the loop for the tests that follow.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    for (const std::string& current : {folder, folder + "/elsewhere", std::string("/")})
    {
        SCOPED_TRACE(current);
        ASSERT_EQ(::chdir(current.c_str()), 0);
        // The outer check wants no exception and the inner one the right name, so a throw is
        // reported with its message rather than ending the test.
        EXPECT_EQ(Thrown([&] { EXPECT_EQ(UtilGetFirstEffectName(effect), "Day"); }), "");
        CMOXTArray<CMOXTString> textures;
        CMOXTString error;
        EXPECT_TRUE(CEffectParser(CMOXTString(effect.c_str())).GetTextureArray(textures, error)) << error.c_str();
        EXPECT_EQ(textures.GetSize(), 1u);
    }
    ASSERT_EQ(::chdir(before), 0);
}

TEST_F(EffectFiles, EveryFailureGivesTheOneMessage)
{
    // Four ways to fail: an empty path, a well-formed file without effects, an effect block that
    // is never closed, and a file that does not exist.
    const std::string noEffect = Write("none.jex", "[TEXTURES]\n[/TEXTURES]\n");
    const std::string broken = Write("broken.jex", "[EFFECT]\n\tNAME X\n");
    const std::string missing = m_dir.path().toStdString() + "/missing.jex";
    for (const std::string& path : {std::string(), noEffect, broken, missing})
    {
        // The message ends with the path exactly as passed in, so with an empty path it stops
        // after "for ".
        EXPECT_EQ(Thrown([&] { UtilGetEffectNames(path); }), "Failed to get effects for " + path);
        EXPECT_EQ(Thrown([&] { UtilGetFirstEffectName(path); }), "Failed to get effects for " + path);
    }
}

// The menus' and dialogs' questions take an effect file as large as a scene loads, and refuse a
// larger one (a capture named by mistake) without reading it, with the one message.
TEST_F(EffectFiles, NamesOfAnEffectFileAtItsLimitAndNoneOfALargerOne)
{
    // Taken from the parser, so the test follows the limit if it changes.
    const uint64_t limit = CMOXTJEXParser::EffectFileSizeLimit();
    std::string text = c_threeEffects;
    // Each round adds a comment line of up to 1000 characters plus 4 for the slashes, space and
    // newline. The last round can overshoot by at most 4 bytes, which the resize cuts off; the
    // newline is then put back so the final comment line is still ended.
    while (text.size() < limit)
        text += "// " + std::string(std::min<size_t>(1000, limit - text.size()), 'x') + "\n";
    text.resize(limit);
    text.back() = '\n';
    const std::string atLimit = Write("at_limit.jex", text);
    EXPECT_EQ(UtilGetEffectNames(atLimit), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_TRUE(UtilIsValidEffectName(atLimit.c_str(), "Beta"));

    const std::string sparse = m_dir.path().toStdString() + "/capture.jex";
    {
        // The inner scope closes the stream, so its text is on disk before truncate changes the
        // size.
        std::ofstream grown(sparse, std::ios::binary);
        grown << c_threeEffects;
    }
    // Grows the file to 1 GiB of zero bytes after the valid text. Where the file system supports
    // holes this takes hardly any disk space.
    ASSERT_EQ(truncate(sparse.c_str(), off_t(1) << 30), 0);
    // The first file is exactly one byte over the limit, the second far beyond it. Both begin with
    // the three valid effects, so only their size can be the reason for refusal.
    for (const std::string& path : {Write("over_limit.jex", text + "\n"), sparse})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(Thrown([&] { UtilGetEffectNames(path); }), "Failed to get effects for " + path);
        EXPECT_EQ(Thrown([&] { UtilGetFirstEffectName(path); }), "Failed to get effects for " + path);
        EXPECT_FALSE(UtilIsValidEffectName(path.c_str(), "Gamma"));
    }
}

TEST_F(EffectFiles, ValidEffectNameComparesWholeNames)
{
    const CMOXTString path(Write("three.jex", c_threeEffects).c_str());
    EXPECT_TRUE(UtilIsValidEffectName(path, "Alpha"));
    EXPECT_TRUE(UtilIsValidEffectName(path, "Beta"));
    // A prefix, a longer name and a different case are all refused, so the comparison is exact and
    // case sensitive.
    EXPECT_FALSE(UtilIsValidEffectName(path, "Alph"));
    EXPECT_FALSE(UtilIsValidEffectName(path, "AlphaX"));
    EXPECT_FALSE(UtilIsValidEffectName(path, "alpha"));
    // A file that cannot be read gives false here, where the functions returning names throw.
    EXPECT_FALSE(UtilIsValidEffectName(CMOXTString((m_dir.path().toStdString() + "/no.jex").c_str()), "Alpha"));
}

TEST_F(EffectFiles, TextureFileNamesFromTextAndFile)
{
    CMOXTArray<CMOXTString> textures;
    // An entry put in beforehand shows that GetTextureArray appends to the array and does not
    // clear it.
    textures.AddLast("kept");
    CMOXTString error;
    // The length leaves out the terminating zero that sizeof counts for a string literal.
    CEffectParser text(c_threeEffects, sizeof c_threeEffects - 1);
    ASSERT_TRUE(text.GetTextureArray(textures, error)) << error.c_str();
    ASSERT_EQ(textures.GetSize(), 3u);
    EXPECT_STREQ(textures[0].c_str(), "kept");
    EXPECT_STREQ(textures[1].c_str(), "first.png");
    EXPECT_STREQ(textures[2].c_str(), "second.mox");

    // The file's bytes have no NUL of their own; the copy is terminated.
    CEffectParser file(CMOXTString(Write("three.jex", c_threeEffects).c_str()));
    EXPECT_EQ(file.Size(), sizeof c_threeEffects - 1);
    CMOXTArray<CMOXTString> fromFile;
    ASSERT_TRUE(file.GetTextureArray(fromFile, error)) << error.c_str();
    EXPECT_EQ(fromFile.GetSize(), 2u);

    CEffectParser missing(CMOXTString((m_dir.path().toStdString() + "/missing.jex").c_str()));
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_FALSE(missing.GetTextureArray(fromFile, error));
    // The two names from the earlier successful call are still there: a failed call adds nothing
    // and removes nothing. The same is checked for the broken text below.
    EXPECT_EQ(fromFile.GetSize(), 2u);

    const char broken[] = "[EFFECT]\n\tNAME X\n";
    CEffectParser bad(broken, sizeof broken - 1);
    EXPECT_FALSE(bad.GetTextureArray(fromFile, error));
    // A parse failure has to come with an explanation, not just false.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fromFile.GetSize(), 2u);
}

TEST(EffectFileTemplate, TextAndParse)
{
    // Compared byte for byte, including the single space on the line before [EFFECT] and the one
    // after it.
    const std::string expected = "[HEADER]\n[/HEADER]\n\n[TEXTURES]\n[/TEXTURES]\n\n[VERTEXSHADER]\n\tNAME\n"
                                 "\t[GLSL_CODE]\n\t[/GLSL_CODE]\n[/VERTEXSHADER]\n\n[FRAGMENTSHADER]\n\tNAME\n"
                                 "\t[GLSL_CODE]\n\t[/GLSL_CODE]\n[/FRAGMENTSHADER]\n \n[EFFECT] \n\tNAME\n"
                                 "\tVERTEXSHADER\n\tFRAGMENTSHADER\n[/EFFECT]\n";
    EXPECT_EQ(GetEffectFileTemplate(), expected);
}

TEST(OGLUtilsTables, BlendConversions)
{
    // Accepted codes come back unchanged and others become 0. The accepted range has a gap: 0x8009
    // lies between valid codes yet gives 0, as does 0x800C just past the end.
    const uint32_t ops[][2] = {{0x8006, 0x8006}, {0x8007, 0x8007}, {0x8008, 0x8008}, {0x8009, 0},
                               {0x800A, 0x800A}, {0x800B, 0x800B}, {0x800C, 0},      {0, 0}};
    for (const auto& c : ops)
        EXPECT_EQ(OGLUtils::ConvertBendOpToGL(static_cast<EKIVBlendOp>(c[0])), c[1]) << std::hex << c[0];

    // Besides 0 and 1, two ranges pass through: 0x300 to 0x308 and 0x8001 to 0x8004. Both ends of
    // each are tested together with the values just outside, which give 0.
    const uint32_t funcs[][2] = {{0, 0},           {1, 1},           {2, 0},           {3, 0},
                                 {0x2FF, 0},       {0x300, 0x300},   {0x308, 0x308},   {0x309, 0},
                                 {0x8000, 0},      {0x8001, 0x8001}, {0x8004, 0x8004}, {0x8005, 0}};
    for (const auto& c : funcs)
        EXPECT_EQ(OGLUtils::ConvertBendFuncToGL(static_cast<EKIVBlendFunc>(c[0])), c[1]) << std::hex << c[0];
}

TEST(OGLUtilsTables, VertexDataTypes)
{
    struct SRow
    {
        uint32_t kiv, glType, norm, size;
    };
    // Unsupported types give 0 in all three columns, including 0xFFFFFFFF, far outside the table.
    // Types 10 and 15 share a GL type and a size and differ only in the normalise flag. Where size
    // is 4, one KIV element counts as four GL components.
    const SRow rows[] = {
        {0, 0, 0, 0},           {1, 0x1406, 0, 1},  {2, 0x1404, 0, 1},  {3, 0x1403, 0, 1},  {4, 0x1401, 1, 4},
        {5, 0x1401, 1, 4},      {6, 0x1401, 1, 4},  {7, 0x1409, 0, 1},  {8, 0, 0, 0},       {9, 0, 0, 0},
        {10, 0x1401, 0, 1},     {11, 0x1402, 0, 1}, {12, 0x1402, 1, 1}, {13, 0x1400, 0, 1}, {14, 0x1400, 1, 1},
        {15, 0x1401, 1, 1},     {16, 0x1403, 1, 1}, {17, 0, 0, 0},      {18, 0x1401, 1, 4}, {19, 0, 0, 0},
        {0xFFFFFFFF, 0, 0, 0},
    };
    for (const SRow& r : rows)
    {
        const EMOXTDataType t = static_cast<EMOXTDataType>(r.kiv);
        EXPECT_EQ(OGLUtils::GetGLenumTypeFromKIVDataType(t), r.glType) << r.kiv;
        EXPECT_EQ(OGLUtils::GetGLenumNormFromKIVDataType(t), r.norm) << r.kiv;
        EXPECT_EQ(OGLUtils::GetSizeFromKIVDataType(t), r.size) << r.kiv;
    }
}

TEST(OGLUtilsTables, UniformSizesAndErrorTexts)
{
    // Sizes count single components, so the 2x2, 3x3 and 4x4 float matrices (0x8B5A to 0x8B5C)
    // give 4, 9 and 16. A type that is not handled gives 0, even between handled neighbours, as
    // 0x8B5F does.
    const uint32_t sizes[][2] = {{0x1404, 1}, {0x1406, 1}, {0x8B56, 1}, {0x8B5E, 1}, {0x8B60, 1}, {0x8B50, 2},
                                 {0x8B53, 2}, {0x8B57, 2}, {0x8B51, 3}, {0x8B54, 3}, {0x8B58, 3}, {0x8B52, 4},
                                 {0x8B55, 4}, {0x8B59, 4}, {0x8B5A, 4}, {0x8B5B, 9}, {0x8B5C, 16}, {0x8B5D, 0},
                                 {0x8B5F, 0}, {0, 0}};
    for (const auto& c : sizes)
        EXPECT_EQ(OGLUtils::UniformTypeSize(c[0]), c[1]) << std::hex << c[0];

    // Unknown codes are printed as signed decimals: 0x507 becomes 1287 and 0xFFFFFFFF becomes -1.
    const std::pair<uint32_t, const char*> texts[] = {
        {0, "GL_NO_ERROR"},          {0x500, "GL_INVALID_ENUM"},     {0x501, "GL_INVALID_VALUE"},
        {0x502, "GL_INVALID_OPERATION"}, {0x503, "GL_STACK_OVERFLOW"}, {0x504, "GL_STACK_UNDERFLOW"},
        {0x505, "GL_OUT_OF_MEMORY"}, {0x506, "GL_INVALID_FRAMEBUFFER_OPERATION"}, {0x507, "UNKNOWN ERROR: 1287"},
        {0xFFFFFFFF, "UNKNOWN ERROR: -1"}};
    for (const auto& t : texts)
        EXPECT_STREQ(OGLUtils::GetGLErrorString(t.first).c_str(), t.second);
}
