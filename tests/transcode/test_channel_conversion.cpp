/*
 * Converts short runs of pixels between formats and checks the stored bytes. The cases describe a
 * source and a target Side, pass literal bytes or floats through convert, and compare the result
 * with values that follow from the channel widths and types. They cover channel mapping, scaling,
 * masked fields, small floats, colour space, exact round trips and special float values. Some
 * conversions are run without looking at their result, since a sanitizer build checks the
 * arithmetic itself.
 */
#include "support/PixelRun.h"

#include "transcode/SmallFloat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

constexpr LumakitVariableType U8 = LVT_UnsignedByteNorm;
constexpr LumakitVariableType S8 = LVT_SignedByteNorm;
constexpr LumakitVariableType U16 = LVT_UnsignedShortNorm;
constexpr LumakitVariableType U32 = LVT_UnsignedIntegerNorm;
constexpr LumakitVariableType S32 = LVT_SignedIntegerNorm;
constexpr LumakitVariableType F = LVT_SignedFloat;
constexpr LumakitVariableType UF = LVT_UnsignedFloat;

Types all(LumakitVariableType t)
{
    return {t, t, t, t};
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

// Each case converts one pixel and fixes either which source channel feeds a target channel or how
// a value is scaled.
TEST(ChannelConversion, PlainFormats)
{
    struct Case
    {
        const char* what;
        PixelType from;
        Types fromTypes;
        std::vector<uint8_t> source;
        PixelType to;
        Types toTypes;
        std::vector<uint8_t> expected;
    };
    // Values are scaled between the full ranges, not shifted. 200 in 8 bits becomes 200 x 31 / 255
    // = 24 in 5 bits, stored as 24 << 11 = 0xC000, whereas dropping three bits would give 25.
    // Going up, 200 x 257 = 0xC8C8. Negative floats scale by 128 in a signed byte, so -1 gives
    // 0x80 and -0.5 gives 0xC0, while +1 gives 127. Depth 1 of 255 becomes 0x010101 in 24 bits,
    // above the stencil's 2 in the lowest byte.
    const Case cases[] = {
        {"missing alpha is opaque",
         letters("rgb", {8, 8, 8}),
         all(U8),
         {10, 20, 30},
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {10, 20, 30, 255}},
        {"luminance feeds every colour",
         letters("l", {8}),
         all(U8),
         {77},
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {77, 77, 77, 255}},
        {"luminance from colour",
         letters("rgb", {8, 8, 8}),
         all(U8),
         {255, 0, 0},
         letters("l", {8}),
         all(U8),
         {54}},
        {"depth takes red, stencil green",
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4},
         letters("ds", {24, 8}),
         all(U32),
         {0x02, 0x01, 0x01, 0x01}},
        {"8 to 16 bits", letters("r", {8}), all(U8), {200}, letters("r", {16}), all(U16), {0xC8, 0xC8}},
        {"8 to 5 bits",
         letters("rgb", {8, 8, 8}),
         all(U8),
         {200, 0, 0},
         letters("rgb", {5, 6, 5}),
         all(U8),
         {0x00, 0xC0}},
        {"float to signed bytes",
         letters("rgb", {32, 32, 32}),
         all(F),
         floatBytes({1.0f, -1.0f, -0.5f}),
         letters("rgb", {8, 8, 8}),
         all(S8),
         {127, 0x80, 0xC0}},
        {"unsigned to signed bytes",
         letters("rg", {8, 8}),
         all(U8),
         {255, 128},
         letters("rg", {8, 8}),
         all(S8),
         {127, 64}},
        {"swizzle",
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4},
         letters("bgra", {8, 8, 8, 8}),
         all(U8),
         {3, 2, 1, 4}},
        {"colours from depth, then stencil",
         letters("ds", {24, 8}),
         all(U32),
         {0x02, 0x01, 0x01, 0x01},
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 0, 255}},
        {"unspecified bits feed alpha",
         letters("rgbx", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4},
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4}},
        {"alpha feeds unspecified bits",
         letters("rgba", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4},
         letters("rgbx", {8, 8, 8, 8}),
         all(U8),
         {1, 2, 3, 4}},
        {"intensity from luminance", letters("l", {8}), all(U8), {99}, letters("i", {8}), all(U8), {99}},
        {"luminance at the widest colour's width",
         letters("rgb", {5, 6, 5}),
         all(U8),
         {0x00, 0xF8},
         letters("l", {8}),
         all(U8),
         {53}}, // 0.2126 x 63 + 0.5 = 13 of 63
        {"signed to unsigned clamps",
         letters("rg", {8, 8}),
         all(S8),
         {0x80, 0x7F},
         letters("rg", {8, 8}),
         all(U8),
         {0, 255}},
    };
    // The temporary Sides live until the end of the whole expression, so the conversion can use
    // them safely without named variables.
    for (const Case& c : cases)
        EXPECT_EQ(convert(*describe(c.from, c.fromTypes), c.source, *describe(c.to, c.toTypes), 1),
                  c.expected)
            << c.what;
}

