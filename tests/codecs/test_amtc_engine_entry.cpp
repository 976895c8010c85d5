/*
 * Drives the AMTC compressor through its entry points and judges the result by decoding it, by
 * comparing the bytes of two runs, or by looking at guard bytes behind the expected end.
 * SmoothImage supplies the source, Compress fills in the long argument list of
 * RUVEVCompressTexture, and Decode turns stored blocks back into pixels. Mip chains lie largest
 * level first without gaps, so a level is found by adding up the sizes before it. The output
 * pointer carries no length, so the buffers are sized beforehand from the stored level sizes and
 * the bits per pixel.
 */
#include "support/ImageMetrics.h"

#include "codecs/AMTCDecompress.h"
#include "codecs/AMTCEngineEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<uint8_t> SmoothImage(uint32_t w, uint32_t h)
{
    // Periodic, as the blocks wrap around the image edges.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // One full turn spans the width or the height, so the column after the last would equal the
    // first. The amplitudes keep the values inside a byte, for example 48 .. 208 in channel 0, so
    // the casts do not wrap.
    const double tau = 6.283185307179586;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(128 + 80 * std::cos(tau * x / w));
            p[1] = uint8_t(128 + 70 * std::sin(tau * y / h));
            p[2] = uint8_t(120 + 50 * std::cos(tau * (double(x) / w + double(y) / h)));
            p[3] = 255;
        }
    return rgba;
}

std::vector<uint8_t> Decode(const uint8_t* blocks, uint32_t w, uint32_t h, int generation, int bpp)
{
    std::vector<uint8_t> out(size_t(w) * h * 4);
    // The decoder reports success as 1, whereas the compressor returns 0. It takes a flag for 2
    // bpp instead of the bit count.
    EXPECT_EQ(ruvev_decompress(blocks, out.data(), w, h, generation, bpp == 2 ? 1 : 0), 1);
    return out;
}

// The defaults describe a packed, red-first image at 4 bpp of the first generation, untinted and
// at quality 0. A stride of 0 stands for packed rows, and out must already be large enough for
// each level that mipMode produces.
int Compress(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, std::vector<uint8_t>& out, int mipMode,
             int bpp = 4, int generation = 0, uint8_t quality = 0, int tint = 0, int rgbaOrder = 1,
             uint32_t stride = 0, CompressionProgress** progress = nullptr)
{
    return RUVEVCompressTexture(src.data(), rgbaOrder, int32_t(w), h, stride, out.data(), quality, mipMode, 0, 0, 4,
                                bpp, generation, 0, generation, tint, progress, 0);
}

TEST(AmtcEngineEntry, TwiddleAndPowersOfTwo)
{
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            // Bits interleave from the lowest up, y before x, until the shorter side runs out; the
            // spare x bit goes on top. For y = 1, x = 6 this gives 1 + 8 + 16 = 25, while the
            // linear order checked next gives 14.
            const uint32_t want = (y & 1) | ((y >> 1 & 1) << 2) | ((x & 1) << 1) | ((x >> 1 & 1) << 3) |
                                  ((x >> 2 & 1) << 4);
            EXPECT_EQ(TwiddleUV(4, 8, y, x, 0), want) << y << "," << x;
            EXPECT_EQ(TwiddleUV(4, 8, y, x, 1), y * 8 + x);
        }
    // Here x has a single bit, so y = 5 gives its low bit 1, x adds 2, and the remaining y bits,
    // 2, move up by two places to add 8: 11 in total.
    EXPECT_EQ(TwiddleUV(8, 2, 5, 1, 0), 1u | (1u << 1) | (2u << 2)); // y's high bits above
    const struct
    {
        // Zero counts as no power of two, and the top bit alone must still be recognised, which a
        // signed treatment could miss.
        uint32_t value;
        int pow2;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {6, 0}, {8, 1}, {0x80000000u, 1}, {0xFFFFFFFFu, 0}};
    for (const auto& t : cases)
        EXPECT_EQ(ValIsPOW2(t.value), t.pow2) << t.value;
}

