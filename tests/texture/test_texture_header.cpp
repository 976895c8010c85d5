/*
 * Checks the header on its own: the dimensions of MIP levels, data sizes in bytes, and the
 * accounting of metadata blocks. Sizes are computed after a level is raised to the format's
 * smallest size, and a header whose size cannot be held answers 0. Typed setters such as
 * orientation, border and bump map store their values as ordinary blocks, which cost 12 bytes plus
 * their data, so the tests follow the running total. The last test covers the mapping to and from
 * graphics API formats.
 */
#include "texture/CMOXTextureHeader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace moxtexture;

namespace
{

const PixelType kRGBA8(0x0808080861626772ull);

// Takes width before height, whereas the constructor expects height first; the swap happens here
// once, so that the tables can list sizes as width x height.
CMOXTextureHeader header(uint64_t format, uint32_t w, uint32_t h, uint32_t d = 1, uint32_t mips = 1,
                         uint32_t members = 1, uint32_t faces = 1)
{
    return CMOXTextureHeader(PixelType(format), h, w, d, mips, members, faces);
}

} // namespace

TEST(TextureHeader, DefaultIsEmpty)
{
    const CMOXTextureHeader h;
    EXPECT_EQ(h.getFileHeader().u32Version, MOX_VERSION_3);
    EXPECT_EQ(h.getPixelType().PixelTypeID, uint64_t(LPF_Unset));
    EXPECT_EQ(h.getNumMIPLevels(), 0u);
    EXPECT_EQ(h.getWidth(0), 0u);
    EXPECT_EQ(h.getHeight(0), 0u);
    EXPECT_EQ(h.getDataSize(-1, true, true), 0u);
    EXPECT_EQ(h.getMetaDataSize(), 0u);
    EXPECT_TRUE(h.getMetaDataMap().empty());
}

TEST(TextureHeader, MipDimensions)
{
    const CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 16, 4, 2, 5);
    // Each dimension is halved on its own and stops at 1, so the width can go on shrinking after
    // height and depth have reached it.
    const uint32_t w[] = {16, 8, 4, 2, 1}, hh[] = {4, 2, 1, 1, 1}, d[] = {2, 1, 1, 1, 1};
    for (uint32_t l = 0; l < 5; ++l)
    {
        EXPECT_EQ(h.getWidth(l), w[l]);
        EXPECT_EQ(h.getHeight(l), hh[l]);
        EXPECT_EQ(h.getDepth(l), d[l]);
    }
    EXPECT_EQ(h.getWidth(5), 0u);
    EXPECT_EQ(h.getDepth(100), 0u);
    EXPECT_EQ(h.getNumZSlicesUptoLevel(0), 0u);
    // The level itself is excluded: levels 0 and 1 have 2 + 1 = 3 slices. A level past the end is
    // cut to the chain, so the next line gets 2 + 1 + 1 + 1 + 1 = 6.
    EXPECT_EQ(h.getNumZSlicesUptoLevel(2), 3u);
    EXPECT_EQ(h.getNumZSlicesUptoLevel(50), 6u);

    // A hostile MIP count answers at once: levels from 32 on are one slice each.
    const CMOXTextureHeader deep = header(kRGBA8.PixelTypeID, 1, 1, 4, 1000);
    EXPECT_EQ(deep.getNumZSlicesUptoLevel(0xFFFFFFFF), 4u + 2 + 30 + 968);
}

struct SizeCase
{
    const char* what;
    uint64_t format;
    uint32_t w, h, d, mips, members, faces;
    int level;
    // False counts one member or one face instead of all: a single 2x2 RGBA8 image is 16 bytes,
    // and its six faces are 96.
    bool allMembers, allFaces;
    uint32_t bytes;
};

class DataSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(DataSize, MatchesHandComputedSize)
{
    const SizeCase c = GetParam();
    const CMOXTextureHeader h = header(c.format, c.w, c.h, c.d, c.mips, c.members, c.faces);
    EXPECT_EQ(h.getDataSize(c.level, c.allMembers, c.allFaces), c.bytes) << c.what;
}

