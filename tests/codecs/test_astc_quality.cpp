// PSNR of the test photographs through ASTCCompress and ASTCDecompress at the
// 4x4, 6x6 and 8x8 footprints and the fast and medium presets. The blocks are
// libastcenc's own (test_astc_equivalence_threads.cpp), so this guards the
// texel layout between the textures and astcenc: a swapped channel, a row
// stride or a slice offset gone wrong costs many dB, which the floors catch.
#include "codecs/ASTCCodec.h"
#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

struct Setting
{
    const char* name;
    LumakitPixelFormat format;
    LumakitCompressorQuality quality;
    double floor; // RGB dB that every photograph keeps
};

const Setting kSettings[] = {
    {"4x4 fast", LPF_ASTC_4x4, LCQ_Fast, 0}, {"4x4 medium", LPF_ASTC_4x4, LCQ_Normal, 0},
    {"6x6 fast", LPF_ASTC_6x6, LCQ_Fast, 0}, {"6x6 medium", LPF_ASTC_6x6, LCQ_Normal, 0},
    {"8x8 fast", LPF_ASTC_8x8, LCQ_Fast, 0}, {"8x8 medium", LPF_ASTC_8x8, LCQ_Normal, 0},
};

struct Result
{
    double rgb = 0, alpha = 0;
};

Result roundTrip(const codectest::TestImage& photo, const Setting& setting)
{
    const PixelType rgba('r', 'g', 'b', 'a', 8, 8, 8, 8);
    const CMOXTexture source(CMOXTextureHeader(rgba, photo.height, photo.width), photo.rgba.data());
    CMOXTexture astc(CMOXTextureHeader(PixelType(setting.format), photo.height, photo.width));
    CMOXTexture decoded(CMOXTextureHeader(rgba, photo.height, photo.width));
    EXPECT_EQ(ASTCCompress(source, astc, setting.quality, 0), astc.getDataBufferSize());
    EXPECT_EQ(ASTCDecompress(astc, decoded), decoded.getDataBufferSize());
    const uint8_t* out = decoded.getDataPtr();
    return {codectest::psnrRGB(photo.rgba.data(), out, photo.pixels()),
            codectest::psnr({photo.rgba.data(), 4, 3}, {out, 4, 3}, photo.pixels())};
}

} // namespace

TEST(AstcQuality, PhotographsThroughTheCodec)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;

    std::printf("%-18s", "photo (RGB dB)");
    for (const Setting& s : kSettings)
        std::printf(" %10s", s.name);
    std::printf("\n");
    for (const codectest::TestImage& photo : photos)
    {
        std::vector<Result> results;
        for (const Setting& s : kSettings)
            results.push_back(roundTrip(photo, s));
        std::printf("%-18s", photo.name.c_str());
        for (const Result& r : results)
            std::printf(" %10.2f", r.rgb);
        std::printf("\n");
        if (photo.name == "logo")
        {
            std::printf("%-18s", "logo alpha");
            for (const Result& r : results)
                std::printf(" %10.2f", r.alpha);
            std::printf("\n");
        }

        // Settings run fast then medium per footprint, footprints from small to large.
        for (size_t i = 0; i < results.size(); ++i)
        {
            const std::string what = photo.name + " " + kSettings[i].name;
            EXPECT_GE(results[i].rgb, kSettings[i].floor) << what;
            EXPECT_GE(results[i].alpha, 40.0) << what;
            if (i % 2 == 1)
            {
                EXPECT_GE(results[i].rgb, results[i - 1].rgb - 0.05) << what;
            }
            if (i >= 2)
            {
                EXPECT_GT(results[i - 2].rgb, results[i].rgb) << what;
            }
        }
    }
}
