#include "support/AmtcRegions.h"
#include "support/ImageMetrics.h"

#include "codecs/AMTCBlockPacking.h"
#include "codecs/AMTCDecompress.h"
#include "codecs/AMTCEngineEntry.h"

#include <gtest/gtest.h>

#include <vector>

using codectest::AmtcRegions;

namespace
{

SearchParams Grid(uint32_t bpp, uint32_t blocksWide, uint32_t blocksHigh)
{
    SearchParams p{};
    InitSearchParams(&p, bpp, blocksWide * (bpp == 2 ? 8 : 4), blocksHigh * 4, 4, 0, 0);
    return p;
}

TEST(AmtcBlockPacking, TwiddledAndLinearBlockNumbers)
{
    struct Case
    {
        uint32_t wide, high, linear;
        std::vector<uint32_t> rowMajorIndices; // index of block (r, c), r-major
    };
    const Case cases[] = {
        {2, 2, 0, {0, 2, 1, 3}},
        {4, 1, 0, {0, 1, 2, 3}},
        {1, 4, 0, {0, 1, 2, 3}},
        {4, 2, 0, {0, 2, 4, 6, 1, 3, 5, 7}},
        {2, 2, 1, {0, 1, 2, 3}},
        {3, 2, 1, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& t : cases)
    {
        const SearchParams p = Grid(4, t.wide, t.high);
        for (uint32_t r = 0; r < t.high; ++r)
            for (uint32_t c = 0; c < t.wide; ++c)
                EXPECT_EQ(PackedBlockIndex(&p, r, c, t.linear), t.rowMajorIndices[r * t.wide + c])
                    << t.wide << "x" << t.high << " linear " << t.linear << " block " << r << "," << c;
    }
}

TEST(AmtcBlockPacking, ModulationBitsAppendFromTheTop)
{
    uint32_t w = 0;
    w = AppendModulationBits(w, 2, 3);
    w = AppendModulationBits(w, 1, 1);
    w = AppendModulationBits(w, 2, 2);
    // 5 bits appended; the first value in the lowest bits after 27 more.
    w = AppendModulationBits(w, 27, 0);
    EXPECT_EQ(w, 3u | (1u << 2) | (2u << 3));
}

TEST(AmtcBlockPacking, ColourWords)
{
    const uint8_t opaqueA[4] = {0xFF, 0x80, 0x1F, 0xFF};
    const uint8_t opaqueB[4] = {0x08, 0xF8, 0x40, 0xFF};
    const uint8_t halfB[4] = {0xA0, 0x50, 0x30, 0x80};
    const uint32_t aOpaque = 0x8000u | (0x1Fu << 10) | (0x10u << 5) | (0x1u << 1);
    const uint32_t bOpaque = 0x80000000u | (0x01u << 26) | (0x1Fu << 21) | (0x08u << 16);
    const uint32_t bHalf = (0x4u << 28) | (0xAu << 24) | (0x5u << 20) | (0x3u << 16);
    const uint32_t aHalfSecond = (0x7u << 12) | (0xFu << 8) | (0x8u << 4) | (0x0u << 1);

    // First generation: each colour on its own.
    EXPECT_EQ(PackColourWord(opaqueA, opaqueB, 0), aOpaque | bOpaque);
    EXPECT_EQ(PackColourWord(opaqueA, halfB, 0), aOpaque | bHalf);
    // Second generation: opaque pairs lose bit 15 (the hard flag) until a mode sets it.
    EXPECT_EQ(PackColourWord(opaqueA, opaqueB, 1), (aOpaque | bOpaque) & ~0x8000u);
    EXPECT_EQ(PackColourWord(opaqueA, opaqueB, 1) | ModeColourBits(4, 2), aOpaque | bOpaque);
    // ... and one translucent colour makes both translucent.
    EXPECT_EQ(PackColourWord(opaqueA, halfB, 1), aHalfSecond | bHalf);
}

TEST(AmtcBlockPacking, ModeBits)
{
    const struct
    {
        uint32_t bpp, mode, bits;
    } cases[] = {{4, 0, 0}, {4, 1, 1}, {4, 2, 0x8000}, {4, 3, 0x8001}, {4, 4, 0},     {4, 5, 1},
                 {4, 6, 0x8000}, {4, 7, 0x8001}, {2, 8, 0}, {2, 9, 1}, {2, 10, 1}, {2, 11, 1},
                 {2, 12, 0x8000}, {2, 13, 0x8001}, {2, 14, 0x8001}, {2, 15, 0x8001}};
    for (const auto& t : cases)
        EXPECT_EQ(ModeColourBits(t.bpp, t.mode), t.bits) << t.bpp << " bpp mode " << t.mode;
}

void Gradient(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(x * 9 + 20);
    px[1] = uint8_t(y * 11 + 10);
    px[2] = uint8_t(180 - x * 3 - y * 2);
    px[3] = 255;
}

// Blocks packed straight from the statistics starts decode through the
// landed decoder close to the source, in both block orders and at every
// bit depth: the words, bit positions and block numbers agree with it (a
// misplaced field or block falls far below the bar; the starts are not yet
// refined, and the gradient jumps where the image wraps).
TEST(AmtcBlockPacking, PackedStartsDecodeNearTheSource)
{
    const struct
    {
        uint32_t bpp;
        uint8_t second;
        uint32_t width, height;
    } cases[] = {{4, 0, 16, 16}, {4, 1, 16, 16}, {2, 0, 32, 16}, {2, 1, 32, 16}, {4, 0, 4, 4}, {4, 1, 12, 8}};
    for (const auto& t : cases)
    {
        AmtcRegions regions(t.bpp, t.second, t.width, t.height, Gradient);
        regions.runAll();
        const uint32_t pixels = uint32_t(regions.params.WindowWidth) * regions.params.WindowHeight;
        PackedFittingParams fit{};
        ASSERT_TRUE(InitialisePackedFittingParams(pixels, false, 0, nullptr, &fit));
        std::vector<BlendPixel> blend(pixels);
        const uint32_t blocks = regions.params.BlocksWide * regions.params.BlocksHigh;
        std::vector<uint8_t> out(8 * size_t(blocks), 0xEE);
        PackAllBlocks(regions.image.get(), &regions.params, regions.rows.data(), blend.data(), &fit, out.data(),
                      t.second);
        ReleasePackedFittingParams(&fit);

        std::vector<uint8_t> source(size_t(t.width) * t.height * 4), decoded(source.size());
        for (uint32_t y = 0; y < t.height; ++y)
            std::memcpy(&source[size_t(y) * t.width * 4], regions.image->Rows[y], size_t(t.width) * 4);
        ASSERT_EQ(ruvev_decompress(out.data(), decoded.data(), t.width, t.height, t.second, t.bpp == 2 ? 1 : 0), 1);
        EXPECT_GT(codectest::psnrRGB(source.data(), decoded.data(), size_t(t.width) * t.height), 20.0)
            << t.bpp << " bpp, generation " << int(t.second) << ", " << t.width << "x" << t.height;
    }
}

} // namespace
