// ETC1, ETC2 and EAC decoding cross-checked against Mesa's decoders: random blocks
// (random bytes reach every mode, the differential overflows that select T, H and
// planar included) decode to the same texels as GL. Mesa cannot hand ETC textures
// back through glGetTexImage, so every texel is fetched in a shader into a float
// framebuffer. The 8-bit formats compare exactly; EAC compares at the 11-bit
// precision the format defines.
#include "codecs/ETCDecompress.h"
#include "support/GLReferenceDecoder.h"
#include "support/GLTexelFetch.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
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

// ETC1 is the part of ETC2 RGB whose differential sums stay in range, and the codec
// decodes both alike, so ETC2 RGB is its reference.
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

// The 11-bit value inside a widened 16-bit one: the replication puts it on top.
int ElevenBits(const uint8_t* texel, bool isSigned)
{
    uint16_t v;
    std::memcpy(&v, texel, 2);
    if (!isSigned)
        return v >> 5;
    const int s = int16_t(v);
    return s < 0 ? -((-s) >> 5) : s >> 5;
}

std::vector<uint8_t> RandomBlocks(size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data)
        b = uint8_t(rng());
    return data;
}

} // namespace

class EtcGLReference : public ::testing::Test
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

codectest::GLReferenceDecoder* EtcGLReference::s_gl = nullptr;
codectest::GLTexelFetch* EtcGLReference::s_fetch = nullptr;

// 3 surfaces of 128 x 32 texels (256 blocks each) and one of odd size per format.
TEST_F(EtcGLReference, RandomBlocksDecodeAsMesaDoes)
{
    const unsigned sizes[][2] = {{128, 32}, {128, 32}, {128, 32}, {13, 7}};
    for (const Format& f : kFormats)
    {
        const size_t blockBytes = (f.format == LPF_ETC2_RGBA || f.format == LPF_EAC_RG11) ? 16 : 8;
        unsigned seed = 1;
        int reported = 0;
        size_t compared = 0;
        for (const auto& size : sizes)
        {
            const unsigned w = size[0], h = size[1];
            const auto blocks = RandomBlocks(size_t((w + 3) / 4) * ((h + 3) / 4) * blockBytes, seed++);
            std::vector<uint8_t> ours(ETCDecompress(nullptr, nullptr, w, h, f.format, f.isSigned));
            ASSERT_EQ(ETCDecompress(blocks.data(), ours.data(), w, h, f.format, f.isSigned), ours.size());

            std::vector<float> gl;
            ASSERT_TRUE(s_fetch->fetch(f.internalFormat, blocks.data(), blocks.size(), w, h, gl))
                << f.name << ": " << s_fetch->error();
            const size_t values = size_t(w) * h * f.channels;
            for (size_t i = 0; i < values; ++i)
            {
                const float g = gl[(i / f.channels) * 4 + i % f.channels];
                int mine, theirs;
                if (IsEAC(f))
                {
                    mine = ElevenBits(ours.data() + i * 2, f.isSigned);
                    theirs = int(std::lround(g * (f.isSigned ? 1023.0f : 2047.0f)));
                }
                else
                {
                    mine = ours[i];
                    theirs = int(std::lround(g * 255.0f));
                }
                if (mine != theirs && reported++ < 5)
                    ADD_FAILURE() << f.name << " " << w << "x" << h << " seed " << seed - 1 << ": texel "
                                  << i / f.channels << " channel " << i % f.channels << ": codec " << mine
                                  << ", GL " << theirs;
                ++compared;
            }
        }
        EXPECT_EQ(reported, 0) << f.name << ": " << reported << " differences in " << compared << " values";
    }
}
