// Transcode: its refusals, the stages it runs, decoding through the codecs
// that are in the build, and dithering before small targets.
#include "support/TextureFixture.h"

#include "codecs/RUVEVDecompress.h"
#include "transcode/CPixelEncoder.h"
#include "transcode/Dither.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kBGRA8('b', 'g', 'r', 'a', 8, 8, 8, 8);

PixelType enumerated(uint32_t f)
{
    return PixelType(uint64_t(f));
}

} // namespace

TEST(Transcode, RefusesWhatItCannotProduceAndKeepsTheTexture)
{
    struct Case
    {
        const char* what;
        CMOXTexture texture;
        STranscodeOptions options;
    };
    const auto rgba = [] { return patternTexture(kRGBA8, 8, 8, 1, 4, 1, 1); };
    const auto withSpace = [](uint32_t space)
    { return request(kBGRA8, LVT_UnsignedByteNorm, static_cast<LumakitColourSpace>(space)); };
    Case cases[] = {
        {"no MIP levels", CMOXTexture(CMOXTextureHeader(kRGBA8, 4, 4, 1, 0)), request(kBGRA8)},
        {"BC7 source without data", CMOXTexture(CMOXTextureHeader(enumerated(LPF_BC7), 4, 4)),
         request(kBGRA8)},
        {"KVNIC source without data", CMOXTexture(CMOXTextureHeader(enumerated(700), 4, 4)), request(kBGRA8)},
        {"target 835", rgba(), request(enumerated(835))},
        {"target 0xFFFFFFFF", rgba(), request(enumerated(0xFFFFFFFFu))},
        {"colour space 5", rgba(), withSpace(5)},
        {"colour space with the top bit", rgba(), withSpace(0x80000000u)},
        {"KVNIC target 700", rgba(), request(enumerated(700))},
        {"KVNIC target 834", rgba(), request(enumerated(834))},
        {"BC6H target", rgba(), request(enumerated(LPF_BC6H))},
        {"BC7 target", rgba(), request(enumerated(LPF_BC7))},
        {"target that names no format", rgba(), request(enumerated(100))},
        // Families whose codec is not in the build, as targets and as sources.
        {"RUVEV target", rgba(), request(enumerated(LPF_RUVEV1_4bpp_RGBA))},
        {"DXT1 target", rgba(), request(enumerated(LPF_DXT1))},
        {"ETC2 target", rgba(), request(enumerated(LPF_ETC2_RGB))},
        {"EAC target", rgba(), request(enumerated(LPF_EAC_R11))},
        {"ASTC target", rgba(), request(enumerated(LPF_ASTC_4x4))},
        {"BASISU target", rgba(), request(enumerated(LPF_BASISU_ETC1S))},
        {"RUVEV HDR target", rgba(), request(enumerated(LPF_RUVEV1_HDR_8bpp))},
        {"DXT1 source", patternTexture(enumerated(LPF_DXT1), 8, 8, 1, 4, 1, 1), request(kBGRA8)},
        {"ETC1 source", patternTexture(enumerated(LPF_ETC1), 8, 8, 1, 1, 1, 1), request(kBGRA8)},
        {"RUVEV HDR source", patternTexture(enumerated(LPF_RUVEV2_HDR_8bpp), 8, 8, 1, 1, 1, 1),
         request(kBGRA8)},
        {"ASTC source", patternTexture(enumerated(LPF_ASTC_4x4), 8, 8, 1, 1, 1, 1), request(kBGRA8)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = bytesOf(c.texture);
        const uint64_t format = c.texture.getPixelType().PixelTypeID;
        EXPECT_FALSE(Transcode(c.texture, c.options));
        EXPECT_EQ(bytesOf(c.texture), before);
        EXPECT_EQ(c.texture.getPixelType().PixelTypeID, format);
    }
}

TEST(Transcode, ConvertsWhatItCanAndLeavesTheRequestedFormAlone)
{
    // The icon request: 8-bit b, g, r, a from linear 8-bit r, g, b, a.
    auto texture = rgba8Texture(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kBGRA8.PixelTypeID);
    EXPECT_EQ(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Already in the requested form: nothing is copied or converted.
    const uint8_t* data = texture.getDataPtr();
    ASSERT_TRUE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getDataPtr(), data);
    EXPECT_EQ(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Only the channel types differ: converted.
    ASSERT_TRUE(Transcode(texture, request(kBGRA8, LVT_SignedByteNorm)));
    EXPECT_NE(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Colour space 4 is accepted.
    auto other = rgba8Texture(1, 1, {0, 0, 0, 255});
    EXPECT_TRUE(Transcode(other, request(kBGRA8, LVT_UnsignedByteNorm, LCS_BT2020)));
    EXPECT_EQ(other.getColourSpace(), LCS_BT2020);
}

TEST(Transcode, RUVEVSourcesDecodeLevelByLevel)
{
    for (uint32_t format :
         {uint32_t(LPF_RUVEV1_2bpp_RGBA), uint32_t(LPF_RUVEV1_4bpp_RGBA), uint32_t(LPF_RUVEV2_4bpp)})
    {
        SCOPED_TRACE(format);
        const auto source = patternTexture(enumerated(format), 32, 16, 1, 6, 2, 1, format + 3);
        std::vector<uint8_t> expected;
        for (uint32_t m = 0; m < 6; ++m)
            for (uint32_t s = 0; s < 2; ++s)
            {
                const uint32_t w = source.getWidth(m), h = source.getHeight(m);
                std::vector<uint8_t> level(uint64_t(w) * h * 4);
                ASSERT_EQ(RUVEVDecompress(source.getDataPtr(m, s), level.data(), w, h,
                                          static_cast<LumakitPixelFormat>(format)),
                          level.size());
                expected.insert(expected.end(), level.begin(), level.end());
            }
        auto texture = source;
        ASSERT_TRUE(Transcode(texture, request(kRGBA8)));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
        EXPECT_EQ(bytesOf(texture), expected);
    }
}

TEST(Transcode, ADecodedVolumeHoldsOnlyItsFirstSlices)
{
    // A 2D block format with depth: each decoder call fills one slice, so the
    // byte count falls short and the texture keeps the intermediate data.
    auto texture = patternTexture(enumerated(LPF_RUVEV1_4bpp_RGBA), 8, 8, 2, 1, 1, 1);
    EXPECT_FALSE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    const auto bytes = bytesOf(texture);
    ASSERT_EQ(bytes.size(), 8u * 8 * 2 * 4);
    EXPECT_NE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 256, bytes.end()), std::vector<uint8_t>(256, 0));
}

TEST(Transcode, DithersOnlyBeforeTargetsOfAtMost31Bits)
{
    const auto source = patternTexture(kBGRA8, 9, 7, 1, 3, 1, 1);
    const auto convert = [&](PixelType target, bool dither, uint32_t threads = 0)
    {
        auto texture = source;
        auto options = request(target, LVT_UnsignedByteNorm, LCS_lRGB, threads);
        options.doDither = dither;
        const bool ok = Transcode(texture, options);
        return std::make_pair(ok, texture);
    };

    // 5-6-5: converted to 8-bit RGBA, dithered level by level, then converted on.
    const PixelType rgb565('r', 'g', 'b', 0, 5, 6, 5, 0);
    auto manual = source;
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(&manual, request(kRGBA8)), 0u);
    for (uint32_t m = 0; m < 3; ++m)
        Dither(manual.getDataPtr(m), rgb565, manual.getWidth(m), manual.getHeight(m), 1);
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(&manual, request(rgb565)), 0u);
    const auto dithered = convert(rgb565, true);
    ASSERT_TRUE(dithered.first);
    EXPECT_EQ(bytesOf(dithered.second), bytesOf(manual));
    EXPECT_NE(bytesOf(dithered.second), bytesOf(convert(rgb565, false).second));
    EXPECT_EQ(bytesOf(convert(rgb565, true, 1).second), bytesOf(manual));

    // 32 bits: no dithering at all.
    const PixelType wide('r', 'g', 'b', 'a', 4, 4, 4, 20);
    EXPECT_EQ(bytesOf(convert(wide, true).second), bytesOf(convert(wide, false).second));

    // 31 bits: dithered; the conversion then refuses the odd width and the texture
    // keeps the dithered 8-bit RGBA data.
    const auto odd = convert(PixelType('r', 'g', 'b', 'a', 4, 4, 4, 19), true);
    EXPECT_FALSE(odd.first);
    EXPECT_EQ(odd.second.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    const auto bytes = bytesOf(odd.second);
    for (size_t i = 0; i < bytes.size(); i += 4)
        EXPECT_EQ(bytes[i] >> 4, bytes[i] & 15) << "red of pixel " << i / 4 << " holds 4 bits";
}
