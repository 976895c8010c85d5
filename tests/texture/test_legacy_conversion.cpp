/*
 * Checks the conversion between the old MOX headers and version 3 in both directions. Reading goes
 * from a numeric legacy type to a pixel type, channel type, colour space and premultiplied flag,
 * then through whole version 1 and 2 headers, whose flag bits turn into faces, levels and metadata
 * blocks. Writing goes from a version 3 header to a version 2 one, where the legacy code depends
 * on the chosen interface and 0xFFFFFFFF means that there is none. The conversions fill a header
 * and metadata map supplied by the caller, and some tests reuse both to show that old contents are
 * replaced.
 */
#include "texture/LegacyHeaderConversion.h"

#include "support/LetterFormat.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace moxtexture;
using moxtest::letters;

namespace
{

// The low byte of flags is the legacy pixel type and the higher bits are options, so callers
// combine both with |. mips counts the levels below the base one: 0 means a single level.
MOXTextureHeaderV1 v1(uint32_t flags, uint32_t mips = 0, uint32_t w = 16, uint32_t h = 8)
{
    MOXTextureHeaderV1 l;
    l.u32Flags = flags;
    l.u32MIPMapCount = mips;
    l.u32Width = w;
    l.u32Height = h;
    return l;
}

} // namespace

TEST(LegacyConversion, MapsLegacyPixelTypes)
{
    const struct
    {
        uint32_t legacy;
        PixelType format;
        uint32_t type, cs;
        bool premultiplied;
    } cases[] = {
        {0x00, letters("argb", 4, 4, 4, 4), 4, 0, false},   {0x0D, PixelType(uint64_t(3)), 0, 0, false},
        {0x12, letters("rgba", 8, 8, 8, 8), 0, 0, false},   {0x1A, letters("bgra", 8, 8, 8, 8), 0, 0, false},
        {0x21, PixelType(uint64_t(LPF_DXT2)), 0, 0, true},  {0x23, PixelType(uint64_t(LPF_DXT4)), 0, 0, true},
        {44, letters("argb", 2, 10, 10, 10), 8, 0, false},  {52, letters("gr", 32, 32), 12, 0, false},
        {90, letters("rgba", 16, 16, 16, 16), 7, 0, false}, {96, letters("bgr", 10, 11, 11), 13, 0, false},
        {98, letters("rgba", 8, 8, 8, 8), 0, 1, false},     {123, letters("r", 8), 0, 0, false},
        {125, PixelType(uint64_t(19)), 12, 0, false},       {146, letters("rgba", 8, 8, 8, 8), 0, 1, true},
        {170, letters("bgrx", 4, 4, 4, 4), 4, 1, false},    {181, letters("abgr", 8, 8, 8, 8), 0, 0, true},
    };
    for (const auto& c : cases)
    {
        PixelType p;
        // The outputs start with values that differ from the expected ones, the premultiplied flag
        // as the exact opposite, so a mapping that leaves one of the four unwritten is caught.
        LumakitColourSpace cs = LCS_BT2020;
        LumakitVariableType t = LVT_Invalid;
        bool pm = !c.premultiplied;
        MapLegacyEnumToNewFormat(c.legacy, p, cs, t, pm);
        EXPECT_EQ(p, c.format) << c.legacy;
        EXPECT_EQ(t, c.type) << c.legacy;
        EXPECT_EQ(cs, c.cs) << c.legacy;
        EXPECT_EQ(pm, c.premultiplied) << c.legacy;
    }
    // These numbers lie between listed codes or beyond the last one, and 256 no longer fits the
    // type byte. Each has to overwrite all four outputs with the unset defaults, which is why they
    // are seeded with something else.
    for (uint32_t unlisted : {14u, 15u, 30u, 31u, 55u, 63u, 71u, 79u, 128u, 143u, 182u, 255u, 256u})
    {
        PixelType p;
        LumakitColourSpace cs = LCS_sRGB;
        LumakitVariableType t = LVT_UnsignedByteNorm;
        bool pm = true;
        MapLegacyEnumToNewFormat(unlisted, p, cs, t, pm);
        EXPECT_EQ(p.PixelTypeID, uint64_t(LPF_Unset)) << unlisted;
        EXPECT_EQ(t, LVT_Invalid) << unlisted;
        EXPECT_EQ(cs, LCS_lRGB) << unlisted;
        EXPECT_FALSE(pm) << unlisted;
    }
}

