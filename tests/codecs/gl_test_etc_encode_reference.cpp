// Blocks written by the ETC encoder decode through Mesa to exactly the texels the
// codec's decoder gives: every test photograph and generated image, every format
// (the signed EAC ones too) at efforts 0 and 40, so every mode the encoder picks
// is read the same way by a GL driver. Texels are fetched in a shader, as Mesa
// cannot hand ETC textures back through glGetTexImage.
#include "codecs/ETCDecompress.h"
#include "support/ETCEncodeHelpers.h"
#include "support/GLReferenceDecoder.h"
#include "support/GLTexelFetch.h"
#include "support/GeneratedImages.h"
#include "support/TestPhotos.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

struct Format
{
    const char* name;
    LumakitPixelFormat format;
    bool isSigned;
    GLenum internalFormat;
    unsigned channels;
};

const Format kFormats[] = {
    {"ETC1", LPF_ETC1, false, GL_COMPRESSED_RGB8_ETC2, 3},
    {"ETC2 RGB", LPF_ETC2_RGB, false, GL_COMPRESSED_RGB8_ETC2, 3},
    {"ETC2 RGBA", LPF_ETC2_RGBA, false, GL_COMPRESSED_RGBA8_ETC2_EAC, 4},
    {"ETC2 RGB A1", LPF_ETC2_RGB_A1, false, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4},
    {"EAC R11", LPF_EAC_R11, false, GL_COMPRESSED_R11_EAC, 1},
    {"EAC R11 signed", LPF_EAC_R11, true, GL_COMPRESSED_SIGNED_R11_EAC, 1},
    {"EAC RG11", LPF_EAC_RG11, false, GL_COMPRESSED_RG11_EAC, 2},
    {"EAC RG11 signed", LPF_EAC_RG11, true, GL_COMPRESSED_SIGNED_RG11_EAC, 2},
};

bool IsEAC(const Format& f)
{
    return f.format == LPF_EAC_R11 || f.format == LPF_EAC_RG11;
}

int ElevenBits(const uint8_t* texel, bool isSigned)
{
    uint16_t v;
    std::memcpy(&v, texel, 2);
    if (!isSigned)
        return v >> 5;
    const int s = int16_t(v);
    return s < 0 ? -((-s) >> 5) : s >> 5;
}

} // namespace

class EtcEncodeGLReference : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_gl = new codectest::GLReferenceDecoder(codectest::GLReferenceDecoder::Driver::LLVMpipe);
        if (s_gl->ready())
            s_fetch = new codectest::GLTexelFetch();
    }
    static void TearDownTestSuite()
    {
        delete s_fetch;
        s_fetch = nullptr;
        delete s_gl;
        s_gl = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_gl->ready()) << "no reference GL: " << s_gl->error();
        ASSERT_TRUE(s_fetch->ready()) << "no texel fetch: " << s_fetch->error();
    }

    static codectest::GLReferenceDecoder* s_gl;
    static codectest::GLTexelFetch* s_fetch;
};

codectest::GLReferenceDecoder* EtcEncodeGLReference::s_gl = nullptr;
codectest::GLTexelFetch* EtcEncodeGLReference::s_fetch = nullptr;

TEST_F(EtcEncodeGLReference, EncodedBlocksDecodeAsMesaDoes)
{
    std::string error;
    std::vector<codectest::TestImage> images = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(images.empty()) << error;
    for (auto& g : codectest::generatedImages())
        images.push_back(g);
    for (const Format& f : kFormats)
        for (LumakitCompressorQuality quality : {LCQ_Fastest, LCQ_Fast})
        {
            int reported = 0;
            size_t compared = 0;
            for (const codectest::TestImage& image : images)
            {
                const unsigned w = image.width, h = image.height;
                const auto blocks = codectest::etcEncode(image, f.format, quality, f.isSigned, 8);
                ASSERT_FALSE(blocks.empty()) << f.name << " " << image.name;
                std::vector<uint8_t> ours(ETCDecompress(nullptr, nullptr, w, h, f.format, f.isSigned));
                ASSERT_EQ(ETCDecompress(blocks.data(), ours.data(), w, h, f.format, f.isSigned), ours.size());
                std::vector<float> gl;
                ASSERT_TRUE(s_fetch->fetch(f.internalFormat, blocks.data(), blocks.size(), w, h, gl))
                    << f.name << ": " << s_fetch->error();
                const size_t values = size_t(w) * h * f.channels;
                for (size_t i = 0; i < values; ++i)
                {
                    const float g = gl[(i / f.channels) * 4 + i % f.channels];
                    const int mine = IsEAC(f) ? ElevenBits(ours.data() + i * 2, f.isSigned) : ours[i];
                    const int theirs =
                        int(std::lround(g * (IsEAC(f) ? (f.isSigned ? 1023.0f : 2047.0f) : 255.0f)));
                    if (mine != theirs && reported++ < 5)
                        ADD_FAILURE() << f.name << " quality " << quality << " " << image.name << ": texel "
                                      << i / f.channels << " channel " << i % f.channels << ": codec " << mine
                                      << ", GL " << theirs;
                    ++compared;
                }
            }
            EXPECT_EQ(reported, 0) << f.name << ": " << reported << " differences in " << compared
                                   << " values";
        }
}
