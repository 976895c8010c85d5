// Transcode to and from the RUVEV families: every level through the codec's
// entries, small levels padded to the format's minimum as the codec needs.
#include "support/TextureFixture.h"

#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVHDRCodec.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
// The zero letter with zero bits leaves out the fourth channel, so a pixel is three floats, or 12
// bytes.
const PixelType kFloatRGB('r', 'g', 'b', 0, 32, 32, 32, 0);

// A level smaller than the format's minimum is the level repeated to that size.
std::vector<uint8_t> tiled(const uint8_t* level, uint32_t w, uint32_t h, uint32_t pw, uint32_t ph)
{
    std::vector<uint8_t> out(size_t(pw) * ph * 4);
    // The remainders wrap each coordinate into the small level: padding 2x1 to 8x8, pixel (5, 3)
    // copies pixel (1, 0). When the level already has the full size, this is a plain copy.
    for (uint32_t y = 0; y < ph; ++y)
        for (uint32_t x = 0; x < pw; ++x)
            std::memcpy(&out[(size_t(y) * pw + x) * 4], level + (size_t(y % h) * w + x % w) * 4, 4);
    return out;
}

} // namespace

TEST(TranscodeRuvev, RUVEVTargetsCompressEveryLevel)
{
    for (uint32_t format : {uint32_t(LPF_RUVEV1_2bpp_RGBA), uint32_t(LPF_RUVEV1_4bpp_RGBA), uint32_t(LPF_RUVEV2_2bpp),
                            uint32_t(LPF_RUVEV2_4bpp)})
        for (LumakitCompressorQuality q : {LCQ_Fastest, LCQ_Fast})
        {
            SCOPED_TRACE(testing::Message() << "format " << format << " q" << q);
            // Six levels of 32x16 shrink to 2x1 and 1x1, so padding is exercised along with
            // full-sized levels, and two array members check the order of the surfaces.
            const CMOXTexture source = patternTexture(kRGBA8, 32, 16, 1, 6, 2, 1, format + 5);
            unsigned mw, mh, md;
            // The minimum comes from the pixel type rather than from constants here, so the
            // expected padding follows each format.
            PixelType(uint64_t(format)).getFormatMinDims(mw, mh, md);
            std::vector<uint8_t> expected;
            for (uint32_t m = 0; m < 6; ++m)
                for (uint32_t s = 0; s < 2; ++s)
                {
                    const uint32_t w = source.getWidth(m), h = source.getHeight(m);
                    const uint32_t pw = std::max(w, mw), ph = std::max(h, mh);
                    const std::vector<uint8_t> level = tiled(source.getDataPtr(m, s), w, h, pw, ph);
                    // With a null output the compressor returns just the size it needs. Both calls
                    // must get the padded dimensions, not those of the level, or the buffer would
                    // not fit the blocks.
                    std::vector<uint8_t> blocks(RUVEVCompress(level.data(), nullptr, pw, ph, LumakitPixelFormat(format), q, 1));
                    ASSERT_EQ(RUVEVCompress(level.data(), blocks.data(), pw, ph, LumakitPixelFormat(format), q, 1),
                              blocks.size());
                    expected.insert(expected.end(), blocks.begin(), blocks.end());
                }
            CMOXTexture texture = source;
            STranscodeOptions options = request(PixelType(uint64_t(format)), LVT_UnsignedByteNorm, LCS_lRGB, 1);
            options.quality = q;
            ASSERT_TRUE(Transcode(texture, options));
            EXPECT_EQ(bytesOf(texture), expected);
        }

    // A first-generation level that is no power-of-two block count is refused.
    CMOXTexture odd = patternTexture(kRGBA8, 24, 16, 1, 1, 1, 1);
    // The height of 16 is a power of two and the width of 24 is not, so the width is what causes
    // the refusal.
    EXPECT_FALSE(Transcode(odd, request(PixelType(uint64_t(LPF_RUVEV1_4bpp_RGB)))));
}

TEST(TranscodeRuvev, HDRBothWays)
{
    CMOXTexture source(CMOXTextureHeader(kFloatRGB, 16, 16, 1, 3, 1, 1, LCS_lRGB, LVT_SignedFloat));
    float* p = reinterpret_cast<float*>(source.getDataPtr());
    // The size is in bytes over all levels, so dividing by 4 counts floats: 336 pixels * 12 bytes
    // / 4 = 1008. Values climb from 2^-4 to 2^8, that is 0.0625 to 256, well beyond 1.0. The cycle
    // of 97 is no multiple of 3, so each repeat starts on another channel.
    for (uint64_t i = 0; i < source.getDataSize(-1, true, true) / 4; ++i)
        p[i] = std::exp2(float(i % 97) / 8.0f - 4.0f);
    for (uint32_t format = 55; format <= 58; ++format)
    {
        SCOPED_TRACE(format);
        // Copying the header keeps dimensions and levels, while the new pixel format makes the
        // destination's storage fit the compressed data.
        CMOXTextureHeader h(source.getHeader());
        h.setPixelFormat(PixelType(uint64_t(format)));
        CMOXTexture expected(h);
        ASSERT_NE(MOXTCHDRCompress(source, expected, LumakitPixelFormat(format), LCQ_Fast, 1), 0u);

        CMOXTexture texture = source;
        STranscodeOptions options = request(PixelType(uint64_t(format)), LVT_SignedFloat, LCS_lRGB, 1);
        options.quality = LCQ_Fast;
        ASSERT_TRUE(Transcode(texture, options));
        EXPECT_EQ(bytesOf(texture), bytesOf(expected));

        // And back: every level decodes through the HDR decoder.
        std::vector<uint8_t> decoded;
        // This loop must run before the next Transcode call, which replaces the compressed blocks
        // in the same texture. Each level is decoded to 12 bytes a pixel, matching the float RGB
        // target.
        for (uint32_t m = 0; m < 3; ++m)
        {
            const uint32_t w = texture.getWidth(m), hh = texture.getHeight(m);
            std::vector<uint8_t> level(size_t(w) * hh * 12);
            ASSERT_EQ(MOXTCHDRDecompress(texture.getDataPtr(m), level.data(), w, hh, LumakitPixelFormat(format)),
                      level.size());
            decoded.insert(decoded.end(), level.begin(), level.end());
        }
        ASSERT_TRUE(Transcode(texture, request(kFloatRGB, LVT_SignedFloat)));
        EXPECT_EQ(bytesOf(texture), decoded);
    }
}