// A 5x5 image at 4 bits is raised to 8x8, 64 * 4 / 8 = 32 bytes. Block formats round up: 17x9 in
// 8x8 blocks is 3 * 2 blocks of 16 bytes, 96. The 1-bit chain is 8x3 and 8x1 pixels once raised,
// 32 bits or 4 bytes. Levels past 1x1 still cost a pixel each, so the 16x16 chain of 1364 bytes
// grows by 2 * 4 to 1372.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataSize,
    ::testing::Values(
        SizeCase{"5x5 RUVEV1 4bpp raised to 8x8", 2, 5, 5, 1, 1, 1, 1, -1, true, true, 32},
        SizeCase{"5x5 RUVEV1 HDR 6bpp", 55, 5, 5, 1, 1, 1, 1, -1, true, true, 64},
        SizeCase{"5x5 RUVEV1 HDR 8bpp", 56, 5, 5, 1, 1, 1, 1, -1, true, true, 64},
        SizeCase{"5x5 RUVEV2 HDR 6bpp: 8x8/2 + 8x8/4", 57, 5, 5, 1, 1, 1, 1, -1, true, true, 48},
        SizeCase{"17x9 ASTC 8x8: 3x2 blocks", 34, 17, 9, 1, 1, 1, 1, -1, true, true, 96},
        SizeCase{"5x5x5 ASTC 4x4x4: 2x2x2 blocks", 44, 5, 5, 5, 1, 1, 1, -1, true, true, 128},
        SizeCase{"3x1 format 74 raised to 4x1", 74, 3, 1, 1, 1, 1, 1, -1, true, true, 16},
        SizeCase{"BC7 is 16 bytes per 4x4 block", 15, 5, 4, 1, 1, 1, 1, -1, true, true, 32},
        SizeCase{"BC6H likewise", 14, 4, 4, 1, 1, 1, 1, -1, true, true, 16},
        SizeCase{"1 bpp black and white, bits summed before dividing", 18, 3, 3, 1, 2, 1, 1, -1, true, true,
                 4},
        SizeCase{"KVNIC has no data", 730, 4, 4, 1, 1, 1, 1, -1, true, true, 0},
        SizeCase{"unset format has no data", 835, 4, 4, 1, 1, 1, 1, -1, true, true, 0},
        SizeCase{"RGBA8 chain 4x4,2x2,1x1 with members and faces", 0x0808080861626772ull, 4, 4, 1, 3, 2, 6,
                 -1, true, true, (64 + 16 + 4) * 12},
        SizeCase{"one level, one face", 0x0808080861626772ull, 4, 4, 1, 3, 2, 6, 1, false, false, 16},
        SizeCase{"one level, all faces", 0x0808080861626772ull, 4, 4, 1, 3, 2, 6, 1, false, true, 96},
        SizeCase{"level past the last", 0x0808080861626772ull, 4, 4, 1, 3, 1, 1, 5, true, true, 0},
        SizeCase{"RUVEV 2bpp MIP levels stay at 16x8", 0, 16, 16, 1, 5, 1, 1, 4, true, true, 32},
        SizeCase{"levels past 1x1 stay 1x1", 0x0808080861626772ull, 16, 16, 1, 7, 1, 1, 6, true, true, 4},
        SizeCase{"whole chain with two levels past 1x1", 0x0808080861626772ull, 16, 16, 1, 7, 1, 1, -1, true,
                 true, 1372}));

