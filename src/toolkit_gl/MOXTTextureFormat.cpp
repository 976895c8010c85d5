/*
 * Translates the pixel format, channel type and colour space of a v3 header into the three values
 * a GL upload needs. Enumerated compressed formats index a short array; letter formats are found
 * by a linear search through c_rows. The sRGB step then changes the internal format alone. The
 * outputs are zeroed first, so a lookup that finds nothing leaves them at 0.
 */
#include "toolkit_gl/MOXTTexture.h"

#include "texture/FormatCode.h"

using moxtexture::formatcode::letters;

namespace
{
// The first two fields are the search key, the last three the result. The letters alone are not
// enough: R8 gives 0x8229 with channel type 0 but 0x8232 with channel type 2.
struct SFormatRow
{
    uint32_t channelType;
    uint64_t pixelFormat;
    // Equal to format in some rows, such as those for alpha and luminance; such a value names no
    // channel size.
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
};

// Compressed formats are the pixel format values 0 to 5; format and type stay 0.
constexpr uint32_t c_compressed[] = {0x8C01, 0x8C03, 0x8C00, 0x8C02, 0x9137, 0x9138};

constexpr uint32_t c_sRGB8 = 0x8C41;
constexpr uint32_t c_sRGB8Alpha8 = 0x8C43;

constexpr uint64_t R8 = letters("r", 8), RG88 = letters("rg", 8, 8), RGB888 = letters("rgb", 8, 8, 8);
constexpr uint64_t RGBA8888 = letters("rgba", 8, 8, 8, 8);
constexpr uint64_t R16 = letters("r", 16), RG1616 = letters("rg", 16, 16), RGB16 = letters("rgb", 16, 16, 16);
constexpr uint64_t RGBA16 = letters("rgba", 16, 16, 16, 16);
constexpr uint64_t R32 = letters("r", 32), RG3232 = letters("rg", 32, 32), RGB32 = letters("rgb", 32, 32, 32);
constexpr uint64_t RGBA32 = letters("rgba", 32, 32, 32, 32);
constexpr uint64_t ABGR2101010 = letters("abgr", 2, 10, 10, 10);

// GL enumerations by name, for the rows below.
constexpr uint32_t BYTE = 0x1400, UBYTE = 0x1401, SHORT = 0x1402, USHORT = 0x1403, INT = 0x1404,
                   UINT = 0x1405;
constexpr uint32_t FLOAT = 0x1406, HALF = 0x140B;
constexpr uint32_t RED = 0x1903, RG = 0x8227, RGB = 0x1907, RGBA = 0x1908;
constexpr uint32_t ALPHA = 0x1906, LUM = 0x1909, LUMALPHA = 0x190A;
// The GL wants these formats for integer textures; it refuses a plain RED or RGBA upload into an
// integer internal format.
constexpr uint32_t RED_I = 0x8D94, RG_I = 0x8228, RGB_I = 0x8D98, RGBA_I = 0x8D99;

// No key occurs twice, so the order of the rows does not matter. Channel types 5 and 9 have no row
// and give zeros. Half and full floats share channel type 12 and are told apart by the bit widths
// in the letter code.
constexpr SFormatRow c_rows[] = {
    {0, letters("a", 8), ALPHA, ALPHA, UBYTE},
    {0, letters("l", 8), LUM, LUM, UBYTE},
    {0, R8, 0x8229, RED, UBYTE},
    {0, letters("la", 8, 8), LUMALPHA, LUMALPHA, UBYTE},
    {0, RG88, 0x822B, RG, UBYTE},
    {0, letters("rgb", 3, 3, 2), RGB, RGB, 0x8032},
    {0, RGB888, 0x8051, RGB, UBYTE},
    {0, RGBA8888, 0x8058, RGBA, UBYTE},

    {1, R8, 0x8F94, RED, BYTE},
    {1, RG88, 0x8F95, RG, BYTE},
    {1, RGB888, 0x8F96, RGB, BYTE},
    {1, RGBA8888, 0x8F97, RGBA, BYTE},

    {2, R8, 0x8232, RED_I, UBYTE},
    {2, RG88, 0x8238, RG_I, UBYTE},
    {2, RGB888, 0x8D7D, RGB_I, UBYTE},
    {2, RGBA8888, 0x8D7C, RGBA_I, UBYTE},

    {3, R8, 0x8231, RED_I, BYTE},
    {3, RG88, 0x8237, RG_I, BYTE},
    {3, RGB888, 0x8D8F, RGB_I, BYTE},
    {3, RGBA8888, 0x8D8E, RGBA_I, BYTE},

    {4, letters("rgb", 5, 6, 5), RGB, RGB, 0x8363},
    {4, letters("rgba", 5, 5, 5, 1), 0x8057, RGBA, 0x8034},
    {4, letters("rgba", 4, 4, 4, 4), 0x8056, RGBA, 0x8033},

    {6, R16, 0x8234, RED_I, USHORT},
    {6, RG1616, 0x823A, RG_I, USHORT},
    {6, RGB16, 0x8D77, RGB_I, USHORT},
    {6, RGBA16, 0x8D76, RGBA_I, USHORT},

    {7, R16, 0x8233, RED_I, SHORT},
    {7, RG1616, 0x8239, RG_I, SHORT},
    {7, RGB16, 0x8D89, RGB_I, SHORT},
    {7, RGBA16, 0x8D88, RGBA_I, SHORT},

    {8, ABGR2101010, 0x8059, RGBA, 0x8368},

    {10, R32, 0x8236, RED_I, UINT},
    {10, RG3232, 0x823C, RG_I, UINT},
    {10, RGB32, 0x8D71, RGB_I, UINT},
    {10, RGBA32, 0x8D70, RGBA_I, UINT},
    {10, ABGR2101010, 0x906F, RGBA_I, 0x8368},

    {11, R32, 0x8235, RED_I, INT},
    {11, RG3232, 0x823B, RG_I, INT},
    {11, RGB32, 0x8D83, RGB_I, INT},
    {11, RGBA32, 0x8D82, RGBA_I, INT},

    {12, letters("a", 16), ALPHA, ALPHA, HALF},
    {12, letters("l", 16), LUM, LUM, HALF},
    {12, letters("la", 16, 16), LUMALPHA, LUMALPHA, HALF},
    {12, R16, 0x822D, RED, HALF},
    {12, RG1616, 0x822F, RG, HALF},
    {12, RGB16, 0x881B, RGB, HALF},
    {12, RGBA16, RGBA, RGBA, HALF},
    {12, letters("a", 32), ALPHA, ALPHA, FLOAT},
    {12, letters("l", 32), LUM, LUM, FLOAT},
    {12, letters("la", 32, 32), LUMALPHA, LUMALPHA, FLOAT},
    {12, R32, 0x822E, RED, FLOAT},
    {12, RG3232, 0x8230, RG, FLOAT},
    {12, RGB32, 0x8815, RGB, FLOAT},
    {12, RGBA32, 0x8814, RGBA, FLOAT},

    {13, letters("rgb", 11, 11, 10), 0x8C3A, RGB, 0x8C3B},
};
} // namespace

