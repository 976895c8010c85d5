// The single-pass second-generation compressor, block by block.
#include "codecs/RUVEV2SectionCompress.h"
#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVDecompress.h"
#include "texture/Pixel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace moxtexture;

namespace
{

using Colour = Pixel<unsigned char, 4>;

Colour rgba(int r, int g, int b, int a)
{
    return Colour{{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}};
}

RUVEVWord compressBlock(const std::vector<Colour>& p)
{
    uint8_t out[8] = {};
    const unsigned four = 4;
    EXPECT_TRUE(RUVEV2SectionCompress(p.data(), out, four, four));
    return ruvevReadBlock(out, 0);
}

unsigned indexOf(const RUVEVWord& w, unsigned i)
{
    return (w.modulationData >> (2 * i)) & 3u;
}

uint32_t opaqueWord(const Colour& a, const Colour& b)
{
    return 0x80000000u | uint32_t(a[0] >> 3) << 10 | uint32_t(a[1] >> 3) << 5 | uint32_t(a[2] >> 4) << 1 |
           uint32_t(b[0] >> 3) << 26 | uint32_t(b[1] >> 3) << 21 | uint32_t(b[2] >> 3) << 16;
}

} // namespace

// One- and two-colour blocks are coded exactly: colours as found, indices
// 0 and 3, the hard-transition flag or, with a pixel of alpha 0, the mode flag.
TEST(RuvevSectionCompress, OneAndTwoColourBlocks)
{
    const Colour c = rgba(200, 100, 50, 255), d = rgba(10, 20, 30, 255);
    // Uniform opaque.
    RUVEVWord w = compressBlock(std::vector<Colour>(16, c));
    EXPECT_EQ(w.modulationData, 0u);
    EXPECT_EQ(w.colourData, opaqueWord(c, c) | 0x8000u);

    // One colour with alphas 0 and 255: one colour, the mode flag, index 2 where transparent.
    std::vector<Colour> p(16, c);
    p[5] = rgba(200, 100, 50, 0);
    w = compressBlock(p);
    EXPECT_EQ(w.colourData & 0x8001u, 1u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(indexOf(w, i), i == 5 ? 2u : 1u) << i;
    EXPECT_EQ(w.colourData >> 31, 1u) << "p0 is opaque";

    // Alphas 0 and 128 are different colours.
    p.assign(16, rgba(200, 100, 50, 128));
    p[3] = rgba(200, 100, 50, 0);
    w = compressBlock(p);
    EXPECT_EQ(w.colourData & 1u, 1u);
    EXPECT_EQ(indexOf(w, 3), 2u);
    EXPECT_EQ(indexOf(w, 0), 0u);

    // Two colours, the brighter first: A stays p0, no reordering.
    p.assign(16, c);
    for (unsigned i : {1u, 2u, 7u, 15u})
        p[i] = d;
    w = compressBlock(p);
    EXPECT_EQ(w.colourData, opaqueWord(c, d) | 0x8000u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(indexOf(w, i), p[i][0] == d[0] ? 3u : 0u) << i;
}

// A smooth ramp is fitted: the darker end is A, and the indices follow the
// position along the segment (below 0.1875, 0.5, 0.8175, above).
TEST(RuvevSectionCompress, FittedRamp)
{
    // Grey levels at positions 0, 0.25, 0.625 and 1 between the ends 0 and 160.
    const int levels[4] = {0, 40, 100, 160};
    std::vector<Colour> p(16);
    for (unsigned i = 0; i < 16; ++i)
        p[i] = rgba(levels[i % 4], levels[i % 4], levels[i % 4], 255);
    const RUVEVWord w = compressBlock(p);
    EXPECT_EQ(w.colourData & 0x8001u, 0x8000u) << "opaque blocks carry the hard-transition flag";
    EXPECT_EQ((w.colourData >> 10) & 31u, 0u) << "A is the dark end";
    EXPECT_EQ((w.colourData >> 26) & 31u, 160u >> 3);
    const unsigned expected[4] = {0, 1, 2, 3};
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(indexOf(w, i), expected[i % 4]) << i;
}

// Pure red, green and blue give the power iteration no axis: the bounding
// box's diagonal stands in. Colours whose offsets all lie across that diagonal
// give ends that coincide: one colour, indices 0.
TEST(RuvevSectionCompress, DegenerateFits)
{
    std::vector<Colour> p(16);
    for (unsigned i = 0; i < 16; ++i)
        p[i] = i % 3 == 0 ? rgba(255, 0, 0, 255) : i % 3 == 1 ? rgba(0, 255, 0, 255) : rgba(0, 0, 255, 255);
    RUVEVWord w = compressBlock(p);
    EXPECT_NE((w.colourData >> 1) & 0x3FFFu, (w.colourData >> 16) & 0x7FFFu) << "two distinct ends";

    // (0, 10), (10, 0) and (5, 5) in red and green, mean (5, 5).
    for (unsigned i = 0; i < 16; ++i)
        p[i] = i < 6 ? rgba(0, 10, 0, 255) : i < 12 ? rgba(10, 0, 0, 255) : rgba(5, 5, 0, 255);
    w = compressBlock(p);
    EXPECT_EQ(w.modulationData, 0u);
    EXPECT_EQ(w.colourData, opaqueWord(rgba(5, 5, 0, 255), rgba(5, 5, 0, 255)) | 0x8000u);
}

// A fitted block with transparent pixels: the mode flag, index 2 for alpha 0,
// and 0, 1, 3 by position for the others; it decodes with those pixels clear.
TEST(RuvevSectionCompress, TransparentFittedBlock)
{
    std::vector<Colour> p(16);
    for (unsigned i = 0; i < 16; ++i)
        p[i] = rgba(16 * i, 16 * i, 16 * i, 255);
    p[0] = p[9] = rgba(0, 0, 0, 0);
    uint8_t out[8];
    const unsigned four = 4;
    ASSERT_TRUE(RUVEV2SectionCompress(p.data(), out, four, four));
    const RUVEVWord w = ruvevReadBlock(out, 0);
    EXPECT_EQ(w.colourData & 0x8001u, 1u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(indexOf(w, i) == 2u, p[i][3] == 0) << i;
    std::vector<uint8_t> decoded(64);
    ASSERT_EQ(RUVEVDecompress(out, decoded.data(), 4, 4, LPF_RUVEV2_4bpp), 64u);
    EXPECT_EQ(decoded[9 * 4 + 3], 0);
    EXPECT_GT(decoded[15 * 4 + 3], 0);
}

// Blocks are written in row-major order, one per 4 x 4 pixels, and a height
// of 0 writes nothing.
TEST(RuvevSectionCompress, RowMajorBlocks)
{
    std::vector<Colour> p(12 * 8);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 12; ++x)
            p[y * 12 + x] = rgba(8 * (x / 4 + 3 * (y / 4)), 0, 0, 255);
    std::vector<uint8_t> out(48, 0xCD);
    const unsigned w = 12, h = 8, zero = 0;
    ASSERT_TRUE(RUVEV2SectionCompress(p.data(), out.data(), w, zero));
    EXPECT_EQ(out, std::vector<uint8_t>(48, 0xCD));
    ASSERT_TRUE(RUVEV2SectionCompress(p.data(), out.data(), w, h));
    for (unsigned b = 0; b < 6; ++b)
        EXPECT_EQ((ruvevReadBlock(out.data(), b).colourData >> 10) & 31u, b) << b;
}
