// BASISUCompress and BASISUDecompress for UASTC: whole textures (levels,
// members, faces, volumes, odd sizes) through the encoder and back, the
// settings that must not change the blocks, hand-built blocks that must decode
// exactly, the refusals, and the road through a .basis file.
#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "support/BasisFiles.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

// Encodes generated RGBA8 images to UASTC and judges the result by decoding it again, either
// exactly or by PSNR. Most tests follow one path: sourceOf builds the texture, uastcLike makes a
// destination of the same shape, BASISUCompress fills it, and decodeAll yields texels to hold
// against sourceTexels. That comparison depends on both lists running through the surfaces in the
// same order. The hand-built blocks skip the encoder, so the decoder is also checked without it.
const PixelType kUASTC(LPF_BASISU_UASTC);

// Every surface of a texture of the shape, each filled from image (repeated).
CMOXTexture sourceOf(const codectest::TestImage& image, unsigned d, unsigned mips, unsigned members,
                     unsigned faces)
{
    // Red is raised by 13 for each surface and wraps at 256: member 1, face 2 of a cube array is
    // surface 8 and gets 104. As 13 shares no factor with 256, up to 256 surfaces get distinct
    // offsets, so swapped members or faces show up as error. Levels of one surface share the
    // offset.
    return codectest::rgbaSurfaces(image, d, mips, members, faces,
                                   [faces](uint8_t* texel, unsigned, unsigned s, unsigned f) // surfaces differ
                                   { texel[0] = uint8_t(texel[0] + 13 * (s * faces + f)); });
}

CMOXTexture uastcLike(const CMOXTextureHeader& source)
{
    // Copying the header keeps size, levels, members and faces, so only the pixel format differs
    // from the source.
    CMOXTextureHeader h(source);
    h.setPixelFormat(kUASTC);
    return CMOXTexture(h);
}

std::vector<uint8_t> decodeAll(const CMOXTexture& t)
{
    return codectest::decodeAllSurfaces(t, LPF_BASISU_UASTC);
}

// Joins the surfaces level by level, then by member, then by face, with no padding between them.
// Expects 4-byte texels.
std::vector<uint8_t> sourceTexels(const CMOXTexture& t)
{
    std::vector<uint8_t> all;
    for (unsigned m = 0; m < t.getNumMIPLevels(); ++m)
        for (unsigned s = 0; s < t.getNumArrayMembers(); ++s)
            for (unsigned f = 0; f < t.getNumFaces(); ++f)
            {
                const uint8_t* p = t.getDataPtr(m, s, f);
                all.insert(all.end(), p, p + size_t(t.getWidth(m)) * t.getHeight(m) * t.getDepth(m) * 4);
            }
    return all;
}

// Writes bits from bit 0 up, as the UASTC layout counts them.
struct HandBlock
{
    uint8_t bytes[16] = {};
    unsigned at = 0;
    // Appends the low n bits of value, lowest first, and returns the block so that calls can be
    // chained. Bits are only ever set, which relies on bytes starting at zero, and the total must
    // stay within 128. For example, 5 bits of 0x17 followed by 8 bits of 0x12 give the bytes 0x57,
    // 0x02.
    HandBlock& bits(unsigned value, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i, ++at)
            if ((value >> i) & 1)
                bytes[at / 8] = uint8_t(bytes[at / 8] | (1u << (at % 8)));
        return *this;
    }
};

} // namespace

TEST(BasisCodec, TexturesOfEveryShapeComeBackClose)
{
    // The sizes include ones that are not multiples of 4, so blocks reach past the image edge, as
    // in 13 x 7 or the 2 x 1 second level of 5 x 3.
    const struct
    {
        const char* what;
        codectest::TestImage image;
        unsigned d, mips, members, faces;
        double floor; // PSNR over RGB of the whole texture
    } cases[] = {
        // One subset and one plane cannot follow a colour that changes two ways
        // across a block (the gradients, the saturated edges): the floors are
        // what the encoder reaches, less a margin; a surface or slice out of
        // place costs far more.
        {"gradient with levels", codectest::gradient(64, 48), 1, 7, 1, 1, 37},
        {"odd 13 x 7 in an array", codectest::hardEdges(13, 7), 1, 1, 3, 1, 10.5},
        {"1 x 1", codectest::oneColour(1, 1, 1, 2, 3, 4), 1, 1, 1, 1, 99},
        {"5 x 3 cube map", codectest::gradient(5, 3), 1, 2, 1, 6, 15},
        {"volume of 3", codectest::alphaRamp(16, 8), 3, 1, 1, 1, 31.5},
        {"noise", codectest::noise(32, 32, 5), 1, 1, 1, 1, 12},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture source = sourceOf(c.image, c.d, c.mips, c.members, c.faces);
        CMOXTexture uastc = uastcLike(source);
        ASSERT_EQ(BASISUCompress(source, uastc, LPF_BASISU_UASTC, LCQ_Normal, 0), uastc.getDataSize(-1, true, true))
            << c.what;
        const std::vector<uint8_t> decoded = decodeAll(uastc), original = sourceTexels(source);
        // The PSNR calls below read both buffers over the same pixel count, so the sizes have to
        // agree first.
        ASSERT_EQ(decoded.size(), original.size()) << c.what;
        const size_t pixels = original.size() / 4;
        const double rgb = codectest::psnrRGB(original.data(), decoded.data(), pixels);
        // The braces give start, bytes per texel and channel offset, so this looks at the fourth
        // byte of each texel.
        const double alpha = codectest::psnr({original.data(), 4, 3}, {decoded.data(), 4, 3}, pixels);
        std::printf("%-24s RGB %6.2f dB, alpha %6.2f dB\n", c.what, rgb, alpha);
        // One floor serves both RGB and alpha. A floor of 99 in effect demands an exact result: in
        // a single texel, one colour channel off by 1 would already give only about 53 dB.
        EXPECT_GE(rgb, c.floor) << c.what;
        EXPECT_GE(alpha, c.floor) << c.what;
    }
}