TEST(LegacyConversion, Version1CubeMap)
{
    MOXTextureHeaderV3 h;
    MetaDataMap meta;
    meta[5][5] = MetaDataBlock(5, 5, 4); // replaced
    // 0x1000 marks a cube map. Version 1 has no surface count, so the flag alone gives six faces
    // and one surface, and 0x0D becomes format 3.
    ConvertTextureHeader1To3(v1(0x0D | 0x1000), h, meta);
    EXPECT_EQ(h.u32Version, MOX_VERSION_3);
    EXPECT_EQ(h.u64PixelFormat, 3u);
    EXPECT_EQ(h.u32MIPMapCount, 1u);
    EXPECT_EQ(h.u32NumFaces, 6u);
    EXPECT_EQ(h.u32NumSurfaces, 1u);
    EXPECT_EQ(h.u32Depth, 1u);
    EXPECT_EQ(h.u32Width, 16u);
    EXPECT_EQ(h.u32Height, 8u);
    EXPECT_EQ(h.u32Flags, 0u);
    EXPECT_EQ(h.u32MetaDataSize, 0u);
    EXPECT_TRUE(meta.empty());
}

TEST(LegacyConversion, Version1FlagBlocks)
{
    MOXTextureHeaderV3 h;
    MetaDataMap meta;
    // 0x10000 marks a vertically flipped image. The 3 passed here excludes the base level, so
    // version 3 reports 4.
    ConvertTextureHeader1To3(v1(0x12 | 0x10000, 3), h, meta);
    EXPECT_EQ(h.u32MIPMapCount, 4u);
    // A block costs 12 bytes besides its contents, so the 3 orientation bytes make 15.
    EXPECT_EQ(h.u32MetaDataSize, 15u);
    ASSERT_EQ(meta.size(), 1u);
    const MetaDataBlock& o = meta.at(MOX_METADATA_FOURCC).at(MOX_KEY_ORIENTATION);
    ASSERT_EQ(o.u32DataSize, 3u);
    EXPECT_EQ(o.Data[0], 0);
    EXPECT_EQ(o.Data[1], 2);
    EXPECT_EQ(o.Data[2], 0);

    // Uses the same header and map again, so leftovers from the first call would show up in the
    // counts. 0x400 adds a bump map block of 8 bytes: 15 + 12 + 8 = 35. The 0x100 and 0x8000 bits
    // add no metadata.
    ConvertTextureHeader1To3(v1(0x12 | 0x10000 | 0x400 | 0x100 | 0x8000), h, meta);
    EXPECT_EQ(h.u32MetaDataSize, 35u);
    EXPECT_EQ(meta.at(MOX_METADATA_FOURCC).size(), 2u);
    const MetaDataBlock& b = meta.at(MOX_METADATA_FOURCC).at(MOX_KEY_BUMP_MAP);
    ASSERT_EQ(b.u32DataSize, 8u);
    float scale;
    // Data is a byte array, so the float is copied out instead of being read through a cast
    // pointer, which would break the aliasing rules. The channel order follows it as four letters.
    std::memcpy(&scale, b.Data.get(), 4);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(0, std::memcmp(b.Data.get() + 4, "xyz", 4));

    // Legacy DXT2 is premultiplied.
    ConvertTextureHeader1To3(v1(0x21), h, meta);
    EXPECT_EQ(h.u32Flags, 2u);
    // An unknown legacy type gives the unset format.
    ConvertTextureHeader1To3(v1(0x0E), h, meta);
    EXPECT_EQ(h.u64PixelFormat, uint64_t(LPF_Unset));
    EXPECT_EQ(h.u32ChannelType, uint32_t(LVT_Invalid));
}

TEST(LegacyConversion, Version2Surfaces)
{
    // Version 2 counts each cube face as a surface, so the count is divided by 6 and the remainder
    // dropped: 13 gives 2. The result is at least 1, both for 3 surfaces of a cube map and for a
    // count of 0 without one.
    const struct
    {
        uint32_t flags, surfaces, expectSurfaces, expectFaces;
    } cases[] = {
        {0x12 | 0x1000, 3, 1, 6},  // fewer surfaces than faces
        {0x12 | 0x1000, 12, 2, 6}, // two cube maps
        {0x12 | 0x1000, 13, 2, 6}, {0x12, 5, 5, 1}, {0x12, 0, 1, 1},
    };
    for (const auto& c : cases)
    {
        MOXTextureHeaderV2 l;
        // Assigns only the version 1 part of the header; the fields that version 2 adds are set
        // one by one below.
        static_cast<MOXTextureHeaderV1&>(l) = v1(c.flags);
        l.u32HeaderSize = 52;
        l.u32MOXMagic = 0; // not examined
        l.u32NumSurfaces = c.surfaces;
        MOXTextureHeaderV3 h;
        MetaDataMap meta;
        ConvertTextureHeader2To3(l, h, meta);
        EXPECT_EQ(h.u32NumSurfaces, c.expectSurfaces) << c.surfaces;
        EXPECT_EQ(h.u32NumFaces, c.expectFaces) << c.surfaces;
    }
}

