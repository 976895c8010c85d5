// The iterative RUVEV compressors of both generations: initial colours, the
// upscale model, the modulation choice, the colour fit and the block words.
#include "codecs/MOXTCIICompressor.h"
#include "codecs/RUVEVBlockCompress.h"
#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVColourFit.h"
#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVDecompress.h"
#include "support/GeneratedImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

using Colour = Pixel<unsigned char, 4>;

Colour rgba(int r, int g, int b, int a)
{
    return Colour{{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}};
}

bool same(const Colour& a, const Colour& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

std::vector<Colour> pixelsOf(const codectest::TestImage& image)
{
    std::vector<Colour> p(image.pixels());
    std::memcpy(p.data(), image.rgba.data(), image.rgba.size());
    return p;
}

// Opens the upscale for inspection.
template <class Base> struct Probe : Base
{
    using Base::Base;
    const Colour& upscaledA(unsigned x, unsigned y) const { return this->interpolatedA[size_t(y) * this->width + x]; }
};

// The bilinear blend of the four nearest block centres, the surface wrapping.
Colour expectedUpscale(const Probe<RUVEV2bppCompressor>& c, const std::vector<Colour>& blockA, unsigned bw,
                       unsigned bh, unsigned x, unsigned y)
{
    const int bx = int(c.getBlocksX()), by = int(c.getBlocksY());
    const int fx = int(x) - int(bw / 2), fy = int(y) - int(bh / 2);
    const int cx = fx < 0 ? -1 : fx / int(bw), cy = fy < 0 ? -1 : fy / int(bh);
    const int k = fx - cx * int(bw), r = fy - cy * int(bh);
    auto at = [&](int ix, int iy) { return blockA[size_t((iy + by) % by) * bx + size_t((ix + bx) % bx)]; };
    Colour out;
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = uint8_t(((int(bw) - k) * (int(bh) - r) * at(cx, cy)[ch] + k * (int(bh) - r) * at(cx + 1, cy)[ch] +
                           (int(bw) - k) * r * at(cx, cy + 1)[ch] + k * r * at(cx + 1, cy + 1)[ch]) >>
                          (bw == 8 ? 5 : 4));
    return out;
}

} // namespace

// Max-distance start: the furthest pair in RGBA, the darker one as colour A
// (ties of luminance by packed value); equal candidates give A = B.
TEST(RuvevBlockCompressor, MaxDistanceStart)
{
    const RUVEV4bppCompressor c(std::vector<Colour>(64, rgba(0, 0, 0, 255)).data(), 8, 8);
    struct Case
    {
        const char* what;
        std::vector<Colour> candidates;
        Colour a, b;
    };
    const Case cases[] = {
        {"white then black", {rgba(255, 255, 255, 255), rgba(10, 10, 10, 255), rgba(0, 0, 0, 255)},
         rgba(0, 0, 0, 255), rgba(255, 255, 255, 255)},
        {"all equal", {rgba(7, 8, 9, 10), rgba(7, 8, 9, 10), rgba(7, 8, 9, 10)}, rgba(7, 8, 9, 10),
         rgba(7, 8, 9, 10)},
        {"first of equally distant pairs", {rgba(100, 0, 0, 255), rgba(0, 0, 0, 255), rgba(200, 0, 0, 255)},
         rgba(0, 0, 0, 255), rgba(200, 0, 0, 255)},
        {"equal luminance: smaller packed value first", {rgba(0, 0, 0, 255), rgba(0, 0, 0, 0)}, rgba(0, 0, 0, 0),
         rgba(0, 0, 0, 255)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Colour a, b;
        c.selectColoursAB_MaxDistance(k.candidates.data(), unsigned(k.candidates.size()), a, b);
        EXPECT_TRUE(same(a, k.a));
        EXPECT_TRUE(same(b, k.b));
    }
}

// The upscale places each block colour at its block centre and wraps at all
// four edges; on a 16 x 8 surface at 2 bpp cell (-1, -1) reads block (1, 1).
TEST(RuvevBlockCompressor, UpscaleWrapsAroundTheSurface)
{
    for (const auto& size : {std::pair<unsigned, unsigned>{16, 8}, {32, 12}})
    {
        const codectest::TestImage image = codectest::noise(size.first, size.second, 3);
        Probe<RUVEV2bppCompressor> c(pixelsOf(image).data(), image.width, image.height);
        c.preprocess(false);
        std::vector<Colour> blockA;
        for (unsigned i = 0; i < c.getBlocksX() * c.getBlocksY(); ++i)
            blockA.push_back(c.colourA(i));
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x)
                ASSERT_TRUE(same(c.upscaledA(x, y), expectedUpscale(c, blockA, 8, 4, x, y)))
                    << size.first << " x " << size.second << " pixel " << x << ", " << y;
    }
}

