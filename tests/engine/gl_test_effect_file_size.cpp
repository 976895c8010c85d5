// The sizes of the files a scene's effects are loaded from: an effect file, or a shader file it
// names, that is larger than the load takes (a capture or a video named by mistake) is refused
// before it is read, and the task list names the file and its size; one at the limit loads.

#include "../support/OddSizedFiles.h"
#include "support/GLEffectManagerFixture.h"
#include "support/scene_fixture.h"

#include "engine/CEffectManager.h"
#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace scenefixture;

namespace
{

enum class EFile
{
    Effect,
    FragmentShader,
};

struct SSizeCase
{
    const char* name;
    EFile file;
    uint64_t size;
    // A sparse file of size bytes (nothing but zero bytes), else working text padded to size.
    bool sparse;
    // What the row says of the size, when the file is refused.
    const char* refusal;
};

void PrintTo(const SSizeCase& c, std::ostream* out)
{
    *out << c.name;
}

const uint64_t c_effectLimit = CMOXTJEXParser::EffectFileSizeLimit();
const uint64_t c_shaderLimit = CMOXTJEXParser::ShaderFileSizeLimit();

const SSizeCase c_cases[] = {
    {"sparse_1GiB_shader", EFile::FragmentShader, uint64_t(1) << 30, true,
     "too large to open: the file is 1.00 GiB (1073741824 bytes)"},
    {"sparse_1GiB_effect", EFile::Effect, uint64_t(1) << 30, true,
     "too large to open: the file is 1.00 GiB (1073741824 bytes)"},
    {"shader_over_limit", EFile::FragmentShader, c_shaderLimit + 1, false,
     "too large to open: the file is 2.00 MiB (2097153 bytes)"},
    {"effect_over_limit", EFile::Effect, c_effectLimit + 1, false,
     "too large to open: the file is 4.00 MiB (4194305 bytes)"},
    {"shader_at_limit", EFile::FragmentShader, c_shaderLimit, false, nullptr},
    {"effect_at_limit", EFile::Effect, c_effectLimit, false, nullptr},
};

// text followed by comment lines, size bytes in all.
std::string PaddedTo(std::string text, uint64_t size)
{
    text.reserve(size);
    while (text.size() < size)
    {
        const size_t line = static_cast<size_t>(std::min<uint64_t>(size - text.size(), 8192));
        std::string pad(line, line < 3 ? '\n' : 'x');
        if (line >= 3)
        {
            pad[0] = pad[1] = '/';
            pad.back() = '\n';
        }
        text += pad;
    }
    return text;
}

const char c_blueShader[] = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";

// An effect file whose fragment shader is the file fragment.
std::string EffectNaming(const std::string& fragment)
{
    return std::string(jexpieces::c_header) + "[TEXTURES]\n[/TEXTURES]\n" + jexpieces::c_objectVertexShader +
           "[FRAGMENTSHADER]\n\tNAME FS\n\tFILE " + fragment + "\n[/FRAGMENTSHADER]\n" +
           "[EFFECT]\n\tNAME Blue\n\tATTRIBUTE inVertex POSITION\n\tUNIFORM WVP WORLDVIEWPROJECTION\n"
           "\tVERTEXSHADER VS\n\tFRAGMENTSHADER FS\n[/EFFECT]\n";
}

class GLEffectFileSize : public GLEffectManager, public testing::WithParamInterface<SSizeCase>
{
};

} // namespace

