/*
 * Pins the byte layout of the MOX headers by converting between header structs and raw buffers,
 * without touching a file. Fields get distinct values, so two that were swapped would not compare
 * equal. Version 3 is written and read back, while the legacy layouts are read from numbered
 * words.
 */
#include "texture/MOXFileFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace moxtexture;

TEST(MOXFileFormat, V3HeaderIsFiftyTwoBytesFieldByField)
{
    MOXTextureHeaderV3 h;
    h.u32Flags = 2;
    h.u64PixelFormat = 0x0808080861626772ull;
    h.u32ColourSpace = 1;
    h.u32ChannelType = 12;
    h.u32Height = 0x01020304;
    h.u32Width = 5;
    h.u32Depth = 6;
    h.u32NumSurfaces = 7;
    h.u32NumFaces = 8;
    h.u32MIPMapCount = 9;
    h.u32MetaDataSize = 0xA0B0C0D0;

    uint8_t bytes[MOX_HEADER_V3_SIZE + 4];
    // The filler shows an overrun: the byte just after the header must still be 0xEE.
    std::fill(std::begin(bytes), std::end(bytes), 0xEE);
    writeHeaderV3(h, bytes);
    EXPECT_EQ(bytes[MOX_HEADER_V3_SIZE], 0xEE) << "wrote past 52 bytes";
    const uint8_t magic[4] = {'M', 'O', 'X', 3};
    EXPECT_EQ(0, std::memcmp(bytes, magic, 4));
    // Offsets 8 and 15 are the lowest and highest bytes of the 64-bit pixel format.
    EXPECT_EQ(bytes[8], 'r');
    EXPECT_EQ(bytes[15], 8);
    EXPECT_EQ(readLE32(bytes + 24), 0x01020304u);
    EXPECT_EQ(bytes[24], 0x04);
    EXPECT_EQ(readLE32(bytes + 48), 0xA0B0C0D0u);

    const MOXTextureHeaderV3 back = readHeaderV3(bytes);
    EXPECT_EQ(back.u32Version, MOX_VERSION_3);
    EXPECT_EQ(back.u64PixelFormat, h.u64PixelFormat);
    EXPECT_EQ(back.u32Height, h.u32Height);
    EXPECT_EQ(back.u32MIPMapCount, 9u);
    EXPECT_EQ(back.u32MetaDataSize, h.u32MetaDataSize);
}

TEST(MOXFileFormat, LegacyHeaders)
{
    uint8_t bytes[MOX_HEADER_V2_SIZE];
    // Each word holds 100 plus its index, so an expected value names its place: 110 is word 10, at
    // byte 40.
    for (uint32_t i = 0; i < 13; ++i)
        writeLE32(bytes + 4 * i, 100 + i);
    const MOXTextureHeaderV1 v1 = readHeaderV1(bytes);
    EXPECT_EQ(v1.u32HeaderSize, 100u);
    EXPECT_EQ(v1.u32Height, 101u);
    EXPECT_EQ(v1.u32Width, 102u);
    EXPECT_EQ(v1.u32MIPMapCount, 103u);
    EXPECT_EQ(v1.u32Flags, 104u);
    EXPECT_EQ(v1.u32AlphaBitMask, 110u);
    const MOXTextureHeaderV2 v2 = readHeaderV2(bytes);
    EXPECT_EQ(v2.u32MOXMagic, 111u);
    EXPECT_EQ(v2.u32NumSurfaces, 112u);

    uint8_t out[MOX_HEADER_V2_SIZE];
    // The numbered size and magic must come back unchanged, so writing may not replace them with
    // the defaults checked below.
    writeHeaderV2(v2, out);
    EXPECT_EQ(0, std::memcmp(out, bytes, sizeof bytes));
    EXPECT_EQ(MOXTextureHeaderV2().u32MOXMagic, 0x21584F4Du);
    EXPECT_EQ(MOXTextureHeaderV2().u32HeaderSize, 52u);
}