TEST(ChannelConversion, MaskedSignedFieldKeepsItsNeighbours)
{
    // Red receives -1 (0x1F in 5 bits); green 0 and blue 15 must come out exactly,
    // although the target starts with every bit set.
    const auto from = describe(letters("rgb", {32, 32, 32}), all(F));
    // As signed fields, 5 bits hold -16 to 15. So -1/16 becomes -1 and 1.0 becomes 15.
    const auto to = describe(letters("rgb", {5, 6, 5}), all(S8));
    const auto out = convert(*from, floatBytes({-1.0f / 16, 0.0f, 1.0f}), *to, 1, 0xFF);
    // Red 0x1F << 11 is 0xF800, and blue adds 0x0F, giving 0xF80F with the low byte first. A sign
    // bit spilling out of a field, or a target bit not cleared, would change the green zeros.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0F, 0xF8}));
}

TEST(ChannelConversion, HalfFloatWrites)
{
    const auto from = describe(letters("r", {32}), all(F));
    const auto to = describe(letters("r", {16}), all(F));
    struct Case
    {
        float value;
        uint16_t half;
    };
    // 70000 is above the largest finite half and is held at 0x7BFF, while a true infinity stays
    // 0x7C00. 1.0e-6 lies below the smallest normal half and becomes zero with its sign kept, so
    // -1.0e-6 gives 0x8000.
    for (const Case& c : {Case{1.0f, 0x3C00}, Case{70000.0f, 0x7BFF}, Case{1.0e-6f, 0x0000},
                          Case{-2.0f, 0xC000}, Case{-1.0e-6f, 0x8000}, Case{kInf, 0x7C00}})
    {
        const auto out = convert(*from, floatBytes({c.value}), *to, 1);
        EXPECT_EQ(out[0] | out[1] << 8, c.half) << c.value;
        // Calls the function directly too, so the writer and the helper are held to the same
        // table.
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    }
    // The 11- and 10-bit floats have no sign: negative values are stored as 0.
    EXPECT_EQ(floatToUnsignedSmallFloat(-2.0f, UFLOAT11_MANTISSA_BITS), 0u);
    // 2.0 is 2^1 with an empty mantissa; the exponent bias of 15 makes 16, placed above the 6
    // mantissa bits.
    EXPECT_EQ(floatToUnsignedSmallFloat(2.0f, UFLOAT11_MANTISSA_BITS), 16u << 6);
    // Too large a value becomes the largest finite one: exponent 30 with all 5 mantissa bits set.
    EXPECT_EQ(floatToUnsignedSmallFloat(1.0e9f, UFLOAT10_MANTISSA_BITS), 30u << 5 | 31u);
}

// The target is linear, so the stored float is the decoded value: 128 / 255 = 0.502, and ((0.502 +
// 0.055) / 1.055)^2.4 = 0.2158. The ends of the range must stay where they are.
TEST(ChannelConversion, SourceColourSpaceIsUndoneBeforeStoring)
{
    const auto from = describe(letters("rgb", {8, 8, 8}), all(U8), LCS_sRGB);
    const auto to = describe(letters("rgb", {32, 32, 32}), all(F), LCS_lRGB);
    const auto out = convert(*from, {128, 0, 255}, *to, 1);
    EXPECT_NEAR(floatAt(out, 0), 0.2158f, 1e-4f);
    EXPECT_EQ(floatAt(out, 4), 0.0f);
    EXPECT_NEAR(floatAt(out, 8), 1.0f, 1e-6f);
}

