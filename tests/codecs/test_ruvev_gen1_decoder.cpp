#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVDecoder.h"
#include "support/RuvevBlocks.h"

#include <gtest/gtest.h>

#include <vector>

using moxtexture::MOXTDecompressRUVEV;
using namespace ruvevtest;

namespace
{

const int kMode2bpp = 1;
const int kMode4bpp = 0;

std::vector<uint8_t> decode(const std::vector<uint8_t>& data, int mode, int width, int height,
                            int* result = nullptr)
{
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xAB);
    const int r = MOXTDecompressRUVEV(data.data(), mode, width, height, out.data());
    if (result)
        *result = r;
    return out;
}

// Colour A: opaque, red 20, green 10, blue 9 (4-bit) -> 165, 82, 156, 255.
// Colour B: translucent, alpha 7, red 0xA, green 5, blue 0xF -> 173, 82, 255, 238.
const uint32_t kMixedColours = 0x7A5FD152u;
const Rgba kMixedA{165, 82, 156, 255};
const Rgba kMixedB{173, 82, 255, 238};

void expectEveryPixel(const std::vector<uint8_t>& image, unsigned width, unsigned height,
                      const Rgba& expected)
{
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            ASSERT_EQ(pixelAt(image, width, x, y), expected) << "pixel " << x << ", " << y;
}

} // namespace

TEST(RuvevGen1Decoder, UniformOneBitModulationGivesColourAOrB)
{
    int result = 0;
    const auto allA = decode(uniformSurface(4, 0x00000000u, kMixedColours), kMode2bpp, 16, 8, &result);
    EXPECT_EQ(result, 16 * 8 / 4);
    expectEveryPixel(allA, 16, 8, kMixedA);

    // Translucent colour B alpha bits 111 -> 14 -> 238.
    const auto allB = decode(uniformSurface(4, 0xFFFFFFFFu, kMixedColours), kMode2bpp, 16, 8);
    expectEveryPixel(allB, 16, 8, kMixedB);
}

TEST(RuvevGen1Decoder, OpaqueWhiteColourWordFFFE)
{
    int result = 0;
    const auto image = decode(uniformSurface(4, 0, 0x0000FFFEu), kMode4bpp, 8, 8, &result);
    EXPECT_EQ(result, 8 * 8 / 2);
    expectEveryPixel(image, 8, 8, Rgba{255, 255, 255, 255});
}

