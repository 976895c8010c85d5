/*
 * Builds the inputs and result rows of the statistics phase, so that a test can call
 * SetupInitialGuesses for one block or for a whole image. The constructor works in order of
 * dependence: the search parameters give the block grid and window size, from which it sizes the
 * statistics and derives the weights and mask. run handles one block in one phase, and runAll
 * drives it over the grid with one shared scratch. Results gather in stats, which at reads through
 * the row pointers.
 */
#pragma once

#include "codecs/AMTCBlockStatistics.h"
#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCImage.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace codectest
{

/// An AMTC working image with the engine's per-search buffers and zeroed
/// RegionStats rows, for running the statistics phase block by block.
struct AmtcRegions
{
    SearchParams params{};
    std::unique_ptr<AMTCImage, void (*)(AMTCImage*)> image{nullptr, FreeImage};
    std::vector<RegionStats> stats;
    std::vector<RegionStats*> rows;
    std::vector<float> weights;
    std::vector<uint8_t> mask;

    /// pixel(x, y, rgba) fills the image.
    AmtcRegions(uint32_t bpp, uint8_t second, uint32_t width, uint32_t height,
                const std::function<void(uint32_t, uint32_t, uint8_t*)>& pixel, uint8_t option4bpp = 0,
                uint8_t engineOption = 4)
    {
        InitSearchParams(&params, bpp, width, height, engineOption, second, option4bpp);
        image.reset(NewImage(width, height));
        image->Width = width;
        image->Height = height;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixel(x, y, image->Rows[y] + 4 * x);
        stats.assign(size_t(params.BlocksWide) * params.BlocksHigh, RegionStats{});
        std::memset(stats.data(), 0, stats.size() * sizeof(RegionStats));
        // Entries from BlocksHigh on stay null, so at takes only rows inside the grid. The others
        // point into stats, which must not be resized after this.
        rows.assign(AMTC_MAX_BLOCK_ROWS, nullptr);
        for (uint32_t r = 0; r < params.BlocksHigh; ++r)
            rows[r] = &stats[size_t(r) * params.BlocksWide];
        // The engine's separable window weights.
        static const float v4[9] = {0, 8, 26, 58, 127, 58, 26, 8, 0};
        static const float v8[17] = {0, 3, 8, 15, 26, 39, 58, 85, 127, 85, 58, 39, 26, 15, 8, 3, 0};
        // Square blocks use the 9-tap table across as well as down; other shapes use the 17-tap
        // one across.
        const float* hTaps = params.BlockWidth == params.BlockHeight ? v4 : v8;
        float sv = 0, sh = 0;
        for (int i = 0; i < params.WindowHeight; ++i)
            sv += v4[i];
        for (int j = 0; j < params.WindowWidth; ++j)
            sh += hTaps[j];
        // Dividing by both sums makes the weights add up to about 1. With all nine v4 taps each
        // way, sv and sh are 311 and the centre weight is 127 * 127 / 96721, about 0.167.
        const float s = 1.0f / (sv * sh);
        for (int i = 0; i < params.WindowHeight; ++i)
            for (int j = 0; j < params.WindowWidth; ++j)
            {
                weights.push_back((v4[i] * s) * hTaps[j]);
                mask.push_back(WindowPixelIsOwn(&params, uint32_t(i), uint32_t(j)) ? 1 : 0);
            }
    }

    RegionStats& at(uint32_t r, uint32_t c) { return rows[r][c]; }

    void run(int phase, uint32_t r, uint32_t c, StatsScratch& scratch)
    {
        SetupInitialGuesses(phase, image.get(), &params, &scratch, r, c, mask.data(), weights.data(), weights.data(),
                            rows.data());
    }

    /// Phase 0 of every block, then phase 1 of every block, in raster order
    /// or its reverse.
    void runAll(bool reversed = false)
    {
        std::unique_ptr<StatsScratch> scratch(new StatsScratch);
        const uint32_t n = params.BlocksWide * params.BlocksHigh;
        for (int phase = 0; phase < 2; ++phase)
            for (uint32_t k = 0; k < n; ++k)
            {
                // With 3 x 2 blocks reversed, k = 0 gives b = 5, which is row 1, column 2.
                const uint32_t b = reversed ? n - 1 - k : k;
                run(phase, b / params.BlocksWide, b % params.BlocksWide, *scratch);
            }
    }
};

} // namespace codectest
