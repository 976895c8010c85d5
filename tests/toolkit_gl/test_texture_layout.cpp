/*
 * Exercises the steps that turn the bytes of a MOXT file into something uploadable: reading the
 * header, metadata and data position, computing where each image lies, choosing a GL target,
 * decoding RUVEV in software and converting files of the opposite byte order. Inputs are built in
 * memory, either by the shared builder or by a small big-endian writer defined further down. Most
 * tests go through helpers that return the result code, layout and message together. Byte order
 * conversion comes before layout reading, so those tests convert first and then read the converted
 * bytes back. Layouts point into the caller's buffers, which must therefore outlive them.
 */
#include "codecs/RUVEVDecompress.h"
#include "support/MoxFileBuilder.h"
#include "support/RuvevBlocks.h"
#include "toolkit_gl/MOXTTextureLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using moxtest::kRGBA8;
using moxtest::MoxFileBuilder;
using moxtexture::MetaDataMap;

namespace
{
// Serves both as the magic word that opens a version 3 header and as the owner code of the
// metadata blocks that the toolkit itself interprets.
const uint32_t c_fourcc = 0x03584F4D;
// The messages are compared in full, with the trailing newline, so any change to their wording has
// to be made here too.
const char c_headerTruncated[] = "MOXTTextureLoadFromPointer failed: texture header truncated.\n";
const char c_metaDataTruncated[] = "MOXTTextureLoadFromPointer failed: metadata truncated.\n";
const char c_blockOverrun[] = "MOXTTextureLoadFromPointer failed: metadata block overruns the metadata.\n";
const char c_dataTruncated[] = "MOXTTextureLoadFromPointer failed: texture data truncated.\n";
const char c_invalidHeader[] = "MOXTTextureLoadFromPointer failed: invalid texture header.\n";

// A 4 x 2 rgba8 texture with two MIP levels (32 + 8 bytes) and two metadata blocks.
MoxFileBuilder TextureWithMetaData()
{
    MoxFileBuilder b;
    // Each block is a 12-byte head (owner, key, size) plus its data, so the region is 15 + 12 = 27
    // bytes. After the 52-byte header the texture data begin at 79, and the file is 79 + 40 = 119
    // bytes long. The truncation test depends on these sums.
    b.v3Header(kRGBA8, 4, 2, 1, 1, 1, 2, 12 + 3 + 12 + 0)
        .block(c_fourcc, 3, {1, 2, 3})
        .block(0x41424344, 9, {})
        .pattern(40, 100);
    return b;
}

struct Read
{
    int result;
    // Its data pointer refers to the bytes or the override given to ReadBytes, not to a copy, so
    // keep that buffer alive while using it.
    SMOXTTextureLayout layout;
    std::string error;
};

// The size is separate from the vector so that a test can present a prefix of a valid file. The
// bytes beyond it still exist, which means that a missed bounds check shows up as a wrong result,
// not as a crash.
Read ReadBytes(const std::vector<uint8_t>& bytes, size_t size, MetaDataMap* map,
               const void* overrideData = nullptr, size_t overrideSize = 0)
{
    Read r;
    const char* error = nullptr;
    r.result = MOXTTextureReadLayout(bytes.data(), size, overrideData, overrideSize, map, r.layout, &error);
    // Success leaves the message null. Turning that into an empty string lets tests compare it
    // directly, since building a std::string from null is undefined.
    r.error = error ? error : "";
    return r;
}

Read ReadBytes(const std::vector<uint8_t>& bytes, MetaDataMap* map = nullptr)
{
    return ReadBytes(bytes, bytes.size(), map);
}
} // namespace

