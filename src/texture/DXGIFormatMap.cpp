/*
 * Translates between DXGI format codes and the triple of pixel type, channel type and colour
 * space. Going to DXGI, getDirectXGIFormat uses one table for letter formats, which must match the
 * channel type exactly, and another for enumerated formats, where only signedness counts. Coming
 * back, getTalvoraFormatDXGI finds the whole triple in a third table. The tables are constant and
 * scanned from the top, so calls share no changing state. The directions are separate data and not
 * exact inverses, so a new format needs a row in each.
 */
#include "texture/APIFormatMaps.h"
#include "texture/FormatCode.h"

namespace moxtexture
{

using formatcode::letters;

namespace
{

struct Row
{
    // Compared as a whole with PixelTypeID, so letters, their order and their bit counts must all
    // agree.
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t code;
    // Zero can stand for "none" because DXGI's code 0 is its unknown format.
    uint32_t srgbCode; // 0: none
};

// letters packs the characters into the low 32 bits and the bit counts into the high 32: R8 is
// 0x72 for the letter r plus 8 shifted up by 32, which makes 0x0000000800000072.
constexpr uint64_t R8 = letters("r", 8), R16 = letters("r", 16), R32 = letters("r", 32);
constexpr uint64_t RG8 = letters("rg", 8, 8), RG16 = letters("rg", 16, 16), RG32 = letters("rg", 32, 32);
constexpr uint64_t RGB32 = letters("rgb", 32, 32, 32), RGBA8 = letters("rgba", 8, 8, 8, 8);
constexpr uint64_t RGBA16 = letters("rgba", 16, 16, 16, 16), RGBA32 = letters("rgba", 32, 32, 32, 32);
constexpr uint64_t RGBA1010102 = letters("rgba", 10, 10, 10, 2), BGR101111 = letters("bgr", 10, 11, 11);

// Letter formats written to DXGI codes.
constexpr Row kForwardRows[] = {
    {letters("a", 8), 0, 65, 0},
    {R8, 0, 61, 0},
    {R8, 2, 62, 0},
    {R8, 1, 63, 0},
    {R8, 3, 64, 0},
    {R16, 12, 54, 0},
    {R16, 4, 56, 0},
    {R16, 6, 57, 0},
    {R16, 5, 58, 0},
    {R16, 7, 59, 0},
    {R32, 12, 41, 0},
    {R32, 10, 42, 0},
    {R32, 11, 43, 0},
    {letters("ia", 4, 4), 0, 112, 0},
    {letters("ai", 4, 4), 0, 111, 0},
    {RG8, 0, 49, 0},
    {RG8, 2, 50, 0},
    {RG8, 1, 51, 0},
    {RG8, 3, 52, 0},
    {RG16, 12, 34, 0},
    {RG16, 4, 35, 0},
    {RG16, 6, 36, 0},
    {RG16, 5, 37, 0},
    {RG16, 7, 38, 0},
    {RG32, 12, 16, 0},
    {RG32, 10, 17, 0},
    {RG32, 11, 18, 0},
    {letters("rgb", 5, 6, 5), 4, 85, 0},
    {BGR101111, 12, 26, 0},
    // R11G11B10 holds unsigned floats: accept the type the reverse map gives too.
    {BGR101111, 13, 26, 0},
    {RGB32, 12, 6, 0},
    {RGB32, 10, 7, 0},
    {RGB32, 11, 8, 0},
    {RGBA1010102, 8, 24, 0},
    {RGBA1010102, 10, 25, 0},
    {letters("argb", 4, 4, 4, 4), 4, 115, 0},
    {letters("argb", 1, 5, 5, 5), 4, 86, 0},
    {RGBA8, 0, 28, 29},
    {RGBA8, 2, 30, 0},
    {RGBA8, 1, 31, 0},
    {RGBA8, 3, 32, 0},
    {letters("bgra", 8, 8, 8, 8), 0, 87, 91},
    {letters("bgrx", 8, 8, 8, 8), 0, 88, 93},
    {RGBA16, 12, 10, 0},
    {RGBA16, 4, 11, 0},
    {RGBA16, 6, 12, 0},
    {RGBA16, 5, 13, 0},
    {RGBA16, 7, 14, 0},
    {RGBA32, 12, 2, 0},
    {RGBA32, 10, 3, 0},
    {RGBA32, 11, 4, 0},
};

// A row for a format known by a plain number instead of letters. One row covers all channel types,
// with separate codes for the sRGB and signed variants.
struct EnumRow
{
    // Matched against the low half of the pixel type. The reverse table stores the same numbers as
    // full 64-bit values with a zero high half, which keeps them apart from letter formats, whose
    // bit counts fill that half.
    uint32_t pixelFormat;
    uint32_t code;
    uint32_t srgbCode;   // 0: none
    uint32_t signedCode; // 0: none
    // Makes a signed channel type fail instead of receiving the unsigned code. Where this is false
    // and signedCode is 0, signedness has no influence on the code.
    bool unsignedOnly;
};

// 480 (two-plane 4:2:2 8-bit) is DXGI's P208.
constexpr EnumRow kEnumRows[] = {
    {7, 71, 72, 0, true},    {9, 74, 75, 0, true},    {11, 77, 78, 0, true},   {12, 80, 0, 81, false},
    {13, 83, 0, 84, false},  {14, 95, 0, 96, false},  {15, 98, 99, 0, false},  {17, 107, 0, 0, false},
    {18, 66, 0, 0, false},   {19, 67, 0, 0, false},   {20, 68, 0, 0, false},   {21, 69, 0, 0, false},
    {63, 101, 0, 0, false},  {64, 102, 0, 0, false},  {65, 109, 0, 0, false},  {67, 108, 0, 0, false},
    {480, 130, 0, 0, false}, {486, 103, 0, 0, false}, {487, 104, 0, 0, false}, {491, 105, 0, 0, false},
};

// The complete answer for one code. An sRGB variant has its own row here: 28 and 29 share RGBA8
// and type 0 and differ only in colour space.
struct ReverseRow
{
    uint32_t code;
    uint64_t pixelFormat;
    // This number and colourSpace are cast straight to their enums, so they must stay in step with
    // the enum values.
    uint32_t channelType;
    uint32_t colourSpace;
};

// Each code appears once, but several codes may give one format, as 116 and 130 both give 480,
// which is written back as 130. Likewise BGR101111 is written as 26 from type 12 or 13 and always
// comes back as 13.
constexpr ReverseRow kReverseRows[] = {
    {2, RGBA32, 12, 0},
    {3, RGBA32, 10, 0},
    {4, RGBA32, 11, 0},
    {6, RGB32, 12, 0},
    {7, RGB32, 10, 0},
    {8, RGB32, 11, 0},
    {10, RGBA16, 12, 0},
    {11, RGBA16, 4, 0},
    {12, RGBA16, 6, 0},
    {13, RGBA16, 5, 0},
    {14, RGBA16, 7, 0},
    {16, RG32, 12, 0},
    {17, RG32, 10, 0},
    {18, RG32, 11, 0},
    {24, RGBA1010102, 8, 0},
    {25, RGBA1010102, 10, 0},
    {26, BGR101111, 13, 0},
    {28, RGBA8, 0, 0},
    {29, RGBA8, 0, 1},
    {30, RGBA8, 2, 0},
    {31, RGBA8, 1, 0},
    {32, RGBA8, 3, 0},
    {34, RG16, 12, 0},
    {35, RG16, 4, 0},
    {36, RG16, 6, 0},
    {37, RG16, 5, 0},
    {38, RG16, 7, 0},
    {41, R32, 12, 0},
    {42, R32, 10, 0},
    {43, R32, 11, 0},
    {49, RG8, 0, 0},
    {50, RG8, 2, 0},
    {51, RG8, 1, 0},
    {52, RG8, 3, 0},
    {54, R16, 12, 0},
    {56, R16, 4, 0},
    {57, R16, 6, 0},
    {58, R16, 5, 0},
    {59, R16, 7, 0},
    {61, R8, 0, 0},
    {62, R8, 2, 0},
    {63, R8, 1, 0},
    {64, R8, 3, 0},
    {65, letters("a", 8), 0, 0},
    {66, 18, 0, 0},
    {67, 19, 12, 0},
    {68, 20, 0, 0},
    {69, 21, 0, 0},
    // BC1 to BC5 decode to 8-bit channels: their types are the 8-bit
    // normalised ones, as for the same blocks in the other maps.
    {71, 7, 0, 0},
    {72, 7, 0, 1},
    {74, 9, 0, 0},
    {75, 9, 0, 1},
    {77, 11, 0, 0},
    {78, 11, 0, 1},
    {80, 12, 0, 0},
    {81, 12, 1, 0},
    {83, 13, 0, 0},
    {84, 13, 1, 0},
    {85, letters("rgb", 5, 6, 5), 4, 0},
    {86, letters("argb", 1, 5, 5, 5), 4, 0},
    {87, letters("bgra", 8, 8, 8, 8), 0, 0},
    {88, letters("bgrx", 8, 8, 8, 8), 0, 0},
    {91, letters("bgra", 8, 8, 8, 8), 0, 1},
    {93, letters("bgrx", 8, 8, 8, 8), 0, 1},
    {96, 14, 12, 1},
    {98, 15, 8, 0},
    {99, 15, 8, 1},
    {101, 63, 8, 1},
    {102, 64, 4, 1},
    {103, 486, 0, 1},
    {104, 487, 4, 1},
    {105, 491, 4, 1},
    {107, 17, 0, 1},
    {108, 67, 4, 1},
    {109, 65, 4, 1},
    {111, letters("ai", 4, 4), 0, 0},
    {112, letters("ia", 4, 4), 0, 0},
    {115, letters("argb", 4, 4, 4, 4), 4, 0},
    // 116 is what older files carry for the two-plane 4:2:2 format; 130 is its DXGI code.
    {116, 480, 0, 1},
    {130, 480, 0, 1},
};

} // namespace

// Returns false with dxgiFormat at 0 when there is no equivalent. A missing sRGB code is not a
// failure: the plain code is returned with true, so the caller isn't told that the colour space
// was dropped.
bool getDirectXGIFormat(PixelType pixelFormat, LumakitVariableType channelType,
                        LumakitColourSpace colourSpace, uint32_t& dxgiFormat)
{
    const bool srgb = colourSpace == LCS_sRGB;
    // Cleared before any lookup so that every failing return below leaves 0 in the output.
    dxgiFormat = 0;
    if (!pixelFormat.isCompressed())
    {
        // Both keys must match: RGBA8 has rows for types 0 to 3, so RGBA8 with type 4 is refused.
        for (const Row& r : kForwardRows)
            if (r.pixelFormat == pixelFormat.PixelTypeID && r.channelType == channelType)
            {
                // RGBA8 with type 0 gives 29 for sRGB and 28 otherwise; R8 with type 0 gives 61
                // for either.
                dxgiFormat = srgb && r.srgbCode ? r.srgbCode : r.code;
                return true;
            }
        return false;
    }
    const uint32_t f = pixelFormat.getLowBits();
    const bool isSigned = channel_type::isSigned(channelType);
    for (const EnumRow& r : kEnumRows)
    {
        if (r.pixelFormat != f)
            continue;
        // Tested before a code is chosen: format 7 with a signed type fails, while unsigned it
        // gives 71, or 72 for sRGB.
        if (r.unsignedOnly && isSigned)
            return false;
        // Signedness takes precedence over colour space: format 12 with a signed type gives 81
        // even when sRGB is asked for.
        if (r.signedCode && isSigned)
            dxgiFormat = r.signedCode;
        else
            dxgiFormat = srgb && r.srgbCode ? r.srgbCode : r.code;
        return true;
    }
    return false;
}

// On an unknown code the three references keep the values the caller passed in. readDDS starts two
// of them from the current header values and copies the results back only on success.
bool getTalvoraFormatDXGI(PixelType& pixelFormat, LumakitVariableType& channelType,
                          LumakitColourSpace& colourSpace, uint32_t dxgiFormat)
{
    for (const ReverseRow& r : kReverseRows)
        if (r.code == dxgiFormat)
        {
            pixelFormat = PixelType(r.pixelFormat);
            channelType = static_cast<LumakitVariableType>(r.channelType);
            colourSpace = static_cast<LumakitColourSpace>(r.colourSpace);
            return true;
        }
    return false;
}

} // namespace moxtexture
