/*
 * Builds small KTX 1 and KTX 2 files byte by byte, stores each under a chosen name and loads it
 * through CMOXTexture, then compares pixel type, sizes, metadata and texel bytes with what went
 * in. The two Rgba helpers give valid baseline files, and many tests change one field or byte of
 * them so that a failure points at that field. Texels are ramps with a different start for each
 * level, so exchanged levels or faces show up. Two kinds of failure are told apart: a texture that
 * is empty throughout, and one that keeps header fields but holds no data.
 */
#include "support/LetterFormat.h"
#include "support/MoxFileBuilder.h"
#include "support/TextureFileBuilders.h"
#include "texture/CMOXTexture.h"
#include "texture/MOXFileFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace moxtexture;
using namespace moxtest;

namespace
{

// The texture is read back from the path that writeFile returns, so the name also decides which
// extension the reader sees.
CMOXTexture load(const std::vector<uint8_t>& bytes, const std::string& name = "t.ktx")
{
    return CMOXTexture(writeFile(name, bytes).c_str());
}

// Compares only as many bytes as the caller expects and does not look at the length of the level.
// Tests that need the exact size therefore assert getDataBufferSize first. A null pointer counts
// as a mismatch, so a refused file fails the expectation instead of crashing the test.
bool holds(const CMOXTexture& t, uint32_t level, uint32_t member, uint32_t face,
           const std::vector<uint8_t>& want)
{
    const uint8_t* p = t.getDataPtr(level, member, face, 0);
    return p && std::memcmp(p, want.data(), want.size()) == 0;
}

// Stricter than checking for missing data: a file whose header was accepted but whose texels were
// not decoded keeps its width and level count, as the scheme 2 case further down does, and gives
// false here.
bool isEmptyTexture(const CMOXTexture& t)
{
    return t.getDataBufferSize() == 0 && t.getPixelType().PixelTypeID == uint64_t(LPF_Unset) &&
           t.getWidth(0) == 0 && t.getNumMIPLevels() == 0 && t.getMetaDataMap().empty();
}

// Key 2 holds the face order as letters without a terminating NUL, so the string is built from the
// block's size. An absent block gives an empty string, which lets callers compare without a
// separate presence check.
std::string cubeOrder(const CMOXTexture& t)
{
    const MetaDataBlock b = t.getMetaData(kMox3, 2);
    return b.Data ? std::string(reinterpret_cast<const char*>(b.Data.get()), b.u32DataSize) : std::string();
}

// A 2 x 2 RGBA8 KTX 1 file with two levels and the given key/value area.
std::vector<uint8_t> ktx1Rgba(const std::vector<uint8_t>& keyValues)
{
    // KTX 1 stores level 0 first, each level behind its own 32-bit imageSize. At 4 bytes per texel
    // the 2 x 2 level takes 16 bytes and the 1 x 1 level takes 4, hence the two u32 values.
    // keyValueBytes has to match the area exactly, because the first imageSize is looked for
    // directly after it.
    Ktx1Header h;
    h.glFormat = 0x1908;
    h.glInternalFormat = 0x8058;
    h.width = h.height = 2;
    h.mips = 2;
    h.keyValueBytes = uint32_t(keyValues.size());
    MoxFileBuilder f;
    f.bytes(h.bytes()).bytes(keyValues).u32(16).pattern(16, 1).u32(4).pattern(4, 100);
    return f.data();
}

// A 2 x 2 RGBA8 KTX 2 file with two levels, smallest first in the file.
Ktx2File ktx2Rgba()
{
    // levelData is indexed by level, so the 16-byte base level comes first here although it ends
    // up last in the file. Tests change the returned struct before calling bytes(), which lets the
    // offsets follow the change; corrupting an offset itself has to be done on the finished bytes.
    Ktx2File k;
    k.width = k.height = 2;
    k.levels = 2;
    k.keyValues = ktxPair("KTXwriter", textValue("test"));
    k.levelData = {sequence(16, 1), sequence(4, 100)};
    return k;
}

} // namespace

