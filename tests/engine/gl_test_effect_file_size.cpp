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
#include <string>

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
