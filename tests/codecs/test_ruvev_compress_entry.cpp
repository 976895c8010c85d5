// The RUVEV compression entry: sizes, refusals, the second-generation padding,
// the compressor each quality chooses, and that what it writes decodes.
#include "codecs/AMTCEngineEntry.h"
#include "codecs/RUVEV2SectionCompress.h"
#include "codecs/RUVEVBlockCompress.h"
#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVDecompress.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace moxtexture;

namespace
{

std::vector<uint8_t> compressed(const codectest::TestImage& image, LumakitPixelFormat format,
                                LumakitCompressorQuality quality, unsigned int* result = nullptr)
{
    std::vector<uint8_t> out(RUVEVCompress(image.rgba.data(), nullptr, image.width, image.height, format, quality, 1),
                             0xCD);
    const unsigned int n = RUVEVCompress(image.rgba.data(), out.data(), image.width, image.height, format, quality, 1);
    if (result)
        *result = n;
    return out;
}

// The image with its last padW columns and padH rows repeated, as the entry
// pads a second-generation surface (from column or row 0 where the surface is narrower).
codectest::TestImage paddedByHand(const codectest::TestImage& image, unsigned padW, unsigned padH)
{
    codectest::TestImage out;
    out.width = image.width + padW;
    out.height = image.height + padH;
    out.rgba.resize(size_t(out.width) * out.height * 4);
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned x = 0; x < out.width; ++x)
        {
            const int sx = x < image.width ? int(x) : std::max(int(x) - int(padW), 0);
            const int sy0 = y < image.height ? int(y) : std::max(int(y) - int(padH), 0);
            const unsigned sy = unsigned(sy0);
            for (int c = 0; c < 4; ++c)
                out.rgba[(size_t(y) * out.width + x) * 4 + c] =
                    sy < image.height ? image.rgba[(size_t(sy) * image.width + unsigned(sx)) * 4 + c]
                                      : out.rgba[(size_t(sy) * out.width + x) * 4 + c];
        }
    return out;
}

// Smooth colour and alpha waves that repeat across the surface, as the format's
// block colours wrap around its edges.
codectest::TestImage periodic(unsigned w, unsigned h, bool opaque)
{
    codectest::TestImage image;
    image.name = opaque ? "opaque waves" : "translucent waves";
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    const double pi2 = 6.283185307179586;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
        {
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(128 + 100 * std::sin(pi2 * x / w));
            p[1] = uint8_t(128 + 100 * std::cos(pi2 * y / h));
            p[2] = uint8_t(128 + 60 * std::sin(pi2 * (double(x) / w + double(y) / h)));
            p[3] = opaque ? 255 : uint8_t(128 + 120 * std::cos(pi2 * x / w));
        }
    return image;
}

} // namespace

TEST(RuvevCompressEntry, SizesAndRefusals)
{
    const codectest::TestImage image = codectest::gradient(16, 16);
    const uint8_t* src = image.rgba.data();
    std::vector<uint8_t> dst(256, 0xCD);
    struct Case
    {
        const char* what;
        const void* src;
        void* dst;
        unsigned w, h;
        uint32_t format;
        unsigned expected;
        bool untouched;
    };
    const Case cases[] = {
        {"size query, format 4 at 10 x 6", nullptr, dst.data(), 10, 6, 4, 32, true},
        {"size query, null destination", src, nullptr, 6, 6, 5, 32, true},
        {"format 0 width 12, size query", nullptr, nullptr, 12, 8, 0, 16 * 8 * 2 / 8, true},
        {"format 0 width 12", src, dst.data(), 12, 8, 0, 0, true},
        {"format 2 height 6", src, dst.data(), 16, 6, 2, 0, true},
        {"format 2 at 24 x 16: 6 block columns", src, dst.data(), 24, 16, 2, 0, true},
        {"format 2 at 4 x 8: below 2 x 2 blocks", src, dst.data(), 4, 8, 2, 0, true},
        {"format 0 at 8 x 8: below 2 x 2 blocks", src, dst.data(), 8, 8, 0, 0, true},
        {"format 6", src, dst.data(), 16, 16, 6, 0, true},
        {"width 0", src, dst.data(), 0, 16, 5, 0, true},
        {"height 0", src, dst.data(), 16, 0, 4, 0, true},
        {"height 0, size query", nullptr, nullptr, 16, 0, 2, 0, true},
        {"beyond 32 bits", nullptr, nullptr, 0xFFFFFFF0u, 0xFFFFFFF0u, 5, 0, true},
        {"format 2 at 16 x 16", src, dst.data(), 16, 16, 2, 128, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::fill(dst.begin(), dst.end(), 0xCD);
        EXPECT_EQ(RUVEVCompress(c.src, c.dst, c.w, c.h, static_cast<LumakitPixelFormat>(c.format), LCQ_Fastest, 1),
                  c.expected);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0xCD) == long(dst.size()), c.untouched);
    }
}