// One colour is a solid block and comes back exactly, alpha included.
TEST(BasisCodec, OneColourIsExact)
{
    const codectest::TestImage image = codectest::oneColour(9, 6, 200, 17, 99, 130);
    // With one member and one face the red offset is zero, so each texel keeps the colour given
    // above. Neither 9 x 6 nor its 4 x 3 level fills its last blocks completely.
    const CMOXTexture source = sourceOf(image, 1, 2, 1, 1);
    CMOXTexture uastc = uastcLike(source);
    ASSERT_NE(BASISUCompress(source, uastc, LPF_BASISU_UASTC, LCQ_Fast, 1), 0u);
    EXPECT_EQ(decodeAll(uastc), sourceTexels(source));
}

TEST(BasisCodec, BlocksDoNotDependOnThreadsAndQualitySevenIsTwo)
{
    const CMOXTexture source = sourceOf(codectest::noise(40, 36, 9), 1, 3, 2, 1);
    // Makes a fresh destination for every call, so no blocks from an earlier run can hide a
    // missing write.
    auto encode = [&source](LumakitCompressorQuality q, unsigned threads)
    {
        CMOXTexture t = uastcLike(source);
        EXPECT_NE(BASISUCompress(source, t, LPF_BASISU_UASTC, q, threads), 0u);
        return std::vector<uint8_t>(t.getDataPtr(), t.getDataPtr() + t.getDataBufferSize());
    };
    const std::vector<uint8_t> reference = encode(LCQ_Normal, 1);
    // Zero leaves the thread count to the codec. The other values split the 248 blocks of this
    // texture differently, and none may alter a byte.
    for (unsigned threads : {0u, 2u, 3u, 64u})
        EXPECT_EQ(encode(LCQ_Normal, threads), reference) << threads << " threads";
    // Quality 7 lies outside the presets and must give the same blocks as LCQ_Normal, which
    // searches at depth 2.
    EXPECT_EQ(encode(LumakitCompressorQuality(7), 1), reference);
    EXPECT_EQ(UASTCSearchDepth(LumakitCompressorQuality(7)), 2u);
    EXPECT_EQ(UASTCSearchDepth(LCQ_VeryHigh), 4u);
    EXPECT_EQ(UASTCSearchDepth(LCQ_Fastest), 0u);
}

TEST(BasisCodec, DeeperSearchNeverLosesOnTheWholeImage)
{
    const codectest::TestImage image = codectest::hardEdges(64, 64);
    const CMOXTexture source = sourceOf(image, 1, 1, 1, 1);
    double last = 0;
    for (unsigned q = LCQ_Fastest; q <= LCQ_VeryHigh; ++q)
    {
        CMOXTexture t = uastcLike(source);
        ASSERT_NE(BASISUCompress(source, t, LPF_BASISU_UASTC, LumakitCompressorQuality(q), 0), 0u);
        const std::vector<uint8_t> decoded = decodeAll(t);
        // There is a single surface with no red offset, so the decoded texels can be held directly
        // against the image.
        const double db = codectest::psnrRGB(image.rgba.data(), decoded.data(), image.pixels());
        // Each quality is compared with the one just before it, and 0.01 dB of slack allows for
        // tiny differences.
        EXPECT_GE(db, last - 0.01) << "quality " << q;
        last = db;
    }
}