TEST(TextureHeader, RefusesOutOfRangeHeaders)
{
    // A row is refused for having more than 32 levels or a size that does not fit 32 bits. The
    // members row shows why the multiplication must be wide: 0x40000000 * 6 is 0x180000000, which
    // 32 bits would cut to 0x80000000.
    const struct
    {
        const char* what;
        uint32_t w, h, d, mips, members, faces;
    } cases[] = {
        {"MIP count 40", 1u << 31, 1, 1, 40, 1, 1},
        {"MIP count 33 on a small image", 16, 16, 1, 33, 1, 1},
        {"data size past 4 GiB", 65536, 65536, 1, 1, 1, 1},
        {"members times faces wrap in 32 bits", 4, 4, 1, 1, 0x40000000, 6},
        {"dimensions whose product overflows 64 bits", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        const CMOXTextureHeader h = header(kRGBA8.PixelTypeID, c.w, c.h, c.d, c.mips, c.members, c.faces);
        EXPECT_FALSE(h.isSizeValid()) << c.what;
        EXPECT_EQ(h.getDataSize(-1, true, true), 0u) << c.what;
        EXPECT_EQ(h.getDataSize(0, false, false), 0u) << c.what;
    }
    // Dimensions of a refused header still answer without undefined shifts.
    const CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 1u << 31, 1, 1, 40);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so a level that deep must answer
    // 1 without the shift. Below that the shift holds: 2^31 shifted by 31 is 1, by 30 it is 2.
    EXPECT_EQ(h.getWidth(33), 1u);
    EXPECT_EQ(h.getWidth(31), 1u);
    EXPECT_EQ(h.getWidth(30), 2u);

    // The largest legal chain and a 0-sized level-0 header are accepted.
    EXPECT_TRUE(header(kRGBA8.PixelTypeID, 16, 16, 1, 5).isSizeValid());
    EXPECT_TRUE(header(kRGBA8.PixelTypeID, 0, 0, 0, 1).isSizeValid());
    EXPECT_EQ(header(kRGBA8.PixelTypeID, 0, 0, 0, 1).getDataSize(), 4u);
}

TEST(TextureHeader, TextureSize)
{
    EXPECT_EQ(header(kRGBA8.PixelTypeID, 4, 4).getTextureSize(), 16u);
    // 0xFFFFFFFF stands for no answer with this ASTC format. The other two cases get a pixel count
    // after raising, so 5x5 in format 2 gives 8 * 8 = 64.
    EXPECT_EQ(header(LPF_ASTC_4x4, 4, 4).getTextureSize(), 0xFFFFFFFFu);
    EXPECT_EQ(header(2, 5, 5).getTextureSize(), 64u);
}

TEST(TextureHeader, MetaDataAccounting)
{
    CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 4, 4);
    const uint8_t four[4] = {1, 2, 3, 4}, eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    h.addMetaData(MetaDataBlock(0x11223344, 5, 4, four));
    EXPECT_EQ(h.getMetaDataSize(), 16u);
    // The same fourcc and key replace the old block, so its 16 bytes leave the total before 20 are
    // added.
    h.addMetaData(MetaDataBlock(0x11223344, 5, 8, eight));
    EXPECT_EQ(h.getMetaDataSize(), 20u);
    ASSERT_EQ(h.getMetaDataMap().at(0x11223344).size(), 1u);
    const MetaDataBlock got = h.getMetaData(0x11223344, 5);
    ASSERT_EQ(got.u32DataSize, 8u);
    EXPECT_EQ(0, std::memcmp(got.Data.get(), eight, 8));

    // A zero-size block and a block without data still count 12 bytes.
    h.addMetaData(MetaDataBlock(0x11223344, 6, 0));
    EXPECT_EQ(h.getMetaDataSize(), 32u);

    h.removeMetaData(0x11223344, 5);
    EXPECT_EQ(h.getMetaDataSize(), 12u);
    h.removeMetaData(0x11223344, 5); // absent: nothing happens
    h.removeMetaData(0x99, 1);
    EXPECT_EQ(h.getMetaDataSize(), 12u);

    const MetaDataBlock none = h.getMetaData(0x11223344, 5);
    EXPECT_EQ(none.u32Fourcc, 0u);
    EXPECT_EQ(none.u32DataSize, 0u);
    EXPECT_EQ(none.Data, nullptr);

    // Copies are deep.
    CMOXTextureHeader copy(h);
    // Replaces a block in the copy; if the two headers shared their map, the original would change
    // too.
    copy.addMetaData(MetaDataBlock(0x11223344, 6, 4, four));
    EXPECT_EQ(h.getMetaData(0x11223344, 6).u32DataSize, 0u);
    EXPECT_EQ(copy.getMetaData(0x11223344, 6).u32DataSize, 4u);
}