TEST(KtxReader, IdentifierDecidesTheLayoutWhateverTheExtension)
{
    // The same bytes go out under both extensions and in upper case, so a reader that chose the
    // layout by file name would fail on at least one of them.
    for (const char* name : {"one.ktx", "one.ktx2", "ONE.KTX2"})
    {
        const CMOXTexture t = load(ktx1Rgba({}), name);
        EXPECT_EQ(t.getPixelType(), letters("rgba", 8, 8, 8, 8)) << name;
        EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 1))) << name;
        EXPECT_TRUE(holds(t, 1, 0, 0, sequence(4, 100))) << name;
    }
    for (const char* name : {"two.ktx", "two.ktx2"})
    {
        const CMOXTexture t = load(ktx2Rgba().bytes(), name);
        EXPECT_EQ(t.getPixelType(), letters("rgba", 8, 8, 8, 8)) << name;
        EXPECT_EQ(t.getNumMIPLevels(), 2u) << name;
        EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 1))) << name;
        EXPECT_TRUE(holds(t, 1, 0, 0, sequence(4, 100))) << name;
        // Orientation metadata is written whenever the key/value area is read.
        EXPECT_EQ(t.getMetaData(kMox3, 3).u32DataSize, 3u) << name;
    }
}

TEST(KtxReader, RefusedFilesGiveTheEmptyTexture)
{
    std::vector<uint8_t> notKtx = ktx1Rgba({});
    // Byte 5 is the first digit of the version inside the 12-byte identifier, so the file matches
    // neither KTX 1 nor KTX 2.
    notKtx[5] = '3'; // "KTX 31"
    std::vector<uint8_t> swapped = ktx1Rgba({});
    // The endianness word follows the identifier at offset 12. A little-endian file stores
    // 0x04030201 as 01 02 03 04; these four bytes are the reverse, as a big-endian writer would
    // leave them.
    swapped[12] = 0x04, swapped[13] = 0x03, swapped[14] = 0x02, swapped[15] = 0x01;
    Ktx2File cube = ktx2Rgba();
    cube.faces = 6;
    // The width stays 2, so the six faces are no longer square.
    cube.height = 4;
    Ktx2File volumeArray = ktx2Rgba();
    volumeArray.layers = 2;
    volumeArray.depth = 2;
    Ktx2File noWidth = ktx2Rgba();
    noWidth.width = 0;
    std::vector<uint8_t> dfdMisplaced = ktx2Rgba().bytes();
    // Moves only the recorded offset and leaves the data where they are, so the end of the
    // descriptor and the start of the key/value data stop meeting.
    dfdMisplaced[KTX2_KVD_OFFSET] += 4;
    std::vector<uint8_t> cutLevel = ktx1Rgba({});
    cutLevel.resize(cutLevel.size() - 10); // fewer bytes left than the levels need
    std::vector<uint8_t> cutKtx2 = ktx2Rgba().bytes();
    // Level 0 is stored last in KTX 2, so dropping one byte of the file shortens the base level
    // and leaves level 1 whole.
    cutKtx2.resize(cutKtx2.size() - 1);

    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"other identifier", notKtx},
        {"KTX 1 in the other byte order", swapped},
        {"KTX 2 cube map, width != height", cube.bytes()},
        {"KTX 2 array of volumes", volumeArray.bytes()},
        {"KTX 2 width 0", noWidth.bytes()},
        {"KTX 2 descriptor not ending at the key/value data", dfdMisplaced},
        {"KTX 1 cut inside the last level", cutLevel},
        {"KTX 2 cut inside level 0", cutKtx2},
        {"KTX 1 header only", Ktx1Header().bytes()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(isEmptyTexture(load(c.bytes))) << c.what;
}

