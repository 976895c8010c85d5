/*
 * Checks the contract of RUVEVDecompress, the entry that picks a decoder from the pixel format.
 * The tests follow its decisions: a null pointer turns the call into a size query, then formats
 * above 5 and empty surfaces give 0 with the output untouched, and otherwise the chosen decoder's
 * success becomes the byte count width x height x 4. Uniform surfaces keep the expected pixels
 * simple, since every block is the same. The last test covers getCodecType, which sorts formats
 * into families.
 */
#include "codecs/RUVEVDecompress.h"
#include "support/RuvevBlocks.h"
#include "texture/CodecType.h"

#include <gtest/gtest.h>

#include <vector>

using moxtexture::RUVEVDecompress;
using namespace ruvevtest;

namespace
{

LumakitPixelFormat fmt(uint32_t v)
{
    return static_cast<LumakitPixelFormat>(v);
}

} // namespace

TEST(RuvevDecompressEntry, NullPointersAskForTheSizeBeforeTheFormatIsChecked)
{
    uint8_t buffer[4] = {1, 2, 3, 4};
    // 10 x 3 x 4 = 120 bytes, although format 7 is refused once both pointers are given. The
    // buffer has only four bytes, so a size query must not write to it.
    EXPECT_EQ(RUVEVDecompress(nullptr, buffer, 10, 3, fmt(7)), 120u);
    EXPECT_EQ(RUVEVDecompress(buffer, nullptr, 10, 3, fmt(2)), 120u);
    EXPECT_EQ(RUVEVDecompress(nullptr, nullptr, 0, 3, fmt(0)), 0u);
    EXPECT_EQ(buffer[0], 1);
    // A byte count beyond 32 bits is refused rather than wrapped.
    EXPECT_EQ(RUVEVDecompress(nullptr, nullptr, 65536, 65536, fmt(2)), 0u);
    // This is 4294836224 bytes, 131072 short of 2^32, so it still fits the 32-bit result; 65536 x
    // 65536 x 4 would be 2^34.
    EXPECT_EQ(RUVEVDecompress(nullptr, nullptr, 32768, 32767, fmt(2)), 32768u * 32767u * 4u);
}

TEST(RuvevDecompressEntry, FormatsAboveFiveAreRefusedUntouched)
{
    // Four blocks fill 8 x 8 at 4 bpp, so the refusal below comes from the format and not from a
    // lack of data.
    const std::vector<uint8_t> data = uniformSurface(4, 0, 0x0000FFFEu);
    for (uint32_t f : {6u, 7u, 55u, 700u})
    {
        std::vector<uint8_t> out(8 * 8 * 4, 0xEE);
        EXPECT_EQ(RUVEVDecompress(data.data(), out.data(), 8, 8, fmt(f)), 0u) << f;
        for (uint8_t b : out)
            ASSERT_EQ(b, 0xEE) << f;
    }
}

TEST(RuvevDecompressEntry, EmptySurfacesReturnZeroForEveryFormat)
{
    const std::vector<uint8_t> data = uniformSurface(4, 0, 0x0000FFFEu);
    uint8_t guard[16];
    for (uint32_t f = 0; f <= 5; ++f)
    {
        for (auto size : {std::make_pair(0u, 8u), std::make_pair(8u, 0u), std::make_pair(0u, 0u)})
        {
            // Refilled for each size, so a stray write is reported against the call that made it.
            std::fill(std::begin(guard), std::end(guard), 0xEE);
            EXPECT_EQ(RUVEVDecompress(data.data(), guard, size.first, size.second, fmt(f)), 0u) << f;
            for (uint8_t b : guard)
                ASSERT_EQ(b, 0xEE) << "format " << f;
        }
    }
}

TEST(RuvevDecompressEntry, DispatchesEachFormatToItsDecoder)
{
    // Every format decodes a 4 x 4 surface from exactly the blocks it needs:
    // four for the first generation (padded to 2 x 2 blocks), one for the second.
    struct Case
    {
        uint32_t format;
        size_t blocks;
        uint32_t modulation, colour;
        Rgba expected;
    };
    // Format 3 shows the blend: weight 3 of 8 leaves red 255 x 5 / 8 = 159 and gives blue 255 x 3
    // / 8 = 95. Formats 2 and 5 both select punch-through, but the first generation keeps the
    // blended colour under alpha 0 while the second clears all four channels.
    const Case cases[] = {
        {0, 4, 0xFFFFFFFFu, 0x7A5FD152u, {173, 82, 255, 238}}, // 2 bpp, colour B
        {1, 4, 0x00000000u, 0x7A5FD152u, {165, 82, 156, 255}}, // 2 bpp, colour A
        {2, 4, 0xAAAAAAAAu, 0x801FFC01u, {127, 0, 127, 0}},    // 4 bpp punch-through
        {3, 4, 0x55555555u, 0x801FFC00u, {159, 0, 95, 255}},   // 4 bpp weight 3
        {4, 1, 0xFFFFFFFFu, 0x00000000u, {0, 0, 0, 17}},       // 2 bpp, second-generation alpha
        {5, 1, 0xAAAAAAAAu, 0x801F7C01u, {0, 0, 0, 0}},        // 4 bpp, second-generation punch-through
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> data = uniformSurface(c.blocks, c.modulation, c.colour);
        std::vector<uint8_t> out(4 * 4 * 4);
        ASSERT_EQ(RUVEVDecompress(data.data(), out.data(), 4, 4, fmt(c.format)), 64u) << c.format;
        for (unsigned i = 0; i < 16; ++i)
            ASSERT_EQ(pixelAt(out, 4, i % 4, i / 4), c.expected) << "format " << c.format << " pixel " << i;
    }
}

TEST(RuvevDecompressEntry, FailingDecodersReturnZero)
{
    const std::vector<uint8_t> data = uniformSurface(16, 0, 0x0000FFFEu);
    std::vector<uint8_t> out(12 * 8 * 4, 0xEE);
    // Three blocks across have no first-generation block order.
    EXPECT_EQ(RUVEVDecompress(data.data(), out.data(), 12, 8, fmt(2)), 0u);
    // The same data and size succeed in the second generation, which takes any block count.
    EXPECT_EQ(RUVEVDecompress(data.data(), out.data(), 12, 8, fmt(5)), 12u * 8u * 4u);
    testing::internal::CaptureStderr();
    // The message shows the size rounded up to whole 8 x 4 blocks: 16385 becomes 2049 x 8 = 16392
    // and height 1 becomes 4.
    EXPECT_EQ(RUVEVDecompress(data.data(), out.data(), 16385, 1, fmt(4)), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to allocate a 16392*4 image\n");
}

TEST(RuvevDecompressEntry, CodecFamilies)
{
    struct Case
    {
        uint32_t format;
        unsigned family;
    };
    // Mostly the first and last format of each family, with family 0 for the values just outside
    // those ranges.
    const Case cases[] = {{0, 1},  {5, 1},  {55, 2}, {58, 2}, {700, 3}, {834, 3}, {6, 4},   {22, 4},
                          {24, 4}, {25, 5}, {26, 5}, {7, 6},  {15, 6},  {27, 7},  {50, 7},  {51, 8},
                          {52, 8}, {16, 0}, {21, 0}, {53, 0}, {54, 0},  {59, 0},  {699, 0}, {835, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(moxtexture::getCodecType(fmt(c.format)), c.family) << c.format;
}
