/*
 * Runs one thread's share of the optimisation passes over a band of block rows. In each pass the
 * thread walks rows and columns in an interleaved order and keeps in step with adjacent bands
 * through shared counters. A block is skipped, merely dated or fully refined, depending on stamps
 * that record when it and its neighbours were last visited and changed. Between passes the band's
 * average error sets the threshold for the next one.
 */
#include "codecs/AMTCOptimisePhase.h"

#include "codecs/AMTCBlending.h"
#include "codecs/AMTCRefinementMemo.h"
#include "codecs/AMTCRegionOptimisation.h"
#include "codecs/AMTCUtilities.h"

#include <algorithm>
#include <cmath>
#include <new>

// Keeps the first and last index in place and exchanges the pairs between them: 0 to 7 are visited
// as 0, 2, 1, 4, 3, 6, 5, 7. With an odd end the last two stay in order, as in 0, 2, 1, 4, 3, 5,
// 6. first must be even, or first + 1 would map back onto it.
uint32_t InterleavedIndex(uint32_t u, uint32_t first, uint32_t end)
{
    if (u == first || u + 1 == end || (u + 2 == end && (end & 1u)))
        return u;
    return (u & 1u) ? u + 1 : u - 1;
}

// Stamps follow the visiting order of adjacent blocks, so comparing two tells which came later.
// Pass p uses 10p + 1 to 10p + 9; pass 2, row 3, column 4 of an 8 x 8 grid gives 20 + 1 + 3 + 0 =
// 24.
uint32_t OptimiseStamp(uint32_t pass, uint32_t row, uint32_t column, uint32_t endRow, uint32_t blocksWide)
{
    uint32_t rowClass = (row & 1u) ? 3 : 0;
    if (row + 1 == endRow && (endRow & 1u))
        rowClass = 6;
    uint32_t columnClass = (column & 1u) ? 1 : 0;
    if (column + 1 == blocksWide && (blocksWide & 1u))
        columnClass = 2;
    return 10 * pass + 1 + rowClass + columnClass;
}

bool BlockNeedsRefining(const OptimiseJob* job, uint32_t row, uint32_t column, uint8_t paramsChanged)
{
    if (paramsChanged)
        return true;
    uint32_t latest = 0;
    ForEachNeighbourBlock(job->Params, row, column, [&](uint32_t r, uint32_t c)
                          { latest = std::max(latest, job->RegRow[r][c].LastChangePass); });
    // A block last visited at 14 is due if a neighbour changed at 21, but not if the latest change
    // was at 11.
    return job->RegRow[row][column].LastOptimisedPass <= latest;
}

int64_t PassThreshold(int64_t errorSum, uint64_t blockCount, float factor)
{
    const double average = double(errorSum) / double(blockCount);
    // The average is rounded before scaling and the product is truncated: a sum of 1001 over 2
    // blocks gives 501, and a factor of 0.5 makes it 250. blockCount must not be 0.
    const int64_t rounded = int64_t(std::round(average));
    return int64_t(float(rounded) * factor);
}

namespace
{

struct Workspace
{
    // Zeroed so that the destructor can delete the buffers even when the constructor returned
    // early.
    OptimiseWorkspace ws{};
    RefinementStart start{};
    bool ready = false;

    explicit Workspace(uint32_t pixels)
    {
        if (!InitialisePackedFittingParams(pixels, false, 0, nullptr, &ws.Fit))
            return;
        ws.Blend = new (std::nothrow) BlendPixel[pixels];
        ws.Scratch = new (std::nothrow) StatsScratch;
        ready = ws.Blend && ws.Scratch;
    }
    ~Workspace()
    {
        ReleasePackedFittingParams(&ws.Fit);
        delete[] ws.Blend;
        delete ws.Scratch;
    }
};

// Sum of the chosen pair-0 errors of the band, kept from overflowing by
// pairs that were never measured.
int64_t BandErrorSum(const OptimiseJob* job, uint32_t firstRow, uint32_t endRow)
{
    int64_t sum = 0;
    for (uint32_t r = firstRow; r < endRow; ++r)
        for (uint32_t c = 0; c < job->Params->BlocksWide; ++c)
        {
            const ModeReps* chosen = ChosenModeReps(&job->RegRow[r][c]);
            // A block without a chosen mode counts as unmeasured.
            const int64_t e = chosen ? chosen->RepPairs[0].Error : AMTC_UNMEASURED_ERROR;
            sum = std::min<int64_t>(sum + std::min<int64_t>(e, AMTC_UNMEASURED_ERROR), AMTC_UNMEASURED_ERROR);
        }
    return sum;
}

} // namespace