TEST(ChannelConversion, LosslessRoundTrips)
{
    // Every byte value in every channel.
    std::vector<uint8_t> rgba8(256 * 4);
    // Each expression runs through all 256 values as v does; v * 7 does so modulo 256 because 7 is
    // odd. The channels differ within a pixel, so a swapped channel cannot go unnoticed.
    for (int v = 0; v < 256; ++v)
    {
        rgba8[4 * v + 0] = uint8_t(v);
        rgba8[4 * v + 1] = uint8_t(255 - v);
        rgba8[4 * v + 2] = uint8_t(v ^ 0x5A);
        rgba8[4 * v + 3] = uint8_t(v * 7);
    }
    const auto rgba8Side = describe(letters("rgba", {8, 8, 8, 8}), all(U8));
    const auto bgra8Side = describe(letters("bgra", {8, 8, 8, 8}), all(U8));
    const auto rgba16Side = describe(letters("rgba", {16, 16, 16, 16}), all(U16));
    const auto floatSide = describe(letters("rgba", {32, 32, 32, 32}), all(F));
    const auto ufloatSide = describe(letters("rgba", {32, 32, 32, 32}), all(UF));

    // The chain widens step by step, from 8 bits to 16 to float32, changing the channel order on
    // the way. Each later check goes back from one of these stages and must restore the earlier
    // bytes exactly.
    const auto bgra8 = convert(*rgba8Side, rgba8, *bgra8Side, 256);
    const auto rgba16 = convert(*bgra8Side, bgra8, *rgba16Side, 256);
    const auto f32 = convert(*rgba16Side, rgba16, *floatSide, 256);
    EXPECT_EQ(convert(*floatSide, f32, *rgba16Side, 256), rgba16);
    EXPECT_EQ(convert(*rgba16Side, rgba16, *bgra8Side, 256), bgra8);
    EXPECT_EQ(convert(*bgra8Side, bgra8, *rgba8Side, 256), rgba8);
    // Skips the 16-bit stage: the floats made from 16-bit values must still round to the original
    // bytes.
    EXPECT_EQ(convert(*floatSide, f32, *rgba8Side, 256), rgba8);
    EXPECT_EQ(convert(*ufloatSide, convert(*rgba8Side, rgba8, *ufloatSide, 256), *rgba8Side, 256), rgba8);

    // Every 16-bit value through float32.
    std::vector<uint8_t> all16(65536 * 2);
    // 65536 values fill 16384 pixels of four channels. A float32 has 24 significant bits, enough
    // to tell all 16-bit values apart after rounding.
    for (size_t v = 0; v < 65536; ++v)
    {
        all16[2 * v] = uint8_t(v);
        all16[2 * v + 1] = uint8_t(v >> 8);
    }
    EXPECT_EQ(convert(*floatSide, convert(*rgba16Side, all16, *floatSide, 16384), *rgba16Side, 16384), all16);
}

TEST(ChannelConversion, MixedWidthAlignedChannelsStayInsideThePixel)
{
    // An 8-bit and a 16-bit aligned channel in a 24-bit pixel: the second
    // element would reach past the pixel, so it is neither read nor written.
    const auto mixed = describe(letters("rg", {8, 16}), {U8, U16, U8, U8});
    EXPECT_EQ(mixed->data.GetChannelValue(TCN_Green, std::vector<uint8_t>{1, 2, 3}.data()).kind, VK_None);
    // Two pixels are converted so that a write past the first would damage the second. The fill
    // value 0xEE must survive in every byte except the two reds, at offsets 0 and 3.
    const auto out = convert(*describe(letters("rg", {8, 8}), all(U8)), {9, 9, 9, 9}, *mixed, 2, 0xEE);
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 0xEE, 0xEE, 9, 0xEE, 0xEE}));
}

