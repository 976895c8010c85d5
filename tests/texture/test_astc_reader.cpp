/*
 * Checks how CMOXTexture loads ASTC files: which block sizes it takes, how it reads the dimensions
 * and what remains of a file it cannot use. Each case builds the bytes in memory, passes them
 * through load and inspects the texture. A width of 0 tells a refused file from one whose sizes
 * were kept without data.
 */
#include "support/MoxFileBuilder.h"
#include "support/TextureFileBuilders.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace moxtexture;
using namespace moxtest;

namespace
{

// The reader is chosen by the file name's suffix.
CMOXTexture load(const std::vector<uint8_t>& bytes)
{
    return CMOXTexture(writeFile("t.astc", bytes).c_str());
}

} // namespace

TEST(AstcReader, BlockSizesChooseTheFormat)
{
    const struct
    {
        uint8_t w, h, d;
        uint32_t format; // LPF_Unset: refused
    } cases[] = {
        {4, 4, 1, LPF_ASTC_4x4},   {6, 6, 1, LPF_ASTC_6x6},   {12, 12, 1, LPF_ASTC_12x12},
        {6, 6, 6, LPF_ASTC_6x6x6}, {3, 3, 3, LPF_ASTC_3x3x3}, {5, 4, 4, LPF_ASTC_5x4x4},
        {2, 2, 1, LPF_Unset},      {13, 13, 1, LPF_Unset},    {4, 4, 2, LPF_Unset},
        {3, 3, 1, LPF_Unset},      {12, 12, 12, LPF_Unset},   {4, 4, 0, LPF_Unset},
    };
    for (const auto& c : cases)
    {
        // 12 x 12 x 6 pixels need at most 4 x 4 x 6 blocks of 16 bytes.
        const CMOXTexture t = load(join({astcHeader(c.w, c.h, c.d, 12, 12, 6), sequence(16 * 96, 0)}));
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d);
        // The data may exceed the need: 12x12x1 blocks use only 1 x 1 x 6 of the 96 supplied, and
        // the file must still load.
        EXPECT_EQ(t.getPixelType().PixelTypeID, uint64_t(c.format)) << what;
        EXPECT_EQ(t.getDataBufferSize() != 0, c.format != LPF_Unset) << what;
        if (c.format == LPF_Unset)
        {
            EXPECT_EQ(t.getWidth(0), 0u) << what;
        }
    }
}

TEST(AstcReader, DimensionsAndData)
{
    const CMOXTexture one = load(join({astcHeader(4, 4, 1, 1, 1, 1), sequence(16, 5)}));
    ASSERT_EQ(one.getDataBufferSize(), 16u);
    EXPECT_EQ(0, std::memcmp(one.getDataPtr(0), sequence(16, 5).data(), 16));
    EXPECT_EQ(one.getNumMIPLevels(), 1u);
    EXPECT_EQ(one.getNumFaces(), 1u);
    EXPECT_EQ(one.getChannelType(), LVT_UnsignedByteNorm);

    // Three-byte dimensions, least significant first: 0x010203 x 2 pixels.
    const CMOXTexture wide = load(join({astcHeader(4, 4, 1, 0x010203, 2, 1), sequence(16 * 0x4081, 5)}));
    // 0x010203 is 66051 pixels, which round up to 16513 = 0x4081 blocks of width 4; two rows of
    // pixels fit one row of blocks.
    EXPECT_EQ(wide.getWidth(0), 0x010203u);
    EXPECT_EQ(wide.getDataBufferSize(), 16u * 0x4081);

    std::vector<uint8_t> shortHeader = astcHeader(4, 4, 1, 1, 1, 1);
    shortHeader.pop_back();
    // More blocks than 4 GiB hold: the sizes stay, without data.
    const CMOXTexture huge = load(join({astcHeader(4, 4, 4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF), sequence(16, 0)}));
    // Each side needs 2^22 blocks, so the data would take 2^66 * 16 = 2^70 bytes, more than even a
    // 64-bit size can hold.
    EXPECT_EQ(huge.getWidth(0), 0xFFFFFFu);
    EXPECT_EQ(huge.getDataBufferSize(), 0u);

    // Byte-swapped magic, data cut short, header cut short.
    for (const auto& bytes : {astcHeader(4, 4, 1, 8, 8, 1, 0x13ABA15C),
                              join({astcHeader(4, 4, 1, 8, 8, 1), sequence(63, 0)}), shortHeader})
    {
        // 8 x 8 pixels need 2 x 2 blocks, 64 bytes, so 63 is one short.
        const CMOXTexture t = load(bytes);
        EXPECT_EQ(t.getDataBufferSize(), 0u);
        EXPECT_EQ(t.getWidth(0), 0u);
    }
}
