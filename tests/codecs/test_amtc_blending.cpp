/*
 * Checks that the colour choices worked out for the pixels around a block agree with what the
 * decoder produces. The modes of a 3 x 3 block neighbourhood go through
 * CreateBlendingAndUpdateWeights to give one BlendPixel for each window pixel, the blocks' A and B
 * colours go through BuildQuadrantGroups, and SynthesisePixelColourChoices joins the two into four
 * colours. Two tests compare these with ruvev_decompress over random surfaces at 4 and 2 bpp. The
 * others pin single pixels, modulation codes and interpolated values to results worked out by
 * hand.
 */
#include "codecs/AMTCBlending.h"
#include "codecs/AMTCDecompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace
{

// Nine neighbours whose ChosenMode the test sets; the centre is never read.
struct Neighbourhood
{
    RegionStats stats[9];
    const RegionStats* ptrs[9];
    explicit Neighbourhood(uint32_t mode = 0)
    {
        std::memset(stats, 0, sizeof(stats));
        for (int k = 0; k < 9; ++k)
        {
            stats[k].ChosenMode = mode;
            // The pointers refer to this object's own array, so a copied Neighbourhood would still
            // point at the stats of the one it was copied from.
            ptrs[k] = &stats[k];
        }
    }
};

// The image size is fixed at 64 x 64 and the surfaces decoded by the tests are smaller; the window
// is described by the neighbour modes alone. The last argument is 1 only in the punch-through
// test.
SearchParams Params(uint32_t bpp, uint8_t second, uint8_t engineOption = 4, uint8_t option4bpp = 0)
{
    SearchParams p{};
    InitSearchParams(&p, bpp, 64, 64, engineOption, second, option4bpp);
    return p;
}

struct Colour5
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

// The colour fields of a RUVEV colour word, as the decoder widens them.
Colour5 DecodeColour(uint32_t word, bool isB, bool second)
{
    // Colour B fills bits 16 to 30 and colour A bits 1 to 14, so A has one bit less, taken from
    // its blue. Bit 0 is left out here because the tests read it as part of the block's mode.
    const uint32_t f = isB ? (word >> 16) & 0x7FFF : (word >> 1) & 0x3FFF;
    // In the second generation bit 31 makes both colours opaque together, which frees bit 15 for
    // the hard flag that modeOf reads below. In the first generation each colour has its own
    // opacity bit, 31 for B and 15 for A.
    const bool opaque = second ? (word >> 31) != 0 : (isB ? (word >> 31) != 0 : (word >> 15) & 1);
    // Widening repeats the top bits at the bottom, so that zero stays 0 and the largest value
    // becomes 31. Four bits 1001 (9) become 10011 (19).
    auto w4 = [](uint32_t v) { return int((v << 1) | (v >> 3)); };
    // The same for three bits: 101 (5) becomes 10110 (22).
    auto w3 = [](uint32_t v) { return int((v << 2) | (v >> 1)); };
    if (isB)
    {
        if (opaque)
            return {int((f >> 10) & 31), int((f >> 5) & 31), int(f & 31), 15};
        // Three alpha bits become four by a shift, so 3 gives 6. Only colour B of the second
        // generation fills the low bit, giving 7; this lets its alpha reach 15 in a translucent
        // word, where the other cases stop at 14.
        const int a3 = int((f >> 12) & 7);
        return {w4((f >> 8) & 15), w4((f >> 4) & 15), w4(f & 15), second ? (a3 << 1) | 1 : a3 << 1};
    }
    if (opaque)
        return {int((f >> 9) & 31), int((f >> 4) & 31), w4(f & 15), 15};
    return {w4((f >> 7) & 15), w4((f >> 3) & 15), w3(f & 7), int((f >> 11) & 7) << 1};
}

uint32_t Rgba8(const Colour5& c)
{
    // Widens to 8 bits by repeating the top bits again: a 5-bit 19 becomes 152 + 4 = 156 and a
    // 4-bit alpha of 6 becomes 102.
    const uint8_t v[4] = {uint8_t((c.r << 3) | (c.r >> 2)), uint8_t((c.g << 3) | (c.g >> 2)),
                          uint8_t((c.b << 3) | (c.b >> 2)), uint8_t((c.a << 4) | c.a)};
    return PackRGBA8(v);
}

// Interleaves the block coordinates with y in the even bits and x in the odd ones: bx = 2, by = 1
// gives 8 + 1 = 9. Eight bits of each are used, so both must stay below 256.
uint32_t Morton(uint32_t bx, uint32_t by)
{
    uint32_t n = 0;
    for (int k = 0; k < 8; ++k)
        n |= ((by >> k) & 1u) << (2 * k) | ((bx >> k) & 1u) << (2 * k + 1);
    return n;
}

} // namespace