// Bits laid down by hand: a solid block (mode 8) and the reserved mode 19,
// which must give the error colour.
TEST(BasisCodec, HandBuiltBlocksDecodeExactly)
{
    // The header takes height before width, so this is 12 wide and 4 high: three blocks side by
    // side, 16 bytes each.
    CMOXTexture t(CMOXTextureHeader(kUASTC, 4, 12));
    HandBlock solid;
    // The 5-bit mode code is followed by red, green, blue and alpha at 8 bits each, 37 bits in
    // all; the rest of the block stays zero.
    solid.bits(0x17, 5).bits(0x12, 8).bits(0xF4, 8).bits(0x56, 8).bits(0x9A, 8);
    HandBlock reserved;
    reserved.bits(0x45, 7);
    HandBlock white;
    // One 32-bit write of ones sets all four channels to 255.
    white.bits(0x17, 5).bits(0xFFFFFFFF, 32);
    std::memcpy(t.getDataPtr(), solid.bytes, 16);
    std::memcpy(t.getDataPtr() + 16, reserved.bytes, 16);
    std::memcpy(t.getDataPtr() + 32, white.bytes, 16);
    std::vector<uint8_t> out(12 * 4 * 4);
    ASSERT_EQ(BASISUDecompress(t, out.data(), LPF_BASISU_UASTC, 0, 0, 0), out.size());
    const uint8_t expected[3][4] = {{0x12, 0xF4, 0x56, 0x9A}, {255, 0, 255, 255}, {255, 255, 255, 255}};
    // Rows span all three blocks, so texel x belongs to block x / 4 and a row is 12 texels long.
    // Blocks written out one after another instead of row by row would fail here.
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 12; ++x)
            EXPECT_EQ(std::memcmp(&out[(y * 12 + x) * 4], expected[x / 4], 4), 0) << x << ", " << y;
}

TEST(BasisCodec, RefusedCalls)
{
    const CMOXTexture source = sourceOf(codectest::gradient(8, 8), 1, 1, 1, 1);
    CMOXTexture uastc = uastcLike(source);
    ASSERT_NE(BASISUCompress(source, uastc, LPF_BASISU_UASTC, LCQ_Fast, 1), 0u);
    // The marker fill lets the comparison after the refused decodes show that none of them wrote
    // to the buffer.
    std::vector<uint8_t> out(8 * 8 * 4, 0x5A);

    // The requested format has to agree with the texture's own, which is UASTC.
    EXPECT_EQ(BASISUDecompress(uastc, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), 0u);
    // The texture has one level, one member and one face, so index 1 in each position is the first
    // one out of range.
    EXPECT_EQ(BASISUDecompress(uastc, out.data(), LPF_BASISU_UASTC, 1, 0, 0), 0u);
    EXPECT_EQ(BASISUDecompress(uastc, out.data(), LPF_BASISU_UASTC, 0, 1, 0), 0u);
    EXPECT_EQ(BASISUDecompress(uastc, out.data(), LPF_BASISU_UASTC, 0, 0, 1), 0u);
    EXPECT_EQ(BASISUDecompress(CMOXTexture(), out.data(), LPF_BASISU_UASTC, 0, 0, 0), 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(8 * 8 * 4, 0x5A));

    CMOXTexture astc(CMOXTextureHeader(PixelType(LPF_ASTC_4x4), 8, 8));
    EXPECT_EQ(BASISUCompress(source, astc, LPF_ASTC_4x4, LCQ_Fast, 1), 0u);
    CMOXTexture mismatched = uastcLike(source);
    // The destination is a valid UASTC texture, but the call asks for ETC1S.
    EXPECT_EQ(BASISUCompress(source, mismatched, LPF_BASISU_ETC1S, LCQ_Fast, 1), 0u);
    // Three-byte texels do not supply the four channels that the encoder reads.
    CMOXTexture rgb(CMOXTextureHeader(PixelType('r', 'g', 'b', 0, 8, 8, 8, 0), 8, 8));
    CMOXTexture target = uastcLike(source);
    EXPECT_EQ(BASISUCompress(rgb, target, LPF_BASISU_UASTC, LCQ_Fast, 1), 0u);
    CMOXTexture shortOfLevels(CMOXTextureHeader(kUASTC, 8, 8, 1, 1, 2));
    EXPECT_EQ(BASISUCompress(source, shortOfLevels, LPF_BASISU_UASTC, LCQ_Fast, 1), 0u);
}

// Compressed, written as .basis, read back and decoded: the same texels.
TEST(BasisCodec, ThroughABasisFile)
{
    // Levels, members and faces are all above one here: 3 x 2 x 6 = 36 surfaces that the file has
    // to keep in order.
    const CMOXTexture source = sourceOf(codectest::alphaRamp(20, 12), 1, 3, 2, 6);
    CMOXTexture uastc = uastcLike(source);
    ASSERT_NE(BASISUCompress(source, uastc, LPF_BASISU_UASTC, LCQ_Normal, 0), 0u);
    const std::vector<uint8_t> file = codectest::basisFileOf(uastc);
    ASSERT_FALSE(file.empty());
    // Starts empty, so its shape and format can only come from the file.
    CMOXTexture read;
    ASSERT_TRUE(BASISUFromBasisFile(read, file.data(), file.size()));
    // UASTC is lossy, so the reference is the decoded texture from before the file, not the
    // source. Equal texels then mean that writing and reading changed nothing.
    EXPECT_EQ(decodeAll(read), decodeAll(uastc));
}