// Files that ask for their MIP chain to be made at load time: level count 0, the base image
// stored. The expected texels are taken from the file's own bytes.
TEST(KtxReader, Ktx1AskingForGeneratedMipsReadsItsStoredLevel)
{
    const char* data = std::getenv("MOX_TEST_DATA");
    // The fixture directory comes from the environment, and without MOX_TEST_DATA the test fails
    // here instead of passing with nothing checked.
    ASSERT_TRUE(data);
    // The expected buffer is rows times rowBytes with the padding dropped. For the 3 x 2 RGB8 file
    // that is 2 x 9 = 18 bytes out of 24 stored. The 8 x 8 ETC2 image is four 4 x 4 blocks of 8
    // bytes, 32 bytes without padding, so one row describes it.
    const struct
    {
        const char* file;
        PixelType format;
        uint32_t width, height;
        uint32_t rowBytes, rowStride; // as stored: each row padded to 4 bytes
        uint32_t rows;
    } cases[] = {
        {"rgb8_generate_mips.ktx", letters("rgb", 8, 8, 8), 3, 2, 9, 12, 2},
        {"etc2_generate_mips.ktx", LPF_ETC2_RGB, 8, 8, 32, 32, 1}, // the four blocks as one run
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(data) + "/texture/ktx1/" + c.file;
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // The header is 64 bytes long, and its fields at offsets 56 and 60 are read next, so the
        // size has to be known first.
        ASSERT_GT(file.size(), 64u);
        ASSERT_EQ(readLE32(&file[56]), 0u) << "numberOfMipmapLevels";
        // The texels start after the 64-byte header, the key/value area and the 4-byte imageSize
        // of the level.
        const size_t image = 64 + readLE32(&file[60]) + 4;
        std::vector<uint8_t> want;
        for (uint32_t row = 0; row < c.rows; ++row)
        {
            // Steps by the padded stride but copies only rowBytes, which removes the padding just
            // as the reader is expected to. In the RGB8 file the second row starts 12 bytes after
            // the first.
            const size_t at = image + size_t(row) * c.rowStride;
            ASSERT_LE(at + c.rowBytes, file.size());
            want.insert(want.end(), file.begin() + long(at), file.begin() + long(at + c.rowBytes));
        }

        const CMOXTexture t(path.c_str());
        EXPECT_EQ(t.getPixelType(), c.format);
        EXPECT_EQ(t.getWidth(0), c.width);
        EXPECT_EQ(t.getHeight(0), c.height);
        // A stored count of 0 is reported as one level: the stored image is loaded and no smaller
        // levels are made.
        EXPECT_EQ(t.getNumMIPLevels(), 1u);
        // Fatal on purpose, since holds compares want.size() bytes and a shorter buffer would be
        // read past its end.
        ASSERT_EQ(t.getDataBufferSize(), want.size());
        EXPECT_TRUE(holds(t, 0, 0, 0, want));
    }
}

TEST(KtxReader, Ktx1RowPaddingFollowsImageSize)
{
    // A 3 x 3 RGB8 level: 9-byte rows, padded to 12 when imageSize says 36.
    Ktx1Header h;
    h.width = h.height = 3;
    MoxFileBuilder padded;
    padded.bytes(h.bytes()).u32(36);
    // Rows start at 0, 9 and 18, so with the filler removed the level is the unbroken ramp 0 to
    // 26. A 0xEE left in the result means that padding was copied.
    for (uint8_t row = 0; row < 3; ++row)
        padded.pattern(9, uint8_t(row * 9)).bytes({0xEE, 0xEE, 0xEE});
    MoxFileBuilder tight;
    // Here imageSize is 27 = 3 x 9, so the rows follow one another directly. The single 0xEE fills
    // the level up to 28 bytes and must stay out of the result.
    tight.bytes(h.bytes()).u32(27).pattern(27, 0).u8(0xEE);
    for (const MoxFileBuilder* f : {&padded, &tight})
    {
        const CMOXTexture t = load(f->data());
        ASSERT_EQ(t.getDataBufferSize(), 27u);
        EXPECT_TRUE(holds(t, 0, 0, 0, sequence(27, 0)));
    }
}

TEST(KtxReader, Ktx1CubeMapPadsEachFace)
{
    // A 1 x 1 RGB8 cube: 3-byte rows padded to 4, so each face occupies 4 bytes.
    Ktx1Header h;
    h.faces = 6;
    MoxFileBuilder f;
    // For a cube map that is not an array, imageSize counts one face, so a single 4 stands in
    // front of all six.
    f.bytes(h.bytes()).u32(4);
    for (uint8_t face = 0; face < 6; ++face)
        f.pattern(3, uint8_t(10 * face)).u8(0xEE);
    const CMOXTexture t = load(f.data());
    // Six faces of 3 bytes each, with the padding byte of each face removed; keeping it would give
    // 24.
    ASSERT_EQ(t.getDataBufferSize(), 18u);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_TRUE(holds(t, 0, 0, face, sequence(3, uint8_t(10 * face)))) << face;
}

