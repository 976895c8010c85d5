#pragma once

#include "AmtcRegions.h"

#include "codecs/AMTCOptimisePhase.h"
#include "codecs/AMTCRegionOptimisation.h"
#include "codecs/AMTCThreadSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace codectest
{

/// Pass parameters as the search makes them at quality 1 (pass 0 first).
inline std::vector<PassParams> QualityOnePasses(uint32_t count)
{
    std::vector<PassParams> passes(count);
    passes[0] = PassParams{1, 1, 4, 8, 0.0f, 1, 0, 0, 4, 0};
    for (uint32_t p = 1; p < count; ++p)
    {
        passes[p] = passes[p - 1];
        passes[p].NumIterations = 8;
        passes[p].NumCandidates = 1;
        passes[p].NumVariants = p == 1 ? 7 : 5;
        passes[p].OtherCandidateThresholdFactor = 0.4f;
        passes[p].EarlyPassA = passes[p].EarlyPassB = p < count / 2 ? 1 : 0;
        passes[p].ParamsChanged = p == 1 ? 1 : 0;
    }
    return passes;
}

/// Statistics of every block of regions, then an optimise job over them.
struct OptimiseSetup
{
    AmtcRegions& regions;
    std::vector<PassParams> passes;
    OptimiseJob job{};

    OptimiseSetup(AmtcRegions& r, uint32_t numPasses) : regions(r), passes(QualityOnePasses(numPasses))
    {
        regions.runAll();
        job.Image = regions.image.get();
        job.Params = &regions.params;
        job.RegRow = regions.rows.data();
        job.NumPasses = numPasses;
        job.Passes = passes.data();
        job.NumThreads = 1;
    }

    /// Runs the phase over bands of the given row boundaries (first 0, last
    /// BlocksHigh), the last band on the calling thread, as the search does.
    void run(const std::vector<uint32_t>& bounds)
    {
        const size_t n = bounds.size() - 1;
        job.NumThreads = uint32_t(n);
        std::unique_ptr<SWMSI[]> ints(new SWMSI[2 * n]);
        for (size_t k = 0; k < 2 * n; ++k)
            SWMSIInit(&ints[k], 0);
        std::vector<ThreadBand> bands(n);
        for (size_t k = 0; k < n; ++k)
        {
            bands[k] = ThreadBand{&job, bounds[k], bounds[k + 1], &ints[2 * k], &ints[2 * k + 1],
                                  &ints[2 * ((k + n - 1) % n) + 1], &ints[2 * ((k + 1) % n)], 0};
        }
        std::vector<AMTCThreadHandle> handles(n);
        for (size_t k = 0; k + 1 < n; ++k)
            ASSERT_EQ(LaunchThread(RunAnOptimisePhaseThread, &bands[k], &handles[k]), 1);
        RunAnOptimisePhaseThread(&bands[n - 1]);
        WaitForThreads(handles.data(), int(n - 1));
        for (const ThreadBand& b : bands)
            EXPECT_EQ(b.Failed, 0);
        lastTops.clear();
        for (size_t k = 0; k < 2 * n; ++k)
            lastTops.push_back(ints[k].Value.load());
    }

    std::vector<int32_t> lastTops; ///< the integers' values after run, OwnTop then OwnBottom per band
};

} // namespace codectest
