#include "codecs/AMTCDecompress.h"
#include "codecs/AMTCImage.h"
#include "support/RuvevBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ruvevtest;

namespace
{

const int kSecondGen = 1;
const int kFirstGen = 0;
const int k2bpp = 1;
const int k4bpp = 0;

std::vector<uint8_t> decode(const std::vector<uint8_t>& data, unsigned width, unsigned height, int generation,
                            int twoBpp, int* result = nullptr)
{
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xAB);
    const int r = ruvev_decompress(data.data(), out.data(), width, height, generation, twoBpp);
    if (result)
        *result = r;
    return out;
}

struct Probe
{
    unsigned x, y;
    Rgba expected;
};

void expectProbes(const std::vector<uint8_t>& image, unsigned width, const std::vector<Probe>& probes)
{
    for (const Probe& p : probes)
        EXPECT_EQ(pixelAt(image, width, p.x, p.y), p.expected) << "pixel " << p.x << ", " << p.y;
}

} // namespace

TEST(RuvevGen2Decoder, SingleBlockIsItsOwnNeighbour)
{
    // Value v = x in every row; A black, B white: weights 0, 3, 5, 8.
    int result = 0;
    const auto image =
        decode(uniformSurface(1, 0xE4E4E4E4u, kGen2BlackWhite), 4, 4, kSecondGen, k4bpp, &result);
    EXPECT_EQ(result, 1);
    const int red[4] = {0, 95, 159, 255};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(image, 4, x, y), (Rgba{red[x], red[x], red[x], 255})) << x << ", " << y;
}

TEST(RuvevGen2Decoder, PartialSurfaceIsDecodedInWholeBlocksInRasterOrder)
{
    // 6 x 6 reads 2 x 2 blocks in raster order; block 1 is (1, 0) and carries red.
    std::vector<uint8_t> data = uniformSurface(4, 0, 0x80000000u);
    putBlock(data, 1, 0, 0x80007C00u);
    const auto full = decode(data, 8, 8, kSecondGen, k4bpp);

    std::vector<uint8_t> part(6 * 6 * 4 + 8, 0xCD);
    ASSERT_EQ(ruvev_decompress(data.data(), part.data(), 6, 6, kSecondGen, k4bpp), 1);
    for (unsigned y = 0; y < 6; ++y)
        for (unsigned x = 0; x < 6; ++x)
            ASSERT_EQ(pixelAt(part, 6, x, y), pixelAt(full, 8, x, y)) << x << ", " << y;
    for (size_t i = 6 * 6 * 4; i < part.size(); ++i)
        ASSERT_EQ(part[i], 0xCD) << "wrote past the requested surface";

    // Pixel (5, 2) is three pixels right of block (0, 0)'s centre: Q weight 12 of 16.
    EXPECT_EQ(pixelAt(part, 6, 5, 2), (Rgba{191, 0, 0, 255}));
    EXPECT_EQ(pixelAt(part, 6, 2, 5), (Rgba{0, 0, 0, 255}));
}

TEST(RuvevGen2Decoder, ColourWordSemanticsDifferFromTheFirstGeneration)
{
    struct Case
    {
        const char* name;
        uint32_t modulation, colour;
        int generation;
        Rgba expected;
    };
    const Case cases[] = {
        // Translucent colour B alpha 000 becomes 1 (17 at 8 bits); colour A's stays 0.
        {"B alpha 000, second", 0xFFFFFFFFu, 0x00000000u, kSecondGen, {0, 0, 0, 17}},
        {"A alpha 000, second", 0x00000000u, 0x00000000u, kSecondGen, {0, 0, 0, 0}},
        {"B alpha 000, first", 0xFFFFFFFFu, 0x00000000u, kFirstGen, {0, 0, 0, 0}},
        // 4 bpp mode 1 value 2: the second generation clears the whole pixel, the
        // first keeps the half-way blend (A translucent red 12 / alpha 7 there).
        {"punch-through, second", 0xAAAAAAAAu, 0x801F7C01u, kSecondGen, {0, 0, 0, 0}},
        {"punch-through, first", 0xAAAAAAAAu, 0x801F7C01u, kFirstGen, {103, 0, 127, 0}},
        // Bit 31 makes both colours opaque in the second generation only.
        {"opaque A, second", 0x00000000u, 0x80007C00u, kSecondGen, {255, 0, 0, 255}},
        {"translucent A, first", 0x00000000u, 0x80007C00u, kFirstGen, {206, 0, 0, 238}},
    };
    for (const Case& c : cases)
    {
        int result = 0;
        const auto image =
            decode(uniformSurface(1, c.modulation, c.colour), 4, 4, c.generation, k4bpp, &result);
        ASSERT_EQ(result, 1) << c.name;
        for (unsigned i = 0; i < 16; ++i)
            ASSERT_EQ(pixelAt(image, 4, i % 4, i / 4), c.expected) << c.name << " pixel " << i;
    }
}

TEST(RuvevGen2Decoder, HardTransitionAtFourBppUsesTheLocalPalette)
{
    // Raster blocks P (0, 0), Q (1, 0), R (0, 1), S (1, 1) of an 8 x 8 surface.
    // P: hard transition, mode 1, A red, B green; value 2 at (2, 2) and (3, 3).
    // Q: A blue, B white. R: black. S: mode 1, value 3 at its pixel (1, 1).
    std::vector<uint8_t> data(4 * 8);
    putBlock(data, 0, 0x80200000u, 0x83E0FC01u);
    putBlock(data, 1, 0x00000000u, 0xFFFF001Eu);
    putBlock(data, 2, 0x00000000u, 0x80000000u);
    putBlock(data, 3, 0x00000C00u, 0xC0000001u);
    const auto image = decode(data, 8, 8, kSecondGen, k4bpp);
    expectProbes(image, 8,
                 {
                     // Offset (3, 3) from P's centre with value 3: colour B of Q.
                     {5, 5, {255, 255, 255, 255}},
                     // Offset (1, 1) with value 2: colour A of Q.
                     {3, 3, {0, 0, 255, 255}},
                     // P's centre blends P's own colours with weight 5, no punch-through.
                     {2, 2, {95, 159, 0, 255}},
                 });
}

