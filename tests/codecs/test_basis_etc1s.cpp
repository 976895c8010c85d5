// ETC1S through BASISUCompress and BASISUDecompress: textures of every shape
// come back the same through a .basis file, alpha gets its own slices, the
// BasisLZ global data lists images level by level, and the settings that must
// not change the result do not.
#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "codecs/BasisFileLayout.h"
#include "codecs/ETC1SEncoder.h"
#include "support/BasisFiles.h"
#include "support/GeneratedImages.h"
#include "support/ImageMetrics.h"
#include "texture/MOXFileFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

// Builds small RGBA textures, encodes them as ETC1S and checks the result from three sides: the
// decoded texels, the BasisLZ global data kept as metadata beside the blocks, and the .basis file
// written from both. A texture goes through sourceOf, then compressed, then either decodeAll or
// basisFileOf. The global data is read here by raw byte offset: a 20-byte head, then 20 bytes per
// image. Blocks and global data belong together, and the last test shows that the blocks alone
// give neither texels nor a file.
const PixelType kETC1S(LPF_BASISU_ETC1S);

// Shifts green by 29 * (s * faces + f + m), modulo 256, so that a surface put in the wrong place
// shows up in the texels. With 6 faces, member 1, face 2, level 1 gets 29 * 9 = 261, which wraps
// to 5. Alpha stays as the image has it, which the alpha test relies on.
CMOXTexture sourceOf(const codectest::TestImage& image, unsigned d, unsigned mips, unsigned members, unsigned faces)
{
    return codectest::rgbaSurfaces(image, d, mips, members, faces,
                                   [faces](uint8_t* texel, unsigned m, unsigned s, unsigned f)
                                   { texel[1] = uint8_t(texel[1] + 29 * (s * faces + f + m)); });
}

// Takes the shape from the source header and changes just the pixel format. The check is EXPECT
// and not ASSERT because ASSERT needs a function returning void, so after a failed compression the
// caller still gets t.
CMOXTexture compressed(const CMOXTexture& source, LumakitCompressorQuality quality = LCQ_Fast,
                       unsigned threads = 0)
{
    CMOXTextureHeader h(source.getHeader());
    h.setPixelFormat(kETC1S);
    CMOXTexture t(h);
    EXPECT_EQ(BASISUCompress(source, t, LPF_BASISU_ETC1S, quality, threads), t.getDataSize(-1, true, true));
    return t;
}

std::vector<uint8_t> decodeAll(const CMOXTexture& t)
{
    return codectest::decodeAllSurfaces(t, LPF_BASISU_ETC1S);
}

