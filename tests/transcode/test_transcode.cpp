// Transcode: its refusals, the stages it runs, decoding through the codecs
// that are in the build, and dithering before small targets.
#include "support/TextureFixture.h"

#include "codecs/ASTCCodec.h"
#include "codecs/BASISUCodec.h"
#include "codecs/DXTCodec.h"
#include "codecs/ETCCompress.h"
#include "codecs/ETCDecompress.h"
#include "codecs/RUVEVDecompress.h"
#include "transcode/CPixelEncoder.h"
#include "transcode/Dither.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

// The letters give the channels in memory order and the numbers their bits, so here red is the
// first byte of a pixel.
const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kBGRA8('b', 'g', 'r', 'a', 8, 8, 8, 8);

// Widening to 64 bits picks the constructor that takes a whole pixel type ID. For an enumerated
// format that ID is the format number itself, which is why later tests compare PixelTypeID with
// uint64_t(format). Numbers that belong to no format pass through unchecked, as the refusal cases
// need.
PixelType enumerated(uint32_t f)
{
    return PixelType(uint64_t(f));
}

} // namespace

// A refusal here must leave bytes and pixel type as they were. That is stricter than a failure in
// a later stage, which can leave intermediate data behind, as
// ADecodedVolumeHoldsOnlyItsFirstSlices shows.
TEST(Transcode, RefusesWhatItCannotProduceAndKeepsTheTexture)
{
    struct Case
    {
        const char* what;
        CMOXTexture texture;
        STranscodeOptions options;
    };
    // Transcode works in place, so each case gets a fresh texture. The numbers after the pixel
    // type are width, height, depth, MIP levels, array members and faces; 8x8 with 4 levels runs
    // down to 1x1.
    const auto rgba = [] { return patternTexture(kRGBA8, 8, 8, 1, 4, 1, 1); };
    // The cast lets a case carry a value outside the enumeration. 5 is one past the highest space
    // accepted below, and 0x80000000 would turn negative, and so slip under an upper bound, if it
    // were compared as a signed number.
    const auto withSpace = [](uint32_t space)
    { return request(kBGRA8, LVT_UnsignedByteNorm, static_cast<LumakitColourSpace>(space)); };
    Case cases[] = {
        {"no MIP levels", CMOXTexture(CMOXTextureHeader(kRGBA8, 4, 4, 1, 0)), request(kBGRA8)},
        {"BC7 source without data", CMOXTexture(CMOXTextureHeader(enumerated(LPF_BC7), 4, 4)),
         request(kBGRA8)},
        {"KVNIC source without data", CMOXTexture(CMOXTextureHeader(enumerated(700), 4, 4)), request(kBGRA8)},
        {"target 835", rgba(), request(enumerated(835))},
        {"target 0xFFFFFFFF", rgba(), request(enumerated(0xFFFFFFFFu))},
        {"colour space 5", rgba(), withSpace(5)},
        {"colour space with the top bit", rgba(), withSpace(0x80000000u)},
        {"KVNIC target 700", rgba(), request(enumerated(700))},
        {"KVNIC target 834", rgba(), request(enumerated(834))},
        {"BC6H target", rgba(), request(enumerated(LPF_BC6H))},
        {"BC7 target", rgba(), request(enumerated(LPF_BC7))},
        {"target that names no format", rgba(), request(enumerated(100))},
        // The DXT codec covers BC1 to BC5 of its family, not BC6H or BC7.
        {"BC6H source", patternTexture(enumerated(LPF_BC6H), 8, 8, 1, 1, 1, 1), request(kBGRA8)},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both snapshots have to be taken before the call, since Transcode edits the case's own
        // texture and nothing else remembers the earlier state.
        const auto before = bytesOf(c.texture);
        const uint64_t format = c.texture.getPixelType().PixelTypeID;
        EXPECT_FALSE(Transcode(c.texture, c.options));
        EXPECT_EQ(bytesOf(c.texture), before);
        EXPECT_EQ(c.texture.getPixelType().PixelTypeID, format);
    }
}

