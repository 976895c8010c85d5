/*
 * Translates between the V1 and V2 texture headers and the V3 header, driven by constant tables.
 * Going forward, MapLegacyEnumToNewFormat looks the legacy type up in kLegacyRows, convertCommon
 * fills the fields both old headers share, and addLegacyMetaData turns flag bits into metadata
 * blocks. Going back, ConvertTextureHeader3To2 has legacyTypeFor pick a write table by graphics
 * interface, then adds the flag bits to the type found. The directions have separate tables
 * because several legacy types share one format and the choice among them depends on the
 * interface.
 */
#include "texture/LegacyHeaderConversion.h"

#include "texture/FormatCode.h"

#include <cstring>

namespace moxtexture
{

using formatcode::kAnyType;
using formatcode::letters;

namespace
{

// One legacy type and the properties it stands for. MapLegacyEnumToNewFormat casts the channel
// type and colour space numbers straight to their enums, so the two must stay in step.
struct LegacyRow
{
    uint32_t legacyType;
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
    bool preMultiplied;
};

// Codes for formats described by channel letters and bit counts, both lists in the same order:
// ARGB1555 has 1 bit for a and 5 each for r, g and b. Being constexpr, they can initialise the
// constant tables below.
constexpr uint64_t ARGB4444 = letters("argb", 4, 4, 4, 4), ARGB1555 = letters("argb", 1, 5, 5, 5);
constexpr uint64_t XRGB1555 = letters("xrgb", 1, 5, 5, 5), RGB565 = letters("rgb", 5, 6, 5);
constexpr uint64_t RGB888 = letters("rgb", 8, 8, 8), ARGB8888 = letters("argb", 8, 8, 8, 8);
constexpr uint64_t ARGB8332 = letters("argb", 8, 3, 3, 2), RGB332 = letters("rgb", 3, 3, 2);
constexpr uint64_t I8 = letters("i", 8), AI88 = letters("ai", 8, 8), L8 = letters("l", 8),
                   A8 = letters("a", 8);
constexpr uint64_t LA88 = letters("la", 8, 8), AL88 = letters("al", 8, 8), AL44 = letters("al", 4, 4);
constexpr uint64_t L16 = letters("l", 16);
constexpr uint64_t RGBA4444 = letters("rgba", 4, 4, 4, 4), RGBA5551 = letters("rgba", 5, 5, 5, 1);
constexpr uint64_t RGBX5551 = letters("rgbx", 5, 5, 5, 1), RGBA8888 = letters("rgba", 8, 8, 8, 8);
constexpr uint64_t RGBX8888 = letters("rgbx", 8, 8, 8, 8), BGRA8888 = letters("bgra", 8, 8, 8, 8);
constexpr uint64_t BGRX8888 = letters("bgrx", 8, 8, 8, 8), XRGB8888 = letters("xrgb", 8, 8, 8, 8);
constexpr uint64_t ABGR8888 = letters("abgr", 8, 8, 8, 8), XBGR8888 = letters("xbgr", 8, 8, 8, 8);
constexpr uint64_t LGR655 = letters("lgr", 6, 5, 5), XLGR8888 = letters("xlgr", 8, 8, 8, 8);
constexpr uint64_t ABGR2_10 = letters("abgr", 2, 10, 10, 10), ARGB2_10 = letters("argb", 2, 10, 10, 10);
constexpr uint64_t GR88 = letters("gr", 8, 8), GR1616 = letters("gr", 16, 16), GR3232 = letters("gr", 32, 32);
constexpr uint64_t ABGR16 = letters("abgr", 16, 16, 16, 16), ABGR32 = letters("abgr", 32, 32, 32, 32);
constexpr uint64_t R8 = letters("r", 8), R16 = letters("r", 16), R32 = letters("r", 32);
constexpr uint64_t RG88 = letters("rg", 8, 8), RG1616 = letters("rg", 16, 16), RG3232 = letters("rg", 32, 32);
constexpr uint64_t RGB32 = letters("rgb", 32, 32, 32), RGBA16 = letters("rgba", 16, 16, 16, 16);
constexpr uint64_t RGBA32 = letters("rgba", 32, 32, 32, 32), RGBA1010102 = letters("rgba", 10, 10, 10, 2);
constexpr uint64_t BGR101111 = letters("bgr", 10, 11, 11), BGR565 = letters("bgr", 5, 6, 5);
constexpr uint64_t BGRA5551 = letters("bgra", 5, 5, 5, 1), BGRX4444 = letters("bgrx", 4, 4, 4, 4);
constexpr uint64_t ABGR1555 = letters("abgr", 1, 5, 5, 5), XBGR4444 = letters("xbgr", 4, 4, 4, 4);

// The search stops at the first hit, so each legacyType appears once. Formats may repeat: types 0
// and 161 both give ARGB4444 with channel type 4 and differ in colour space. Numbers without a
// row, such as 14, 15, 30 and 31, come out as an unset format. Type 146 reads as RGBA8888, channel
// type 0, colour space 1, premultiplied.
constexpr LegacyRow kLegacyRows[] = {
    {0, ARGB4444, 4, 0, false},     {1, ARGB1555, 4, 0, false},
    {2, RGB565, 4, 0, false},       {3, XRGB1555, 4, 0, false},
    {4, RGB888, 8, 0, false},       {5, ARGB8888, 8, 0, false},
    {6, ARGB8332, 4, 0, false},     {7, I8, 0, 0, false},
    {8, AI88, 4, 0, false},         {9, 18, 0, 0, false},
    {10, 17, 0, 0, false},          {11, 16, 0, 0, false},
    {12, 1, 0, 0, false},           {13, 3, 0, 0, false},
    {16, RGBA4444, 4, 0, false},    {17, RGBA5551, 4, 0, false},
    {18, RGBA8888, 0, 0, false},    {19, RGB565, 4, 0, false},
    {20, RGBX5551, 4, 0, false},    {21, RGB888, 0, 0, false},
    {22, L8, 0, 0, false},          {23, LA88, 0, 0, false},
    {24, 1, 0, 0, false},           {25, 3, 0, 0, false},
    {26, BGRA8888, 0, 0, false},    {27, A8, 0, 0, false},
    {28, 5, 0, 0, false},           {29, 4, 0, 0, false},
    {32, 7, 0, 0, false},           {33, 8, 0, 0, true},
    {34, 9, 0, 0, false},           {35, 10, 0, 0, true},
    {36, 11, 0, 0, false},          {37, RGB332, 8, 0, false},
    {38, AL44, 8, 0, false},        {39, LGR655, 9, 0, false},
    {40, XLGR8888, 9, 0, false},    {41, ABGR8888, 9, 0, false},
    {42, ABGR2_10, 8, 0, false},    {43, ARGB2_10, 8, 0, false},
    {44, ARGB2_10, 8, 0, false},    {45, GR1616, 8, 0, false},
    {46, GR1616, 9, 0, false},      {47, ABGR16, 8, 0, false},
    {48, R16, 12, 0, false},        {49, GR1616, 12, 0, false},
    {50, ABGR16, 12, 0, false},     {51, R32, 12, 0, false},
    {52, GR3232, 12, 0, false},     {53, ABGR32, 12, 0, false},
    {54, 6, 0, 0, false},           {64, A8, 8, 0, false},
    {65, GR88, 9, 0, false},        {66, L16, 8, 0, false},
    {67, L8, 8, 0, false},          {68, AL88, 8, 0, false},
    {69, 16, 0, 0, false},          {70, 17, 0, 0, false},
    {80, RGBA32, 12, 0, false},     {81, RGBA32, 10, 0, false},
    {82, RGBA32, 11, 0, false},     {83, RGB32, 12, 0, false},
    {84, RGB32, 10, 0, false},      {85, RGB32, 11, 0, false},
    {86, RGBA16, 12, 0, false},     {87, RGBA16, 4, 0, false},
    {88, RGBA16, 6, 0, false},      {89, RGBA16, 5, 0, false},
    {90, RGBA16, 7, 0, false},      {91, RG3232, 12, 0, false},
    {92, RG3232, 10, 0, false},     {93, RG3232, 11, 0, false},
    {94, RGBA1010102, 8, 0, false}, {95, RGBA1010102, 10, 0, false},
    {96, BGR101111, 13, 0, false},  {97, RGBA8888, 0, 0, false},
    {98, RGBA8888, 0, 1, false},    {99, RGBA8888, 2, 0, false},
    {100, RGBA8888, 1, 0, false},   {101, RGBA8888, 3, 0, false},
    {102, RG1616, 12, 0, false},    {103, RG1616, 4, 0, false},
    {104, RG1616, 6, 0, false},     {105, RG1616, 5, 0, false},
    {106, RG1616, 7, 0, false},     {107, R32, 12, 0, false},
    {108, R32, 10, 0, false},       {109, R32, 11, 0, false},
    {110, RG88, 0, 0, false},       {111, RG88, 2, 0, false},
    {112, RG88, 1, 0, false},       {113, RG88, 3, 0, false},
    {114, R16, 12, 0, false},       {115, R16, 4, 0, false},
    {116, R16, 6, 0, false},        {117, R16, 5, 0, false},
    {118, R16, 7, 0, false},        {119, R8, 0, 0, false},
    {120, R8, 2, 0, false},         {121, R8, 1, 0, false},
    {122, R8, 3, 0, false},         {123, R8, 0, 0, false},
    {124, 18, 0, 0, false},         {125, 19, 12, 0, false},
    {126, 20, 0, 0, false},         {127, 21, 0, 0, false},
    {144, RGBX8888, 0, 1, false},   {145, RGBA8888, 0, 1, false},
    {146, RGBA8888, 0, 1, true},    {147, RGB565, 4, 1, false},
    {148, RGBA5551, 4, 1, false},   {149, RGBA4444, 4, 1, false},
    {150, L8, 0, 1, false},         {151, RGBX8888, 0, 0, false},
    {152, RGBA8888, 0, 0, false},   {153, RGBA8888, 0, 0, true},
    {154, L8, 0, 0, false},         {155, A8, 0, 0, false},
    {156, 18, 0, 0, false},         {157, XRGB8888, 0, 1, false},
    {158, ARGB8888, 0, 1, false},   {159, ARGB8888, 0, 1, true},
    {160, ARGB1555, 4, 1, false},   {161, ARGB4444, 4, 1, false},
    {162, XRGB8888, 0, 0, false},   {163, ARGB8888, 0, 0, false},
    {164, ARGB8888, 0, 0, true},    {165, BGRX8888, 0, 1, false},
    {166, BGRA8888, 0, 1, false},   {167, BGRA8888, 0, 1, true},
    {168, BGR565, 4, 1, false},     {169, BGRA5551, 4, 1, false},
    {170, BGRX4444, 4, 1, false},   {171, BGRX8888, 0, 0, false},
    {172, BGRA8888, 0, 0, false},   {173, BGRA8888, 0, 0, true},
    {174, XBGR8888, 0, 1, false},   {175, ABGR8888, 0, 1, false},
    {176, ABGR8888, 0, 1, true},    {177, ABGR1555, 4, 1, false},
    {178, XBGR4444, 4, 1, false},   {179, XBGR8888, 0, 0, false},
    {180, ABGR8888, 0, 0, false},   {181, ABGR8888, 0, 0, true},
};

// One way of writing a header format as a legacy type for a set of interfaces.
struct WriteRow
{
    uint64_t pixelFormat;
    // A row that gives kAnyType alone has 0 as its second entry, which has no effect because
    // findLegacyType tests the first entry for kAnyType.
    uint32_t types[2]; // accepted channel types (kAnyType: all); the second may repeat the first
    uint32_t legacyType;
};

// Interfaces 1, 2 and 4.
constexpr WriteRow kWriteGL[] = {
    {RGBA4444, {4, 6}, 16}, {RGBA5551, {4, 6}, 17}, {RGBA8888, {0, 2}, 18}, {RGB565, {4, 6}, 19},
    {RGBX5551, {4, 6}, 20}, {RGB888, {0, 2}, 21},   {I8, {0, 2}, 22},       {AI88, {0, 2}, 23},
    {0, {kAnyType}, 24},    {1, {kAnyType}, 24},    {2, {kAnyType}, 25},    {3, {kAnyType}, 25},
    {BGRA8888, {0, 2}, 26}, {A8, {0, 2}, 27},       {5, {kAnyType}, 28},    {4, {kAnyType}, 29},
    {6, {kAnyType}, 54},
};

// Interfaces 3 and 5.
constexpr WriteRow kWriteD3D[] = {
    {ARGB4444, {8, 8}, 0},  {ARGB1555, {8, 8}, 1},  {RGB565, {8, 8}, 2},    {XRGB1555, {8, 8}, 3},
    {RGB888, {8, 8}, 4},    {ARGB8888, {8, 8}, 5},  {ARGB8332, {8, 8}, 6},  {RGB332, {8, 8}, 37},
    {AL44, {8, 8}, 38},     {ABGR2_10, {8, 8}, 42}, {ARGB2_10, {8, 8}, 43}, {GR1616, {8, 8}, 45},
    {ABGR16, {8, 8}, 47},   {A8, {8, 8}, 64},       {L16, {8, 8}, 66},      {L8, {8, 8}, 67},
    {AL88, {8, 8}, 68},     {LGR655, {9, 9}, 39},   {XLGR8888, {9, 9}, 40}, {ABGR8888, {9, 9}, 41},
    {ABGR2_10, {9, 9}, 44}, {GR1616, {9, 9}, 46},   {GR88, {9, 9}, 65},     {R16, {12, 12}, 48},
    {GR1616, {12, 12}, 49}, {ABGR16, {12, 12}, 50}, {R32, {12, 12}, 51},    {RG3232, {12, 12}, 52},
    {ABGR32, {12, 12}, 53}, {0, {kAnyType}, 12},    {1, {kAnyType}, 12},    {2, {kAnyType}, 13},
    {3, {kAnyType}, 13},    {7, {kAnyType}, 32},    {8, {kAnyType}, 33},    {9, {kAnyType}, 34},
    {10, {kAnyType}, 35},   {11, {kAnyType}, 36},   {16, {kAnyType}, 69},   {17, {kAnyType}, 70},
};

// Interface 6 (the compressed formats 7, 9 and 11 depend on the colour space too).
constexpr WriteRow kWriteDX10[] = {
    {RGBA32, {12, 12}, 80},
    {RGBA32, {10, 10}, 81},
    {RGBA32, {11, 11}, 82},
    {RGB32, {12, 12}, 83},
    {RGB32, {10, 10}, 84},
    {RGB32, {11, 11}, 85},
    {RGBA16, {12, 12}, 86},
    {RGBA16, {4, 4}, 87},
    {RGBA16, {6, 6}, 88},
    {RGBA16, {5, 5}, 89},
    {RGBA16, {7, 7}, 90},
    {RG3232, {12, 12}, 91},
    {RG3232, {10, 10}, 92},
    {RG3232, {11, 11}, 93},
    {RGBA1010102, {8, 8}, 94},
    {RGBA1010102, {10, 10}, 95},
    {letters("rgb", 11, 11, 10), {12, 12}, 96},
    {RGBA8888, {0, 0}, 97},
    {RGBA8888, {2, 2}, 99},
    {RGBA8888, {1, 1}, 100},
    {RGBA8888, {3, 3}, 101},
    {RG1616, {12, 12}, 102},
    {RG1616, {4, 4}, 103},
    {RG1616, {6, 6}, 104},
    {RG1616, {5, 5}, 105},
    {RG1616, {7, 7}, 106},
    {R32, {12, 12}, 107},
    {R32, {10, 10}, 108},
    {R32, {11, 11}, 109},
    {RG88, {0, 0}, 110},
    {RG88, {2, 2}, 111},
    {RG88, {1, 1}, 112},
    {RG88, {3, 3}, 113},
    {R16, {12, 12}, 114},
    {R16, {4, 4}, 115},
    {R16, {6, 6}, 116},
    {R16, {5, 5}, 117},
    {R16, {7, 7}, 118},
    {R8, {0, 0}, 119},
    {R8, {2, 2}, 120},
    {R8, {1, 1}, 121},
    {R8, {3, 3}, 122},
    {20, {kAnyType}, 126},
    {21, {kAnyType}, 127},
    {12, {8, 8}, 134},
    {12, {9, 9}, 135},
    {13, {8, 8}, 136},
    {13, {9, 9}, 137},
};

// Interface 7, channel type 0, by colour space and premultiplied state.
constexpr WriteRow kWriteGLES3SrgbStraight[] = {
    {RGBX8888, {0, 0}, 144}, {RGBA8888, {0, 0}, 145}, {L8, {0, 0}, 150},
    {XRGB8888, {0, 0}, 157}, {ARGB8888, {0, 0}, 158}, {BGRX8888, {0, 0}, 165},
    {BGRA8888, {0, 0}, 166}, {XBGR8888, {0, 0}, 174}, {ABGR8888, {0, 0}, 175},
};
// Holds only formats with an alpha channel; a premultiplied header in another format, such as L8,
// finds no row and gets no type.
constexpr WriteRow kWriteGLES3SrgbPremultiplied[] = {
    {RGBA8888, {0, 0}, 146},
    {ARGB8888, {0, 0}, 159},
    {BGRA8888, {0, 0}, 167},
    {ABGR8888, {0, 0}, 176},
};
// A8 is listed here and in none of the other three byte tables, so an sRGB or premultiplied A8 has
// no legacy type for this interface.
constexpr WriteRow kWriteGLES3LinearStraight[] = {
    {RGBX8888, {0, 0}, 151}, {RGBA8888, {0, 0}, 152}, {L8, {0, 0}, 154},       {A8, {0, 0}, 155},
    {XRGB8888, {0, 0}, 162}, {ARGB8888, {0, 0}, 163}, {BGRX8888, {0, 0}, 171}, {BGRA8888, {0, 0}, 172},
    {XBGR8888, {0, 0}, 179}, {ABGR8888, {0, 0}, 180},
};
constexpr WriteRow kWriteGLES3LinearPremultiplied[] = {
    {RGBA8888, {0, 0}, 153},
    {ARGB8888, {0, 0}, 164},
    {BGRA8888, {0, 0}, 173},
    {ABGR8888, {0, 0}, 181},
};
// Used for 16-bit sRGB formats whatever their premultiplied state. Their linear forms have no
// table for this interface, and legacyTypeFor returns false for them.
constexpr WriteRow kWriteGLES3Srgb16[] = {
    {RGB565, {4, 4}, 147},   {RGBA5551, {4, 4}, 148},
    {RGBA4444, {4, 4}, 149}, {ARGB1555, {4, 4}, 160},
    {ARGB4444, {4, 4}, 161}, {BGR565, {4, 4}, 168},
    {BGRA5551, {4, 4}, 169}, {letters("bgra", 4, 4, 4, 4), {4, 4}, 170},
    {ABGR1555, {4, 4}, 177}, {letters("abgr", 4, 4, 4, 4), {4, 4}, 178},
};

// Gives the type of the first row whose format and channel type both match; N is deduced, so
// tables of any length fit. On failure legacyType is left as it was, so callers must go by the
// result.
template <size_t N>
bool findLegacyType(const WriteRow (&rows)[N], uint64_t pixelFormat, uint32_t channelType,
                    uint32_t& legacyType)
{
    for (const WriteRow& r : rows)
    {
        if (r.pixelFormat != pixelFormat)
            continue;
        // A row with the right format but another channel type is passed over. GR1616 has three
        // rows in kWriteD3D: channel type 9 passes over 45 and returns 46, and 12 returns 49.
        if (r.types[0] == kAnyType || r.types[0] == channelType || r.types[1] == channelType)
        {
            legacyType = r.legacyType;
            return true;
        }
    }
    return false;
}

// Finds the type one interface uses for a header; false means it has none for this combination.
// The premultiplied state counts for LLA_OGLES3 alone, and the colour space for that and three
// LLA_DX10 formats; elsewhere both are dropped without failing.
bool legacyTypeFor(const CMOXTextureHeader& header, LumakitLegacyApi api, uint32_t& legacyType)
{
    const uint64_t pf = header.getPixelType().PixelTypeID;
    const uint32_t ct = header.getChannelType();
    const LumakitColourSpace cs = header.getColourSpace();
    switch (api)
    {
    case LLA_OGLES:
    case LLA_OGLES2:
    case LLA_OGL:
        return findLegacyType(kWriteGL, pf, ct, legacyType);
    case LLA_D3DM:
    case LLA_DX9:
        return findLegacyType(kWriteD3D, pf, ct, legacyType);
    case LLA_DX10:
        // Each of these has a linear type and an sRGB type one higher: sRGB DXT3 gives 130 + 1 =
        // 131. They are handled ahead of the table because its rows have no colour space column.
        // With another channel type they go on to kWriteDX10, which has no row for them.
        if ((pf == LPF_DXT1 || pf == LPF_DXT3 || pf == LPF_DXT5) && ct == LVT_UnsignedIntegerNorm)
        {
            const uint32_t base = pf == LPF_DXT1 ? 128 : pf == LPF_DXT3 ? 130 : 132;
            legacyType = base + (cs == LCS_lRGB ? 0 : 1);
            return true;
        }
        return findLegacyType(kWriteDX10, pf, ct, legacyType);
    case LLA_OGLES3:
        if (pf == LPF_BW1bpp)
        {
            legacyType = 156;
            return true;
        }
        // Byte formats are split four ways by colour space and premultiplied state, as each
        // combination has its own number: RGBA8888 is 145, 146, 152 or 153.
        if (ct == LVT_UnsignedByteNorm && cs == LCS_sRGB)
            return header.isPreMultiplied() ? findLegacyType(kWriteGLES3SrgbPremultiplied, pf, ct, legacyType)
                                            : findLegacyType(kWriteGLES3SrgbStraight, pf, ct, legacyType);
        if (ct == LVT_UnsignedByteNorm && cs == LCS_lRGB)
            return header.isPreMultiplied()
                       ? findLegacyType(kWriteGLES3LinearPremultiplied, pf, ct, legacyType)
                       : findLegacyType(kWriteGLES3LinearStraight, pf, ct, legacyType);
        if (ct == LVT_UnsignedShortNorm && cs == LCS_sRGB)
            return findLegacyType(kWriteGLES3Srgb16, pf, ct, legacyType);
        return false;
    }
    return false;
}

// Turns the bump map and vertical flip bits into metadata blocks. Whatever metaData held before is
// dropped, even when neither bit is set. The size is added to, not set, so convertCommon must have
// zeroed it first.
void addLegacyMetaData(uint32_t flags, MOXTextureHeaderV3& header, MetaDataMap& metaData)
{
    metaData.clear();
    if (flags & MOX_LEGACY_FLAG_BUMP_MAP)
    {
        uint8_t data[8] = {0, 0, 0, 0, 'x', 'y', 'z', 0};
        const float scale = 1.0f;
        std::memcpy(data, &scale, 4);
        metaData[MOX_METADATA_FOURCC][MOX_KEY_BUMP_MAP] =
            MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BUMP_MAP, 8, data);
        // The 8 data bytes plus 12 for the block's FourCC, key and length; the orientation block
        // below likewise counts 3 + 12 = 15, so both together add 35. A change to either data
        // array needs a change to its number.
        header.u32MetaDataSize += 20;
    }
    if (flags & MOX_LEGACY_FLAG_VERTICAL_FLIP)
    {
        // One byte per axis, x, y and z; only y is set, the axis that ConvertTextureHeader3To2
        // asks about.
        const uint8_t data[3] = {0, LO_Up, 0};
        metaData[MOX_METADATA_FOURCC][MOX_KEY_ORIENTATION] =
            MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_ORIENTATION, 3, data);
        header.u32MetaDataSize += 15;
    }
}

