/*
 * Pins the two readings of a 64-bit format number. When the high word is non-zero, the low four
 * bytes are channel letters and the high four their bit counts; when it is zero, the low word is
 * an enumerated format whose properties follow from its number. A helper builds the first kind
 * from a short string, and a table drives the second through one parameterised test. The other
 * tests cover the lookups for codec family, variable type and channel letter, including input
 * outside their known range.
 */
#include "texture/CodecType.h"
#include "texture/PixelType.h"

#include <gtest/gtest.h>

using moxtexture::PixelType;

namespace
{

// Builds a letter format from one to four letters, with the first letter and the first bit count
// in the lowest byte of their halves. Positions after the end of the string become 0, which the
// queries read as empty.
PixelType letters(const char* l, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    // An index is read once the letters before it proved non-zero, because a short literal ends at
    // its terminator. With "l" the array has two bytes: l[1] is 0, so l[2] and l[3] are not
    // touched.
    return PixelType(l[0], l[0] ? l[1] : 0, l[0] && l[1] ? l[2] : 0, l[0] && l[1] && l[2] ? l[3] : 0, b0, b1,
                     b2, b3);
}

} // namespace

TEST(PixelType, LetterFormatsHaveThePublishedValues)
{
    // 'r' is 0x72 and lands in the lowest byte, with 'g' 0x67, 'b' 0x62 and 'a' 0x61 above it,
    // giving 0x61626772; the four counts of 8 form the high word 0x08080808.
    EXPECT_EQ(letters("rgba", 8, 8, 8, 8).PixelTypeID, 0x0808080861626772ull);
    EXPECT_EQ(letters("bgra", 8, 8, 8, 8).PixelTypeID, 0x0808080861726762ull);
    EXPECT_EQ(letters("rgb", 5, 6, 5, 0).PixelTypeID, 0x0005060500626772ull);
    EXPECT_EQ(letters("rgb", 5, 6, 5, 0).getChannelLetter(1), 'g');
    EXPECT_EQ(letters("rgb", 5, 6, 5, 0).getChannelBits(1), 6);
}

TEST(PixelType, LetterFormatQueries)
{
    const PixelType rgba8 = letters("rgba", 8, 8, 8, 8);
    EXPECT_FALSE(rgba8.isCompressed());
    EXPECT_EQ(rgba8.getNumChannels(), 4u);
    EXPECT_EQ(rgba8.getBitsPerPixel(), 32u);
    EXPECT_EQ(rgba8.getPixelTypeSize(), 32u);
    EXPECT_TRUE(rgba8.hasAlpha());
    EXPECT_EQ(rgba8.numPlanes(), 1u);
    unsigned w = 0, h = 0, d = 0;
    rgba8.getFormatMinDims(w, h, d);
    EXPECT_EQ(w * 100 + h * 10 + d, 111u);

    // A position with a letter outside the channel set still occupies its bits.
    const PixelType rgbq = letters("rgbq", 8, 8, 8, 8);
    EXPECT_EQ(rgbq.getNumChannels(), 3u);
    EXPECT_EQ(rgbq.getBitsPerPixel(), 32u);
    EXPECT_FALSE(rgbq.hasAlpha());

    EXPECT_FALSE(letters("rgb", 5, 6, 5, 0).hasAlpha());
    EXPECT_EQ(letters("l", 16, 0, 0, 0).getBitsPerPixel(), 16u);
}

// A format counts as packed when a used channel's bit count differs from the size of the variable
// type: 8 or 5-6-5 against 16 is packed, 32 against 32 is not, and the empty positions of "rg" are
// ignored.
TEST(PixelType, PackedChannelData)
{
    EXPECT_FALSE(letters("rgba", 8, 8, 8, 8).hasPackedChannelData(LVT_UnsignedByteNorm));
    EXPECT_TRUE(letters("rgba", 8, 8, 8, 8).hasPackedChannelData(LVT_UnsignedShortNorm));
    EXPECT_TRUE(letters("rgb", 5, 6, 5, 0).hasPackedChannelData(LVT_UnsignedShortNorm));
    EXPECT_FALSE(letters("rg", 32, 32, 0, 0).hasPackedChannelData(LVT_SignedFloat));
    EXPECT_TRUE(letters("r", 8, 0, 0, 0).hasPackedChannelData(LVT_Invalid));
}

