// YUV channel objects through whole-texture conversions: the three matrices,
// packed 4:2:2 and 4:4:4, and planar layouts with their plane offsets, odd
// sizes included.
#include "support/TextureFixture.h"

#include "transcode/CPixelEncoder.h"

#include <gtest/gtest.h>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

std::vector<uint8_t> to(CMOXTexture texture, uint32_t format, LumakitColourSpace space = LCS_lRGB)
{
    EXPECT_EQ(CPixelEncoder::TranscodeTexture(
                  &texture, request(PixelType(uint64_t(format)), LVT_UnsignedByteNorm, space)),
              0u);
    EXPECT_EQ(texture.getPixelType().PixelTypeID, format);
    return bytesOf(texture);
}

/// A texture of format holding bytes, read back as 8-bit RGBA.
std::vector<uint8_t> readBack(uint32_t format, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& bytes, LumakitColourSpace space = LCS_lRGB)
{
    const CMOXTextureHeader header(PixelType(uint64_t(format)), height, width, 1, 1, 1, 1, space);
    EXPECT_EQ(header.getDataSize(), bytes.size());
    CMOXTexture texture(header, bytes.data());
    EXPECT_EQ(CPixelEncoder::TranscodeTexture(&texture, request(kRGBA8, LVT_UnsignedByteNorm, space)), 0u);
    return bytesOf(texture);
}

std::vector<uint8_t> gradient(uint32_t pixels)
{
    std::vector<uint8_t> p;
    for (uint32_t i = 0; i < pixels; ++i)
        p.insert(p.end(), {uint8_t(30 + 20 * i), uint8_t(200 - 15 * i), uint8_t(90 + 7 * i * i), 255});
    return p;
}

uint16_t half(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

} // namespace

TEST(YUV, PackedPairsTakeUFromTheFirstPixelAndVFromTheSecond)
{
    const auto redBlue = rgba8Texture(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
    EXPECT_EQ(to(redBlue, LPF_YUY2), (std::vector<uint8_t>{76, 84, 29, 107}));
    EXPECT_EQ(to(redBlue, LPF_UYVY), (std::vector<uint8_t>{84, 76, 107, 29}));
    // Sixteen-bit containers: Y, U, second Y, V.
    const auto wide = to(redBlue, 65);
    EXPECT_EQ(half(wide, 0), 19595); // 0.299 x 65535
    EXPECT_EQ(half(wide, 4), 7471);  // 0.114 x 65535
}

TEST(YUV, TheColourSpaceChoosesTheMatrix)
{
    struct Case
    {
        LumakitColourSpace space;
        uint8_t redLuma;
    };
    // BT.601 for linear, sRGB and BT.601; BT.709; BT.2020. Pure red is the same in every transfer function.
    const Case cases[] = {{LCS_lRGB, 76}, {LCS_sRGB, 76}, {LCS_BT601, 76}, {LCS_BT709, 54}, {LCS_BT2020, 67}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.space);
        const auto red = rgba8Texture(2, 1, {255, 0, 0, 255, 255, 0, 0, 255}, c.space);
        EXPECT_EQ(to(red, LPF_YUY2, c.space)[0], c.redLuma);
    }
}

TEST(YUV, GreyAndWhiteComeBackAsTheMatrixRoundsThem)
{
    struct Case
    {
        uint8_t value;
        std::vector<uint8_t> yuy2;
        std::vector<uint8_t> back;
    };
    const Case cases[] = {
        // 128 / 255 is not exactly one half, so chroma 128 reads as slightly off-centre.
        {128, {128, 128, 128, 128}, {129, 127, 129, 255, 129, 127, 129, 255}},
        {255, {255, 128, 255, 128}, {255, 254, 255, 255, 255, 254, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.value));
        const uint8_t v = c.value;
        const auto yuy2 = to(rgba8Texture(2, 1, {v, v, v, 255, v, v, v, 255}), LPF_YUY2);
        EXPECT_EQ(yuy2, c.yuy2);
        EXPECT_EQ(readBack(LPF_YUY2, 2, 1, yuy2), c.back);
    }
}

TEST(YUV, PackedFourFourFourKeepsAlpha)
{
    const auto source = rgba8Texture(2, 1, {200, 100, 50, 77, 10, 220, 130, 0});
    for (uint32_t format : {59u, 61u, 63u, 64u})
    {
        SCOPED_TRACE(format);
        const auto back = readBack(format, 2, 1, to(source, format));
        const std::vector<uint8_t> expected = {200, 100, 50, 77, 10, 220, 130, 0};
        ASSERT_EQ(back.size(), expected.size());
        for (size_t i = 0; i < back.size(); ++i)
        {
            if (i % 4 != 3 || format != 63)
            {
                EXPECT_NEAR(back[i], expected[i], 1) << "byte " << i;
            }
        }
    }
    // Two bits of alpha: 77 becomes level 1 of 3 and reads back as 85.
    const auto tenBit = readBack(63, 2, 1, to(source, 63));
    EXPECT_EQ(tenBit[3], 85);
}