// Random 4 x 4-block surfaces of every 4 bpp mode, decoded by the landed
// decoder with random modulation and with each value everywhere. A blended
// pixel must take the choice its stored value names; a palette pixel (whose
// stored value block packing remaps) must offer exactly the four colours the
// decoder can give it.
TEST(AmtcBlending, ChoicesMatchTheDecoderAt4bpp)
{
    // The fixed seed makes a failing round come out the same on the next run.
    std::mt19937 rng(53);
    const uint32_t n = 4, size = 16;
    for (int second = 0; second < 2; ++second)
        for (int round = 0; round < 6; ++round)
        {
            std::vector<uint32_t> col(n * n);
            for (uint32_t& c : col)
            {
                c = rng();
                if (round < 2 && second)
                    c &= ~0x8000u; // soft rounds keep every transition soft
            }
            // Modulation sets: random, then values 0 .. 3 everywhere.
            std::vector<std::vector<uint32_t>> mods(5, std::vector<uint32_t>(n * n));
            for (uint32_t& m : mods[0])
                m = rng();
            // Multiplying by 0x55555555 copies a two-bit value into all 16 texels: 2 becomes
            // 0xAAAAAAAA. The set for value v sits at index v + 1, after the random one.
            for (uint32_t v = 0; v < 4; ++v)
                for (uint32_t& m : mods[1 + v])
                    m = v * 0x55555555u;
            std::vector<std::vector<uint8_t>> decoded;
            for (const auto& mod : mods)
            {
                std::vector<uint8_t> data(n * n * 8);
                for (uint32_t by = 0; by < n; ++by)
                    for (uint32_t bx = 0; bx < n; ++bx)
                    {
                        // Only the order of blocks differs between generations: rows for the
                        // second, Morton order for the first. The modulation and colour tables
                        // stay in row order throughout, so the rest of the test need not care.
                        const uint32_t index = second ? by * n + bx : Morton(bx, by);
                        for (int k = 0; k < 4; ++k)
                        {
                            // Each block is eight bytes, the modulation word first and the colour
                            // word after it, both with the low byte first.
                            data[index * 8 + k] = uint8_t(mod[by * n + bx] >> (8 * k));
                            data[index * 8 + 4 + k] = uint8_t(col[by * n + bx] >> (8 * k));
                        }
                    }
                decoded.emplace_back(size * size * 4);
                ASSERT_EQ(ruvev_decompress(data.data(), decoded.back().data(), size, size, second, 0), 1);
            }

            const SearchParams params = Params(4, uint8_t(second));
            auto modeOf = [&](uint32_t bx, uint32_t by) {
                // The mode takes bit 0 of the colour word as its low bit and, in the second
                // generation only, the hard flag in bit 15 as 2. In the first generation bit 15 is
                // the opacity of colour A and must not count.
                const uint32_t c = col[by * n + bx];
                return (c & 1u) | (second && (c & 0x8000u) ? 2u : 0u);
            };
            int palettePixels = 0;
            for (uint32_t r = 0; r < n; ++r)
                for (uint32_t c = 0; c < n; ++c)
                {
                    Neighbourhood hood;
                    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
                    for (uint32_t dr = 0; dr < 3; ++dr)
                        for (uint32_t dc = 0; dc < 3; ++dc)
                        {
                            // The surface wraps at its edges: block column 0 has column 3 as its
                            // left neighbour.
                            const uint32_t bx = (c + n + dc - 1) % n, by = (r + n + dr - 1) % n;
                            hood.stats[3 * dr + dc].ChosenMode = modeOf(bx, by);
                            // Neighbour k keeps its A colour at 2k and its B colour at 2k + 1, the
                            // layout BuildQuadrantGroups is given in every test here.
                            pairs[2 * (3 * dr + dc)] = Rgba8(DecodeColour(col[by * n + bx], false, second));
                            pairs[2 * (3 * dr + dc) + 1] = Rgba8(DecodeColour(col[by * n + bx], true, second));
                        }
                    BlendPixel blend[81];
                    CreateBlendingAndUpdateWeights(int32_t(modeOf(c, r)), hood.ptrs, 0, &params, blend);
                    QuadrantGroups groups;
                    BuildQuadrantGroups(pairs, &groups);
                    for (uint32_t i = 0; i < 9; ++i)
                        for (uint32_t j = 0; j < 9; ++j)
                        {
                            // The 9 x 9 window starts two pixels left of and above the block,
                            // again with wrapping: for block column 0, j = 0 is x = 14 and j = 4
                            // is x = 2.
                            const uint32_t x = (c * 4 + size - 2 + j) % size, y = (r * 4 + size - 2 + i) % size;
                            // Two bits a texel, row by row: the texel at x = 3, y = 2 of its block
                            // has its value at bit 22.
                            const uint32_t shift = 2 * ((y % 4) * 4 + x % 4);
                            uint8_t colours[4][4];
                            ChoiceWeights weights;
                            SynthesisePixelColourChoices(&blend[i * 9 + j], &groups, colours, &weights);
                            std::vector<uint32_t> offered, produced;
                            for (uint32_t k = 0; k < 4; ++k)
                            {
                                offered.push_back(PackRGBA8(colours[k]));
                                // The surface decoded with value k everywhere shows what the
                                // decoder makes of choice k at this pixel.
                                produced.push_back(PackRGBA8(&decoded[1 + k][(y * size + x) * 4]));
                            }
                            const uint32_t v = (mods[0][(y / 4) * n + x / 4] >> shift) & 3u;
                            const uint32_t got = PackRGBA8(&decoded[0][(y * size + x) * 4]);
                            const std::string where = "generation " + std::to_string(second) + " round " +
                                                      std::to_string(round) + " block " + std::to_string(r) + "," +
                                                      std::to_string(c) + " window pixel " + std::to_string(i) +
                                                      "," + std::to_string(j);
                            if (blend[i * 9 + j].PaletteFlag)
                            {
                                ++palettePixels;
                                // For palette pixels only the set of four colours has to agree,
                                // not which value names which, so both lists are sorted first. The
                                // check against the random modulation is left to the other pixels
                                // for the same reason.
                                std::sort(offered.begin(), offered.end());
                                std::sort(produced.begin(), produced.end());
                                ASSERT_EQ(offered, produced) << where;
                            }
                            else
                            {
                                ASSERT_EQ(offered, produced) << where;
                                ASSERT_EQ(PackRGBA8(colours[v]), got) << where << " value " << v;
                            }
                        }
                }
            if (second && round >= 2)
            {
                // Guards against an empty check: if no pixel took the palette branch in these
                // rounds, the comparison above would have proved nothing about it.
                EXPECT_GT(palettePixels, 0) << "round " << round;
            }
        }
}

