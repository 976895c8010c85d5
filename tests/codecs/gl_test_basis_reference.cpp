// Every UASTC block the encoder writes, transcoded to ASTC 4x4, decodes through
// Mesa's ASTC decoder to the texels of BASISUDecompress: the generated images,
// noise and the photographs' top-left corners, at every search depth. GL
// decodes LDR ASTC to 16-bit values and rounds them to 8 bits itself, astcenc
// its own way: the two may differ by one step. ETC1S blocks, as the ETC1S
// decoder builds them from endpoints and selectors, decode through Mesa's ETC2
// decoder to exactly the decoder's texels.
#include "codecs/BASISUCodec.h"
#include "codecs/ETC1SDecoder.h"
#include "codecs/ETCBlockDecoder.h"
#include "codecs/UASTCBlock.h"
#include "support/AstcGLSuite.h"
#include "support/GeneratedImages.h"
#include "support/TestPhotos.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace moxtexture;

class BasisGLReference : public codectest::AstcGLSuite<>
{
protected:
    // Encodes image, decodes it both ways and compares; returns the worst difference.
    int check(const codectest::TestImage& image, LumakitCompressorQuality quality)
    {
        const PixelType rgba('r', 'g', 'b', 'a', 8, 8, 8, 8);
        const CMOXTexture source(CMOXTextureHeader(rgba, image.height, image.width), image.rgba.data());
        CMOXTexture uastc(CMOXTextureHeader(PixelType(LPF_BASISU_UASTC), image.height, image.width));
        const std::string what = image.name + " " + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + " quality " + std::to_string(quality);
        EXPECT_NE(BASISUCompress(source, uastc, LPF_BASISU_UASTC, quality, 0), 0u) << what;
        std::vector<uint8_t> ours(image.rgba.size());
        EXPECT_EQ(BASISUDecompress(uastc, ours.data(), LPF_BASISU_UASTC, 0, 0, 0), ours.size()) << what;

        std::vector<uint8_t> astc(uastc.getDataBufferSize());
        for (size_t b = 0; b + 16 <= astc.size(); b += 16)
            UASTCToASTC(uastc.getDataPtr() + b, astc.data() + b);
        return worstAgainstGL(GL_COMPRESSED_RGBA_ASTC_4x4_KHR, astc.data(), astc.size(), image.width, image.height,
                              ours.data(), ours.size(), what, "ours");
    }
};

TEST_F(BasisGLReference, GeneratedImagesAndNoiseAtEveryDepth)
{
    std::vector<codectest::TestImage> images = codectest::generatedImages();
    images.push_back(codectest::noise(40, 28, 3));
    int worst = 0;
    for (unsigned q = LCQ_Fastest; q <= LCQ_VeryHigh; ++q)
        for (const codectest::TestImage& image : images)
            worst = std::max(worst, check(image, LumakitCompressorQuality(q)));
    std::printf("worst difference to GL: %d\n", worst);
}

// The photographs bring the modes the generated images rarely need (grey with
// alpha in the logo); their top-left 128 x 128 keeps the run short.
TEST_F(BasisGLReference, PhotographCorners)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    int worst = 0;
    for (const codectest::TestImage& photo : photos)
    {
        codectest::TestImage corner{photo.name, std::min(photo.width, 128u), std::min(photo.height, 128u), {}};
        for (unsigned y = 0; y < corner.height; ++y)
            corner.rgba.insert(corner.rgba.end(), photo.rgba.begin() + 4 * (size_t(y) * photo.width),
                               photo.rgba.begin() + 4 * (size_t(y) * photo.width + corner.width));
        worst = std::max(worst, check(corner, LCQ_Normal));
    }
    std::printf("worst difference to GL: %d\n", worst);
}

TEST_F(BasisGLReference, ETC1SBlocksAsTheDecoderBuildsThem)
{
    // 64 x 64 texels of random endpoints (every colour, every table) and selectors.
    constexpr unsigned kSide = 64, kBlocks = kSide / 4;
    std::mt19937 random(5);
    std::vector<uint8_t> blocks, ours(kSide * kSide * 4);
    for (unsigned b = 0; b < kBlocks * kBlocks; ++b)
    {
        SETC1SEndpoint e{{uint8_t(random() % 32), uint8_t(random() % 32), uint8_t(random() % 32)},
                         uint8_t(b % 8)};
        const uint8_t selector[4] = {uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
        const uint64_t word = ETC1SDecoder::ETC1Block(e, selector);
        for (int k = 7; k >= 0; --k)
            blocks.push_back(uint8_t(word >> (8 * k)));
        uint8_t texels[64];
        etc::DecodeColourBlock(word, false, texels);
        for (unsigned t = 0; t < 16; ++t)
            std::memcpy(&ours[(((b / kBlocks) * 4 + t / 4) * kSide + (b % kBlocks) * 4 + t % 4) * 4], texels + t * 4, 4);
    }
    std::vector<uint8_t> gl;
    ASSERT_TRUE(s_gl->decode(GL_COMPRESSED_RGB8_ETC2, blocks.data(), blocks.size(), kSide, kSide, GL_RGBA,
                             GL_UNSIGNED_BYTE, gl))
        << s_gl->error();
    ASSERT_EQ(gl.size(), ours.size());
    for (size_t i = 0; i < gl.size(); ++i)
        ASSERT_EQ(int(gl[i]), int(ours[i])) << "texel " << i / 4 << " channel " << i % 4;
}
