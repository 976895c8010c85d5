// .basis files: the CRC, the texture types and image indices the writer
// chooses, round trips through the reader (and the texture file constructor),
// the placement of UASTC and ETC1S slices with the BasisLZ global data, and
// the refusal of broken files and of textures no file can describe.
#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "codecs/BasisCRC16.h"
#include "codecs/BasisFileLayout.h"
#include "support/BasisFiles.h"
#include "support/ScratchFolder.h"
#include "texture/MOXFileFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace moxtexture;
using codectest::basisFileOf;
using codectest::patternTexture;

namespace
{

// Checks the .basis writer and reader against each other and against files damaged or built by
// hand. Most tests turn a pattern texture into bytes with basisFileOf, look at the header and
// slice descriptors, and read the bytes back with BASISUFromBasisFile, which must either accept
// the file or leave its target untouched. Tests that edit a field at a fixed byte offset reseal
// the file afterwards when the field itself, not a check sum, is to decide.
// FromBasisCompressedDataStream, the placement step, is also called directly with textures that do
// not match the file.
const PixelType kUASTC(LPF_BASISU_UASTC);
const PixelType kETC1S(LPF_BASISU_ETC1S);

// Takes width before height, while the header constructor wants height first; the swap happens
// here so that the tables below can read as width x height.
CMOXTextureHeader shape(PixelType format, unsigned w, unsigned h, unsigned d = 1, unsigned mips = 1,
                        unsigned members = 1, unsigned faces = 1)
{
    return CMOXTextureHeader(format, h, w, d, mips, members, faces, LCS_sRGB);
}

// Compares the sizes first so that memcmp stays inside both buffers. Format and shape are not
// looked at, which lets a volume of 4 match the array of 4 it is read back as.
bool sameData(const CMOXTexture& a, const CMOXTexture& b)
{
    return a.getDataBufferSize() == b.getDataBufferSize() &&
           std::memcmp(a.getDataPtr(), b.getDataPtr(), a.getDataBufferSize()) == 0;
}

// The stream is closed when the function returns, so the file is complete before the caller opens
// the returned path. Truncation matters because the loops below reuse one name for files of
// different lengths.
std::string writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Stores v low byte first, whatever the byte order of the machine and the alignment of the field.
// There is no bounds check: at + 4 must not exceed the size of b.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

TEST(BasisFile, CRCIsTheFormatsSixteenBitCheck)
{
    const char* text = "123456789";
    EXPECT_EQ(BasisCRC16(reinterpret_cast<const uint8_t*>(text), 9), 0xD64E);
    // An empty input has the value 0, and the null pointer must not be read when the length is 0.
    EXPECT_EQ(BasisCRC16(nullptr, 0), 0x0000);
}

TEST(BasisFile, WritingChoosesTheTypeAndTheImageIndices)
{
    // For rows with written set to false the type, image count and indices are placeholders that
    // are not looked at. In the others an image is one face of one member or one depth slice: 2
    // cubes give 2 * 6 = 12 images. An index repeats once per level, so 3 members of 2 levels give
    // 0, 0, 1, 1, 2, 2.
    const struct
    {
        const char* what;
        CMOXTextureHeader header;
        bool written;
        uint8_t type;
        uint32_t images;
        std::vector<uint32_t> indices; // of the slices, in file order
    } cases[] = {
        {"2D", shape(kUASTC, 8, 8), true, 1, 1, {0}},
        {"2D array with levels", shape(kUASTC, 8, 4, 1, 2, 3), true, 1, 3, {0, 0, 1, 1, 2, 2}},
        {"cube map", shape(kUASTC, 4, 4, 1, 1, 1, 6), true, 2, 6, {0, 1, 2, 3, 4, 5}},
        {"cube array", shape(kUASTC, 4, 4, 1, 1, 2, 6), true, 2, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"volume of 8", shape(kUASTC, 4, 4, 8), true, 4, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"volume with 2 levels", shape(kUASTC, 4, 4, 8, 2), false, 0, 0, {}},
        {"volume of 2 members", shape(kUASTC, 4, 4, 4, 1, 2), false, 0, 0, {}},
        {"deep cube map", shape(kUASTC, 4, 4, 2, 1, 1, 6), false, 0, 0, {}},
        {"three faces", shape(kUASTC, 4, 4, 1, 1, 1, 3), false, 0, 0, {}},
        {"not BASISU", shape(PixelType(LPF_ASTC_4x4), 4, 4), false, 0, 0, {}},
        {"ETC1S without global data", shape(kETC1S, 4, 4), false, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> file = basisFileOf(patternTexture(c.header));
        // Compares both ways, so a shape that should be refused but is written fails too. It also
        // keeps the header checks below from reading an empty file.
        ASSERT_EQ(!file.empty(), c.written) << c.what;
        if (!c.written)
            continue;
        SBasisFileInfo info;
        ASSERT_TRUE(CheckBasisFile(file.data(), file.size(), info)) << c.what;
        const SBasisHeader& h = info.header;
        EXPECT_EQ(h.textureType, c.type) << c.what;
        EXPECT_EQ(h.totalImages, c.images) << c.what;
        EXPECT_EQ(h.format, kBasisFormatUASTC) << c.what;
        EXPECT_EQ(h.flags, 0) << c.what;
        ASSERT_EQ(h.totalSlices, c.indices.size()) << c.what;
        for (uint32_t k = 0; k < h.totalSlices; ++k)
            EXPECT_EQ(ReadBasisSlice(file.data(), h, k).imageIndex, c.indices[k]) << c.what << " slice " << k;
        // UASTC needs no codebooks: their fields stay 0 and the slices start at once.
        EXPECT_EQ(h.endpointCount | h.endpointOffset | h.endpointSize | h.selectorCount | h.selectorOffset |
                      h.selectorSize | h.tablesOffset | h.tablesSize,
                  0u)
            << c.what;
        // The first slice begins right behind the header, so the table of slice descriptors has to
        // lie after the slice data and must be found through the header's sliceOffset.
        EXPECT_EQ(ReadBasisSlice(file.data(), h, 0).offset, kBasisHeaderSize) << c.what;
    }
}

TEST(BasisFile, WhatIsWrittenReadsBack)
{
    // Two headers per case because a volume does not keep its shape: depth 4 returns as 4 array
    // members of depth 1. The 700 x 600 case has a full chain of 10 levels (700, 350, 175, 87, 43,
    // 21, 10, 5, 2, 1), whose small levels fill their blocks only in part.
    const struct
    {
        const char* what;
        CMOXTextureHeader written;
        CMOXTextureHeader read;
    } cases[] = {
        {"2D of 10 levels", shape(kUASTC, 700, 600, 1, 10), shape(kUASTC, 700, 600, 1, 10)},
        {"2D array", shape(kUASTC, 9, 5, 1, 3, 3), shape(kUASTC, 9, 5, 1, 3, 3)},
        {"cube array of 12 images", shape(kUASTC, 8, 8, 1, 2, 2, 6), shape(kUASTC, 8, 8, 1, 2, 2, 6)},
        {"volume of 4", shape(kUASTC, 8, 8, 4), shape(kUASTC, 8, 8, 1, 1, 4)},
    };
    const codectest::ScratchFolder folder;
    for (const auto& c : cases)
    {
        const CMOXTexture original = patternTexture(c.written, 3);
        const std::vector<uint8_t> file = basisFileOf(original);
        ASSERT_FALSE(file.empty()) << c.what;
        CMOXTexture read;
        ASSERT_TRUE(BASISUFromBasisFile(read, file.data(), file.size())) << c.what;
        EXPECT_EQ(read.getPixelType().PixelTypeID, kUASTC.PixelTypeID) << c.what;
        EXPECT_EQ(read.getColourSpace(), LCS_sRGB) << c.what;
        EXPECT_EQ(read.getWidth(), c.read.getWidth()) << c.what;
        EXPECT_EQ(read.getHeight(), c.read.getHeight()) << c.what;
        EXPECT_EQ(read.getDepth(), 1u) << c.what;
        EXPECT_EQ(read.getNumMIPLevels(), c.read.getNumMIPLevels()) << c.what;
        EXPECT_EQ(read.getNumArrayMembers(), c.read.getNumArrayMembers()) << c.what;
        EXPECT_EQ(read.getNumFaces(), c.read.getNumFaces()) << c.what;
        EXPECT_TRUE(sameData(read, original)) << c.what;

        // The texture file constructor takes the same road for ".basis".
        const CMOXTexture fromPath(writeFile(folder.file("read-back.basis"), file).c_str());
        EXPECT_TRUE(sameData(fromPath, original)) << c.what;
    }
}

// Every broken file is refused whole and the texture keeps what it had.
TEST(BasisFile, BrokenFilesLeaveTheTextureAlone)
{
    // Two members of two levels make four slices in the order member 0 level 0, member 0 level 1,
    // member 1 level 0, member 1 level 1. The edits below count on that order.
    const std::vector<uint8_t> good = basisFileOf(patternTexture(shape(kUASTC, 8, 8, 1, 2, 2)));
    ASSERT_FALSE(good.empty());
    const SBasisHeader h = ReadBasisHeader(good.data());
    const size_t slice0 = h.sliceOffset, slice1 = h.sliceOffset + kBasisSliceSize;
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        // True makes the check sums right again after the edit, so that the edited field itself
        // must cause the refusal. False leaves them stale, since there the damage is what they are
        // meant to find.
        bool reseal;
    } cases[] = {
        {"header CRC byte flipped", [](std::vector<uint8_t>& f) { f[6] ^= 1; }, false},
        {"data byte flipped", [](std::vector<uint8_t>& f) { f[100] ^= 0x10; }, false},
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, false},
        {"signature", [](std::vector<uint8_t>& f) { f[0] = 'x'; }, true},
        {"version", [](std::vector<uint8_t>& f) { f[2] = 0x12; }, true},
        {"header size", [](std::vector<uint8_t>& f) { f[4] = 76; }, true},
        {"format 2", [](std::vector<uint8_t>& f) { f[20] = 2; }, true},
        {"UASTC with the ETC1S flag", [](std::vector<uint8_t>& f) { f[21] = 1; }, true},
        {"texture type 5", [](std::vector<uint8_t>& f) { f[23] = 5; }, true},
        {"no images", [](std::vector<uint8_t>& f) { f[17] = 0; }, true},
        {"one image too few", [](std::vector<uint8_t>& f) { f[17] = 1; }, true},
        {"descriptors past the end", [](std::vector<uint8_t>& f) { put32(f, 65, uint32_t(f.size() - 20)); }, true},
        {"slice past the end", [slice0](std::vector<uint8_t>& f) { put32(f, slice0 + 13, uint32_t(f.size())); }, true},
        {"slice of the wrong size", [slice0](std::vector<uint8_t>& f) { f[slice0 + 17] -= 16; }, true},
        {"blocks across", [slice0](std::vector<uint8_t>& f) { f[slice0 + 9] += 1; }, true},
        {"a level twice", [slice1](std::vector<uint8_t>& f) { f[slice1 + 3] = 0; }, true},
        {"image index past the count", [slice0](std::vector<uint8_t>& f) { f[slice0] = 9; }, true},
        {"image sizes differ", [](std::vector<uint8_t>& f)
         {
             // Member 1's level 0 (slice 2) claims 7 x 8 texels: same blocks, other size.
             const SBasisHeader hh = ReadBasisHeader(f.data());
             // Byte 5 of a descriptor is the low byte of the width. A width of 7 still rounds up
             // to 2 blocks, so the block count and the slice size stay consistent, and just the
             // comparison with the other image's 8 x 8 can find the change.
             f[hh.sliceOffset + 2 * kBasisSliceSize + 5] = 7;
         },
         true},
    };
    // Differs from the file in format, size and pattern, so that a reader that changed the texture
    // before refusing the file would be noticed.
    const CMOXTexture before = patternTexture(shape(PixelType(LPF_ASTC_4x4), 4, 4), 9);
    const codectest::ScratchFolder folder;
    for (const auto& c : cases)
    {
        std::vector<uint8_t> file = good;
        c.change(file);
        if (c.reseal)
            codectest::resealBasisFile(file);
        // A fresh copy per case keeps a failure in one case from spoiling the next.
        CMOXTexture texture = before;
        EXPECT_FALSE(BASISUFromBasisFile(texture, file.data(), file.size())) << c.what;
        EXPECT_TRUE(sameData(texture, before)) << c.what;
        EXPECT_EQ(texture.getPixelType().PixelTypeID, before.getPixelType().PixelTypeID) << c.what;
        // A constructor has no return value to report the refusal with, so an empty texture is the
        // sign of it.
        const CMOXTexture fromPath(writeFile(folder.file("broken.basis"), file).c_str());
        EXPECT_EQ(fromPath.getDataBufferSize(), 0u) << c.what;
    }
}

