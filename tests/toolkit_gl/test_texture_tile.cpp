/*
 * Builds small texture files in memory, repeats them with MOXTTextureTile and compares the result
 * byte by byte with values worked out from the source. Bytes from MoxFileBuilder go through Tile,
 * which aligns them and makes the call, into a Tiled, which frees the buffer and gives access to
 * its header and data. The accepted inputs cover plain pixels, MIP levels and RUVEV block order;
 * the refused ones must leave the pointer null.
 */
#include "codecs/RUVEVBlockOrder.h"
#include "support/MoxFileBuilder.h"
#include "toolkit_gl/MOXTTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using moxtest::kRGBA8;
using moxtest::MoxFileBuilder;
using moxtexture::MOXTextureHeaderV3;

namespace
{
// Owns what MOXTTextureTile returns.
struct Tiled
{
    // Starts null so that a refused call can be recognised, and so that the destructor's delete[]
    // then does nothing.
    MOXTextureHeaderV3* texture = nullptr;
    ~Tiled() { delete[] reinterpret_cast<uint8_t*>(texture); }
    MOXTextureHeaderV3 Header() const
    {
        // Copies just the 52 header bytes. As 52 is not a multiple of 8, a struct with a 64-bit
        // member may be larger than that, and sizeof(h) could then take in pixel data.
        MOXTextureHeaderV3 h;
        std::memcpy(static_cast<void*>(&h), texture, 52);
        return h;
    }
    // Correct only while the output carries no metadata between header and data, which the first
    // test checks.
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(texture) + 52; }
};

// The result goes through a reference so that one Tiled owns the buffer; a copy would delete it a
// second time.
void Tile(Tiled& out, const std::vector<uint8_t>& in, int repeat)
{
    // The input as an aligned header record followed by its bytes.
    std::vector<uint64_t> aligned((in.size() + 7) / 8 + 1);
    // The storage is rounded up to whole 8-byte words plus one spare, but the call is given the
    // true byte count. For the 40-byte truncated header that means 6 words of storage and a stated
    // size of 40.
    std::memcpy(aligned.data(), in.data(), in.size());
    MOXTTextureTile(&out.texture, reinterpret_cast<const MOXTextureHeaderV3*>(aligned.data()), in.size(),
                    repeat);
}

// Rows are tightly packed, so width must be that of the level passed in, not of the top level.
uint32_t Pixel(const uint8_t* level, uint32_t width, uint32_t x, uint32_t y)
{
    uint32_t v;
    std::memcpy(&v, level + (y * width + x) * 4, 4);
    return v;
}
} // namespace

TEST(TextureTile, RepeatsEachLevelTheInputHolds)
{
    // 2 x 2 rgba8 with a 1 x 1 second level, 4 bytes of metadata in front of the data.
    MoxFileBuilder b;
    // The final 16 is the metadata size and covers the block's own fields as well as its 4 payload
    // bytes.
    b.v3Header(kRGBA8, 2, 2, 1, 1, 1, 2, 16).block(0x03584F4D, 1, {9, 9, 9, 9});
    // The first four words are level 0 in row order, the fifth is the single pixel of level 1.
    for (uint32_t p : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u, 0x55555555u})
        b.u32(p);
    Tiled out;
    Tile(out, b.data(), 3);
    ASSERT_NE(out.texture, nullptr);
    const MOXTextureHeaderV3 h = out.Header();
    EXPECT_EQ(h.u32Width, 6u);
    EXPECT_EQ(h.u32Height, 6u);
    EXPECT_EQ(h.u32MIPMapCount, 2u); // both input levels; a third would have no source
    EXPECT_EQ(h.u32MetaDataSize, 0u);
    EXPECT_EQ(h.u64PixelFormat, kRGBA8);
    const uint8_t* level0 = out.Data();
    // The source pixel is found by wrapping each coordinate at 2. At (3, 4) that is column 1, row
    // 0: 1 + 1 + 0 = 2, so 0x22222222.
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            ASSERT_EQ(Pixel(level0, 6, x, y), 0x11111111u * (1 + x % 2 + 2 * (y % 2))) << x << "," << y;
    // Level 1 follows directly after the 144 bytes of level 0. It is 3 x 3: the 1 x 1 source level
    // repeated three times, which is also half of 6.
    const uint8_t* level1 = level0 + 6 * 6 * 4;
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(Pixel(level1, 3, i % 3, i / 3), 0x55555555u);
}

// An 8 x 8 result has room for a longer chain, but the level count must stay at what the source
// can fill.
TEST(TextureTile, SingleLevelInputGivesSingleLevelOutput)
{
    MoxFileBuilder b;
    b.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 0).u32(0xA1B2C3D4);
    Tiled out;
    Tile(out, b.data(), 8);
    ASSERT_NE(out.texture, nullptr);
    EXPECT_EQ(out.Header().u32MIPMapCount, 1u);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(Pixel(out.Data(), 8, i % 8, i / 8), 0xA1B2C3D4u);
}

