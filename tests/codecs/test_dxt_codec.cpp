/*
 * Pins down the DXT encoder and decoder bit by bit, on single 4 x 4 blocks and on whole surfaces.
 * Block tests pack 16 pixels, encode them, take the endpoints and indices apart, and often decode
 * the result again or compare a palette with values worked out by hand. Surface tests go through
 * DXTCompress and DXTDecompress, where a null output asks for the byte count and a second call
 * does the work; they check padding, sizes, guard bytes and refusals. The small helpers at the top
 * keep no state, so the tests can run in any order.
 */
#include "codecs/DXTChannelBlock.h"
#include "codecs/DXTCodec.h"
#include "codecs/DXTColourBlock.h"
#include "support/GeneratedImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace moxtexture;

namespace
{

using Block16 = std::array<uint32_t, 16>;

// Red sits in the low byte, so on a little-endian machine the value lies in memory as r, g, b, a.
// For example, rgba(200, 100, 50) is 0xFF3264C8.
uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Truncates to 5, 6 and 5 bits without rounding, as the tests expect of the encoder: (200, 100,
// 50) becomes 25, 25, 6, packed as 0xCB26. Repeating the high bits on decoding gives 206, 101, 49,
// which is why the round trips below expect those values.
uint16_t to565(unsigned r, unsigned g, unsigned b)
{
    return uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

struct ColourBlock
{
    uint16_t c0, c1;
    uint32_t indices;
    // Pixel 0 owns the lowest two bits and pixel 15 the highest, row by row.
    unsigned index(int i) const { return indices >> (2 * i) & 3; }
};

// Encodes one block and puts the fields together from single bytes, low byte first, so the reading
// does not depend on the byte order of the host. blockBytes is the inverse.
ColourBlock encodeColour(const Block16& pixels, bool transparency)
{
    uint8_t bytes[8];
    CompressColourData(pixels.data(), reinterpret_cast<unsigned int*>(bytes), 4, transparency);
    ColourBlock b;
    b.c0 = uint16_t(bytes[0] | bytes[1] << 8);
    b.c1 = uint16_t(bytes[2] | bytes[3] << 8);
    b.indices =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    return b;
}

// Asks for the size first, then decodes into a buffer of exactly that size and expects the same
// count back. The 0xAB fill makes bytes the decoder leaves alone show up in the callers'
// comparisons.
std::vector<uint8_t> decodeBlock(const uint8_t* block, LumakitPixelFormat format, bool signedData = false)
{
    const unsigned size = DXTDecompress(block, nullptr, 4, 4, format, signedData);
    std::vector<uint8_t> out(size, 0xAB);
    EXPECT_EQ(DXTDecompress(block, out.data(), 4, 4, format, signedData), size);
    return out;
}

std::vector<uint8_t> blockBytes(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {uint8_t(c0),
            uint8_t(c0 >> 8),
            uint8_t(c1),
            uint8_t(c1 >> 8),
            uint8_t(indices),
            uint8_t(indices >> 8),
            uint8_t(indices >> 16),
            uint8_t(indices >> 24)};
}

} // namespace

// --- The codec's fixed points: one case each, as a user of the format sees them.

TEST(DxtColourBlock, OneOpaqueColourUsesColourZeroAndDecodesExpanded)
{
    Block16 pixels;
    pixels.fill(rgba(200, 100, 50));
    const ColourBlock b = encodeColour(pixels, true);
    EXPECT_EQ(b.c0, to565(200, 100, 50));
    // A zero colour 1 keeps colour 0 the greater, which means four-colour order, and with all
    // indices 0 the second endpoint never reaches a pixel. Transparency is allowed here, but no
    // pixel needs it.
    EXPECT_EQ(b.c1, 0);
    EXPECT_EQ(b.indices, 0u);

    const std::vector<uint8_t> bytes = blockBytes(b.c0, b.c1, b.indices);
    const std::vector<uint8_t> out = decodeBlock(bytes.data(), LPF_BC1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4 * i, out.begin() + 4 * i + 4),
                  (std::vector<uint8_t>{206, 101, 49, 255}))
            << "pixel " << i;
}

TEST(DxtColourBlock, OneColourWithATransparentPixelUsesThreeColourOrder)
{
    Block16 pixels;
    pixels.fill(rgba(200, 100, 50));
    pixels[0] = rgba(200, 100, 50, 0);
    const ColourBlock b = encodeColour(pixels, true);
    // BC1 has a transparent entry, index 3, only when colour 0 is not greater than colour 1. The
    // zero therefore moves to the first endpoint and the real colour to the second, so opaque
    // pixels take index 1.
    EXPECT_EQ(b.c0, 0);
    EXPECT_EQ(b.c1, to565(200, 100, 50));
    EXPECT_EQ(b.index(0), 3u);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(b.index(i), 1u) << "pixel " << i;

    const std::vector<uint8_t> bytes = blockBytes(b.c0, b.c1, b.indices);
    const std::vector<uint8_t> out = decodeBlock(bytes.data(), LPF_BC1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8),
              (std::vector<uint8_t>{206, 101, 49, 255}));
}

