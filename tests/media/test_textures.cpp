// Every built-in texture has its stated legacy header, reads through the texture
// library as the stated texture, and its pixels decode to the picture it was made from.

#include "support/MediaTestSupport.h"

#include "codecs/RUVEVDecompress.h"
#include "media_gen/RUVEVEncoder.h"
#include "media_gen/Textures.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

using mediatest::Word;

namespace
{

// Expected header values and source picture of one texture. The size is that of the whole file: a
// 52-byte header, then every level of every face.
struct STextureCase
{
    const char* name;
    size_t size;
    unsigned width;
    unsigned height;
    unsigned levels;
    unsigned faces;
    unsigned flags;
    unsigned bitCount;
    // Called only when the decode test needs the picture, so listing a texture generates no image.
    std::function<SGenTexture()> make;
};

// The sizes can be checked by hand. For kalmir_basemap.mox at 4 bits per pixel, the levels from
// 256 down to 8 pixels take 32768 + 8192 + 2048 + 512 + 128 + 32 bytes, and the levels of 4, 2 and
// 1 pixels still take 32 each. That makes 43776, and the 52 bytes of header bring it to 43828.
const std::vector<STextureCase>& Cases()
{
    static const std::vector<STextureCase> cases = {
        {"__defaulttexture.mox", 174900, 512, 512, 10, 1, 0x10319, 4, MakeDefaultTexture},
        {"kalmir_basemap.mox", 43828, 256, 256, 9, 1, 0x10319, 4, MakeBaseMap},
        {"kalmir_cubemap.mox", 66100, 128, 128, 8, 6, 0x11319, 4, MakeCubeMap},
        {"kalmir_normalmap.mox", 262196, 256, 256, 1, 1, 0x10412, 32, MakeNormalMap},
        {"kalmir_reflectmap.mox", 43828, 256, 256, 9, 1, 0x10319, 4, MakeReflectMap},
        {"kalmir_refractmap.mox", 174900, 512, 512, 10, 1, 0x10319, 4, MakeRefractMap},
        {"kalmir_thicknessmap.mox", 87433, 256, 256, 9, 1, 0x10116, 8, MakeThicknessMap},
    };
    return cases;
}

class MediaTextures : public ::testing::TestWithParam<STextureCase>
{
};

// RGBA of a decoded level against the picture it was made from.
SGenImage Decode(const uint8_t* data, unsigned width, unsigned height)
{
    SGenImage out(width, height, 4);
    const unsigned written =
        moxtexture::RUVEVDecompress(data, out.pixels.data(), width, height, LPF_RUVEV1_4bpp_RGBA);
    // Not fatal, because a function that returns a value cannot use the ASSERT macros.
    EXPECT_EQ(written, width * height * 4);
    return out;
}

} // namespace

TEST_P(MediaTextures, LegacyHeaderHasTheStatedFields)
{
    const STextureCase& c = GetParam();
    const std::string bytes = mediatest::RegisteredBytes(c.name);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Word(bytes, 0), 52u);
    EXPECT_EQ(Word(bytes, 4), c.height);
    EXPECT_EQ(Word(bytes, 8), c.width);
    EXPECT_EQ(Word(bytes, 12), c.levels - 1);
    EXPECT_EQ(Word(bytes, 16), c.flags);
    // Data bytes of all faces together, without the header: 66100 - 52 = 66048 for the cube map,
    // which is 11008 for each of its six faces.
    EXPECT_EQ(Word(bytes, 20), c.size - 52);
    EXPECT_EQ(Word(bytes, 24), c.bitCount);
    EXPECT_EQ(bytes.substr(44, 4), "MOX!");
    EXPECT_EQ(Word(bytes, 48), c.faces);
}

// The library is given a path, so the registered bytes are first written to a temporary folder
// under their own name.
TEST_P(MediaTextures, ReadsThroughTheTextureLibrary)
{
    const STextureCase& c = GetParam();
    mediatest::CTempFolder folder;
    const moxtexture::CMOXTexture texture(folder.Write(c.name, mediatest::RegisteredBytes(c.name)).c_str());
    EXPECT_EQ(texture.getWidth(), c.width);
    EXPECT_EQ(texture.getHeight(), c.height);
    EXPECT_EQ(texture.getNumMIPLevels(), c.levels);
    EXPECT_EQ(texture.getNumFaces(), c.faces);
    EXPECT_EQ(texture.getNumArrayMembers(), 1u);
    EXPECT_EQ(texture.getDataBufferSize(), c.size - 52);
    // Every one of them is stored bottom row first.
    EXPECT_EQ(texture.getOrientation(LA_Y), 2u);
    EXPECT_EQ(texture.isBumpMap(), std::string(c.name) == "kalmir_normalmap.mox");
    const moxtexture::PixelType format = texture.getPixelType();
    // The bit count tells the three storage forms apart: 4 is the compressed format, identified by
    // the low bits of the pixel type, 32 has four lettered channels and 8 has a single channel.
    switch (c.bitCount)
    {
    case 4:
        ASSERT_TRUE(format.isCompressed());
        EXPECT_EQ(format.getLowBits(), unsigned(LPF_RUVEV1_4bpp_RGBA));
        break;
    case 32:
        EXPECT_EQ(format.getNumChannels(), 4u);
        EXPECT_EQ(format.getChannelLetter(0), 'r');
        EXPECT_EQ(format.getChannelLetter(3), 'a');
        EXPECT_EQ(format.getBitsPerPixel(), 32u);
        break;
    default:
        EXPECT_EQ(format.getNumChannels(), 1u);
        EXPECT_EQ(format.getBitsPerPixel(), 8u);
        break;
    }
}

