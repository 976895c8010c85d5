/*
 * Checks the threaded search that turns an image into AMTC blocks, from its pass parameters and
 * team size to whole runs with refused threads and failed allocations. Two pixel formulas make the
 * inputs repeatable. Image holds the picture the search reads next to a packed RGBA copy, Search
 * sizes a block buffer and fills it, and DecodedPsnr decodes the blocks and measures them against
 * that copy. Launches are counted in one global, so a test must reset it before the search it
 * measures.
 */
#include "support/AmtcRegions.h"
#include "support/ImageMetrics.h"

#include "codecs/AMTCDecompress.h"
#include "codecs/AMTCRepresentativeSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

using codectest::AmtcRegions;

namespace
{

// The casts keep the low 8 bits, so channels wrap: blue at (31, 39) is 200 - 93 - 351 = -244,
// stored as 12. Alpha is 0 where x + y is a multiple of 7, such as (3, 4), which mixes transparent
// pixels with opaque ones.
void Noisy(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(x * 13 + y * 7);
    px[1] = uint8_t((x * y * 5) ^ 0x5A);
    px[2] = uint8_t(200 - x * 3 - y * 9);
    px[3] = uint8_t((x + y) % 7 == 0 ? 0 : 255);
}

// Opaque everywhere. Red runs from 128 to 128 + 90 * 31 / 32 = 215 and then drops back; green
// reaches 256 at row 49 and wraps to 0, which the 64-row image below includes.
void Smooth(uint32_t x, uint32_t y, uint8_t* px)
{
    px[0] = uint8_t(128 + 90 * ((x * 7 + y * 3) % 32) / 32);
    px[1] = uint8_t(60 + 4 * y);
    px[2] = uint8_t(200 - 3 * x);
    px[3] = 255;
}

struct Image
{
    std::unique_ptr<AMTCImage, void (*)(AMTCImage*)> image{nullptr, FreeImage};
    std::vector<uint8_t> rgba;

    Image(uint32_t width, uint32_t height, void (*pixel)(uint32_t, uint32_t, uint8_t*))
    {
        image.reset(NewImage(width, height));
        rgba.resize(size_t(width) * height * 4);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                pixel(x, y, image->Rows[y] + 4 * x);
                std::memcpy(&rgba[(size_t(y) * width + x) * 4], image->Rows[y] + 4 * x, 4);
            }
    }
};

struct SearchRun
{
    int result;
    std::vector<uint8_t> blocks;
};

// The generation is passed again after the output pointer, where it selects the block order:
// first-generation runs are twiddled (0), second-generation runs are raster (1). Buffers are
// comparable byte for byte only if both runs used the same value.
SearchRun Search(const Image& img, uint32_t bpp, uint8_t second, uint8_t quality, uint32_t limit,
           const SearchHooks* hooks = nullptr)
{
    // A block takes 8 bytes and covers 8 x 4 pixels at 2 bpp or 4 x 4 at 4 bpp, so 64 x 32 at 2
    // bpp gives 8 * 8 = 64 blocks. The buffer starts zeroed, which lets a test notice a block that
    // was not written.
    const uint32_t blocks = (img.image->Width / (bpp == 2 ? 8 : 4)) * (img.image->Height / 4);
    SearchRun run{0, std::vector<uint8_t>(8 * size_t(blocks), 0)};
    run.result = SearchForImageRepresentatives(img.image.get(), 4, bpp, second, run.blocks.data(), second, quality,
                                               0, nullptr, limit, hooks);
    return run;
}

double DecodedPsnr(const Image& img, const SearchRun& run, uint32_t bpp, uint8_t second)
{
    const uint32_t w = img.image->Width, h = img.image->Height;
    std::vector<uint8_t> decoded(size_t(w) * h * 4);
    EXPECT_EQ(ruvev_decompress(run.blocks.data(), decoded.data(), w, h, second, bpp == 2 ? 1 : 0), 1);
    return codectest::psnrRGB(img.rgba.data(), decoded.data(), size_t(w) * h);
}