// NaN, infinities, denormals and huge values through every writer. The sanitizer
// build checks that no conversion is undefined; the plain build checks the values
// that the conversions define.
TEST(ChannelConversion, SpecialFloatValuesThroughEveryWriter)
{
    // Below the smallest normal float32, about 1.18e-38, but not zero.
    const float denormal = 1.0e-40f;
    const std::vector<float> values = {kNaN, kInf, -kInf,    denormal, -0.0f, 1.0e30f,   -1.0e30f, kNaN,
                                       kInf, kNaN, 1.0e-45f, -kInf,    0.5f,  -denormal, 2.0f,     -3.0f};
    std::vector<uint8_t> source;
    // Twice the 16 values gives 8 pixels, which exactly fill a byte at 1 bit per pixel and also
    // divide evenly into RGBG pairs.
    for (int rep = 0; rep < 2; ++rep)
        for (float v : values)
        {
            const auto b = floatBytes({v});
            source.insert(source.end(), b.begin(), b.end());
        }
    const size_t count = source.size() / 16; // 8 pixels of r, g, b, a floats
    // Goes into the maximum-range metadata of every target below, and of the special formats read
    // at the end.
    const float range = 4.0f;

    struct Target
    {
        const char* what;
        PixelType format;
        Types types;
        LumakitColourSpace colourSpace;
    };
    // The list varies storage kind and colour space together. Compressed formats pass an empty
    // Types, whose entries are value-initialised; describe then leaves out the per-channel step
    // for them.
    const Target targets[] = {
        {"u8", letters("rgba", {8, 8, 8, 8}), all(U8), LCS_lRGB},
        {"u8 sRGB", letters("rgba", {8, 8, 8, 8}), all(U8), LCS_sRGB},
        {"u16 BT.709", letters("rgba", {16, 16, 16, 16}), all(U16), LCS_BT709},
        {"u32", letters("rgba", {32, 32, 32, 32}), all(U32), LCS_lRGB},
        {"masked 565", letters("rgb", {5, 6, 5}), all(U8), LCS_lRGB},
        {"24-bit depth", letters("ds", {24, 8}), all(U32), LCS_lRGB},
        {"s8", letters("rgba", {8, 8, 8, 8}), all(S8), LCS_lRGB},
        {"s32 BT.2020", letters("rgba", {32, 32, 32, 32}), all(S32), LCS_BT2020},
        {"masked signed", letters("rgba", {5, 5, 5, 1}), all(S8), LCS_lRGB},
        {"half", letters("rgba", {16, 16, 16, 16}), all(F), LCS_lRGB},
        {"float", letters("rgba", {32, 32, 32, 32}), all(F), LCS_sRGB},
        {"unsigned float", letters("rgba", {32, 32, 32, 32}), all(UF), LCS_lRGB},
        {"11-11-10", letters("rgb", {11, 11, 10}), all(UF), LCS_lRGB},
        {"1 bpp", PixelType(LPF_BW1bpp), {}, LCS_lRGB},
        {"shared exponent", PixelType(LPF_SharedExponentR9G9B9E5), {}, LCS_lRGB},
        {"shared exponent sRGB", PixelType(LPF_SharedExponentR9G9B9E5), {}, LCS_sRGB},
        {"RGBG", PixelType(LPF_RGBG8888), {}, LCS_sRGB},
        {"RGBM", PixelType(LPF_RGBM), {}, LCS_lRGB},
        {"RGBD", PixelType(LPF_RGBD), {}, LCS_BT601},
    };
    const auto from = describe(letters("rgba", {32, 32, 32, 32}), all(F));
    for (const Target& t : targets)
    {
        const auto to = describe(t.format, t.types, t.colourSpace, &range);
        const auto out = convert(*from, source, *to, count);
        // ... and back to floats, through the reader of the same format.
        convert(*to, out, *from, count);
        SCOPED_TRACE(t.what);
        // The first 8 output bytes are the first two pixels, so they match the first 8 entries of
        // values in order.
        if (std::string(t.what) == "u8")
        {
            // NaN 0, +inf 255, -inf 0, denormal 0; then -0, 1e30, -1e30, NaN.
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
                      (std::vector<uint8_t>{0, 255, 0, 0, 0, 255, 0, 0}));
        }
        // Same inputs as for u8, but the negative extremes now have a value of their own: -inf and
        // -1e30 reach -128 (0x80), and NaN still gives 0.
        if (std::string(t.what) == "s8")
        {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8),
                      (std::vector<uint8_t>{0, 127, 0x80, 0, 0, 127, 0x80, 0}));
        }
        // The word is put together from the low byte up. The top byte is widened before its shift,
        // since 24 places could overflow an int.
        if (std::string(t.what) == "shared exponent")
        {
            // (NaN, +inf, -inf): red 0, green the largest mantissa, blue 0.
            const uint32_t word = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
            // Three 9-bit mantissas fill the low 27 bits, red lowest, and the shared exponent lies
            // above them. An infinite green takes the largest mantissa, 511, without pulling the
            // other two away from 0.
            EXPECT_EQ(word & 0x1FF, 0u);
            EXPECT_EQ((word >> 9) & 0x1FF, 511u);
            EXPECT_EQ((word >> 18) & 0x1FF, 0u);
        }
    }

    // Readers of the special formats meet their own extreme words: an RGBD
    // divisor of 0, an RGBM multiplier of 0, exponent 31.
    const auto floats = describe(letters("rgba", {32, 32, 32, 32}), all(F));
    const auto bytes = describe(letters("rgba", {8, 8, 8, 8}), all(U8));
    // Four 4-byte words. The fourth byte is the RGBD divisor and the RGBM multiplier, 0 in three
    // of them; the all-ones word gives the shared-exponent format its exponent 31.
    const std::vector<uint8_t> words = {255, 128, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 1, 2, 3, 0};
    for (LumakitPixelFormat f : {LPF_RGBD, LPF_RGBM, LPF_SharedExponentR9G9B9E5, LPF_RGBG8888})
    {
        const auto special = describe(PixelType(f), {}, LCS_lRGB, &range);
        // The float result is not compared; the conversion is run so that the reader meets these
        // words with a target that does not clamp to bytes.
        convert(*special, words, *floats, 4);
        const auto out = convert(*special, words, *bytes, 4);
        if (f == LPF_RGBD)
        {
            // Divisor 0: an infinite factor saturates (255) where there is colour, 0 x inf gives 0.
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
                      (std::vector<uint8_t>{255, 255, 0, 255}));
        }
    }
}
