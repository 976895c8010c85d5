/*
 * Runs pixels through DXTCompress and DXTDecompress and measures what comes back. Each round trip
 * first asks the encoder for the block size with a null destination, then encodes, decodes and
 * compares against the source image. The first test judges colour by PSNR and alpha by a rule per
 * format, since the formats store alpha differently. The second covers signed BC5 with a per-texel
 * tolerance.
 */
#include "codecs/DXTCodec.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"

#include <gtest/gtest.h>

#include <vector>

using namespace moxtexture;

// Encoding then decoding every generated image keeps each channel near the
// source, by how much each format can hold; alpha of BC1 is exact on the
// 0 / 255 split.
TEST(DxtRoundTrip, GeneratedImagesSurviveWithinEachFormatsPrecision)
{
    struct Case
    {
        LumakitPixelFormat format;
        unsigned channels; // decoded bytes per pixel
        // PSNR floor in decibels, applied only to the images counted as smooth below; the others
        // get a looser floor.
        double minPsnrSmooth;
    };
    const Case cases[] = {
        {LPF_BC1, 4, 30.0}, {LPF_DXT3, 4, 30.0}, {LPF_DXT5, 4, 30.0}, {LPF_BC4, 1, 40.0}, {LPF_BC5, 2, 40.0}};
    for (const codectest::TestImage& image : codectest::generatedImages())
    {
        for (const Case& c : cases)
        {
            // The null-destination call returns the byte count, so the parentheses build a vector
            // of that size.
            std::vector<uint8_t> blocks(
                DXTCompress(image.rgba.data(), nullptr, image.width, image.height, c.format, false));
            ASSERT_EQ(
                DXTCompress(image.rgba.data(), blocks.data(), image.width, image.height, c.format, false),
                blocks.size());
            std::vector<uint8_t> decoded(image.pixels() * c.channels);
            ASSERT_EQ(
                DXTDecompress(blocks.data(), decoded.data(), image.width, image.height, c.format, false),
                decoded.size());
            // Smooth content keeps its detail; on every image each channel stays
            // far above chance, except the colour of BC1's transparent pixels.
            const bool smooth = image.width >= 16 && (image.name.rfind("gradient", 0) == 0 ||
                                                      image.name.rfind("one colour", 0) == 0);
            const bool transparentColour = c.format == LPF_BC1 && image.name.rfind("alpha", 0) == 0;
            const bool random = image.name.rfind("noise", 0) == 0;
            // Four-channel formats stop at blue here; their alpha has its own check further down.
            for (unsigned ch = 0; ch < (c.channels == 4 ? 3u : c.channels); ++ch)
            {
                const double p = codectest::psnr({image.rgba.data(), 4, ch}, {decoded.data(), c.channels, ch},
                                                 image.pixels());
                // Reads as smooth first, then the two exempt cases. A floor of 0 still fails if
                // the error exceeds full scale.
                const double least = smooth ? c.minPsnrSmooth : transparentColour || random ? 0.0 : 8.0;
                EXPECT_GE(p, least) << image.name << ", format " << c.format << ", channel " << ch;
            }
            if (c.format == LPF_BC1)
            {
                for (size_t i = 0; i < image.pixels(); ++i)
                    EXPECT_EQ(decoded[i * 4 + 3], image.rgba[i * 4 + 3] < 128 ? 0 : 255)
                        << image.name << " " << i;
            }
            if (c.format == LPF_DXT3)
            {
                // Alpha keeps its top four bits, widened by 17: 200 gives 12, then 204.
                for (size_t i = 0; i < image.pixels(); ++i)
                    EXPECT_EQ(decoded[i * 4 + 3], (image.rgba[i * 4 + 3] >> 4) * 17)
                        << image.name << " " << i;
            }
            if (c.format == LPF_DXT5)
            {
                EXPECT_GE(codectest::psnr({image.rgba.data(), 4, 3}, {decoded.data(), 4, 3}, image.pixels()),
                          image.name.rfind("noise", 0) == 0 ? 10.0 : 30.0)
                    << image.name;
            }
        }
    }
}

// Signed BC4 and BC5 keep two's-complement values: a signed ramp comes back
// within the interpolation step, with no wrap at the sign.
TEST(DxtRoundTrip, SignedChannelsKeepTheirSign)
{
    codectest::TestImage image = codectest::gradient(16, 16);
    for (size_t i = 0; i < image.pixels(); ++i)
    {
        image.rgba[i * 4 + 0] = uint8_t(int8_t(int(i % 16) * 16 - 128));
        // Green changes by row from -40 to 50. Rows 4 to 7 hold -16, -10, -4 and 2, so those
        // blocks span zero.
        image.rgba[i * 4 + 1] = uint8_t(int8_t(int(i / 16) * 6 - 40));
    }
    std::vector<uint8_t> blocks(DXTCompress(image.rgba.data(), nullptr, 16, 16, LPF_BC5, true));
    // 16 blocks of 16 bytes; decoded, 256 texels of two bytes make 512.
    ASSERT_EQ(DXTCompress(image.rgba.data(), blocks.data(), 16, 16, LPF_BC5, true), 256u);
    std::vector<uint8_t> decoded(512);
    ASSERT_EQ(DXTDecompress(blocks.data(), decoded.data(), 16, 16, LPF_BC5, true), 512u);
    for (size_t i = 0; i < image.pixels(); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const int want = int8_t(image.rgba[i * 4 + ch]);
            const int got = int8_t(decoded[i * 2 + ch]);
            // Red spans 48 across a block, and eight levels leave seven steps: 48 / 7 is 6 in
            // integers, plus 1 for rounding allows 7.
            EXPECT_NEAR(got, want, 48 / 7 + 1) << "pixel " << i << ", channel " << ch;
        }
}