TEST(BasisFile, SliceCRCsAndUASTCAlphaFlagsDoNotRefuseAFile)
{
    // basisu stores for an ETC1S slice the CRC of the ETC1 blocks it
    // transcodes to, and marks UASTC slices of images with alpha with flag
    // bit 0: neither may make the reader refuse a file whose data CRC holds.
    const CMOXTexture original = patternTexture(shape(kUASTC, 8, 8, 1, 2, 2), 5);
    const std::vector<uint8_t> good = basisFileOf(original);
    ASSERT_FALSE(good.empty());
    const SBasisHeader h = ReadBasisHeader(good.data());
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&, size_t)> change; // on the descriptor at the offset
    } cases[] = {
        {"slice CRCs of other bytes", [](std::vector<uint8_t>& f, size_t d) { f[d + 21] ^= 0x5A; }},
        {"UASTC slices with alpha", [](std::vector<uint8_t>& f, size_t d) { f[d + 4] |= kBasisSliceAlpha; }},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> file = good;
        // The same change goes into each descriptor before a single reseal; otherwise the file
        // would be refused for its data CRC and the case would say nothing about the field.
        for (uint32_t k = 0; k < h.totalSlices; ++k)
            c.change(file, h.sliceOffset + size_t(k) * kBasisSliceSize);
        codectest::resealBasisFile(file);
        CMOXTexture read;
        ASSERT_TRUE(BASISUFromBasisFile(read, file.data(), file.size())) << c.what;
        EXPECT_TRUE(sameData(read, original)) << c.what;
    }
}