TEST_P(GLEffectFileSize, AFileOverTheLimitIsRefusedUnreadWithItsSizeAndOneAtTheLimitLoads)
{
    const SSizeCase& c = GetParam();
    const std::string effect = m_dir.File("blue.jex");
    const std::string shader = m_dir.File("blue.fsh");
    const std::string& sized = c.file == EFile::Effect ? effect : shader;
    if (c.file == EFile::Effect)
        WriteText(shader, c_blueShader);
    else
        WriteText(effect, EffectNaming(shader));
    if (c.sparse)
        ASSERT_TRUE(moxtest::MakeSparseFile(sized, c.size));
    else
        WriteText(sized, PaddedTo(c.file == EFile::Effect ? EffectNaming(shader) : c_blueShader, c.size));

    Open("__sphere.kiv");
    m_scene->SetMaterialToUseEffectFile(0, effect, "Blue");
    const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
    Init();
    const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
    ASSERT_TRUE(before.known && after.known);

    const auto rows = Rows(TaskListType::eMaterial);
    ASSERT_EQ(rows.size(), 1u) << Describe();
    if (!c.refusal)
    {
        // Passed, or not checked where no compiler answers.
        const std::string loaded = "Material 'Material' using effect file '" + effect + "' ... ";
        EXPECT_TRUE(rows[0].text == loaded + "passed." || rows[0].text == loaded + "not checked.") << Describe();
        EXPECT_EQ(Centre(Frame()), (CPixel{0, 0, 255, 255}));
        return;
    }
    EXPECT_EQ(rows[0].text, "Material 'Material' using effect file '" + effect + "' ... failed.");
    ASSERT_EQ(m_output.parsed.size(), 1u) << Describe();
    EXPECT_EQ(m_output.parsed[0].file, effect);
    EXPECT_NE(m_output.parsed[0].text.find(sized), std::string::npos) << Describe();
    EXPECT_NE(m_output.parsed[0].text.find(c.refusal), std::string::npos) << Describe();
    // Refused before it was read, and never held.
    EXPECT_LT(after.readBytes - before.readBytes, uint64_t(1) << 20);
    EXPECT_LT(after.peakKiB - before.peakKiB, 64u * 1024) << "the file was held";
}

INSTANTIATE_TEST_SUITE_P(Sizes, GLEffectFileSize, testing::ValuesIn(c_cases),
                         [](const testing::TestParamInfo<SSizeCase>& info) { return info.param.name; });

namespace
{

// How an effect names its fragment shader file, the scene's folder the current one, as the
// window makes it when the scene opens.
struct SNameCase
{
    const char* what;
    // The name on the FILE line.
    const char* written;
    // The file it reaches, in the scene's folder.
    const char* reached;
    // written is a symbolic link to reached.
    bool link;
    // The path it is looked for as, in the scene's folder, which the refusal names: a link
    // keeps its name.
    const char* looked;
};

const SNameCase c_names[] = {
    {"relative", "blue.fsh", "blue.fsh", false, "blue.fsh"},
    {"dot_dot", "sub/../blue.fsh", "blue.fsh", false, "blue.fsh"},
    {"backslashes", "sub\\blue.fsh", "sub/blue.fsh", false, "sub/blue.fsh"},
    {"symbolic_link", "link.fsh", "sub/blue.fsh", true, "link.fsh"},
};

void PrintTo(const SNameCase& c, std::ostream* out)
{
    *out << c.what;
}

// The 1-based line of the FILE line in EffectNaming's text.
int FileLine(const std::string& effect)
{
    const size_t at = effect.find("\tFILE ");
    return 1 + static_cast<int>(std::count(effect.begin(), effect.begin() + static_cast<long>(at), '\n'));
}

class GLEffectFileNames : public GLEffectManager, public testing::WithParamInterface<SNameCase>
{
protected:
    void SetUp() override
    {
        GLEffectManager::SetUp();
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        m_cwd = cwd;
        free(cwd);
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(m_cwd.c_str()), 0);
        GLEffectManager::TearDown();
    }

    // The material's row of the last load.
    std::string MaterialRow() const
    {
        const auto rows = Rows(TaskListType::eMaterial);
        return rows.size() == 1 ? rows[0].text : "rows: " + std::to_string(rows.size());
    }

    std::string m_cwd;
};

} // namespace

