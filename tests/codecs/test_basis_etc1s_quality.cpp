// PSNR and bits per texel of the test photographs through the ETC1S encoder
// (BasisLZ codebooks) at qualities 0 to 4, with the size of the .basis file
// that holds them. From one quality to the next PSNR may not fall by more than
// 0.1 dB, and quality 4 (16128 endpoints and selectors) keeps 30 dB on every
// photograph, in RGB and, for the logo, in alpha.
#include "codecs/BASISUCodec.h"
#include "support/BasisFiles.h"
#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace moxtexture;

namespace
{

struct Result
{
    double rgb = 0, alpha = 0, bitsPerTexel = 0;
};

Result etc1s(const codectest::TestImage& photo, LumakitCompressorQuality quality)
{
    const PixelType rgba('r', 'g', 'b', 'a', 8, 8, 8, 8);
    const CMOXTexture source(CMOXTextureHeader(rgba, photo.height, photo.width), photo.rgba.data());
    CMOXTexture blocks(CMOXTextureHeader(PixelType(LPF_BASISU_ETC1S), photo.height, photo.width));
    EXPECT_NE(BASISUCompress(source, blocks, LPF_BASISU_ETC1S, quality, 0), 0u) << photo.name;
    std::vector<uint8_t> decoded(photo.rgba.size());
    EXPECT_EQ(BASISUDecompress(blocks, decoded.data(), LPF_BASISU_ETC1S, 0, 0, 0), decoded.size()) << photo.name;
    const std::vector<uint8_t> file = codectest::basisFileOf(blocks);
    return {codectest::psnrRGB(photo.rgba.data(), decoded.data(), photo.pixels()),
            codectest::psnr({photo.rgba.data(), 4, 3}, {decoded.data(), 4, 3}, photo.pixels()),
            double(file.size()) * 8.0 / double(photo.pixels())};
}

} // namespace

TEST(BasisETC1SQuality, PhotographsAtEveryQuality)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;

    std::printf("%-20s", "photo dB (bits/texel)");
    for (unsigned q = 0; q <= 4; ++q)
        std::printf("   quality %u    ", q);
    std::printf("\n");
    for (const codectest::TestImage& photo : photos)
    {
        Result r[5];
        for (unsigned q = 0; q <= 4; ++q)
            r[q] = etc1s(photo, LumakitCompressorQuality(q));
        std::printf("%-20s", photo.name.c_str());
        for (const Result& x : r)
            std::printf("  %6.2f (%5.2f)", x.rgb, x.bitsPerTexel);
        std::printf("\n");
        if (photo.name == "logo")
        {
            std::printf("%-20s", "logo alpha");
            for (const Result& x : r)
                std::printf("  %6.2f        ", x.alpha);
            std::printf("\n");
        }
        for (unsigned q = 1; q <= 4; ++q)
        {
            EXPECT_GE(r[q].rgb, r[q - 1].rgb - 0.1) << photo.name << " quality " << q;
            EXPECT_GE(r[q].alpha, r[q - 1].alpha - 0.1) << photo.name << " quality " << q;
        }
        EXPECT_GE(r[4].rgb, 30.0) << photo.name;
        EXPECT_GE(r[4].alpha, 30.0) << photo.name;
    }
}
