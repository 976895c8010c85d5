// The ASTC codec's own decisions: footprints, the adapter's quality figures and
// working image, surface sizes, profiles, failures, and the refusal of textures
// that cannot hold what a call would write. Byte equality with libastcenc over
// MIP chains, faces, members and thread counts is in
// test_astc_equivalence_threads.cpp.
#include "codecs/ASTCCodec.h"
#include "codecs/ASTCEncoderAdapter.h"
#include "support/ASTCDirect.h"
#include "support/ASTCTextures.h"
#include "texture/CodecType.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

// Drives the ASTC compressor, decompressor and adapter with small textures and checks two things
// in each call: the returned byte count, where zero means refused, and the bytes left in the
// destination. Successful calls write into destinations shaped after their source and are compared
// with a direct astcenc run, a reference result or the original texels. For refusals, a header
// goes through filled, which paints the storage with a marker byte, then through the codec call,
// and untouched scans it afterwards. The tests share no state beyond the two pixel types, so they
// can run in any order.
const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kRGB8('r', 'g', 'b', 0, 8, 8, 8, 0);

// A texture whose every byte is 0x5A, to see that a refused call wrote nothing.
CMOXTexture filled(const CMOXTextureHeader& header)
{
    // Sized over the full MIP chain with all members and faces, so the marker also covers surfaces
    // that a refused call would have reached last.
    const std::vector<uint8_t> bytes(header.getDataSize(-1, true, true), 0x5A);
    return CMOXTexture(header, bytes.data());
}

// A texture without storage counts as untouched. For the rows with no data at all, the zero return
// value is therefore the only real check.
bool untouched(const CMOXTexture& texture)
{
    const uint8_t* p = texture.getDataPtr();
    if (p == nullptr)
        return true;
    for (uint64_t i = 0; i < texture.getDataBufferSize(); ++i)
        if (p[i] != 0x5A)
            return false;
    return true;
}

// Takes width before height, as the tests write sizes, and swaps them for the header constructor,
// which wants height first. Calling that constructor directly with w, h would give a transposed
// texture.
CMOXTextureHeader shape(PixelType format, unsigned w, unsigned h, unsigned d = 1, unsigned mips = 1,
                        unsigned members = 1, unsigned faces = 1)
{
    return CMOXTextureHeader(format, h, w, d, mips, members, faces);
}

} // namespace

TEST(AstcFootprints, EveryASTCFormatHasTheTextureLibrarysBlockAndNothingElseHasOne)
{
    // ASTC defines 14 two-dimensional and 10 three-dimensional footprints, which makes 24.
    EXPECT_EQ(astcBlockSizes.size(), 24u);
    // Walks the whole compressed format range, so a format added to the enumeration is checked
    // here without editing the test.
    for (uint32_t f = 0; f < LPF_NumCompressedPFs; ++f)
    {
        const ASTCBlockSize fp = ASTCFootprint(f);
        if (getCodecType(LumakitPixelFormat(f)) != CF_ASTC)
        {
            // 1 x 1 x 1 is the answer for "not ASTC". ConfigInit rejects that block size, as the
            // adapter test below shows.
            EXPECT_TRUE(fp.x == 1 && fp.y == 1 && fp.z == 1) << f;
            continue;
        }
        unsigned w = 0, h = 0, d = 0;
        // The texture library's minimum dimensions are the block size it uses to compute storage.
        // If the two disagreed, the codec and the texture would count different numbers of blocks
        // for the same surface.
        PixelType(LumakitPixelFormat(f)).getFormatMinDims(w, h, d);
        EXPECT_EQ(fp.x, w) << f;
        EXPECT_EQ(fp.y, h) << f;
        EXPECT_EQ(fp.z, d) << f;
    }
}