// A surface of one colour: A = B = that colour everywhere, 2 bpp blocks in mode
// 0 with every bit set (ties go to B), 4 bpp blocks in mode 0 with index 0.
TEST(RuvevBlockCompressor, UniformSurface)
{
    const Colour colour = rgba(200, 100, 50, 255);
    const std::vector<Colour> pixels(32 * 16, colour);
    const uint32_t colourA = 0x8000u | (200u >> 3) << 10 | (100u >> 3) << 5 | (50u >> 4) << 1;
    const uint32_t colourB = 0x80000000u | (200u >> 3) << 26 | (100u >> 3) << 21 | (50u >> 3) << 16;
    for (int iterations : {0, 8})
        for (bool is2bpp : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "iterations " << iterations << (is2bpp ? " 2 bpp" : " 4 bpp"));
            std::vector<uint8_t> out(is2bpp ? 128 : 256);
            ASSERT_EQ(ruvevCompressMW(pixels.data(), out.data(), 32, 16, true, is2bpp, iterations, 1),
                      int(out.size()));
            for (size_t i = 0; i < out.size(); i += 8)
            {
                const RUVEVWord w = ruvevReadBlock(out.data(), i / 8);
                EXPECT_EQ(w.modulationData, is2bpp ? 0xFFFFFFFFu : 0u);
                EXPECT_EQ(w.colourData, colourA | colourB);
            }
            // The second generation: same colours, hard-transition flag clear.
            ASSERT_EQ(ruvev2Compress(pixels.data(), out.data(), 32, 16, true, is2bpp, iterations, 1), int(out.size()));
            for (size_t i = 0; i < out.size(); i += 8)
                EXPECT_EQ(ruvevReadBlock(out.data(), i / 8).colourData, ((colourA | colourB) & ~0x8000u) | 0x80000000u);
        }
}

// In modes 2 and 3 a pixel at the block edge whose second neighbour in the
// averaging direction lies in the next block counts its in-block neighbour twice.
TEST(RuvevBlockCompressor, TwoBppEdgeWeightsStayInsideTheBlock)
{
    // Left half black, right half white: the interpolated indices differ across the block.
    std::vector<Colour> pixels(16 * 8);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 16; ++x)
            pixels[y * 16 + x] = (x % 8) < 3 ? rgba(0, 0, 0, 255) : rgba(255, 255, 255, 255);
    RUVEV2bppCompressor c(pixels.data(), 16, 8);
    c.preprocess(false);
    for (auto mode : {RUVEV2bppCompressor::eModeHorizontal, RUVEV2bppCompressor::eModeVertical})
    {
        unsigned char w[32];
        c.getModulationValues(0, 0, mode, w);
        for (unsigned y = 0; y < 4; ++y)
            for (unsigned x = 0; x < 8; ++x)
            {
                if ((x + y) % 2 == 0)
                    continue;
                unsigned first, second;
                if (mode == RUVEV2bppCompressor::eModeHorizontal)
                {
                    first = w[y * 8 + (x > 0 ? x - 1 : x + 1)];
                    second = w[y * 8 + (x < 7 ? x + 1 : x - 1)];
                }
                else
                {
                    first = w[(y > 0 ? y - 1 : y + 1) * 8 + x];
                    second = w[(y < 3 ? y + 1 : y - 1) * 8 + x];
                }
                EXPECT_EQ(w[y * 8 + x], (first + second + 1) / 2) << "mode " << int(mode) << " at " << x << ", " << y;
                EXPECT_LE(w[y * 8 + x], 8);
            }
    }
}