TEST(KtxReader, KeyValuePairs)
{
    // The three results use different values for the flipped direction: S=l gives x 1, T=u gives y
    // 2 and R=o gives z 4. A text without an R part leaves z at 0.
    const struct
    {
        const char* text;
        uint8_t x, y, z;
    } orientations[] = {
        {"S=r,T=d,R=i", 0, 0, 0}, {"", 0, 2, 0},        {"S=r,T=u", 0, 2, 0},
        {"S=l,T=d,R=o", 1, 0, 4}, {"S=l,T=u", 1, 2, 0},
    };
    for (const auto& o : orientations)
    {
        const CMOXTexture t = load(ktx1Rgba(ktxPair("KTXorientation", textValue(o.text))));
        EXPECT_EQ(t.getOrientation(LA_X), o.x) << o.text;
        EXPECT_EQ(t.getOrientation(LA_Y), o.y) << o.text;
        EXPECT_EQ(t.getOrientation(LA_Z), o.z) << o.text;
        // Finding level 1 intact shows that the reader went on from the end of the key/value area,
        // whatever the length of the text in it.
        EXPECT_TRUE(holds(t, 1, 0, 0, sequence(4, 100))) << o.text;
    }

    // The mask has one bit per face, starting at the lowest with X, x, Y, y, Z, z, where a capital
    // is the positive side. 0x15 is 010101 in binary and selects bits 0, 2 and 4, giving XYZ; 0x3F
    // selects all six.
    EXPECT_EQ(cubeOrder(load(ktx1Rgba(ktxPair("KTXcubemapIncomplete", {0x15})))), "XYZ");
    EXPECT_EQ(cubeOrder(load(ktx1Rgba(ktxPair("KTXcubemapIncomplete", {0x3F})))), "XxYyZz");
    EXPECT_EQ(cubeOrder(load(ktx1Rgba(ktxPair("KTXcubemapIncomplete", {0})))), "");

    // A key must be whole with its NUL; a pair past the declared area is not read.
    EXPECT_EQ(cubeOrder(load(ktx1Rgba(ktxPair("KTXcubemapIncompletX", {0x15})))), "");
    std::vector<uint8_t> beyond = ktxPair("KTXorientation", textValue("S=l"));
    MoxFileBuilder overlong;
    // Replaces the pair's own length word with one that reaches at least 100 bytes past the area
    // and keeps the remaining bytes. The text still says S=l, so an x orientation of 1 would mean
    // that the pair was accepted.
    overlong.u32(uint32_t(beyond.size() + 100)).bytes(std::vector<uint8_t>(beyond.begin() + 4, beyond.end()));
    const CMOXTexture t = load(ktx1Rgba(overlong.data()));
    EXPECT_EQ(t.getOrientation(LA_X), 0);
    EXPECT_EQ(t.getOrientation(LA_Y), 0); // the default orientation was still written
    EXPECT_EQ(t.getMetaData(kMox3, 3).u32DataSize, 3u);
    EXPECT_TRUE(holds(t, 1, 0, 0, sequence(4, 100)));
}

TEST(KtxReader, Ktx2FormatFromAPair)
{
    // vkFormat 0 with an RGB colour model leaves the format to the pairs.
    Ktx2File k = ktx2Rgba();
    k.vkFormat = 0;
    // The pairs are tried in file order. The first glFormat value has 4 bytes where the last has
    // the full three words, so it is passed over; the DXGI code 28 then gives RGBA8. The complete
    // glFormat pair names an RGB format and would change the result if a later pair could override
    // an earlier one.
    k.keyValues = join({ktxPair("KTXglFormat", {0x58, 0x80, 0, 0}), // too short: ignored
                        ktxPair("KTXdxgiFormat__", {28, 0, 0, 0}),
                        ktxPair("KTXglFormat", {0x51, 0x80, 0, 0, 0x07, 0x19, 0, 0, 0x01, 0x14, 0, 0})});
    const CMOXTexture t = load(k.bytes());
    EXPECT_EQ(t.getPixelType(), letters("rgba", 8, 8, 8, 8)); // the first that maps wins
    EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 1)));

    // With no pair that names a format the header is still kept, so the width is 2 while the
    // format stays unset and no texels are loaded. This is not the empty texture of a refused
    // file.
    k.keyValues = ktxPair("KTXwriter", textValue("none"));
    const CMOXTexture unset = load(k.bytes());
    EXPECT_EQ(unset.getPixelType().PixelTypeID, uint64_t(LPF_Unset));
    EXPECT_EQ(unset.getWidth(0), 2u);
    EXPECT_EQ(unset.getDataBufferSize(), 0u);
}

