/*
 * Answers questions about a 64-bit pixel layout value: channels, bits per pixel, block size, alpha
 * and planes. Most queries first split on isCompressed(). Letter formats are worked out from the
 * letter and bit bytes in the value itself, while enumerated formats send their low 32 bits to
 * enumeratedProps, which picks a row from constant tables or range tests. Nothing here keeps
 * mutable state, so queries can come in any order. The tables are tied to the numeric values of
 * the format enum, so the two have to change together.
 */
#include "texture/PixelType.h"

namespace moxtexture
{

namespace
{

// One row of facts about an enumerated format. Every field is a single byte, so no value may
// exceed 255; the largest bit count used in the tables is 128.
struct FormatProps
{
    uint8_t channels;
    // Stays 0 where the row gives no whole number of bits, as in the ASTC rows, so 0 does not mean
    // an unknown format by itself.
    uint8_t bitsPerPixel;
    uint8_t minWidth;
    uint8_t minHeight;
    uint8_t minDepth;
    bool alpha;
};

// Fallback for numbers that no table covers. The dimensions are 1 rather than 0, so code that
// rounds up to or divides by a block size still works.
constexpr FormatProps kNoProps = {0, 0, 1, 1, 1, false};

// Formats 0..74. BC6H and BC7 are 128-bit 4x4 blocks like BC2 and BC3.
constexpr FormatProps kLowFormats[] = {
    {3, 2, 16, 8, 1, false}, // 0 RUVEV1 2 bpp RGB
    {4, 2, 16, 8, 1, true},  // 1 RUVEV1 2 bpp RGBA
    {3, 4, 8, 8, 1, false},  // 2 RUVEV1 4 bpp RGB
    {4, 4, 8, 8, 1, true},   // 3 RUVEV1 4 bpp RGBA
    {4, 2, 8, 4, 1, true},   // 4 RUVEV2 2 bpp
    {4, 4, 4, 4, 1, true},   // 5 RUVEV2 4 bpp
    {3, 4, 4, 4, 1, false},  // 6 ETC1
    {4, 4, 4, 4, 1, false},  // 7 DXT1
    {4, 8, 4, 4, 1, true},   // 8 DXT2
    {4, 8, 4, 4, 1, true},   // 9 DXT3
    {4, 8, 4, 4, 1, true},   // 10 DXT4
    {4, 8, 4, 4, 1, true},   // 11 DXT5
    {1, 4, 4, 4, 1, false},  // 12 BC4
    {2, 8, 4, 4, 1, false},  // 13 BC5
    {4, 8, 4, 4, 1, false},  // 14 BC6H
    {4, 8, 4, 4, 1, false},  // 15 BC7
    {3, 16, 2, 1, 1, false}, // 16 UYVY
    {3, 16, 2, 1, 1, false}, // 17 YUY2
    {1, 1, 8, 1, 1, false},  // 18 1 bpp black and white
    {3, 32, 1, 1, 1, false}, // 19 shared exponent
    {3, 16, 2, 1, 1, false}, // 20 RGBG
    {3, 16, 2, 1, 1, false}, // 21 GRGB
    {3, 4, 4, 4, 1, false},  // 22 ETC2 RGB
    {4, 8, 4, 4, 1, true},   // 23 ETC2 RGBA
    {4, 4, 4, 4, 1, true},   // 24 ETC2 RGB A1
    {1, 4, 4, 4, 1, false},  // 25 EAC R11
    {2, 8, 4, 4, 1, false},  // 26 EAC RG11
    {4, 0, 4, 4, 1, true},   // 27 ASTC 4x4
    {4, 0, 5, 4, 1, true},   // 28 ASTC 5x4
    {4, 0, 5, 5, 1, true},   // 29 ASTC 5x5
    {4, 0, 6, 5, 1, true},   // 30 ASTC 6x5
    {4, 0, 6, 6, 1, true},   // 31 ASTC 6x6
    {4, 0, 8, 5, 1, true},   // 32 ASTC 8x5
    {4, 0, 8, 6, 1, true},   // 33 ASTC 8x6
    {4, 0, 8, 8, 1, true},   // 34 ASTC 8x8
    {4, 0, 10, 5, 1, true},  // 35 ASTC 10x5
    {4, 0, 10, 6, 1, true},  // 36 ASTC 10x6
    {4, 0, 10, 8, 1, true},  // 37 ASTC 10x8
    {4, 0, 10, 10, 1, true}, // 38 ASTC 10x10
    {4, 0, 12, 10, 1, true}, // 39 ASTC 12x10
    {4, 0, 12, 12, 1, true}, // 40 ASTC 12x12
    {4, 0, 3, 3, 3, true},   // 41 ASTC 3x3x3
    {4, 0, 4, 3, 3, true},   // 42 ASTC 4x3x3
    {4, 0, 4, 4, 3, true},   // 43 ASTC 4x4x3
    {4, 0, 4, 4, 4, true},   // 44 ASTC 4x4x4
    {4, 0, 5, 4, 4, true},   // 45 ASTC 5x4x4
    {4, 0, 5, 5, 4, true},   // 46 ASTC 5x5x4
    {4, 0, 5, 5, 5, true},   // 47 ASTC 5x5x5
    {4, 0, 6, 5, 5, true},   // 48 ASTC 6x5x5
    {4, 0, 6, 6, 5, true},   // 49 ASTC 6x6x5
    {4, 0, 6, 6, 6, true},   // 50 ASTC 6x6x6
    {4, 4, 4, 4, 1, true},   // 51 BASISU ETC1S
    {4, 8, 4, 4, 1, true},   // 52 BASISU UASTC
    {3, 32, 1, 1, 1, false}, // 53 RGBM
    {3, 32, 1, 1, 1, false}, // 54 RGBD
    {3, 6, 16, 8, 1, false}, // 55 RUVEV1 HDR 6 bpp
    {3, 8, 8, 8, 1, false},  // 56 RUVEV1 HDR 8 bpp
    {3, 6, 8, 4, 1, false},  // 57 RUVEV2 HDR 6 bpp
    {3, 8, 4, 4, 1, false},  // 58 RUVEV2 HDR 8 bpp
    {4, 64, 1, 1, 1, true},  // 59 YUVA 4:4:4, 16-bit containers
    {4, 64, 1, 1, 1, true},  // 60
    {4, 64, 1, 1, 1, true},  // 61
    {4, 64, 1, 1, 1, true},  // 62
    {4, 32, 1, 1, 1, true},  // 63 YUVA 4:4:4 10:10:10:2
    {4, 64, 1, 1, 1, true},  // 64 YUVA 4:4:4 16-bit
    {3, 32, 2, 1, 1, false}, // 65 packed 4:2:2 in 16-bit containers
    {3, 32, 2, 1, 1, false}, // 66
    {3, 32, 2, 1, 1, false}, // 67
    {3, 32, 2, 1, 1, false}, // 68
    {3, 32, 2, 1, 1, false}, // 69
    {3, 32, 2, 1, 1, false}, // 70
    {3, 32, 2, 1, 1, false}, // 71
    {3, 32, 2, 1, 1, false}, // 72
    {3, 32, 2, 1, 1, false}, // 73
    {3, 32, 2, 1, 1, false}, // 74
};
// Rows are found by position, with the format number as the index, so a row inserted in the middle
// shifts every later format.
constexpr uint32_t kNumLowFormats = sizeof(kLowFormats) / sizeof(kLowFormats[0]);
// Catches a missing or extra row at compile time, but not two rows that have been swapped.
static_assert(kNumLowFormats == 75, "one entry per format 0..74");

// 3-channel planar YUV without alpha, by bits per pixel and chroma sub-sampling.
constexpr FormatProps yuv(uint8_t bpp, uint8_t w, uint8_t h)
{
    return {3, bpp, w, h, 1, false};
}

// Expects f in 270..288. The tests run in ascending order and each relies on the earlier ones
// having returned: f <= 275 means 271..275 only because 270 is already gone.
FormatProps threePlaneProps(uint32_t f)
{
    if (f == 270)
        return yuv(24, 1, 1);
    if (f <= 275)
        return yuv(48, 1, 1);
    if (f == 276)
        return yuv(16, 2, 1);
    if (f <= 281)
        return yuv(32, 2, 1);
    // A 2x2 block of 8-bit samples has 4 luma and 2 chroma values, 48 bits over 4 pixels, hence
    // 12. The 16-bit containers below double that to 24.
    if (f == 282 || f == 288)
        return yuv(12, 2, 2);
    return yuv(24, 2, 2); // 283-287
}

// Expects f in 480..503. Numbers from 498 up repeat the sub-sampled layouts of the lower range, so
// they are named in the early tests and must not reach the last two.
FormatProps twoPlaneProps(uint32_t f)
{
    if (f == 480 || f == 498)
        return yuv(16, 2, 1);
    if ((f >= 481 && f <= 485) || f == 499 || f == 500)
        return yuv(32, 2, 1);
    if (f == 486 || f == 501)
        return yuv(12, 2, 2);
    if ((f >= 487 && f <= 491) || f == 502 || f == 503)
        return yuv(24, 2, 2);
    // Only 492 and 493 can match here, since 480..491 have returned above.
    if (f <= 493)
        return yuv(24, 1, 1);
    return yuv(48, 1, 1); // 494-497
}

// A span of consecutive format numbers with the same properties. It starts just after the previous
// run's last number, so only the end is stored.
struct KvnicRun
{
    uint32_t last;
    FormatProps props;
};

// Must stay sorted by last, because the search takes the first run whose end is not below the
// format. For example, 740 passes the run ending at 738 and stops at 750, giving 4 channels and 16
// bits.
constexpr KvnicRun kKvnicRuns[] = {
    {702, {1, 8, 1, 1, 1, true}},   {705, {1, 8, 1, 1, 1, false}},  {708, {1, 16, 1, 1, 1, false}},
    {711, {1, 32, 1, 1, 1, false}}, {714, {2, 16, 1, 1, 1, false}}, {717, {2, 32, 1, 1, 1, false}},
    {720, {2, 64, 1, 1, 1, false}}, {723, {3, 24, 1, 1, 1, false}}, {726, {3, 48, 1, 1, 1, false}},
    {729, {3, 96, 1, 1, 1, false}}, {732, {4, 32, 1, 1, 1, true}},  {735, {4, 64, 1, 1, 1, true}},
    {738, {4, 128, 1, 1, 1, true}}, {750, {4, 16, 1, 1, 1, true}},  {753, {3, 16, 1, 1, 1, false}},
    {759, {4, 32, 1, 1, 1, true}},  {771, {2, 32, 1, 1, 1, false}}, {780, {3, 32, 1, 1, 1, false}},
    {783, {4, 32, 1, 1, 1, true}},  {795, {3, 16, 2, 1, 1, false}}, {801, {3, 24, 1, 1, 1, false}},
    {804, {3, 48, 1, 1, 1, false}}, {810, {3, 16, 2, 1, 1, false}}, {813, {3, 32, 2, 1, 1, false}},
    {819, {3, 12, 2, 2, 1, false}}, {822, {3, 24, 2, 2, 1, false}}, {825, {3, 24, 1, 1, 1, false}},
    {828, {3, 48, 1, 1, 1, false}}, {834, {3, 12, 2, 2, 1, false}},
};

// Looks up a format number, not a whole PixelTypeID, so callers check isCompressed() first. A
// number outside every range, or beyond the last run, gets kNoProps.
FormatProps enumeratedProps(uint32_t f)
{
    if (f < kNumLowFormats)
        return kLowFormats[f];
    if (f >= LPF_YUV_3Plane_First && f <= LPF_YUV_3Plane_Last)
        return threePlaneProps(f);
    if (f >= LPF_YUV_2Plane_First && f <= LPF_YUV_2Plane_Last)
        return twoPlaneProps(f);
    if (f >= LPF_KVNIC_First && f <= LPF_KVNIC_Last)
    {
        for (const KvnicRun& run : kKvnicRuns)
            if (f <= run.last)
                return run.props;
    }
    return kNoProps;
}

bool isChannelLetter(char c)
{
    return charToChannelName(c) != LCN_NoChannel;
}

} // namespace

// Matching is case-sensitive, so 'R' gives LCN_NoChannel, as does the letter 0 of an unused
// position.
LumakitChannelName charToChannelName(char letter)
{
    switch (letter)
    {
    case 'r':
        return LCN_Red;
    case 'g':
        return LCN_Green;
    case 'b':
        return LCN_Blue;
    case 'a':
        return LCN_Alpha;
    case 'l':
        return LCN_Luminance;
    case 'i':
        return LCN_Intensity;
    case 'd':
        return LCN_Depth;
    case 's':
        return LCN_Stencil;
    case 'x':
        return LCN_Unspecified;
    default:
        return LCN_NoChannel;
    }
}

PixelType::PixelType(char c1, char c2, char c3, char c4, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    const uint8_t bytes[8] = {static_cast<uint8_t>(c1),
                              static_cast<uint8_t>(c2),
                              static_cast<uint8_t>(c3),
                              static_cast<uint8_t>(c4),
                              b1,
                              b2,
                              b3,
                              b4};
    // Goes from the last byte to the first so that c1 ends in the lowest byte, whatever the
    // machine's byte order. The letters r, g, b, a with 8 bits each give 0x0808080861626772.
    for (int i = 7; i >= 0; --i)
        PixelTypeID = (PixelTypeID << 8) | bytes[i];
}

// The range check keeps position 4 and above from reading the bit counts as letters.
char PixelType::getChannelLetter(unsigned int position) const
{
    return position < 4 ? static_cast<char>((PixelTypeID >> (8 * position)) & 0xFF) : 0;
}

uint8_t PixelType::getChannelBits(unsigned int position) const
{
    return position < 4 ? static_cast<uint8_t>((PixelTypeID >> (32 + 8 * position)) & 0xFF) : 0;
}

// For letter formats this counts recognised letters only, whereas getPixelTypeSize adds the bits
// of any nonzero letter. A position lettered 'y' therefore adds to the size but not to the channel
// count.
unsigned int PixelType::getNumChannels() const
{
    if (isCompressed())
        return enumeratedProps(getLowBits()).channels;
    unsigned int n = 0;
    for (unsigned int i = 0; i < 4; ++i)
        if (isChannelLetter(getChannelLetter(i)))
            ++n;
    return n;
}

// Letters r, g, b with 5, 6 and 5 bits give 16. Bits stored at a position whose letter is 0 are
// ignored.
unsigned int PixelType::getPixelTypeSize() const
{
    if (isCompressed())
        return 0;
    unsigned int bits = 0;
    for (unsigned int i = 0; i < 4; ++i)
        if (getChannelLetter(i) != 0)
            bits += getChannelBits(i);
    return bits;
}

// Can be 0 for an enumerated format, as for ASTC, so check it before using it as a divisor or to
// compute a data size.
unsigned int PixelType::getBitsPerPixel() const
{
    if (isCompressed())
        return enumeratedProps(getLowBits()).bitsPerPixel;
    return getPixelTypeSize();
}

void PixelType::getFormatMinDims(unsigned int& width, unsigned int& height, unsigned int& depth) const
{
    if (!isCompressed())
    {
        width = height = depth = 1;
        return;
    }
    const FormatProps p = enumeratedProps(getLowBits());
    width = p.minWidth;
    height = p.minHeight;
    depth = p.minDepth;
}

// With an 8-bit type, 5-6-5 channels give true and 8-8-8-8 gives false. One differing position is
// enough, and positions with letter 0 are skipped.
bool PixelType::hasPackedChannelData(LumakitVariableType type) const
{
    const unsigned int typeBits = channel_type::GetTypeSize(type);
    for (unsigned int i = 0; i < 4; ++i)
        if (getChannelLetter(i) != 0 && getChannelBits(i) != typeBits)
            return true;
    return false;
}

bool PixelType::hasAlpha() const
{
    if (isCompressed())
        return enumeratedProps(getLowBits()).alpha;
    for (unsigned int i = 0; i < 4; ++i)
        if (getChannelLetter(i) == 'a')
            return true;
    return false;
}

// Turns the layout around, from position to channel into channel to position: b, g, r, a gives
// blue 0, green 1, red 2 and alpha 3. If a letter occurs twice, the later position is kept.
bool PixelType::getChannelOrder(uint32_t order[LCN_NumChannels]) const
{
    if (isCompressed())
        return false;
    for (unsigned int i = 0; i < LCN_NumChannels; ++i)
        order[i] = 0xFFFFFFFFu;
    // Empty positions and unknown letters all land in order[0]; the last one wins.
    for (unsigned int i = 0; i < 4; ++i)
        order[charToChannelName(getChannelLetter(i))] = i;
    return true;
}

// The literal ranges repeat the spans that threePlaneProps, twoPlaneProps and the end of
// kKvnicRuns describe, so a new planar format has to be entered here as well. Letter formats
// always have one plane.
unsigned int PixelType::numPlanes() const
{
    if (!isCompressed())
        return 1;
    const uint32_t f = getLowBits();
    if ((f >= 270 && f <= 288) || (f >= 823 && f <= 834))
        return 3;
    if ((f >= 480 && f <= 503) || (f >= 796 && f <= 822))
        return 2;
    return 1;
}

namespace channel_type
{

// Signed float counts as signed; unsigned float and values not listed give false.
bool isSigned(LumakitVariableType type)
{
    switch (type)
    {
    case LVT_SignedByteNorm:
    case LVT_SignedByte:
    case LVT_SignedShortNorm:
    case LVT_SignedShort:
    case LVT_SignedIntegerNorm:
    case LVT_SignedInteger:
    case LVT_SignedFloat:
        return true;
    default:
        return false;
    }
}

bool isFloatingPoint(LumakitVariableType type)
{
    return type == LVT_SignedFloat || type == LVT_UnsignedFloat;
}

// Depends on the enum order: the byte types come first, then the short types, then the 32-bit
// types ending with LVT_UnsignedFloat. Reordering the enum would change these widths and so the
// result of hasPackedChannelData.
unsigned int GetTypeSize(LumakitVariableType type)
{
    if (type <= LVT_SignedShort)
        return type <= LVT_SignedByte ? 8 : 16;
    if (type <= LVT_UnsignedFloat)
        return 32;
    return 0;
}

} // namespace channel_type

} // namespace moxtexture