TEST(BasisFile, CubeArraysNeedWholeCubes)
{
    // 6 and 12 images make 1 and 2 whole cubes; 13 leaves one face over and must be refused, not
    // rounded down to 2 cubes.
    for (uint32_t images : {6u, 12u, 13u})
    {
        const std::vector<uint8_t> file = codectest::uastcFile(kBasisTypeCubeArray, images, 4, 4);
        CMOXTexture texture;
        const bool read = BASISUFromBasisFile(texture, file.data(), file.size());
        EXPECT_EQ(read, images % 6 == 0) << images;
        if (read)
        {
            EXPECT_EQ(texture.getNumFaces(), 6u);
            EXPECT_EQ(texture.getNumArrayMembers(), images / 6);
        }
        else
            EXPECT_EQ(texture.getDataBufferSize(), 0u);
    }
}

TEST(BasisFile, PlacementWantsEverySliceAndRoomForIt)
{
    // Two 4 x 4 images for a texture of one: every image filled, a slice left over.
    const std::vector<uint8_t> two = codectest::uastcFile(1, 2, 4, 4);
    CMOXTexture one(shape(kUASTC, 4, 4));
    // False does not mean untouched here: the first slice has already been copied when the second
    // finds no image. That is the difference from BASISUFromBasisFile, which leaves its texture as
    // it was.
    EXPECT_FALSE(FromBasisCompressedDataStream(two.data(), two.size(), one, 1));
    EXPECT_EQ(std::memcmp(one.getDataPtr(), two.data() + kBasisHeaderSize, 16), 0);

    // Too few slices, a slice of another size, one outside the file, one larger than its image.
    CMOXTexture pair(shape(kUASTC, 4, 4, 1, 1, 2));
    // The matching shape must succeed first, so that the refusals after it can be put down to the
    // one thing each changes.
    EXPECT_TRUE(FromBasisCompressedDataStream(two.data(), two.size(), pair, 2));
    CMOXTexture three(shape(kUASTC, 4, 4, 1, 1, 3));
    EXPECT_FALSE(FromBasisCompressedDataStream(two.data(), two.size(), three, 3));
    // An 8 x 4 image needs two blocks, 32 bytes, while the slices hold 16 each.
    CMOXTexture wider(shape(kUASTC, 8, 4, 1, 1, 2));
    EXPECT_FALSE(FromBasisCompressedDataStream(two.data(), two.size(), wider, 2));

    const SBasisHeader h = ReadBasisHeader(two.data());
    std::vector<uint8_t> outside = two;
    // Offset 13 in a descriptor is where its data starts. Four bytes before the end of the file, a
    // 16-byte slice would run 12 bytes past it.
    put32(outside, h.sliceOffset + kBasisSliceSize + 13, uint32_t(two.size() - 4));
    EXPECT_FALSE(FromBasisCompressedDataStream(outside.data(), outside.size(), pair, 2));
    std::vector<uint8_t> large = two;
    // Offset 17 is the slice length. 32 bytes are twice the room of a 4 x 4 image with its single
    // 16-byte block.
    put32(large, h.sliceOffset + kBasisSliceSize + 17, 32);
    EXPECT_FALSE(FromBasisCompressedDataStream(large.data(), large.size(), pair, 2));
    EXPECT_FALSE(FromBasisCompressedDataStream(two.data(), kBasisHeaderSize + 10, pair, 2));
}

