/*
 * Translates between a texture's pixel format, channel type and colour space and Vulkan's format
 * numbers, in both directions, from constant tables. getVulkanFormat scans the letter rows for
 * uncompressed formats; for compressed ones it computes ASTC codes and looks the others up in the
 * enum rows. getTalvoraFormatVulkan tries the computed families first, then the ASTC ranges, then
 * the reverse rows, and the first match wins. The two directions are not exact inverses: several
 * codes can read back as one format, and several formats can share a code.
 */
#include "texture/APIFormatMaps.h"
#include "texture/FormatCode.h"

namespace moxtexture
{

using formatcode::kAnyType;
using formatcode::letters;

namespace
{

// One uncompressed format and its codes. pixelFormat is compared with the whole 64-bit identifier,
// so the letters, their order and their widths must agree: RGBA8 and BGRA8 are different rows.
struct LetterRow
{
    uint64_t pixelFormat;
    uint32_t channelType; // kAnyType: every type
    uint32_t code;
    uint32_t srgbCode; // 0: none
};

constexpr uint64_t R8 = letters("r", 8), RG8 = letters("rg", 8, 8), RGB8 = letters("rgb", 8, 8, 8);
constexpr uint64_t RGBA8 = letters("rgba", 8, 8, 8, 8), BGRA8 = letters("bgra", 8, 8, 8, 8);
constexpr uint64_t R16 = letters("r", 16), RG16 = letters("rg", 16, 16), RGB16 = letters("rgb", 16, 16, 16);
constexpr uint64_t RGBA16 = letters("rgba", 16, 16, 16, 16);
constexpr uint64_t R32 = letters("r", 32), RG32 = letters("rg", 32, 32), RGB32 = letters("rgb", 32, 32, 32);
constexpr uint64_t RGBA32 = letters("rgba", 32, 32, 32, 32);

// Scanned from the top. RGBA8 with type 0 gives 37, or 43 when sRGB is asked for; with type 1 it
// has no sRGB code and gives 38 either way. A kAnyType row matches its format whatever the type,
// so a later row for the same format would not be reached.
constexpr LetterRow kLetterRows[] = {
    {R8, 0, 9, 0},
    {R8, 1, 10, 0},
    {R8, 2, 13, 0},
    {R8, 3, 14, 0},
    {RG8, 0, 16, 0},
    {RG8, 1, 17, 0},
    {RG8, 2, 20, 0},
    {RG8, 3, 21, 0},
    {RGB8, 0, 23, 29},
    {RGB8, 1, 24, 0},
    {RGB8, 2, 27, 29},
    {RGB8, 3, 28, 0},
    {RGBA8, 0, 37, 43},
    {RGBA8, 1, 38, 0},
    {RGBA8, 2, 41, 43},
    {RGBA8, 3, 42, 0},
    {BGRA8, kAnyType, 44, 50},
    {R16, 4, 70, 0},
    {R16, 5, 71, 0},
    {R16, 6, 74, 0},
    {R16, 7, 75, 0},
    {R16, 12, 76, 0},
    {RG16, 4, 77, 0},
    {RG16, 5, 78, 0},
    {RG16, 6, 81, 0},
    {RG16, 7, 82, 0},
    {RG16, 12, 83, 0},
    {RGBA16, 4, 91, 0},
    {RGBA16, 5, 92, 0},
    {RGBA16, 6, 95, 0},
    {RGBA16, 7, 96, 0},
    {RGBA16, 12, 97, 0},
    {R32, 10, 98, 0},
    {R32, 11, 99, 0},
    {R32, 12, 100, 0},
    {RG32, 10, 101, 0},
    {RG32, 11, 102, 0},
    {RG32, 12, 103, 0},
    {RGB32, 10, 104, 0},
    {RGB32, 11, 105, 0},
    {RGB32, 12, 106, 0},
    {RGBA32, 10, 107, 0},
    {RGBA32, 11, 108, 0},
    {RGBA32, 12, 109, 0},
    {letters("rgba", 4, 4, 4, 4), kAnyType, 2, 0},
    {letters("rgb", 5, 6, 5), kAnyType, 4, 0},
    {letters("rgba", 5, 5, 5, 1), kAnyType, 6, 0},
    {letters("argb", 1, 5, 5, 5), kAnyType, 8, 0},
    {letters("bgr", 10, 11, 11), kAnyType, 122, 0},
};

// One compressed format, keyed by the low bits of the identifier. No row has both an sRGB and a
// signed code; in one that had, the signed code would win for signed types, as getVulkanFormat
// tests it first.
struct EnumRow
{
    uint32_t pixelFormat;
    uint32_t code;
    uint32_t srgbCode;   // 0: none
    uint32_t signedCode; // 0: none
};

// Some formats share a code: 8 and 9 both give 135, 10 and 11 both give 137. The reverse table
// names one format per code, so the other of such a pair does not survive a round trip.
constexpr EnumRow kEnumRows[] = {
    {0, 1000054000, 1000054004, 0},
    {1, 1000054000, 1000054004, 0},
    {2, 1000054001, 1000054005, 0},
    {3, 1000054001, 1000054005, 0},
    {4, 1000054002, 1000054006, 0},
    {5, 1000054003, 1000054007, 0},
    {7, 133, 134, 0},
    {8, 135, 136, 0},
    {9, 135, 136, 0},
    {10, 137, 138, 0},
    {11, 137, 138, 0},
    {12, 139, 0, 140},
    {13, 141, 0, 142},
    {16, 1000156001, 0, 0},
    {17, 1000156000, 0, 0},
    {19, 123, 0, 0},
    {22, 147, 148, 0},
    {23, 151, 152, 0},
    {24, 149, 150, 0},
    {25, 153, 0, 154},
    {26, 155, 0, 156},
    {59, 1000156009, 0, 0},
    {61, 1000156019, 0, 0},
    {65, 1000156027, 0, 0},
    {66, 1000156028, 0, 0},
    {67, 1000156010, 0, 0},
    {69, 1000156011, 0, 0},
    {71, 1000156020, 0, 0},
    {73, 1000156021, 0, 0},
    {270, 1000156006, 0, 0},
    {271, 1000156016, 0, 0},
    {273, 1000156026, 0, 0},
    {275, 1000156033, 0, 0},
    {276, 1000156004, 0, 0},
    {277, 1000156014, 0, 0},
    {279, 1000156024, 0, 0},
    {281, 1000156031, 0, 0},
    {282, 1000156002, 0, 0},
    {283, 1000156012, 0, 0},
    {285, 1000156022, 0, 0},
    {287, 1000156029, 0, 0},
    {480, 1000156005, 0, 0},
    {481, 1000156015, 0, 0},
    {483, 1000156025, 0, 0},
    {485, 1000156032, 0, 0},
    {486, 1000156003, 0, 0},
    {487, 1000156013, 0, 0},
    {489, 1000156023, 0, 0},
    {491, 1000156030, 0, 0},
};

// Codes read back one by one (the regular families are computed).
struct ReverseRow
{
    uint32_t code;
    // Either a packed letter format or a compressed format's number; PixelType is built from both
    // alike.
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
};

// Holds what the families and the ASTC ranges leave over; a row for a code they cover, such as 9
// to 57, would not be reached. 131 and 133 both read as LPF_DXT1, and as kEnumRows has no 131,
// that code cannot be written back.
constexpr ReverseRow kReverseRows[] = {
    {1, letters("rg", 4, 4), 0, 0},
    {2, letters("rgba", 4, 4, 4, 4), 4, 0},
    {3, letters("bgra", 4, 4, 4, 4), 4, 0},
    {4, letters("rgb", 5, 6, 5), 4, 0},
    {5, letters("bgr", 5, 6, 5), 4, 0},
    {6, letters("rgba", 5, 5, 5, 1), 4, 0},
    {7, letters("bgra", 5, 5, 5, 1), 4, 0},
    {8, letters("argb", 1, 5, 5, 5), 4, 0},
    {58, letters("argb", 2, 10, 10, 10), 0, 0},
    {59, letters("argb", 2, 10, 10, 10), 1, 0},
    {60, letters("argb", 2, 10, 10, 10), 8, 0},
    {61, letters("argb", 2, 10, 10, 10), 9, 0},
    {62, letters("argb", 2, 10, 10, 10), 10, 0},
    {63, letters("argb", 2, 10, 10, 10), 11, 0},
    {64, letters("abgr", 2, 10, 10, 10), 8, 0},
    {65, letters("abgr", 2, 10, 10, 10), 1, 0},
    {66, letters("abgr", 2, 10, 10, 10), 8, 0},
    {67, letters("abgr", 2, 10, 10, 10), 9, 0},
    {68, letters("abgr", 2, 10, 10, 10), 10, 0},
    {69, letters("abgr", 2, 10, 10, 10), 11, 0},
    {122, letters("bgr", 10, 11, 11), 13, 0},
    {123, LPF_SharedExponentR9G9B9E5, 13, 0},
    {124, letters("d", 16), 0, 0},
    {125, letters("xd", 8, 24), 0, 0},
    {126, letters("d", 32), 12, 0},
    {127, letters("s", 8), 2, 0},
    {128, letters("ds", 16, 8), 0, 0},
    {129, letters("ds", 24, 8), 0, 0},
    {130, letters("dsx", 32, 8, 24), 12, 0},
    {131, LPF_DXT1, 0, 0},
    {132, LPF_DXT1, 0, 1},
    {133, LPF_DXT1, 0, 0},
    {134, LPF_DXT1, 0, 1},
    {135, LPF_DXT3, 0, 0},
    {136, LPF_DXT3, 0, 1},
    {137, LPF_DXT5, 0, 0},
    {138, LPF_DXT5, 0, 1},
    {139, LPF_BC4, 0, 0},
    {140, LPF_BC4, 1, 0},
    {141, LPF_BC5, 0, 0},
    {142, LPF_BC5, 1, 0},
    {143, LPF_BC6H, 13, 0},
    {144, LPF_BC6H, 12, 0},
    {145, LPF_BC7, 0, 0},
    {146, LPF_BC7, 0, 1},
    {147, LPF_ETC2_RGB, 0, 0},
    {148, LPF_ETC2_RGB, 0, 1},
    {149, LPF_ETC2_RGB_A1, 0, 0},
    {150, LPF_ETC2_RGB_A1, 0, 1},
    {151, LPF_ETC2_RGBA, 0, 0},
    {152, LPF_ETC2_RGBA, 0, 1},
    {153, LPF_EAC_R11, 0, 0},
    {154, LPF_EAC_R11, 1, 0},
    {155, LPF_EAC_RG11, 0, 0},
    {156, LPF_EAC_RG11, 1, 0},
    {1000054000, LPF_RUVEV1_2bpp_RGBA, 0, 0},
    {1000054001, LPF_RUVEV1_4bpp_RGBA, 0, 0},
    {1000054002, LPF_RUVEV2_2bpp, 0, 0},
    {1000054003, LPF_RUVEV2_4bpp, 0, 0},
    {1000054004, LPF_RUVEV1_2bpp_RGBA, 0, 1},
    {1000054005, LPF_RUVEV1_4bpp_RGBA, 0, 1},
    {1000054006, LPF_RUVEV2_2bpp, 0, 1},
    {1000054007, LPF_RUVEV2_4bpp, 0, 1},
    {1000156000, 17, 0, 1},
    {1000156001, 16, 0, 1},
    {1000156002, 282, 0, 1},
    {1000156003, 486, 0, 1},
    {1000156004, 276, 0, 1},
    {1000156005, 480, 0, 1},
    {1000156006, 270, 0, 1},
    {1000156007, letters("rx", 10, 6), 4, 0},
    {1000156008, letters("rxgx", 10, 6, 10, 6), 4, 0},
    {1000156009, 59, 4, 1},
    {1000156010, 67, 4, 1},
    {1000156011, 69, 4, 1},
    {1000156012, 283, 4, 1},
    {1000156013, 487, 4, 1},
    {1000156014, 277, 4, 1},
    {1000156015, 481, 4, 1},
    {1000156016, 271, 4, 1},
    {1000156017, letters("rx", 12, 4), 4, 0},
    {1000156018, letters("rxgx", 12, 4, 12, 4), 4, 0},
    {1000156019, 61, 4, 1},
    {1000156020, 71, 4, 1},
    {1000156021, 73, 4, 1},
    {1000156022, 285, 4, 1},
    {1000156023, 489, 4, 1},
    {1000156024, 279, 4, 1},
    {1000156025, 483, 4, 1},
    {1000156026, 273, 4, 1},
    {1000156027, 65, 4, 1},
    {1000156028, 66, 4, 1},
    {1000156029, 287, 4, 1},
    {1000156030, 491, 4, 1},
    {1000156031, 281, 4, 1},
    {1000156032, 485, 4, 1},
    {1000156033, 275, 4, 1},
};

// A family of consecutive codes that differ only in channel type.
struct Family
{
    // Member i has the code firstCode + i and the type types[i], so types needs at least count
    // entries.
    uint32_t firstCode;
    uint64_t pixelFormat;
    const uint32_t* types; // per member
    uint32_t count;
    uint32_t srgbMember; // index of the sRGB member, or count when none
};

// unorm, snorm, uscaled, sscaled, uint, sint, srgb
constexpr uint32_t k8BitTypes[] = {0, 1, 0, 1, 2, 3, 0};
// unorm, snorm, uscaled, sscaled, uint, sint, sfloat
constexpr uint32_t k16BitTypes[] = {4, 5, 4, 5, 6, 7, 12};
// uint, sint, sfloat
constexpr uint32_t k32BitTypes[] = {10, 11, 12};

// Ranges must not overlap, as the first that holds the code wins. Scaled members read back as
// normalised ones: 11, the third of R8, gives type 0 just like 9. The 64-bit formats use the
// 32-bit type numbers, so only the pixel format tells the width.
constexpr Family kFamilies[] = {
    {9, R8, k8BitTypes, 7, 6},
    {16, RG8, k8BitTypes, 7, 6},
    {23, RGB8, k8BitTypes, 7, 6},
    {30, letters("bgr", 8, 8, 8), k8BitTypes, 7, 6},
    {37, RGBA8, k8BitTypes, 7, 6},
    {44, BGRA8, k8BitTypes, 7, 6},
    {51, letters("abgr", 8, 8, 8, 8), k8BitTypes, 7, 6},
    {70, R16, k16BitTypes, 7, 7},
    {77, RG16, k16BitTypes, 7, 7},
    {84, RGB16, k16BitTypes, 7, 7},
    {91, RGBA16, k16BitTypes, 7, 7},
    {98, R32, k32BitTypes, 3, 3},
    {101, RG32, k32BitTypes, 3, 3},
    {104, RGB32, k32BitTypes, 3, 3},
    {107, RGBA32, k32BitTypes, 3, 3},
    {110, letters("r", 64), k32BitTypes, 3, 3},
    {113, letters("rg", 64, 64), k32BitTypes, 3, 3},
    {116, letters("rgb", 64, 64, 64), k32BitTypes, 3, 3},
    {119, letters("rgba", 64, 64, 64, 64), k32BitTypes, 3, 3},
};

} // namespace

// On failure vkFormat is 0 and the result false. Asking for sRGB where a row has no sRGB code is
// not a failure: the plain code is given and the colour space is lost.
bool getVulkanFormat(PixelType pixelFormat, LumakitVariableType channelType, LumakitColourSpace colourSpace,
                     uint32_t& vkFormat)
{
    const bool srgb = colourSpace == LCS_sRGB;
    vkFormat = 0;
    if (!pixelFormat.isCompressed())
    {
        for (const LetterRow& r : kLetterRows)
            if (r.pixelFormat == pixelFormat.PixelTypeID &&
                (r.channelType == kAnyType || r.channelType == channelType))
            {
                vkFormat = srgb && r.srgbCode ? r.srgbCode : r.code;
                return true;
            }
        return false;
    }
    const uint32_t f = pixelFormat.getLowBits();
    if (f >= LPF_ASTC_4x4 && f <= LPF_ASTC_12x12)
    {
        // Relies on the LPF_ASTC values being consecutive and in Vulkan's block size order. Linear
        // and sRGB codes alternate from 157, float codes run from 1000066000: index 1 gives 159,
        // 160 or 1000066001. sRGB is tested first, so it wins over a float type.
        const uint32_t index = f - LPF_ASTC_4x4;
        if (srgb)
            vkFormat = 158 + 2 * index;
        else if (channelType == LVT_SignedFloat)
            vkFormat = 1000066000 + index;
        else
            vkFormat = 157 + 2 * index;
        return true;
    }
    for (const EnumRow& r : kEnumRows)
        if (r.pixelFormat == f)
        {
            if (r.signedCode && channel_type::isSigned(channelType))
                vkFormat = r.signedCode;
            else
                vkFormat = srgb && r.srgbCode ? r.srgbCode : r.code;
            return true;
        }
    return false;
}

bool getTalvoraFormatVulkan(PixelType& pixelFormat, LumakitVariableType& channelType,
                            LumakitColourSpace& colourSpace, uint32_t vkFormat)
{
    // Writes the three results together and returns true, so a match can end the function in one
    // statement; without a match the caller's values stay untouched.
    auto set = [&](uint64_t p, uint32_t t, uint32_t c)
    {
        pixelFormat = PixelType(p);
        channelType = static_cast<LumakitVariableType>(t);
        colourSpace = static_cast<LumakitColourSpace>(c);
        return true;
    };
    for (const Family& fam : kFamilies)
        if (vkFormat >= fam.firstCode && vkFormat < fam.firstCode + fam.count)
        {
            // Code 43 lies in the family starting at 37: member 6, type 0 and, as 6 is srgbMember,
            // colour space 1. Where srgbMember equals count, no member can match it.
            const uint32_t member = vkFormat - fam.firstCode;
            return set(fam.pixelFormat, fam.types[member], member == fam.srgbMember ? 1 : 0);
        }
    // Undoes the ASTC sum: for 160 the offset is 3, so the index is 3 / 2 = 1 and the remainder 1
    // marks sRGB. 157 to 184 is 28 codes, two for each of 14 block sizes.
    if (vkFormat >= 157 && vkFormat <= 184)
        return set(LPF_ASTC_4x4 + (vkFormat - 157) / 2, 0, (vkFormat - 157) % 2);
    // The same 14 sizes with one code each: 1000066013 is index 13, the last.
    if (vkFormat >= 1000066000 && vkFormat <= 1000066013)
        return set(LPF_ASTC_4x4 + (vkFormat - 1000066000), LVT_SignedFloat, 0);
    for (const ReverseRow& r : kReverseRows)
        if (r.code == vkFormat)
            return set(r.pixelFormat, r.channelType, r.colourSpace);
    return false;
}

} // namespace moxtexture