// 64 x 32 at 4 bpp: 64x32, 32x16, 16x8, then four levels stored at 8 x 8
// showing the smaller image repeated; nothing is written past them.
TEST(AmtcEngineEntry, BoxFilteredChainKeepsTheSmallestStoredSize)
{
    const std::vector<uint8_t> src = SmoothImage(64, 32);
    // At 4 bpp a block of 8 bytes covers 16 pixels, so these levels take 128 + 32 + 8 + 4 * 4 =
    // 184 blocks.
    const uint32_t stored[7][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}};
    size_t total = 0;
    for (const auto& s : stored)
        total += size_t(s[0]) * s[1] / 16 * 8;
    ASSERT_EQ(total, 184u * 8);
    // The 64 extra bytes are a guard: they must still hold 0xEE after the call, or a level was
    // written beyond the chain.
    std::vector<uint8_t> out(total + 64, 0xEE);
    ASSERT_EQ(Compress(src, 64, 32, out, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(total), out.end()), std::vector<uint8_t>(64, 0xEE));

    size_t offset = 0;
    std::vector<std::vector<uint8_t>> levels;
    for (const auto& s : stored)
    {
        levels.push_back(Decode(out.data() + offset, s[0], s[1], 0, 4));
        offset += size_t(s[0]) * s[1] / 16 * 8;
    }
    // The expected levels: doubled where the previous one is at the smallest
    // stored size, then box filtered.
    std::vector<uint8_t> img = src;
    uint32_t w = 64, h = 32;
    for (int l = 1; l < 7; ++l)
    {
        // Repeating the image sideways before halving keeps the stored width at 8 while the
        // content shrinks. An 8 wide level becomes 16 wide with two copies, and filtering brings
        // it back to 8.
        if (w == 8)
        {
            std::vector<uint8_t> wide(size_t(2 * w) * h * 4);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < 2 * w; ++x)
                    std::memcpy(&wide[(y * 2 * w + x) * 4], &img[(y * w + x % w) * 4], 4);
            img.swap(wide);
            w *= 2;
        }
        if (h == 8)
        {
            img.insert(img.end(), img.begin(), img.end());
            h *= 2;
        }
        std::vector<uint8_t> half(size_t(w / 2) * (h / 2) * 4);
        for (uint32_t y = 0; y < h / 2; ++y)
            for (uint32_t x = 0; x < w / 2; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // Reads the previous level with its full width w, so w and h may be halved no
                    // earlier than after this loop.
                    const auto at = [&](uint32_t xx, uint32_t yy) { return int(img[(yy * w + xx) * 4 + c]); };
                    // Adding 2 before the shift rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2,
                    // where plain truncation would give 1.
                    half[(y * (w / 2) + x) * 4 + c] = uint8_t(
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) >>
                        2);
                }
        img.swap(half);
        w /= 2;
        h /= 2;
        ASSERT_EQ(w, stored[l][0]);
        ASSERT_EQ(h, stored[l][1]);
        // The stored 8 x 8 levels repeat images of a period or less: hard to
        // compress, but still far nearer their own content than any other.
        EXPECT_GT(codectest::psnrRGB(img.data(), levels[size_t(l)].data(), size_t(w) * h), l < 3 ? 28.0 : 16.0)
            << "level " << l;
    }
    // Level 3 shows one 8 x 4 image twice, one above the other.
    EXPECT_GT(codectest::psnrRGB(levels[3].data(), levels[3].data() + 8 * 4 * 4, 8 * 4), 25.0);
    // The last level is one colour: the image's mean.
    for (int c = 0; c < 3; ++c)
    {
        // Six halvings bring 64 x 32 down to a single pixel, so any pixel of the last level should
        // be near the average of the source. The margin of 6 covers the rounding of each filter
        // step and the compression loss.
        long sum = 0;
        for (size_t p = 0; p < 64 * 32; ++p)
            sum += src[p * 4 + c];
        EXPECT_NEAR(levels[6][c], sum / (64 * 32), 6) << "channel " << c;
    }
}