TEST(DxtColourBlock, TransparentPixelsKeepIndexThreeWhenTheEndpointsQuantiseAlike)
{
    // Three distinct RGB565 values (one pixel with green 4, one with blue 8), but
    // the spread lies along red inside one 565 cell (9 and 14), so both ends of
    // the principal axis truncate to the same value.
    Block16 pixels;
    for (int i = 0; i < 16; ++i)
        pixels[i] = rgba(i % 2 ? 14 : 9, i == 3 ? 4 : 3, i == 6 ? 8 : 7, i < 5 ? 0 : 255);
    const ColourBlock b = encodeColour(pixels, true);
    // Equal endpoints still select the three-colour order, so index 3 stays transparent and the
    // opaque pixels can share index 0. Red 9 and 14 both truncate to 1, giving 0x0800 for both
    // ends.
    ASSERT_EQ(b.c0, b.c1);
    EXPECT_EQ(b.c0, to565(9, 3, 7));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b.index(i), i < 5 ? 3u : 0u) << "pixel " << i;
}

TEST(DxtColourBlock, DecodePaletteUsesFortyTwoTwentyTwoWeightsAndFormatRules)
{
    struct Case
    {
        const char* what;
        LumakitPixelFormat format;
        uint16_t c0, c1;
        std::array<uint32_t, 4> palette;
    };
    // The mixes are (42 * a + 22 * b) / 64, rounded down: 255 * 42 / 64 gives 167 and 255 * 22 /
    // 64 gives 87. The three-colour midpoint is 255 / 2 = 127. 0x1234 splits into 2, 17, 20 and
    // expands to 16, 69, 165. BC2 and BC3 keep four colours in either order, and their entries
    // carry alpha 0 because alpha has its own half of the block.
    const Case cases[] = {
        {"white over black, BC1",
         LPF_BC1,
         0xFFFF,
         0x0000,
         {rgba(255, 255, 255), rgba(0, 0, 0), rgba(167, 167, 167), rgba(87, 87, 87)}},
        {"three colours, BC1",
         LPF_BC1,
         0x0000,
         0xFFFF,
         {rgba(0, 0, 0), rgba(255, 255, 255), rgba(127, 127, 127), 0u}},
        {"equal colours, BC1",
         LPF_BC1,
         0x1234,
         0x1234,
         {rgba(16, 69, 165), rgba(16, 69, 165), rgba(16, 69, 165), 0u}},
        {"colour 0 below colour 1, BC3: still four",
         LPF_BC3,
         0x0000,
         0xFFFF,
         {rgba(0, 0, 0, 0), rgba(255, 255, 255, 0), rgba(87, 87, 87, 0), rgba(167, 167, 167, 0)}},
        {"colour 0 below colour 1, BC2: still four",
         LPF_DXT2,
         0x0000,
         0xFFFF,
         {rgba(0, 0, 0, 0), rgba(255, 255, 255, 0), rgba(87, 87, 87, 0), rgba(167, 167, 167, 0)}},
    };
    for (const Case& c : cases)
    {
        unsigned int palette[4];
        DecompressColours(uint32_t(c.c0) | uint32_t(c.c1) << 16, palette, c.format);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(palette[k], c.palette[k]) << c.what << ", entry " << k;
    }
}

