/*
 * Checks how a window is split into islands of like colours, how the number of islands decides
 * whether a block counts as graphics, and which blocks are advised to exchange their two colours.
 * The island tests write window pixels directly and call analyse, which returns the island count
 * and leaves an island number per pixel and the order of visiting. The classification test goes
 * through a whole image and runAll instead. The advice tests flatten colour pairs into bytes and
 * get back a buffer of two bytes per block, which the caller must free.
 */
#include "codecs/AMTCGraphicsAnalysis.h"
#include "support/AmtcRegions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

typedef std::array<uint8_t, 4> Rgba;

struct Window
{
    // Both records start zeroed, while ids and order hold nothing meaningful until analyse has
    // run.
    SearchParams params{};
    StatsScratch scratch{};
    uint8_t ids[AMTC_MAX_WINDOW_PIXELS];
    uint8_t order[AMTC_MAX_WINDOW_PIXELS];

    // The callback gets window coordinates, not image coordinates, so no wrapping is involved and
    // the pattern lands in the window exactly as written.
    Window(uint32_t bpp, uint8_t option4bpp, const std::function<Rgba(int x, int y)>& pixel)
    {
        InitSearchParams(&params, bpp, 64, 64, 4, 0, option4bpp);
        for (int y = 0; y < params.WindowHeight; ++y)
            for (int x = 0; x < params.WindowWidth; ++x)
                std::memcpy(scratch.WindowPixels[y * params.WindowWidth + x], pixel(x, y).data(), 4);
    }
    // ids is indexed by pixel position, whereas order lists pixel positions in the order they were
    // reached.
    uint32_t analyse() { return AnalyseGraphicsProperties(&scratch, &params, ids, order); }
};

// Background black; the first `isolated` pixels on even coordinates each get
// a colour of their own, far from the background and from each other.
Rgba isolatedPixels(int x, int y, int width, int isolated)
{
    // Even coordinates keep two isolated pixels from touching, even diagonally, and leave the odd
    // rows and columns black, so the background stays one connected island.
    if (x % 2 == 0 && y % 2 == 0)
    {
        // A window 9 wide has (9 + 1) / 2 = 5 such pixels to a row, so pixel (2, 4) gets k = 2 * 5
        // + 1 = 11. Successive k differ by 5 in green and in blue, a squared distance of 50.
        const int k = (y / 2) * ((width + 1) / 2) + x / 2;
        if (k < isolated)
            return Rgba{200, uint8_t(5 * k), uint8_t(255 - 5 * k), 255};
    }
    return Rgba{0, 0, 0, 255};
}

// Eight bytes per block, the first colour's four channels and then the second's, with the blocks
// in row order.
std::vector<uint8_t> pairsOf(const std::vector<std::array<Rgba, 2>>& blocks)
{
    std::vector<uint8_t> out;
    for (const auto& b : blocks)
        for (const Rgba& c : b)
            out.insert(out.end(), c.begin(), c.end());
    return out;
}

const Rgba K{0, 0, 0, 255};
const Rgba W{255, 255, 255, 255};
const Rgba G{128, 128, 128, 255};

} // namespace

TEST(AmtcIslands, FlatWindowIsOneIslandInReachOrder)
{
    for (uint32_t bpp : {4u, 2u})
    {
        Window w(bpp, 0, [](int, int) { return Rgba{10, 20, 30, 255}; });
        EXPECT_EQ(w.analyse(), 1u);
        const int ww = w.params.WindowWidth;
        // The seed, its right and lower neighbours, then on from the last
        // one reached (ww + 1): its upper right, right and the row below.
        const int expected[9] = {0, 1, ww, ww + 1, 2, ww + 2, 2 * ww, 2 * ww + 1, 2 * ww + 2};
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(w.order[k], expected[k]) << bpp << " " << k;
        for (int i = 0; i < ww * w.params.WindowHeight; ++i)
            ASSERT_EQ(w.ids[i], 0);
    }
}