TEST(TextureLayout, V3HeaderMetaDataAndDataStart)
{
    const std::vector<uint8_t> file = TextureWithMetaData().data();
    MetaDataMap map;
    map[7][7] = moxtexture::MetaDataBlock(7, 7, 1);               // kept: merged, not replaced
    map[c_fourcc][3] = moxtexture::MetaDataBlock(c_fourcc, 3, 9); // replaced by the file's block
    const Read r = ReadBytes(file, &map);
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_FALSE(r.layout.legacy);
    EXPECT_EQ(r.layout.header.u32Width, 4u);
    EXPECT_EQ(r.layout.header.u32Height, 2u);
    EXPECT_EQ(r.layout.header.u32MIPMapCount, 2u);
    EXPECT_EQ(r.layout.data, file.data() + 52 + 27);
    EXPECT_EQ(r.layout.dataSize, 40u);
    EXPECT_EQ(r.layout.data[0], 100);

    // The outer map is keyed by owner, so the size counts owners (7, c_fourcc and 0x41424344), not
    // blocks. It has to be checked before the lookups below, because operator[] would insert a
    // missing entry and hide its absence.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[7][7].u32DataSize, 1u);
    const moxtexture::MetaDataBlock& orientation = map[c_fourcc][3];
    ASSERT_EQ(orientation.u32DataSize, 3u);
    ASSERT_TRUE(orientation.Data);
    EXPECT_EQ(orientation.Data[2], 3);
    const moxtexture::MetaDataBlock& empty = map[0x41424344][9];
    EXPECT_EQ(empty.u32Fourcc, 0x41424344u);
    EXPECT_EQ(empty.u32DataSize, 0u);
    // A block of size zero is still recorded, but with a null data pointer, so users of the map
    // must test the size or pointer before reading.
    EXPECT_FALSE(empty.Data);
}

TEST(TextureLayout, MetaDataWalkCoversTheWholeRegionWhateverItsSize)
{
    // Many blocks in a region far larger than the header: the walk counts from the
    // region's start, so every block is read and nothing past it.
    MoxFileBuilder b;
    const uint32_t blocks = 40;
    // Each block takes 12 + 4 = 16 bytes, so the region is 640 bytes against a header of 52. A
    // walk that ended at an offset measured from the wrong place would drop blocks or run into the
    // pixel.
    b.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, blocks * 16);
    for (uint32_t k = 0; k < blocks; ++k)
        b.block(c_fourcc, 100 + k, {uint8_t(k), 0, 0, 0});
    b.pattern(4, 0);
    MetaDataMap map;
    const Read r = ReadBytes(b.data(), &map);
    ASSERT_EQ(r.result, 0) << r.error;
    ASSERT_EQ(map[c_fourcc].size(), blocks);
    // The keys run from 100 to 139 and each block's first byte is its index, so the last one must
    // hold 39.
    EXPECT_EQ(map[c_fourcc][100 + blocks - 1].Data[0], blocks - 1);
}

TEST(TextureLayout, EveryTruncationFailsWithItsMessageAndLeavesTheMapAlone)
{
    const std::vector<uint8_t> file = TextureWithMetaData().data();
    struct Case
    {
        size_t size;
        const char* message;
    };
    // The sizes sit on either side of each boundary: 51 is one byte short of the header, 52 has
    // the header but no metadata, 78 lacks the last metadata byte, 79 has no texture data and 118
    // lacks the last data byte. Together they also fix the order of the checks: header, metadata,
    // data.
    const Case cases[] = {
        {0, c_headerTruncated},
        {3, c_headerTruncated},
        {51, c_headerTruncated},
        {52, c_metaDataTruncated},
        {52 + 26, c_metaDataTruncated},
        {52 + 27, c_dataTruncated},
        {file.size() - 1, c_dataTruncated},
    };
    for (const Case& c : cases)
    {
        MetaDataMap map;
        // An entry placed beforehand shows both that nothing is added on failure and that existing
        // content is not cleared.
        map[1][1] = moxtexture::MetaDataBlock(1, 1, 2);
        const Read r = ReadBytes(file, c.size, &map);
        EXPECT_EQ(r.result, 1) << c.size;
        EXPECT_EQ(r.error, c.message) << c.size;
        EXPECT_EQ(map.size(), 1u) << c.size;
        EXPECT_EQ(map[1].size(), 1u) << c.size;
    }
    // The metadata region must fit even when the caller does not want the blocks.
    EXPECT_EQ(ReadBytes(file, 52 + 20, nullptr).error, c_metaDataTruncated);
}