TEST(PixelType, ChannelOrder)
{
    // Indexed by channel name, not by position: an entry receives the position where that channel
    // sits, or 0xFFFFFFFF when the format lacks it. The caller must supply LCN_NumChannels
    // entries.
    uint32_t order[LCN_NumChannels];
    ASSERT_TRUE(letters("rgb", 5, 6, 5, 0).getChannelOrder(order));
    EXPECT_EQ(order[LCN_Red], 0u);
    EXPECT_EQ(order[LCN_Green], 1u);
    EXPECT_EQ(order[LCN_Blue], 2u);
    EXPECT_EQ(order[LCN_NoChannel], 3u); // the empty fourth position
    EXPECT_EQ(order[LCN_Alpha], 0xFFFFFFFFu);

    ASSERT_TRUE(letters("bgra", 8, 8, 8, 8).getChannelOrder(order));
    EXPECT_EQ(order[LCN_Blue], 0u);
    EXPECT_EQ(order[LCN_Red], 2u);
    EXPECT_EQ(order[LCN_Alpha], 3u);
    // This entry held 3 after the call above, so the function must also reset the entries of
    // absent channels, not just fill in those it finds.
    EXPECT_EQ(order[LCN_NoChannel], 0xFFFFFFFFu);

    // An enumerated format has no letters to order; the call returns false and leaves the array
    // alone, so a caller must test the result before using it.
    uint32_t untouched[LCN_NumChannels] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(PixelType(LPF_DXT1).getChannelOrder(untouched));
    EXPECT_EQ(untouched[0], 7u);
}

TEST(PixelType, LowWordWithLettersIsStillAnEnumeratedFormat)
{
    // 'r','g','b','a' in the low bytes but no bit counts: an enumerated number (which has no properties).
    const PixelType p(0x61626772ull);
    // The zero high word decides, whatever the low bytes spell. isCompressed therefore means
    // enumerated here: it is also true for numbers with no known properties.
    EXPECT_TRUE(p.isCompressed());
    EXPECT_EQ(p.getNumChannels(), 0u);
    EXPECT_EQ(p.getPixelTypeSize(), 0u);
    EXPECT_TRUE(PixelType(3ull).isCompressed());
    EXPECT_TRUE(PixelType(3ull).hasAlpha());
}

// One row of the property table. Numbers without known properties expect 0 channels, 0 bits, a
// 1x1x1 minimum, one plane and family 0.
struct FormatCase
{
    uint32_t format;
    // bpp is 0 in the ASTC rows although those formats do hold data, which is sized by whole
    // blocks. w, h and d are the smallest size in pixels.
    unsigned channels, bpp, w, h, d, planes;
    bool alpha;
    unsigned codec;
};

class EnumeratedFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(EnumeratedFormat, Properties)
{
    const FormatCase c = GetParam();
    const PixelType p(static_cast<uint64_t>(c.format));
    EXPECT_TRUE(p.isCompressed());
    EXPECT_EQ(p.getNumChannels(), c.channels);
    EXPECT_EQ(p.getBitsPerPixel(), c.bpp);
    EXPECT_EQ(p.getPixelTypeSize(), 0u);
    unsigned w = 0, h = 0, d = 0;
    p.getFormatMinDims(w, h, d);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(p.numPlanes(), c.planes);
    EXPECT_EQ(p.formatIsPlanar(), c.planes > 1);
    EXPECT_EQ(p.hasAlpha(), c.alpha);
    EXPECT_EQ(moxtexture::getCodecType(static_cast<LumakitPixelFormat>(c.format)), c.codec);
}