// Formats 4 and 5 bring the surface to whole blocks by repeating its last
// columns and rows; a surface narrower or lower than the padding repeats from
// its first column or row. The result equals compressing the padded surface.
TEST(RuvevCompressEntry, SecondGenerationPadsByRepeatingEdges)
{
    struct Case
    {
        uint32_t format;
        unsigned w, h, padW, padH, bytes;
    };
    const Case cases[] = {
        {4, 10, 6, 6, 2, 32}, {5, 6, 6, 2, 2, 32}, {5, 1, 1, 3, 3, 8}, {4, 3, 5, 5, 3, 16},
        {4, 1, 2, 7, 2, 8},   {5, 5, 1, 3, 3, 16},
    };
    for (const Case& c : cases)
        for (LumakitCompressorQuality q : {LCQ_Fastest, LCQ_Fast})
        {
            SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.w << " x " << c.h << " q" << q);
            const codectest::TestImage image = codectest::noise(c.w, c.h, 7 + c.w);
            const codectest::TestImage byHand = paddedByHand(image, c.padW, c.padH);
            unsigned int n = 0;
            const std::vector<uint8_t> ours = compressed(image, static_cast<LumakitPixelFormat>(c.format), q, &n);
            EXPECT_EQ(n, c.bytes);
            EXPECT_EQ(ours, compressed(byHand, static_cast<LumakitPixelFormat>(c.format), q));
        }
}

namespace
{

// Squared RGBA error of a surface of blocks decoded against the image.
uint64_t decodedError(const codectest::TestImage& image, uint32_t format, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> decoded(image.pixels() * 4);
    EXPECT_EQ(RUVEVDecompress(blocks.data(), decoded.data(), image.width, image.height,
                              static_cast<LumakitPixelFormat>(format)),
              decoded.size());
    uint64_t error = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
        error += uint64_t((int(image.rgba[i]) - int(decoded[i])) * (int(image.rgba[i]) - int(decoded[i])));
    return error;
}

// What the quality table's compressor writes for the image: quality 0 and 1
// the iterative compressors (second-generation 4 bpp at quality 0 the section
// compressor), quality 2 and above the AMTC engine with quality - 2, in raster
// order for the second generation.
std::vector<uint8_t> tableCompressor(const codectest::TestImage& image, uint32_t format, int quality)
{
    const bool is2bpp = format != 2 && format != 3 && format != 5;
    std::vector<uint8_t> out(image.pixels() / (is2bpp ? 4 : 2));
    const void* src = image.rgba.data();
    if (quality >= 2)
        EXPECT_EQ(ruvev_compress(src, out.data(), image.width, image.height, format >= 4 ? 1 : 0,
                                 uint8_t(std::min(quality - 2, 255)), is2bpp ? 1 : 0, 0, 1),
                  0);
    else if (format == 5 && quality == 0)
        RUVEV2SectionCompress(src, out.data(), image.width, image.height);
    else if (format <= 3)
        ruvevCompressMW(src, out.data(), image.width, image.height, true, is2bpp, quality == 0 ? 0 : 8, 1);
    else
        ruvev2Compress(src, out.data(), image.width, image.height, true, is2bpp, quality == 0 ? 0 : 8, 1);
    return out;
}

} // namespace

