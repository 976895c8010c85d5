#include "support/MoxFileBuilder.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace moxtexture;
using moxtest::kMox3;
using moxtest::kRGBA8;
using moxtest::MoxFileBuilder;

namespace
{

std::vector<uint8_t> seq(size_t n, uint8_t first)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(first + i);
    return v;
}

bool holds(const CMOXTexture& t, uint32_t level, uint32_t member, uint32_t face,
           const std::vector<uint8_t>& want)
{
    const uint8_t* p = t.getDataPtr(level, member, face, 0);
    return p && std::memcmp(p, want.data(), want.size()) == 0;
}

void expectEmptyTexture(const CMOXTexture& t, const char* what)
{
    EXPECT_EQ(t.getDataBufferSize(), 0u) << what;
    EXPECT_EQ(t.getDataPtr(0), nullptr) << what;
    EXPECT_EQ(t.getPixelType().PixelTypeID, uint64_t(LPF_Unset)) << what;
    EXPECT_EQ(t.getWidth(0), 0u) << what;
    EXPECT_EQ(t.getNumMIPLevels(), 0u) << what;
    EXPECT_EQ(t.getMetaDataSize(), 0u) << what;
    EXPECT_TRUE(t.getMetaDataMap().empty()) << what;
}

} // namespace

TEST(MoxReader, Version3WithoutMetadataCapitalExtension)
{
    MoxFileBuilder f;
    f.v3Header(kRGBA8, 4, 2, 1, 1, 1, 2, 0, 2, 1, 0).pattern(32 + 8, 1);
    const CMOXTexture t(f.write("plain.MOX").c_str());
    EXPECT_EQ(t.getWidth(0), 4u);
    EXPECT_EQ(t.getHeight(0), 2u);
    EXPECT_EQ(t.getNumMIPLevels(), 2u);
    EXPECT_TRUE(t.isPreMultiplied());
    EXPECT_EQ(t.getColourSpace(), LCS_sRGB);
    ASSERT_EQ(t.getDataBufferSize(), 40u);
    EXPECT_TRUE(holds(t, 0, 0, 0, seq(32, 1)));
    EXPECT_TRUE(holds(t, 1, 0, 0, seq(8, 33)));
}

TEST(MoxReader, Version3MetadataAndDataAfterIt)
{
    // A foreign block, an orientation block, then the orientation again: the
    // second replaces the first and the data follow all three.
    MoxFileBuilder f;
    f.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, (12 + 5) + (12 + 3) + (12 + 3))
        .block(0x12345678, 42, {9, 8, 7, 6, 5})
        .block(kMox3, 3, {0, 0, 0})
        .block(kMox3, 3, {1, 2, 0})
        .pattern(16, 100);
    const CMOXTexture t(f.write("meta.mox").c_str());
    EXPECT_EQ(t.getOrientation(LA_X), 1);
    EXPECT_EQ(t.getOrientation(LA_Y), 2);
    const MetaDataBlock foreign = t.getMetaData(0x12345678, 42);
    ASSERT_EQ(foreign.u32DataSize, 5u);
    EXPECT_EQ(foreign.Data[4], 5);
    EXPECT_EQ(t.getMetaDataSize(), 17u + 15);
    EXPECT_TRUE(holds(t, 0, 0, 0, seq(16, 100)));
}

TEST(MoxReader, BlockPastDeclaredMetadataIsDropped)
{
    // The header declares room for the first block only; the second is dropped
    // and the data are read from where it began.
    MoxFileBuilder f;
    f.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 15).block(kMox3, 3, {0, 2, 0}).block(kMox3, 4, {1, 2, 3, 4});
    const CMOXTexture t(f.write("past.mox").c_str());
    EXPECT_EQ(t.getOrientation(LA_Y), 2);
    EXPECT_EQ(t.getMetaData(kMox3, 4).u32DataSize, 0u);
    EXPECT_EQ(t.getMetaDataSize(), 15u);
    const std::vector<uint8_t> blockStart = {0x4D, 0x4F, 0x58, 0x03};
    EXPECT_TRUE(holds(t, 0, 0, 0, blockStart));
}

TEST(MoxReader, ZeroSizeMetadataBlockIsKept)
{
    MoxFileBuilder f;
    f.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 12 + 15).block(0x55, 1, {}).block(kMox3, 3, {0, 2, 0}).pattern(4, 7);
    const CMOXTexture t(f.write("zero.mox").c_str());
    ASSERT_EQ(t.getMetaDataMap().count(0x55), 1u);
    EXPECT_EQ(t.getMetaDataMap().at(0x55).count(1), 1u);
    EXPECT_EQ(t.getOrientation(LA_Y), 2);
    EXPECT_EQ(t.getMetaDataSize(), 27u);
    EXPECT_TRUE(holds(t, 0, 0, 0, seq(4, 7)));
}