// Rows sit on both sides of points where properties change: 40 to 41 goes from 12x12 to 3x3x3
// blocks, 269 to 270 from unknown to three planes, 834 to 835 back to unknown. Bits and minimum
// size belong together: format 282 takes 2x2 pixels at 12 bits, so its smallest unit is 48 bits or
// 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumeratedFormat,
    ::testing::Values(
        // format, channels, bpp, min w, h, d, planes, alpha, codec
        FormatCase{0, 3, 2, 16, 8, 1, 1, false, 1}, FormatCase{3, 4, 4, 8, 8, 1, 1, true, 1},
        FormatCase{4, 4, 2, 8, 4, 1, 1, true, 1}, FormatCase{5, 4, 4, 4, 4, 1, 1, true, 1},
        FormatCase{6, 3, 4, 4, 4, 1, 1, false, 4}, FormatCase{7, 4, 4, 4, 4, 1, 1, false, 6},
        FormatCase{11, 4, 8, 4, 4, 1, 1, true, 6}, FormatCase{12, 1, 4, 4, 4, 1, 1, false, 6},
        FormatCase{13, 2, 8, 4, 4, 1, 1, false, 6},
        // BC6H and BC7 are 128-bit 4x4 blocks.
        FormatCase{14, 4, 8, 4, 4, 1, 1, false, 6}, FormatCase{15, 4, 8, 4, 4, 1, 1, false, 6},
        FormatCase{16, 3, 16, 2, 1, 1, 1, false, 0}, FormatCase{18, 1, 1, 8, 1, 1, 1, false, 0},
        FormatCase{19, 3, 32, 1, 1, 1, 1, false, 0}, FormatCase{21, 3, 16, 2, 1, 1, 1, false, 0},
        FormatCase{23, 4, 8, 4, 4, 1, 1, true, 4}, FormatCase{24, 4, 4, 4, 4, 1, 1, true, 4},
        FormatCase{25, 1, 4, 4, 4, 1, 1, false, 5}, FormatCase{26, 2, 8, 4, 4, 1, 1, false, 5},
        FormatCase{27, 4, 0, 4, 4, 1, 1, true, 7}, FormatCase{34, 4, 0, 8, 8, 1, 1, true, 7},
        FormatCase{40, 4, 0, 12, 12, 1, 1, true, 7}, FormatCase{41, 4, 0, 3, 3, 3, 1, true, 7},
        FormatCase{50, 4, 0, 6, 6, 6, 1, true, 7}, FormatCase{51, 4, 4, 4, 4, 1, 1, true, 8},
        FormatCase{52, 4, 8, 4, 4, 1, 1, true, 8}, FormatCase{53, 3, 32, 1, 1, 1, 1, false, 0},
        FormatCase{55, 3, 6, 16, 8, 1, 1, false, 2}, FormatCase{58, 3, 8, 4, 4, 1, 1, false, 2},
        FormatCase{59, 4, 64, 1, 1, 1, 1, true, 0}, FormatCase{63, 4, 32, 1, 1, 1, 1, true, 0},
        FormatCase{65, 3, 32, 2, 1, 1, 1, false, 0}, FormatCase{74, 3, 32, 2, 1, 1, 1, false, 0},
        FormatCase{75, 0, 0, 1, 1, 1, 1, false, 0}, FormatCase{269, 0, 0, 1, 1, 1, 1, false, 0},
        FormatCase{270, 3, 24, 1, 1, 1, 3, false, 0}, FormatCase{275, 3, 48, 1, 1, 1, 3, false, 0},
        FormatCase{276, 3, 16, 2, 1, 1, 3, false, 0}, FormatCase{281, 3, 32, 2, 1, 1, 3, false, 0},
        FormatCase{282, 3, 12, 2, 2, 1, 3, false, 0}, FormatCase{287, 3, 24, 2, 2, 1, 3, false, 0},
        FormatCase{288, 3, 12, 2, 2, 1, 3, false, 0}, FormatCase{289, 0, 0, 1, 1, 1, 1, false, 0},
        FormatCase{480, 3, 16, 2, 1, 1, 2, false, 0}, FormatCase{485, 3, 32, 2, 1, 1, 2, false, 0},
        FormatCase{486, 3, 12, 2, 2, 1, 2, false, 0}, FormatCase{491, 3, 24, 2, 2, 1, 2, false, 0},
        FormatCase{493, 3, 24, 1, 1, 1, 2, false, 0}, FormatCase{497, 3, 48, 1, 1, 1, 2, false, 0},
        FormatCase{498, 3, 16, 2, 1, 1, 2, false, 0}, FormatCase{500, 3, 32, 2, 1, 1, 2, false, 0},
        FormatCase{501, 3, 12, 2, 2, 1, 2, false, 0}, FormatCase{503, 3, 24, 2, 2, 1, 2, false, 0},
        FormatCase{699, 0, 0, 1, 1, 1, 1, false, 0}, FormatCase{700, 1, 8, 1, 1, 1, 1, true, 3},
        FormatCase{703, 1, 8, 1, 1, 1, 1, false, 3}, FormatCase{738, 4, 128, 1, 1, 1, 1, true, 3},
        FormatCase{739, 4, 16, 1, 1, 1, 1, true, 3}, FormatCase{795, 3, 16, 2, 1, 1, 1, false, 3},
        FormatCase{796, 3, 24, 1, 1, 1, 2, false, 3}, FormatCase{822, 3, 24, 2, 2, 1, 2, false, 3},
        FormatCase{823, 3, 24, 1, 1, 1, 3, false, 3}, FormatCase{834, 3, 12, 2, 2, 1, 3, false, 3},
        FormatCase{835, 0, 0, 1, 1, 1, 1, false, 0}, FormatCase{0xFFFFFFFFu, 0, 0, 1, 1, 1, 1, false, 0}));

