/*
 * Loads ordinary image files through CMOXTexture and checks the pixel type, channel type, colour
 * space, dimensions and bytes that come out. Most inputs are produced during the test, either by
 * stb's writer or byte by byte, so the expected pixels are known; one 16-bit PNG comes from the
 * test data directory. The last test damages such files or gives them unacceptable dimensions and
 * expects a texture without data or width.
 */
#include "support/LetterFormat.h"
#include "support/MoxFileBuilder.h"
#include "support/TextureFileBuilders.h"
#include "texture/CMOXTexture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace moxtexture;
using namespace moxtest;

namespace
{

// A fresh path for a file that stb's writer then fills.
std::string pathFor(const std::string& name)
{
    return writeFile(name, {});
}

std::vector<uint8_t> bufferOf(const CMOXTexture& t)
{
    // A texture without data may give a null pointer; it becomes an empty vector, so a failed load
    // shows up as a mismatch and not as a crash.
    const uint8_t* p = t.getDataPtr(0);
    return p ? std::vector<uint8_t>(p, p + t.getDataBufferSize()) : std::vector<uint8_t>();
}

PixelType letters8(int channels)
{
    // Takes 1 to 4 channels; other values would index outside the table. Channels that are not
    // present get width 0, so 3 gives "rgb" with 8, 8, 8, 0.
    static const char* const names[] = {"r", "rg", "rgb", "rgba"};
    return letters(names[channels - 1], 8, channels > 1 ? 8 : 0, channels > 2 ? 8 : 0, channels > 3 ? 8 : 0);
}

// The Radiance header of a width x height image, before its scanlines.
std::vector<uint8_t> radianceHeader(int width, int height)
{
    // The height comes before the width in this format, and the empty line ends the header. A 10 x
    // 1 image gives "-Y 1 +X 10" and 46 bytes in all.
    const std::string h = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                          std::to_string(width) + "\n";
    return std::vector<uint8_t>(h.begin(), h.end());
}

} // namespace

TEST(ImageReader, LosslessFilesKeepTheirChannels)
{
    const struct
    {
        const char* name;
        int channels;
        // The BMP and TGA writers fit this signature directly. The PNG writer takes one more
        // argument, the row stride, so lambdas without captures wrap it and pass 0, which stb
        // takes as tightly packed rows.
        int (*write)(const char*, int, int, int, const void*);
    } cases[] = {
        {"grey.png", 1,
         [](const char* p, int w, int h, int c, const void* d) { return stbi_write_png(p, w, h, c, d, 0); }},
        {"grey-alpha.png", 2,
         [](const char* p, int w, int h, int c, const void* d) { return stbi_write_png(p, w, h, c, d, 0); }},
        {"rgb.png", 3,
         [](const char* p, int w, int h, int c, const void* d) { return stbi_write_png(p, w, h, c, d, 0); }},
        {"rgba.png", 4,
         [](const char* p, int w, int h, int c, const void* d) { return stbi_write_png(p, w, h, c, d, 0); }},
        {"rgb.bmp", 3, stbi_write_bmp},
        {"rgb.tga", 3, stbi_write_tga},
        {"rgba.tga", 4, stbi_write_tga},
        {"png-named.jpg", 3,
         [](const char* p, int w, int h, int c, const void* d) { return stbi_write_png(p, w, h, c, d, 0); }},
    };
    for (const auto& c : cases)
    {
        // The width of 5 is useful for BMP: three channels make rows of 15 bytes, which the file
        // pads to 16. Padding left in, or rows and channels in the file's own order, would break
        // the comparison of the whole buffer.
        const std::vector<uint8_t> pixels = sequence(size_t(5 * 3 * c.channels), 7);
        const std::string path = pathFor(c.name);
        ASSERT_TRUE(c.write(path.c_str(), 5, 3, c.channels, pixels.data())) << c.name;
        const CMOXTexture t(path.c_str());
        EXPECT_EQ(t.getPixelType(), letters8(c.channels)) << c.name;
        EXPECT_EQ(t.getChannelType(), LVT_UnsignedByte) << c.name;
        EXPECT_EQ(t.getColourSpace(), LCS_sRGB) << c.name;
        EXPECT_EQ(t.getWidth(0), 5u) << c.name;
        EXPECT_EQ(t.getHeight(0), 3u) << c.name;
        EXPECT_EQ(t.getNumMIPLevels(), 1u) << c.name;
        EXPECT_EQ(bufferOf(t), pixels) << c.name;
    }
}

