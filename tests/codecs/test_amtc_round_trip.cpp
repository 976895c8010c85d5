#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"

#include "codecs/AMTCEngineEntry.h"
#include "codecs/RUVEVDecompress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// 16 x 16 pixels: whole blocks at either bit depth, twiddled numbers, and
// small enough for quality 6 (128 passes) on a small machine.
std::vector<uint8_t> CentreCrop(const codectest::TestImage& photo, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> out(size_t(w) * h * 4);
    const uint32_t x0 = (photo.width - w) / 2, y0 = (photo.height - h) / 2;
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &photo.rgba[((size_t(y0) + y) * photo.width + x0) * 4], w * 4);
    return out;
}

// Every photo through the engine and back through the landed decoder, both
// generations, 2 and 4 bpp, engine qualities 0 to 6 (RUVEV 2 to 8): over the
// photos a higher quality never loses more than 0.1 dB, and quality 6 beats
// quality 0 on every photo.
TEST(AmtcRoundTrip, PhotoPsnrByQuality)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const struct
    {
        int generation, bpp;
        LumakitPixelFormat format;
        const char* name;
    } variants[] = {
        {0, 2, LPF_RUVEV1_2bpp_RGBA, "gen 1, 2 bpp"},
        {0, 4, LPF_RUVEV1_4bpp_RGBA, "gen 1, 4 bpp"},
        {1, 2, LPF_RUVEV2_2bpp, "gen 2, 2 bpp"},
        {1, 4, LPF_RUVEV2_4bpp, "gen 2, 4 bpp"},
    };
    double mean[4][7] = {};
    std::printf("%-18s %-13s", "photo", "variant");
    for (int q = 0; q <= 6; ++q)
        std::printf("   q%d  ", q);
    std::printf("\n");
    for (const codectest::TestImage& photo : photos)
    {
        for (const auto& v : variants)
        {
            const uint32_t w = 16, h = 16;
            ASSERT_GE(photo.width, w);
            ASSERT_GE(photo.height, h);
            const std::vector<uint8_t> src = CentreCrop(photo, w, h);
            double psnr[7];
            std::printf("%-18s %-13s", photo.name.c_str(), v.name);
            for (uint8_t q = 0; q <= 6; ++q)
            {
                std::vector<uint8_t> blocks(size_t(w) * h * v.bpp / 8), decoded(src.size());
                ASSERT_EQ(RUVEVCompressTexture(src.data(), 1, int32_t(w), h, 0, blocks.data(), q, 0, 0, 0, 4, v.bpp,
                                               v.generation, 0, v.generation, 0, nullptr, 1),
                          0);
                ASSERT_EQ(moxtexture::RUVEVDecompress(blocks.data(), decoded.data(), w, h, v.format), w * h * 4u);
                psnr[q] = codectest::psnrRGB(src.data(), decoded.data(), size_t(w) * h);
                std::printf(" %6.2f ", psnr[q]);
            }
            std::printf("\n");
            for (int q = 0; q <= 6; ++q)
                mean[&v - variants][q] += psnr[q] / double(photos.size());
            // One small crop may lose a little between neighbouring
            // qualities: the search weighs window errors, not the PSNR.
            for (int q = 1; q <= 6; ++q)
                EXPECT_GE(psnr[q], psnr[q - 1] - 0.5) << photo.name << ", " << v.name << ", quality " << q;
            EXPECT_GT(psnr[6], psnr[0]) << photo.name << ", " << v.name;
        }
    }
    for (const auto& v : variants)
    {
        const double* m = mean[&v - variants];
        std::printf("%-18s %-13s", "mean", v.name);
        for (int q = 0; q <= 6; ++q)
            std::printf(" %6.2f ", m[q]);
        std::printf("\n");
        for (int q = 1; q <= 6; ++q)
            EXPECT_GE(m[q], m[q - 1] - 0.1) << v.name << ", quality " << q;
    }
}

} // namespace