void* RunAnOptimisePhaseThread(void* argument)
{
    ThreadBand* band = static_cast<ThreadBand*>(argument);
    const OptimiseJob* job = static_cast<const OptimiseJob*>(band->Job);
    const SearchParams* params = job->Params;
    const uint32_t pixels = uint32_t(params->WindowWidth) * params->WindowHeight;
    Workspace work(pixels);
    if (!work.ready)
    {
        fprintf_flush(stderr, "Err: Failed to allocate OptimiseRegion working space!!\n");
        // The thread carries on without refining: it must still advance its counters, or bands
        // waiting on them would never proceed.
        band->Failed = 1;
    }

    int64_t threshold = 0;
    for (uint32_t p = 0; p < job->NumPasses; ++p)
    {
        const PassParams* P = &job->Passes[p];
        for (uint32_t u = band->FirstRow; u < band->EndRow; ++u)
        {
            const uint32_t row = InterleavedIndex(u, band->FirstRow, band->EndRow);
            if (params->BlocksHigh > 1)
            {
                // A band's top row needs the previous pass of the row above, its bottom row the
                // current pass of the row below. Top rows thus go first, and the waits cannot form
                // a circle.
                if (row == band->FirstRow)
                    SWMSIWaitUntilIntIs(band->PrevBottom, int32_t(p));
                else if (row + 1 == band->EndRow)
                    SWMSIWaitUntilIntIs(band->NextTop, int32_t(p + 1));
            }
            if (work.ready)
                for (uint32_t v = 0; v < params->BlocksWide; ++v)
                {
                    const uint32_t column = InterleavedIndex(v, 0, params->BlocksWide);
                    if (!BlockNeedsRefining(job, row, column, P->ParamsChanged))
                        continue;
                    const uint32_t stamp = OptimiseStamp(p, row, column, band->EndRow, params->BlocksWide);
                    // A refinement that would read what the block's last one
                    // read, which left it unchanged, is only dated.
                    bool markChange = false;
                    RegionStats& region = job->RegRow[row][column];
                    if (!job->RefineRepeats && RefinementRepeats(job, row, column, p, P, threshold, &markChange))
                    {
                        // Without a new date the block would be picked again next pass; dating the
                        // change too makes its neighbours due.
                        region.LastOptimisedPass = stamp;
                        if (markChange)
                            region.LastChangePass = stamp;
                        continue;
                    }
                    GatherWindow(job->Image, params, row, column, work.ws.Scratch);
                    // The start record is taken before OptimiseRegion works on the block, and
                    // EndRefinement then receives it together with the trace.
                    BeginRefinement(job, row, column, &work.start);
                    RefinementTrace trace;
                    OptimiseRegion(job, row, column, stamp, p, P, threshold, &work.ws, &trace);
                    EndRefinement(job, row, column, p, P, stamp, work.start, trace);
                }
            // Published only once the whole row is finished, since other bands may read it from
            // then on.
            if (row == band->FirstRow)
                SWMSISetInt(band->OwnTop, int32_t(p + 1));
            else if (row + 1 == band->EndRow)
                SWMSISetInt(band->OwnBottom, int32_t(p + 1));
        }
        // Uses only this band's rows, which no other thread is refining.
        if (work.ready && p + 1 < job->NumPasses)
            threshold = PassThreshold(BandErrorSum(job, band->FirstRow, band->EndRow),
                                      uint64_t(params->BlocksWide) * (band->EndRow - band->FirstRow),
                                      P->OtherCandidateThresholdFactor);
    }
    return nullptr;
}