TEST(AstcAdapter, PresetsMapToAstcencQualitiesAndItsBlockChecksHold)
{
    // Indexed by preset number. The figures are whole numbers that a float holds exactly, so plain
    // equality is enough.
    const float expected[] = {0.0f, 10.0f, 60.0f, 98.0f, 100.0f};
    for (unsigned p = 0; p < 5; ++p)
        EXPECT_EQ(ASTCEncoderAdapter::QualityFromPreset(p), expected[p]) << p;

    astcenc_config config;
    EXPECT_EQ(ASTCEncoderAdapter::ConfigInit(ASTCENC_PRF_LDR, 3, 3, 3, 2, 0, config), ASTCENC_SUCCESS);
    EXPECT_EQ(ASTCEncoderAdapter::ConfigInit(ASTCENC_PRF_HDR, 6, 6, 6, 4, 0, config), ASTCENC_SUCCESS);
    EXPECT_EQ(config.profile, ASTCENC_PRF_HDR);
    EXPECT_EQ(
        ASTCEncoderAdapter::ConfigInit(ASTCENC_PRF_LDR, 4, 4, 1, 1, ASTCENC_FLG_DECOMPRESS_ONLY, config),
        ASTCENC_SUCCESS);
    // ASTCENC_FLG_DECOMPRESS_ONLY is bit 4 in astcenc, so 16 means that the caller's flag arrived
    // and nothing else was added.
    EXPECT_EQ(config.flags, 16u);
    // This is the footprint ASTCFootprint gives to non-ASTC formats, and astcenc has to turn it
    // down.
    EXPECT_NE(ASTCEncoderAdapter::ConfigInit(ASTCENC_PRF_LDR, 1, 1, 1, 2, 0, config), ASTCENC_SUCCESS);
}

// One level-0 buffer; each smaller level's slices follow each other from its start.
TEST(AstcAdapter, WorkingImageKeepsOneBufferAndConsecutiveSlicesPerLevel)
{
    struct Row
    {
        astcenc_profile profile;
        astcenc_type type;
        size_t texelBytes;
    };
    // Both LDR profiles work on four 8-bit channels, 4 bytes a texel, and HDR on four half floats,
    // 8 bytes a texel.
    for (const Row& r : {Row{ASTCENC_PRF_LDR_SRGB, ASTCENC_TYPE_U8, 4},
                         Row{ASTCENC_PRF_LDR, ASTCENC_TYPE_U8, 4}, Row{ASTCENC_PRF_HDR, ASTCENC_TYPE_F16, 8}})
    {
        astcenc_image image{};
        image.dim_x = 12;
        image.dim_y = 10;
        image.dim_z = 5;
        AllocASTCEncImage(image, r.profile);
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.data_type, r.type);
        EXPECT_EQ(ASTCEncoderAdapter::TexelBytes(r.profile), r.texelBytes);
        uint8_t* const base = static_cast<uint8_t*>(image.data[0]);
        // Slices are packed without gaps. With 4-byte texels slice 1 starts at 12 * 10 * 4 = 480
        // bytes and slice 4 at 1920; with 8-byte texels these offsets double.
        for (unsigned k = 0; k < 5; ++k)
            EXPECT_EQ(static_cast<uint8_t*>(image.data[k]), base + k * 12 * 10 * r.texelBytes);
        std::memset(base, 1, 12 * 10 * 5 * r.texelBytes); // the whole level-0 buffer is writable

        // Moves to the next level's size, with depth 5 halved and rounded down to 2. No profile is
        // passed, so the texel size has to come from the image itself.
        SetASTCEncImageSize(image, 6, 5, 2);
        EXPECT_EQ(image.dim_x, 6u);
        EXPECT_EQ(image.dim_y, 5u);
        EXPECT_EQ(image.dim_z, 2u);
        // Slice 0 stays at the start of the same storage, while slice 1 moves from byte 480 to 6 *
        // 5 * 4 = 120 for 8-bit texels. A slice pointer left over from level 0 would make astcenc
        // read the wrong texels.
        EXPECT_EQ(static_cast<uint8_t*>(image.data[0]), base);
        EXPECT_EQ(static_cast<uint8_t*>(image.data[1]), base + 6 * 5 * r.texelBytes);

        FreeASTCEncImageData(image);
        // The pointer must be cleared, because the second free below tells an image without
        // storage by it.
        EXPECT_EQ(image.data, nullptr);
        FreeASTCEncImageData(image); // an image without storage is left alone
    }
}