uint32_t get32(const uint8_t* b)
{
    // The casts come before the shifts: a byte of 128 or more shifted left by 24 as an int would
    // not fit its positive range. Reading bytewise also makes b free of alignment needs.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

TEST(BasisETC1S, TexturesComeBackTheSameThroughABasisFile)
{
    const struct
    {
        const char* what;
        codectest::TestImage image;
        unsigned d, mips, members, faces;
    } cases[] = {
        {"cube array with levels and alpha", codectest::alphaRamp(20, 12), 1, 3, 2, 6},
        {"odd array", codectest::hardEdges(13, 7), 1, 2, 3, 1},
        {"1 x 1", codectest::oneColour(1, 1, 40, 50, 60, 255), 1, 1, 1, 1},
        {"volume of 3", codectest::gradient(8, 8), 3, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture source = sourceOf(c.image, c.d, c.mips, c.members, c.faces);
        const CMOXTexture etc1s = compressed(source);
        const std::vector<uint8_t> decoded = decodeAll(etc1s);
        // Without this check two empty results would compare equal below and the case would pass
        // with nothing decoded.
        ASSERT_FALSE(decoded.empty()) << c.what;
        const std::vector<uint8_t> file = codectest::basisFileOf(etc1s);
        ASSERT_FALSE(file.empty()) << c.what;
        CMOXTexture read;
        ASSERT_TRUE(BASISUFromBasisFile(read, file.data(), file.size())) << c.what;
        // Texels are compared and not headers, because a volume comes back from a file as an array
        // with one member per depth slice.
        EXPECT_EQ(decodeAll(read), decoded) << c.what;
    }
}

TEST(BasisETC1S, AlphaGetsItsOwnSlices)
{
    for (bool alpha : {false, true})
    {
        const codectest::TestImage image =
            alpha ? codectest::alphaRamp(32, 16) : codectest::oneColour(32, 16, 90, 20, 200, 255);
        const CMOXTexture source = sourceOf(image, 1, 1, 1, 1);
        const CMOXTexture etc1s = compressed(source);
        const MetaDataBlock g = etc1s.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
        ASSERT_GE(g.u32DataSize, 40u);
        // Offset 28 is the first descriptor (at 20) plus 8, the length of the RGB slice; offset 36
        // is the descriptor plus 16, the length of the alpha slice. An opaque image must leave the
        // latter 0.
        EXPECT_NE(get32(g.Data.get() + 28), 0u);
        EXPECT_EQ(get32(g.Data.get() + 36) != 0, alpha);
        const std::vector<uint8_t> decoded = decodeAll(etc1s);
        EXPECT_GE(codectest::psnr({image.rgba.data(), 4, 3}, {decoded.data(), 4, 3}, image.pixels()), 30.0);
        const std::vector<uint8_t> file = codectest::basisFileOf(etc1s);
        EXPECT_EQ(ReadBasisHeader(file.data()).flags, alpha ? 0x0005 : 0x0001);
    }
}

// The global data lists images level by level; the .basis file member by member.
TEST(BasisETC1S, DescriptorsRunLevelByLevel)
{
    const CMOXTexture etc1s = compressed(sourceOf(codectest::noise(16, 16, 3), 1, 3, 2, 1));
    const MetaDataBlock g = etc1s.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    const std::vector<uint8_t> file = codectest::basisFileOf(etc1s);
    const SBasisHeader h = ReadBasisHeader(file.data());
    const unsigned alphaSlices = (h.flags & kBasisFlagHasAlpha) ? 2 : 1;
    for (unsigned m = 0; m < 3; ++m)
        for (unsigned s = 0; s < 2; ++s)
        {
            // The two orders meet here: for level 1 of member 1 the descriptor is number 1 * 2 + 1
            // = 3, at byte 80, while the file slice is number 1 * 3 + 1 = 4, or 8 when each RGB
            // slice is followed by an alpha slice.
            const uint8_t* desc = g.Data.get() + 20 + 20 * (m * 2 + s);
            const SBasisSlice slice = ReadBasisSlice(file.data(), h, (s * 3 + m) * alphaSlices);
            EXPECT_EQ(slice.level, m);
            EXPECT_EQ(get32(desc + 8), slice.size) << "level " << m << " member " << s;
        }
}

TEST(BasisETC1S, ThreadsAndQualitySevenChangeNothing)
{
    const CMOXTexture source = sourceOf(codectest::hardEdges(40, 24), 1, 2, 1, 1);
    const CMOXTexture reference = compressed(source, LCQ_Normal, 1);
    auto same = [&reference](const CMOXTexture& t)
    {
        const MetaDataBlock a = reference.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
        const MetaDataBlock b = t.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
        // The size test comes first and stops the chain, so memcmp does not read past a shorter
        // block of global data.
        return a.u32DataSize == b.u32DataSize && std::memcmp(a.Data.get(), b.Data.get(), a.u32DataSize) == 0 &&
               std::memcmp(reference.getDataPtr(), t.getDataPtr(), reference.getDataBufferSize()) == 0;
    };
    EXPECT_TRUE(same(compressed(source, LCQ_Normal, 0)));
    EXPECT_TRUE(same(compressed(source, LCQ_Normal, 3)));
    EXPECT_TRUE(same(compressed(source, LumakitCompressorQuality(7), 1)));

    // The texture above has just 60 + 15 = 75 blocks, far below most of these limits, so equal
    // output says little about them and the counts are asked for directly. The value 7 has to give
    // the count of LCQ_Normal.
    const struct
    {
        LumakitCompressorQuality quality;
        unsigned clusters;
    } cases[] = {{LCQ_Fastest, 64}, {LCQ_Fast, 556}, {LCQ_Normal, 2064}, {LCQ_High, 8064}, {LCQ_VeryHigh, 16128},
                 {LumakitCompressorQuality(7), 2064}};
    for (const auto& c : cases)
        EXPECT_EQ(ETC1SClusters(c.quality), c.clusters) << c.quality;
}

TEST(BasisETC1S, WithoutItsGlobalDataNothingDecodes)
{
    CMOXTexture etc1s = compressed(sourceOf(codectest::gradient(8, 8), 1, 1, 1, 1));
    std::vector<uint8_t> out(8 * 8 * 4);
    // Decoding must work first, or the 0 expected after the removal would prove nothing about the
    // metadata.
    ASSERT_EQ(BASISUDecompress(etc1s, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), out.size());
    etc1s.removeMetaData(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA);
    EXPECT_EQ(BASISUDecompress(etc1s, out.data(), LPF_BASISU_ETC1S, 0, 0, 0), 0u);
    EXPECT_TRUE(codectest::basisFileOf(etc1s).empty());
}