TEST(DxtColourBlock, FormatTenDecodesFourColoursWhenColourZeroIsNotGreater)
{
    // BC3 block: alpha endpoints 255, 255; colour 0 = black < colour 1 = white;
    // index 3 on every pixel must be the two-thirds mix, not transparent black.
    std::vector<uint8_t> block = {255, 255, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> colour = blockBytes(0x0000, 0xFFFF, 0xFFFFFFFF);
    // The alpha half comes first in the 16 bytes and the colour half second. All alpha indices are
    // 0, so each pixel takes the first endpoint, 255.
    block.insert(block.end(), colour.begin(), colour.end());
    const std::vector<uint8_t> out = decodeBlock(block.data(), LPF_DXT4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4 * i, out.begin() + 4 * i + 4),
                  (std::vector<uint8_t>{167, 167, 167, 255}));
}

TEST(DxtChannelBlock, PaletteOfBothOrdersUnsignedAndSigned)
{
    struct Case
    {
        const char* what;
        uint8_t a0, a1;
        bool signedData;
        std::array<int, 8> palette;
    };
    // With the first endpoint greater, six values are interpolated in sevenths: (6 * 255 + 0) / 7
    // gives 218. Otherwise four are interpolated in fifths, 255 / 5 = 51, and entries 6 and 7 are
    // the fixed ends of the range. Signed division drops the fraction towards zero, so 635 / 7
    // gives 90 and -381 / 5 gives -76. The byte 200 read as signed is -56.
    const Case cases[] = {
        {"eight values", 255, 0, false, {255, 0, 218, 182, 145, 109, 72, 36}},
        {"six values", 0, 255, false, {0, 255, 51, 102, 153, 204, 0, 255}},
        {"equal, signed: fixed entries", 200, 200, true, {-56, -56, -56, -56, -56, -56, -128, 127}},
        {"equal, unsigned", 200, 200, false, {200, 200, 200, 200, 200, 200, 0, 255}},
        // Two's-complement endpoints: 0x7F above 0x81 (127 > -127) is the eight-value
        // order and interpolates through zero.
        {"signed eight values", 0x7F, 0x81, true, {127, -127, 90, 54, 18, -18, -54, -90}},
        {"signed six values", 0x81, 0x7F, true, {-127, 127, -76, -25, 25, 76, -128, 127}},
    };
    for (const Case& c : cases)
    {
        int palette[8];
        DecompressInterpolatedChannelData(palette, unsigned(c.a0) | unsigned(c.a1) << 8, 0, c.signedData);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(palette[k], c.palette[k]) << c.what << ", entry " << k;
    }
    // The third argument shifts each entry into its place in a pixel. Endpoints 0 and 255 shifted
    // by 24 put 255 into the top byte, which is negative as an int, hence the unsigned comparison.
    int shifted[8];
    DecompressInterpolatedChannelData(shifted, 0xFF00, 24, false);
    EXPECT_EQ(unsigned(shifted[1]), 0xFF000000u);
}