TEST(AmtcIslands, JoiningRules)
{
    struct Case
    {
        const char* name;
        uint8_t option4bpp;
        std::function<Rgba(int, int)> pixel;
        uint32_t islands;
    };
    // The ramp steps by 20 in red, a squared distance of 400, yet stays one island because the
    // steps are equal. The next two cases bracket the limit on the squared distance from the seed:
    // 4 * 4 = 16 joins and 4 * 4 + 1 = 17 does not.
    const Case cases[] = {
        {"equal-step ramp along rows", 0, [](int x, int) { return Rgba{uint8_t(20 * x), 50, 50, 255}; }, 1},
        {"seed distance 16 joins", 0,
         [](int x, int y) { return x == 4 && y == 4 ? Rgba{104, 100, 100, 255} : Rgba{100, 100, 100, 255}; }, 1},
        {"seed distance 17 does not", 0,
         [](int x, int y) { return x == 4 && y == 4 ? Rgba{104, 101, 100, 255} : Rgba{100, 100, 100, 255}; }, 2},
        {"transparent colours apart", 0,
         [](int x, int) { return x < 4 ? Rgba{255, 0, 0, 0} : Rgba{0, 0, 255, 0}; }, 2},
        {"transparent colours joined by the 4 bpp option", 1,
         [](int x, int) { return x < 4 ? Rgba{255, 0, 0, 0} : Rgba{0, 0, 255, 0}; }, 1},
        {"19 islands", 0, [](int x, int y) { return isolatedPixels(x, y, 9, 18); }, 19},
    };
    for (const Case& c : cases)
    {
        Window w(4, c.option4bpp, c.pixel);
        EXPECT_EQ(w.analyse(), c.islands) << c.name;
        // Every pixel is listed once, island after island.
        std::vector<int> seen(81, 0);
        // order must be a permutation of the 81 positions: a pixel visited twice or left out shows
        // as a count other than 1.
        for (int k = 0; k < 81; ++k)
            ++seen[w.order[k]];
        for (int i = 0; i < 81; ++i)
            EXPECT_EQ(seen[size_t(i)], 1) << c.name;
        // Island numbers may not fall along the order, which means the pixels of one island lie
        // next to each other in the list.
        for (int k = 1; k < 81; ++k)
            EXPECT_LE(w.ids[w.order[k - 1]], w.ids[w.order[k]]) << c.name;
    }
}

TEST(AmtcIslands, GraphicsClassificationThreshold)
{
    // The window of block (1, 1) shows image pixels from (2, 2) at 4 bpp and
    // from (4, 2) at 2 bpp; the pattern of isolated pixels is placed there.
    struct Case
    {
        uint32_t bpp;
        int isolated;
        uint8_t graphics;
    };
    // The background adds one island to the isolated pixels. The limit therefore lies between 19
    // and 20 islands at 4 bpp, and between 37 and 38 at 2 bpp.
    const Case cases[] = {{4, 18, 1}, {4, 19, 0}, {2, 36, 1}, {2, 37, 0}};
    for (const Case& c : cases)
    {
        // Both images are four blocks by four. The window of block (1, 1) covers columns 2 to 10
        // or 4 to 20 and rows 2 to 10, so it fits inside and no pattern pixel comes in by
        // wrapping.
        const uint32_t width = c.bpp == 4 ? 16 : 32;
        const int ox = c.bpp == 4 ? 2 : 4;
        const int ww = c.bpp == 4 ? 9 : 17;
        codectest::AmtcRegions regions(c.bpp, 0, width, 16,
                                       [&](uint32_t x, uint32_t y, uint8_t* p)
                                       {
                                           const int wx = int(x) - ox, wy = int(y) - 2;
                                           const Rgba v = wx >= 0 && wx < ww && wy >= 0 && wy < 9
                                                              ? isolatedPixels(wx, wy, ww, c.isolated)
                                                              : K;
                                           std::memcpy(p, v.data(), 4);
                                       });
        regions.runAll();
        EXPECT_EQ(regions.at(1, 1).IsGraphics, c.graphics) << c.bpp << " " << c.isolated;
    }
}