TEST(TextureLayout, MalformedMetaDataBlocksFailBeforeTheMapChanges)
{
    struct Case
    {
        const char* name;
        uint32_t regionSize;
        std::vector<uint8_t> region;
    };
    MoxFileBuilder overrun, shortHead, secondOverruns;
    overrun.u32(c_fourcc).u32(1).u32(9).pattern(4, 0);   // says 9 bytes, region has 4
    shortHead.u32(c_fourcc).u32(1).u32(0).u32(c_fourcc); // 4 bytes left: no room for a head
    // The first block is valid and takes 13 bytes, so an empty map afterwards proves that blocks
    // are not stored until the whole region has been walked. The second head ends at 25, and an
    // end computed in 32 bits would wrap: 25 + 0xFFFFFFF0 becomes 9, which looks as if it were
    // inside the region.
    secondOverruns.u32(c_fourcc).u32(1).u32(1).u8(5).u32(2).u32(2).u32(0xFFFFFFF0u); // huge size
    const Case cases[] = {
        {"overrun", 16, overrun.data()},
        {"short head", 16, shortHead.data()},
        {"second block overruns", 25, secondOverruns.data()},
    };
    for (const Case& c : cases)
    {
        MoxFileBuilder b;
        // The 64 bytes that follow are more than the single pixel needs, so a failure can't come
        // from truncated texture data.
        b.v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, c.regionSize).bytes(c.region).pattern(64, 0);
        MetaDataMap map;
        const Read r = ReadBytes(b.data(), &map);
        EXPECT_EQ(r.result, 1) << c.name;
        EXPECT_EQ(r.error, c_blockOverrun) << c.name;
        EXPECT_TRUE(map.empty()) << c.name;
        // Without a map the blocks are not read, and the texture itself is sound.
        EXPECT_EQ(ReadBytes(b.data(), nullptr).result, 0) << c.name;
    }
}

TEST(TextureLayout, DataOverrideIsCheckedAgainstItsOwnSize)
{
    MoxFileBuilder b;
    // The header announces 1000 bytes of metadata, but the buffer ends right after the header.
    // This succeeds because the pixels come from elsewhere and no map is requested.
    b.v3Header(kRGBA8, 2, 2, 1, 1, 1, 1, 1000); // metadata not present: not needed with an override
    // Exactly what a 2 x 2 rgba8 image needs: 2 * 2 * 4 = 16 bytes. The call with 15 below is one
    // short.
    const std::vector<uint8_t> pixels(16, 7);
    Read r = ReadBytes(b.data(), b.size(), nullptr, pixels.data(), pixels.size());
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_EQ(r.layout.data, pixels.data());
    EXPECT_EQ(r.layout.dataSize, 16u);
    EXPECT_EQ(ReadBytes(b.data(), b.size(), nullptr, pixels.data(), 15).error, c_dataTruncated);
    // Reading the metadata needs the region whatever the data source.
    MetaDataMap map;
    EXPECT_EQ(ReadBytes(b.data(), b.size(), &map, pixels.data(), 16).error, c_metaDataTruncated);

    // A legacy header built in memory with its data elsewhere.
    MoxFileBuilder legacy;
    legacy.v2Header(2, 2, 0, 18, 1); // legacy type 18: rgba8888
    r = ReadBytes(legacy.data(), legacy.size(), nullptr, pixels.data(), pixels.size());
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_TRUE(r.layout.legacy);
    EXPECT_EQ(r.layout.data, pixels.data());
}

TEST(TextureLayout, LegacyHeadersAreConvertedByVersion)
{
    MetaDataMap map;
    // Legacy files replace the caller's map, unlike version 3 files, which merge into it. This
    // entry must be gone after the read.
    map[5][5] = moxtexture::MetaDataBlock(5, 5, 1);
    // Version 2: cube flag, vertical flip, 12 surfaces = 6 faces x 2 members, one extra MIP level.
    MoxFileBuilder v2;
    // The fourth argument combines the pixel type in the low byte with flag bits. Each of the 12
    // surfaces holds a 4 x 4 level of 64 bytes and a 2 x 2 level of 16. The header stores the
    // levels beyond the first, so 1 becomes a count of 2.
    v2.v2Header(4, 4, 1, 18 | 0x1000 | 0x10000 | 0x100, 12).pattern(12 * (64 + 16), 0);
    Read r = ReadBytes(v2.data(), &map);
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_TRUE(r.layout.legacy);
    EXPECT_EQ(r.layout.header.u64PixelFormat, kRGBA8);
    EXPECT_EQ(r.layout.header.u32NumFaces, 6u);
    EXPECT_EQ(r.layout.header.u32NumSurfaces, 2u);
    EXPECT_EQ(r.layout.header.u32MIPMapCount, 2u);
    // Compares addresses, so it relies on the builder's data() returning the same storage on each
    // call.
    EXPECT_EQ(r.layout.data, v2.data().data() + 52);
    // The map now holds exactly what the legacy flags imply.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[c_fourcc].count(3), 1u);

    // Version 1: no magic at offset 44; the header size in the first word places the data.
    MoxFileBuilder v1;
    // The extra word is the start of the texture data and falls at offset 44, where version 2
    // keeps its magic. With 44 + 4 + 16 = 64 bytes the file is long enough for a version 2 header,
    // so its length alone does not settle the version.
    v1.v1Header(2, 2, 0, 18 | 0x400).u32(0xABCDEF01).pattern(16, 9);
    map.clear();
    r = ReadBytes(v1.data(), &map);
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_EQ(r.layout.header.u32NumFaces, 1u);
    EXPECT_EQ(r.layout.header.u32NumSurfaces, 1u);
    EXPECT_EQ(r.layout.data, v1.data().data() + 44);
    EXPECT_EQ(map[c_fourcc].count(1), 1u); // bump map
}