TEST(AmtcSearchParams, PassParametersOfQualityThree)
{
    // Rows: NumIterations, EarlyPassA, NumCandidates, NumVariants, factor,
    // ParamsChanged, AllModes, TryNeighbourSwaps, HEVarsStepSize, EarlyPassB.
    const PassParams second[8] = {
        {1, 1, 4, 8, 0.0f, 1, 0, 0, 4, 0},   {16, 1, 3, 13, 0.2f, 1, 0, 0, 4, 1},
        {16, 1, 3, 12, 0.2f, 0, 0, 0, 4, 1}, {16, 1, 3, 11, 0.2f, 0, 0, 0, 4, 1},
        {16, 0, 3, 10, 0.2f, 1, 1, 1, 4, 0}, {16, 0, 3, 9, 0.2f, 0, 1, 1, 4, 0},
        {16, 0, 3, 8, 0.2f, 0, 1, 1, 4, 0},  {16, 0, 3, 7, 0.2f, 0, 1, 0, 4, 0},
    };
    for (uint8_t generation = 0; generation < 2; ++generation)
    {
        PassParams passes[AMTC_MAX_PASSES];
        ASSERT_EQ(MakePassParams(3, generation, 4, 4, passes), 8u);
        for (uint32_t p = 0; p < 8; ++p)
        {
            // A copy, because generation 0 comes first and clears two fields that generation 1
            // still needs from the table.
            PassParams want = second[p];
            if (!generation)
            {
                // The first generation never tries all modes nor neighbour
                // swaps; the rest is the same.
                want.AllModes = want.TryNeighbourSwaps = 0;
            }
            const PassParams& got = passes[p];
            SCOPED_TRACE(testing::Message() << "generation " << int(generation) << " pass " << p);
            EXPECT_EQ(got.NumIterations, want.NumIterations);
            EXPECT_EQ(got.EarlyPassA, want.EarlyPassA);
            EXPECT_EQ(got.NumCandidates, want.NumCandidates);
            EXPECT_EQ(got.NumVariants, want.NumVariants);
            EXPECT_EQ(got.OtherCandidateThresholdFactor, want.OtherCandidateThresholdFactor);
            EXPECT_EQ(got.ParamsChanged, want.ParamsChanged);
            EXPECT_EQ(got.AllModes, want.AllModes);
            EXPECT_EQ(got.TryNeighbourSwaps, want.TryNeighbourSwaps);
            EXPECT_EQ(got.HEVarsStepSize, want.HEVarsStepSize);
            EXPECT_EQ(got.EarlyPassB, want.EarlyPassB);
        }
    }
    // One block row or column: no neighbour swaps.
    PassParams passes[AMTC_MAX_PASSES];
    // Pass 4 is the one to look at: the table above has its neighbour swaps on for a 4 x 4 grid,
    // so a 0 here comes from the 8 x 1 grid.
    MakePassParams(3, 1, 8, 1, passes);
    EXPECT_EQ(passes[4].TryNeighbourSwaps, 0);
}

TEST(AmtcSearchParams, QualityAboveSixIsSix)
{
    for (uint8_t generation = 0; generation < 2; ++generation)
    {
        PassParams six[AMTC_MAX_PASSES], nine[AMTC_MAX_PASSES];
        const uint32_t n = MakePassParams(6, generation, 4, 4, six);
        ASSERT_EQ(n, 128u);
        ASSERT_EQ(MakePassParams(9, generation, 4, 4, nine), n);
        for (uint32_t p = 0; p < n; ++p)
        {
            EXPECT_EQ(six[p].NumIterations, nine[p].NumIterations);
            EXPECT_EQ(six[p].NumCandidates, nine[p].NumCandidates);
            EXPECT_EQ(six[p].NumVariants, nine[p].NumVariants);
            EXPECT_EQ(six[p].OtherCandidateThresholdFactor, nine[p].OtherCandidateThresholdFactor);
            EXPECT_EQ(six[p].HEVarsStepSize, nine[p].HEVarsStepSize);
            EXPECT_EQ(six[p].ParamsChanged, nine[p].ParamsChanged);
        }
    }
    EXPECT_EQ(MapQuality2NumPasses(1, 0), 4u);
    EXPECT_EQ(MapQuality2NumPasses(1, 1), 5u);

    Image img(16, 16, Smooth);
    EXPECT_EQ(Search(img, 4, 1, 9, 1).blocks, Search(img, 4, 1, 6, 1).blocks);
}

// The expected sizes follow the smallest of half the rows (rounded down), the cores, the limit and
// 128, but at least 1; a limit of 0 means no limit. So 9 rows on 16 cores give 4, 3 rows give 1
// even with a limit of 8, and 0 cores still give 1.
TEST(AmtcSearchParams, TeamSizes)
{
    const struct
    {
        uint32_t rows, cores, limit, threads;
    } cases[] = {{1000, 16, 0, 16}, {1000, 16, 4, 4}, {1000, 16, 1, 1}, {3, 16, 0, 1}, {3, 16, 8, 1},
                 {9, 16, 0, 4},     {1000, 300, 0, 128}, {1000, 0, 0, 1}, {8, 16, 2, 2}};
    for (const auto& t : cases)
        EXPECT_EQ(SearchTeamSize(t.rows, t.cores, t.limit), t.threads)
            << t.rows << " rows, " << t.cores << " cores, limit " << t.limit;
}