TEST(AstcCompress, SurfaceSizesFollowTheFootprint)
{
    struct Row
    {
        const char* name;
        LumakitPixelFormat format;
        unsigned w, h, d;
        uint32_t bytes;
    };
    // Each dimension is divided by the footprint and rounded up, and every block takes 16 bytes.
    // For 7 x 4 x 6 at 3x3x3 that is 3 x 2 x 2 blocks, or 192 bytes; for 25 x 11 at 12x10 it is 3
    // x 2 blocks, or 96 bytes.
    const Row rows[] = {
        {"1 x 1 is one 4x4 block", LPF_ASTC_4x4, 1, 1, 1, 16},
        {"5 x 5 is 2 x 2 4x4 blocks", LPF_ASTC_4x4, 5, 5, 1, 64},
        {"depth 6 at 3x3x3 is two block layers", LPF_ASTC_3x3x3, 7, 4, 6, 3 * 2 * 2 * 16},
        {"12 x 10 footprint on 25 x 11", LPF_ASTC_12x10, 25, 11, 1, 3 * 2 * 16},
        {"a 2D image at 4x4x4 is one block layer", LPF_ASTC_4x4x4, 9, 4, 1, 3 * 1 * 1 * 16},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const CMOXTexture source = codectest::rgbaTexture(r.w, r.h, r.d, 1, 1, 1, LCS_lRGB, false, r.w);
        CMOXTexture astc = codectest::sameShape(source, PixelType(r.format));
        ASSERT_EQ(ASTCCompress(source, astc, LCQ_Fast, 0), r.bytes);

        // Each surface's slices are read as consecutive rows, as astcenc sees them.
        const ASTCBlockSize fp = ASTCFootprint(r.format);
        // Profile and preset must match the codec call above for the bytes to agree: a linear
        // 8-bit source goes with the LDR profile, and LCQ_Fast with preset 1.
        codectest::ASTCDirect direct(ASTCENC_PRF_LDR, fp.x, fp.y, fp.z, 1);
        const std::vector<uint8_t> blocks = direct.compress(source.getDataPtr(), r.w, r.h, r.d);
        // Stops here on a size mismatch, since memcmp below reads r.bytes from both buffers.
        ASSERT_EQ(blocks.size(), r.bytes);
        EXPECT_EQ(0, std::memcmp(astc.getDataPtr(), blocks.data(), r.bytes));
    }
}

TEST(AstcCompress, MoreThreadsThanThePoolHasGiveTheSameBlocks)
{
    // At 5x4 the two levels hold 8 x 9 = 72 and 4 x 5 = 20 blocks, so a limit of 1000 threads also
    // exceeds the number of blocks there are to share out.
    const CMOXTexture source = codectest::rgbaTexture(40, 36, 1, 2, 1, 1, LCS_lRGB, false, 3);
    CMOXTexture one = codectest::sameShape(source, PixelType(LPF_ASTC_5x4));
    CMOXTexture many = codectest::sameShape(source, PixelType(LPF_ASTC_5x4));
    ASSERT_NE(ASTCCompress(source, one, LCQ_Fast, 1), 0u);
    // Compresses into one a second time, with the same settings, to get the byte count to compare
    // with; its contents should not change.
    ASSERT_EQ(ASTCCompress(source, many, LCQ_Fast, 1000), ASTCCompress(source, one, LCQ_Fast, 1));
    EXPECT_EQ(0, std::memcmp(one.getDataPtr(), many.getDataPtr(), one.getDataBufferSize()));
}

// Neither a non-ASTC format nor a letter format has a footprint astcenc takes.
TEST(AstcCompress, TargetsWithoutAnASTCFootprintAreRefused)
{
    const CMOXTexture source = codectest::rgbaTexture(8, 8, 1, 1, 1, 1, LCS_lRGB, false, 4);
    for (const PixelType target : {PixelType(LPF_EAC_RG11), PixelType(LPF_BASISU_ETC1S), kRGBA8})
    {
        CMOXTexture destination = filled(codectest::sameShape(source, target));
        EXPECT_EQ(ASTCCompress(source, destination, LCQ_Fast, 0), 0u);
        EXPECT_TRUE(untouched(destination));
    }
    CMOXTexture rgba = filled(shape(kRGBA8, 8, 8));
    // The same refusal in the other direction: here it is the source that is not ASTC, while the
    // destination would be acceptable.
    EXPECT_EQ(ASTCDecompress(codectest::sameShape(source, PixelType(LPF_EAC_RG11)), rgba), 0u);
    EXPECT_TRUE(untouched(rgba));
}