TEST(TextureLayout, LegacyHeaderSizeIsChecked)
{
    std::vector<uint8_t> file = MoxFileBuilder().v1Header(2, 2, 0, 18).pattern(16, 0).data();
    // Byte 0 is the low byte of the little-endian header size, which is 44 here, so changing it
    // alone sets any size up to 255. The whole file is 44 + 16 = 60 bytes.
    file[0] = 40; // shorter than the header itself
    EXPECT_EQ(ReadBytes(file).error, c_invalidHeader);
    file[0] = 200; // past the end of the bytes
    EXPECT_EQ(ReadBytes(file).error, c_dataTruncated);
    file[0] = 48; // 4 bytes of the data skipped: 12 left for 16
    EXPECT_EQ(ReadBytes(file).error, c_dataTruncated);

    std::vector<uint8_t> v2 = MoxFileBuilder().v2Header(2, 2, 0, 18, 1).pattern(16, 0).data();
    v2[0] = 44; // a version 2 header is 52 bytes
    EXPECT_EQ(ReadBytes(v2).error, c_invalidHeader);
    // The size field still holds 44, so this also shows that an incomplete version 2 header is
    // reported before its size is judged. At 50 bytes the magic at offset 44 is readable but the
    // header is not complete.
    EXPECT_EQ(ReadBytes(v2, 50, nullptr).error, c_headerTruncated);
    // One byte less than the shortest legacy header, so the version can't even be determined.
    EXPECT_EQ(ReadBytes(v2, 43, nullptr).error, c_headerTruncated);
}

TEST(TextureLayout, HeadersDescribingNoTextureAreRefused)
{
    struct Case
    {
        const char* name;
        uint32_t width, height, depth, surfaces, faces, mips;
    };
    // A count of 33 levels is more than any 32-bit dimension can be halved into. In the last case
    // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic and would make a huge image
    // look empty.
    const Case cases[] = {
        {"zero width", 0, 4, 1, 1, 1, 1},          {"zero height", 4, 0, 1, 1, 1, 1},
        {"zero depth", 4, 4, 0, 1, 1, 1},          {"zero surfaces", 4, 4, 1, 0, 1, 1},
        {"zero faces", 4, 4, 1, 1, 0, 1},          {"zero MIP levels", 4, 4, 1, 1, 1, 0},
        {"too many MIP levels", 4, 4, 1, 1, 1, 33}, {"size beyond 32 bits", 65536, 65536, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        MoxFileBuilder b;
        // A valid 4 x 4 image takes 64 bytes, so 256 rules out truncation as the reason for
        // refusing the small cases.
        b.v3Header(kRGBA8, c.width, c.height, c.depth, c.surfaces, c.faces, c.mips, 0).pattern(256, 0);
        EXPECT_EQ(ReadBytes(b.data()).error, c_invalidHeader) << c.name;
    }
}

TEST(TextureLayout, ImageOffsetsFollowEachDataOrder)
{
    // rgba8 4 x 4 with 3 levels: 64, 16 and 4 bytes per image.
    SMOXTTextureLayout layout;
    layout.header.u64PixelFormat = kRGBA8;
    layout.header.u32Width = layout.header.u32Height = 4;
    layout.header.u32Depth = 1;
    layout.header.u32MIPMapCount = 3;
    layout.header.u32NumFaces = 6;
    layout.header.u32NumSurfaces = 1;
    moxtexture::CMOXTextureHeader header(layout.header);
    // v3: level by level, faces within a level.
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 0, 0, 5), 5u * 64);
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 1, 0, 2), 6u * 64 + 2 * 16);
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 2, 0, 0), 6u * 80);
    // Legacy: face by face, each with its whole chain.
    layout.legacy = true;
    // One face's chain is 64 + 16 + 4 = 84 bytes, so face 2 starts at 168 and its level 1 at 232.
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 0, 0, 5), 5u * 84);
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 1, 0, 2), 2u * 84 + 64);
    // Arrays: surfaces of a level side by side in v3, chain by chain in legacy.
    layout.header.u32NumFaces = 1;
    layout.header.u32NumSurfaces = 3;
    // The function takes both objects, so the header is rebuilt after the counts change to keep
    // the two in agreement.
    header = moxtexture::CMOXTextureHeader(layout.header);
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 1, 2, 0), 2u * 84 + 64);
    layout.legacy = false;
    EXPECT_EQ(MOXTTextureImageOffset(layout, header, 1, 2, 0), 3u * 64 + 2 * 16);
}

