/*
 * Translates between the library's pixel formats and Direct3D 9 format codes by linear search
 * through constant tables. Writing a code uses one table for letter formats, matched together with
 * the channel type, and another for enumerated formats, matched by number alone. Reading a code
 * uses a separate table that also supplies channel type, colour space and premultiplied flag. The
 * directions are independent, so a new format needs a row on each side, and a round trip need not
 * restore the starting values.
 */
#include "texture/APIFormatMaps.h"
#include "texture/FormatCode.h"

namespace moxtexture
{

using formatcode::fourcc;
using formatcode::letters;

namespace
{

// One letter format with the channel types it may be written from. A format can have several rows:
// GR16 becomes 34, 64 or 112 depending on the type. No two rows share both format and type, so
// their order does not affect the result.
struct Row
{
    uint64_t pixelFormat;
    uint32_t types[3]; // accepted channel types; unused entries repeat the first
    uint32_t code;
};

constexpr uint64_t GR16 = letters("gr", 16, 16), ABGR1010102 = letters("abgr", 2, 10, 10, 10);

// Letter formats written to Direct3D 9 codes. The signed rows also accept the
// width-matched signed type that reading one of their codes gives.
constexpr Row kForwardRows[] = {
    {letters("a", 8), {0, 8, 0}, 28},
    {letters("l", 8), {0, 8, 0}, 50},
    {letters("l", 16), {4, 8, 4}, 81},
    {letters("al", 4, 4), {0, 8, 0}, 52},
    {letters("al", 8, 8), {0, 8, 0}, 51},
    {letters("rgb", 3, 3, 2), {0, 8, 0}, 27},
    {letters("rgb", 5, 6, 5), {4, 8, 4}, 23},
    {letters("rgb", 8, 8, 8), {0, 8, 0}, 20},
    {letters("argb", 8, 3, 3, 2), {4, 8, 4}, 29},
    {letters("argb", 4, 4, 4, 4), {4, 8, 4}, 26},
    {letters("argb", 1, 5, 5, 5), {4, 8, 4}, 25},
    {letters("xrgb", 1, 5, 5, 5), {4, 8, 4}, 24},
    {letters("argb", 8, 8, 8, 8), {0, 8, 0}, 21},
    {letters("xrgb", 8, 8, 8, 8), {0, 8, 0}, 22},
    {GR16, {4, 8, 4}, 34},
    {letters("argb", 2, 10, 10, 10), {8, 8, 8}, 35},
    {ABGR1010102, {8, 8, 8}, 31},
    {ABGR1010102, {9, 9, 9}, 67},
    {letters("abgr", 16, 16, 16, 16), {4, 8, 4}, 36},
    {letters("gr", 8, 8), {9, 1, 9}, 60},
    {letters("lgr", 6, 5, 5), {9, 5, 9}, 61},
    {letters("xlgr", 8, 8, 8, 8), {9, 1, 9}, 62},
    {letters("abgr", 8, 8, 8, 8), {9, 1, 9}, 63},
    {GR16, {9, 5, 9}, 64},
    {letters("r", 16), {12, 12, 12}, 111},
    {GR16, {12, 12, 12}, 112},
    {letters("rgba", 16, 16, 16, 16), {12, 12, 12}, 113},
    {letters("r", 32), {12, 12, 12}, 114},
    {letters("rg", 32, 32), {12, 12, 12}, 115},
    {letters("abgr", 32, 32, 32, 32), {12, 12, 12}, 116},
};

// One enumerated format and its code; pixelFormat is compared with the low bits of the pixel type.
struct EnumRow
{
    uint32_t pixelFormat;
    uint32_t code;
};

// Some codes serve two formats: 0 and 1 are both written as MTC2, which reads back as
// LPF_RUVEV1_2bpp_RGBA, so the distinction is lost.
constexpr EnumRow kEnumRows[] = {
    {0, fourcc("MTC2")},  {1, fourcc("MTC2")},  {2, fourcc("MTC4")},  {3, fourcc("MTC4")},
    {7, fourcc("DXT1")},  {8, fourcc("DXT2")},  {9, fourcc("DXT3")},  {10, fourcc("DXT4")},
    {11, fourcc("DXT5")}, {16, fourcc("UYVY")}, {17, fourcc("YUY2")}, {20, fourcc("RGBG")},
    {21, fourcc("GRGB")},
};

// What one code stands for when read. Each code has a single row, which fixes one channel type
// even where writing accepts several.
struct ReverseRow
{
    uint32_t code;
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
    bool premultiplied;
};

// Codes 30, 32, 33 and 110 appear only here, so they can be read but are not written. Only DXT2
// and DXT4 set the premultiplied flag.
constexpr ReverseRow kReverseRows[] = {
    {20, letters("rgb", 8, 8, 8), 0, 1, false},
    {21, letters("argb", 8, 8, 8, 8), 0, 1, false},
    {22, letters("xrgb", 8, 8, 8, 8), 0, 1, false},
    {23, letters("rgb", 5, 6, 5), 4, 1, false},
    {24, letters("xrgb", 1, 5, 5, 5), 4, 1, false},
    {25, letters("argb", 1, 5, 5, 5), 4, 1, false},
    {26, letters("argb", 4, 4, 4, 4), 4, 1, false},
    {27, letters("rgb", 3, 3, 2), 0, 1, false},
    {29, letters("argb", 8, 3, 3, 2), 4, 1, false},
    {30, letters("xrgb", 4, 4, 4, 4), 4, 1, false},
    {32, letters("abgr", 8, 8, 8, 8), 0, 1, false},
    {33, letters("xbgr", 8, 8, 8, 8), 0, 1, false},
    {28, letters("a", 8), 0, 0, false},
    {31, ABGR1010102, 8, 0, false},
    {34, GR16, 4, 0, false},
    {35, letters("argb", 2, 10, 10, 10), 8, 0, false},
    {36, letters("abgr", 16, 16, 16, 16), 4, 0, false},
    {50, letters("l", 8), 0, 0, false},
    {51, letters("al", 8, 8), 0, 0, false},
    {52, letters("al", 4, 4), 0, 0, false},
    {60, letters("gr", 8, 8), 1, 0, false},
    {61, letters("lgr", 6, 5, 5), 5, 0, false},
    {62, letters("xlgr", 8, 8, 8, 8), 1, 0, false},
    {63, letters("abgr", 8, 8, 8, 8), 1, 0, false},
    {64, GR16, 5, 0, false},
    {67, ABGR1010102, 9, 0, false},
    {81, letters("l", 16), 4, 0, false},
    {110, letters("abgr", 16, 16, 16, 16), 5, 0, false},
    {111, letters("r", 16), 12, 0, false},
    {112, GR16, 12, 0, false},
    {113, letters("rgba", 16, 16, 16, 16), 12, 0, false},
    {114, letters("r", 32), 12, 0, false},
    {115, letters("gr", 32, 32), 12, 0, false},
    {116, letters("abgr", 32, 32, 32, 32), 12, 0, false},
    {fourcc("DXT1"), LPF_DXT1, 0, 0, false},
    {fourcc("DXT2"), LPF_DXT2, 0, 0, true},
    {fourcc("DXT3"), LPF_DXT3, 0, 0, false},
    {fourcc("DXT4"), LPF_DXT4, 0, 0, true},
    {fourcc("DXT5"), LPF_DXT5, 0, 0, false},
    {fourcc("MTC2"), LPF_RUVEV1_2bpp_RGBA, 0, 0, false},
    {fourcc("MTC4"), LPF_RUVEV1_4bpp_RGBA, 0, 0, false},
    {fourcc("UYVY"), LPF_UYVY, 0, 0, false},
    {fourcc("YUY2"), LPF_YUY2, 0, 0, false},
    {fourcc("RGBG"), LPF_RGBG8888, 0, 0, false},
    {fourcc("GRGB"), LPF_GRGB8888, 0, 0, false},
};

} // namespace

// The colour space has no influence on the code. For example, argb 8888 with channel type 0 or 8
// gives 21, while type 12 finds no row and returns false. On failure d3dFormat is 0.
bool getDirect3DFormat(PixelType pixelFormat, LumakitVariableType channelType,
                       LumakitColourSpace /*colourSpace*/, uint32_t& d3dFormat)
{
    d3dFormat = 0;
    if (!pixelFormat.isCompressed())
    {
        for (const Row& r : kForwardRows)
            if (r.pixelFormat == pixelFormat.PixelTypeID &&
                (r.types[0] == channelType || r.types[1] == channelType || r.types[2] == channelType))
            {
                d3dFormat = r.code;
                return true;
            }
        return false;
    }
    // The channel type is not consulted for enumerated formats.
    for (const EnumRow& r : kEnumRows)
        if (r.pixelFormat == pixelFormat.getLowBits())
        {
            d3dFormat = r.code;
            return true;
        }
    return false;
}

// On an unknown code, format, channel type and colour space keep the caller's values and only
// premultiplied is reset. setD3DFormat depends on this when it writes all four back without
// checking the result first.
bool getTalvoraFormatD3D(PixelType& pixelFormat, LumakitVariableType& channelType,
                         LumakitColourSpace& colourSpace, bool& premultiplied, uint32_t d3dFormat)
{
    premultiplied = false;
    for (const ReverseRow& r : kReverseRows)
        if (r.code == d3dFormat)
        {
            pixelFormat = PixelType(r.pixelFormat);
            channelType = static_cast<LumakitVariableType>(r.channelType);
            colourSpace = static_cast<LumakitColourSpace>(r.colourSpace);
            premultiplied = r.premultiplied;
            return true;
        }
    return false;
}

} // namespace moxtexture