TEST(AmtcSwapAdvice, SmallImagesAndWrap)
{
    // Without at least two blocks there is nothing to compare, and the result is null rather than
    // an empty buffer. The zero-width call may therefore pass no pairs at all.
    EXPECT_EQ(CreateColourSwappingRecommendations(1, 1, 1, pairsOf({{K, W}}).data(), nullptr), nullptr);
    EXPECT_EQ(CreateColourSwappingRecommendations(0, 5, 1, nullptr, nullptr), nullptr);

    struct Case
    {
        const char* name;
        int wide, high, wrap;
        std::vector<std::array<Rgba, 2>> pairs;
        std::vector<uint8_t> byte0;
    };
    // Block 0 keeps its order in all of these and the others are turned to agree with it. A block
    // of two equal colours costs the same either way and passes no preference on. In the ring,
    // block 3 is tied to block 0 by the wrap edge alone: with wrap it flips, without wrap it meets
    // only the grey block 2 and stays.
    const Case cases[] = {
        // Two edges between the same blocks: the second finds one island and is dropped.
        {"2 x 1 with wrap", 2, 1, 1, {{K, W}, {W, K}}, {0, 1}},
        {"equal costs never flip", 3, 1, 1, {{K, K}, {W, W}, {G, G}}, {0, 0, 0}},
        {"ring decided by the wrap edge", 4, 1, 1, {{K, W}, {K, W}, {G, G}, {W, K}}, {0, 0, 0, 1}},
        {"same row without wrap", 4, 1, 0, {{K, W}, {K, W}, {G, G}, {W, K}}, {0, 0, 0, 0}},
        {"column with vertical wrap", 1, 3, 1, {{W, K}, {K, W}, {K, W}}, {0, 1, 1}},
        {"2 x 2 crossed diagonal", 2, 2, 0, {{K, W}, {W, K}, {W, K}, {K, W}}, {0, 1, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> pairs = pairsOf(c.pairs);
        uint8_t* advice = CreateColourSwappingRecommendations(c.wide, c.high, c.wrap, pairs.data(), nullptr);
        ASSERT_NE(advice, nullptr) << c.name;
        for (size_t i = 0; i < c.byte0.size(); ++i)
        {
            EXPECT_EQ(advice[2 * i], c.byte0[i]) << c.name << " block " << i;
            // Without alternative pairs the second byte stays 0.
            EXPECT_EQ(advice[2 * i + 1], 0) << c.name << " block " << i;
        }
        std::free(advice);
    }
}

TEST(AmtcSwapAdvice, CrossedAlternativesAndRepeatability)
{
    const std::vector<uint8_t> chosen = pairsOf({{K, W}, {K, W}, {G, W}});
    const std::vector<uint8_t> alternative = pairsOf({{W, K}, {K, W}, {G, K}});
    uint8_t* advice = CreateColourSwappingRecommendations(3, 1, 1, chosen.data(), alternative.data());
    ASSERT_NE(advice, nullptr);
    // The second byte is set when the alternative is the chosen pair with its ends exchanged, as
    // (W, K) is to (K, W). Block 1 repeats its chosen pair and gets 0.
    EXPECT_EQ(advice[1], 1);
    EXPECT_EQ(advice[3], 0);
    EXPECT_EQ(advice[5], 0); // (G, K) against (G, W) is not crossed
    std::free(advice);

    // A larger image of many equal ratios gives the same advice on every run.
    std::vector<std::array<Rgba, 2>> blocks;
    // Block 0 is (W, K), like every third block after it, so the (K, W) blocks are the ones
    // expected to exchange.
    for (int i = 0; i < 64; ++i)
        blocks.push_back(i % 3 ? std::array<Rgba, 2>{K, W} : std::array<Rgba, 2>{W, K});
    const std::vector<uint8_t> pairs = pairsOf(blocks);
    uint8_t* first = CreateColourSwappingRecommendations(8, 8, 1, pairs.data(), nullptr);
    ASSERT_NE(first, nullptr);
    for (int run = 0; run < 3; ++run)
    {
        uint8_t* again = CreateColourSwappingRecommendations(8, 8, 1, pairs.data(), nullptr);
        ASSERT_NE(again, nullptr);
        // 64 blocks at two bytes each make 128 bytes.
        EXPECT_EQ(std::memcmp(first, again, 128), 0);
        std::free(again);
    }
    // Blocks that agree with block 0 keep their pairs; the others exchange.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(first[2 * i], (i % 3 == 0) ? 0 : 1) << i;
    std::free(first);
}
