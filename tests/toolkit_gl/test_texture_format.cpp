/*
 * Checks the mapping from a texture header's pixel format, channel type and colour space to the
 * three GL values used for an upload: internal format, format and type. The work is table-driven:
 * a helper packs letters and bit counts into a 64-bit pixel format, each table row pairs header
 * fields with expected GL values, and one parameterised test body runs once per row. Rows
 * expecting three zeros pin down combinations that have no GL equivalent, so adding a format means
 * adding a row, not a test.
 */
#include "toolkit_gl/MOXTTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
// A letter pixel format: letters in the low bytes, their bit counts in the high bytes.
uint64_t Fmt(const std::string& letters, uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0)
{
    // Omitted counts stay zero, so "a" with 8 sets one count byte. There are four slots, so
    // letters must hold at most four characters or the loop reads past this array.
    const uint8_t bits[4] = {b0, b1, b2, b3};
    uint64_t v = 0;
    // Letter i lands at bit 8 * i and its count at bit 32 + 8 * i. For "rgb" with 5, 6, 5 the
    // letters give 0x00626772 and the counts 0x00050605, so the result is 0x0005060500626772. The
    // widening to 64 bits comes before the shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    for (size_t i = 0; i < letters.size(); ++i)
        v |= uint64_t(uint8_t(letters[i])) << (8 * i) | uint64_t(bits[i]) << (32 + 8 * i);
    return v;
}

struct FormatCase
{
    // Also becomes the last part of the test's name, so it must be unique in the table and use
    // just letters, digits and underscores, as GoogleTest requires.
    const char* name;
    uint64_t pixelFormat;
    uint32_t channelType;
    uint32_t colourSpace;
    uint32_t internalFormat, format, type;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FormatCase. Without it, a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const FormatCase& c)
{
    return os << c.name;
}

class OGLTextureFormat : public testing::TestWithParam<FormatCase>
{
};
} // namespace

TEST_P(OGLTextureFormat, MapsHeaderToGLEnumerations)
{
    const FormatCase& c = GetParam();
    moxtexture::MOXTextureHeaderV3 header;
    header.u64PixelFormat = c.pixelFormat;
    header.u32ChannelType = c.channelType;
    header.u32ColourSpace = c.colourSpace;
    // The outputs start at a value that no row expects. A row of zeros therefore passes only if
    // the function writes zeros itself; leaving the outputs untouched for an unsupported format
    // would fail.
    uint32_t internalFormat = 0xDEAD, format = 0xDEAD, type = 0xDEAD;
    MOXTGetOGLTextureFormat(header, internalFormat, format, type);
    EXPECT_EQ(internalFormat, c.internalFormat);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(type, c.type);
}

