#pragma once

// The ETC and EAC formats as GL names them, and a test fixture that decodes blocks
// both with the codec and with Mesa (texel by texel, since Mesa cannot hand ETC
// textures back through glGetTexImage) and counts where they differ.

#include "codecs/ETCDecompress.h"
#include "support/GLReferenceDecoder.h"
#include "support/GLTexelFetch.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace codectest
{

struct EtcGLFormat
{
    const char* name;
    LumakitPixelFormat format;
    bool isSigned;
    GLenum internalFormat;
    unsigned channels;
};

// ETC1 is the part of ETC2 RGB whose differential sums stay in range, and the codec
// decodes both alike, so ETC2 RGB is its reference.
inline const EtcGLFormat kEtcGLFormats[] = {
    {"ETC1", LPF_ETC1, false, GL_COMPRESSED_RGB8_ETC2, 3},
    {"ETC2 RGB", LPF_ETC2_RGB, false, GL_COMPRESSED_RGB8_ETC2, 3},
    {"ETC2 RGBA", LPF_ETC2_RGBA, false, GL_COMPRESSED_RGBA8_ETC2_EAC, 4},
    {"ETC2 RGB A1", LPF_ETC2_RGB_A1, false, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 4},
    {"EAC R11", LPF_EAC_R11, false, GL_COMPRESSED_R11_EAC, 1},
    {"EAC R11 signed", LPF_EAC_R11, true, GL_COMPRESSED_SIGNED_R11_EAC, 1},
    {"EAC RG11", LPF_EAC_RG11, false, GL_COMPRESSED_RG11_EAC, 2},
    {"EAC RG11 signed", LPF_EAC_RG11, true, GL_COMPRESSED_SIGNED_RG11_EAC, 2},
};

inline size_t EtcBlockBytes(LumakitPixelFormat format)
{
    return (format == LPF_ETC2_RGBA || format == LPF_EAC_RG11) ? 16 : 8;
}

class EtcGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_gl = new GLReferenceDecoder(GLReferenceDecoder::Driver::LLVMpipe);
        if (s_gl->ready())
            s_fetch = new GLTexelFetch();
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

    /// Decodes the blocks of a w x h surface with the codec and with GL, adds the
    /// values compared to compared and returns how many differ (the first few are
    /// reported as failures, labelled with what). The 8-bit formats compare exactly;
    /// EAC compares at the 11-bit precision the format defines.
    static int CountDifferences(const EtcGLFormat& f, const std::vector<uint8_t>& blocks, unsigned w,
                                unsigned h, const std::string& what, size_t& compared)
    {
        std::vector<uint8_t> ours(moxtexture::ETCDecompress(nullptr, nullptr, w, h, f.format, f.isSigned));
        if (moxtexture::ETCDecompress(blocks.data(), ours.data(), w, h, f.format, f.isSigned) != ours.size())
        {
            ADD_FAILURE() << f.name << " " << what << ": the codec did not decode";
            return 1;
        }
        std::vector<float> gl;
        if (!s_fetch->fetch(f.internalFormat, blocks.data(), blocks.size(), w, h, gl))
        {
            ADD_FAILURE() << f.name << " " << what << ": " << s_fetch->error();
            return 1;
        }
        const bool eac = f.format == LPF_EAC_R11 || f.format == LPF_EAC_RG11;
        int differences = 0;
        const size_t values = size_t(w) * h * f.channels;
        for (size_t i = 0; i < values; ++i, ++compared)
        {
            const float g = gl[(i / f.channels) * 4 + i % f.channels];
            const int mine = eac ? ElevenBits(ours.data() + i * 2, f.isSigned) : ours[i];
            const int theirs = int(std::lround(g * (eac ? (f.isSigned ? 1023.0f : 2047.0f) : 255.0f)));
            if (mine != theirs && differences++ < 5)
                ADD_FAILURE() << f.name << " " << what << ": texel " << i / f.channels << " channel "
                              << i % f.channels << ": codec " << mine << ", GL " << theirs;
        }
        return differences;
    }

private:
    // The 11-bit value inside a widened 16-bit one: the replication puts it on top.
    static int ElevenBits(const uint8_t* texel, bool isSigned)
    {
        uint16_t v;
        std::memcpy(&v, texel, 2);
        if (!isSigned)
            return v >> 5;
        const int s = int16_t(v);
        return s < 0 ? -((-s) >> 5) : s >> 5;
    }

    static inline GLReferenceDecoder* s_gl = nullptr;
    static inline GLTexelFetch* s_fetch = nullptr;
};

} // namespace codectest
