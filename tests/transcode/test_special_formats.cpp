#include "support/PixelRun.h"

#include <gtest/gtest.h>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

constexpr Types kBytes = {LVT_UnsignedByteNorm, LVT_UnsignedByteNorm, LVT_UnsignedByteNorm,
                          LVT_UnsignedByteNorm};
constexpr Types kFloats = {LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat, LVT_SignedFloat};

uint32_t word(const std::vector<uint8_t>& b, size_t at = 0)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

struct SharedExponent
{
    uint32_t red, green, blue, exponent;
};

SharedExponent fields(uint32_t w)
{
    return {w & 0x1FF, (w >> 9) & 0x1FF, (w >> 18) & 0x1FF, w >> 27};
}

} // namespace

TEST(SpecialFormats, OneBitPerPixel)
{
    const auto rgb = describe(letters("rgb", {8, 8, 8}), kBytes);
    const auto bw = describe(PixelType(LPF_BW1bpp));
    // Sum 383 sets the bit, 382 clears it; the ninth pixel is not a whole byte and is not written.
    const std::vector<uint8_t> pixels = {128, 128, 127, 127, 128, 127, 255, 255, 255, 0,   0,   0,   0,  0,
                                         0,   0,   0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255};
    const auto out = convert(*rgb, pixels, *bw, 9, 0xFE);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x85, 0xFE}));

    // Reading: a set bit is full intensity in every channel, alpha included.
    const auto rgba = describe(letters("rgba", {8, 8, 8, 8}), kBytes);
    const auto back = convert(*bw, {0x01}, *rgba, 8);
    std::vector<uint8_t> expected(32, 0);
    for (int i = 0; i < 4; ++i)
        expected[i] = 255;
    EXPECT_EQ(back, expected);
}

TEST(SpecialFormats, SharedExponent)
{
    const auto floats = describe(letters("rgb", {32, 32, 32}), kFloats);
    const auto se = describe(PixelType(LPF_SharedExponentR9G9B9E5));
    struct Case
    {
        float r, g, b;
        SharedExponent expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.25f, {256, 128, 64, 16}},      {0.1f, 0.2f, 0.3f, {102, 205, 307, 14}},
        {70000.0f, 0.0f, 0.0f, {511, 0, 0, 31}},      {0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {511.75f / 256, 0.0f, 0.0f, {256, 0, 0, 17}}, // rounds up to 512: next exponent
    };
    for (const Case& c : cases)
    {
        const SharedExponent f = fields(word(convert(*floats, floatBytes({c.r, c.g, c.b}), *se, 1)));
        EXPECT_EQ(f.red, c.expected.red) << c.r;
        EXPECT_EQ(f.green, c.expected.green) << c.r;
        EXPECT_EQ(f.blue, c.expected.blue) << c.r;
        EXPECT_EQ(f.exponent, c.expected.exponent) << c.r;
    }
    // Two pixels read back, each with its own exponent.
    const auto packed = convert(*floats, floatBytes({1.0f, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f}), *se, 2);
    const auto back = convert(*se, packed, *floats, 2);
    EXPECT_EQ(floatAt(back, 0), 1.0f);
    EXPECT_EQ(floatAt(back, 4), 0.5f);
    EXPECT_EQ(floatAt(back, 8), 0.25f);
    EXPECT_EQ(floatAt(back, 20), 307.0f / 1024);
}

TEST(SpecialFormats, RGBGPairs)
{
    const auto rgb = describe(letters("rgb", {8, 8, 8}), kBytes);
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Three pixels: one whole pair; the odd last pixel leaves its word as it was.
    EXPECT_EQ(convert(*rgb, pixels, *describe(PixelType(LPF_RGBG8888)), 3, 0xAA),
              (std::vector<uint8_t>{10, 20, 30, 50, 0xAA, 0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(convert(*rgb, pixels, *describe(PixelType(LPF_GRGB8888)), 2),
              (std::vector<uint8_t>{20, 10, 50, 30}));
    // Reading: both pixels share red and blue, each has its own green.
    EXPECT_EQ(convert(*describe(PixelType(LPF_GRGB8888)), {20, 10, 50, 30}, *rgb, 2),
              (std::vector<uint8_t>{10, 20, 30, 10, 50, 30}));
}

TEST(SpecialFormats, RGBMAndRGBD)
{
    const auto floats = describe(letters("rgb", {32, 32, 32}), kFloats);
    const auto source = floatBytes({0.5f, 0.25f, 0.0f});
    const auto rgbm = describe(PixelType(LPF_RGBM));
    const auto rgbd = describe(PixelType(LPF_RGBD));
    EXPECT_EQ(convert(*floats, source, *rgbm, 1), (std::vector<uint8_t>{254, 127, 0, 128}));
    EXPECT_EQ(convert(*floats, source, *rgbd, 1), (std::vector<uint8_t>{255, 127, 0, 2}));

    // Decoding: RGBM colour x M / 255 x range; RGBD colour x (range / 255) / (D / 255).
    const auto m = convert(*rgbm, {254, 127, 0, 128}, *floats, 1);
    EXPECT_NEAR(floatAt(m, 0), 254.0f / 255 * 128 / 255, 1e-6f);
    const auto d = convert(*rgbd, {255, 127, 0, 2}, *floats, 1);
    EXPECT_NEAR(floatAt(d, 0), 0.5f, 1e-6f);

    // The stored range scales the decoded colour; a block of the wrong size, or a
    // range that cannot scale anything, reads as 1.
    const float four = 4.0f;
    EXPECT_NEAR(
        floatAt(convert(*describe(PixelType(LPF_RGBM), {}, LCS_lRGB, &four), {255, 0, 0, 255}, *floats, 1),
                0),
        4.0f, 1e-6f);
    EXPECT_NEAR(
        floatAt(convert(*describe(PixelType(LPF_RGBD), {}, LCS_lRGB, &four), {255, 0, 0, 255}, *floats, 1),
                0),
        4.0f / 255, 1e-6f);
    for (LumakitPixelFormat f : {LPF_RGBM, LPF_RGBD})
    {
        auto wrongSize = describe(PixelType(f));
        const uint8_t eight[8] = {0, 0, 0x80, 0x40, 0, 0, 0, 0};
        wrongSize->header.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_MAX_RANGE, 8, eight));
        const float zero = 0.0f;
        const auto zeroRange = describe(PixelType(f), {}, LCS_lRGB, &zero);
        for (const Side* side : {wrongSize.get(), zeroRange.get()})
        {
            const auto out = convert(*side, {255, 0, 0, 255}, *floats, 1);
            EXPECT_NEAR(floatAt(out, 0), f == LPF_RGBM ? 1.0f : 1.0f / 255, 1e-6f) << f;
        }
    }

    // Writing with a range: colours are divided by it first (RGBM) or scaled against it (RGBD).
    EXPECT_EQ(convert(*floats, floatBytes({2.0f, 1.0f, 0.0f}),
                      *describe(PixelType(LPF_RGBM), {}, LCS_lRGB, &four), 1),
              (std::vector<uint8_t>{254, 127, 0, 128}));
}