TEST(YUV, PlanarFourTwoZeroWritesChromaForEvenColumnsOfEvenRows)
{
    const auto source = rgba8Texture(4, 2, gradient(8));
    const auto full = to(source, LPF_YUV_3P_444_8bit); // Y plane, U plane, V plane of 8 samples each
    const auto i420 = to(source, LPF_YUV_3P_420_8bit);
    ASSERT_EQ(i420.size(), 12u);
    const std::vector<uint8_t> luma(full.begin(), full.begin() + 8);
    EXPECT_EQ(std::vector<uint8_t>(i420.begin(), i420.begin() + 8), luma);
    // The U plane starts after 8 luma samples and holds pixels (0, 0) and (2, 0); V follows.
    EXPECT_EQ((std::vector<uint8_t>{i420[8], i420[9]}), (std::vector<uint8_t>{full[8], full[10]}));
    EXPECT_EQ((std::vector<uint8_t>{i420[10], i420[11]}), (std::vector<uint8_t>{full[16], full[18]}));

    // Format 288 keeps V before U.
    const auto yv12 = to(source, LPF_YVU_3P_420_8bit);
    EXPECT_EQ((std::vector<uint8_t>{yv12[8], yv12[9], yv12[10], yv12[11]}),
              (std::vector<uint8_t>{i420[10], i420[11], i420[8], i420[9]}));

    // Reading: both rows of a 2 x 2 cell share its chroma.
    const std::vector<uint8_t> cells = {128, 128, 128, 128, 128, 128, 128, 128, 0, 255, 128, 128};
    const auto back = readBack(LPF_YUV_3P_420_8bit, 4, 2, cells);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(back[(y * 4 + x) * 4 + c], back[(x / 2 * 2) * 4 + c]) << x << "," << y << " " << c;
    EXPECT_LT(back[2], back[2 * 4 + 2]); // blue follows U
}

TEST(YUV, TwoPlaneFormatsSwapChromaInsideTheWord)
{
    const auto source = rgba8Texture(2, 2, gradient(4));
    struct Pair
    {
        uint32_t uFirst, vFirst, lumaSamples;
    };
    // 4:4:4, 4:2:2 and 4:2:0 8-bit: a luma plane, then U-and-V words.
    const Pair pairs[] = {{492, 493, 4}, {480, 498, 4}, {486, 501, 4}};
    for (const Pair& p : pairs)
    {
        SCOPED_TRACE(p.vFirst);
        const auto uv = to(source, p.uFirst), vu = to(source, p.vFirst);
        ASSERT_EQ(uv.size(), vu.size());
        for (size_t i = 0; i < p.lumaSamples; ++i)
            EXPECT_EQ(uv[i], vu[i]);
        for (size_t i = p.lumaSamples; i + 1 < uv.size(); i += 2)
        {
            EXPECT_EQ(uv[i], vu[i + 1]);
            EXPECT_EQ(uv[i + 1], vu[i]);
        }
    }
}

TEST(YUV, OddPlanarSizesGiveTheLastColumnAndRowTheirOwnChroma)
{
    const auto source = rgba8Texture(3, 3, gradient(9));
    const auto full = to(source, LPF_YUV_3P_444_8bit);
    struct Case
    {
        uint32_t format;
        uint32_t uAt, vAt; // plane starts
        uint32_t chromaWidth, chromaHeight, subX, subY;
        uint32_t chromaStride; // bytes from one chroma sample of a plane to the next
    };
    const Case cases[] = {
        {LPF_YUV_3P_420_8bit, 9, 13, 2, 2, 2, 2, 1}, {LPF_YVU_3P_420_8bit, 13, 9, 2, 2, 2, 2, 1},
        {LPF_YUV_3P_422_8bit, 9, 15, 2, 3, 2, 1, 1}, {LPF_YUV_2P_420_8bit, 9, 10, 2, 2, 2, 2, 2},
        {LPF_YUV_2P_422_8bit, 9, 10, 2, 3, 2, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const auto out = to(source, c.format);
        for (uint32_t cy = 0; cy < c.chromaHeight; ++cy)
            for (uint32_t cx = 0; cx < c.chromaWidth; ++cx)
            {
                // Chroma cell (cx, cy) carries the values of its top-left pixel.
                const uint32_t pixel = cy * c.subY * 3 + cx * c.subX;
                const uint32_t sample = (cy * c.chromaWidth + cx) * c.chromaStride;
                EXPECT_EQ(out[c.uAt + sample], full[9 + pixel]) << cx << "," << cy;
                EXPECT_EQ(out[c.vAt + sample], full[18 + pixel]) << cx << "," << cy;
            }
        // And it reads back close to the picture (the corner pixel has chroma of its own).
        const auto back = readBack(c.format, 3, 3, out);
        const auto picture = gradient(9);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(back[8 * 4 + ch], picture[8 * 4 + ch], 2);
    }
}