TEST(TextureLayout, TargetByFacesSurfacesAndDepth)
{
    struct Case
    {
        uint32_t faces, surfaces, depth;
        uint32_t target;
        const char* message;
    };
    // More than one face selects the cube map target, even an incomplete set of two. An array or a
    // volume is allowed, but not both, and neither combines with faces.
    const Case cases[] = {
        {1, 1, 1, 0x0DE1, ""},
        {1, 1, 4, 0x806F, ""},
        {1, 3, 1, 0x8C1A, ""},
        {1, 3, 4, 0,
         "MOXTTextureLoadFromPointer failed: Arrays of 3D textures are not supported by OpenGL ES 3.0\n"},
        {6, 1, 1, 0x8513, ""},
        {2, 1, 1, 0x8513, ""},
        {6, 2, 1, 0,
         "MOXTTextureLoadFromPointer failed: Arrays of cubemaps are not supported by OpenGL ES 3.0\n"},
        {6, 1, 2, 0,
         "MOXTTextureLoadFromPointer failed: 3D Cubemap textures are not supported by OpenGL ES 3.0\n"},
        {7, 1, 1, 0, "MOXTTextureLoadFromPointer failed: Cubemaps have at most 6 faces.\n"},
    };
    for (const Case& c : cases)
    {
        moxtexture::MOXTextureHeaderV3 h;
        h.u32NumFaces = c.faces;
        h.u32NumSurfaces = c.surfaces;
        h.u32Depth = c.depth;
        // Neither a valid target nor zero, so refused cases must overwrite it with 0 to pass.
        uint32_t target = 99;
        const char* error = nullptr;
        const int result = MOXTTextureChooseTarget(h, target, &error);
        SCOPED_TRACE(testing::Message()
                     << c.faces << " faces, " << c.surfaces << " surfaces, depth " << c.depth);
        EXPECT_EQ(target, c.target);
        // An empty expected message marks a case that must succeed, so the expected result follows
        // from the message and needs no field of its own.
        EXPECT_EQ(result, *c.message ? 1 : 0);
        EXPECT_EQ(std::string(error ? error : ""), c.message);
    }
}