TEST(MoxReader, Version1CubeMapLandsMipMajor)
{
    // Legacy type 0x0D: RUVEV1 4 bpp RGBA (8x8 minimum, 32 bytes a level here),
    // one smaller level, six faces; the file keeps each face's chain together.
    MoxFileBuilder f;
    f.v1Header(8, 8, 1, 0x0D | 0x1000 | 0x100);
    for (uint8_t face = 0; face < 6; ++face)
        f.pattern(32, uint8_t(face * 64)).pattern(32, uint8_t(face * 64 + 32));
    const CMOXTexture t(f.write("cube1.mox").c_str());
    EXPECT_EQ(t.getPixelType().PixelTypeID, 3u);
    EXPECT_EQ(t.getNumFaces(), 6u);
    EXPECT_EQ(t.getNumMIPLevels(), 2u);
    ASSERT_EQ(t.getDataBufferSize(), 6u * 64);
    for (uint32_t face = 0; face < 6; ++face)
    {
        EXPECT_TRUE(holds(t, 0, 0, face, seq(32, uint8_t(face * 64)))) << face;
        EXPECT_TRUE(holds(t, 1, 0, face, seq(32, uint8_t(face * 64 + 32)))) << face;
    }
    EXPECT_EQ(t.getDataPtr(1, 0, 0) - t.getDataPtr(0), 6 * 32); // level 1 follows all of level 0
}

TEST(MoxReader, Version2TwoCubeMaps)
{
    // 12 surfaces with the cube flag: two array members of six faces, 2x2 RGBA8 with two levels.
    MoxFileBuilder f;
    f.v2Header(2, 2, 1, 0x12 | 0x1000 | 0x10000, 12);
    for (uint8_t member = 0; member < 2; ++member)
        for (uint8_t face = 0; face < 6; ++face)
            f.pattern(16, uint8_t(member * 120 + face * 20))
                .pattern(4, uint8_t(member * 120 + face * 20 + 16));
    const CMOXTexture t(f.write("cube2.mox").c_str());
    EXPECT_EQ(t.getNumArrayMembers(), 2u);
    EXPECT_EQ(t.getNumFaces(), 6u);
    EXPECT_EQ(t.getOrientation(LA_Y), 2);
    ASSERT_EQ(t.getDataBufferSize(), 12u * 20);
    for (uint32_t member = 0; member < 2; ++member)
        for (uint32_t face = 0; face < 6; ++face)
        {
            const uint8_t first = uint8_t(member * 120 + face * 20);
            EXPECT_TRUE(holds(t, 0, member, face, seq(16, first)));
            EXPECT_TRUE(holds(t, 1, member, face, seq(4, first + 16)));
        }
}

TEST(MoxReader, HdrTwoPartLayout)
{
    // Format 57 (RUVEV2 HDR 6 bpp), 8x8 with two levels, two array members.
    // Per surface: level 0 has a 32-byte base and a 16-byte rest, level 1 8 and 8.
    MoxFileBuilder f;
    f.v3Header(57, 8, 8, 1, 2, 1, 2, 0);
    f.pattern(32, 0).pattern(32, 32).pattern(8, 64).pattern(8, 72); // base parts: L0 m0, L0 m1, L1 m0, L1 m1
    f.pattern(16, 128).pattern(16, 144).pattern(8, 160).pattern(8, 168); // rest parts, same order
    const CMOXTexture t(f.write("hdr.mox").c_str());
    ASSERT_EQ(t.getDataBufferSize(), 2u * 48 + 2 * 16);
    std::vector<uint8_t> want = seq(32, 0), rest = seq(16, 128);
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_TRUE(holds(t, 0, 0, 0, want));
    want = seq(32, 32), rest = seq(16, 144);
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_TRUE(holds(t, 0, 1, 0, want));
    want = seq(8, 72), rest = seq(8, 168);
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_TRUE(holds(t, 1, 1, 0, want));
}

TEST(MoxReader, HdrWithoutAPlaceableBaseStaysZero)
{
    // Depth counts in the base format's size but not in the HDR size: a depth that
    // makes the base header impossible leaves the data zero.
    MoxFileBuilder f;
    f.v3Header(55, 8, 1, 0x27000081, 1, 1, 1, 0).pattern(64, 1);
    const CMOXTexture t(f.write("hdr-depth.mox").c_str());
    ASSERT_EQ(t.getDataBufferSize(), 64u);
    EXPECT_TRUE(holds(t, 0, 0, 0, std::vector<uint8_t>(64, 0)));

    MoxFileBuilder g;
    g.v3Header(57, 8, 8, 3, 1, 1, 1, 0).pattern(48, 1);
    const CMOXTexture deep(g.write("hdr-depth3.mox").c_str());
    ASSERT_EQ(deep.getDataBufferSize(), 48u);
    EXPECT_TRUE(holds(deep, 0, 0, 0, std::vector<uint8_t>(48, 0)));
}