// The colour fit: a block whose mean residual is small stays; one whose pixels
// share one weight is shifted by the mean residual and drawn together; others
// get the least-squares colours of the residual.
TEST(RuvevBlockCompressor, ColourFitBranches)
{
    const Colour ia = rgba(100, 100, 100, 255), ib = rgba(140, 140, 140, 255);
    struct Case
    {
        const char* what;
        float weights[4];
        Colour targetA, targetB; // the pixels are (1 - h) targetA + h targetB
        Colour expectedA, expectedB;
    };
    const Case cases[] = {
        // Residual (2, 2, 2, 0): squared mean 12 < 32.
        {"small residual", {0.0f, 0.375f, 0.625f, 1.0f}, rgba(102, 102, 102, 255), rgba(142, 142, 142, 255),
         ia, ib},
        // Every weight 0.375, residual 20: A' = 100 + 20 x 0.625 = 112.5, B' = 140 + 20 x 0.375 = 147.5,
        // then drawn together by 0.1875 and 0.3125 of their distance 35.
        {"one weight: contraction", {0.375f, 0.375f, 0.375f, 0.375f}, rgba(120, 120, 120, 255),
         rgba(160, 160, 160, 255), rgba(119, 119, 119, 255), rgba(136, 136, 136, 255)},
        {"least squares", {0.0f, 0.375f, 0.625f, 1.0f}, rgba(80, 90, 100, 255), rgba(200, 180, 160, 255),
         rgba(80, 90, 100, 255), rgba(200, 180, 160, 255)},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Colour source[16];
        const Colour* src[16];
        const Colour* pa[16];
        const Colour* pb[16];
        float h[16];
        for (int i = 0; i < 16; ++i)
        {
            h[i] = k.weights[i % 4];
            for (int c = 0; c < 4; ++c)
                source[i][c] = uint8_t(std::lround((1 - h[i]) * k.targetA[c] + h[i] * k.targetB[c]));
            src[i] = &source[i];
            pa[i] = &ia;
            pb[i] = &ib;
        }
        Colour a = ia, b = ib;
        fitBlockColours(src, pa, pb, h, 16, 32.0f, a, b);
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(a[c], k.expectedA[c], 1) << "channel " << c;
            EXPECT_NEAR(b[c], k.expectedB[c], 1) << "channel " << c;
        }
    }
}