// The statistics a band team leaves behind.
std::vector<uint8_t> StatsSnapshot(const AmtcRegions& regions)
{
    std::vector<uint8_t> bytes;
    // Fields are appended one by one rather than as whole structs, so padding bytes cannot make
    // equal records look different.
    const auto put = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    for (const RegionStats& r : regions.stats)
    {
        for (const StatsSet* s : {&r.WindowStats, &r.PunchThroughStats, &r.BlockStats, &r.ResidualStats,
                                  &r.OpaqueResidualStats})
        {
            put(&s->Box, sizeof(s->Box));
            put(s->Colour, 4);
            put(&s->SingleColour, 1);
        }
        put(&r.HasTransparency, 1);
        put(&r.IsGraphics, 1);
        put(&r.IsSingleColour, 1);
        put(&r.ChosenMode, sizeof(r.ChosenMode));
        for (const ModeReps& m : r.Modes)
        {
            put(&m.Mode, 1);
            put(&m.NumRepPairs, 1);
            // Entries past NumRepPairs are left out, since they are not part of the result and may
            // differ between runs.
            for (uint32_t q = 0; q < m.NumRepPairs; ++q)
            {
                put(m.RepPairs[q].ColourA, 4);
                put(m.RepPairs[q].ColourB, 4);
            }
        }
    }
    return bytes;
}

// Every band split of the statistics team gives each block the records of
// the plain block-by-block run.
TEST(AmtcSearchThreads, StatisticsDoNotDependOnTheBands)
{
    AmtcRegions reference(4, 1, 32, 40, Noisy);
    reference.runAll();
    const std::vector<uint8_t> want = StatsSnapshot(reference);

    for (const std::vector<uint32_t>& bounds :
         std::vector<std::vector<uint32_t>>{{0, 10}, {0, 5, 10}, {0, 3, 6, 10}, {0, 2, 4, 6, 8, 10}})
    {
        AmtcRegions regions(4, 1, 32, 40, Noisy);
        StatsSetJob job{regions.image.get(), &regions.params, regions.rows.data(), regions.mask.data(),
                        regions.weights.data(), regions.weights.data(), nullptr, 0};
        const size_t n = bounds.size() - 1;
        std::unique_ptr<SWMSI[]> ints(new SWMSI[2 * n]);
        for (size_t k = 0; k < 2 * n; ++k)
            SWMSIInit(&ints[k], 0);
        std::vector<ThreadBand> bands(n);
        // Each band owns two integers, 2k and 2k + 1, and also gets the second one of the band
        // before it and the first one of the band after it, in a ring. With 3 bands, band 0 owns 0
        // and 1 and is linked to 5 and 2. A single band is linked to its own pair.
        for (size_t k = 0; k < n; ++k)
            bands[k] = ThreadBand{&job, bounds[k], bounds[k + 1], &ints[2 * k], &ints[2 * k + 1],
                                  &ints[2 * ((k + n - 1) % n) + 1], &ints[2 * ((k + 1) % n)], 0};
        std::vector<AMTCThreadHandle> handles(n);
        // The last band runs on the calling thread, so n bands need n - 1 launches, and one band
        // needs none. The join must come before the snapshot, which reads what the bands write,
        // and before bands and ints are destroyed.
        for (size_t k = 0; k + 1 < n; ++k)
            ASSERT_EQ(LaunchThread(RunAGenerateStatsSetThread, &bands[k], &handles[k]), 1);
        RunAGenerateStatsSetThread(&bands[n - 1]);
        WaitForThreads(handles.data(), int(n - 1));
        EXPECT_EQ(StatsSnapshot(regions), want) << n << " bands";
    }
}

TEST(AmtcSearchThreads, SameBytesOnEveryRunOfALimit)
{
    Image img(32, 32, Noisy);
    // Runs are compared within one limit, not between limits: a different number of bands is
    // allowed to give different bytes. Limit 0 leaves the team size to the machine's cores and the
    // number of block rows.
    for (uint32_t limit : {1u, 2u, 0u})
    {
        const SearchRun a = Search(img, 4, 1, 1, limit);
        const SearchRun b = Search(img, 4, 1, 1, limit);
        ASSERT_EQ(a.result, 1);
        EXPECT_EQ(a.blocks, b.blocks) << "limit " << limit;
    }
    Image wide(64, 32, Noisy);
    const SearchRun a = Search(wide, 2, 0, 1, 0);
    EXPECT_EQ(a.blocks, Search(wide, 2, 0, 1, 0).blocks);
}

std::atomic<uint32_t> g_launches{0};

// Starts the first thread of each team and refuses the second.
int RefuseSecondThread(void* (*routine)(void*), void* argument, AMTCThreadHandle* handle)
{
    // Returning 0 reports a failed launch. Odd calls start a thread and even calls are refused,
    // which matches "first" and "second" only if the count was even when the team began.
    if (++g_launches % 2 == 0)
        return 0;
    return LaunchThread(routine, argument, handle);
}