namespace
{

// BasisLZ global data with one descriptor per image (colour and alpha lengths).
std::vector<uint8_t> basisGlobal(const std::vector<std::pair<uint32_t, uint32_t>>& images)
{
    MoxFileBuilder g;
    g.u16(1).u16(1).u32(0).u32(0).u32(0).u32(0);
    for (auto& image : images)
        g.u32(0).u32(0).u32(image.first).u32(0).u32(image.second);
    return g.data();
}

} // namespace

TEST(MoxReader, BasisLZImagesBeginTheirSlots)
{
    // Format 51, 8x8 with two levels: slots of 32 and 8 bytes.
    const std::vector<uint8_t> global = basisGlobal({{5, 2}, {3, 0}});
    MoxFileBuilder f;
    f.v3Header(51, 8, 8, 1, 1, 1, 2, uint32_t(12 + global.size())).block(kMox3, 7, global);
    f.pattern(7, 1).pattern(3, 50);
    const CMOXTexture t(f.write("basis.mox").c_str());
    ASSERT_EQ(t.getDataBufferSize(), 40u);
    std::vector<uint8_t> want = seq(7, 1);
    want.resize(32, 0);
    EXPECT_TRUE(holds(t, 0, 0, 0, want));
    want = seq(3, 50);
    want.resize(8, 0);
    EXPECT_TRUE(holds(t, 1, 0, 0, want));
}

TEST(MoxReader, BasisLZFailuresLeaveZeros)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> images;
        bool withGlobal;
    } cases[] = {
        {"image longer than its slot", {{30, 3}, {1, 0}}, true},
        {"descriptors run out", {}, true},
        {"no global data", {}, false},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> global = basisGlobal(c.images);
        MoxFileBuilder f;
        if (c.withGlobal)
            f.v3Header(51, 8, 8, 1, 1, 1, 1, uint32_t(12 + global.size())).block(kMox3, 7, global);
        else
            f.v3Header(51, 8, 8, 1, 1, 1, 1, 0);
        f.pattern(40, 1);
        const CMOXTexture t(f.write("bad-basis.mox").c_str());
        ASSERT_EQ(t.getDataBufferSize(), 32u) << c.what;
        EXPECT_TRUE(holds(t, 0, 0, 0, std::vector<uint8_t>(32, 0))) << c.what;
    }
}

TEST(MoxReader, LevelsPastOneByOneAreReadAsOneByOne)
{
    // 4 x 4 RGBA8 with 6 levels: 64, 16, 4, then three redundant 1 x 1 levels of 4 bytes.
    MoxFileBuilder v3;
    v3.v3Header(kRGBA8, 4, 4, 1, 1, 1, 6, 0).pattern(96, 1);
    const CMOXTexture t(v3.write("redundant.mox").c_str());
    ASSERT_EQ(t.getNumMIPLevels(), 6u);
    ASSERT_EQ(t.getDataBufferSize(), 96u);
    EXPECT_EQ(t.getWidth(5), 1u);
    EXPECT_EQ(t.getHeight(5), 1u);
    EXPECT_EQ(t.getDataSize(5), 4u);
    EXPECT_TRUE(holds(t, 2, 0, 0, seq(4, 81)));
    EXPECT_TRUE(holds(t, 5, 0, 0, seq(4, 93)));

    // A legacy 2 x 2 file with five extra levels: 16 bytes, then five of 4.
    MoxFileBuilder legacy;
    legacy.v1Header(2, 2, 5, 0x12).pattern(36, 1);
    const CMOXTexture old(legacy.write("redundant-legacy.mox").c_str());
    ASSERT_EQ(old.getNumMIPLevels(), 6u);
    EXPECT_EQ(old.getDataBufferSize(), 36u);
    EXPECT_TRUE(holds(old, 5, 0, 0, seq(4, 33)));
}

