#pragma once

#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCRegionOptimisation.h"

#include <cstdint>

/// A block as a refinement found it: its modes, chosen mode and what its
/// neighbours showed it.
struct RefinementStart
{
    ModeReps Modes[AMTC_MODES_PER_REGION];
    uint32_t ChosenMode;
    uint64_t HoodVersions;
};

/// Refining a block is a function of the block, what its eight neighbours show
/// (chosen mode and first pair), its window, the pass parameters, the pass
/// threshold and, for palette variants, the pass parity. A block left as it was
/// by a refinement that read the same again would be left so again, with the
/// same change mark: this says whether that is so for block (row, column) in
/// pass (parameters P, threshold), and then sets *markChange to whether that
/// refinement set LastChangePass.
bool RefinementRepeats(const OptimiseJob* job, uint32_t row, uint32_t column, uint32_t pass, const PassParams* P,
                       int64_t threshold, bool* markChange);

/// Takes down the block and its neighbours' versions before a refinement.
void BeginRefinement(const OptimiseJob* job, uint32_t row, uint32_t column, RefinementStart* start);

/// After a refinement with stamp stamp in pass (parameters P): counts the
/// block's versions up by what changed and records the refinement, as one to
/// repeat when it left the block as it was.
void EndRefinement(const OptimiseJob* job, uint32_t row, uint32_t column, uint32_t pass, const PassParams* P,
                   uint32_t stamp, const RefinementStart& start, const RefinementTrace& trace);