// The same at 2 bpp, every mode: stored texels take the colour their stored
// value names, interpolated texels inside the window blend choices 0 and 3 by
// the value interpolated from their stored neighbours.
TEST(AmtcBlending, ChoicesMatchTheDecoderAt2bpp)
{
    std::mt19937 rng(1502);
    const uint32_t n = 4, width = 32, height = 16;
    for (int second = 0; second < 2; ++second)
        for (int round = 0; round < 8; ++round)
        {
            std::vector<uint32_t> mod(n * n), col(n * n);
            std::vector<uint8_t> data(n * n * 8);
            for (uint32_t by = 0; by < n; ++by)
                for (uint32_t bx = 0; bx < n; ++bx)
                {
                    mod[by * n + bx] = rng();
                    col[by * n + bx] = rng();
                    // As in the 4 bpp test, the first rounds of the second generation have no hard
                    // flags.
                    if (round < 3 && second)
                        col[by * n + bx] &= ~0x8000u;
                    const uint32_t index = second ? by * n + bx : Morton(bx, by);
                    for (int k = 0; k < 4; ++k)
                    {
                        data[index * 8 + k] = uint8_t(mod[by * n + bx] >> (8 * k));
                        data[index * 8 + 4 + k] = uint8_t(col[by * n + bx] >> (8 * k));
                    }
                }
            std::vector<uint8_t> decoded(width * height * 4);
            ASSERT_EQ(ruvev_decompress(data.data(), decoded.data(), width, height, second, 1), 1);
            auto modeOf = [&](uint32_t bx, uint32_t by) {
                const uint32_t c = col[by * n + bx], m = mod[by * n + bx];
                // With bit 0 of the colour word clear, each texel has one bit (sub 0). Otherwise
                // bit 0 of the modulation word picks interpolation from four neighbours (1) when
                // clear, and when set bit 20 picks between sideways (2) and up and down (3).
                // Adding 8 marks 2 bpp, and the hard flag counts as 4 here instead of 2.
                const uint32_t sub = (c & 1u) == 0 ? 0u : ((m & 1u) == 0 ? 1u : ((m >> 20) & 1u ? 3u : 2u));
                return 8u | sub | (second && (c & 0x8000u) ? 4u : 0u);
            };
            // The stored value (0 .. 3) of a texel whose value is stored.
            auto storedValue = [&](uint32_t x, uint32_t y) {
                const uint32_t bx = x / 8, by = y / 4, px = x % 8, py = y % 4;
                const uint32_t m = mod[by * n + bx];
                // One bit a texel, which can only name the outer values 0 and 3.
                if ((col[by * n + bx] & 1u) == 0)
                    return (m >> (8 * py + px)) & 1u ? 3u : 0u;
                // Bit 0 of this texel's pair is taken by the mode flag, so one bit is left for its
                // value.
                if (px == 0 && py == 0)
                    return (m >> 1) & 1u ? 3u : 0u;
                // The pair of this texel starts at bit 20, which is the second flag whenever bit 0
                // is set. When bit 0 is clear the texel keeps both bits and falls through to the
                // general case.
                if ((m & 1u) && px == 4 && py == 2)
                    return (m >> 21) & 1u ? 3u : 0u;
                // Half the texels are stored, in a checkerboard, so px / 2 finds the slot in odd
                // and even rows alike: px = 6 and px = 7 in row 1 both map to bit 14. Callers must
                // ask only for stored texels.
                return (m >> (2 * (py * 4 + px / 2))) & 3u;
            };
            const SearchParams params = Params(2, uint8_t(second));
            for (uint32_t r = 0; r < n; ++r)
                for (uint32_t c = 0; c < n; ++c)
                {
                    Neighbourhood hood;
                    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
                    for (uint32_t dr = 0; dr < 3; ++dr)
                        for (uint32_t dc = 0; dc < 3; ++dc)
                        {
                            const uint32_t bx = (c + n + dc - 1) % n, by = (r + n + dr - 1) % n;
                            hood.stats[3 * dr + dc].ChosenMode = modeOf(bx, by);
                            pairs[2 * (3 * dr + dc)] = Rgba8(DecodeColour(col[by * n + bx], false, second));
                            pairs[2 * (3 * dr + dc) + 1] = Rgba8(DecodeColour(col[by * n + bx], true, second));
                        }
                    std::vector<BlendPixel> blend(153);
                    CreateBlendingAndUpdateWeights(int32_t(modeOf(c, r)), hood.ptrs, 0, &params, blend.data());
                    QuadrantGroups groups;
                    BuildQuadrantGroups(pairs, &groups);
                    // The window is 17 wide and 9 high and starts four pixels left of the block
                    // and two above it, so block column 0 begins at x = 28.
                    auto imageX = [&](uint32_t j) { return (c * 8 + width - 4 + j) % width; };
                    auto imageY = [&](uint32_t i) { return (r * 4 + height - 2 + i) % height; };
                    std::vector<int32_t> grid(153, 0);
                    // Codes 0 and 1 are the texels with a stored value. The grid must be complete
                    // before the next loop, since an interpolated texel also reads neighbours to
                    // its right and below.
                    for (uint32_t p = 0; p < 153; ++p)
                        if (blend[p].ModulationCode <= 1)
                            grid[p] = StdWeightMapU8[storedValue(imageX(p % 17), imageY(p / 17))];
                    for (uint32_t p = 0; p < 153; ++p)
                    {
                        const uint32_t i = p / 17, j = p % 17;
                        const uint32_t x = imageX(j), y = imageY(i);
                        uint8_t colours[4][4];
                        ChoiceWeights weights;
                        SynthesisePixelColourChoices(&blend[p], &groups, colours, &weights);
                        const uint32_t got = PackRGBA8(&decoded[(y * width + x) * 4]);
                        const std::string where = "generation " + std::to_string(second) + " round " +
                                                  std::to_string(round) + " block " + std::to_string(r) + "," +
                                                  std::to_string(c) + " window pixel " + std::to_string(i) + "," +
                                                  std::to_string(j) + " code " +
                                                  std::to_string(blend[p].ModulationCode);
                        if (blend[p].ModulationCode <= 1)
                        {
                            ASSERT_EQ(PackRGBA8(colours[storedValue(x, y)]), got) << where;
                            continue;
                        }
                        if (blend[p].Category == 0)
                            continue; // its outer neighbours lie outside the window
                        // The result is a weight in eighths, used below to mix choices 0 and 3:
                        // channels 10 and 90 with weight 3 give (50 + 270) >> 3 = 40.
                        const int32_t w = ComputeInterpolatedModVal(blend[p].ModulationCode, i, j, grid.data());
                        uint8_t mixed[4];
                        for (int ch = 0; ch < 4; ++ch)
                            mixed[ch] = uint8_t((colours[0][ch] * (8 - w) + colours[3][ch] * w) >> 3);
                        ASSERT_EQ(PackRGBA8(mixed), got) << where;
                    }
                }
        }
}