TEST(AmtcSearchThreads, AThreadThatCannotStartLeavesOneMergedBand)
{
    Image img(32, 64, Smooth); // 16 block rows, teams of 4
    // With limit 0, the 4 in the hooks fixes the team size whatever the machine has. The third
    // field is the number of the allocation to fail, and 0 fails none. A team of 4 would need
    // three launches; the refusal at the second ends the attempts.
    const SearchHooks normal{LaunchThread, 4, 0, 0};
    const SearchHooks refusing{RefuseSecondThread, 4, 0, 0};
    g_launches = 0;
    const SearchRun merged = Search(img, 4, 0, 1, 0, &refusing);
    EXPECT_EQ(g_launches.load(), 4u); // two per team: one started, one refused
    ASSERT_EQ(merged.result, 1);
    const SearchRun full = Search(img, 4, 0, 1, 0, &normal);
    // Every block is written and as good as with the whole team.
    EXPECT_NEAR(DecodedPsnr(img, merged, 4, 0), DecodedPsnr(img, full, 4, 0), 0.5);
    EXPECT_GT(DecodedPsnr(img, merged, 4, 0), 25.0);
    // Opaque first-generation blocks carry bit 31 of the colour word: none is
    // left as cleared.
    for (size_t b = 0; b < merged.blocks.size() / 8; ++b)
        EXPECT_TRUE(merged.blocks[8 * b + 7] & 0x80) << "block " << b;
}

TEST(AmtcSearchThreads, ThreeBlockRowsRunAsOneBand)
{
    Image img(16, 12, Smooth);
    const SearchHooks counting{RefuseSecondThread, 16, 0, 0};
    g_launches = 0;
    const SearchRun run = Search(img, 4, 1, 1, 0, &counting);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(g_launches.load(), 0u);
    EXPECT_EQ(run.blocks, Search(img, 4, 1, 1, 1).blocks);
}

// Twiddled numbers exist only for power-of-two grids; any other grid is
// written in raster order and stays inside its output.
TEST(AmtcSearchThreads, TwiddledOrderOfAnotherGridIsRaster)
{
    Image img(12, 8, Smooth);
    // 12 x 8 pixels at 4 bpp make a 3 x 2 grid, 6 blocks or 48 bytes. The 64 bytes of 0xAB behind
    // them show any write past the end.
    std::vector<uint8_t> twiddled(8 * 6 + 64, 0xAB), raster(8 * 6, 0);
    ASSERT_EQ(SearchForImageRepresentatives(img.image.get(), 4, 4, 0, twiddled.data(), 0, 0, 0, nullptr, 1), 1);
    ASSERT_EQ(SearchForImageRepresentatives(img.image.get(), 4, 4, 0, raster.data(), 1, 0, 0, nullptr, 1), 1);
    EXPECT_EQ(std::vector<uint8_t>(twiddled.begin(), twiddled.begin() + 48), raster);
    EXPECT_EQ(std::vector<uint8_t>(twiddled.begin() + 48, twiddled.end()), std::vector<uint8_t>(64, 0xAB));
}

TEST(AmtcSearchThreads, AnImageBelowOneBlockWritesNothing)
{
    for (uint32_t bpp : {2u, 4u})
    {
        // Each size is short of a block in both directions: 6 of 8 or 3 of 4 pixels wide, and 3 of
        // 4 high.
        Image img(bpp == 2 ? 6 : 3, 3, Smooth);
        std::vector<uint8_t> out(64, 0xAB);
        EXPECT_EQ(SearchForImageRepresentatives(img.image.get(), 4, bpp, 1, out.data(), 1, 3, 0, nullptr, 0), 1);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAB));
    }
}

// Each of the search's allocations failing in turn, on one thread and on a
// team (whose statistics threads count theirs too): the search reports the
// failure and returns; it neither hangs on a band that gave up nor leaks.
TEST(AmtcSearchThreads, EveryFailedAllocationFailsTheSearch)
{
    Image img(16, 16, Noisy);
    for (uint32_t limit : {1u, 2u})
    {
        uint32_t k = 1;
        // k numbers the allocation that fails. The loop ends at the first k that lets the search
        // succeed, which is one more than the allocations it makes: with 9 of them, 1 to 9 fail
        // and 10 succeeds. The checks below thus need at least 6 failures, and a success before
        // 64.
        for (; k < 64; ++k)
        {
            const SearchHooks hooks{LaunchThread, 2, k, 0};
            const SearchRun run = Search(img, 4, 1, 0, limit, &hooks);
            if (run.result == 1)
                break;
        }
        EXPECT_GT(k, 6u) << "limit " << limit;
        EXPECT_LT(k, 64u) << "limit " << limit;
    }
}

} // namespace