TEST(TextureLayout, SoftwareRuvevDecodesEveryImageInLevelOrder)
{
    // A legacy 4 bpp RGBA cube map with two levels (8 x 8, then 4 x 4 padded to 8 x 8):
    // 32 bytes per image, data face by face. Each face has a colour of its own.
    using ruvevtest::uniformSurface;
    // The colours differ per face, and the word passed below differs per level, so an image
    // decoded from the wrong place or stored in the wrong slot does not match.
    const uint32_t colours[6] = {0x801FFC00u, 0x80007C1Fu, 0xFFFF8000u,
                                 0x7A5FD152u, 0x801F7C01u, 0x00000000u};
    MoxFileBuilder b;
    b.v2Header(8, 8, 1, 25 | 0x1000, 6); // legacy type 25: 4 bpp RUVEV
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
            b.bytes(uniformSurface(4, level ? 0xFFFFFFFFu : 0x55555555u, colours[face]));
    const Read r = ReadBytes(b.data());
    ASSERT_EQ(r.result, 0) << r.error;
    ASSERT_EQ(r.layout.header.u64PixelFormat, 3u);

    moxtexture::MOXTextureHeaderV3 rgba;
    std::vector<uint8_t> decoded;
    const char* error = nullptr;
    ASSERT_EQ(MOXTTextureDecompressRUVEV(r.layout, rgba, decoded, &error), 0);
    EXPECT_EQ(rgba.u64PixelFormat, kRGBA8);
    EXPECT_EQ(rgba.u32NumFaces, 6u);
    // Decoded images are 8 * 8 * 4 = 256 and 4 * 4 * 4 = 64 bytes. The padding of the small level
    // exists in the compressed data alone and must not reach the output.
    ASSERT_EQ(decoded.size(), 6u * (256 + 64));
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 2; ++level)
        {
            const uint32_t size = level ? 4 : 8;
            std::vector<uint8_t> expected(size * size * 4);
            // Reads in legacy order, face by face, while the offset computed below writes in
            // version 3 order, level by level. Face 2, level 1 is read from 52 + 128 + 32 = 212
            // and expected at 1536 + 128 = 1664. Decoding each image on its own gives a reference
            // that does not depend on this reordering.
            const uint8_t* source = b.data().data() + 52 + face * 64 + level * 32;
            ASSERT_NE(moxtexture::RUVEVDecompress(source, expected.data(), size, size, LPF_RUVEV1_4bpp_RGBA),
                      0u);
            const size_t at = level ? 6 * 256 + face * 64 : face * 256;
            EXPECT_EQ(std::vector<uint8_t>(decoded.begin() + at, decoded.begin() + at + expected.size()),
                      expected)
                << "face " << face << " level " << level;
        }

    // Only first-generation RUVEV is decoded here.
    SMOXTTextureLayout other = r.layout;
    other.header.u64PixelFormat = 4;
    EXPECT_EQ(MOXTTextureDecompressRUVEV(other, rgba, decoded, &error), 1);
}

