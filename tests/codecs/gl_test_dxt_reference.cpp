/*
 * Cross-checks the BC1 to BC5 decoder against an OpenGL decoder, surface by surface. Blocks come
 * either from the codec's own encoder, fed with photographs and generated images, or from a seeded
 * random generator. Each set of blocks is decoded once by the codec and once by GL into tightly
 * packed bytes, which are then compared value by value under a tolerance chosen from the format
 * table. The largest differences are gathered per format and printed even when everything passes.
 * The tests share one GL decoder, created before the first of them and deleted after the last.
 */
#include "codecs/DXTCodec.h"
#include "support/GLReferenceDecoder.h"
#include "support/GeneratedImages.h"
#include "support/TestPhotos.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

using namespace moxtexture;

namespace
{

// One row pairs the codec's arguments (format, signedData) with the GL formats that must give the
// same byte layout; channels has to match readFormat, since it also sets the expected output size.
struct Format
{
    const char* name;
    LumakitPixelFormat format;
    bool signedData;
    GLenum internalFormat;
    GLenum readFormat;
    GLenum readType;
    unsigned channels;
    bool s3tc;
};

// DXT2 and DXT4 decode like DXT3 and DXT5; GL has only the latter.
const Format kFormats[] = {
    {"BC1", LPF_BC1, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {"BC2 (DXT2)", LPF_DXT2, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {"BC2 (DXT3)", LPF_DXT3, false, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {"BC3 (DXT4)", LPF_DXT4, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {"BC3 (DXT5)", LPF_DXT5, false, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {"BC4", LPF_BC4, false, GL_COMPRESSED_RED_RGTC1, GL_RED, GL_UNSIGNED_BYTE, 1, false},
    {"BC4 signed", LPF_BC4, true, GL_COMPRESSED_SIGNED_RED_RGTC1, GL_RED, GL_BYTE, 1, false},
    {"BC5", LPF_BC5, false, GL_COMPRESSED_RG_RGTC2, GL_RG, GL_UNSIGNED_BYTE, 2, false},
    {"BC5 signed", LPF_BC5, true, GL_COMPRESSED_SIGNED_RG_RGTC2, GL_RG, GL_BYTE, 2, false},
};

// Running maxima over the surfaces of one format. Four-channel formats fill colour and alpha, the
// others only channel, so the unused fields stay 0 in the printed line.
struct Worst
{
    int colour = 0;
    int alpha = 0;
    int channel = 0;
};

// Compares one surface decoded by the codec and by GL. Colours of BC1-BC3 may
// differ by 3 (the codec weighs 42/22 where GL takes thirds), alpha must be
// equal; BC4 and BC5 must be equal, signed ones within 1 (GL reads -128 as -1.0,
// which comes back as -127).
void compare(const Format& f, const std::string& what, const std::vector<uint8_t>& ours,
             const std::vector<uint8_t>& gl, Worst& worst)
{
    // A fatal assertion leaves only this function, so the caller goes on to its next surface; here
    // it also keeps the loop from reading past the shorter buffer.
    ASSERT_EQ(ours.size(), gl.size()) << what;
    int reported = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        // Channels are interleaved: with four of them, byte 7 is pixel 1, channel 3, an alpha
        // value.
        const unsigned channel = unsigned(i % f.channels);
        int d;
        int allowed;
        if (f.channels == 4)
        {
            d = std::abs(int(ours[i]) - int(gl[i]));
            allowed = channel == 3 ? 0 : 3;
            int& w = channel == 3 ? worst.alpha : worst.colour;
            w = std::max(w, d);
        }
        else
        {
            // Signed bytes must be widened as int8_t: 0xFF against 0x00 is -1 against 0, a
            // difference of 1, where an unsigned reading would give 255.
            d = f.signedData ? std::abs(int(int8_t(ours[i])) - int(int8_t(gl[i])))
                             : std::abs(int(ours[i]) - int(gl[i]));
            allowed = f.signedData ? 1 : 0;
            worst.channel = std::max(worst.channel, d);
        }
        // The counter advances only for values beyond the tolerance, so at most five failures are
        // reported per surface, while the maxima above still take in every value.
        if (d > allowed && reported++ < 5)
            ADD_FAILURE() << what << ", " << f.name << ": pixel " << i / f.channels << " channel " << channel
                          << ": codec " << int(ours[i]) << ", GL " << int(gl[i]);
    }
}

class DxtGLReference : public ::testing::Test
{
protected:
    // softpipe: llvmpipe's sampler rounds RGTC and S3TC alpha approximately, so
    // only Mesa's exact decoders can be held to equality.
    static void SetUpTestSuite()
    {
        s_gl = new codectest::GLReferenceDecoder(codectest::GLReferenceDecoder::Driver::Softpipe);
    }
    static void TearDownTestSuite()
    {
        delete s_gl;
        s_gl = nullptr;
    }

    void SetUp() override
    {
        // This has to come before the extension query, which needs a working GL. A fatal failure
        // or a skip in SetUp keeps the test body from running.
        ASSERT_TRUE(s_gl->ready()) << "no reference GL: " << s_gl->error();
        if (!s_gl->hasExtension("GL_EXT_texture_compression_s3tc"))
            GTEST_SKIP() << "the GL (" << s_gl->renderer()
                         << ") lacks GL_EXT_texture_compression_s3tc; BC1-BC3 cannot be cross-checked";
    }

    // Decodes blocks of a width x height surface both ways and compares.
    void check(const Format& f, const std::string& what, const std::vector<uint8_t>& blocks, unsigned width,
               unsigned height, Worst& worst)
    {
        // The call with a null output only supplies the size for the buffer; the second call
        // decodes into it and must return the same size.
        std::vector<uint8_t> ours(
            DXTDecompress(blocks.data(), nullptr, width, height, f.format, f.signedData));
        // The output covers the exact surface, not whole blocks: 5 x 3 texels of BC5 give 30
        // bytes.
        ASSERT_EQ(ours.size(), size_t(width) * height * f.channels);
        ASSERT_EQ(DXTDecompress(blocks.data(), ours.data(), width, height, f.format, f.signedData),
                  ours.size());
        std::vector<uint8_t> gl;
        ASSERT_TRUE(s_gl->decode(f.internalFormat, blocks.data(), blocks.size(), width, height, f.readFormat,
                                 f.readType, gl))
            << what << ", " << f.name << ": " << s_gl->error();
        compare(f, what, ours, gl, worst);
    }

    void checkImages(const std::vector<codectest::TestImage>& images)
    {
        for (const Format& f : kFormats)
        {
            Worst worst;
            for (const codectest::TestImage& image : images)
            {
                // Sized by a call with null output, then filled by the second call, whose return
                // value must agree.
                std::vector<uint8_t> blocks(DXTCompress(image.rgba.data(), nullptr, image.width, image.height,
                                                        f.format, f.signedData));
                ASSERT_EQ(DXTCompress(image.rgba.data(), blocks.data(), image.width, image.height, f.format,
                                      f.signedData),
                          blocks.size());
                check(f, image.name, blocks, image.width, image.height, worst);
            }
            std::cout << f.name << ": largest difference to GL, colour " << worst.colour << ", alpha "
                      << worst.alpha << ", channel " << worst.channel << "\n";
        }
    }

    static codectest::GLReferenceDecoder* s_gl;
};

codectest::GLReferenceDecoder* DxtGLReference::s_gl = nullptr;

} // namespace

TEST_F(DxtGLReference, EncodedPhotographsDecodeAsGLDoes)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    // An empty list would otherwise pass without comparing anything.
    ASSERT_FALSE(photos.empty()) << error;
    checkImages(photos);
}

TEST_F(DxtGLReference, EncodedGeneratedImagesDecodeAsGLDoes)
{
    checkImages(codectest::generatedImages());
}

// Arbitrary block bytes reach every mode an encoder may never emit: three-colour
// BC1, colour 0 not above colour 1 in BC2 and BC3, six-value channel blocks,
// negative signed endpoints.
TEST_F(DxtGLReference, RandomBlocksDecodeAsGLDoes)
{
    // The fixed seed makes each run repeat the same bytes. The generator runs on across formats
    // and sizes, so a change to either list alters the blocks of the entries after it.
    std::mt19937 rng(4104);
    // All but the first size have edges that end inside a 4 x 4 block, so partial blocks are
    // covered too.
    const unsigned sizes[][2] = {{64, 64}, {5, 3}, {1, 1}, {13, 7}};
    for (const Format& f : kFormats)
    {
        Worst worst;
        for (const auto& s : sizes)
        {
            // Neither source nor output is given: the call serves only to learn how many bytes the
            // blocks of this surface take.
            std::vector<uint8_t> blocks(DXTCompress(nullptr, nullptr, s[0], s[1], f.format, f.signedData));
            for (auto& b : blocks)
                b = uint8_t(rng());
            check(f, "random " + std::to_string(s[0]) + "x" + std::to_string(s[1]), blocks, s[0], s[1],
                  worst);
        }
        std::cout << f.name << " random blocks: largest difference to GL, colour " << worst.colour
                  << ", alpha " << worst.alpha << ", channel " << worst.channel << "\n";
    }
}