TEST(MoxReader, BrokenFilesGiveTheEmptyTexture)
{
    MoxFileBuilder good;
    good.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 0).pattern(16, 1);

    MoxFileBuilder bigEndian;
    bigEndian.u8(3).u8('X').u8('O').u8('M').pattern(48 + 16, 0);
    MoxFileBuilder unknown;
    unknown.u32(53).pattern(60, 0);
    MoxFileBuilder shortLegacy;
    shortLegacy.u32(44).pattern(20, 0);
    MoxFileBuilder huge;
    huge.v3Header(kRGBA8, 0x40000000, 0x40000000, 1, 1, 1, 1, 0).pattern(16, 1);
    MoxFileBuilder mips40;
    mips40.v3Header(kRGBA8, 0x80000000, 1, 1, 1, 1, 40, 0).pattern(16, 1);
    MoxFileBuilder tooManyLegacyLevels;
    tooManyLegacyLevels.v1Header(2, 2, 32, 0x12).pattern(256, 0); // 33 levels
    MoxFileBuilder surfacesWrap;
    surfacesWrap.v3Header(kRGBA8, 4, 4, 1, 0x40000000, 6, 1, 0).pattern(64, 0);
    MoxFileBuilder cutInData = good;
    cutInData.truncate(52 + 15);
    MoxFileBuilder cutLegacyData;
    cutLegacyData.v1Header(4, 4, 0, 0x12).pattern(63, 0);

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"three bytes", {0x4D, 0x4F, 0x58}},
        {"big-endian version 3", bigEndian.data()},
        {"unknown first word", unknown.data()},
        {"short legacy header", shortLegacy.data()},
        {"huge dimensions", huge.data()},
        {"MIP count 40", mips40.data()},
        {"legacy MIP chain of more than 32 levels", tooManyLegacyLevels.data()},
        {"surface count that wraps the data size", surfacesWrap.data()},
        {"cut inside the image data", cutInData.data()},
        {"legacy file cut inside the image data", cutLegacyData.data()},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture t(moxtest::writeFile("broken.mox", c.bytes).c_str());
        expectEmptyTexture(t, c.what);
    }
    expectEmptyTexture(CMOXTexture("/nonexistent/folder/missing.mox"), "missing file");
    expectEmptyTexture(CMOXTexture(static_cast<const char*>(nullptr)), "null path");
}

TEST(MoxReader, PartialOutcomes)
{
    // A short version 3 header keeps the bytes that were read.
    MoxFileBuilder shortHeader;
    shortHeader.v3Header(kRGBA8, 0x00050007, 5, 1, 1, 1, 1, 0).truncate(30);
    CMOXTexture t(shortHeader.write("short.mox").c_str());
    EXPECT_EQ(t.getPixelType().PixelTypeID, kRGBA8);
    EXPECT_EQ(t.getFileHeader().u32Height, 5u);
    EXPECT_EQ(t.getFileHeader().u32Width, 7u); // only the low half of the width was read
    EXPECT_EQ(t.getDataBufferSize(), 0u);

    // A metadata block cut short keeps the header and the blocks before it.
    MoxFileBuilder cutBlock;
    cutBlock.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 15 + 20)
        .block(kMox3, 3, {0, 2, 0})
        .block(kMox3, 1, seq(8, 0));
    cutBlock.truncate(52 + 15 + 12 + 4);
    t = CMOXTexture(cutBlock.write("cut-block.mox").c_str());
    EXPECT_EQ(t.getWidth(0), 1u);
    EXPECT_EQ(t.getOrientation(LA_Y), 2);
    EXPECT_FALSE(t.isBumpMap());
    EXPECT_EQ(t.getDataBufferSize(), 0u);

    // A block claiming more bytes than the file has is never allocated.
    MoxFileBuilder hugeBlock;
    hugeBlock.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 0xFFFFFFF0).u32(kMox3).u32(1).u32(0xFFFFFFF0).pattern(8, 0);
    t = CMOXTexture(hugeBlock.write("huge-block.mox").c_str());
    EXPECT_EQ(t.getWidth(0), 1u);
    EXPECT_EQ(t.getDataBufferSize(), 0u);
    EXPECT_TRUE(t.getMetaDataMap().empty());

    // A format without a data size (KVNIC) keeps its header and has no data.
    MoxFileBuilder kvnic;
    kvnic.v3Header(730, 4, 4, 1, 1, 1, 1, 0).pattern(64, 0);
    t = CMOXTexture(kvnic.write("kvnic.mox").c_str());
    EXPECT_EQ(t.getPixelType().PixelTypeID, 730u);
    EXPECT_EQ(t.getDataBufferSize(), 0u);
}

TEST(MoxReader, DispatchOnExtension)
{
    MoxFileBuilder f;
    f.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 0).pattern(4, 9);
    const struct
    {
        const char* name;
        bool read;
    } cases[] = {{"a.mox", true},  {"a.MoX", true},   {"a.mox.bak", false}, {"amox", false},
                 {"a.ktx", false}, {"a.ktx2", false}, {"a.dds", false},     {"a.png", false},
                 {"a.", false},    {"a.basis", false}};
    for (const auto& c : cases)
    {
        const CMOXTexture t(f.write(c.name).c_str());
        EXPECT_EQ(t.getDataBufferSize() != 0, c.read) << c.name;
    }
}
