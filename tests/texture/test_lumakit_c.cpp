/*
 * Tests the C entry points that create a raw texture and fill a surface by repeating a small tile,
 * plus the thin platform layer. Creation takes its memory from a callback, so the helpers here
 * count the calls and record the requested size, which shows both the size calculation and whether
 * memory was asked for at all. The caller owns the returned block. Expected header fields are read
 * by byte offset, independently of any struct definition.
 */
#include "texture/LumakitC.h"
#include "texture/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{

// Shared by both callbacks because a plain function pointer carries no state. Tests reset g_calls
// before they count; g_requested keeps the latest size.
uint64_t g_requested = 0;
int g_calls = 0;

// Allocates with new[], so a block obtained through it has to be released with delete[] on a
// uint8_t pointer.
void* allocate(uint64_t bytes)
{
    g_requested = bytes;
    ++g_calls;
    return new uint8_t[bytes];
}

void* refuse(uint64_t bytes)
{
    g_requested = bytes;
    ++g_calls;
    return nullptr;
}

uint32_t field(const void* header, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(header) + offset, 4);
    return v;
}

} // namespace

TEST(LumakitC, CreateRawCountsTheMipChain)
{
    // Each level's size is raised to the minimum, not rounded to a multiple of it: height 5 with
    // minimum 4 stays 5. With a chain, 8 x 2 gives 16 + 4 + 2 + 1 = 23 elements in 4 levels. The
    // 16 x 16 chain has levels down to 1 x 1, but those below the first count as 8 x 8, hence 64
    // four times.
    const struct
    {
        uint32_t w, h, d, minW, minH, minD, bpp;
        bool chain;
        uint64_t elements;
        uint32_t levels;
    } cases[] = {
        {8, 2, 1, 1, 1, 1, 32, true, 23, 4},        {16, 16, 1, 8, 8, 1, 4, true, 256 + 64 * 4, 5},
        {0, 0, 0, 8, 4, 1, 2, true, 32, 1},         {16, 16, 1, 8, 8, 1, 4, false, 256, 1},
        {3, 5, 2, 4, 4, 1, 8, false, 4 * 5 * 2, 1},
    };
    for (const auto& c : cases)
    {
        g_calls = 0;
        void* p = Lumakit_TextureCreateRaw(c.w, c.h, c.d, c.minW, c.minH, c.minD, c.bpp, c.chain, allocate);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(g_calls, 1);
        // 52 header bytes plus the texels: the first case asks for 52 + 23 x 32 / 8 = 144.
        EXPECT_EQ(g_requested, 52 + c.elements * c.bpp / 8);
        EXPECT_EQ(field(p, 0), 0x03584F4Du);
        EXPECT_EQ(field(p, 4), 0u);
        EXPECT_EQ(field(p, 8), 835u);
        EXPECT_EQ(field(p, 12), 0u);
        // The header keeps the sizes as passed in, even 0; the minimum affects only the amount of
        // memory.
        EXPECT_EQ(field(p, 24), c.h);
        EXPECT_EQ(field(p, 28), c.w);
        EXPECT_EQ(field(p, 32), c.d);
        EXPECT_EQ(field(p, 36), 1u);
        EXPECT_EQ(field(p, 40), 1u);
        EXPECT_EQ(field(p, 44), c.levels);
        EXPECT_EQ(field(p, 48), 0u);
        delete[] static_cast<uint8_t*>(p);
    }
}

TEST(LumakitC, CreateRawWritesOnlyTheHeader)
{
    // With 0 bits per pixel the allocation is exactly the 52-byte header:
    // AddressSanitizer catches any write of a padded 56-byte record.
    void* p = Lumakit_TextureCreateRaw(4, 4, 1, 1, 1, 1, 0, false, allocate);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_requested, 52u);
    EXPECT_EQ(field(p, 48), 0u);
    delete[] static_cast<uint8_t*>(p);
}

TEST(LumakitC, CreateRawFailures)
{
    g_calls = 0;
    EXPECT_EQ(Lumakit_TextureCreateRaw(4, 4, 1, 1, 1, 1, 32, true, refuse), nullptr);
    EXPECT_EQ(g_calls, 1);
    // A size that cannot be represented is refused without asking for memory.
    g_calls = 0;
    // Both products exceed 64 bits. The counter is not reset between the two calls, so the final 0
    // covers both.
    EXPECT_EQ(Lumakit_TextureCreateRaw(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1, 32, false, allocate),
              nullptr);
    EXPECT_EQ(Lumakit_TextureCreateRaw(0xFFFFFFFF, 0xFFFFFFFF, 2, 1, 1, 1, 128, false, allocate), nullptr);
    EXPECT_EQ(g_calls, 0);
}

TEST(LumakitC, LoadTiled)
{
    const uint8_t source[4] = {1, 2, 3, 4}; // 2x2
    std::vector<uint8_t> out(16, 0);
    Lumakit_TextureLoadTiled(out.data(), 4, 4, source, 2, 2, 1, false);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 3, 4, 1, 2, 1, 2, 3, 4, 3, 4}));

    // Twiddled with equal power-of-two sizes: an unchanged copy.
    std::vector<uint16_t> square(64);
    std::iota(square.begin(), square.end(), 0);
    std::vector<uint16_t> copy(64, 0);
    Lumakit_TextureLoadTiled(reinterpret_cast<uint8_t*>(copy.data()), 8, 8,
                             reinterpret_cast<const uint8_t*>(square.data()), 8, 8, 2, true);
    EXPECT_EQ(copy, square);

    // Twiddled 2x2 tile into 4x4: Morton index i has x in its odd bits and y in its even bits.
    Lumakit_TextureLoadTiled(out.data(), 4, 4, source, 2, 2, 1, true);
    for (uint32_t i = 0; i < 16; ++i)
    {
        // For i = 6, binary 0110, x is 1 and y is 2. Both are reduced modulo the tile size to 1
        // and 0, which gives source index 2 and the value 3.
        const uint32_t x = ((i >> 1) & 1) | ((i >> 2) & 2), y = (i & 1) | ((i >> 1) & 2);
        const uint32_t from = ((x % 2) << 1) | (y % 2);
        EXPECT_EQ(out[i], source[from]) << i;
    }

    // Nothing happens for an empty destination or an empty source.
    std::vector<uint8_t> untouched(4, 9);
    Lumakit_TextureLoadTiled(untouched.data(), 0, 4, source, 2, 2, 1, false);
    Lumakit_TextureLoadTiled(untouched.data(), 2, 2, source, 0, 2, 1, false);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 9));
}

TEST(LumakitC, PlatformLayer)
{
    EXPECT_FALSE(platform::ProcessDetached());
    // A path that cannot be opened is reported by a null handle or by the stream state, so callers
    // have to check the result.
    EXPECT_EQ(MOXfopen("/nonexistent/x", "rb"), nullptr);
    EXPECT_FALSE(MOXfstream("/nonexistent/x", std::ios::in | std::ios::binary).good());
}