TEST(ImageReader, JpegDecodesToEightBitRgb)
{
    std::vector<uint8_t> pixels;
    // A single flat colour keeps the loss of JPEG small, which is why a tolerance of 4 per byte is
    // enough further down.
    for (int i = 0; i < 16 * 8; ++i)
        pixels.insert(pixels.end(), {200, 100, 50});
    const std::string path = pathFor("flat.png"); // the content decides, not the name
    ASSERT_TRUE(stbi_write_jpg(path.c_str(), 16, 8, 3, pixels.data(), 95));
    const CMOXTexture t(path.c_str());
    EXPECT_EQ(t.getPixelType(), letters8(3));
    const std::vector<uint8_t> got = bufferOf(t);
    ASSERT_EQ(got.size(), pixels.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], pixels[i], 4) << i;
}

TEST(ImageReader, RadianceFilesDecodeToLinearFloats)
{
    // Width 2 is stored flat, width 9 as run-length scanlines.
    for (int width : {2, 9})
    {
        // The format stores 8-bit mantissas with one shared exponent per pixel. The largest
        // channel here lies between 4.0 and 4.5, which makes the step 1/32. All values are
        // multiples of 1/4 and so survive exactly; others might not, as the tolerance for 0.25 is
        // only 1/256.
        std::vector<float> pixels;
        for (int i = 0; i < width * 2; ++i)
            pixels.insert(pixels.end(), {0.25f * float(i + 1), 1.0f, 4.0f});
        const std::string path = pathFor("light.hdr");
        ASSERT_TRUE(stbi_write_hdr(path.c_str(), width, 2, 3, pixels.data()));
        const CMOXTexture t(path.c_str());
        EXPECT_EQ(t.getPixelType(), letters("rgb", 32, 32, 32)) << width;
        EXPECT_EQ(t.getChannelType(), LVT_SignedFloat) << width;
        EXPECT_EQ(t.getColourSpace(), LCS_lRGB) << width;
        // Must stop the test on a mismatch, because the copy below takes its length from the
        // texture and its room from the expected pixels.
        ASSERT_EQ(t.getDataBufferSize(), pixels.size() * 4) << width;
        std::vector<float> got(pixels.size());
        std::memcpy(got.data(), t.getDataPtr(0), t.getDataBufferSize());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], pixels[i], pixels[i] / 64) << width << " " << i;
    }
}

TEST(ImageReader, SixteenBitSamplesOnlyFromPng)
{
    const char* data = std::getenv("MOX_TEST_DATA");
    // Checked before use, since building a std::string from a null pointer is undefined.
    ASSERT_TRUE(data);
    const CMOXTexture png((std::string(data) + "/texture/grey16_3x2.png").c_str());
    EXPECT_EQ(png.getPixelType(), letters("r", 16));
    EXPECT_EQ(png.getChannelType(), LVT_UnsignedShort);
    EXPECT_EQ(png.getColourSpace(), LCS_sRGB);
    ASSERT_EQ(png.getDataBufferSize(), 12u);
    uint16_t samples[6];
    std::memcpy(samples, png.getDataPtr(0), sizeof samples);
    // Samples such as 0x0102 have two different bytes, so this also shows that PNG's most
    // significant byte first order was turned into the machine's own.
    const uint16_t want[6] = {0x0102, 0x8000, 0xFFFF, 0x1234, 0x0000, 0xABCD};
    EXPECT_EQ(0, std::memcmp(samples, want, sizeof want));

    // A 16-bit PGM (most significant byte first) is read at 8 bits.
    MoxFileBuilder pgm;
    const std::string head = "P5\n3 1\n65535\n";
    pgm.bytes(std::vector<uint8_t>(head.begin(), head.end())).bytes({0x01, 0x02, 0x80, 0x00, 0xFF, 0xFF});
    const CMOXTexture grey(writeFile("grey.pgm", pgm.data()).c_str());
    EXPECT_EQ(grey.getPixelType(), letters("r", 8));
    EXPECT_EQ(grey.getChannelType(), LVT_UnsignedByte);
    // What remains is the high byte of each sample: 0x0102 becomes 0x01 and 0x8000 becomes 0x80.
    EXPECT_EQ(bufferOf(grey), (std::vector<uint8_t>{0x01, 0x80, 0xFF}));
}