TEST(TextureHeader, ConstructedFromFileHeaderAndBlocks)
{
    MOXTextureHeaderV3 v3;
    v3.u64PixelFormat = kRGBA8.PixelTypeID;
    v3.u32Width = v3.u32Height = 2;
    v3.u32Depth = v3.u32NumSurfaces = v3.u32NumFaces = v3.u32MIPMapCount = 1;
    v3.u32MetaDataSize = 100; // taken as given, then grown by each block added
    const uint8_t o[3] = {0, 2, 0};
    const MetaDataBlock blocks[2] = {MetaDataBlock(MOX_METADATA_FOURCC, 3, 3, o), MetaDataBlock(7, 1, 0)};
    const CMOXTextureHeader h(v3, 2, blocks);
    EXPECT_EQ(h.getMetaDataSize(), 100u + 15 + 12);
    EXPECT_EQ(h.getOrientation(LA_Y), 2);
    EXPECT_EQ(CMOXTextureHeader(v3, 0, nullptr).getMetaDataSize(), 100u);
}

TEST(TextureHeader, LibraryBlocks)
{
    CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 4, 4);
    h.setOrientation(LO_Up);
    EXPECT_EQ(h.getOrientation(LA_X), 0);
    EXPECT_EQ(h.getOrientation(LA_Y), 2);
    // Each axis has its own byte and its own flag value, so flags can be combined. The second call
    // replaces the block, and the size stays at 12 + 3.
    h.setOrientation(LO_Left | LO_Up | LO_Out);
    EXPECT_EQ(h.getOrientation(LA_X), 1);
    EXPECT_EQ(h.getOrientation(LA_Z), 4);
    EXPECT_EQ(h.getMetaDataSize(), 15u);

    EXPECT_FALSE(h.isBumpMap());
    // The block is a 4-byte float followed by four order letters: longer text is cut and shorter
    // text is filled with zeros, so the size is 12 + 8 = 20 either way.
    h.setBumpMap(2.5f, "abcde");
    EXPECT_TRUE(h.isBumpMap());
    MetaDataBlock bump = h.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BUMP_MAP);
    ASSERT_EQ(bump.u32DataSize, 8u);
    float scale;
    std::memcpy(&scale, bump.Data.get(), 4);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(0, std::memcmp(bump.Data.get() + 4, "abcd", 4));
    h.setBumpMap(1.0f, "xy");
    bump = h.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BUMP_MAP);
    EXPECT_EQ(0, std::memcmp(bump.Data.get() + 4, "xy\0\0", 4));
    EXPECT_EQ(h.getMetaDataSize(), 15u + 20);

    // Unlike the bump map order, this text is not padded: five letters take 5 bytes, and letters
    // past the sixth are dropped.
    h.setCubeMapOrder("XxYyZ");
    EXPECT_EQ(h.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_CUBE_MAP_ORDER).u32DataSize, 5u);
    h.setCubeMapOrder("XxYyZzQQ");
    EXPECT_EQ(h.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_CUBE_MAP_ORDER).u32DataSize, 6u);
    EXPECT_EQ(h.getMetaDataSize(), 15u + 20 + 18);

    // Starting from 9 shows that a missing border block writes zeros instead of leaving the
    // arguments alone.
    uint32_t x = 9, y = 9, z = 9;
    h.getBorder(x, y, z);
    EXPECT_EQ(x + y + z, 0u);
    h.setBorder(1, 2, 3);
    h.getBorder(x, y, z);
    EXPECT_EQ(x * 100 + y * 10 + z, 123u);
    EXPECT_EQ(h.getMetaDataSize(), 15u + 20 + 18 + 24);
}

TEST(TextureHeader, ShortLibraryBlocksReadAsAbsent)
{
    CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 4, 4);
    const uint8_t one[1] = {1};
    h.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_ORIENTATION, 1, one));
    h.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BORDER, 1, one));
    h.addMetaData(MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_CHANNEL_TYPES, 1, one));
    // The one byte present is still used for X; Y lies past the end of the data and reads as 0.
    EXPECT_EQ(h.getOrientation(LA_X), 1);
    EXPECT_EQ(h.getOrientation(LA_Y), 0);
    uint32_t x, y, z;
    h.getBorder(x, y, z);
    EXPECT_EQ(x + y + z, 0u);
    LumakitVariableType types[4];
    // One byte cannot describe four channels, so the last channel reports the default type rather
    // than a value from past the data.
    h.getChannelType(types);
    EXPECT_EQ(types[3], LVT_UnsignedByteNorm);

    // A short per-channel-type block is grown to four bytes by setChannelType.
    const uint32_t before = h.getMetaDataSize();
    h.setChannelType(LVT_SignedFloat);
    EXPECT_EQ(h.getMetaDataSize(), before + 3);
    h.getChannelType(types);
    EXPECT_EQ(types[0], LVT_SignedFloat);
    EXPECT_EQ(types[3], LVT_SignedFloat);
}