// A shader file over the limit, whatever the name that reaches it: refused with the path it was
// looked for as, its line and its size, the object still drawn (by the default effect); made small again, the
// reload draws it, and grown again it is refused again, nothing of the last load kept.
TEST_P(GLEffectFileNames, TheShaderFileReachedIsRefusedWithItsSizeAndLoadsOnceMadeSmall)
{
    const SNameCase& c = GetParam();
    ASSERT_EQ(mkdir(m_dir.File("sub").c_str(), 0700), 0);
    const std::string reached = m_dir.File(c.reached);
    if (c.link)
    {
        ASSERT_EQ(symlink(c.reached, m_dir.File(c.written).c_str()), 0);
    }
    const std::string effect = m_dir.File("blue.jex");
    const std::string text = EffectNaming(c.written);
    WriteText(effect, text);

    const std::string passed = "Material 'Material' using effect file '" + effect + "' ... passed.";
    const std::string unchecked = "Material 'Material' using effect file '" + effect + "' ... not checked.";
    const std::string failed = "Material 'Material' using effect file '" + effect + "' ... failed.";
    const std::string refusal = "Error loading file '" + m_dir.File(c.looked) +
                                "' in [FRAGMENTSHADER] on line " + std::to_string(FileLine(text)) +
                                ": too large to open: the file is 2.00 MiB (2097153 bytes)\n";

    struct
    {
        const char* step;
        uint64_t size;
        bool loads;
    } steps[] = {
        {"over the limit", c_shaderLimit + 1, false},
        {"at the limit", c_shaderLimit, true},
        {"over the limit again", c_shaderLimit + 1, false},
        {"ordinary", sizeof c_blueShader - 1, true},
    };
    Open("__sphere.kiv");
    m_scene->SetMaterialToUseEffectFile(0, effect, "Blue");
    long stamp = 100;
    bool first = true;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        WriteText(reached, PaddedTo(c_blueShader, s.size));
        SetStamp(reached, stamp += 100);
        m_output.items.clear();
        m_output.parsed.clear();
        if (first)
            Init();
        else
            m_manager->LoadEffects();
        first = false;
        const CPixel centre = Centre(Frame());
        if (s.loads)
        {
            EXPECT_TRUE(MaterialRow() == passed || MaterialRow() == unchecked) << Describe();
            EXPECT_TRUE(m_output.parsed.empty()) << Describe();
            EXPECT_EQ(centre, (CPixel{0, 0, 255, 255}));
            continue;
        }
        EXPECT_EQ(MaterialRow(), failed) << Describe();
        ASSERT_EQ(m_output.parsed.size(), 1u) << Describe();
        EXPECT_EQ(m_output.parsed[0].text, refusal);
        EXPECT_EQ(m_output.parsed[0].file, effect);
        // The object is still drawn, by the default effect.
        EXPECT_NE(centre, (CPixel{0, 0, 255, 255}));
        EXPECT_NE(centre, (CPixel{0, 0, 0, 255})) << "the object was not drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, GLEffectFileNames, testing::ValuesIn(c_names),
                         [](const testing::TestParamInfo<SNameCase>& info) { return info.param.what; });

// The effect file over the limit, reached through a symbolic link: refused with its size, the
// object drawn by the default effect; made small, the reload draws it.
TEST_F(GLEffectManager, AnEffectFileOverTheLimitLoadsOnceMadeSmall)
{
    const std::string shader = m_dir.File("blue.fsh");
    WriteText(shader, c_blueShader);
    const std::string real = m_dir.File("real.jex");
    const std::string effect = m_dir.File("blue.jex");
    ASSERT_EQ(symlink(real.c_str(), effect.c_str()), 0);
    WriteText(real, PaddedTo(EffectNaming(shader), c_effectLimit + 1));
    SetStamp(real, 100);

    Open("__sphere.kiv");
    m_scene->SetMaterialToUseEffectFile(0, effect, "Blue");
    Init();
    const auto rows = Rows(TaskListType::eMaterial);
    ASSERT_EQ(rows.size(), 1u) << Describe();
    EXPECT_EQ(rows[0].text, "Material 'Material' using effect file '" + effect + "' ... failed.");
    ASSERT_EQ(m_output.parsed.size(), 1u) << Describe();
    EXPECT_EQ(m_output.parsed[0].text,
              "Unable to open file " + effect + ": too large to open: the file is 4.00 MiB (4194305 bytes)");
    const CPixel drawn = Centre(Frame());
    EXPECT_NE(drawn, (CPixel{0, 0, 0, 255})) << "the object was not drawn";
    EXPECT_NE(drawn, (CPixel{0, 0, 255, 255}));

    WriteText(real, EffectNaming(shader));
    SetStamp(real, 200);
    m_output.items.clear();
    m_output.parsed.clear();
    m_manager->LoadEffects();
    const auto again = Rows(TaskListType::eMaterial);
    ASSERT_EQ(again.size(), 1u) << Describe();
    const std::string loaded = "Material 'Material' using effect file '" + effect + "' ... ";
    EXPECT_TRUE(again[0].text == loaded + "passed." || again[0].text == loaded + "not checked.")
        << Describe();
    EXPECT_EQ(Centre(Frame()), (CPixel{0, 0, 255, 255}));
}