TEST(ImageReader, BrokenAndHostileFilesGiveTheEmptyTexture)
{
    // A run-length scanline whose first count is 0: the decoder alone never returns.
    const std::vector<uint8_t> zeroCount = join({radianceHeader(10, 1), {2, 2, 0, 10, 0}});
    // 46 bytes of header and 5 of scanline: the marker 2, 2, the width 10 in two bytes, and the
    // count 0.
    ASSERT_EQ(zeroCount.size(), 51u);
    // A scanline that stops after its first run.
    const std::vector<uint8_t> cutScanline = join({radianceHeader(8, 1), {2, 2, 0, 8, 0x84, 9}});
    // A run longer than the scanline.
    const std::vector<uint8_t> longRun =
        join({radianceHeader(8, 1), {2, 2, 0, 8, 0x89, 9}, std::vector<uint8_t>(12, 0x88)});
    // Flat pixels missing.
    const std::vector<uint8_t> flatCut = join({radianceHeader(2, 2), std::vector<uint8_t>(12, 0x80)});

    std::vector<uint8_t> png;
    // The writer hands its output to this callback, which appends, so the result is right however
    // many pieces it arrives in.
    stbi_write_png_to_func(
        [](void* to, void* d, int n)
        {
            auto* v = static_cast<std::vector<uint8_t>*>(to);
            v->insert(v->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
        },
        &png, 4, 4, 3, sequence(48, 0).data(), 0);
    // The image data chunk (after the 8-byte signature and the 25-byte header
    // chunk) declaring 1.6 GB: the decoder would size its buffer for them.
    std::vector<uint8_t> hugeChunk = png;
    // The chunk length is stored most significant byte first and starts at 8 + 25 = 33. These
    // bytes make 0x64647316, or 1684304662.
    hugeChunk[33] = 0x64, hugeChunk[34] = 0x64, hugeChunk[35] = 0x73, hugeChunk[36] = 0x16;
    std::vector<uint8_t> cutPng = png;
    // The closing chunk takes 12 bytes, so the cut also removes the last 8 bytes of the image data
    // chunk.
    cutPng.resize(png.size() - 20);
    // The header claims 16000 x 16000 in a file of a few dozen bytes.
    std::vector<uint8_t> hugePng = png;
    // Width and height start at 16 and 20, after the signature and the chunk's length and type.
    // 0x3E80 is 16000.
    for (size_t at : {16u, 20u})
        hugePng[at] = 0, hugePng[at + 1] = 0, hugePng[at + 2] = 0x3E, hugePng[at + 3] = 0x80;

    // In the 8-wide scanlines a count above 128 is a run: 0x84 fills 4 of the 8 places, and 0x89
    // asks for 9. The flat 2 x 2 image needs 16 bytes and has 12.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"zero run count", zeroCount},
        {"scanline cut short", cutScanline},
        {"run past the scanline", longRun},
        {"flat data cut short", flatCut},
        {"png cut short", cutPng},
        {"png claiming 16000 x 16000", hugePng},
        {"png chunk longer than the file", hugeChunk},
        {"not an image", sequence(100, 0)},
        {"empty file", {}},
    };
    for (const auto& c : cases)
    {
        const CMOXTexture t(writeFile("bad.img", c.bytes).c_str());
        EXPECT_EQ(t.getDataBufferSize(), 0u) << c.what;
        EXPECT_EQ(t.getWidth(0), 0u) << c.what;
    }

    // This file is well formed and has just 20000 one-byte pixels, yet it is expected to give no
    // data: a single long side is enough for that.
    std::vector<uint8_t> wide(20000, 9);
    const std::string path = pathFor("wide.png");
    ASSERT_TRUE(stbi_write_png(path.c_str(), 20000, 1, 1, wide.data(), 0));
    EXPECT_EQ(CMOXTexture(path.c_str()).getDataBufferSize(), 0u);
}