TEST(TextureHeader, ChannelTypes)
{
    CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 4, 4);
    // Without a per-channel block the single type is kept outside the metadata, so their size
    // stays 0.
    h.setChannelType(LVT_UnsignedByte);
    EXPECT_EQ(h.getChannelType(), LVT_UnsignedByte);
    EXPECT_EQ(h.getMetaDataSize(), 0u); // no block was created

    const LumakitVariableType four[4] = {LVT_SignedFloat, LVT_UnsignedByte, LVT_SignedByte, LVT_Float};
    h.setChannelType(four);
    EXPECT_EQ(h.getMetaDataSize(), 16u);
    EXPECT_EQ(h.getChannelType(), LVT_SignedFloat);
    LumakitVariableType got[4] = {};
    h.getChannelType(got);
    EXPECT_EQ(got[1], LVT_UnsignedByte);
    EXPECT_EQ(got[2], LVT_SignedByte);

    // With the block present, one type goes to every channel.
    h.setChannelType(LVT_UnsignedShort);
    h.getChannelType(got);
    for (auto t : got)
        EXPECT_EQ(t, LVT_UnsignedShort);
    EXPECT_EQ(h.getMetaDataSize(), 16u);
}

TEST(TextureHeader, KVNICParameters)
{
    CMOXTextureHeader h = header(730, 4, 4);
    // The three arguments are stored in order as little-endian 32-bit words, so the block takes 12
    // + 12 = 24 bytes.
    h.setKVNICMetaData(static_cast<LumakitKVNICMode>(1), LCQ_High, static_cast<LumakitMemoryLayout>(7));
    EXPECT_EQ(h.getMetaDataSize(), 24u);
    const MetaDataBlock b = h.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_KVNIC_PARAMETERS);
    ASSERT_EQ(b.u32DataSize, 12u);
    EXPECT_EQ(readLE32(b.Data.get()), 1u);
    EXPECT_EQ(readLE32(b.Data.get() + 4), 3u);
    EXPECT_EQ(readLE32(b.Data.get() + 8), 7u);
    h.setKVNICMetaData(LKM_Default, LCQ_Fastest, LML_Linear);
    EXPECT_EQ(h.getMetaDataSize(), 24u);
}

TEST(TextureHeader, PremultipliedFlagAndApiFormats)
{
    CMOXTextureHeader h = header(kRGBA8.PixelTypeID, 4, 4);
    h.setIsPreMultiplied(true);
    EXPECT_TRUE(h.isPreMultiplied());
    // The colour space picks between Vulkan's R8G8B8A8 UNORM (37) and SRGB (43) for the same pixel
    // format.
    EXPECT_EQ(h.getVulkanFormat(), 37u);
    h.setColourSpace(LCS_sRGB);
    EXPECT_EQ(h.getVulkanFormat(), 43u);

    EXPECT_TRUE(h.setD3DFormat(0x34545844)); // "DXT4"
    EXPECT_EQ(h.getPixelType().PixelTypeID, uint64_t(LPF_DXT4));
    EXPECT_TRUE(h.isPreMultiplied());
    // A code with no match keeps the format but clears the premultiplied flag, so a caller must
    // not take false to mean that nothing changed.
    EXPECT_FALSE(h.setD3DFormat(12345));
    EXPECT_EQ(h.getPixelType().PixelTypeID, uint64_t(LPF_DXT4));
    EXPECT_FALSE(h.isPreMultiplied());

    // 29 is DXGI's sRGB form of RGBA8, so the colour space has to agree along with the format; the
    // refused 95 below leaves the format in place.
    EXPECT_TRUE(h.setDXGIFormat(29));
    EXPECT_EQ(h.getPixelType(), kRGBA8);
    EXPECT_EQ(h.getColourSpace(), LCS_sRGB);
    EXPECT_FALSE(h.setDXGIFormat(95));
    EXPECT_EQ(h.getPixelType(), kRGBA8);
}