TEST(AmtcEngineEntry, ChainsNeedPowerOfTwoSizes)
{
    // 48 is made of whole blocks but is no power of two. The call still succeeds, yet it stores
    // the top level alone, 768 bytes, and leaves the guard untouched.
    const std::vector<uint8_t> src = SmoothImage(48, 32);
    const size_t top = 48 * 32 / 16 * 8;
    std::vector<uint8_t> out(top + 64, 0xEE);
    ASSERT_EQ(Compress(src, 48, 32, out, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(top), out.end()), std::vector<uint8_t>(64, 0xEE));
}

TEST(AmtcEngineEntry, RefusedLevels)
{
    const struct
    {
        // Width is signed and height is not, as in the entry point, so a negative width can be
        // passed and has to be refused.
        int32_t width;
        uint32_t height;
        int bpp;
        bool nullOutput;
    } cases[] = {
        {12, 8, 2, false}, // not whole 8 x 4 blocks
        {16, 6, 4, false}, // not whole 4 x 4 blocks
        {16, 16, 1, false}, // the engine has no 1 bpp modes
        {16, 16, 3, false},
        {-16, 16, 4, false},
        {16, 16, 4, true},
    };
    const std::vector<uint8_t> src = SmoothImage(16, 16);
    for (const auto& t : cases)
    {
        std::vector<uint8_t> out(1024);
        // Refusal is reported as 1. The rows vary size, bit count and output pointer, and keep the
        // other arguments the same.
        EXPECT_EQ(RUVEVCompressTexture(src.data(), 1, t.width, t.height, 0, t.nullOutput ? nullptr : out.data(), 0,
                                       0, 0, 0, 4, t.bpp, 0, 0, 0, 0, nullptr, 1),
                  1)
            << t.width << "x" << t.height << " at " << t.bpp << " bpp";
    }
}

// Generated levels tinted: level 1 red, level 7 white, level 8 red again.
TEST(AmtcEngineEntry, TintedLevels)
{
    // 256 halves eight times to reach 1, which gives the levels 0 .. 8 and lets the tint colours
    // come round again at level 8.
    const std::vector<uint8_t> src = SmoothImage(256, 8);
    std::vector<size_t> offsets;
    size_t total = 0;
    uint32_t w = 256;
    for (int l = 0; l <= 8; ++l)
    {
        offsets.push_back(total);
        total += size_t(w) * 8 / 16 * 8;
        // The stored width stops at 8, so the widths run 256, 128, 64, 32, 16 and then 8 four
        // times. The height is 8 throughout.
        w = w / 2 < 8 ? 8 : w / 2;
    }
    std::vector<uint8_t> out(total);
    ASSERT_EQ(Compress(src, 256, 8, out, 1, 4, 0, 0, 1), 0);
    const struct
    {
        int level;
        uint8_t rgb[3];
    } cases[] = {{1, {255, 0, 0}}, {2, {0, 255, 0}}, {3, {255, 255, 0}}, {7, {255, 255, 255}}, {8, {255, 0, 0}}};
    for (const auto& t : cases)
    {
        // Has to follow the same lower limit as the offsets above: 256 >> 8 is 1, but level 8 is
        // stored 8 wide.
        const uint32_t lw = std::max(256u >> t.level, 8u);
        const std::vector<uint8_t> px = Decode(out.data() + offsets[size_t(t.level)], lw, 8, 0, 4);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], t.rgb[c], 8) << "level " << t.level << " channel " << c;
    }
}

TEST(AmtcEngineEntry, QualityAboveSixIsSixAndTheShortForm)
{
    const std::vector<uint8_t> src = SmoothImage(16, 16);
    std::vector<uint8_t> a(128), b(128), c(128);
    // 200 must behave exactly like 6, so the outputs are compared byte for byte; 16 x 16 pixels at
    // 4 bpp fill the 128 bytes.
    ASSERT_EQ(Compress(src, 16, 16, a, 0, 4, 1, 200), 0);
    ASSERT_EQ(Compress(src, 16, 16, b, 0, 4, 1, 6), 0);
    EXPECT_EQ(a, b);
    ASSERT_EQ(ruvev_compress(src.data(), c.data(), 16, 16, 1, 6, 0, 0, 0), 0);
    EXPECT_EQ(c, b);
    std::vector<uint8_t> two(64), twoLong(64);
    // In the short form generation and quality follow the size, then a flag that selects 2 bpp,
    // where the same image needs 64 bytes.
    ASSERT_EQ(ruvev_compress(src.data(), two.data(), 16, 16, 0, 1, 1, 0, 0), 0);
    ASSERT_EQ(Compress(src, 16, 16, twoLong, 0, 2, 0, 1), 0);
    EXPECT_EQ(two, twoLong);
}