TEST(KtxReader, Ktx2LevelsPadFromTheSmallest)
{
    // RGB8: each level pads to a multiple of lcm(3, 4) = 12 bytes.
    Ktx2File k;
    k.vkFormat = 23;
    k.width = k.height = 2;
    k.levels = 2;
    // The 2 x 2 level is 12 bytes and needs no filler. The 1 x 1 level is 3 bytes and stored
    // first, so 9 filler bytes bring the base level to a multiple of 12. The loaded buffer holds
    // 12 + 3 = 15 bytes.
    k.levelData = {sequence(12, 1), join({sequence(3, 100), std::vector<uint8_t>(9, 0xEE)})};
    const CMOXTexture t = load(k.bytes());
    EXPECT_EQ(t.getPixelType(), letters("rgb", 8, 8, 8));
    ASSERT_EQ(t.getDataBufferSize(), 15u);
    EXPECT_TRUE(holds(t, 0, 0, 0, sequence(12, 1)));
    EXPECT_TRUE(holds(t, 1, 0, 0, sequence(3, 100)));

    // One bit per pixel (format 18, through a DXGI pair): texel blocks of 8 x 1
    // pixels, one byte, so levels pad to 4 bytes like any byte-sized texel.
    Ktx2File bw;
    bw.vkFormat = 0;
    bw.width = 16;
    bw.height = 2;
    bw.levels = 2;
    bw.keyValues = ktxPair("KTXdxgiFormat__", {66, 0, 0, 0});
    // At one bit per pixel, 16 x 2 pixels take 4 bytes and 8 x 1 pixels take 1. Three filler bytes
    // follow the small level, and the loaded size is 4 + 1 = 5.
    bw.levelData = {sequence(4, 1), join({sequence(1, 100), std::vector<uint8_t>(3, 0xEE)})};
    const CMOXTexture b = load(bw.bytes());
    EXPECT_EQ(b.getPixelType().PixelTypeID, 18u);
    ASSERT_EQ(b.getDataBufferSize(), 5u);
    EXPECT_TRUE(holds(b, 0, 0, 0, sequence(4, 1)));
    EXPECT_TRUE(holds(b, 1, 0, 0, sequence(1, 100)));
}

// The first YCbCr code is single-plane 4:2:2 (format 17) and is read like any
// packed format, in the sRGB colour space as every YCbCr code; the codes after
// it are multi-planar and refused. A level count of 0 reads as one level.
TEST(KtxReader, Ktx2YCbCrAndLevelCounts)
{
    struct Case
    {
        const char* name;
        uint32_t vkFormat;
        uint32_t levels;
        bool read;
    } cases[] = {
        {"single-plane 4:2:2", 1000156000u, 1, true},
        {"no level count", 1000156000u, 0, true},
        {"two-plane 4:2:2", 1000156005u, 1, false},
        {"last multi-planar code", 1000156033u, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ktx2File k;
        k.vkFormat = c.vkFormat;
        k.width = k.height = 2;
        k.levels = c.levels;
        // 4:2:2 averages 2 bytes per pixel, so 2 x 2 pixels need 8 bytes. The refused codes get
        // the same data, so the format code alone makes the difference.
        k.levelData = {sequence(8, 1)};
        const CMOXTexture t = load(k.bytes());
        if (!c.read)
        {
            EXPECT_EQ(t.getDataBufferSize(), 0u);
            continue;
        }
        EXPECT_EQ(t.getPixelType().PixelTypeID, 17u);
        EXPECT_EQ(t.getColourSpace(), LCS_sRGB);
        EXPECT_EQ(t.getNumMIPLevels(), 1u);
        ASSERT_EQ(t.getDataBufferSize(), 8u);
        EXPECT_TRUE(holds(t, 0, 0, 0, sequence(8, 1)));
    }
}

TEST(KtxReader, Ktx2WithoutKeyValueDataIsRead)
{
    Ktx2File k = ktx2Rgba();
    k.keyValues.clear(); // the index then gives offset 0 for them
    const CMOXTexture t = load(k.bytes());
    EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 1)));
    // The default orientation is written even when there are no pairs at all, so an absent area is
    // treated as an empty one and not as an error.
    EXPECT_EQ(t.getMetaData(kMox3, 3).u32DataSize, 3u);
}