// One texture passes through three requests in turn, each starting from the form the one before
// left, so the order of the steps matters.
TEST(Transcode, ConvertsWhatItCanAndLeavesTheRequestedFormAlone)
{
    // The icon request: 8-bit b, g, r, a from linear 8-bit r, g, b, a.
    auto texture = rgba8Texture(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    // Red and blue trade places within each pixel while green and alpha stay: 1, 2, 3, 4 becomes
    // 3, 2, 1, 4.
    ASSERT_TRUE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kBGRA8.PixelTypeID);
    EXPECT_EQ(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Already in the requested form: nothing is copied or converted.
    const uint8_t* data = texture.getDataPtr();
    ASSERT_TRUE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getDataPtr(), data);
    EXPECT_EQ(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Only the channel types differ: converted.
    ASSERT_TRUE(Transcode(texture, request(kBGRA8, LVT_SignedByteNorm)));
    // A signed byte reaches 1.0 at 127 instead of 255, so the same colours need other bytes: 7 /
    // 255 * 127 is about 3.5. The check asks for a change, not for exact values.
    EXPECT_NE(bytesOf(texture), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

    // Colour space 4 is accepted.
    auto other = rgba8Texture(1, 1, {0, 0, 0, 255});
    EXPECT_TRUE(Transcode(other, request(kBGRA8, LVT_UnsignedByteNorm, LCS_BT2020)));
    EXPECT_EQ(other.getColourSpace(), LCS_BT2020);
}

// The expected bytes come from calling the decoder directly on each level and array member, so the
// test pins how Transcode walks the texture, not whether the decoder's colours are right.
TEST(Transcode, RUVEVSourcesDecodeLevelByLevel)
{
    for (uint32_t format :
         {uint32_t(LPF_RUVEV1_2bpp_RGBA), uint32_t(LPF_RUVEV1_4bpp_RGBA), uint32_t(LPF_RUVEV2_4bpp)})
    {
        SCOPED_TRACE(format);
        const auto source = patternTexture(enumerated(format), 32, 16, 1, 6, 2, 1, format + 3);
        std::vector<uint8_t> expected;
        // Levels form the outer loop and array members the inner one because the texture stores
        // its data in that order; swapping the loops would scramble the comparison. The six levels
        // of 32x16 end at 2x1 and 1x1.
        for (uint32_t m = 0; m < 6; ++m)
            for (uint32_t s = 0; s < 2; ++s)
            {
                const uint32_t w = source.getWidth(m), h = source.getHeight(m);
                std::vector<uint8_t> level(uint64_t(w) * h * 4);
                // The decoder returns the bytes it wrote, which must be width * height * 4 even
                // for levels of a pixel or two.
                ASSERT_EQ(RUVEVDecompress(source.getDataPtr(m, s), level.data(), w, h,
                                          static_cast<LumakitPixelFormat>(format)),
                          level.size());
                expected.insert(expected.end(), level.begin(), level.end());
            }
        auto texture = source;
        ASSERT_TRUE(Transcode(texture, request(kRGBA8)));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
        EXPECT_EQ(bytesOf(texture), expected);
    }
}

// Every level and face of an ETC, EAC or DXT texture decodes through its codec; the
// converted result equals converting that codec's own output.
TEST(Transcode, ETCAndDXTSourcesDecodeThroughTheirCodecs)
{
    struct Case
    {
        uint32_t format;
        // Signedness is used twice: it sets the channel type of the source, which Transcode reads,
        // and it is passed to the codec directly. The two must agree or the results are not
        // comparable.
        bool isSigned;
    };
    const Case cases[] = {{LPF_ETC1, false},    {LPF_ETC2_RGBA, false}, {LPF_ETC2_RGB_A1, false},
                          {LPF_EAC_R11, false}, {LPF_EAC_RG11, true},   {LPF_DXT1, false},
                          {LPF_DXT5, false},    {LPF_BC4, false},       {LPF_BC5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The levels are 12x8, 6x4 and 3x2, so the lower two do not fill whole 4x4 blocks. Two
        // faces let the checks below look past the start of the data.
        auto source = patternTexture(enumerated(c.format), 12, 8, 1, 3, 1, 2, c.format + 5);
        if (c.isSigned)
            source.setChannelType(c.format == LPF_EAC_RG11 ? LVT_SignedIntegerNorm : LVT_SignedByteNorm);
        // Runs the codec on one level and face. The first call, with null pointers, returns the
        // output size; the second fills the buffer and returns the bytes written.
        const auto decode = [&](uint32_t m, uint32_t f, std::vector<uint8_t>& out)
        {
            const uint32_t w = source.getWidth(m), h = source.getHeight(m);
            const auto lpf = static_cast<LumakitPixelFormat>(c.format);
            // ETC2 and EAC are tested as one run of enumeration values, while ETC1 lies outside it
            // and needs its own comparison. Whatever matches neither goes to the DXT decoder.
            const bool isEtc = c.format == LPF_ETC1 || (c.format >= LPF_ETC2_RGB && c.format <= LPF_EAC_RG11);
            out.resize(isEtc ? ETCDecompress(nullptr, nullptr, w, h, lpf, c.isSigned)
                             : DXTDecompress(nullptr, nullptr, w, h, lpf, c.isSigned));
            return isEtc ? ETCDecompress(source.getDataPtr(m, 0, f), out.data(), w, h, lpf, c.isSigned)
                         : DXTDecompress(source.getDataPtr(m, 0, f), out.data(), w, h, lpf, c.isSigned);
        };
        std::vector<uint8_t> level;
        // Face 1 of level 0 is decoded from the untouched source, and the result is kept for the
        // comparison further down. A return of 0 would mean that nothing was decoded.
        ASSERT_NE(decode(0, 1, level), 0u);

        auto texture = source;
        // The last argument limits the work to one thread; the pooled run below leaves it at the
        // default of request().
        ASSERT_TRUE(Transcode(texture, request(kRGBA8, LVT_UnsignedByteNorm, LCS_lRGB, 1)));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
        ASSERT_EQ(texture.getNumMIPLevels(), 3u);
        // The second face of the first level: 8-bit formats carry over unchanged
        // (missing channels read as 0, alpha as its maximum).
        if (c.format == LPF_ETC2_RGBA || c.format == LPF_ETC2_RGB_A1 || c.format == LPF_DXT1 ||
            c.format == LPF_DXT5)
        {
            // A face of the first level takes 12 * 8 * 4 = 384 bytes in the target, so reading the
            // wrong face would show up here.
            const uint8_t* face = texture.getDataPtr(0, 0, 1);
            EXPECT_EQ(std::vector<uint8_t>(face, face + level.size()), level);
        }
        // One thread and the pool agree.
        auto pooled = source;
        ASSERT_TRUE(Transcode(pooled, request(kRGBA8)));
        EXPECT_EQ(bytesOf(pooled), bytesOf(texture));
    }
}

// Decoded two-channel and BC data keep red as red: RGBA -> EAC RG11 -> RGBA
// round trips, and BC1/BC4/BC5 textures typed with 32-bit normalised types
// decode as the same blocks typed with 8-bit ones.
TEST(Transcode, DecodedChannelsKeepTheirPlaces)
{
    // Red runs from 20 to 216 along x and green from 230 to 55 along y, so neither wraps in a
    // byte. As they change along different axes, swapped channels would be plain to see: the first
    // texel has red 20 and green 230.
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            uint8_t* p = &pixels[(y * 8 + x) * 4];
            p[0] = uint8_t(20 + 28 * x);  // red rises to the right
            p[1] = uint8_t(230 - 25 * y); // green falls downwards
            p[2] = 77;
            p[3] = 255;
        }
    for (const LumakitVariableType type : {LVT_UnsignedByteNorm, LVT_UnsignedShortNorm})
    {
        SCOPED_TRACE(type);
        auto texture = rgba8Texture(8, 8, pixels);
        auto options = request(enumerated(LPF_EAC_RG11), type);
        options.quality = LCQ_Fast;
        // The first call encodes and the second decodes the same texture, so the second depends on
        // the format and channel type the first recorded.
        ASSERT_TRUE(Transcode(texture, options));
        ASSERT_TRUE(Transcode(texture, request(kRGBA8)));
        const uint8_t* out = texture.getDataPtr();
        // The encoding is lossy, so values may be off by up to 4 steps of 255. Blue and alpha are
        // left out because a two-channel format does not store them.
        for (size_t i = 0; i < 64; ++i)
        {
            EXPECT_NEAR(out[i * 4], pixels[i * 4], 4) << "red of texel " << i;
            EXPECT_NEAR(out[i * 4 + 1], pixels[i * 4 + 1], 4) << "green of texel " << i;
        }
    }

    for (const uint32_t format : {LPF_DXT1, LPF_BC4, LPF_BC5})
    {
        SCOPED_TRACE(format);
        auto narrow = patternTexture(enumerated(format), 8, 8, 1, 1, 1, 1, format);
        auto wide = narrow;
        // The type is changed after the copy, so both textures hold the same blocks and a
        // difference in output can only come from how the declared type steers the decoding.
        wide.setChannelType(LVT_UnsignedIntegerNorm);
        ASSERT_TRUE(Transcode(narrow, request(kRGBA8)));
        ASSERT_TRUE(Transcode(wide, request(kRGBA8)));
        EXPECT_EQ(bytesOf(wide), bytesOf(narrow));
    }
}

// A DXT target is encoded level by level through the DXT compressor.
TEST(Transcode, DXTTargetsEncodeThroughTheCompressor)
{
    for (uint32_t format : {uint32_t(LPF_DXT1), uint32_t(LPF_DXT5), uint32_t(LPF_BC4)})
    {
        SCOPED_TRACE(format);
        const auto source = patternTexture(kRGBA8, 16, 8, 1, 2, 1, 1, 9);
        auto texture = source;
        ASSERT_TRUE(Transcode(texture, request(enumerated(format))));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, uint64_t(format));
        const uint32_t w = source.getWidth(0), h = source.getHeight(0);
        // The call with null pointers returns the size to allocate. 16x8 pixels are 4 * 2 = 8
        // blocks, which makes 64 bytes for DXT1 and BC4 and 128 for DXT5.
        std::vector<uint8_t> expected(
            DXTCompress(nullptr, nullptr, w, h, static_cast<LumakitPixelFormat>(format), false));
        ASSERT_EQ(DXTCompress(source.getDataPtr(0), expected.data(), w, h,
                              static_cast<LumakitPixelFormat>(format), false),
                  expected.size());
        // Only the first level is compared; the second, 8x4, has to encode without failing.
        const uint8_t* level = texture.getDataPtr(0);
        EXPECT_EQ(std::vector<uint8_t>(level, level + expected.size()), expected);
    }
}

// ASTC goes through the codec's whole-texture entries both ways.
TEST(Transcode, ASTCTexturesEncodeAndDecodeThroughTheCodec)
{
    // 12x12 and its next level, 6x6, divide evenly into 6x6 blocks: four for the first and one for
    // the second.
    const auto source = patternTexture(kRGBA8, 12, 12, 1, 2, 1, 1, 4);
    auto texture = source;
    ASSERT_TRUE(Transcode(texture, request(enumerated(LPF_ASTC_6x6), LVT_UnsignedByteNorm, LCS_lRGB, 1)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, uint64_t(LPF_ASTC_6x6));

    // The source's header with another pixel format gives the destination the same dimensions and
    // levels but storage sized for compressed blocks.
    CMOXTextureHeader header(source.getHeader());
    header.setPixelFormat(enumerated(LPF_ASTC_6x6));
    CMOXTexture direct(header);
    ASSERT_NE(ASTCCompress(source, direct, LCQ_High, 1), 0u); // the request's quality
    EXPECT_EQ(bytesOf(texture), bytesOf(direct));

    // The plain source header makes the codec decode to 8-bit RGBA. Decoding the direct result
    // stands for decoding the texture, since their bytes were just found equal.
    CMOXTexture decoded(source.getHeader());
    ASSERT_NE(ASTCDecompress(direct, decoded), 0u);
    ASSERT_TRUE(Transcode(texture, request(kRGBA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    EXPECT_EQ(bytesOf(texture), bytesOf(decoded));
}

// BASISU encodes through the codec's whole-texture entry and decodes level by
// level (every surface at once), UASTC and ETC1S alike.
TEST(Transcode, BASISUTexturesEncodeAndDecodeThroughTheCodec)
{
    // The levels are 12x10, 6x5 and 3x2, so partial 4x4 blocks occur, and two array members check
    // that surfaces are not mixed up.
    const auto source = patternTexture(kRGBA8, 12, 10, 1, 3, 2, 1, 4);
    auto texture = source;
    ASSERT_TRUE(Transcode(texture, request(enumerated(LPF_BASISU_UASTC), LVT_UnsignedByteNorm, LCS_lRGB, 1)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, uint64_t(LPF_BASISU_UASTC));

    CMOXTextureHeader header(source.getHeader());
    header.setPixelFormat(enumerated(LPF_BASISU_UASTC));
    CMOXTexture direct(header);
    ASSERT_NE(BASISUCompress(source, direct, LPF_BASISU_UASTC, LCQ_High, 1), 0u); // the request's quality
    EXPECT_EQ(bytesOf(texture), bytesOf(direct));

    std::vector<uint8_t> expected;
    for (uint32_t m = 0; m < 3; ++m)
        for (uint32_t s = 0; s < 2; ++s)
        {
            std::vector<uint8_t> level(size_t(direct.getWidth(m)) * direct.getHeight(m) * 4);
            // The codec takes the whole texture and is told which surface to decode by level,
            // array member and face, unlike the other decoders, which get a pointer to the level.
            ASSERT_EQ(BASISUDecompress(direct, level.data(), LPF_BASISU_UASTC, m, s, 0), level.size());
            expected.insert(expected.end(), level.begin(), level.end());
        }
    ASSERT_TRUE(Transcode(texture, request(kRGBA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    EXPECT_EQ(bytesOf(texture), expected);

    auto etc1s = source;
    ASSERT_TRUE(Transcode(etc1s, request(enumerated(LPF_BASISU_ETC1S), LVT_UnsignedByteNorm, LCS_lRGB, 1)));
    // The header is reused with only its pixel format changed, so both BASISU variants are built
    // from the same dimensions, levels and members.
    header.setPixelFormat(enumerated(LPF_BASISU_ETC1S));
    CMOXTexture directETC1S(header);
    ASSERT_NE(BASISUCompress(source, directETC1S, LPF_BASISU_ETC1S, LCQ_High, 1), 0u);
    EXPECT_EQ(bytesOf(etc1s), bytesOf(directETC1S));
    // For ETC1S the decoded check covers just the first level of the first array member, 12 * 10 *
    // 4 = 480 bytes.
    std::vector<uint8_t> level(size_t(12) * 10 * 4);
    ASSERT_EQ(BASISUDecompress(directETC1S, level.data(), LPF_BASISU_ETC1S, 0, 0, 0), level.size());
    ASSERT_TRUE(Transcode(etc1s, request(kRGBA8)));
    EXPECT_EQ(std::vector<uint8_t>(etc1s.getDataPtr(), etc1s.getDataPtr() + level.size()), level);
}

// ETC and EAC targets are encoded level by level through the ETC encoder from
// floats, with the quality, colour space and signedness of the request; every
// level matches the encoder called on the texture's own values.
TEST(Transcode, ETCAndEACTargetsEncodeThroughTheEncoder)
{
    struct Case
    {
        LumakitPixelFormat format;
        LumakitVariableType type;
        LumakitCompressorQuality quality;
        // Bytes for one 4x4 block. It sizes the expected buffer below, so a wrong entry makes the
        // encoder's return value differ from that size.
        size_t blockBytes;
    };
    const Case cases[] = {{LPF_ETC1, LVT_UnsignedByteNorm, LCQ_Fast, 8},
                          {LPF_ETC2_RGB, LVT_UnsignedByteNorm, LCQ_Fastest, 8},
                          {LPF_ETC2_RGBA, LVT_UnsignedByteNorm, LCQ_Fast, 16},
                          {LPF_ETC2_RGB_A1, LVT_UnsignedByteNorm, LCQ_Fast, 8},
                          {LPF_EAC_R11, LVT_UnsignedShortNorm, LCQ_Fast, 8},
                          {LPF_EAC_RG11, LVT_UnsignedIntegerNorm, LCQ_Fastest, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The levels are 16x8, 8x4 and 4x2, so the last one is lower than a block and takes the
        // padding path.
        const auto source = patternTexture(kRGBA8, 16, 8, 1, 3, 1, 1, 5);
        auto texture = source;
        STranscodeOptions options = request(enumerated(c.format), c.type);
        options.quality = c.quality;
        ASSERT_TRUE(Transcode(texture, options));
        EXPECT_EQ(texture.getPixelType().PixelTypeID, uint64_t(c.format));
        for (uint32_t m = 0; m < source.getNumMIPLevels(); ++m)
        {
            const uint32_t w = source.getWidth(m), h = source.getHeight(m);
            const uint32_t pw = std::max(w, 4u), ph = std::max(h, 4u);
            // Levels below a block repeat themselves, as the transcoder pads them.
            std::vector<float> floats(size_t(pw) * ph * 4);
            const uint8_t* level = source.getDataPtr(m);
            // The remainders wrap coordinates back into the level: for the 4x2 level, rows 2 and 3
            // read rows 0 and 1 again. For larger levels the loop is a plain conversion of bytes
            // to the range 0 to 1.
            for (uint32_t y = 0; y < ph; ++y)
                for (uint32_t x = 0; x < pw; ++x)
                    for (int k = 0; k < 4; ++k)
                        floats[(size_t(y) * pw + x) * 4 + k] =
                            level[(size_t(y % h) * w + x % w) * 4 + k] / 255.0f;
            // Sizes round up to whole blocks: 16x8 gives 4 * 2 = 8 blocks, or 64 bytes at 8 bytes
            // each.
            std::vector<uint8_t> expected(size_t((pw + 3) / 4) * ((ph + 3) / 4) * c.blockBytes);
            // Signedness is false because the channel types in the cases are all unsigned. The
            // quality must be the one given to Transcode, or the blocks may differ.
            ASSERT_EQ(
                ETCCompress(floats.data(), expected.data(), pw, ph, c.quality, c.format, LCS_lRGB, false, 1),
                expected.size());
            const uint8_t* encoded = texture.getDataPtr(m);
            EXPECT_EQ(std::vector<uint8_t>(encoded, encoded + expected.size()), expected) << "level " << m;
        }
    }
}

TEST(Transcode, ADecodedVolumeHoldsOnlyItsFirstSlices)
{
    // A 2D block format with depth: each decoder call fills one slice, so the
    // byte count falls short and the texture keeps the intermediate data.
    auto texture = patternTexture(enumerated(LPF_RUVEV1_4bpp_RGBA), 8, 8, 2, 1, 1, 1);
    // This failure is not rolled back: the caller gets false and a texture that is in neither the
    // source format nor the requested one. Code that needs the original after a failure has to
    // keep a copy.
    EXPECT_FALSE(Transcode(texture, request(kBGRA8)));
    EXPECT_EQ(texture.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    const auto bytes = bytesOf(texture);
    ASSERT_EQ(bytes.size(), 8u * 8 * 2 * 4);
    // One slice is 8 * 8 * 4 = 256 bytes. The first holds decoded pixels, while the second was not
    // written and stays zero.
    EXPECT_NE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 256, bytes.end()), std::vector<uint8_t>(256, 0));
}

TEST(Transcode, DithersOnlyBeforeTargetsOfAtMost31Bits)
{
    const auto source = patternTexture(kBGRA8, 9, 7, 1, 3, 1, 1);
    // Works on a copy, so the source serves each comparison, and returns the texture along with
    // the result because the refused conversion below is judged by what it leaves behind.
    const auto convert = [&](PixelType target, bool dither, uint32_t threads = 0)
    {
        auto texture = source;
        auto options = request(target, LVT_UnsignedByteNorm, LCS_lRGB, threads);
        options.doDither = dither;
        const bool ok = Transcode(texture, options);
        return std::make_pair(ok, texture);
    };

    // 5-6-5: converted to 8-bit RGBA, dithered level by level, then converted on.
    const PixelType rgb565('r', 'g', 'b', 0, 5, 6, 5, 0);
    auto manual = source;
    // TranscodeTexture reports success as 0, the opposite of Transcode's true. Expanding to 8-bit
    // RGBA comes first, since the source is b, g, r, a and Dither is run on the RGBA data.
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(&manual, request(kRGBA8)), 0u);
    // Dithering has to happen before the last conversion, while the low bits it works from are
    // still there; after the cut to 5 or 6 bits they are gone.
    for (uint32_t m = 0; m < 3; ++m)
        Dither(manual.getDataPtr(m), rgb565, manual.getWidth(m), manual.getHeight(m), 1);
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(&manual, request(rgb565)), 0u);
    const auto dithered = convert(rgb565, true);
    ASSERT_TRUE(dithered.first);
    EXPECT_EQ(bytesOf(dithered.second), bytesOf(manual));
    // Without this check, a dither step that changed nothing would still match the manual route.
    EXPECT_NE(bytesOf(dithered.second), bytesOf(convert(rgb565, false).second));
    EXPECT_EQ(bytesOf(convert(rgb565, true, 1).second), bytesOf(manual));

    // 32 bits: no dithering at all.
    const PixelType wide('r', 'g', 'b', 'a', 4, 4, 4, 20);
    EXPECT_EQ(bytesOf(convert(wide, true).second), bytesOf(convert(wide, false).second));

    // 31 bits: dithered; the conversion then refuses the odd width and the texture
    // keeps the dithered 8-bit RGBA data.
    const auto odd = convert(PixelType('r', 'g', 'b', 'a', 4, 4, 4, 19), true);
    EXPECT_FALSE(odd.first);
    EXPECT_EQ(odd.second.getPixelType().PixelTypeID, kRGBA8.PixelTypeID);
    const auto bytes = bytesOf(odd.second);
    // A 4-bit value spread over 8 bits repeats itself, so both halves of the byte match: 10
    // becomes 0xAA, and 0xAA >> 4 and 0xAA & 15 are both 10. This shows that the dither step ran
    // before the refusal.
    for (size_t i = 0; i < bytes.size(); i += 4)
        EXPECT_EQ(bytes[i] >> 4, bytes[i] & 15) << "red of pixel " << i / 4 << " holds 4 bits";
}