// An ETC1S file with alpha: the regions hold RGB then alpha bytes, the global
// data lists the images level by level, and writing it back gives the same file.
TEST(BasisFile, ETC1SSlicesAndGlobalDataPlaceAndWriteBack)
{
    SBasisHeader header;
    header.format = kBasisFormatETC1S;
    header.flags = kBasisFlagETC1S | kBasisFlagHasAlpha;
    header.textureType = 1;
    header.totalImages = 2;
    header.endpointCount = 21;
    header.selectorCount = 34;
    header.endpointSize = 5;
    header.selectorSize = 3;
    header.tablesSize = 4;
    // The 12 bytes are the endpoint book (5), the selector book (3) and the tables (4) in one run,
    // matching the three sizes set in the header.
    const uint8_t books[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint8_t> bytes(256);
    // Each of the 256 byte values occurs once, so a slice copied from the wrong place cannot
    // compare equal by chance.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(200 - i);
    // member, level, RGB length, alpha length (level 0 is 8 x 8: 32 bytes of room; level 1 8).
    const uint32_t shapes[4][4] = {{0, 0, 10, 7}, {0, 1, 5, 3}, {1, 0, 12, 20}, {1, 1, 2, 6}};
    std::vector<SBasisSliceSource> slices;
    size_t at = 0;
    for (const auto& s : shapes)
        for (unsigned alpha = 0; alpha < 2; ++alpha)
        {
            SBasisSliceSource slice;
            slice.desc.imageIndex = s[0];
            slice.desc.level = uint8_t(s[1]);
            slice.desc.flags = uint8_t(alpha);
            slice.desc.width = slice.desc.height = uint16_t(8 >> s[1]);
            // A level 0 image is 2 x 2 blocks and level 1 a single one. At 8 bytes a block that is
            // room for 32 and 8 bytes, which the slices of member 1 fill exactly: 12 + 20 and 2 +
            // 6.
            slice.desc.blocksX = slice.desc.blocksY = uint16_t(2 >> s[1]);
            slice.desc.size = s[2 + alpha];
            // The source only points into bytes, so that vector must stay alive and unresized
            // until the file has been built.
            slice.data = bytes.data() + at;
            at += slice.desc.size;
            slices.push_back(slice);
        }
    std::vector<uint8_t> file;
    ASSERT_TRUE(BuildBasisFile(header, books, slices, file));

    CMOXTexture texture;
    ASSERT_TRUE(BASISUFromBasisFile(texture, file.data(), file.size()));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kETC1S.PixelTypeID);
    EXPECT_EQ(texture.getNumArrayMembers(), 2u);
    EXPECT_EQ(texture.getNumMIPLevels(), 2u);
    const MetaDataBlock global = texture.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    // A head of 20 bytes, four descriptors of 20 and the 12 bytes of codebooks and tables make
    // 112, which puts the codebooks at byte 100.
    ASSERT_EQ(global.u32DataSize, 20u + 4 * 20 + 12);
    const uint8_t* g = global.Data.get();
    EXPECT_EQ(g[0] | g[1] << 8, 21);
    EXPECT_EQ(g[2] | g[3] << 8, 34);
    EXPECT_EQ(get32(g + 4), 5u);
    EXPECT_EQ(get32(g + 8), 3u);
    EXPECT_EQ(get32(g + 12), 4u);
    EXPECT_EQ(get32(g + 16), 0u);
    EXPECT_EQ(std::memcmp(g + 100, books, 12), 0);
    // Descriptors level by level: (level 0, member 0), (0, 1), (1, 0), (1, 1).
    const unsigned order[4] = {0, 2, 1, 3};
    // Where each entry of shapes begins in bytes: the running sums of RGB plus alpha length, 10 +
    // 7 = 17, then 5 + 3 more is 25, then 12 + 20 more is 57.
    size_t sliceStart[4] = {0, 17, 25, 57};
    for (unsigned d = 0; d < 4; ++d)
    {
        const uint32_t* s = shapes[order[d]];
        const uint8_t* desc = g + 20 + 20 * d;
        EXPECT_EQ(get32(desc), 0u) << d;
        // Slice offsets count from the start of the image's own region, so RGB is at 0 and alpha
        // starts where RGB ends, which is why the alpha offset at 12 equals the RGB length at 8.
        EXPECT_EQ(get32(desc + 4), 0u) << d;
        EXPECT_EQ(get32(desc + 8), s[2]) << d;
        EXPECT_EQ(get32(desc + 12), s[2]) << d;
        EXPECT_EQ(get32(desc + 16), s[3]) << d;
        const uint8_t* region = texture.getDataPtr(s[1], s[0], 0);
        EXPECT_EQ(std::memcmp(region, bytes.data() + sliceStart[order[d]], s[2] + s[3]), 0) << d;
    }

    const std::vector<uint8_t> again = basisFileOf(texture);
    // Equality of the whole file also covers the order of the slices: the writer has to turn the
    // level by level descriptors back into member by member slices.
    EXPECT_EQ(again, file);
    EXPECT_EQ(ReadBasisHeader(again.data()).flags, 0x0005);
}