TEST(RuvevGen2Decoder, HardTransitionAtTwoBppBlendsEachBlocksOwnColours)
{
    // P: hard transition, A red. Q: mode 1, sub-mode 2, value 3 at its (0, 2);
    // A blue, B white. R and S black.
    std::vector<uint8_t> data(4 * 8);
    putBlock(data, 0, 0x00000000u, 0x8000FC00u);
    putBlock(data, 1, 0x00030001u, 0xFFFF001Fu);
    putBlock(data, 2, 0x00000000u, 0x80000000u);
    putBlock(data, 3, 0x00000000u, 0x80000000u);
    const auto image = decode(data, 16, 8, kSecondGen, k2bpp);
    expectProbes(image, 16,
                 {
                     {5, 2, {255, 0, 0, 255}},     // in P: P's colour A, not mixed with Q's blue
                     {9, 3, {0, 0, 255, 255}},     // in Q: Q's colour A
                     {8, 2, {255, 255, 255, 255}}, // Q's stored value 3
                     {9, 2, {127, 127, 255, 255}}, // horizontal average (8 + 0 + 1) / 2
                 });
}

TEST(RuvevGen2Decoder, WorkingImageLimits)
{
    std::vector<uint8_t> out(64, 0xEE);
    const std::vector<uint8_t> data(64);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ruvev_decompress(data.data(), out.data(), 16385, 4, kSecondGen, k4bpp), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to allocate a 16388*4 image\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ruvev_decompress(data.data(), out.data(), 8, 0xFFFFFFFFu, kSecondGen, k2bpp), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to allocate a 8*4294967296 image\n");
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xEE);

    // The largest width fits: 2048 blocks across at 2 bpp.
    int result = 0;
    const auto wide =
        decode(uniformSurface(2048, 0xFFFFFFFFu, kGen2BlackWhite), 16384, 4, kSecondGen, k2bpp, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(pixelAt(wide, 16384, 16383, 3), (Rgba{255, 255, 255, 255}));
}

TEST(RuvevGen2Decoder, NewImageLayout)
{
    AMTCImage* image = NewImage(3, 5);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->AllocWidth, 8u);
    EXPECT_EQ(image->AllocHeight, 8u);
    EXPECT_EQ(image->Width, 3u);
    EXPECT_EQ(image->Height, 5u);
    for (unsigned y = 0; y < 8; ++y)
    {
        ASSERT_NE(image->Rows[y], nullptr);
    }
    for (unsigned y = 1; y < 8; ++y)
        EXPECT_EQ(image->Rows[y] - image->Rows[y - 1], 8 * 4);
    EXPECT_EQ(image->Rows[8], nullptr);
    EXPECT_EQ(image->Rows[AMTC_MAX_IMAGE_DIM - 1], nullptr);
    image->Rows[7][8 * 4 - 1] = 1; // last pixel byte is inside the allocation
    FreeImage(image);

    testing::internal::CaptureStderr();
    EXPECT_EQ(NewImage(16385, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to allocate a 16385*1 image\n");
}

TEST(RuvevGen2Decoder, DecompressDoesNoWorkOutsideItsContract)
{
    const std::vector<uint8_t> data = uniformSurface(4, 0, kGen2BlackWhite);
    AMTCImage* image = NewImage(8, 8);
    ASSERT_NE(image, nullptr);
    image->Width = 1;
    struct Case
    {
        const char* name;
        int force, channels, bpp;
        uint32_t width, height;
        int wrap, visualise, raster;
    };
    const Case cases[] = {
        {"force two blocks", 1, 4, 4, 8, 8, 1, 0, 1},
        {"three channels", 0, 3, 4, 8, 8, 1, 0, 1},
        {"3 bpp", 0, 4, 3, 8, 8, 1, 0, 1},
        {"no wrap", 0, 4, 4, 8, 8, 0, 0, 1},
        {"visualisation", 0, 4, 4, 8, 8, 1, 1, 1},
        {"image too small", 0, 4, 4, 12, 8, 1, 0, 1},
        {"not whole blocks", 0, 4, 4, 6, 8, 1, 0, 1},
        {"3 Morton blocks down", 0, 4, 4, 4, 12, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Decompress(data.data(), c.force, 1, c.channels, c.bpp, c.width, c.height, c.wrap,
                             c.visualise, c.raster, image),
                  0)
            << c.name;
        EXPECT_EQ(image->Width, 1u) << c.name;
    }
    EXPECT_EQ(Decompress(data.data(), 0, 1, 4, 4, 8, 8, 1, 0, 1, image), 1);
    EXPECT_EQ(image->Width, 8u);
    FreeImage(image);

    // First-generation data needs power-of-two block counts; raster data does not.
    std::vector<uint8_t> out(12 * 8 * 4, 0xEE);
    const std::vector<uint8_t> six = uniformSurface(6, 0, kGen2BlackWhite);
    EXPECT_EQ(ruvev_decompress(six.data(), out.data(), 12, 8, kFirstGen, k4bpp), 0);
    for (uint8_t b : out)
        ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(ruvev_decompress(six.data(), out.data(), 12, 8, kSecondGen, k4bpp), 1);
    EXPECT_EQ(ruvev_decompress(nullptr, out.data(), 12, 8, kSecondGen, k4bpp), 0);
}