TEST(KtxReader, Ktx2SchemesAndDescriptors)
{
    Ktx2File zstd = ktx2Rgba();
    // Scheme 2 is Zstandard. The size and level count from the header survive, but the format is
    // left unset and no data are loaded, so callers have to test the format or the buffer size and
    // not the width.
    zstd.scheme = 2;
    const CMOXTexture z = load(zstd.bytes());
    EXPECT_EQ(z.getWidth(0), 2u);
    EXPECT_EQ(z.getNumMIPLevels(), 2u);
    EXPECT_EQ(z.getPixelType().PixelTypeID, uint64_t(LPF_Unset));
    EXPECT_EQ(z.getDataBufferSize(), 0u);

    // The transfer value selects the colour space, 2 for sRGB and 1 for linear. The channel number
    // sits in the top byte of the sample word, so 0x05000000 is channel 5. In the rejected row the
    // colour space stays linear although the transfer value is 2.
    const struct
    {
        uint8_t transfer;
        uint32_t sampleWord;
        uint64_t format;
        uint32_t colourSpace;
    } uastc[] = {
        {2, 0, LPF_BASISU_UASTC, LCS_sRGB},
        {1, 0x05000000, LPF_BASISU_UASTC, LCS_lRGB},
        {2, 0x06000000, LPF_Unset, LCS_lRGB}, // channel 6 is not a UASTC channel
    };
    for (const auto& u : uastc)
    {
        Ktx2File k;
        k.vkFormat = 0;
        k.width = k.height = 4;
        // 166 is the UASTC colour model of the Khronos data format descriptor. With vkFormat 0 the
        // descriptor alone identifies the format.
        k.dfd = basicDFD(166, u.transfer, u.sampleWord);
        k.keyValues = ktxPair("KTXwriter", textValue("x"));
        k.levelData = {sequence(16, 7)};
        const CMOXTexture t = load(k.bytes());
        EXPECT_EQ(t.getPixelType().PixelTypeID, u.format);
        EXPECT_EQ(uint32_t(t.getColourSpace()), u.colourSpace);
        if (u.format == LPF_BASISU_UASTC)
        {
            EXPECT_EQ(t.getChannelType(), LVT_UnsignedByte);
            ASSERT_EQ(t.getDataBufferSize(), 16u);
            EXPECT_TRUE(holds(t, 0, 0, 0, sequence(16, 7)));
        }
        else
            EXPECT_EQ(t.getDataBufferSize(), 0u);
    }

    // Everything but the format code comes from the valid baseline file, so the missing data can
    // only be due to the code.
    for (uint32_t excluded : {11u, 51u, 94u, 1000156001u})
    {
        Ktx2File k = ktx2Rgba();
        k.vkFormat = excluded;
        EXPECT_EQ(load(k.bytes()).getDataBufferSize(), 0u) << excluded;
    }

    std::vector<uint8_t> wrongTotal = ktx2Rgba().bytes();
    // The header takes 80 bytes and the level index 24 bytes for each of the two levels, so the
    // descriptor starts at 128 with its total size.
    wrongTotal[80 + 2 * 24] = 40; // the descriptor's own size word
    EXPECT_EQ(load(wrongTotal).getDataBufferSize(), 0u);
}