// ETC1S slice sizes say nothing of the image size: a file may not claim more
// texels than its bytes could expand to.
TEST(BasisFile, ETC1SImagesAreBoundedByTheFile)
{
    SBasisHeader header;
    header.format = kBasisFormatETC1S;
    header.flags = kBasisFlagETC1S;
    header.totalImages = 1;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // 64 texels a side are 16 x 16 = 256 blocks. 65535 a side are 16384 x 16384, over 268 million
    // blocks, claimed by the same 8 bytes. The file builds either way, so the refusal has to come
    // from the reader.
    for (uint16_t side : {uint16_t(64), uint16_t(65535)})
    {
        SBasisSliceSource slice;
        slice.desc.width = slice.desc.height = side;
        slice.desc.blocksX = slice.desc.blocksY = uint16_t((side + 3u) / 4);
        slice.desc.size = 8;
        slice.data = bytes;
        std::vector<uint8_t> file;
        ASSERT_TRUE(BuildBasisFile(header, nullptr, {slice}, file));
        CMOXTexture texture;
        EXPECT_EQ(BASISUFromBasisFile(texture, file.data(), file.size()), side == 64) << side;
    }
}

TEST(BasisFile, AFailedWriteIsReported)
{
    const CMOXTexture texture = patternTexture(shape(kUASTC, 8, 8));
    const codectest::ScratchFolder folder;
    // The folder does not exist, so the open fails and the stream is already in a failed state
    // when it is passed on.
    std::ofstream nowhere(folder.file("no-such-folder/x.basis"), std::ios::binary);
    EXPECT_FALSE(BASISUToBasisFile(texture, nowhere));
    // A stream without a buffer has its bad bit set from the start, so this covers failure without
    // touching the file system.
    std::ostream closed(nullptr);
    EXPECT_FALSE(BASISUToBasisFile(texture, closed));
}