// Fills in what does not depend on the V2 surface count. ConvertTextureHeader2To3 passes its V2
// header here too, and then replaces the single surface set below.
void convertCommon(const MOXTextureHeaderV1& legacy, MOXTextureHeaderV3& header)
{
    PixelType pf;
    LumakitColourSpace cs;
    LumakitVariableType ct;
    bool preMultiplied;
    // The type shares its word with the flag bits, and the table search compares exactly, so a bit
    // left in would make it miss.
    MapLegacyEnumToNewFormat(legacy.u32Flags & MOX_LEGACY_PIXEL_TYPE_MASK, pf, cs, ct, preMultiplied);
    header = MOXTextureHeaderV3();
    header.u32Flags = preMultiplied ? MOX_FLAG_PREMULTIPLIED : 0;
    header.u64PixelFormat = pf.PixelTypeID;
    header.u32ColourSpace = cs;
    header.u32ChannelType = ct;
    header.u32Height = legacy.u32Height;
    header.u32Width = legacy.u32Width;
    header.u32Depth = 1;
    header.u32NumSurfaces = 1;
    header.u32NumFaces = (legacy.u32Flags & MOX_LEGACY_FLAG_CUBE_MAP) ? 6 : 1;
    // The legacy count leaves out the base level and the new one includes it: 0 becomes 1 and 3
    // becomes 4. ConvertTextureHeader3To2 takes the 1 off again.
    header.u32MIPMapCount = legacy.u32MIPMapCount + 1;
    header.u32MetaDataSize = 0;
}

} // namespace