TEST(KtxReader, Ktx2BasisLZ)
{
    // A 4 x 4 texture with one level: one image of 6 colour and 1 alpha bytes.
    Ktx2File k;
    k.vkFormat = 0;
    k.width = k.height = 4;
    // Scheme 1 is BasisLZ and model 163 is ETC1S. The global data list the length of each image's
    // colour and alpha parts, here 6 + 1 = 7, which is the size of the level data.
    k.scheme = 1;
    k.dfd = basicDFD(163, 2);
    k.keyValues = ktxPair("KTXorientation", textValue("S=r,T=d"));
    k.globalData = basisLZGlobalData({{6, 1}});
    k.levelData = {sequence(7, 50)};
    const CMOXTexture t = load(k.bytes());
    EXPECT_EQ(t.getPixelType().PixelTypeID, uint64_t(LPF_BASISU_ETC1S));
    EXPECT_EQ(t.getColourSpace(), LCS_sRGB);
    // The buffer is larger than the 7 stored bytes because an image is placed in a slot sized by
    // the format and not by its compressed length.
    ASSERT_GT(t.getDataBufferSize(), 7u);
    EXPECT_TRUE(holds(t, 0, 0, 0, sequence(7, 50)));
    // The global data are needed to decode the images later, so they are kept byte for byte as
    // metadata under key 7.
    const MetaDataBlock global = t.getMetaData(kMox3, 7);
    ASSERT_EQ(global.u32DataSize, k.globalData.size());
    EXPECT_EQ(0, std::memcmp(global.Data.get(), k.globalData.data(), k.globalData.size()));

    // Two levels: the descriptors go level 0 first, the images smallest level first.
    Ktx2File mips = k;
    mips.width = mips.height = 8;
    mips.levels = 2;
    // Level 0 has 5 + 0 bytes and level 1 has 2 + 1, matching the ramps of 5 and 3. The different
    // lengths and start values expose a reader that pairs descriptors with images in file order.
    mips.globalData = basisLZGlobalData({{5, 0}, {2, 1}});
    mips.levelData = {sequence(5, 10), sequence(3, 90)};
    const CMOXTexture m = load(mips.bytes());
    EXPECT_TRUE(holds(m, 0, 0, 0, sequence(5, 10)));
    EXPECT_TRUE(holds(m, 1, 0, 0, sequence(3, 90)));
    EXPECT_EQ(m.getMetaData(kMox3, 7).u32DataSize, mips.globalData.size());

    const struct
    {
        const char* what;
        std::vector<uint8_t> global;
    } refused[] = {
        {"no descriptor for the one image", basisLZGlobalData({})},
        {"no endpoints", basisLZGlobalData({{6, 1}}, 0)},
        {"extended data", basisLZGlobalData({{6, 1}}, 4, 4, 4, 4)},
        {"image longer than its slot", basisLZGlobalData({{600, 1}})},
    };
    for (const auto& r : refused)
    {
        Ktx2File bad = k;
        bad.globalData = r.global;
        const CMOXTexture b = load(bad.bytes());
        // Only two things are required of a refused file: no global data block, and no image whose
        // first byte is the ramp's 50. The pointer is tested before it is read, since there may be
        // no buffer.
        EXPECT_FALSE(b.getMetaData(kMox3, 7).Data) << r.what;
        EXPECT_FALSE(b.getDataPtr(0) && b.getDataPtr(0)[0] == 50) << r.what;
    }
}

TEST(KtxReader, HostileLengthsEndTheReading)
{
    std::vector<uint8_t> hugeDfd = ktx2Rgba().bytes();
    // Sets the top byte of a 32-bit little-endian length, which makes it about 2 GiB in a file of
    // a few hundred bytes.
    hugeDfd[KTX2_DFD_LENGTH + 3] = 0x7F;
    std::vector<uint8_t> hugeGlobal = ktx2Rgba().bytes();
    // Sets the top byte of a 64-bit length, so adding it to an offset comes close to the limit of
    // signed 64-bit values.
    hugeGlobal[KTX2_SGD_LENGTH + 7] = 0x7F;
    Ktx2File manyLevels = ktx2Rgba();
    manyLevels.levels = 0xFFFFFFFFu;
    Ktx2File hugeImage = ktx2Rgba();
    // 65536 x 65536 pixels are 2^32, which becomes 0 in 32-bit arithmetic and would make the image
    // seem to fit.
    hugeImage.width = hugeImage.height = 0x10000;
    hugeImage.levels = 1;
    Ktx1Header hugeKtx1;
    hugeKtx1.width = hugeKtx1.height = 0xFFFF;
    // Added to the 64-byte header in 32 bits this wraps to 48, an offset inside the 128-byte file,
    // so the sum has to be formed in a wider type or checked beforehand.
    hugeKtx1.keyValueBytes = 0xFFFFFFF0u;
    for (const auto& bytes : {hugeDfd, hugeGlobal, manyLevels.bytes(), hugeImage.bytes(),
                              join({hugeKtx1.bytes(), sequence(64, 0)})})
    {
        const CMOXTexture t = load(bytes);
        EXPECT_EQ(t.getDataBufferSize(), 0u);
    }

    // A pair claiming 2 GiB ends the pairs; the data after the area are still read.
    std::vector<uint8_t> pairFile = ktx1Rgba(ktxPair("KTXorientation", textValue("S=l")));
    // The first pair's length word comes right after the 64-byte header. The area size in the
    // header is untouched, which is how the levels can still be found.
    pairFile[64] = 0xF0, pairFile[65] = 0xFF, pairFile[66] = 0xFF, pairFile[67] = 0x7F;
    const CMOXTexture t = load(pairFile);
    EXPECT_EQ(t.getOrientation(LA_X), 0);
    EXPECT_TRUE(holds(t, 1, 0, 0, sequence(4, 100)));
}