// Window pixel (4, 4) lies two pixels into the block on both axes, where the whole weight of 64
// falls on one group. The last two checks show the other categories: 0 at the window's corner and
// 2 one pixel further in.
TEST(AmtcBlending, WindowCentreBlendsFromTheCentralBlockAlone)
{
    const SearchParams params = Params(4, 1);
    Neighbourhood hood;
    BlendPixel blend[81];
    CreateBlendingAndUpdateWeights(0, hood.ptrs, 0, &params, blend);
    const BlendPixel& b = blend[4 * 9 + 4];
    EXPECT_EQ(b.Quadrant, 3);
    EXPECT_EQ(b.Category, 1);
    EXPECT_EQ((std::vector<int>(b.GroupWeights, b.GroupWeights + 4)), (std::vector<int>{64, 0, 0, 0}));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.CentralWeights[k], 64);
    EXPECT_EQ(blend[0].Category, 0);
    EXPECT_EQ(blend[1 * 9 + 1].Category, 2);
}

// Mode 1 in the centre and a hard top-left neighbour make cell (1, 1) a
// palette cell; the trial mask can give the top-left the hard bit instead.
TEST(AmtcBlending, PaletteCellFromAHardTopLeftNeighbour)
{
    const SearchParams params = Params(4, 1);
    for (uint32_t trial : {0u, 1u})
    {
        Neighbourhood hood;
        // The top-left neighbour is hard either way: through its own mode when the trial mask is
        // 0, or through bit 0 of the mask when its mode is 0. Both must give the same palette
        // cell.
        hood.stats[0].ChosenMode = trial ? 0 : 2;
        BlendPixel blend[81];
        CreateBlendingAndUpdateWeights(1, hood.ptrs, trial, &params, blend);
        for (uint32_t i = 2; i < 4; ++i)
            for (uint32_t j = 2; j < 4; ++j)
                EXPECT_EQ(blend[i * 9 + j].PaletteFlag, 1) << i << "," << j;
        const BlendPixel& b = blend[3 * 9 + 3];
        uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
        for (uint32_t k = 0; k < AMTC_NEIGHBOUR_COLOURS; ++k)
            pairs[k] = 0xFF000000u | k; // colour k has red k
        QuadrantGroups groups;
        BuildQuadrantGroups(pairs, &groups);
        uint8_t colours[4][4];
        ChoiceWeights w;
        SynthesisePixelColourChoices(&b, &groups, colours, &w);
        // A of N[1][1], B of N[1][1], A of N[1][0], B of N[0][1].
        EXPECT_EQ(colours[0][0], 8);
        // The reds follow from the pair layout: N[1][1] is neighbour 4 with colours 8 and 9,
        // N[1][0] is neighbour 3 with A at 6, and N[0][1] is neighbour 1 with B at 3. The last two
        // choices take nothing from the central block, hence their central weights of 0.
        EXPECT_EQ(colours[1][0], 9);
        EXPECT_EQ(colours[2][0], 6);
        EXPECT_EQ(colours[3][0], 3);
        EXPECT_EQ((std::vector<int>(w.Central, w.Central + 4)), (std::vector<int>{64, 64, 0, 0}));
        EXPECT_EQ((std::vector<int>(w.Modulation, w.Modulation + 4)), (std::vector<int>{0, 8, 0, 0}));
        EXPECT_EQ((std::vector<int>(w.Pixel, w.Pixel + 4)), (std::vector<int>{128, 128, 128, 128}));
    }
}