namespace
{
// Big-endian writer, independent of the code under test.
struct BigEndian
{
    std::vector<uint8_t> bytes;
    BigEndian& u32(uint32_t v)
    {
        for (int i = 3; i >= 0; --i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // The high half goes first, so the eight bytes form one big-endian number. Reversing them as
    // two separate words would swap letters and bit counts.
    BigEndian& u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
    BigEndian& u16(uint16_t v)
    {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
        return *this;
    }
    // Writes 52 bytes, with height before width as the file stores them. Depth, surfaces and faces
    // are fixed at 1, and meta must equal the bytes of the blocks appended afterwards unless a
    // test wants a mismatch.
    BigEndian& header(uint64_t format, uint32_t channelType, uint32_t w, uint32_t h, uint32_t mips,
                      uint32_t meta)
    {
        return u32(0x03584F4D)
            .u32(0)
            .u64(format)
            .u32(0)
            .u32(channelType)
            .u32(h)
            .u32(w)
            .u32(1)
            .u32(1)
            .u32(1)
            .u32(mips)
            .u32(meta);
    }
};

// Takes the bytes by value, so the caller's original stays available for comparison. A null
// message counts as empty, which is how a refusal without a message is expected.
std::vector<uint8_t> Reversed(std::vector<uint8_t> bytes, int expectedResult = 0,
                              const char* expectedError = "")
{
    const char* error = nullptr;
    EXPECT_TRUE(MOXTTextureIsByteReversed(bytes.data(), bytes.size()));
    EXPECT_EQ(MOXTTextureReverseByteOrder(bytes, &error), expectedResult);
    EXPECT_EQ(std::string(error ? error : ""), expectedError);
    return bytes;
}
} // namespace

TEST(TextureByteOrder, HeaderMetaDataHeadsAndDataAreReversed)
{
    // rgba16 unsigned short with one metadata block; two pixels.
    const uint64_t rgba16 = 0x1010101061626772ull;
    BigEndian be;
    // Two rgba16 pixels need 2 * 4 * 2 = 16 bytes, which are the eight values written below. The
    // metadata is a 12-byte head and 3 data bytes.
    be.header(rgba16, 6, 2, 1, 1, 15).u32(c_fourcc).u32(3).u32(3);
    be.bytes.insert(be.bytes.end(), {'a', 'b', 'c'});
    // Both bytes of each value differ: v = 1 gives 0x1101 and v = 8 gives 0x1808. A value left
    // unreversed would read as 0x0111 and be noticed.
    for (uint16_t v = 1; v <= 8; ++v)
        be.u16(uint16_t(v * 0x0101 + 0x1000));
    const std::vector<uint8_t> out = Reversed(be.bytes);

    MetaDataMap map;
    const Read r = ReadBytes(out, &map);
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_EQ(r.layout.header.u64PixelFormat, rgba16);
    EXPECT_EQ(r.layout.header.u32Width, 2u);
    EXPECT_EQ(r.layout.header.u32ChannelType, 6u);
    ASSERT_EQ(map[c_fourcc][3].u32DataSize, 3u);
    EXPECT_EQ(map[c_fourcc][3].Data[0], 'a'); // block data bytes are left as they are
    uint16_t first, last;
    // The data start at 52 + 15 = 67, an odd address offset, so the values are copied out and not
    // read through a uint16_t pointer.
    std::memcpy(&first, r.layout.data, 2);
    std::memcpy(&last, r.layout.data + 14, 2);
    EXPECT_EQ(first, 0x1101);
    EXPECT_EQ(last, 0x1808);
}

TEST(TextureByteOrder, NumbersInsideMetaDataAreReversed)
{
    // Border, bump map, maximum range and KVNIC blocks hold numbers; orientation bytes and blocks of
    // another owner do not change.
    float scale = 2.5f, range = 8.0f;
    uint32_t scaleBits, rangeBits;
    std::memcpy(&scaleBits, &scale, 4);
    std::memcpy(&rangeBits, &range, 4);
    BigEndian be;
    const uint32_t meta = (12 + 12) + (12 + 8) + (12 + 4) + (12 + 12) + (12 + 3) + (12 + 4);
    be.header(0x0808080861626772ull, 0, 1, 1, 1, meta);
    be.u32(c_fourcc).u32(4).u32(12).u32(1).u32(2).u32(3);
    // This block mixes kinds: the first four bytes are a float to be reversed, the rest is a
    // string that has to keep its order.
    be.u32(c_fourcc).u32(1).u32(8).u32(scaleBits);
    be.bytes.insert(be.bytes.end(), {'x', 'y', 'z', 0});
    be.u32(c_fourcc).u32(8).u32(4).u32(rangeBits);
    be.u32(c_fourcc).u32(9).u32(12).u32(4).u32(5).u32(6);
    be.u32(c_fourcc).u32(3).u32(3);
    be.bytes.insert(be.bytes.end(), {1, 2, 0});
    // Uses key 4, the same as the border block, under a different owner. Conversion that looked at
    // the key alone would reverse it and make its first byte 0x04.
    be.u32(0x12345678).u32(4).u32(4).u32(0x01020304);
    be.bytes.insert(be.bytes.end(), {9, 9, 9, 9});
    const std::vector<uint8_t> out = Reversed(be.bytes);

    MetaDataMap map;
    const Read r = ReadBytes(out, &map);
    ASSERT_EQ(r.result, 0) << r.error;
    // The reader delivers blocks in the map, so they are added to the header object before
    // getBorder and getOrientation can find them.
    moxtexture::CMOXTextureHeader header(r.layout.header);
    for (const auto& owner : map)
        for (const auto& block : owner.second)
            header.addMetaData(block.second);
    uint32_t x, y, z;
    header.getBorder(x, y, z);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 2u);
    EXPECT_EQ(z, 3u);
    float readScale, readRange;
    std::memcpy(&readScale, map[c_fourcc][1].Data.get(), 4);
    std::memcpy(&readRange, map[c_fourcc][8].Data.get(), 4);
    EXPECT_EQ(readScale, scale);
    EXPECT_EQ(readRange, range);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map[c_fourcc][1].Data.get() + 4)), "xyz");
    uint32_t kvnic[3];
    std::memcpy(kvnic, map[c_fourcc][9].Data.get(), 12);
    EXPECT_EQ(kvnic[0], 4u);
    EXPECT_EQ(kvnic[2], 6u);
    EXPECT_EQ(header.getOrientation(LA_Y), 2);
    EXPECT_EQ(map[0x12345678][4].Data[0], 0x01); // another owner's block stays as written
}