// Sets all four outputs on either path. A type without a row gives LPF_Unset, LVT_Invalid, linear
// colour and not premultiplied, so a caller can tell by the pixel format or the channel type. Flag
// bits must be masked off beforehand.
void MapLegacyEnumToNewFormat(MOXTPixelType legacyType, PixelType& pixelFormat,
                              LumakitColourSpace& colourSpace, LumakitVariableType& channelType,
                              bool& preMultiplied)
{
    preMultiplied = false;
    for (const LegacyRow& r : kLegacyRows)
        if (r.legacyType == legacyType)
        {
            pixelFormat = PixelType(r.pixelFormat);
            channelType = static_cast<LumakitVariableType>(r.channelType);
            colourSpace = static_cast<LumakitColourSpace>(r.colourSpace);
            preMultiplied = r.preMultiplied;
            return;
        }
    pixelFormat = PixelType(uint64_t(LPF_Unset));
    channelType = LVT_Invalid;
    colourSpace = LCS_lRGB;
}

void ConvertTextureHeader1To3(const MOXTextureHeaderV1& legacy, MOXTextureHeaderV3& header,
                              MetaDataMap& metaData)
{
    convertCommon(legacy, header);
    // Comes second because convertCommon resets the whole header, the metadata size included.
    addLegacyMetaData(legacy.u32Flags, header, metaData);
}

