#pragma once

// A suite whose tests decode ASTC LDR blocks with Mesa's llvmpipe and compare the
// texels with a codec's own. One GL serves the whole suite, since bringing one up
// is slow; a test skips where that GL lacks ASTC LDR.

#include "support/GLReferenceDecoder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace codectest
{

template <typename Base = ::testing::Test>
class AstcGLSuite : public Base
{
protected:
    static void SetUpTestSuite() { s_gl = new GLReferenceDecoder(GLReferenceDecoder::Driver::LLVMpipe); }
    static void TearDownTestSuite()
    {
        delete s_gl;
        s_gl = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_gl->ready()) << "no reference GL: " << s_gl->error();
        if (!s_gl->hasExtension("GL_KHR_texture_compression_astc_ldr"))
            GTEST_SKIP() << "the GL (" << s_gl->renderer() << ") lacks GL_KHR_texture_compression_astc_ldr";
    }

    // Decodes the blocks (glFormat, width x height) through GL as 8-bit RGBA and
    // compares them with the codec's texels (called `codec` in the messages):
    // GL rounds LDR blocks from 16 bits, so a difference above 1 fails. Returns
    // the worst difference; 255 when GL cannot decode.
    static int worstAgainstGL(GLenum glFormat, const uint8_t* blocks, size_t size, unsigned width, unsigned height,
                              const uint8_t* texels, size_t texelBytes, const std::string& what, const char* codec)
    {
        std::vector<uint8_t> gl;
        if (!s_gl->decode(glFormat, blocks, size, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl))
        {
            ADD_FAILURE() << what << ": " << s_gl->error();
            return 255;
        }
        EXPECT_EQ(gl.size(), texelBytes) << what;
        int worst = 0, reported = 0;
        for (size_t i = 0; i < gl.size() && i < texelBytes; ++i)
        {
            const int d = std::abs(int(texels[i]) - int(gl[i]));
            worst = std::max(worst, d);
            if (d > 1 && reported++ < 5)
                ADD_FAILURE() << what << ": texel " << i / 4 << " channel " << i % 4 << ": " << codec << " "
                              << int(texels[i]) << ", GL " << int(gl[i]);
        }
        return worst;
    }

    static inline GLReferenceDecoder* s_gl = nullptr;
};

} // namespace codectest