TEST(TextureByteOrder, UnitFollowsTheChannelWidth)
{
    struct Case
    {
        const char* name;
        uint64_t format;
        uint32_t channelType;
        unsigned unit;
    };
    // Formats that pack a pixel into one word are reversed by the whole pixel: 5 + 6 + 5 bits make
    // 2 bytes. Otherwise the channel width counts, so rg16 uses 2-byte units although its pixel
    // has 4 bytes.
    const Case cases[] = {
        {"rgba8 bytes unchanged", kRGBA8, 0, 1},
        {"rgb565 in 2-byte units", 0x0005060500626772ull, 4, 2},
        {"r32 float in 4-byte units", 0x0000002000000072ull, 12, 4},
        {"rg16 half float in 2-byte units", 0x0000101000006772ull, 12, 2},
        {"abgr2101010 in 4-byte units", 0x0A0A0A0272676261ull, 8, 4},
        {"ruvev data unchanged", 2, 0, 1},
    };
    for (const Case& c : cases)
    {
        BigEndian be;
        be.header(c.format, c.channelType, 8, 8, 1, 0);
        const size_t dataStart = be.bytes.size();
        std::vector<uint8_t> data(8 * 8 * 8); // enough for every case
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i);
        be.bytes.insert(be.bytes.end(), data.begin(), data.end());
        const std::vector<uint8_t> out = Reversed(be.bytes);
        ASSERT_EQ(out.size(), be.bytes.size());
        SCOPED_TRACE(c.name);
        // The first unit is reversed (or not), the following bytes start the next unit.
        for (unsigned i = 0; i < c.unit; ++i)
            EXPECT_EQ(out[dataStart + i], data[c.unit - 1 - i]);
        // The last byte of the second unit must be that unit's first input byte. With 4-byte units
        // out[7] is data[4], which shows that conversion goes on past the first unit.
        EXPECT_EQ(out[dataStart + c.unit + c.unit - 1], data[c.unit]);
    }
}

TEST(TextureByteOrder, RefusalsAndTruncation)
{
    BigEndian unsignedFloat;
    // One 11-11-10 pixel with its 4 bytes present, so the channel type is the sole reason for
    // refusal.
    unsignedFloat.header(0x000A0B0B00626772ull, 13, 1, 1, 1, 0).u32(0);
    Reversed(unsignedFloat.bytes, 1, ""); // channel type above 12: refused without a message

    BigEndian shortData;
    // A 2 x 2 rgba8 image needs 16 bytes and gets 4.
    shortData.header(kRGBA8, 0, 2, 2, 1, 0).u32(0);
    Reversed(shortData.bytes, 1, "MOXTTextureLoadFromMOX failed: texture data truncated.\n");

    BigEndian metaPastEnd;
    metaPastEnd.header(kRGBA8, 0, 1, 1, 1, 64).u32(0);
    Reversed(metaPastEnd.bytes, 1, "MOXTTextureLoadFromMOX failed: metadata truncated.\n");

    std::vector<uint8_t> headerOnly = BigEndian().header(kRGBA8, 0, 1, 1, 1, 0).bytes;
    // The magic survives the cut, so the bytes are still recognised as reversed and the failure
    // comes from the conversion itself.
    headerOnly.resize(40);
    Reversed(headerOnly, 1, "MOXTTextureLoadFromMOX failed: texture header truncated.\n");

    // A block whose size overruns the region stops the walk; the texture data still convert.
    BigEndian badBlock;
    // The region holds just the 12-byte head, whose size of 500 can't fit. Conversion succeeds
    // here, and it is the later read with a map that reports the overrun.
    badBlock.header(kRGBA8, 0, 1, 1, 1, 12).u32(c_fourcc).u32(1).u32(500).u32(0x01020304);
    const std::vector<uint8_t> out = Reversed(badBlock.bytes);
    MetaDataMap map;
    EXPECT_EQ(ReadBytes(out, &map).error, c_blockOverrun);
    EXPECT_EQ(ReadBytes(out, nullptr).result, 0);

    const std::vector<uint8_t> native = MoxFileBuilder().v3Header(kRGBA8, 1, 1, 1, 1, 1, 1, 0).data();
    EXPECT_FALSE(MOXTTextureIsByteReversed(native.data(), native.size()));
    // Three bytes can't hold the magic word, so the answer is false even though the full buffer
    // would qualify.
    EXPECT_FALSE(MOXTTextureIsByteReversed(badBlock.bytes.data(), 3));
}