// Compressed rows use small numbers whose upper 32 bits are zero, while letter formats carry their
// bit counts there. A row must match letters, counts and channel type together: rgb 5, 6, 5 maps
// with type 4 but gives zeros with type 0. Colour space 1 changes the internal format just where
// an sRGB row exists, so rgba8888 goes from 0x8058 to 0x8C43 while la88 keeps 0x190A.
INSTANTIATE_TEST_SUITE_P(
    Table, OGLTextureFormat,
    testing::Values(
        // Compressed formats: internal format only, whatever the channel type and colour space.
        FormatCase{"ruvev_2bpp_rgb", 0, 0, 0, 0x8C01, 0, 0},
        FormatCase{"ruvev_2bpp_rgba", 1, 7, 1, 0x8C03, 0, 0},
        FormatCase{"ruvev_4bpp_rgb", 2, 0, 0, 0x8C00, 0, 0},
        FormatCase{"ruvev_4bpp_rgba", 3, 0, 0, 0x8C02, 0, 0},
        FormatCase{"ruvev2_2bpp", 4, 0, 0, 0x9137, 0, 0}, FormatCase{"ruvev2_4bpp", 5, 0, 0, 0x9138, 0, 0},
        FormatCase{"unknown_compressed_6", 6, 0, 0, 0, 0, 0},
        FormatCase{"unknown_compressed_dxt", 7, 0, 0, 0, 0, 0},
        // Unsigned normalised bytes, with the two sRGB rows.
        FormatCase{"a8", Fmt("a", 8), 0, 0, 0x1906, 0x1906, 0x1401},
        FormatCase{"l8", Fmt("l", 8), 0, 0, 0x1909, 0x1909, 0x1401},
        FormatCase{"r8", Fmt("r", 8), 0, 0, 0x8229, 0x1903, 0x1401},
        FormatCase{"la88", Fmt("la", 8, 8), 0, 0, 0x190A, 0x190A, 0x1401},
        FormatCase{"rg88", Fmt("rg", 8, 8), 0, 0, 0x822B, 0x8227, 0x1401},
        FormatCase{"rgb332", Fmt("rgb", 3, 3, 2), 0, 0, 0x1907, 0x1907, 0x8032},
        FormatCase{"rgb888", Fmt("rgb", 8, 8, 8), 0, 0, 0x8051, 0x1907, 0x1401},
        FormatCase{"rgb888_srgb", Fmt("rgb", 8, 8, 8), 0, 1, 0x8C41, 0x1907, 0x1401},
        FormatCase{"rgba8888", Fmt("rgba", 8, 8, 8, 8), 0, 0, 0x8058, 0x1908, 0x1401},
        FormatCase{"rgba8888_srgb", Fmt("rgba", 8, 8, 8, 8), 0, 1, 0x8C43, 0x1908, 0x1401},
        FormatCase{"rgba8888_bt709_is_not_srgb", Fmt("rgba", 8, 8, 8, 8), 0, 3, 0x8058, 0x1908, 0x1401},
        FormatCase{"la88_srgb_has_no_srgb_row", Fmt("la", 8, 8), 0, 1, 0x190A, 0x190A, 0x1401},
        // Signed normalised and integer bytes: the colour space plays no part.
        FormatCase{"r8_snorm", Fmt("r", 8), 1, 0, 0x8F94, 0x1903, 0x1400},
        FormatCase{"rgba8888_snorm_srgb", Fmt("rgba", 8, 8, 8, 8), 1, 1, 0x8F97, 0x1908, 0x1400},
        FormatCase{"rg88_ui", Fmt("rg", 8, 8), 2, 0, 0x8238, 0x8228, 0x1401},
        FormatCase{"rgba8888_ui_srgb", Fmt("rgba", 8, 8, 8, 8), 2, 1, 0x8D7C, 0x8D99, 0x1401},
        FormatCase{"rgb888_i", Fmt("rgb", 8, 8, 8), 3, 0, 0x8D8F, 0x8D98, 0x1400},
        // Packed 16-bit formats.
        FormatCase{"rgb565", Fmt("rgb", 5, 6, 5), 4, 0, 0x1907, 0x1907, 0x8363},
        FormatCase{"rgba5551", Fmt("rgba", 5, 5, 5, 1), 4, 0, 0x8057, 0x1908, 0x8034},
        FormatCase{"rgba4444", Fmt("rgba", 4, 4, 4, 4), 4, 0, 0x8056, 0x1908, 0x8033},
        FormatCase{"rgb565_wrong_type", Fmt("rgb", 5, 6, 5), 0, 0, 0, 0, 0},
        // 16- and 32-bit integers.
        FormatCase{"r16_ui", Fmt("r", 16), 6, 0, 0x8234, 0x8D94, 0x1403},
        FormatCase{"rgba16_i", Fmt("rgba", 16, 16, 16, 16), 7, 0, 0x8D88, 0x8D99, 0x1402},
        FormatCase{"rgb32_ui", Fmt("rgb", 32, 32, 32), 10, 0, 0x8D71, 0x8D98, 0x1405},
        FormatCase{"rg32_i", Fmt("rg", 32, 32), 11, 0, 0x823B, 0x8228, 0x1404},
        // 10-bit formats differ between normalised and integer.
        FormatCase{"abgr2101010_unorm", Fmt("abgr", 2, 10, 10, 10), 8, 0, 0x8059, 0x1908, 0x8368},
        FormatCase{"abgr2101010_ui", Fmt("abgr", 2, 10, 10, 10), 10, 0, 0x906F, 0x8D99, 0x8368},
        FormatCase{"rgba1010102_is_not_abgr", Fmt("rgba", 10, 10, 10, 2), 8, 0, 0, 0, 0},
        // Floats: half and full, with the unsized RGBA of the half-float rgba row.
        FormatCase{"l16_half", Fmt("l", 16), 12, 0, 0x1909, 0x1909, 0x140B},
        FormatCase{"rgba16_half", Fmt("rgba", 16, 16, 16, 16), 12, 0, 0x1908, 0x1908, 0x140B},
        FormatCase{"rgb16_half", Fmt("rgb", 16, 16, 16), 12, 0, 0x881B, 0x1907, 0x140B},
        FormatCase{"la32_float", Fmt("la", 32, 32), 12, 0, 0x190A, 0x190A, 0x1406},
        FormatCase{"r32_float", Fmt("r", 32), 12, 0, 0x822E, 0x1903, 0x1406},
        FormatCase{"rgba32_float", Fmt("rgba", 32, 32, 32, 32), 12, 0, 0x8814, 0x1908, 0x1406},
        FormatCase{"rgb111110_ufloat", Fmt("rgb", 11, 11, 10), 13, 0, 0x8C3A, 0x1907, 0x8C3B},
        // Channel types without rows, and formats in the wrong letter order.
        FormatCase{"rgba8888_snorm_short_type", Fmt("rgba", 8, 8, 8, 8), 5, 0, 0, 0, 0},
        FormatCase{"r32_snorm_int", Fmt("r", 32), 9, 0, 0, 0, 0},
        FormatCase{"bgra8888", Fmt("bgra", 8, 8, 8, 8), 0, 0, 0, 0, 0},
        FormatCase{"channel_type_out_of_range", Fmt("rgba", 8, 8, 8, 8), 14, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });
