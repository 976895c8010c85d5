// The RUVEV HDR dual-texture codec: texel rules, sizes, surfaces of every
// format and a relative-error table of a high-range image.
#include "codecs/RUVEVHDRCodec.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

const PixelType kFloatRGB('r', 'g', 'b', 0, 32, 32, 32, 0);

CMOXTexture floatTexture(uint32_t width, uint32_t height, const std::vector<float>& rgb, uint32_t mips = 1)
{
    CMOXTexture t(CMOXTextureHeader(kFloatRGB, height, width, 1, mips, 1, 1, LCS_lRGB, LVT_SignedFloat));
    std::memcpy(t.getDataPtr(), rgb.data(), std::min<size_t>(rgb.size() * 4, t.getDataSize(0, false, false)));
    return t;
}

CMOXTexture targetFor(const CMOXTexture& source, LumakitPixelFormat format)
{
    CMOXTextureHeader h(source.getHeader());
    h.setPixelFormat(PixelType(format));
    return CMOXTexture(h);
}

// Sky-like image over about 16 stops: a smooth exponential ramp of luminance,
// tinted channels, a few bright spots and a dark corner.
std::vector<float> highRange(unsigned w, unsigned h)
{
    std::vector<float> rgb(size_t(w) * h * 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
        {
            const float lum = std::exp2(-6.0f + 16.0f * float(x + y) / float(w + h));
            float* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = lum * (0.8f + 0.4f * float(y) / float(h));
            p[1] = lum;
            p[2] = lum * (1.2f - 0.4f * float(x) / float(w));
            if ((x / 8 + y / 8) % 5 == 0)
                for (int c = 0; c < 3; ++c)
                    p[c] *= 3.0f;
        }
    return rgb;
}

} // namespace

TEST(RuvevHdrCodec, TexelRules)
{
    unsigned char t[4];
    for (const float black : {0.0f, -2.0f})
    {
        const float rgb[3] = {black, black, black};
        hdrLogLuminanceTexel(rgb, t);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[1], 0);
        hdrShareTexel(rgb, hdrDecodedLuminance(t), t);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[1], 0);
        EXPECT_EQ(t[2], 0);
    }
    const float one[3] = {1, 1, 1};
    hdrLogLuminanceTexel(one, t);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[1], 128);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(t[3], 255);
    EXPECT_FLOAT_EQ(hdrDecodedLuminance(t), 1.0f);
    hdrShareTexel(one, 1.0f, t);
    EXPECT_EQ(t[0], 64);
    EXPECT_EQ(t[1], 128);
    EXPECT_EQ(t[2], 64);
    EXPECT_NEAR(64.0f / 255.0f * 4.0f, 1.0039f, 1e-4);
    // Shares beyond 255 clamp.
    const float bright[3] = {100, 0, 0};
    hdrShareTexel(bright, 1.0f, t);
    EXPECT_EQ(t[0], 255);
}

TEST(RuvevHdrCodec, Sizes)
{
    EXPECT_EQ(MOXTCHDRFmtSize(4, 4, LPF_RUVEV1_HDR_6bpp), 8u * 8 / 2 + 16 * 8 / 4);
    EXPECT_EQ(MOXTCHDRFmtSize(4, 4, LPF_RUVEV2_HDR_8bpp), 16u);
    EXPECT_EQ(MOXTCHDRFmtSize(4, 4, LumakitPixelFormat(54)), 0u);
    EXPECT_EQ(MOXTCHDRFmtSize(0xFFFFFFF0u, 0xFFFFFFF0u, LPF_RUVEV2_HDR_8bpp), 0u);
    // The texture header sizes the formats by the same rule.
    for (uint32_t format = 55; format <= 58; ++format)
        for (unsigned w : {1u, 2u, 7u, 24u, 64u})
            for (unsigned h : {1u, 5u, 16u})
            {
                const CMOXTextureHeader header(PixelType(LumakitPixelFormat(format)), h, w);
                EXPECT_EQ(MOXTCHDRFmtSize(w, h, LumakitPixelFormat(format)), header.getDataSize(0, false, false))
                    << format << ": " << w << " x " << h;
            }
}