// With all nine blocks in mode 1, choice 2 is the punch-through one and has alpha 0 in both
// generations. The second generation also clears its colour, while the first keeps the midpoint of
// black and white, 255 * 4 / 8 cut to 127 (0x7F).
TEST(AmtcBlending, PunchThroughChoiceTwoByGeneration)
{
    struct Case
    {
        uint8_t second;
        uint32_t choice2;
    } cases[] = {{1, 0x00000000u}, {0, 0x007F7F7Fu}};
    for (const Case& k : cases)
    {
        const SearchParams params = Params(4, k.second, 4, 1);
        Neighbourhood hood(1);
        BlendPixel blend[81];
        CreateBlendingAndUpdateWeights(1, hood.ptrs, 0, &params, blend);
        const BlendPixel& b = blend[4 * 9 + 4];
        EXPECT_EQ(b.PunchThrough, 1);
        EXPECT_EQ(b.TransparentToPunch, 1);
        uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
        for (uint32_t n = 0; n < 9; ++n)
        {
            pairs[2 * n] = 0xFF000000u;     // opaque black
            pairs[2 * n + 1] = 0xFFFFFFFFu; // opaque white
        }
        QuadrantGroups groups;
        BuildQuadrantGroups(pairs, &groups);
        uint8_t colours[4][4];
        ChoiceWeights w;
        SynthesisePixelColourChoices(&b, &groups, colours, &w);
        EXPECT_EQ(PackRGBA8(colours[2]), k.choice2) << int(k.second);
        EXPECT_EQ(w.Pixel[2], 1);
        EXPECT_EQ(w.Modulation[1], 4);
    }
}