// Second generation: the hard-transition flag of each block against its right
// and lower neighbours, and the one opacity decision of the colour word.
TEST(RuvevBlockCompressor, SecondGenerationFlagsAndColourWord)
{
    const Colour red = rgba(255, 0, 0, 255), blue = rgba(0, 0, 255, 255), grey = rgba(128, 128, 128, 255);
    struct Case
    {
        const char* what;
        unsigned bx, by;
        std::vector<Colour> a, b;
        std::vector<unsigned char> flags;
    };
    const Case cases[] = {
        {"one block", 1, 1, {red}, {red}, {0}},
        {"one block wide: only the lower neighbour counts", 1, 3, {red, red, blue}, {red, red, blue}, {0, 1, 1}},
        {"uniform", 2, 2, {grey, grey, grey, grey}, {grey, grey, grey, grey}, {0, 0, 0, 0}},
        {"flat regions meeting at a border", 4, 1, {red, red, blue, blue}, {red, red, blue, blue}, {0, 1, 0, 1}},
        {"a block spanning both colours is not flagged", 2, 1, {red, red}, {red, blue}, {0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        std::vector<unsigned char> flags(k.flags.size(), 9);
        calculateHardTransitionFlags(k.a.data(), k.b.data(), k.bx, k.by, flags.data());
        EXPECT_EQ(flags, k.flags);
    }

    MOXTCIIBlockData d;
    d.colourData = 0x8001u;
    d.setColours(rgba(255, 255, 255, 255), rgba(0, 0, 0, 0));
    EXPECT_EQ(d.colourData & 0x8001u, 0x8001u) << "mode and hard-transition flags stay";
    EXPECT_EQ(d.colourData >> 31, 0u) << "one translucent colour makes both translucent";
    EXPECT_EQ((d.colourData >> 12) & 7u, 7u) << "the opaque colour's alpha field";
    EXPECT_EQ((d.colourData >> 28) & 7u, 0u);
    d.setColours(grey, red);
    EXPECT_EQ(d.colourData >> 31, 1u);
}

// The whole surface through the driver: the blocks left of and above a border
// between two flat regions carry the hard-transition flag, and the pixels whose
// 2 x 2 group starts at a flagged block decode unblended.
TEST(RuvevBlockCompressor, SecondGenerationFlagsAFlatBorder)
{
    std::vector<Colour> pixels(16 * 8);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 16; ++x)
            pixels[y * 16 + x] = x < 8 && y < 4 ? rgba(255, 0, 0, 255) : rgba(0, 0, 255, 255);
    std::vector<uint8_t> out(64);
    // Initial colours from each block's own pixels: every block is flat.
    ASSERT_EQ(ruvev2Compress(pixels.data(), out.data(), 16, 8, false, false, 1, 1), 64);
    // Red blocks (0, 0) and (1, 0); neighbours wrap, so the blue blocks left of
    // and above a red one are flagged too.
    const unsigned expected[8] = {1, 1, 0, 1, 1, 1, 0, 0};
    for (unsigned block = 0; block < 8; ++block)
        EXPECT_EQ((ruvevReadBlock(out.data(), block).colourData >> 15) & 1u, expected[block]) << "block " << block;
    std::vector<uint8_t> decoded(16 * 8 * 4);
    ASSERT_EQ(RUVEVDecompress(out.data(), decoded.data(), 16, 8, LPF_RUVEV2_4bpp), decoded.size());
    // Only the group that starts at the unflagged block (3, 1) blends red into
    // blue: its quarter in red block (0, 0), pixels (0, 0) to (1, 1).
    for (unsigned i = 0; i < 16 * 8; ++i)
    {
        const unsigned x = i % 16, y = i / 16;
        const bool blended = x < 2 && y < 2;
        if (!blended)
        {
            EXPECT_EQ(decoded[i * 4 + 0] > 128, pixels[i][0] == 255) << "pixel " << x << ", " << y;
        }
    }
}

// Mixed opacity across blocks still decodes; punch-through blocks keep alpha 0.
TEST(RuvevBlockCompressor, PunchThroughKeepsTransparentPixels)
{
    std::vector<Colour> pixels(16 * 16, rgba(40, 80, 160, 255));
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x)
            if ((x / 2 + y / 2) % 2)
                pixels[y * 16 + x] = rgba(0, 0, 0, 0);
    for (uint32_t format : {3u, 5u})
        for (LumakitCompressorQuality q : {LCQ_Fastest, LCQ_Fast})
        {
            std::vector<uint8_t> out(128), decoded(16 * 16 * 4);
            ASSERT_EQ(RUVEVCompress(pixels.data(), out.data(), 16, 16, LumakitPixelFormat(format), q, 1), 128u);
            ASSERT_EQ(RUVEVDecompress(out.data(), decoded.data(), 16, 16, LumakitPixelFormat(format)), decoded.size());
            unsigned wrong = 0;
            for (unsigned i = 0; i < 256; ++i)
                wrong += (decoded[i * 4 + 3] < 128) != (pixels[i][3] == 0);
            EXPECT_LE(wrong, 16u) << "format " << format << " q" << q;
        }
}