// A float source takes the HDR profile even when it says sRGB: values up to 4
// survive the round trip through half floats closely. (The channels rise
// together: ASTC shares one weight per texel among them.)
TEST(AstcCompress, FloatSourceUsesTheHDRProfileAndRoundTripsAboveOne)
{
    const unsigned w = 24, h = 16;
    CMOXTexture source(CMOXTextureHeader(PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16), h, w, 1, 1, 1, 1,
                                         LCS_sRGB, LVT_SignedFloat));
    std::vector<float> values;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
        {
            // The divisor is the largest x + y, 23 + 15 = 38, so t runs from exactly 0 in the
            // first texel to exactly 1 in the last.
            const float t = float(x + y) / float(w + h - 2);
            // Red runs from 0 to 4, green from 0.5 to 3, blue from 2 down to 1, and alpha stays at
            // 1.
            for (float v : {4.0f * t, 0.5f + 2.5f * t, 2.0f - t, 1.0f})
                values.push_back(v);
        }
    uint16_t* in = reinterpret_cast<uint16_t*>(source.getDataPtr());
    for (size_t i = 0; i < values.size(); ++i)
        in[i] = codectest::toHalf(values[i]);

    CMOXTexture astc = codectest::sameShape(source, PixelType(LPF_ASTC_4x4));
    // 24 x 16 texels make 6 x 4 blocks of 16 bytes, 384 in all.
    ASSERT_EQ(ASTCCompress(source, astc, LCQ_Normal, 0), 6u * 4 * 16);
    CMOXTexture decoded = codectest::decodedShape(astc);
    // Decoded HDR texels are four half floats, hence 8 bytes each.
    ASSERT_EQ(ASTCDecompress(astc, decoded), w * h * 8);

    const uint16_t* out = reinterpret_cast<const uint16_t*>(decoded.getDataPtr());
    float largest = 0, worst = 0, sum = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Measured against the stored half rather than the original float, so rounding in toHalf
        // does not count as codec error.
        const float a = codectest::fromHalf(in[i]), b = codectest::fromHalf(out[i]);
        // The divisor never drops below 0.25. Near black, a decoded 0.05 for a true 0 then counts
        // as 0.2 instead of dividing by zero.
        const float relative = std::fabs(a - b) / std::max(a, 0.25f);
        largest = std::max(largest, b);
        worst = std::max(worst, relative);
        sum += relative;
    }
    // HDR blocks interpolate in a logarithmic domain, so a linear ramp bends a little.
    std::printf("HDR round trip: largest %.3f, worst relative error %.3f, mean %.4f\n", largest, worst,
                sum / float(values.size()));
    // The source peaks at 4, so a path that clamped to the LDR range would stop at 1 and fail
    // here.
    EXPECT_GT(largest, 3.8f);
    EXPECT_LT(worst, 0.4f);
    EXPECT_LT(sum / float(values.size()), 0.04f);
}

TEST(AstcDecompress, CubeMapMIPChainDecodesEverySurface)
{
    const CMOXTexture source = codectest::rgbaTexture(8, 8, 1, 2, 1, 6, LCS_sRGB, false, 6);
    CMOXTexture astc = codectest::sameShape(source, PixelType(LPF_ASTC_4x4));
    // Level 0 has four blocks and the 4 x 4 level has one, on six faces: 30 blocks, 480 bytes.
    ASSERT_EQ(ASTCCompress(source, astc, LCQ_Fast, 0), (4u + 1u) * 6 * 16);
    CMOXTexture decoded = filled(codectest::decodedShape(astc));
    EXPECT_EQ(ASTCDecompress(astc, decoded), (64u + 16u) * 6 * 4);

    codectest::ASTCDirect sRGB(ASTCENC_PRF_LDR_SRGB, 4, 4, 1, -1);
    for (unsigned m = 0; m < 2; ++m)
        for (unsigned f = 0; f < 6; ++f)
        {
            // Cube faces are square, so the width also serves as the height below.
            const unsigned w = astc.getWidth(m);
            const std::vector<uint8_t> texels = sRGB.decompress(astc.getDataPtr(m, 0, f), w, w, 1);
            EXPECT_EQ(0, std::memcmp(decoded.getDataPtr(m, 0, f), texels.data(), texels.size()))
                << "level " << m << " face " << f;
        }
}

