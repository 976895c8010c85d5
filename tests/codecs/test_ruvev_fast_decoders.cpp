// The decoders against the reference copy of their earlier, straightforward
// implementation, on many random surfaces: every entry, both generations, both
// bit rates, whole and partial blocks, with the vector and the portable blends.
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"
#include "codecs/RUVEVRowKernel.h"
#include "codecs/RUVEVSurfaceDecoder.h"
#include "codecs/RUVEVTileKernel.h"
#include "support/RuvevReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using moxtexture::RUVEVKernel;

// Random blocks; every fifth surface is biased towards hard transitions,
// punch-through values and the interpolating 2 bpp sub-modes.
Bytes randomBlocks(std::mt19937& rng, size_t blocks, int round)
{
    // A block is 8 bytes: the modulation word in bytes 0 to 3 and the colour word in bytes 4 to 7,
    // both low byte first.
    Bytes data(blocks * 8);
    for (auto& b : data)
        b = uint8_t(rng());
    // Rounds 4, 9, 14 and so on are biased. Purely random bits would rarely set the mode flag, the
    // transition bit and the chosen modulation values together over a whole surface.
    if (round % 5 == 4)
    {
        for (size_t i = 0; i < blocks; ++i)
        {
            data[i * 8 + 4] |= 1;    // mode flag
            data[i * 8 + 5] |= 0x80; // hard transition (second generation)
            // Each two-bit value in the byte becomes 0 or 2, and the first and third are forced to
            // 2: 0x00 becomes 0x22 and 0x5D becomes 0x2A. At 4 bpp with the mode flag set, 2 is
            // the punch-through value. Bit 0 ends up clear, which at 2 bpp selects averaging in
            // both directions.
            data[i * 8] = uint8_t((data[i * 8] & 0xAA) | 0x22);
        }
    }
    return data;
}

// Returns an empty string when the buffers are equal, so callers compare with "" and a failure
// prints the place and both values. Byte 37 of an image 8 wide is reported as pixel 1, 1 channel
// 1.
std::string firstDifference(const Bytes& got, const Bytes& want, unsigned width)
{
    if (got.size() != want.size())
        return "sizes differ";
    for (size_t i = 0; i < got.size(); ++i)
    {
        if (got[i] != want[i])
            return "pixel " + std::to_string((i / 4) % width) + ", " + std::to_string((i / 4) / width) +
                   " channel " + std::to_string(i % 4) + ": " + std::to_string(got[i]) + " vs " +
                   std::to_string(want[i]);
    }
    return "";
}

// Decodes the whole-block surface straight through the surface decoder.
Bytes surfaceDecode(const Bytes& data, unsigned width, unsigned height, bool twoBpp, bool second, bool morton,
                    RUVEVKernel kernel, unsigned threads = 1)
{
    // Width and height must be multiples of the block size here, because the divisions below drop
    // any remainder.
    const unsigned bw = twoBpp ? 8 : 4;
    Bytes out(size_t(width) * height * 4, 0x5A);
    const moxtexture::RUVEVSurface s{data.data(), width / bw, height / 4, twoBpp, second, morton};
    const moxtexture::RUVEVTarget t{out.data(), size_t(width) * 4, nullptr, width, height};
    // A refusal by the surface decoder is recorded without stopping the helper; the caller's
    // comparison then sees the 0x5A fill.
    EXPECT_TRUE(moxtexture::decodeRUVEVSurface(s, t, threads, kernel));
    return out;
}

} // namespace

