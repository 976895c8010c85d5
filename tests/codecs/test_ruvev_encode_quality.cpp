// PSNR of the RUVEV compressors over 32 x 32 crops of the test photographs:
// formats 0 to 5 at qualities 0, 1, 2, 4 and 8, with the DXT codec's BC1 on
// the same crops beside them. The table is printed for the record. (Smaller
// crops are too small for the refinement and the AMTC engine to hold their
// order; this size costs most of a minute, nearly all of it in the engine.)
#include "codecs/DXTCodec.h"
#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVDecompress.h"
#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

// The centre of the photograph: a power-of-two block count for every format.
codectest::TestImage centreCrop(const codectest::TestImage& photo, unsigned width, unsigned height)
{
    codectest::TestImage crop;
    crop.name = photo.name;
    crop.width = width;
    crop.height = height;
    crop.rgba.resize(size_t(width) * height * 4);
    const unsigned x0 = (photo.width - width) / 2, y0 = (photo.height - height) / 2;
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(&crop.rgba[size_t(y) * width * 4], &photo.rgba[(size_t(y0 + y) * photo.width + x0) * 4],
                    size_t(width) * 4);
    return crop;
}

double ruvevPSNR(const codectest::TestImage& image, uint32_t format, uint32_t quality)
{
    const LumakitPixelFormat f = static_cast<LumakitPixelFormat>(format);
    const LumakitCompressorQuality q = static_cast<LumakitCompressorQuality>(quality);
    std::vector<uint8_t> blocks(RUVEVCompress(image.rgba.data(), nullptr, image.width, image.height, f, q, 0));
    EXPECT_EQ(RUVEVCompress(image.rgba.data(), blocks.data(), image.width, image.height, f, q, 0), blocks.size());
    std::vector<uint8_t> decoded(image.pixels() * 4);
    EXPECT_EQ(RUVEVDecompress(blocks.data(), decoded.data(), image.width, image.height, f), decoded.size());
    return codectest::psnrRGB(image.rgba.data(), decoded.data(), image.pixels());
}

double bc1PSNR(const codectest::TestImage& image)
{
    std::vector<uint8_t> blocks(DXTCompress(image.rgba.data(), nullptr, image.width, image.height, LPF_DXT1, false));
    DXTCompress(image.rgba.data(), blocks.data(), image.width, image.height, LPF_DXT1, false);
    std::vector<uint8_t> decoded(image.pixels() * 4);
    DXTDecompress(blocks.data(), decoded.data(), image.width, image.height, LPF_DXT1, false);
    return codectest::psnrRGB(image.rgba.data(), decoded.data(), image.pixels());
}

} // namespace

// Each quality step keeps or raises the PSNR (within 0.1 dB), and quality 8
// beats quality 0 on every photograph. (At the second generation this holds
// from quality 0 to 1 only because the higher qualities keep quality 0's
// surface when it is closer: on these crops the refined one and, for the logo
// at 4 bpp, the engine's lowest setting score below it.)
TEST(RuvevEncodeQuality, PhotographTable)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    const uint32_t qualities[] = {0, 1, 2, 4, 8};

    std::printf("%-18s %-6s %7s %7s %7s %7s %7s   BC1\n", "photo", "format", "q0", "q1", "q2", "q4", "q8");
    for (const codectest::TestImage& photo : photos)
    {
        const codectest::TestImage crop = centreCrop(photo, 32, 32);
        const double bc1 = bc1PSNR(crop);
        for (uint32_t format = 0; format <= 5; ++format)
        {
            double psnr[5];
            for (int i = 0; i < 5; ++i)
                psnr[i] = ruvevPSNR(crop, format, qualities[i]);
            std::printf("%-18s %-6u %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n", crop.name.c_str(), format, psnr[0], psnr[1],
                        psnr[2], psnr[3], psnr[4], bc1);
            for (int i = 1; i < 5; ++i)
            {
                EXPECT_GE(psnr[i], psnr[i - 1] - 0.1)
                    << crop.name << " format " << format << " q" << qualities[i - 1] << " to q" << qualities[i];
            }
            EXPECT_GT(psnr[4], psnr[0]) << crop.name << " format " << format;
            // Every compressor lands in a sane range for photographs.
            EXPECT_GT(psnr[0], 20.0) << crop.name << " format " << format;
        }
    }
}