void MOXTGetOGLTextureFormat(const moxtexture::MOXTextureHeaderV3& header, uint32_t& internalFormat,
                             uint32_t& format, uint32_t& type)
{
    internalFormat = format = type = 0;
    const uint64_t pixelFormat = header.u64PixelFormat;
    if ((pixelFormat >> 32) == 0)
    {
        // Channel type and colour space play no part here. Value 2 gives 0x8C00 with format and
        // type 0; value 6 is past the array and leaves zeros.
        if (pixelFormat < sizeof c_compressed / sizeof c_compressed[0])
            internalFormat = c_compressed[pixelFormat];
        return;
    }
    for (const SFormatRow& row : c_rows)
    {
        if (row.channelType != header.u32ChannelType || row.pixelFormat != pixelFormat)
            continue;
        internalFormat = row.internalFormat;
        format = row.format;
        type = row.type;
        // Just two layouts have an sRGB counterpart here; others keep their linear internal
        // format. RGBA8888 with channel type 0 and colour space 1 gives 0x8C43, while format and
        // type stay RGBA and UBYTE because the bytes are laid out the same.
        if (header.u32ColourSpace == 1 && row.channelType == 0)
        {
            if (pixelFormat == RGB888)
                internalFormat = c_sRGB8;
            else if (pixelFormat == RGBA8888)
                internalFormat = c_sRGB8Alpha8;
        }
        return;
    }
}
