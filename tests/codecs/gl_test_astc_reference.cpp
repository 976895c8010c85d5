// LDR blocks written by ASTCCompress decode through Mesa's ASTC decoder to within
// 1 of ASTCDecompress, for every 2D footprint, on the generated images and on
// noise at every preset, in linear and sRGB colour space. GL decodes LDR blocks
// to 16-bit values, astcenc straight to 8 bits: their roundings may differ by
// one step. Every call builds an astcenc context, which takes tens of
// milliseconds, so the generated images go in side by side as one mosaic.
#include "codecs/ASTCCodec.h"
#include "support/AstcGLSuite.h"
#include "support/GeneratedImages.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

// The 2D footprints run in the same order in both enumerations.
GLenum glFormat(LumakitPixelFormat format, bool sRGB)
{
    return (sRGB ? GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR : GL_COMPRESSED_RGBA_ASTC_4x4_KHR) +
           GLenum(format - LPF_ASTC_4x4);
}

} // namespace

class AstcGLReference : public codectest::AstcGLSuite<::testing::TestWithParam<bool>>
{
protected:
    // Compresses image with the codec, decodes it both ways and compares; returns the worst difference.
    int check(const codectest::TestImage& image, LumakitPixelFormat format, LumakitCompressorQuality quality)
    {
        const bool sRGB = GetParam();
        const LumakitColourSpace space = sRGB ? LCS_sRGB : LCS_lRGB;
        const CMOXTexture source(CMOXTextureHeader(kRGBA8, image.height, image.width, 1, 1, 1, 1, space),
                                 image.rgba.data());
        CMOXTexture astc(CMOXTextureHeader(PixelType(format), image.height, image.width, 1, 1, 1, 1, space));
        CMOXTexture ours(CMOXTextureHeader(kRGBA8, image.height, image.width, 1, 1, 1, 1, space));
        const std::string what = image.name + " " + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + " format " + std::to_string(format);
        EXPECT_EQ(ASTCCompress(source, astc, quality, 0), astc.getDataBufferSize()) << what;
        EXPECT_EQ(ASTCDecompress(astc, ours), ours.getDataBufferSize()) << what;

        return worstAgainstGL(glFormat(format, sRGB), astc.getDataPtr(), astc.getDataBufferSize(), image.width,
                              image.height, ours.getDataPtr(), ours.getDataBufferSize(), what, "codec");
    }
};

// The generated kinds at 64 x 64 side by side, cut to a size that is whole
// blocks of no footprint, and one tiny surface inside a single block.
TEST_P(AstcGLReference, GeneratedImagesAtEvery2DFootprint)
{
    codectest::TestImage mosaic{"mosaic", 250, 61, {}};
    std::vector<codectest::TestImage> tiles;
    for (const codectest::TestImage& image : codectest::generatedImages())
        if (image.width == 64 && image.height == 64)
            tiles.push_back(image);
    ASSERT_GE(tiles.size() * 64, mosaic.width);
    for (unsigned y = 0; y < mosaic.height; ++y)
        for (unsigned x = 0; x < mosaic.width; ++x)
        {
            const uint8_t* p = tiles[x / 64].rgba.data() + (size_t(y) * 64 + x % 64) * 4;
            mosaic.rgba.insert(mosaic.rgba.end(), p, p + 4);
        }
    codectest::TestImage tiny = codectest::hardEdges(5, 3);

    int worst = 0;
    for (unsigned f = LPF_ASTC_4x4; f <= LPF_ASTC_12x12; ++f)
        for (const codectest::TestImage* image : {&mosaic, &tiny})
            worst = std::max(worst, check(*image, LumakitPixelFormat(f), LCQ_Fast));
    std::printf("worst difference to GL: %d\n", worst);
}

// Noise drives the encoder into partitions, dual planes and every weight grid.
TEST_P(AstcGLReference, NoiseAtEveryPreset)
{
    const codectest::TestImage noise = codectest::noise(40, 28, 11);
    for (unsigned q = LCQ_Fastest; q <= LCQ_VeryHigh; ++q)
        for (LumakitPixelFormat f : {LPF_ASTC_4x4, LPF_ASTC_6x5, LPF_ASTC_10x8, LPF_ASTC_12x12})
            check(noise, f, LumakitCompressorQuality(q));
}

INSTANTIATE_TEST_SUITE_P(Space, AstcGLReference, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "sRGB" : "linear"; });