TEST(DxtChannelBlock, SignedIndexSixAndSevenDecodeToTheFixedBytes)
{
    // a0 = a1 = 200 with every pixel on index 6 or 7.
    uint64_t bits = 200 | 200 << 8;
    // The 3-bit indices start at bit 16, after the two endpoint bytes, and can straddle bytes, so
    // a 64-bit word holds the whole block. Copying it out with memcpy relies on a little-endian
    // host.
    for (int i = 0; i < 16; ++i)
        bits |= uint64_t(i % 2 ? 7 : 6) << (16 + 3 * i);
    uint8_t block[8];
    std::memcpy(block, &bits, 8);
    const std::vector<uint8_t> out = decodeBlock(block, LPF_BC4, true);
    ASSERT_EQ(out.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], i % 2 ? 0x7F : 0x80) << "pixel " << i;
}

TEST(DxtChannelBlock, EncodesMaxFirstAndQuantisesEvenSteps)
{
    struct Case
    {
        const char* what;
        bool signedData;
        std::array<uint8_t, 16> values;
        uint8_t byte0, byte1;
        std::array<unsigned, 16> indices;
    };
    // Indices count from the maximum down: index 0 is the maximum, 2 to 7 the steps between, and 1
    // the minimum. The ramp 220 to 10 has steps of 30, so 80 lies 4.67 steps down, rounds to 5 and
    // gets index 6; 150 lies 2.33 down and gets index 3. In the signed case 0 is 3.5 steps down,
    // and the tie goes to step 3, index 4.
    const Case cases[] = {
        {"even ramp",
         false,
         {10, 80, 150, 220, 10, 80, 150, 220, 10, 10, 10, 10, 220, 220, 220, 220},
         220,
         10,
         {1, 6, 3, 0, 1, 6, 3, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"one value", false, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, 7, 7, {}},
        // -1 (0xFF) is the smallest signed value here, 1 the largest.
        {"signed",
         true,
         {0xFF, 1, 0, 0xFF, 1, 1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         1,
         0xFF,
         {1, 0, 4, 1, 0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4}},
    };
    for (const Case& c : cases)
    {
        Block16 pixels;
        // The values go into green alone, so picking another channel would encode a constant block
        // and fail.
        for (int i = 0; i < 16; ++i)
            pixels[i] = rgba(0, c.values[i], 0);
        uint8_t block[8];
        StoreInterpolatedChannel(pixels.data(), reinterpret_cast<unsigned int*>(block), 4, LCN_Green,
                                 c.signedData);
        EXPECT_EQ(block[0], c.byte0) << c.what;
        EXPECT_EQ(block[1], c.byte1) << c.what;
        uint64_t bits = 0;
        std::memcpy(&bits, block, 8);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(unsigned(bits >> (16 + 3 * i) & 7), c.indices[i]) << c.what << ", pixel " << i;
    }
}

// --- Surfaces, sizes and formats through the two entries.

TEST(DxtSurface, FiveByFiveEncodesAsEightByEightRepeatingTheLastColumnsAndRows)
{
    // Each pixel of its own grey in BC4, whose red channel survives exactly when a
    // block holds two values only: make every 8 x 8 block two-valued by colouring
    // columns and rows so that repeats are visible through the endpoints.
    codectest::TestImage image = codectest::noise(5, 5, 7);
    std::vector<uint8_t> blocks(DXTCompress(image.rgba.data(), nullptr, 5, 5, LPF_BC4, false));
    ASSERT_EQ(blocks.size(), 32u);
    ASSERT_EQ(DXTCompress(image.rgba.data(), blocks.data(), 5, 5, LPF_BC4, false), 32u);

    // The padded 8 x 8 surface: columns 5-7 repeat 2-4, rows 5-7 repeat 2-4.
    std::vector<uint8_t> padded(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Padding steps back by the three missing columns or rows instead of clamping to the
            // last one, so column 5 reads 2, 6 reads 3 and 7 reads 4.
            const int sx = x < 5 ? x : x - 3, sy = y < 5 ? y : y - 3;
            std::memcpy(&padded[(y * 8 + x) * 4], &image.rgba[(sy * 5 + sx) * 4], 4);
        }
    std::vector<uint8_t> expected(32);
    ASSERT_EQ(DXTCompress(padded.data(), expected.data(), 8, 8, LPF_BC4, false), 32u);
    EXPECT_EQ(blocks, expected);

    // BC4 decodes to one byte a pixel, so 25 bytes are due and the four extra ones guard the end.
    // The decoder must crop the 8 x 8 blocks, not write them whole.
    std::vector<uint8_t> decoded(DXTDecompress(blocks.data(), nullptr, 5, 5, LPF_BC4, false) + 4, 0xCD);
    ASSERT_EQ(DXTDecompress(blocks.data(), decoded.data(), 5, 5, LPF_BC4, false), 25u);
    EXPECT_EQ(decoded[25], 0xCD) << "wrote past 5 x 5 pixels";
    std::vector<uint8_t> full(64);
    ASSERT_EQ(DXTDecompress(blocks.data(), full.data(), 8, 8, LPF_BC4, false), 64u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(decoded[y * 5 + x], full[y * 8 + x]) << x << ", " << y;
}

TEST(DxtSurface, NarrowSurfacesRepeatTheirFirstColumnOrRow)
{
    // Width or height 1 and 2 would take columns or rows from before the surface.
    struct Case
    {
        unsigned width, height;
    };
    const Case cases[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {2, 5}, {3, 1}};
    for (const Case& c : cases)
    {
        const codectest::TestImage image = codectest::noise(c.width, c.height, c.width * 10 + c.height);
        const unsigned W = (c.width + 3) & ~3u, H = (c.height + 3) & ~3u;
        std::vector<uint8_t> padded(size_t(W) * H * 4);
        for (unsigned y = 0; y < H; ++y)
            for (unsigned x = 0; x < W; ++x)
            {
                // Signed arithmetic lets the step back go below zero, where it is held at column
                // 0. Width 1 steps back 3, so columns 1 to 3 all read 0; width 2 steps back 2, so
                // columns 2 and 3 read 0 and 1; width 6 pads with columns 4 and 5.
                const unsigned sx = x < c.width ? x : unsigned(std::max(0, int(x) - int(W - c.width)));
                const unsigned sy = y < c.height ? y : unsigned(std::max(0, int(y) - int(H - c.height)));
                std::memcpy(&padded[(y * W + x) * 4], &image.rgba[(sy * c.width + sx) * 4], 4);
            }
        for (LumakitPixelFormat format : {LPF_BC1, LPF_BC3, LPF_BC5})
        {
            const unsigned size = DXTCompress(image.rgba.data(), nullptr, c.width, c.height, format, false);
            std::vector<uint8_t> got(size), want(size);
            ASSERT_EQ(DXTCompress(image.rgba.data(), got.data(), c.width, c.height, format, false), size);
            ASSERT_EQ(DXTCompress(padded.data(), want.data(), W, H, format, false), size);
            EXPECT_EQ(got, want) << c.width << " x " << c.height << ", format " << format;
        }
    }
}

TEST(DxtSurface, SizesAndSizeQueries)
{
    struct Case
    {
        LumakitPixelFormat format;
        unsigned width, height;
        unsigned encoded, decoded;
    };
    // Sides round up to whole blocks for encoding but not for decoding. A 13 x 7 surface takes 4 x
    // 2 blocks, so 128 bytes at 16 a block and 64 at 8, and decodes to 91 pixels of 4, 1 or 2
    // bytes. An empty side gives 0 both ways.
    const Case cases[] = {
        {LPF_BC1, 5, 5, 32, 100},   {LPF_DXT2, 5, 5, 64, 100},   {LPF_DXT3, 4, 4, 16, 64},
        {LPF_DXT4, 1, 1, 16, 4},    {LPF_DXT5, 13, 7, 128, 364}, {LPF_BC4, 13, 7, 64, 91},
        {LPF_BC5, 13, 7, 128, 182}, {LPF_BC1, 0, 9, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DXTCompress(nullptr, nullptr, c.width, c.height, c.format, false), c.encoded) << c.format;
        EXPECT_EQ(DXTDecompress(nullptr, nullptr, c.width, c.height, c.format, true), c.decoded) << c.format;
        const codectest::TestImage image = codectest::gradient(c.width, c.height);
        // The extra byte detects an overrun by one and keeps the vector non-empty for back() when
        // the size is 0.
        std::vector<uint8_t> blocks(c.encoded + 1, 0xEE);
        EXPECT_EQ(DXTCompress(image.rgba.data(), blocks.data(), c.width, c.height, c.format, false),
                  c.encoded);
        EXPECT_EQ(blocks.back(), 0xEE) << "format " << c.format << " wrote past its size";
        std::vector<uint8_t> pixels(c.decoded + 1, 0xEE);
        EXPECT_EQ(DXTDecompress(blocks.data(), pixels.data(), c.width, c.height, c.format, false), c.decoded);
        EXPECT_EQ(pixels.back(), 0xEE) << "format " << c.format << " wrote past its size";
    }
}

TEST(DxtSurface, UnhandledFormatsAndOversizedSurfacesReturnZeroAndWriteNothing)
{
    const codectest::TestImage image = codectest::gradient(8, 8);
    for (LumakitPixelFormat format : {LPF_BC6H, LPF_BC7, LPF_ETC1, LPF_UYVY})
    {
        std::vector<uint8_t> out(512, 0x5A);
        EXPECT_EQ(DXTCompress(image.rgba.data(), out.data(), 8, 8, format, false), 0u) << format;
        EXPECT_EQ(DXTDecompress(image.rgba.data(), out.data(), 8, 8, format, false), 0u) << format;
        EXPECT_EQ(out, std::vector<uint8_t>(512, 0x5A)) << format;
    }
    // Byte counts past 32 bits are failures, not wrapped sizes.
    EXPECT_EQ(DXTCompress(nullptr, nullptr, 65536, 65536, LPF_BC5, false), 0u);
    // 65536 x 65536 pixels make 2^28 blocks. At 16 bytes each that is 2^32, one too many for 32
    // bits, while at 8 bytes it is 2^31 and still fits.
    EXPECT_EQ(DXTCompress(nullptr, nullptr, 65536, 65536, LPF_BC1, false), 0x80000000u);
    EXPECT_EQ(DXTCompress(nullptr, nullptr, 0xFFFFFFFFu, 4, LPF_BC1, false), 0u);
    EXPECT_EQ(DXTDecompress(nullptr, nullptr, 65536, 65536, LPF_BC1, false), 0u);
    EXPECT_EQ(DXTDecompress(nullptr, nullptr, 65536, 65536, LPF_BC4, false), 0u);
    EXPECT_EQ(DXTDecompress(nullptr, nullptr, 65536, 32768, LPF_BC5, false), 0u);
    // The largest size here that fits: one column fewer than 65536 brings 2^32 bytes down by
    // 65536.
    EXPECT_EQ(DXTDecompress(nullptr, nullptr, 65535, 32768, LPF_BC5, false), 65535u * 32768u * 2u);
    uint8_t one[4] = {1, 2, 3, 4};
    // With real pointers the refusal must come before the first access, since the array holds four
    // bytes and serves as both input and output.
    EXPECT_EQ(DXTDecompress(one, one, 65536, 65536, LPF_BC4, false), 0u);
    EXPECT_EQ(one[0], 1);
}

TEST(DxtColourBlock, BlocksWhoseCovarianceKillsTheGreyAxisStillGetTwoEndpoints)
{
    // Pure red, green and blue: red + green + blue is the same on every pixel, so
    // the covariance maps (1, 1, 1) to zero.
    Block16 pixels;
    for (int i = 0; i < 16; ++i)
        pixels[i] = i % 3 == 0 ? rgba(255, 0, 0) : i % 3 == 1 ? rgba(0, 255, 0) : rgba(0, 0, 255);
    const ColourBlock b = encodeColour(pixels, false);
    // Strictly greater means two distinct endpoints in four-colour order. An axis search that
    // began at (1, 1, 1) and gave up on a zero vector would have no direction to spread them
    // along.
    ASSERT_GT(b.c0, b.c1);
    // The block decodes closer than the best flat colour (the mean) would.
    const std::vector<uint8_t> bytes = blockBytes(b.c0, b.c1, b.indices);
    const std::vector<uint8_t> out = decodeBlock(bytes.data(), LPF_BC1);
    double coded = 0.0, flat = 0.0, mean[3] = {};
    for (int i = 0; i < 16; ++i)
        for (int ch = 0; ch < 3; ++ch)
            mean[ch] += (pixels[i] >> (8 * ch) & 0xFF) / 16.0;
    for (int i = 0; i < 16; ++i)
        for (int ch = 0; ch < 3; ++ch)
        {
            const double v = pixels[i] >> (8 * ch) & 0xFF;
            coded += (out[4 * i + ch] - v) * (out[4 * i + ch] - v);
            flat += (mean[ch] - v) * (mean[ch] - v);
        }
    // Six red, five green and five blue pixels give the flat colour a squared error of about
    // 690,900, so the block must stay below about 552,700.
    EXPECT_LT(coded, 0.8 * flat);
}

TEST(DxtColourBlock, TwoValuesAndPrincipalAxisPickIndicesByNearness)
{
    struct Case
    {
        const char* what;
        Block16 pixels;
        bool transparency;
    };
    Block16 two, ramp, rampAlpha;
    for (int i = 0; i < 16; ++i)
    {
        two[i] = i < 6 ? rgba(255, 255, 255) : rgba(0, 0, 0);
        ramp[i] = rgba(17 * i, 17 * i, 17 * i);
        rampAlpha[i] = rgba(17 * i, 17 * i, 17 * i, i == 15 ? 0 : 255);
    }
    const Case cases[] = {
        {"two values", two, true}, {"ramp", ramp, false}, {"ramp, one transparent", rampAlpha, true}};
    for (const Case& c : cases)
    {
        const ColourBlock b = encodeColour(c.pixels, c.transparency);
        const bool three = c.what == std::string("ramp, one transparent");
        // Allowing transparency is not enough to change the order: the two-value case allows it
        // too, but has no transparent pixel and must keep four colours.
        EXPECT_EQ(b.c0 <= b.c1, three) << c.what;
        unsigned int palette[4];
        DecompressColours(uint32_t(b.c0) | uint32_t(b.c1) << 16, palette, LPF_BC1);
        for (int i = 0; i < 16; ++i)
        {
            if ((c.pixels[i] >> 24) < 128 && c.transparency)
            {
                EXPECT_EQ(b.index(i), 3u) << c.what << ", pixel " << i;
                continue;
            }
            // The chosen entry is the nearest of the usable ones, within rounding.
            auto distance = [&](uint32_t p)
            {
                int d = 0;
                for (int ch = 0; ch < 3; ++ch)
                {
                    const int e = int(p >> (8 * ch) & 0xFF) - int(c.pixels[i] >> (8 * ch) & 0xFF);
                    d += e * e;
                }
                return d;
            };
            int best = distance(palette[0]);
            // In three-colour order entry 3 is transparent black, so it must not count as a
            // candidate for an opaque pixel.
            for (int k = 1; k < (three ? 3 : 4); ++k)
                best = std::min(best, distance(palette[k]));
            // The slack of 1728 is a squared distance, equal to being 24 levels off in all three
            // channels. It leaves room for an index chosen before the endpoints were truncated,
            // but not for a badly mapped one.
            EXPECT_LE(distance(palette[b.index(i)]), best + 3 * 24 * 24) << c.what << ", pixel " << i;
        }
    }
}