TEST(TextureTile, RuvevBlocksAreRepeatedWhole)
{
    // 4 bpp RUVEV, 8 x 8: one 32-byte unit of the format's minimum size.
    MoxFileBuilder b;
    b.v3Header(2, 8, 8, 1, 1, 1, 1, 0).pattern(32, 1);
    Tiled out;
    Tile(out, b.data(), 2);
    ASSERT_NE(out.texture, nullptr);
    EXPECT_EQ(out.Header().u32Width, 16u);
    // The 16 x 16 result has 128 bytes. In block order each quadrant of a square grid is
    // contiguous, so the four copies lie one after another as whole 32-byte units.
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(std::memcmp(out.Data() + unit * 32, b.data().data() + 52, 32), 0) << unit;
}

TEST(TextureTile, RuvevBlocksOfANonSquareGridKeepTheDecodersOrder)
{
    // Each block's eight bytes hold its own number in the source's block order.
    const struct
    {
        uint64_t format;
        uint32_t width, height, blockWidth;
    } cases[] = {
        {2, 16, 8, 4}, // 4 bpp: 4 x 2 blocks
        {3, 32, 8, 4}, // 4 bpp: 8 x 2 blocks
        {0, 32, 8, 8}, // 2 bpp: 4 x 2 blocks of 8 x 4 pixels
        {2, 8, 16, 4}, // 4 bpp: 2 x 4 blocks
    };
    for (const auto& c : cases)
    {
        // The assertions below print only the block position, so the trace adds which case failed.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                     std::to_string(c.format));
        // Blocks are 4 pixels high at both bit rates; only their width differs.
        const uint32_t fromX = c.width / c.blockWidth, fromY = c.height / 4;
        std::vector<uint8_t> bytes = MoxFileBuilder()
                                         .v3Header(c.format, c.width, c.height, 1, 1, 1, 1, 0)
                                         .pattern(fromX * fromY * 8, 0)
                                         .data();
        // The largest grid here has 16 blocks, so each number fits in one byte.
        for (uint32_t i = 0; i < fromX * fromY; ++i)
            std::memset(bytes.data() + 52 + i * 8, int(i), 8);
        Tiled out;
        Tile(out, bytes, 2);
        ASSERT_NE(out.texture, nullptr);
        // The result is taken to be square, with a side of twice the source width. 16 x 8 becomes
        // 32 x 32, so its rows appear four times, while 8 x 16 becomes 16 x 16 and its rows appear
        // once.
        const uint32_t size = 2 * c.width;
        ASSERT_EQ(out.Header().u32Width, size);
        const uint32_t toX = size / c.blockWidth, toY = size / 4;
        for (uint32_t y = 0; y < toY; ++y)
            for (uint32_t x = 0; x < toX; ++x)
            {
                // The same position is turned into an index twice: once in the output grid to find
                // the block, once in the source grid to find the number it must hold. In the 16 x
                // 8 case output block (5, 3) must equal source block (1, 1).
                const uint8_t* block = out.Data() + moxtexture::ruvevMortonIndex(x, y, toX, toY) * 8;
                const uint32_t expected = moxtexture::ruvevMortonIndex(x % fromX, y % fromY, fromX, fromY);
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(block[k], expected) << x << "," << y;
            }
    }
}

TEST(TextureTile, RefusedInputsGiveNoTexture)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int repeat;
    };
    // A valid 68-byte file. The cases that reuse it are therefore refused for their repeat count
    // alone.
    const std::vector<uint8_t> good =
        MoxFileBuilder().v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 0).data();
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    // The last case gives a side of 2 x 0x40000000 = 2^31 pixels, hence 2^31 x 2^31 x 4 = 2^64
    // bytes. The cube map and the array carry all their data, 6 x 16 and 2 x 16 bytes, so their
    // layout is the reason for refusal and not a short buffer.
    const Case cases[] = {
        {"truncated data", truncated, 2},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 40), 2},
        {"zero repeat", good, 0},
        {"negative repeat", good, -3},
        {"cube map", MoxFileBuilder().v3Header(kRGBA8, 2, 2, 1, 1, 6, 1, 0).pattern(96, 0).data(), 2},
        {"array", MoxFileBuilder().v3Header(kRGBA8, 2, 2, 1, 2, 1, 1, 0).pattern(32, 0).data(), 2},
        {"metadata past the end",
         MoxFileBuilder().v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 64).pattern(16, 0).data(), 2},
        {"not version 3", MoxFileBuilder().v2Header(2, 2, 0, 18, 1).pattern(16, 0).data(), 2},
        {"output beyond 32 bits", good, 0x40000000},
    };
    for (const Case& c : cases)
    {
        Tiled out;
        Tile(out, c.bytes, c.repeat);
        EXPECT_EQ(out.texture, nullptr) << c.name;
    }
}