// Window position (i, j) is texel (j - 4, i - 2) of the central block, and positions outside that
// range belong to neighbours. So (2, 4) is texel (0, 0) and (4, 8) is texel (4, 2), the two that
// give a bit to the flags; (2, 12) and (0, 0) are the same two in neighbouring blocks.
TEST(AmtcBlending, TwoBppModulationCodes)
{
    struct Case
    {
        uint32_t mode;
        uint32_t i, j;
        uint8_t code;
    } cases[] = {
        {8, 3, 6, 1},  {8, 4, 4, 1},                 // direct: one bit everywhere
        {9, 3, 6, 2},  {9, 4, 4, 0},  {9, 2, 4, 1},  // four-way: odd interpolated, flag texel one bit
        {10, 3, 6, 3}, {10, 4, 8, 1}, {10, 2, 12, 1}, {10, 4, 6, 0},
        {11, 5, 6, 4}, {11, 0, 0, 1}, {11, 6, 6, 0},
    };
    const SearchParams params = Params(2, 0);
    for (const Case& k : cases)
    {
        Neighbourhood hood(k.mode);
        std::vector<BlendPixel> blend(153);
        CreateBlendingAndUpdateWeights(int32_t(k.mode), hood.ptrs, 0, &params, blend.data());
        EXPECT_EQ(blend[k.i * 17 + k.j].ModulationCode, k.code) << k.mode << " " << k.i << "," << k.j;
    }
}

// Code 2 averages four neighbours, code 3 left and right, code 4 above and below, with halves
// rounded up: 3 and 8 give 6. At the window's edge only the neighbours inside count, so column 16
// takes the 5 on its left as it is and the corner averages 3 and 8.
TEST(AmtcBlending, InterpolatedModulationValues)
{
    struct Case
    {
        uint32_t code, row, column;
        std::vector<std::pair<uint32_t, int32_t>> values; // (index, value)
        int32_t expected;
    } cases[] = {
        {3, 4, 16, {{4 * 17 + 15, 5}}, 5},
        {2, 0, 0, {{1, 3}, {17, 8}}, 6},
        {4, 3, 5, {{2 * 17 + 5, 3}, {4 * 17 + 5, 8}}, 6},
        {2, 3, 5, {{3 * 17 + 4, 3}, {3 * 17 + 6, 5}, {2 * 17 + 5, 0}, {4 * 17 + 5, 8}}, 4},
    };
    for (const Case& k : cases)
    {
        std::vector<int32_t> grid(9 * 17, 0);
        for (const auto& v : k.values)
            grid[v.first] = v.second;
        EXPECT_EQ(ComputeInterpolatedModVal(k.code, k.row, k.column, grid.data()), k.expected)
            << k.code << " " << k.row << "," << k.column;
    }
}

// Weights run from 0 to 8. The 9 is put just left of the last column, where code 3 has no other
// neighbour to read, and the call must end the process with exit code 1.
TEST(AmtcBlendingDeathTest, AValueAboveEightEndsTheProcess)
{
    std::vector<int32_t> grid(9 * 17, 0);
    grid[4 * 17 + 15] = 9;
    EXPECT_EXIT(ComputeInterpolatedModVal(3, 4, 16, grid.data()), ::testing::ExitedWithCode(1), "");
}
