// Flip along each axis and the error-diffusion dither, with their edge cases.
#include "support/TextureFixture.h"

#include "texture/CMOXTexture.h"
#include "transcode/Dither.h"
#include "transcode/Flip.h"

#include <gtest/gtest.h>

#include <array>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

// Checks the in-place mirror and the error-diffusion dither on small inputs whose results can be
// worked out by hand. For the mirror, pixels are filled with their own index, so reading one byte
// per pixel afterwards shows where each came from. Inputs it refuses must come back with their
// bytes unchanged. The dither tests first pin the bit depths taken from a target format, then run
// on raw four-byte pixels and compare a volume with its slices done one by one.
const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

/// A texture whose pixel i holds P bytes of value i (pixel numbers per level restart at 0).
CMOXTexture numbered(PixelType format, uint32_t w, uint32_t h, uint32_t d = 1, uint32_t mips = 1)
{
    // The header takes height before width, the reverse of this helper's own parameters.
    const CMOXTextureHeader header(format, h, w, d, mips);
    CMOXTexture texture(header);
    // The format must use whole bytes per pixel. Indices wrap above 255, so levels need at most
    // 256 pixels for their values to stay distinct.
    const uint32_t bytes = format.getBitsPerPixel() / 8;
    for (uint32_t m = 0; m < mips; ++m)
    {
        uint8_t* p = texture.getDataPtr(m);
        const uint32_t pixels = texture.getWidth(m) * texture.getHeight(m) * texture.getDepth(m);
        for (uint32_t i = 0; i < pixels; ++i)
            for (uint32_t b = 0; b < bytes; ++b)
                p[i * bytes + b] = static_cast<uint8_t>(i);
    }
    return texture;
}

/// The first byte of every pixel of level m.
std::vector<uint8_t> order(const CMOXTexture& t, uint32_t m = 0)
{
    const uint32_t bytes = t.getPixelType().getBitsPerPixel() / 8;
    const uint32_t pixels = t.getWidth(m) * t.getHeight(m) * t.getDepth(m);
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < pixels; ++i)
        v.push_back(t.getDataPtr(m)[i * bytes]);
    return v;
}

// Brace lists of byte values; a constant above 255 does not compile, because narrowing is
// rejected.
std::vector<uint8_t> image(std::initializer_list<uint8_t> channelValues)
{
    return std::vector<uint8_t>(channelValues);
}

} // namespace

TEST(Flip, MirrorsWholePixelsAlongEachAxis)
{
    struct Case
    {
        const char* what;
        PixelType format;
        uint32_t w, h, d;
        LumakitAxis axis;
        // Entry i is the original index of the pixel expected at position i. For 4 x 3 along y,
        // rows 0-3 and 8-11 trade places and the middle row stays.
        std::vector<uint8_t> order;
    };
    // Six bytes per pixel, so the mirror is also tried on a size that is not a power of two.
    const PixelType rgb16('r', 'g', 'b', 0, 16, 16, 16, 0);
    const Case cases[] = {
        {"y of 4 x 3", kRGBA8, 4, 3, 1, LA_Y, {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}},
        {"x of 3 x 2", kRGBA8, 3, 2, 1, LA_X, {2, 1, 0, 5, 4, 3}},
        {"x of 48-bit pixels", rgb16, 2, 1, 1, LA_X, {1, 0}},
        {"z of 2 x 2 x 3", kRGBA8, 2, 2, 3, LA_Z, {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}},
        {"x of 1 wide", kRGBA8, 1, 3, 1, LA_X, {0, 1, 2}},
        {"z of depth 1", kRGBA8, 2, 2, 1, LA_Z, {0, 1, 2, 3}},
        {"axis 3", kRGBA8, 2, 2, 1, static_cast<LumakitAxis>(3), {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto texture = numbered(c.format, c.w, c.h, c.d);
        texture.setOrientation(LO_Up);
        const auto before = bytesOf(texture);
        ASSERT_TRUE(Flip(texture, c.axis));
        EXPECT_EQ(order(texture), c.order);
        EXPECT_EQ(texture.getOrientation(LA_Y), LO_Up); // the header is not touched
        // Every byte of a pixel moves with it, and flipping twice restores the data.
        const auto after = bytesOf(texture);
        // Dividing and multiplying again rounds down to the pixel's first byte: with 6-byte
        // pixels, byte 10 is compared with byte 6.
        const uint32_t bytes = c.format.getBitsPerPixel() / 8;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], after[i / bytes * bytes]);
        ASSERT_TRUE(Flip(texture, c.axis));
        EXPECT_EQ(bytesOf(texture), before);
    }
}

