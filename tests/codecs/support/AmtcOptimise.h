#pragma once

#include "AmtcRegions.h"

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
};

} // namespace codectest