// Both entries take their pointers from the textures they are given; a call
// that would read or write past them is refused before anything is written.
TEST(AstcTextureChecks, TexturesTooSmallForTheCallAreRefusedUntouched)
{
    const CMOXTexture source = codectest::rgbaTexture(16, 12, 1, 2, 2, 6, LCS_lRGB, false, 7);
    CMOXTexture astc = codectest::sameShape(source, PixelType(LPF_ASTC_4x4));
    // Besides showing that the full shape is accepted, this fills astc, which the decompress rows
    // read and the last comparison uses as its reference.
    ASSERT_NE(ASTCCompress(source, astc, LCQ_Fastest, 0), 0u);
    const PixelType fmt(LPF_ASTC_4x4);

    struct Row
    {
        const char* name;
        CMOXTextureHeader destination;
    };
    // Each row with data falls short of the source in a single respect, so every check is
    // exercised by itself.
    const Row compressRows[] = {
        {"a MIP level short", shape(fmt, 16, 12, 1, 1, 2, 6)},
        {"an array member short", shape(fmt, 16, 12, 1, 2, 1, 6)},
        {"a face short", shape(fmt, 16, 12, 1, 2, 2, 5)},
        {"surfaces too small", shape(fmt, 8, 12, 1, 2, 2, 6)},
        {"no data at all", CMOXTextureHeader()},
    };
    for (const Row& r : compressRows)
    {
        SCOPED_TRACE(std::string("compress into ") + r.name);
        CMOXTexture destination = filled(r.destination);
        EXPECT_EQ(ASTCCompress(source, destination, LCQ_Fastest, 0), 0u);
        EXPECT_TRUE(untouched(destination));
    }
    // The height of 11 is one texel row short. Rounded up to 4x4 blocks it would still match 12,
    // so the comparison has to be made in texels.
    const Row decompressRows[] = {
        {"a MIP level short", shape(kRGBA8, 16, 12, 1, 1, 2, 6)},
        {"an array member short", shape(kRGBA8, 16, 12, 1, 2, 1, 6)},
        {"a face short", shape(kRGBA8, 16, 12, 1, 2, 2, 5)},
        {"3-byte texels", shape(kRGB8, 16, 12, 1, 2, 2, 6)},
        {"surfaces too small", shape(kRGBA8, 16, 11, 1, 2, 2, 6)},
        {"no data at all", CMOXTextureHeader()},
    };
    for (const Row& r : decompressRows)
    {
        SCOPED_TRACE(std::string("decompress into ") + r.name);
        CMOXTexture destination = filled(r.destination);
        EXPECT_EQ(ASTCDecompress(astc, destination), 0u);
        EXPECT_TRUE(untouched(destination));
    }

    // Sources short of data: 3-byte texels to compress, a header without data
    // to decompress.
    CMOXTexture rgb = filled(shape(kRGB8, 16, 12));
    CMOXTexture target = filled(shape(fmt, 16, 12));
    EXPECT_EQ(ASTCCompress(rgb, target, LCQ_Fastest, 0), 0u);
    EXPECT_TRUE(untouched(target));
    CMOXTexture empty;
    empty.setLayout(fmt, 16, 12, 1, 1, 1, 1);
    CMOXTexture rgba = filled(shape(kRGBA8, 16, 12));
    EXPECT_EQ(ASTCDecompress(empty, rgba), 0u);
    EXPECT_TRUE(untouched(rgba));

    // Larger destinations are fine: each surface goes to its own place.
    CMOXTexture roomy = codectest::sameShape(source, fmt);
    roomy.setLayout(fmt, 16, 12, 1, 3, 3, 6);
    // The count covers what was written, not what the destination can hold: 12 + 4 blocks for each
    // of 12 member faces, or 3072 bytes.
    EXPECT_EQ(ASTCCompress(source, roomy, LCQ_Fastest, 0), astc.getDataSize(-1, true, true));
    // Compares the first two blocks of the last surface written. Three members lie at each level
    // here instead of two, so a walk using the source's offsets would miss this place.
    EXPECT_EQ(0, std::memcmp(roomy.getDataPtr(1, 1, 5), astc.getDataPtr(1, 1, 5), 16 * 2));
}