TEST(Flip, MirrorsEachLevelWithItsOwnSize)
{
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1. Level 1 therefore mirrors in rows of four, not
    // eight.
    auto texture = numbered(kRGBA8, 8, 4, 1, 4);
    ASSERT_TRUE(Flip(texture, LA_X));
    EXPECT_EQ(order(texture, 1), (std::vector<uint8_t>{3, 2, 1, 0, 7, 6, 5, 4}));
    EXPECT_EQ(order(texture, 2), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(order(texture, 3), (std::vector<uint8_t>{0}));
}

TEST(Flip, RefusesWhatItCannotMirror)
{
    struct Case
    {
        const char* what;
        CMOXTexture texture;
        // True does not mean that bytes moved: the 4-bit case succeeds and still leaves its data
        // as it was.
        bool result;
    };
    Case cases[] = {
        {"RUVEV", patternTexture(PixelType(uint64_t(LPF_RUVEV1_4bpp_RGBA)), 8, 8, 1, 1, 1, 1), false},
        {"YUY2", patternTexture(PixelType(uint64_t(LPF_YUY2)), 4, 2, 1, 1, 1, 1), false},
        {"12 bits per pixel", patternTexture(PixelType('r', 'g', 'b', 0, 4, 4, 4, 0), 4, 2, 1, 1, 1, 1),
         false},
        {"no data", CMOXTexture(), false},
        {"no MIP levels", CMOXTexture(CMOXTextureHeader(kRGBA8, 2, 2, 1, 0)), false},
        {"4 bits per pixel: nothing moves",
         patternTexture(PixelType('l', 0, 0, 0, 4, 0, 0, 0), 4, 2, 1, 1, 1, 1), true},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = bytesOf(c.texture);
        EXPECT_EQ(Flip(c.texture, LA_Y), c.result);
        EXPECT_EQ(bytesOf(c.texture), before);
    }
}

TEST(Dither, DepthsComeFromTheTargetFormat)
{
    struct Case
    {
        PixelType target;
        // Ordered red, green, blue, alpha, whatever the channel order of the target. An 'l'
        // channel sets the first three, and 'x' counts as the fourth.
        std::array<uint8_t, 4> depths;
    };
    const Case cases[] = {
        {PixelType('r', 'g', 'b', 0, 5, 6, 5, 0), {5, 6, 5, 0}},
        {PixelType('l', 'a', 0, 0, 4, 4, 0, 0), {4, 4, 4, 4}},
        {PixelType('x', 'r', 'g', 'b', 1, 5, 5, 5), {5, 5, 5, 1}},
        {PixelType('r', 'r', 0, 0, 3, 6, 0, 0), {6, 0, 0, 0}}, // a later position wins
        {PixelType(uint64_t(LPF_DXT1)), {5, 6, 5, 1}},
        {PixelType(uint64_t(LPF_RUVEV1_4bpp_RGBA)), {4, 4, 4, 3}},
        {PixelType(uint64_t(LPF_BW1bpp)), {1, 1, 1, 0}},
        {PixelType(uint64_t(63)), {10, 10, 10, 2}},
        {PixelType(uint64_t(LPF_ASTC_4x4)), {0, 0, 0, 0}},
        {PixelType(uint64_t(600)), {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Left uninitialised, so the call has to write all four entries, zeros included.
        uint8_t d[4];
        GetDitherDepths(c.target, d);
        EXPECT_EQ((std::array<uint8_t, 4>{d[0], d[1], d[2], d[3]}), c.depths) << c.target.PixelTypeID;
    }
}

// The expected bytes keep the top bits and fill the rest with the value shifted right by the
// depth. At 5 bits 130 gives 128 + 4 = 132, at 6 bits 128 + 2 = 130, and at 1 bit 200 gives 128 +
// 100 = 228. A channel of depth 0 keeps its byte, like the 9s under 5-6-5.
TEST(Dither, QuantisesAndSpreadsTheError)
{
    const PixelType rgb565('r', 'g', 'b', 0, 5, 6, 5, 0);
    struct Case
    {
        const char* what;
        PixelType target;
        uint32_t w, h, d;
        // Four bytes per pixel on both sides, even for targets with fewer channels: the dither
        // rounds values but does not pack them.
        std::vector<uint8_t> in, out;
    };
    // 2 x 2 images: pixel (0,0), (1,0), (0,1), (1,1).
    const Case cases[] = {
        {"8 bits keep everything", PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8), 2, 1, 1,
         image({130, 7, 9, 1, 200, 3, 2, 1}), image({130, 7, 9, 1, 200, 3, 2, 1})},
        // 130 becomes 132; its error -2 gives -1 to the right and 0 below.
        {"5 bits", rgb565, 2, 2, 1, image({130, 0, 0, 9, 100, 0, 0, 9, 100, 0, 0, 9, 100, 0, 0, 9}),
         image({132, 0, 0, 9, 99, 0, 0, 9, 99, 0, 0, 9, 99, 0, 0, 9})},
        {"0 and 255 stay", rgb565, 2, 1, 1, image({0, 255, 0, 0, 255, 0, 255, 0}),
         image({0, 255, 0, 0, 255, 0, 255, 0})},
        {"1 x 1 drops its error", rgb565, 1, 1, 1, image({130, 130, 130, 130}), image({132, 130, 132, 130})},
        {"1 bit keeps low bits", PixelType('l', 0, 0, 0, 1, 0, 0, 0), 1, 1, 1, image({200, 0, 255, 7}),
         image({228, 0, 255, 7})},
        {"zero width", rgb565, 0, 1, 1, image({130, 1, 2, 3}), image({130, 1, 2, 3})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The dither overwrites its buffer, so each case works on a copy.
        auto data = c.in;
        Dither(data.data(), c.target, c.w, c.h, c.d);
        EXPECT_EQ(data, c.out);
    }
}

TEST(Dither, ColumnsFirstAndNoErrorAcrossSlices)
{
    const PixelType target('r', 'g', 'b', 'a', 3, 3, 2, 1);
    auto volume = bytesOf(patternTexture(PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8), 5, 4, 3, 1, 1, 1, 9));
    std::vector<uint8_t> slices;
    for (int z = 0; z < 3; ++z)
    {
        // One slice is 5 x 4 pixels of 4 bytes, 80 bytes. The slices must be copied out before the
        // whole volume is dithered in place below.
        std::vector<uint8_t> slice(volume.begin() + z * 80, volume.begin() + (z + 1) * 80);
        Dither(slice.data(), target, 5, 4, 1);
        slices.insert(slices.end(), slice.begin(), slice.end());
    }
    Dither(volume.data(), target, 5, 4, 3);
    EXPECT_EQ(volume, slices);

    // Red at 1 bit: column 0 runs first, so (1,1) has its left neighbour's share before it is quantised.
    std::vector<uint8_t> two = image({255, 0, 0, 0, 255, 0, 0, 0, 100, 0, 0, 0, 20, 0, 0, 0});
    // Both upper pixels are 255 and 0 in red, which 1 bit holds exactly, so they pass no error
    // down.
    Dither(two.data(), PixelType('r', 0, 0, 0, 1, 0, 0, 0), 2, 2, 1);
    // (0,1): 100 -> 0 + 50, error 50; (1,1): 20 + 25 = 45 -> 0 + 22.
    EXPECT_EQ(two[8], 50);
    // Without the 25 from its left neighbour, 20 would end as 0 + 10.
    EXPECT_EQ(two[12], 22);
}
