#include "codecs/DXTCodec.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdio>
#include <vector>

using namespace moxtexture;

namespace
{

struct Quality
{
    double bc1 = 0, bc3 = 0, bc3Alpha = 0, bc4 = 0, bc5Red = 0, bc5Green = 0;
};

std::vector<uint8_t> ourRoundTrip(const codectest::TestImage& image, LumakitPixelFormat format)
{
    std::vector<uint8_t> blocks(
        DXTCompress(image.rgba.data(), nullptr, image.width, image.height, format, false));
    EXPECT_EQ(DXTCompress(image.rgba.data(), blocks.data(), image.width, image.height, format, false),
              blocks.size());
    std::vector<uint8_t> out(DXTDecompress(blocks.data(), nullptr, image.width, image.height, format, false));
    EXPECT_EQ(DXTDecompress(blocks.data(), out.data(), image.width, image.height, format, false), out.size());
    return out;
}

// The peer decodes its own BC1-BC3 blocks; BC4 and BC5, which its decoder
// lacks, go through the codec's decoder (equal to Mesa's).
std::vector<uint8_t> squishRoundTrip(const codectest::TestImage& image, int flags)
{
    const std::vector<uint8_t> blocks =
        codectest::squishCompress(image.rgba.data(), image.width, image.height, flags);
    if (flags & (squish::kBc4 | squish::kBc5))
    {
        const LumakitPixelFormat format = (flags & squish::kBc4) ? LPF_BC4 : LPF_BC5;
        std::vector<uint8_t> out(
            DXTDecompress(blocks.data(), nullptr, image.width, image.height, format, false));
        EXPECT_EQ(DXTDecompress(blocks.data(), out.data(), image.width, image.height, format, false),
                  out.size());
        return out;
    }
    return codectest::squishDecompress(blocks.data(), image.width, image.height, flags);
}

Quality ours(const codectest::TestImage& image)
{
    const size_t n = image.pixels();
    const uint8_t* src = image.rgba.data();
    Quality q;
    std::vector<uint8_t> d = ourRoundTrip(image, LPF_BC1);
    q.bc1 = codectest::psnrRGB(src, d.data(), n);
    d = ourRoundTrip(image, LPF_BC3);
    q.bc3 = codectest::psnrRGB(src, d.data(), n);
    q.bc3Alpha = codectest::psnr({src, 4, 3}, {d.data(), 4, 3}, n);
    d = ourRoundTrip(image, LPF_BC4);
    q.bc4 = codectest::psnr({src, 4, 0}, {d.data(), 1, 0}, n);
    d = ourRoundTrip(image, LPF_BC5);
    q.bc5Red = codectest::psnr({src, 4, 0}, {d.data(), 2, 0}, n);
    q.bc5Green = codectest::psnr({src, 4, 1}, {d.data(), 2, 1}, n);
    return q;
}

Quality squishQuality(const codectest::TestImage& image, int fit)
{
    const size_t n = image.pixels();
    const uint8_t* src = image.rgba.data();
    Quality q;
    std::vector<uint8_t> d = squishRoundTrip(image, squish::kDxt1 | fit);
    q.bc1 = codectest::psnrRGB(src, d.data(), n);
    d = squishRoundTrip(image, squish::kDxt5 | fit);
    q.bc3 = codectest::psnrRGB(src, d.data(), n);
    q.bc3Alpha = codectest::psnr({src, 4, 3}, {d.data(), 4, 3}, n);
    d = squishRoundTrip(image, squish::kBc4);
    q.bc4 = codectest::psnr({src, 4, 0}, {d.data(), 1, 0}, n);
    d = squishRoundTrip(image, squish::kBc5);
    q.bc5Red = codectest::psnr({src, 4, 0}, {d.data(), 2, 0}, n);
    q.bc5Green = codectest::psnr({src, 4, 1}, {d.data(), 2, 1}, n);
    return q;
}

void printRow(const std::string& photo, const char* encoder, const Quality& q)
{
    std::printf("%-18s %-14s %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n", photo.c_str(), encoder, q.bc1, q.bc3,
                q.bc3Alpha, q.bc4, q.bc5Red, q.bc5Green);
}

} // namespace

// PSNR in dB of each photograph through the codec and through libsquish's range
// and cluster fits. BC1 colour may trail the range fit, its speed peer, by at
// most 1 dB; the channel formats hold their 3-bit indices at least as well.
TEST(DxtQuality, PhotographsKeepUpWithLibsquish)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;

    std::printf("%-18s %-14s %6s %6s %6s %6s %6s %6s\n", "photo", "encoder", "BC1", "BC3", "BC3 a", "BC4",
                "BC5 r", "BC5 g");
    for (const codectest::TestImage& photo : photos)
    {
        const Quality q = ours(photo);
        const Quality range = squishQuality(photo, squish::kColourRangeFit);
        const Quality cluster = squishQuality(photo, squish::kColourClusterFit);
        printRow(photo.name, "codec", q);
        printRow(photo.name, "squish range", range);
        printRow(photo.name, "squish cluster", cluster);

        EXPECT_GE(q.bc1, range.bc1 - 1.0) << photo.name;
        EXPECT_GE(q.bc3, range.bc3 - 1.0) << photo.name;
        EXPECT_GE(q.bc4, range.bc4 - 1.0) << photo.name;
        EXPECT_GE(q.bc5Red, range.bc5Red - 1.0) << photo.name;
        EXPECT_GE(q.bc5Green, range.bc5Green - 1.0) << photo.name;
        // Colour detail in the 30s of dB: a broken axis or index map falls far below.
        EXPECT_GT(q.bc1, 28.0) << photo.name;
    }

    // The photographs are opaque; a generated ramp gives the alpha column meaning.
    // (Its colour is flat but falls between RGB565 steps, which the encoder
    // truncates where libsquish rounds, so only alpha is held to a bound.)
    const codectest::TestImage ramp = codectest::alphaRamp(256, 256);
    const Quality q = ours(ramp);
    printRow(ramp.name, "codec", q);
    printRow(ramp.name, "squish range", squishQuality(ramp, squish::kColourRangeFit));
    EXPECT_GT(q.bc3Alpha, 45.0);
}