// First-generation formats need power-of-two levels; a black surface decodes
// to black; a 2 x 2 surface goes through 8 x 8 and 16 x 8 textures.
TEST(RuvevHdrCodec, Surfaces)
{
    const CMOXTexture wide = floatTexture(24, 16, highRange(24, 16));
    CMOXTexture t55 = targetFor(wide, LPF_RUVEV1_HDR_6bpp), t57 = targetFor(wide, LPF_RUVEV2_HDR_6bpp);
    EXPECT_EQ(MOXTCHDRCompress(wide, t55, LPF_RUVEV1_HDR_6bpp, LCQ_Fastest, 1), 0u);
    EXPECT_EQ(MOXTCHDRCompress(wide, t57, LPF_RUVEV2_HDR_6bpp, LCQ_Fastest, 1), MOXTCHDRFmtSize(24, 16, LPF_RUVEV2_HDR_6bpp));
    EXPECT_EQ(MOXTCHDRCompress(wide, t57, LPF_RUVEV1_4bpp_RGB, LCQ_Fastest, 1), 0u);

    for (uint32_t format = 55; format <= 58; ++format)
    {
        SCOPED_TRACE(format);
        const CMOXTexture black = floatTexture(8, 8, std::vector<float>(8 * 8 * 3, 0.0f));
        CMOXTexture out = targetFor(black, LumakitPixelFormat(format));
        ASSERT_EQ(MOXTCHDRCompress(black, out, LumakitPixelFormat(format), LCQ_Fast, 1),
                  MOXTCHDRFmtSize(8, 8, LumakitPixelFormat(format)));
        std::vector<float> decoded(8 * 8 * 3, -1.0f);
        ASSERT_EQ(MOXTCHDRDecompress(out.getDataPtr(), decoded.data(), 8, 8, LumakitPixelFormat(format)), 8u * 8 * 12);
        for (float v : decoded)
            EXPECT_EQ(v, 0.0f);

        // Four close colours: the format's blocks blend their neighbours, and the
        // 2 x 2 surface is its own neighbour all round. The shares are stored
        // with 4 and 5 bits against a luminance the colour quantisation raises.
        const std::vector<float> tiny = {2.0f, 2.2f, 2.4f, 2.1f, 2.1f, 2.1f, 2.2f, 2.0f, 1.8f, 2.0f, 2.1f, 2.2f};
        const CMOXTexture small = floatTexture(2, 2, tiny);
        CMOXTexture smallOut = targetFor(small, LumakitPixelFormat(format));
        ASSERT_EQ(MOXTCHDRCompress(small, smallOut, LumakitPixelFormat(format), LCQ_Fast, 1),
                  MOXTCHDRFmtSize(2, 2, LumakitPixelFormat(format)));
        std::vector<float> back(12);
        ASSERT_EQ(MOXTCHDRDecompress(smallOut.getDataPtr(), back.data(), 2, 2, LumakitPixelFormat(format)), 48u);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_NEAR(back[i], tiny[i], 0.4f * tiny[i]) << i;
    }
    std::vector<float> out(12);
    EXPECT_EQ(MOXTCHDRDecompress(nullptr, out.data(), 2, 2, LPF_RUVEV2_HDR_8bpp), 0u);
    EXPECT_EQ(MOXTCHDRDecompress(out.data(), out.data(), 2, 2, LPF_RUVEV2_4bpp), 0u);
}

// Every level and face of a MIP chain is encoded, each at its own offset.
TEST(RuvevHdrCodec, MipChain)
{
    const CMOXTexture source = floatTexture(32, 16, highRange(32, 16), 6);
    for (uint32_t format : {55u, 58u})
    {
        CMOXTexture target = targetFor(source, LumakitPixelFormat(format));
        EXPECT_EQ(MOXTCHDRCompress(source, target, LumakitPixelFormat(format), LCQ_Fastest, 1),
                  target.getDataSize(-1, true, true));
    }
}

// Relative error |decoded - source| / source over the channels of a high-range
// image, per format and quality: the mean and the 90th percentile.
TEST(RuvevHdrCodec, RelativeErrorTable)
{
    const unsigned w = 64, h = 64;
    const std::vector<float> src = highRange(w, h);
    const CMOXTexture source = floatTexture(w, h, src);
    std::printf("%-8s %-8s %10s %10s\n", "format", "quality", "mean", "p90");
    for (uint32_t format = 55; format <= 58; ++format)
        for (LumakitCompressorQuality q : {LCQ_Fastest, LCQ_Fast})
        {
            CMOXTexture target = targetFor(source, LumakitPixelFormat(format));
            ASSERT_NE(MOXTCHDRCompress(source, target, LumakitPixelFormat(format), q, 0), 0u);
            std::vector<float> decoded(src.size());
            ASSERT_NE(MOXTCHDRDecompress(target.getDataPtr(), decoded.data(), w, h, LumakitPixelFormat(format)), 0u);
            std::vector<double> rel(src.size());
            double sum = 0;
            for (size_t i = 0; i < src.size(); ++i)
            {
                rel[i] = std::abs(double(decoded[i]) - src[i]) / src[i];
                sum += rel[i];
            }
            std::sort(rel.begin(), rel.end());
            const double mean = sum / double(rel.size()), p90 = rel[rel.size() * 9 / 10];
            std::printf("%-8u %-8u %10.4f %10.4f\n", format, unsigned(q), mean, p90);
            // A wrong luminance decode or share scale is off by factors, not percent.
            EXPECT_LT(mean, 0.2) << format << " q" << q;
            EXPECT_LT(p90, 0.5) << format << " q" << q;
        }
}