TEST(CodecType, FamiliesAtTheRangeBorders)
{
    // Formats are given as numbers and cast, so values far outside the table, such as 1000 and
    // 0x80000000, reach the lookup too. They get family 0, as do the gaps that begin at 16, 53 and
    // 59.
    const struct
    {
        uint32_t format;
        unsigned family;
    } cases[] = {{0, 1},   {5, 1},   {6, 4},   {7, 6},    {15, 6},         {16, 0}, {21, 0},
                 {22, 4},  {24, 4},  {25, 5},  {26, 5},   {27, 7},         {50, 7}, {51, 8},
                 {52, 8},  {53, 0},  {54, 0},  {55, 2},   {58, 2},         {59, 0}, {699, 0},
                 {700, 3}, {834, 3}, {835, 0}, {1000, 0}, {0x80000000u, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(moxtexture::getCodecType(static_cast<LumakitPixelFormat>(c.format)), c.family) << c.format;
}

TEST(ChannelType, Queries)
{
    // Types 14 and 200 lie outside the known range and must answer unsigned, not floating and 0
    // bits. Type 13 is a float without a sign.
    const struct
    {
        uint32_t type;
        bool isSigned, isFloat;
        unsigned bits;
    } cases[] = {{0, false, false, 8},  {1, true, false, 8},   {3, true, false, 8},   {4, false, false, 16},
                 {7, true, false, 16},  {8, false, false, 32}, {11, true, false, 32}, {12, true, true, 32},
                 {13, false, true, 32}, {14, false, false, 0}, {200, false, false, 0}};
    for (const auto& c : cases)
    {
        const auto t = static_cast<LumakitVariableType>(c.type);
        EXPECT_EQ(moxtexture::channel_type::isSigned(t), c.isSigned) << c.type;
        EXPECT_EQ(moxtexture::channel_type::isFloatingPoint(t), c.isFloat) << c.type;
        EXPECT_EQ(moxtexture::channel_type::GetTypeSize(t), c.bits) << c.type;
    }
}

TEST(ChannelName, Letters)
{
    // The string is in enum order: 'r' maps to 1, 'g' to 2, and so on up to 'x' at 9.
    const char* letters = "rgbalidsx";
    for (unsigned i = 0; letters[i]; ++i)
        EXPECT_EQ(moxtexture::charToChannelName(letters[i]), i + 1);
    EXPECT_EQ(moxtexture::charToChannelName('R'), LCN_NoChannel);
    EXPECT_EQ(moxtexture::charToChannelName(0), LCN_NoChannel);
    EXPECT_EQ(moxtexture::charToChannelName('q'), LCN_NoChannel);
}
