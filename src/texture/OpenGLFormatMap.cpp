/*
 * Translates between the library's description of a texture (pixel format, channel type, colour
 * space) and OpenGL's internal format, format and type numbers. getOpenGLFormat goes outwards: it
 * searches one table for uncompressed layouts, and for enumerated formats computes the ASTC
 * numbers or searches a second table. getTalvoraFormatOGL comes back through separate tables, from
 * internal formats that settle everything by themselves to unsized ones that need the component
 * type. The tables are constant and no state is kept. The two directions are not exact inverses,
 * since some library formats share one GL number.
 */
#include "texture/APIFormatMaps.h"
#include "texture/FormatCode.h"

namespace moxtexture
{

using formatcode::letters;

namespace
{

// GL enumerants by value.
enum : uint32_t
{
    BYTE = 5120,
    UBYTE = 5121,
    SHORT = 5122,
    USHORT = 5123,
    INT = 5124,
    UINT = 5125,
    FLOAT = 5126,
    HALF = 5131,
    // A second number for half floats. The outward map writes HALF; reading accepts either one
    // with unsized RGBA.
    HALF_OES = 36193,
    STENCIL_INDEX = 6401,
    DEPTH = 6402,
    RED = 6403,
    ALPHA = 6406,
    RGB = 6407,
    RGBA = 6408,
    LUMINANCE = 6409,
    LUM_ALPHA = 6410,
    BGRA = 32993,
    RG = 33319,
    RG_INT = 33320,
    DEPTH_STENCIL = 34041,
    SRGB_ALPHA = 35906,
    RED_INT = 36244,
    RGB_INT = 36248,
    RGBA_INT = 36249,
};

// One uncompressed layout with its GL numbers. pixelFormat and channelType together are the search
// key, so a layout takes one row for each type it supports: R8 has four, for types 0 to 3.
struct LetterRow
{
    uint64_t pixelFormat;
    // A LumakitVariableType value, such as 4 for unsigned normalised short or 12 for signed float.
    uint32_t channelType;
    uint32_t internalFormat;
    uint32_t srgbInternalFormat; // 0: no sRGB form
    uint32_t format;
    uint32_t type;
    // Bytes in one unit of type: a single component for plain types, the whole pixel for packed
    // ones. RGB8 with UBYTE gives 1, while rgb 5-6-5 gives 2.
    uint32_t typeSize;
};

constexpr uint64_t A8 = letters("a", 8), L8 = letters("l", 8), R8 = letters("r", 8);
constexpr uint64_t A16 = letters("a", 16), L16 = letters("l", 16), R16 = letters("r", 16),
                   R32 = letters("r", 32);
constexpr uint64_t LA8 = letters("la", 8, 8), LA16 = letters("la", 16, 16), LA32 = letters("la", 32, 32);
constexpr uint64_t RG8 = letters("rg", 8, 8), RG16 = letters("rg", 16, 16), RG32 = letters("rg", 32, 32);
constexpr uint64_t RGB8 = letters("rgb", 8, 8, 8), RGB16 = letters("rgb", 16, 16, 16);
constexpr uint64_t RGB32 = letters("rgb", 32, 32, 32);
constexpr uint64_t RGBA8 = letters("rgba", 8, 8, 8, 8), RGBA16 = letters("rgba", 16, 16, 16, 16);
constexpr uint64_t RGBA32 = letters("rgba", 32, 32, 32, 32);

// The search stops at the first match, so each pair of pixelFormat and channelType must stay
// unique. Only RGB8 and RGBA8 of channel type 0 have an sRGB number. Layout dx 16-16 of type 4
// goes out as 33189 with USHORT, which reads back as d 16.
constexpr LetterRow kLetterRows[] = {
    {A8, 0, 32828, 0, ALPHA, UBYTE, 1},
    {A8, 1, 36884, 0, ALPHA, BYTE, 1},
    {L8, 0, 32832, 0, LUMINANCE, UBYTE, 1},
    {L8, 1, 36885, 0, LUMINANCE, BYTE, 1},
    {R8, 0, 33321, 0, RED, UBYTE, 1},
    {R8, 1, 36756, 0, RED, BYTE, 1},
    {R8, 2, 33330, 0, RED_INT, UBYTE, 1},
    {R8, 3, 33329, 0, RED_INT, BYTE, 1},
    {A16, 4, 32830, 0, ALPHA, USHORT, 2},
    {A16, 5, 36888, 0, ALPHA, SHORT, 2},
    {A16, 12, 34844, 0, ALPHA, HALF, 2},
    {L16, 4, 32834, 0, LUMINANCE, USHORT, 2},
    {L16, 5, 36889, 0, LUMINANCE, SHORT, 2},
    {L16, 12, 34846, 0, LUMINANCE, HALF, 2},
    {R16, 4, 33322, 0, RED, USHORT, 2},
    {R16, 5, 36760, 0, RED, SHORT, 2},
    {R16, 6, 33332, 0, RED_INT, USHORT, 2},
    {R16, 7, 33331, 0, RED_INT, SHORT, 2},
    {R16, 12, 33325, 0, RED, HALF, 2},
    {R32, 10, 33334, 0, RED_INT, UINT, 4},
    {R32, 11, 33333, 0, RED_INT, INT, 4},
    {R32, 12, 33326, 0, RED, FLOAT, 4},
    {letters("d", 24), 8, 33190, 0, DEPTH, UINT, 4},
    {letters("dx", 24, 8), 8, 33190, 0, DEPTH, UINT, 4},
    {letters("dx", 16, 16), 4, 33189, 0, DEPTH, USHORT, 2},
    {letters("ds", 24, 8), 8, 35056, 0, DEPTH_STENCIL, 34042, 4},
    {letters("dxs", 32, 24, 8), 12, 36013, 0, DEPTH_STENCIL, 36269, 8},
    {LA8, 0, 32837, 0, LUM_ALPHA, UBYTE, 1},
    {LA8, 1, 36886, 0, LUM_ALPHA, BYTE, 1},
    {LA16, 4, 32840, 0, LUM_ALPHA, USHORT, 2},
    {LA16, 5, 36890, 0, LUM_ALPHA, SHORT, 2},
    {LA16, 12, 34847, 0, LUM_ALPHA, HALF, 2},
    {LA32, 12, 34841, 0, LUM_ALPHA, FLOAT, 4},
    {RG8, 0, 33323, 0, RG, UBYTE, 1},
    {RG8, 1, 36757, 0, RG, BYTE, 1},
    {RG8, 2, 33336, 0, RG_INT, UBYTE, 1},
    {RG8, 3, 33335, 0, RG_INT, BYTE, 1},
    {RG16, 4, 33324, 0, RG, USHORT, 2},
    {RG16, 5, 36761, 0, RG, SHORT, 2},
    {RG16, 6, 33338, 0, RG_INT, USHORT, 2},
    {RG16, 7, 33337, 0, RG_INT, SHORT, 2},
    {RG16, 12, 33327, 0, RG, HALF, 2},
    {RG32, 10, 33340, 0, RG_INT, UINT, 4},
    {RG32, 11, 33339, 0, RG_INT, INT, 4},
    {RG32, 12, 33328, 0, RG, FLOAT, 4},
    {letters("rgb", 3, 3, 2), 0, 10768, 0, RGB, 32818, 1},
    {letters("rgb", 5, 6, 5), 4, 36194, 0, RGB, 33635, 2},
    {RGB8, 0, 32849, 35905, RGB, UBYTE, 1},
    {RGB8, 1, 36758, 0, RGB, BYTE, 1},
    {RGB8, 2, 36221, 0, RGB_INT, UBYTE, 1},
    {RGB8, 3, 36239, 0, RGB_INT, BYTE, 1},
    {RGB16, 4, 32852, 0, RGB, USHORT, 2},
    {RGB16, 5, 36762, 0, RGB, SHORT, 2},
    {RGB16, 6, 36215, 0, RGB_INT, USHORT, 2},
    {RGB16, 7, 36233, 0, RGB_INT, SHORT, 2},
    {RGB16, 12, 34843, 0, RGB, HALF, 2},
    {RGB32, 10, 36209, 0, RGB_INT, UINT, 4},
    {RGB32, 11, 36227, 0, RGB_INT, INT, 4},
    {RGB32, 12, 34837, 0, RGB, FLOAT, 4},
    {letters("bgr", 10, 11, 11), 13, 35898, 0, RGB, 35899, 4},
    {letters("rgba", 4, 4, 4, 4), 4, 32854, 0, RGBA, 32819, 2},
    {letters("rgba", 4, 4, 4, 4), 0, 32854, 0, RGBA, UBYTE, 1},
    {letters("rgba", 5, 5, 5, 1), 4, 32855, 0, RGBA, 32820, 2},
    {RGBA8, 0, 32856, 35907, RGBA, UBYTE, 1},
    {RGBA8, 1, 36759, 0, RGBA, BYTE, 1},
    {RGBA8, 2, 36220, 0, RGBA_INT, UBYTE, 1},
    {RGBA8, 3, 36238, 0, RGBA_INT, BYTE, 1},
    {letters("bgra", 8, 8, 8, 8), 0, BGRA, 0, BGRA, UBYTE, 1},
    {letters("abgr", 2, 10, 10, 10), 8, 32857, 0, RGBA, 33640, 4},
    {letters("abgr", 2, 10, 10, 10), 10, 36975, 0, RGBA_INT, 33640, 4},
    {letters("xbgr", 2, 10, 10, 10), 8, 32850, 0, RGB, 33640, 4},
    {RGBA16, 4, 32859, 0, RGBA, USHORT, 2},
    {RGBA16, 5, 36763, 0, RGBA, SHORT, 2},
    {RGBA16, 6, 36214, 0, RGBA_INT, USHORT, 2},
    {RGBA16, 7, 36232, 0, RGBA_INT, SHORT, 2},
    {RGBA16, 12, 34842, 0, RGBA, HALF, 2},
    {RGBA32, 10, 36208, 0, RGBA_INT, UINT, 4},
    {RGBA32, 11, 36226, 0, RGBA_INT, INT, 4},
    {RGBA32, 12, 34836, 0, RGBA, FLOAT, 4},
};

// One enumerated format with its GL numbers. The channel type is not part of the key; it only
// chooses between internalFormat and signedInternalFormat.
struct EnumRow
{
    uint32_t pixelFormat;
    uint32_t internalFormat;
    uint32_t srgbInternalFormat;   // 0: none
    uint32_t signedInternalFormat; // 0: none
    uint32_t baseInternalFormat;
    uint32_t format;
    uint32_t type;
    uint32_t typeSize;
};

// Formats 8 and 9 share 33778, and 10 and 11 share 33779. ASTC formats need no row because their
// numbers are computed; another format absent here, such as LPF_BC7, is reported as unsupported.
constexpr EnumRow kEnumRows[] = {
    {0, 35841, 35412, 0, RGB, 0, 0, 1},    {1, 35843, 35414, 0, RGBA, 0, 0, 1},
    {2, 35840, 35413, 0, RGB, 0, 0, 1},    {3, 35842, 35415, 0, RGBA, 0, 0, 1},
    {4, 37175, 37872, 0, RGBA, 0, 0, 1},   {5, 37176, 37873, 0, RGBA, 0, 0, 1},
    {6, 36196, 0, 0, RGB, 0, 0, 1},        {7, 33776, 35916, 0, RGB, 0, 0, 1},
    {8, 33778, 35918, 0, RGBA, 0, 0, 1},   {9, 33778, 35918, 0, RGBA, 0, 0, 1},
    {10, 33779, 35919, 0, RGBA, 0, 0, 1},  {11, 33779, 35919, 0, RGBA, 0, 0, 1},
    {12, 36283, 0, 36284, RED, 0, 0, 1},   {13, 36285, 0, 36286, RG, 0, 0, 1},
    {19, 35901, 0, 0, RGB, RGB, 35902, 4}, {22, 37492, 37493, 0, RGB, 0, 0, 1},
    {23, 37496, 37497, 0, RGBA, 0, 0, 1},  {24, 37494, 37495, 0, RGBA, 0, 0, 1},
    {25, 37488, 0, 37489, RED, 0, 0, 1},   {26, 37490, 0, 37491, RG, 0, 0, 1},
};

// Compressed internal formats, read back (channel type 0 unless given).
struct CompressedRow
{
    uint32_t internalFormat;
    uint32_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
};

// Where the outward table shares a number, one format is chosen: 33778 reads back as 9, so format
// 8 returns as 9, and likewise 10 returns as 11. Both 33776 and 33777 read as 7, though only 33776
// is written.
constexpr CompressedRow kCompressedRows[] = {
    {35841, 0, 0, 0},  {35843, 1, 0, 0},  {35840, 2, 0, 0},  {35842, 3, 0, 0},  {35412, 0, 0, 1},
    {35414, 1, 0, 1},  {35413, 2, 0, 1},  {35415, 3, 0, 1},  {37175, 4, 0, 0},  {37176, 5, 0, 0},
    {37872, 4, 0, 1},  {37873, 5, 0, 1},  {36196, 6, 0, 0},  {33776, 7, 0, 0},  {33777, 7, 0, 0},
    {35916, 7, 0, 1},  {35917, 7, 0, 1},  {33778, 9, 0, 0},  {35918, 9, 0, 1},  {33779, 11, 0, 0},
    {35919, 11, 0, 1}, {36283, 12, 0, 0}, {36284, 12, 1, 0}, {36285, 13, 0, 0}, {36286, 13, 1, 0},
    {37488, 25, 0, 0}, {37489, 25, 1, 0}, {37490, 26, 0, 0}, {37491, 26, 1, 0}, {37492, 22, 0, 0},
    {37493, 22, 0, 1}, {37494, 24, 0, 0}, {37495, 24, 0, 1}, {37496, 23, 0, 0}, {37497, 23, 0, 1},
};

// Sized internal formats, read back whatever the type.
struct SizedRow
{
    uint32_t internalFormat;
    // A letter layout, or in row 35901 an enumerated value, which fits the same field because its
    // upper 32 bits are zero.
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
};

// The caller's type plays no part for these. 33189 is absent because its meaning does depend on
// the type, so it sits in kTypedRows.
constexpr SizedRow kSizedRows[] = {
    {10768, letters("rgb", 3, 3, 2), 0, 0},
    {32828, A8, 0, 0},
    {32830, A16, 4, 0},
    {32832, L8, 0, 0},
    {32834, L16, 4, 0},
    {32837, LA8, 0, 0},
    {32849, RGB8, 0, 0},
    {32850, letters("rgbx", 10, 10, 10, 2), 8, 0},
    {32852, RGB16, 4, 0},
    {32854, letters("rgba", 4, 4, 4, 4), 4, 0},
    {32855, letters("rgba", 5, 5, 5, 1), 4, 0},
    {32856, RGBA8, 0, 0},
    {32857, letters("abgr", 2, 10, 10, 10), 8, 0},
    {32859, RGBA16, 4, 0},
    {33190, letters("dx", 24, 8), 8, 0},
    {33191, letters("d", 32), 8, 0},
    {33321, R8, 0, 0},
    {33322, R16, 4, 0},
    {33323, RG8, 0, 0},
    {33324, RG16, 4, 0},
    {33325, R16, 12, 0},
    {33326, R32, 12, 0},
    {33327, RG16, 12, 0},
    {33328, RG32, 12, 0},
    {33329, R8, 3, 0},
    {33330, R8, 2, 0},
    {33331, R16, 7, 0},
    {33332, R16, 6, 0},
    {33333, R32, 11, 0},
    {33334, R32, 10, 0},
    {33335, RG8, 3, 0},
    {33336, RG8, 2, 0},
    {33337, RG16, 7, 0},
    {33338, RG16, 6, 0},
    {33339, RG32, 11, 0},
    {33340, RG32, 10, 0},
    {34836, RGBA32, 12, 0},
    {34837, RGB32, 12, 0},
    {34838, letters("a", 32), 12, 0},
    {34840, letters("l", 32), 12, 0},
    {34841, LA32, 12, 0},
    {34842, RGBA16, 12, 0},
    {34843, RGB16, 12, 0},
    {34844, A16, 12, 0},
    {34846, L16, 12, 0},
    {34847, LA16, 12, 0},
    {35056, letters("ds", 24, 8), 8, 0},
    {35898, letters("bgr", 10, 11, 11), 13, 0},
    {35901, LPF_SharedExponentR9G9B9E5, 13, 0},
    {35905, RGB8, 0, 1},
    {35907, RGBA8, 0, 1},
    {36012, letters("d", 32), 12, 0},
    {36013, letters("dxs", 32, 24, 8), 12, 0},
    {36166, letters("s", 1), 0, 0},
    {36167, letters("s", 4), 0, 0},
    {36168, letters("s", 8), 0, 0},
    {36194, letters("rgb", 5, 6, 5), 4, 0},
    {36208, RGBA32, 10, 0},
    {36209, RGB32, 10, 0},
    {36214, RGBA16, 6, 0},
    {36215, RGB16, 6, 0},
    {36220, RGBA8, 2, 0},
    {36221, RGB8, 2, 0},
    {36226, RGBA32, 11, 0},
    {36227, RGB32, 11, 0},
    {36232, RGBA16, 7, 0},
    {36233, RGB16, 7, 0},
    {36238, RGBA8, 3, 0},
    {36239, RGB8, 3, 0},
    {36756, R8, 1, 0},
    {36757, RG8, 1, 0},
    {36758, RGB8, 1, 0},
    {36759, RGBA8, 1, 0},
    {36760, R16, 5, 0},
    {36761, RG16, 5, 0},
    {36762, RGB16, 5, 0},
    {36763, RGBA16, 5, 0},
    {36884, A8, 1, 0},
    {36885, L8, 1, 0},
    {36886, LA8, 1, 0},
    // 16-bit signed normalised: the 16-bit signed type, as the forward map writes it.
    {36888, A16, 5, 0},
    {36889, L16, 5, 0},
    {36975, letters("rgba", 10, 10, 10, 2), 10, 0},
};

// Unsized internal formats whose meaning depends on the type given with them.
struct TypedRow
{
    uint32_t internalFormat;
    uint32_t type;
    uint64_t pixelFormat;
    uint32_t channelType;
};

// Combinations that kUnsizedLayouts and componentType cannot resolve, because the type is packed
// or floating point or because the internal format has no layout there. All are reported as linear
// RGB.
constexpr TypedRow kTypedRows[] = {
    {RGB, 32818, letters("rgb", 3, 3, 2), 0},
    {RGB, 33635, letters("rgb", 5, 6, 5), 4},
    {RGB, 35899, letters("bgr", 10, 11, 11), 13},
    {RGBA, HALF, RGBA16, 12},
    {RGBA, HALF_OES, RGBA16, 12},
    {RGBA, 32819, letters("rgba", 4, 4, 4, 4), 4},
    {RGBA, 32820, letters("rgba", 5, 5, 5, 1), 4},
    {RGBA, 33640, letters("abgr", 2, 10, 10, 10), 8},
    {DEPTH, USHORT, letters("d", 16), 4},
    {DEPTH, UINT, letters("d", 32), 8},
    {DEPTH, FLOAT, letters("d", 32), 12},
    {STENCIL_INDEX, UBYTE, letters("s", 8), 0},
    {BGRA, UBYTE, letters("bgra", 8, 8, 8, 8), 0},
    {33189, USHORT, letters("d", 16), 4},
    {33189, UINT, letters("dx", 16, 16), 8},
    {RED, FLOAT, R32, 12},
};

// Unsized internal formats whose channel width and type follow the component type.
struct UnsizedLayout
{
    uint32_t internalFormat;
    // Channel letters in order, at most four, plus the terminator.
    char letters[5];
    uint32_t colourSpace;
};

constexpr UnsizedLayout kUnsizedLayouts[] = {
    {RED, "r", 0}, {ALPHA, "a", 0}, {LUMINANCE, "l", 0}, {LUM_ALPHA, "la", 0},
    {RG, "rg", 0}, {RGB, "rgb", 0}, {RGBA, "rgba", 0},   {SRGB_ALPHA, "rgba", 1},
};

// Gives channel width and channel type for a plain component type. Integer types count as
// normalised, so UINT gives 32 bits and type 8, not 10. For anything else, FLOAT and HALF
// included, it returns false and leaves both outputs as they were.
bool componentType(uint32_t type, uint8_t& bits, uint32_t& channelType)
{
    switch (type)
    {
    case BYTE:
        bits = 8, channelType = 1;
        return true;
    case UBYTE:
        bits = 8, channelType = 0;
        return true;
    case SHORT:
        bits = 16, channelType = 5;
        return true;
    case USHORT:
        bits = 16, channelType = 4;
        return true;
    case INT:
        bits = 32, channelType = 9;
        return true;
    case UINT:
        bits = 32, channelType = 8;
        return true;
    default:
        return false;
    }
}

// Tells whether internalFormat is one of the unsized ones: the kUnsizedLayouts entries plus three
// that are resolved only through kTypedRows. It is asked only after every lookup has failed.
bool isUnsized(uint32_t internalFormat)
{
    for (const UnsizedLayout& u : kUnsizedLayouts)
        if (u.internalFormat == internalFormat)
            return true;
    return internalFormat == DEPTH || internalFormat == STENCIL_INDEX || internalFormat == BGRA;
}

// Writes the three results together, so a successful lookup leaves no mix of new and old values.
// The raw table numbers are cast without a range check.
void set(PixelType& pf, LumakitVariableType& ct, LumakitColourSpace& cs, uint64_t p, uint32_t t, uint32_t c)
{
    pf = PixelType(p);
    ct = static_cast<LumakitVariableType>(t);
    cs = static_cast<LumakitColourSpace>(c);
}

} // namespace

// Finds the GL numbers for a format. When an uncompressed layout is not found, all five outputs
// are zero. When an enumerated format is not found, internalFormat and baseInternalFormat keep the
// caller's values, while format and type are 0 and typeSize is 1. Callers must therefore test the
// result before using the outputs.
bool getOpenGLFormat(PixelType pixelFormat, LumakitVariableType channelType, LumakitColourSpace colourSpace,
                     uint32_t& internalFormat, uint32_t& baseInternalFormat, uint32_t& format, uint32_t& type,
                     uint32_t& typeSize)
{
    // The YUV colour spaces take the same path as linear RGB.
    const bool srgb = colourSpace == LCS_sRGB;
    if (!pixelFormat.isCompressed())
    {
        for (const LetterRow& r : kLetterRows)
        {
            // The whole 64-bit value is compared, so letters, their order and their widths must
            // all agree: bgra 8-8-8-8 does not match the rgba row.
            if (r.pixelFormat != pixelFormat.PixelTypeID || r.channelType != channelType)
                continue;
            // A layout with no sRGB number falls back to its linear one and the lookup still
            // succeeds. RGB8 of type 0 gives 35905 for sRGB and 32849 otherwise.
            internalFormat = srgb && r.srgbInternalFormat ? r.srgbInternalFormat : r.internalFormat;
            baseInternalFormat = format = r.format;
            type = r.type;
            typeSize = r.typeSize;
            return true;
        }
        internalFormat = baseInternalFormat = format = type = typeSize = 0;
        return false;
    }

    const uint32_t f = pixelFormat.getLowBits();
    format = type = 0;
    typeSize = 1;
    // The ASTC numbers follow the order of the enumerators in four runs: 2D from 37808, 3D from
    // 37824, and the sRGB versions 32 higher. LPF_ASTC_6x6 is 31, so index is 4 and the result is
    // 37812, or 37844 for sRGB. Reordering those enumerators would break this. The channel type is
    // ignored.
    if (f >= LPF_ASTC_4x4 && f <= LPF_ASTC_6x6x6)
    {
        const bool is3D = f >= LPF_ASTC_3x3x3;
        const uint32_t index = is3D ? f - LPF_ASTC_3x3x3 : f - LPF_ASTC_4x4;
        internalFormat = (is3D ? (srgb ? 37856 : 37824) : (srgb ? 37840 : 37808)) + index;
        baseInternalFormat = RGBA;
        return true;
    }
    for (const EnumRow& r : kEnumRows)
    {
        if (r.pixelFormat != f)
            continue;
        // The signed form is tested first. It exists for formats 12, 13, 25 and 26, none of which
        // has an sRGB number, so the two choices do not compete.
        if (r.signedInternalFormat && channel_type::isSigned(channelType))
            internalFormat = r.signedInternalFormat;
        else
            internalFormat = srgb && r.srgbInternalFormat ? r.srgbInternalFormat : r.internalFormat;
        baseInternalFormat = r.baseInternalFormat;
        format = r.format;
        type = r.type;
        typeSize = r.typeSize;
        return true;
    }
    return false;
}

// Finds the library's description from internalFormat, consulting type only where internalFormat
// leaves the layout open. The format argument is ignored. On failure pixelFormat and channelType
// are unchanged.
bool getTalvoraFormatOGL(PixelType& pixelFormat, LumakitVariableType& channelType,
                         LumakitColourSpace& colourSpace, uint32_t internalFormat, uint32_t /*format*/,
                         uint32_t type)
{
    for (const CompressedRow& r : kCompressedRows)
        if (r.internalFormat == internalFormat)
        {
            set(pixelFormat, channelType, colourSpace, r.pixelFormat, r.channelType, r.colourSpace);
            return true;
        }
    // Reverses the index arithmetic of getOpenGLFormat: 37812 becomes 27 + 4 = 31, LPF_ASTC_6x6.
    // The 2D runs hold 14 numbers and the 3D runs 10, one for each enumerator, and the channel
    // type is reported as 0.
    if (internalFormat >= 37808 && internalFormat <= 37821)
        return set(pixelFormat, channelType, colourSpace, LPF_ASTC_4x4 + internalFormat - 37808, 0, 0), true;
    if (internalFormat >= 37840 && internalFormat <= 37853)
        return set(pixelFormat, channelType, colourSpace, LPF_ASTC_4x4 + internalFormat - 37840, 0, 1), true;
    if (internalFormat >= 37824 && internalFormat <= 37833)
        return set(pixelFormat, channelType, colourSpace, LPF_ASTC_3x3x3 + internalFormat - 37824, 0, 0),
               true;
    if (internalFormat >= 37856 && internalFormat <= 37865)
        return set(pixelFormat, channelType, colourSpace, LPF_ASTC_3x3x3 + internalFormat - 37856, 0, 1),
               true;

    for (const SizedRow& r : kSizedRows)
        if (r.internalFormat == internalFormat)
        {
            set(pixelFormat, channelType, colourSpace, r.pixelFormat, r.channelType, r.colourSpace);
            return true;
        }
    for (const TypedRow& r : kTypedRows)
        if (r.internalFormat == internalFormat && r.type == type)
        {
            set(pixelFormat, channelType, colourSpace, r.pixelFormat, r.channelType, 0);
            return true;
        }
    uint8_t bits = 0;
    uint32_t ct = 0;
    for (const UnsizedLayout& u : kUnsizedLayouts)
    {
        if (u.internalFormat != internalFormat || !componentType(type, bits, ct))
            continue;
        // Builds the pixel type by hand: letter i goes into byte i and its width into byte 4 + i.
        // RGB with UBYTE gives 0x0008080800626772, which is r, g, b, 0, 8, 8, 8, 0 from the lowest
        // byte up.
        uint64_t p = 0;
        for (int i = 0; i < 4 && u.letters[i]; ++i)
            p |= uint64_t(static_cast<uint8_t>(u.letters[i])) << (8 * i) | uint64_t(bits) << (32 + 8 * i);
        set(pixelFormat, channelType, colourSpace, p, ct, u.colourSpace);
        return true;
    }
    // An unsized format with an unsupported type still sets the colour space to linear; any other
    // unknown format leaves it as the caller had it.
    if (isUnsized(internalFormat))
        colourSpace = LCS_lRGB;
    return false;
}

} // namespace moxtexture