// The first generation and second-generation quality 0 write exactly what the
// table's compressor writes. Above quality 0 the second generation keeps
// quality 0's surface when that decodes closer to the source.
TEST(RuvevCompressEntry, QualityChoosesTheCompressor)
{
    const codectest::TestImage edges = codectest::hardEdges(32, 16);
    const codectest::TestImage waves = periodic(32, 16, true);
    const codectest::TestImage small = codectest::hardEdges(16, 8);
    const struct
    {
        const codectest::TestImage* image;
        uint32_t format;
        int quality;
    } cases[] = {
        {&edges, 0, 0}, {&edges, 0, 1}, {&edges, 2, 0}, {&edges, 2, 1}, {&edges, 4, 0}, {&edges, 4, 1},
        {&edges, 5, 0}, {&edges, 5, 1}, {&waves, 4, 1}, {&waves, 5, 1}, {&small, 2, 2}, {&small, 2, 6},
        {&small, 4, 2}, {&small, 4, 6}, {&small, 5, 2}, {&small, 5, 6},
    };
    int keptFastest = 0, keptOwn = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.image->name << " format " << c.format << " q" << c.quality);
        const std::vector<uint8_t> ours =
            compressed(*c.image, static_cast<LumakitPixelFormat>(c.format), LumakitCompressorQuality(c.quality));
        const std::vector<uint8_t> own = tableCompressor(*c.image, c.format, c.quality);
        if (c.format <= 3 || c.quality == 0)
        {
            EXPECT_EQ(ours, own);
            continue;
        }
        const std::vector<uint8_t> fastest = tableCompressor(*c.image, c.format, 0);
        const bool fastestCloser = decodedError(*c.image, c.format, fastest) < decodedError(*c.image, c.format, own);
        EXPECT_EQ(ours, fastestCloser ? fastest : own);
        ++(fastestCloser ? keptFastest : keptOwn);
    }
    // The table holds surfaces of both kinds.
    EXPECT_GT(keptFastest, 0);
    EXPECT_GT(keptOwn, 0);

    // Qualities past a byte stay at the top instead of wrapping to the bottom.
    for (uint32_t format : {2u, 4u, 5u})
        EXPECT_EQ(compressed(small, static_cast<LumakitPixelFormat>(format), LumakitCompressorQuality(258)),
                  compressed(small, static_cast<LumakitPixelFormat>(format), LumakitCompressorQuality(8)))
            << "format " << format;

    // Formats 0 and 1, and 2 and 3, compress alike.
    EXPECT_EQ(compressed(edges, LPF_RUVEV1_2bpp_RGB, LCQ_Fast), compressed(edges, LPF_RUVEV1_2bpp_RGBA, LCQ_Fast));
    EXPECT_EQ(compressed(edges, LPF_RUVEV1_4bpp_RGB, LCQ_Fast), compressed(edges, LPF_RUVEV1_4bpp_RGBA, LCQ_Fast));
}

// Everything written decodes through the landed decoders close to the source.
TEST(RuvevCompressEntry, WhatIsWrittenDecodes)
{
    // Quality 0 keeps the initial guess; translucent colours are stored with
    // 3- and 4-bit channels, opaque ones with 5 bits (4 for colour A blue).
    const struct
    {
        codectest::TestImage image;
        double minimum;
    } cases[] = {{periodic(64, 32, true), 24.0},
                 {periodic(32, 32, false), 15.0},
                 {codectest::oneColour(16, 8, 200, 100, 50, 255), 35.0}};
    for (const auto& c : cases)
        for (uint32_t format = 0; format <= 5; ++format)
            for (LumakitCompressorQuality q : {LCQ_Fastest, LCQ_Fast})
            {
                const codectest::TestImage& image = c.image;
                SCOPED_TRACE(testing::Message() << image.name << " format " << format << " q" << q);
                unsigned int n = 0;
                const std::vector<uint8_t> blocks = compressed(image, static_cast<LumakitPixelFormat>(format), q, &n);
                ASSERT_EQ(n, blocks.size());
                std::vector<uint8_t> decoded(image.pixels() * 4);
                ASSERT_EQ(RUVEVDecompress(blocks.data(), decoded.data(), image.width, image.height,
                                          static_cast<LumakitPixelFormat>(format)),
                          decoded.size());
                EXPECT_GT(codectest::psnrRGB(image.rgba.data(), decoded.data(), image.pixels()), c.minimum);
                // The opaque first-generation formats carry alpha as well.
                EXPECT_GT(codectest::psnr({image.rgba.data(), 4, 3}, {decoded.data(), 4, 3}, image.pixels()),
                          c.minimum);
            }
}