TEST(LegacyConversion, Version3To2)
{
    CMOXTextureHeader rgba(letters("rgba", 8, 8, 8, 8), 8, 8);
    // The reverse of the reading rules: one level is written as a count of 0, and 8 x 8 texels of
    // 4 bytes give a data size of 256. Code 0x12 is the one that the first test reads as rgba
    // 8888.
    MOXTextureHeaderV2 l = ConvertTextureHeader3To2(rgba, LLA_OGLES);
    EXPECT_EQ(l.u32Flags, 0x12u);
    EXPECT_EQ(l.u32NumSurfaces, 1u);
    EXPECT_EQ(l.u32HeaderSize, 52u);
    EXPECT_EQ(l.u32MOXMagic, MOX_LEGACY_MAGIC);
    EXPECT_EQ(l.u32DataSize, 256u);
    EXPECT_EQ(l.u32BitCount, 32u);
    EXPECT_EQ(l.u32MIPMapCount, 0u);

    CMOXTextureHeader unset(PixelType(uint64_t(LPF_Unset)), 4, 4);
    // An unset format has no code under any interface number from 0 to 8, and 8 has none even for
    // plain RGBA8.
    for (uint32_t api = 0; api <= 8; ++api)
        EXPECT_EQ(ConvertTextureHeader3To2(unset, static_cast<LumakitLegacyApi>(api)).u32Flags, 0xFFFFFFFFu);
    EXPECT_EQ(ConvertTextureHeader3To2(rgba, static_cast<LumakitLegacyApi>(8)).u32Flags, 0xFFFFFFFFu);

    // Flags for levels, RUVEV1 alpha, cube maps, bump maps and flipped orientation.
    CMOXTextureHeader cube(PixelType(uint64_t(3)), 16, 16, 1, 3, 2, 6);
    cube.setBumpMap(1.0f, "xyz");
    cube.setOrientation(LO_Up);
    l = ConvertTextureHeader3To2(cube, LLA_DX9);
    // 13 is the type code; the other bits stand for levels, alpha, cube map, bump map and flipped
    // orientation, in that order.
    EXPECT_EQ(l.u32Flags, 13u | 0x100 | 0x8000 | 0x1000 | 0x400 | 0x10000);
    EXPECT_EQ(l.u32AlphaBitMask, 1u);
    EXPECT_EQ(l.u32NumSurfaces, 12u);
    EXPECT_EQ(l.u32MIPMapCount, 2u);

    // The code depends on the interface as well as the format, so each row names one. Channel
    // order need not survive a round trip: rg 32 32 is written as 52 for LLA_DX9, while the first
    // test reads 52 as gr 32 32.
    const struct
    {
        PixelType format;
        uint32_t type, cs;
        bool premultiplied;
        LumakitLegacyApi api;
        uint32_t legacy;
    } cases[] = {
        {letters("argb", 8, 8, 8, 8), 8, 0, false, LLA_D3DM, 5},
        {letters("gr", 8, 8), 9, 0, false, LLA_DX9, 65},
        {letters("rg", 32, 32), 12, 0, false, LLA_DX9, 52},
        {PixelType(uint64_t(LPF_DXT3)), 3, 0, false, LLA_DX9, 34},
        {letters("rgb", 11, 11, 10), 12, 0, false, LLA_DX10, 96},
        {PixelType(uint64_t(LPF_DXT1)), 8, 0, false, LLA_DX10, 128},
        {PixelType(uint64_t(LPF_DXT5)), 8, 1, false, LLA_DX10, 133},
        {PixelType(uint64_t(LPF_BC5)), 9, 0, false, LLA_DX10, 137},
        {letters("r", 8), 3, 0, false, LLA_DX10, 122},
        {letters("abgr", 8, 8, 8, 8), 0, 1, true, LLA_OGLES3, 176},
        {letters("a", 8), 0, 0, false, LLA_OGLES3, 155},
        {letters("bgra", 4, 4, 4, 4), 4, 1, true, LLA_OGLES3, 170},
        {PixelType(uint64_t(LPF_BW1bpp)), 7, 3, false, LLA_OGLES3, 156},
        {PixelType(uint64_t(6)), 0, 0, false, LLA_OGL, 54},
    };
    for (const auto& c : cases)
    {
        CMOXTextureHeader h(c.format, 4, 4, 1, 1, 1, 1, static_cast<LumakitColourSpace>(c.cs),
                            static_cast<LumakitVariableType>(c.type), c.premultiplied);
        EXPECT_EQ(ConvertTextureHeader3To2(h, c.api).u32Flags, c.legacy) << c.legacy;
    }
    // Interface 7 has no code for sRGB 16-bit formats in linear space or for a premultiplied l 8.
    CMOXTextureHeader none(letters("rgb", 5, 6, 5), 4, 4, 1, 1, 1, 1, LCS_lRGB, LVT_UnsignedShortNorm);
    EXPECT_EQ(ConvertTextureHeader3To2(none, LLA_OGLES3).u32Flags, 0xFFFFFFFFu);
    CMOXTextureHeader l8(letters("l", 8), 4, 4, 1, 1, 1, 1, LCS_lRGB, LVT_UnsignedByteNorm, true);
    EXPECT_EQ(ConvertTextureHeader3To2(l8, LLA_OGLES3).u32Flags, 0xFFFFFFFFu);
}