void ConvertTextureHeader2To3(const MOXTextureHeaderV2& legacy, MOXTextureHeaderV3& header,
                              MetaDataMap& metaData)
{
    convertCommon(legacy, header);
    // Legacy surfaces count every cube face, while the new header counts array members: 12
    // surfaces with the cube flag give 12 / 6 = 2. A count below the number of faces, 0 included,
    // gives 1. The divisor is 1 or 6, as convertCommon has just set it.
    header.u32NumSurfaces =
        legacy.u32NumSurfaces < header.u32NumFaces ? 1 : legacy.u32NumSurfaces / header.u32NumFaces;
    addLegacyMetaData(legacy.u32Flags, header, metaData);
}

MOXTextureHeaderV2 ConvertTextureHeader3To2(const CMOXTextureHeader& header, LumakitLegacyApi legacyApi)
{
    MOXTextureHeaderV2 legacy;
    legacy.u32HeaderSize = MOX_HEADER_V2_SIZE;
    legacy.u32Height = header.getHeight(0);
    legacy.u32Width = header.getWidth(0);
    legacy.u32MIPMapCount = header.getNumMIPLevels() - 1;

    uint32_t legacyType = 0;
    // All bits set marks a format the interface has no type for; the rest of the header is still
    // filled in. The |= lines below cannot alter that value, so a caller can test for it at the
    // end.
    legacy.u32Flags = legacyTypeFor(header, legacyApi, legacyType) ? legacyType : 0xFFFFFFFFu;
    legacy.u32DataSize = header.getDataSize(-1, true, true);
    legacy.u32BitCount = header.getBitsPerPixel();
    legacy.u32MOXMagic = MOX_LEGACY_MAGIC;
    // The reverse of the division in ConvertTextureHeader2To3: 6 faces and 2 members give 12.
    legacy.u32NumSurfaces = header.getNumFaces() * header.getNumArrayMembers();

    const uint64_t pf = header.getPixelType().PixelTypeID;
    if (header.getNumMIPLevels() > 1)
        legacy.u32Flags |= MOX_LEGACY_FLAG_MIPMAPS;
    // kWriteGL gives formats 0 and 1 the same type 24, and 2 and 3 the same type 25, so the type
    // alone does not tell such a pair apart. The flag and the mask mark the RGBA formats.
    if (pf == LPF_RUVEV1_2bpp_RGBA || pf == LPF_RUVEV1_4bpp_RGBA)
    {
        legacy.u32Flags |= MOX_LEGACY_FLAG_ALPHA;
        legacy.u32AlphaBitMask = 1;
    }
    if (header.getNumFaces() > 1)
        legacy.u32Flags |= MOX_LEGACY_FLAG_CUBE_MAP;
    // The counterpart of addLegacyMetaData: a bump map and an upward y axis go back to flag bits.
    // The x and z orientations are not carried over.
    if (header.isBumpMap())
        legacy.u32Flags |= MOX_LEGACY_FLAG_BUMP_MAP;
    if (header.getOrientation(LA_Y) == LO_Up)
        legacy.u32Flags |= MOX_LEGACY_FLAG_VERTICAL_FLIP;
    return legacy;
}

} // namespace moxtexture