TEST(RuvevGen1Decoder, FourBppWeightsAndPunchThrough)
{
    // A opaque red 31, B opaque blue 31; every pixel carries the same value.
    struct Case
    {
        uint32_t modeFlag;
        uint32_t modulation;
        Rgba expected;
    };
    const Case cases[] = {
        {0, 0x00000000u, {255, 0, 0, 255}},  {0, 0x55555555u, {159, 0, 95, 255}},
        {0, 0xAAAAAAAAu, {95, 0, 159, 255}}, {0, 0xFFFFFFFFu, {0, 0, 255, 255}},
        {1, 0x00000000u, {255, 0, 0, 255}},  {1, 0x55555555u, {127, 0, 127, 255}},
        {1, 0xAAAAAAAAu, {127, 0, 127, 0}},  {1, 0xFFFFFFFFu, {0, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.modeFlag << " modulation " << std::hex << c.modulation);
        const auto image = decode(uniformSurface(4, c.modulation, 0x801FFC00u | c.modeFlag), kMode4bpp, 8, 8);
        expectEveryPixel(image, 8, 8, c.expected);
    }
}

TEST(RuvevGen1Decoder, ColoursInterpolateBetweenBlockCentresWithWrapAround)
{
    // Block (0, 0) has colour A red 31, the other three black; weight 0 everywhere.
    std::vector<uint8_t> data = uniformSurface(4, 0, 0x80008000u);
    putBlock(data, 0, 0, 0x8000FC00u);

    const auto image4 = decode(data, kMode4bpp, 8, 8);
    struct Probe
    {
        unsigned x, y;
        int red;
    };
    // T = sum of weight x 31 with weights (4 - |dx|)(4 - |dy|) around (2, 2).
    const Probe probes4[] = {{2, 2, 255}, {0, 0, 63}, {1, 1, 143}, {3, 3, 143}, {4, 2, 127},
                             {5, 2, 63},  {6, 6, 0},  {7, 7, 15},  {6, 2, 0},   {2, 7, 63}};
    for (const Probe& p : probes4)
        EXPECT_EQ(pixelAt(image4, 8, p.x, p.y), (Rgba{p.red, 0, 0, 255})) << p.x << ", " << p.y;

    // At 2 bpp the centre is (4, 2) and the weights (8 - |dx|)(4 - |dy|).
    const auto image2 = decode(data, kMode2bpp, 16, 8);
    const Probe probes2[] = {{4, 2, 255}, {0, 0, 63}, {8, 2, 127}, {12, 2, 0}, {15, 7, 23}};
    for (const Probe& p : probes2)
        EXPECT_EQ(pixelAt(image2, 16, p.x, p.y), (Rgba{p.red, 0, 0, 255})) << p.x << ", " << p.y;
}

TEST(RuvevGen1Decoder, TwoBppInterpolatedSubModes)
{
    // Identical mode-1 blocks, colour A black and B white, so a pixel's red is
    // 255 x weight / 8: 0 -> 0, 2 -> 63, 4 -> 127, 5 -> 159, 8 -> 255.
    struct Probe
    {
        unsigned x, y;
        int red;
    };
    struct Case
    {
        const char* name;
        uint32_t modulation;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Sub-mode 1: pixel (2, 0) holds 3; its four odd neighbours average (8 + 2) / 4.
        {"both directions",
         0x0000000Cu,
         {{2, 0, 255}, {1, 0, 63}, {3, 0, 63}, {2, 1, 63}, {2, 3, 63}, {5, 0, 0}, {10, 0, 255}, {9, 0, 63}}},
        // Sub-mode 2: only the left and right neighbours count.
        {"horizontal", 0x0000000Du, {{2, 0, 255}, {1, 0, 127}, {3, 0, 127}, {2, 1, 0}, {2, 3, 0}}},
        // Sub-mode 3: only the neighbours above and below count.
        {"vertical", 0x0010000Du, {{2, 0, 255}, {1, 0, 0}, {3, 0, 0}, {2, 1, 127}, {2, 3, 127}}},
        // A stored value 1 (weight 3) shows the rounding of each average.
        {"both directions, rounding", 0x00000104u, {{2, 0, 95}, {1, 0, 63}, {2, 1, 63}, {3, 0, 31}}},
        {"horizontal, rounding", 0x00000005u, {{2, 0, 95}, {1, 0, 63}, {3, 0, 63}, {2, 1, 0}}},
        {"vertical, rounding", 0x00100005u, {{2, 1, 63}, {2, 3, 63}, {1, 0, 0}}},
        // Pixel (0, 0) repeats bit 1: stored bits 10 give 3, not 2.
        {"pixel 0,0 repeats bit 1", 0x00000002u, {{0, 0, 255}, {8, 4, 255}}},
        // With bit 0 set, pixel (4, 2) repeats bit 21; without it bits 20-21 are its value.
        {"pixel 4,2 repeats bit 21", 0x00200001u, {{4, 2, 255}, {0, 0, 0}}},
        {"pixel 4,2 ordinary value", 0x00200000u, {{4, 2, 159}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto image = decode(uniformSurface(4, c.modulation, kGen1BlackWhite | 1u), kMode2bpp, 16, 8);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixelAt(image, 16, p.x, p.y), (Rgba{p.red, p.red, p.red, 255})) << p.x << ", " << p.y;
    }
}

TEST(RuvevGen1Decoder, SubModeAverageReadsNeighbourBlocksOfTheOtherMode)
{
    // Left column of blocks: mode 1, every stored value 0. Right column: one-bit
    // mode with every bit 1, which counts as weight 8 for a neighbour.
    std::vector<uint8_t> data(4 * 8);
    putBlock(data, moxtexture::ruvevMortonIndex(0, 0, 2, 2), 0, kGen1BlackWhite | 1u);
    putBlock(data, moxtexture::ruvevMortonIndex(0, 1, 2, 2), 0, kGen1BlackWhite | 1u);
    putBlock(data, moxtexture::ruvevMortonIndex(1, 0, 2, 2), 0xFFFFFFFFu, kGen1BlackWhite);
    putBlock(data, moxtexture::ruvevMortonIndex(1, 1, 2, 2), 0xFFFFFFFFu, kGen1BlackWhite);
    const auto image = decode(data, kMode2bpp, 16, 8);

    struct Probe
    {
        unsigned x, y;
        int red;
    };
    const Probe probes[] = {{7, 0, 63}, {7, 2, 63},  {0, 1, 63},  {1, 0, 0},
                            {6, 1, 0},  {8, 0, 255}, {15, 7, 255}};
    for (const Probe& p : probes)
        EXPECT_EQ(pixelAt(image, 16, p.x, p.y), (Rgba{p.red, p.red, p.red, 255})) << p.x << ", " << p.y;
}

TEST(RuvevGen1Decoder, MortonNumbers)
{
    struct Case
    {
        uint32_t bx, by, blocksX, blocksY, number;
    };
    const Case cases[] = {
        {5, 1, 8, 2, 11}, {0, 1, 2, 2, 1},  {1, 0, 2, 2, 2}, {1, 2, 4, 4, 6},
        {1, 5, 2, 8, 11}, {7, 1, 8, 2, 15}, {0, 0, 1, 1, 0}, {3, 0, 4, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moxtexture::ruvevMortonIndex(c.bx, c.by, c.blocksX, c.blocksY), c.number)
            << c.bx << ", " << c.by << " of " << c.blocksX << " x " << c.blocksY;
}

TEST(RuvevGen1Decoder, NonSquareSurfaceUsesXAsMajorAxis)
{
    // 8 x 2 blocks: only block number 11, block (5, 1), is white.
    for (int mode : {kMode4bpp, kMode2bpp})
    {
        const unsigned bw = mode == kMode2bpp ? 8 : 4;
        std::vector<uint8_t> data = uniformSurface(16, 0, 0x80008000u);
        putBlock(data, 11, 0, 0x8000FFFEu);
        const auto image = decode(data, mode, int(8 * bw), 8);
        for (unsigned by = 0; by < 2; ++by)
        {
            for (unsigned bx = 0; bx < 8; ++bx)
            {
                const int v = bx == 5 && by == 1 ? 255 : 0;
                EXPECT_EQ(pixelAt(image, 8 * bw, bx * bw + bw / 2, by * 4 + 2), (Rgba{v, v, v, 255}))
                    << "bpp mode " << mode << " block " << bx << ", " << by;
            }
        }
    }
}

TEST(RuvevGen1Decoder, SmallSurfacesDecodePaddedAndCopyTheTopLeft)
{
    // Four distinct blocks of an 8 x 8 surface; a 4 x 4 request sees its top-left.
    std::vector<uint8_t> data(4 * 8);
    for (int i = 0; i < 4; ++i)
        putBlock(data, size_t(i), 0x1B1B1B1Bu * uint32_t(i + 1),
                 0x80008000u | uint32_t(0x1111 * (i + 1)) | 0x7C000000u);
    const auto full = decode(data, kMode4bpp, 8, 8);

    std::vector<uint8_t> small(4 * 4 * 4 + 16, 0xCD);
    EXPECT_EQ(MOXTDecompressRUVEV(data.data(), kMode4bpp, 4, 4, small.data()), 32);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(small, 4, x, y), pixelAt(full, 8, x, y));
    for (size_t i = 4 * 4 * 4; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xCD) << "wrote past the requested surface";

    // 2 bpp pads to 16 x 8.
    std::vector<uint8_t> tiny(3 * 2 * 4);
    EXPECT_EQ(MOXTDecompressRUVEV(data.data(), kMode2bpp, 3, 2, tiny.data()), 32);
    const auto full2 = decode(data, kMode2bpp, 16, 8);
    for (unsigned y = 0; y < 2; ++y)
        for (unsigned x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(tiny, 3, x, y), pixelAt(full2, 16, x, y));
}

TEST(RuvevGen1Decoder, PartialBlocksAtTheEdgesAreCleared)
{
    std::vector<uint8_t> data = uniformSurface(4, 0, 0x0000FFFEu);
    // 10 x 10 at 4 bpp holds 2 x 2 whole blocks; column 8-9 and rows 8-9 are not
    // part of any block. 4 x 10 goes through the padded path with the same rows.
    for (int width : {10, 4})
    {
        int result = 0;
        const auto image = decode(data, kMode4bpp, width, 10, &result);
        EXPECT_EQ(result, (width < 8 ? 8 : width) * 10 / 2);
        for (unsigned y = 0; y < 10; ++y)
        {
            for (unsigned x = 0; x < unsigned(width); ++x)
            {
                const int v = x < 8 && y < 8 ? 255 : 0;
                ASSERT_EQ(pixelAt(image, unsigned(width), x, y), (Rgba{v, v, v, v})) << x << ", " << y;
            }
        }
    }
}

TEST(RuvevGen1Decoder, RejectsSurfacesItCannotAddress)
{
    const std::vector<uint8_t> data = uniformSurface(64, 0, 0x0000FFFEu);
    struct Case
    {
        const char* name;
        int mode, width, height;
    };
    // Block counts that are not powers of two have no Morton order; negative and
    // over-large sizes have no 32-bit byte count.
    const Case cases[] = {
        {"3 blocks across at 4 bpp", kMode4bpp, 12, 8}, {"3 blocks down at 4 bpp", kMode4bpp, 8, 12},
        {"3 blocks across at 2 bpp", kMode2bpp, 24, 8}, {"5 blocks down at 2 bpp", kMode2bpp, 16, 20},
        {"negative width", kMode4bpp, -8, 8},           {"negative height", kMode2bpp, 16, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(64 * 64 * 4, 0xEE);
        EXPECT_EQ(MOXTDecompressRUVEV(data.data(), c.mode, c.width, c.height, out.data()), 0) << c.name;
        for (uint8_t b : out)
            ASSERT_EQ(b, 0xEE) << c.name << ": output touched";
    }
    // Not read and not written: the size check comes first.
    uint8_t dummy[8] = {};
    EXPECT_EQ(MOXTDecompressRUVEV(dummy, kMode4bpp, 65536, 65536, dummy), 0);
    EXPECT_EQ(MOXTDecompressRUVEV(nullptr, kMode4bpp, 8, 8, dummy), 0);
    EXPECT_EQ(
        moxtexture::ruvevDecompress(data.data(), reinterpret_cast<moxtexture::Pixel32*>(dummy), 12, 8, 4),
        0u);
}