// Takes its argument by value, so the caller's image stays red-first for the later comparisons.
std::vector<uint8_t> SwapRedBlue(std::vector<uint8_t> v)
{
    for (size_t p = 0; p + 3 < v.size(); p += 4)
        std::swap(v[p], v[p + 2]);
    return v;
}

// Blue-first sources and padded rows compress as the packed red-first
// image, supplied levels included.
TEST(AmtcEngineEntry, SourceOrderAndStride)
{
    std::vector<uint8_t> rgba = SmoothImage(16, 16);
    for (size_t p = 0; p < 4 * 64 * 4; ++p) // supplied levels 8 x 8 (stored from then on): four of them
        rgba.push_back(uint8_t(p * 37 + (p >> 2) * 11));
    // 16 blocks for the top level and 4 for each of the four supplied levels, 8 bytes each: 256
    // bytes.
    const size_t bytes = (16 * 16 / 16 + 4 * 8 * 8 / 16) * 8;
    std::vector<uint8_t> want(bytes), bgra(bytes), padded(bytes);
    ASSERT_EQ(Compress(rgba, 16, 16, want, 2), 0);
    // The final 0 declares the source blue-first. Equal output shows that the order is applied to
    // the supplied levels as well as to the top image.
    ASSERT_EQ(Compress(SwapRedBlue(rgba), 16, 16, bgra, 2, 4, 0, 0, 0, 0), 0);
    EXPECT_EQ(bgra, want);

    // Rows are 80 bytes apart, 64 of pixels and 16 of filler. Reading them as packed would pull
    // the 0x55 filler into the image and change the blocks.
    std::vector<uint8_t> rows(16 * 80, 0x55);
    for (uint32_t y = 0; y < 16; ++y)
        std::memcpy(&rows[y * 80], &rgba[y * 64], 64);
    std::vector<uint8_t> top(16 * 16 / 16 * 8), topPadded(top.size());
    ASSERT_EQ(Compress(rgba, 16, 16, top, 0), 0);
    ASSERT_EQ(Compress(rows, 16, 16, topPadded, 0, 4, 0, 0, 0, 1, 80), 0);
    EXPECT_EQ(topPadded, top);
}

TEST(AmtcEngineEntry, ProgressRecordIsReset)
{
    const std::vector<uint8_t> src = SmoothImage(16, 16);
    CompressionProgress record{};
    // The record carries its own mutex, which has to be initialised before the compressor receives
    // the record and destroyed after the last call.
    pthread_mutex_init(&record.Mutex, nullptr);
    CompressionProgress* p = &record;
    std::vector<uint8_t> out(1024);
    for (int mip : {0, 1})
    {
        // The counters start at non-zero values in each round, so finding 0 afterwards proves that
        // the call reset them.
        record.Done = 5;
        record.Total = 7;
        record.WorkScale = 0;
        ASSERT_EQ(Compress(src, 16, 16, out, mip, 4, 0, 0, 0, 1, 0, &p), 0);
        EXPECT_EQ(record.Done, 0u);
        EXPECT_EQ(record.Total, 0u);
        // With a mip chain the work grows by a quarter per level, 1 + 1/4 + 1/16 + ..., which
        // tends to 4/3; a single level counts as 1.
        EXPECT_FLOAT_EQ(record.WorkScale, mip ? 4.0f / 3.0f : 1.0f);
    }
    // Differs from the default argument: the outer pointer is valid but the record it leads to is
    // null, and compression must still succeed.
    CompressionProgress* none = nullptr;
    EXPECT_EQ(Compress(src, 16, 16, out, 0, 4, 0, 0, 0, 1, 0, &none), 0);
    pthread_mutex_destroy(&record.Mutex);
}

} // namespace
