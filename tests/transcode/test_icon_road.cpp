// The road of a texture icon: a built-in MOX texture is read, transcoded to
// 8-bit b, g, r, a (quality 3, no dither, every thread), relabelled as r, g, b,
// a, flipped along y when its orientation says y is 0, and its first image
// read. The result must equal a decode of the file's own data.
#include "support/MediaTestSupport.h"
#include "support/TextureFixture.h"

#include "codecs/RUVEVDecompress.h"
#include "transcode/Flip.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace moxtexture;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kBGRA8('b', 'g', 'r', 'a', 8, 8, 8, 8);

/// Level 0 of the texture as r, g, b, a bytes, straight from its stored data.
std::vector<uint8_t> referenceDecode(const CMOXTexture& texture)
{
    const uint32_t w = texture.getWidth(), h = texture.getHeight();
    std::vector<uint8_t> rgba(uint64_t(w) * h * 4);
    const PixelType format = texture.getPixelType();
    const uint8_t* data = texture.getDataPtr();
    if (format.isCompressed())
        EXPECT_EQ(
            RUVEVDecompress(data, rgba.data(), w, h, static_cast<LumakitPixelFormat>(format.getLowBits())),
            rgba.size());
    else if (format.getBitsPerPixel() == 32)
        std::copy(data, data + rgba.size(), rgba.begin());
    else
        for (uint64_t i = 0; i < uint64_t(w) * h; ++i)
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = data[i], rgba[i * 4 + 3] = 255;
    return rgba;
}

/// What the icon maker does with a texture; the bytes of its first image.
std::vector<uint8_t> iconRoad(CMOXTexture texture)
{
    STranscodeOptions options = transcode_test::request(kBGRA8);
    options.quality = LCQ_High;
    EXPECT_TRUE(Transcode(texture, options));
    texture.setPixelFormat(kRGBA8);
    if (texture.getOrientation(LA_Y) == 0)
    {
        EXPECT_TRUE(Flip(texture, LA_Y));
    }
    const uint8_t* first = texture.getDataPtr(0);
    return std::vector<uint8_t>(first, first + uint64_t(texture.getWidth()) * texture.getHeight() * 4);
}

} // namespace

TEST(IconRoad, EveryBuiltInTextureBecomesItsDecodedPicture)
{
    const char* names[] = {"__defaulttexture.mox",   "kalmir_basemap.mox",    "kalmir_cubemap.mox",
                           "kalmir_normalmap.mox",   "kalmir_reflectmap.mox", "kalmir_refractmap.mox",
                           "kalmir_thicknessmap.mox"};
    mediatest::CTempFolder folder;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const CMOXTexture texture(folder.Write(name, mediatest::RegisteredBytes(name)).c_str());
        ASSERT_NE(texture.getDataBufferSize(), 0u);
        std::vector<uint8_t> expected = referenceDecode(texture);
        // Relabelled b, g, r, a: red and blue trade places.
        for (size_t i = 0; i < expected.size(); i += 4)
            std::swap(expected[i], expected[i + 2]);
        ASSERT_NE(texture.getOrientation(LA_Y), 0u);
        EXPECT_EQ(iconRoad(texture), expected);

        // Stored top row first (orientation y of 0): the icon is flipped.
        CMOXTexture topFirst = texture;
        topFirst.setOrientation(0);
        const uint64_t row = uint64_t(texture.getWidth()) * 4;
        std::vector<uint8_t> flipped;
        for (uint64_t y = texture.getHeight(); y-- > 0;)
            flipped.insert(flipped.end(), expected.begin() + y * row, expected.begin() + (y + 1) * row);
        EXPECT_EQ(iconRoad(topFirst), flipped);
    }
}