TEST(RuvevFastDecoders, FirstGenerationEntryMatchesTheReference)
{
    struct Size
    {
        int width, height;
    };
    // Powers of two, padded small sizes and partial edge blocks.
    const Size sizes[] = {{8, 8}, {16, 8}, {8, 16}, {32, 32}, {64, 16}, {16, 64}, {128, 128},
                          {3, 2}, {0, 5},  {17, 9}, {33, 8},  {35, 18}, {12, 31}, {64, 7}};
    std::mt19937 rng(7);
    int compared = 0;
    for (int round = 0; round < 100; ++round)
    {
        for (const Size& s : sizes)
        {
            for (int mode = 0; mode < 2; ++mode)
            {
                const unsigned bw = mode == 1 ? 8 : 4;
                // The first generation decodes at least 2 x 2 blocks, so a smaller request needs
                // the data of the padded surface: 3 x 2 at 4 bpp reads an 8 x 8 surface, four
                // blocks.
                const unsigned pw = unsigned(std::max(s.width, mode == 1 ? 16 : 8));
                const unsigned ph = unsigned(std::max(s.height, 8));
                // Only whole blocks are stored: 17 x 9 at 4 bpp has 4 x 2 of them, and the last
                // column and row belong to no block.
                const Bytes data = randomBlocks(rng, size_t(pw / bw) * (ph / 4), round);
                // The extra byte catches a write just past the surface, and it gives the 0 x 5
                // case a real buffer to point to.
                Bytes want(size_t(s.width) * s.height * 4 + 1, 0x11);
                Bytes got(want.size(), 0x11);
                // The reference's return value is the expected one, whether it means success or
                // refusal. 12 x 31 has 3 x 7 blocks at 4 bpp, not powers of two, and is compared
                // like the rest.
                const int r =
                    ruvevref::MOXTDecompressRUVEV(data.data(), mode, s.width, s.height, want.data());
                ASSERT_EQ(moxtexture::MOXTDecompressRUVEV(data.data(), mode, s.width, s.height, got.data()),
                          r);
                ASSERT_EQ(firstDifference(got, want, unsigned(s.width)), "")
                    << "mode " << mode << " " << s.width << " x " << s.height << " round " << round;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 100 * 14 * 2);
}

TEST(RuvevFastDecoders, EngineEntryMatchesTheReferenceInBothGenerations)
{
    struct Size
    {
        unsigned width, height;
    };
    // Second generation takes any size; first generation needs power-of-two
    // block counts once padded to whole blocks.
    const Size any[] = {{4, 4}, {8, 4}, {12, 8}, {6, 6}, {1, 1}, {24, 20}, {100, 36}, {37, 13}, {8, 0}};
    // Sizes are rounded up to whole blocks first: 30 x 13 becomes 8 x 4 blocks at 4 bpp and 4 x 4
    // at 2 bpp.
    const Size powers[] = {{4, 4}, {8, 4}, {16, 8}, {32, 32}, {64, 16}, {16, 64}, {6, 6}, {30, 13}};
    std::mt19937 rng(11);
    int compared = 0;
    for (int round = 0; round < 100; ++round)
    {
        for (int second = 0; second < 2; ++second)
        {
            // The two arrays differ in length and so in type; turning both into vectors gives the
            // conditional one type to loop over.
            for (const Size& s : second ? std::vector<Size>(std::begin(any), std::end(any))
                                        : std::vector<Size>(std::begin(powers), std::end(powers)))
            {
                for (int twoBpp = 0; twoBpp < 2; ++twoBpp)
                {
                    const unsigned bw = twoBpp ? 8 : 4;
                    // Partial blocks count here, unlike in the first-generation entry above: 37 x
                    // 13 at 2 bpp needs 5 x 4 = 20 blocks.
                    const size_t blocks = size_t((s.width + bw - 1) / bw) * ((s.height + 3) / 4);
                    if (!second && blocks == 0)
                        continue;
                    // The 8 x 0 surface has no blocks; one spare block keeps the data pointer
                    // valid for it.
                    const Bytes data = randomBlocks(rng, blocks ? blocks : 1, round);
                    Bytes want(size_t(s.width) * s.height * 4 + 1, 0x33);
                    Bytes got(want.size(), 0x33);
                    const int r = ruvevref::ruvev_decompress(data.data(), want.data(), s.width, s.height,
                                                             second, twoBpp);
                    ASSERT_EQ(ruvev_decompress(data.data(), got.data(), s.width, s.height, second, twoBpp),
                              r);
                    ASSERT_EQ(firstDifference(got, want, s.width), "")
                        << "generation " << second + 1 << (twoBpp ? " 2" : " 4") << " bpp " << s.width
                        << " x " << s.height << " round " << round;
                    ++compared;
                }
            }
        }
    }
    // A round makes 9 x 2 second-generation and 8 x 2 first-generation comparisons, so 100 rounds
    // give 3400.
    EXPECT_GT(compared, 3000);
}

// Both kernels of the surface decoder, and the image-filling entry with every
// combination of colour semantics and block order.
TEST(RuvevFastDecoders, BothKernelsAndEveryBlockOrderMatchTheReference)
{
    struct Size
    {
        unsigned width, height;
    };
    // A single block column ({4, 16} at 4 bpp, {8, 8} and {8, 16} at 2 bpp) makes
    // a group that wraps around onto its own column.
    const Size sizes[] = {{8, 8}, {16, 8}, {8, 16}, {4, 16}, {32, 32}, {64, 8}, {16, 128}, {256, 64}};
    std::mt19937 rng(13);
    int compared = 0;
    for (int round = 0; round < 40; ++round)
    {
        for (const Size& s : sizes)
        {
            // The three low bits of combo are independent switches: 5, for example, is 2 bpp,
            // first generation, raster order.
            for (int combo = 0; combo < 8; ++combo)
            {
                const bool twoBpp = combo & 1;
                const bool second = combo & 2;
                const bool raster = combo & 4;
                const unsigned bw = twoBpp ? 8 : 4;
                if (s.width / bw == 0)
                    continue;
                const Bytes data = randomBlocks(rng, size_t(s.width / bw) * (s.height / 4), round);
                AMTCImage* image = NewImage(s.width, s.height);
                ASSERT_NE(image, nullptr);
                ASSERT_EQ(ruvevref::Decompress(data.data(), 0, second, 4, twoBpp ? 2 : 4, s.width, s.height,
                                               1, 0, raster, image),
                          1);
                Bytes want;
                // Rows are gathered through the row pointers and cut to the requested width, since
                // the image's allocated width is a separate value.
                for (unsigned y = 0; y < s.height; ++y)
                    want.insert(want.end(), image->Rows[y], image->Rows[y] + size_t(s.width) * 4);
                // The same image is used for both decoders. Clearing its whole allocation keeps
                // the reference's pixels from passing as the engine's; this relies on the rows
                // lying one after another from Rows[0].
                std::fill(image->Rows[0], image->Rows[0] + size_t(image->AllocWidth) * image->AllocHeight * 4,
                          0);
                // The unqualified name is the decoder under test; the call above with the same
                // arguments went to the copy in ruvevref.
                ASSERT_EQ(Decompress(data.data(), 0, second, 4, twoBpp ? 2 : 4, s.width, s.height, 1, 0,
                                     raster, image),
                          1);
                Bytes engine;
                for (unsigned y = 0; y < s.height; ++y)
                    engine.insert(engine.end(), image->Rows[y], image->Rows[y] + size_t(s.width) * 4);
                // Both results have been copied out, so the image is released before the
                // comparisons below, where a failed ASSERT leaves the test at once.
                FreeImage(image);
                const std::string where = std::string(second ? "second" : "first") + (twoBpp ? " 2" : " 4") +
                                          " bpp " + (raster ? "raster " : "Morton ") +
                                          std::to_string(s.width) + " x " + std::to_string(s.height) +
                                          " round " + std::to_string(round);
                ASSERT_EQ(firstDifference(engine, want, s.width), "") << where;
                // The surface decoder takes a Morton flag where the image entry takes a raster
                // flag, hence the negation.
                for (RUVEVKernel k : {RUVEVKernel::Best, RUVEVKernel::Rows, RUVEVKernel::Portable})
                    ASSERT_EQ(
                        firstDifference(surfaceDecode(data, s.width, s.height, twoBpp, second, !raster, k),
                                        want, s.width),
                        "")
                        << where
                        << (k == RUVEVKernel::Portable ? " portable" : k == RUVEVKernel::Rows ? " rows" : " best");
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 40 * (8 * 8 - 4)); // {4, 16} has no 2 bpp block
}

TEST(RuvevFastDecoders, BlockGroupsAcrossTheWrappedEdgesUseTheOppositeBlocks)
{
    // One block column and one block row in the second generation: every
    // neighbour of the block is the block itself.
    std::mt19937 rng(17);
    // The surface is exactly one block, 4 x 4 or 8 x 4 pixels, so every blend and every modulation
    // average at its border has to wrap around to the same block.
    for (int round = 0; round < 200; ++round)
    {
        for (int twoBpp = 0; twoBpp < 2; ++twoBpp)
        {
            const unsigned bw = twoBpp ? 8 : 4;
            const Bytes data = randomBlocks(rng, 1, round);
            Bytes want(size_t(bw) * 4 * 4);
            Bytes got(want.size());
            ASSERT_EQ(ruvevref::ruvev_decompress(data.data(), want.data(), bw, 4, 1, twoBpp), 1);
            ASSERT_EQ(ruvev_decompress(data.data(), got.data(), bw, 4, 1, twoBpp), 1);
            ASSERT_EQ(firstDifference(got, want, bw), "") << round;
        }
    }
}

// The row kernel is settled when the code is built, so it is checked against the compiler's macro.
// The band kernel depends on the processor running the test, so it is checked against what the CPU
// reports.
TEST(RuvevFastDecoders, TheFastKernelIsVectorisedOnX86)
{
#if defined(__SSE2__)
    EXPECT_TRUE(moxtexture::ruvevFastRowIsVectorised());
#else
    EXPECT_FALSE(moxtexture::ruvevFastRowIsVectorised());
#endif
#if defined(__x86_64__)
    EXPECT_EQ(moxtexture::ruvevBandKernelAvailable(), bool(__builtin_cpu_supports("avx2")));
#endif
}

// Every kernel on surfaces of many shapes and row bands: the four-row bands
// start two rows below a block row, so thread bands, heights and widths that
// cut them off leave rows and groups to the row kernels around them.
TEST(RuvevFastDecoders, AllKernelsAgreeOnEveryBandAndEdge)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 60; ++round)
        for (int twoBpp = 0; twoBpp < 2; ++twoBpp)
            for (int second = 0; second < 2; ++second)
            {
                const unsigned bw = twoBpp ? 8 : 4;
                // Both counts are powers of two from 1 to 32, which the first generation and its
                // Morton order require.
                const unsigned blocksX = 1u << (rng() % 6), blocksY = 1u << (rng() % 6);
                const Bytes data = randomBlocks(rng, size_t(blocksX) * blocksY, round);
                // Odd rounds use Morton order and even rounds raster order.
                const moxtexture::RUVEVSurface s{data.data(), blocksX, blocksY, bool(twoBpp), bool(second),
                                                 bool(round & 1)};
                // Cuts up to five columns and, below, up to six rows. The min keeps at least one
                // pixel: a surface 4 wide loses at most 3. A cut of more than three rows leaves
                // the last block row unseen, as when 8 rows become 2.
                const unsigned width = blocksX * bw - rng() % std::min(blocksX * bw, 6u);
                const unsigned height = blocksY * 4 - rng() % std::min(blocksY * 4, 7u);
                Bytes want(size_t(width) * height * 4, 0x5A);
                const moxtexture::RUVEVTarget t{want.data(), size_t(width) * 4, nullptr, width, height};
                // The portable kernel on one thread sets the expected bytes, so this test compares
                // the kernels with each other and not with the reference copy.
                ASSERT_TRUE(moxtexture::decodeRUVEVSurface(s, t, 1, RUVEVKernel::Portable));
                for (RUVEVKernel k : {RUVEVKernel::Best, RUVEVKernel::Rows})
                    for (unsigned threads : {1u, 3u})
                    {
                        Bytes got(want.size(), 0x5A);
                        // The pitch follows the trimmed width, so rows are packed without gaps and
                        // a write past the right edge would land in the next row.
                        const moxtexture::RUVEVTarget g{got.data(), size_t(width) * 4, nullptr, width, height};
                        ASSERT_TRUE(moxtexture::decodeRUVEVSurface(s, g, threads, k));
                        ASSERT_EQ(firstDifference(got, want, width), "")
                            << blocksX << " x " << blocksY << " blocks, " << width << " x " << height
                            << (twoBpp ? " 2" : " 4") << " bpp gen " << (second + 1) << " threads " << threads
                            << (k == RUVEVKernel::Rows ? " rows" : " best");
                    }
            }
}