TEST_P(MediaTextures, EveryLevelDecodesToThePictureItWasMadeFrom)
{
    const STextureCase& c = GetParam();
    mediatest::CTempFolder folder;
    const moxtexture::CMOXTexture texture(folder.Write(c.name, mediatest::RegisteredBytes(c.name)).c_str());
    ASSERT_EQ(texture.getNumMIPLevels(), c.levels);
    const SGenTexture source = c.make();
    ASSERT_EQ(source.faces.size(), c.faces);
    for (unsigned face = 0; face < c.faces; ++face)
    {
        for (unsigned level = 0; level < c.levels; ++level)
        {
            SCOPED_TRACE("face " + std::to_string(face) + " level " + std::to_string(level));
            const SGenImage& picture = source.faces[face][level];
            ASSERT_EQ(picture.width, texture.getWidth(level));
            ASSERT_EQ(picture.height, texture.getHeight(level));
            const uint8_t* data = texture.getDataPtr(level, 0, face);
            ASSERT_NE(data, nullptr);
            if (c.bitCount != 4)
            {
                // The uncompressed forms must match byte for byte, so the generated picture has to
                // use the file's channel and row order as well.
                EXPECT_EQ(0, std::memcmp(data, picture.pixels.data(), picture.pixels.size()));
                continue;
            }
            // A lossy codec at 4 bits per pixel: close, not equal. Levels of a few
            // blocks have little to interpolate between and come out coarser.
            const double psnr = PSNR(Decode(data, picture.width, picture.height), picture, 3);
            // For 8-bit values 28 dB is a root mean square error of about 10, and 20 dB one of
            // 25.5. The width of the level, not of the texture, chooses the limit.
            EXPECT_GT(psnr, picture.width >= 32 ? 28.0 : 20.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltIn, MediaTextures, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<STextureCase>& info)
                         {
                             std::string out;
                             // The name ends at the dot and loses its underscores:
                             // kalmir_basemap.mox becomes kalmirbasemap. Two textures that differ
                             // only in those parts would collide.
                             for (const char* p = info.param.name; *p && *p != '.'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     out += *p;
                             return out;
                         });

TEST(MediaRUVEVEncoder, FlatColoursSurviveWithinTheCodecsPrecision)
{
    const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {200, 40, 90}, {17, 130, 250}};
    for (const auto& colour : colours)
    {
        SGenImage flat(16, 8, 4);
        for (unsigned i = 0; i < 16 * 8; ++i)
        {
            flat.pixels[4 * i] = colour[0];
            flat.pixels[4 * i + 1] = colour[1];
            flat.pixels[4 * i + 2] = colour[2];
            flat.pixels[4 * i + 3] = 255;
        }
        const std::vector<uint8_t> data = EncodeRUVEV4(flat);
        ASSERT_EQ(data.size(), 16u * 8 / 2);
        const SGenImage back = DecodeRUVEV4(data, 16, 8);
        ASSERT_EQ(back.pixels.size(), flat.pixels.size());
        for (size_t i = 0; i < back.pixels.size(); ++i)
        {
            // Five bits per channel (four for one blue): within half a step of 255 / 15.
            const int tolerance = i % 4 == 3 ? 0 : 9;
            // Every fourth byte is alpha, which must come back as exactly 255. For the colours,
            // half of 255 / 15 = 17 is 8.5, rounded up to 9.
            EXPECT_NEAR(back.pixels[i], flat.pixels[i], tolerance) << "byte " << i;
        }
    }
}

TEST(MediaRUVEVEncoder, SharpEdgesKeepTheirShape)
{
    // Black and white stripes four pixels wide: the modulation has to pick the side.
    SGenImage stripes(32, 32, 4);
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x)
        {
            uint8_t* p = stripes.At(x, y);
            // x / 4 numbers the stripe and its lowest bit picks the colour: x = 3 is black, x = 4
            // is white.
            p[0] = p[1] = p[2] = ((x / 4) & 1) ? 255 : 0;
            p[3] = 255;
        }
    const SGenImage back = DecodeRUVEV4(EncodeRUVEV4(stripes), 32, 32);
    // A picture blurred to flat grey would be off by about 127.5 everywhere, which is only 6 dB,
    // so 20 dB cannot be reached unless the stripes survive.
    EXPECT_GT(PSNR(back, stripes, 3), 20.0);
}

// An empty result is the encoder's refusal. The last line shows that a height of 8 and four
// channels are accepted, with 8 * 8 / 2 = 32 bytes as the result, so 24 by 8 is refused for its
// width and the one-channel picture for its channel count.
TEST(MediaRUVEVEncoder, RefusesSizesItCannotEncode)
{
    EXPECT_TRUE(EncodeRUVEV4(SGenImage(4, 4, 4)).empty());
    EXPECT_TRUE(EncodeRUVEV4(SGenImage(24, 8, 4)).empty());
    EXPECT_TRUE(EncodeRUVEV4(SGenImage(8, 8, 1)).empty());
    EXPECT_EQ(EncodeRUVEV4(SGenImage(8, 8, 4)).size(), 32u);
}
