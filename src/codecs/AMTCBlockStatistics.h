#pragma once

#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCImage.h"

#include <cstdint>

/// Fills the RegionStats of the block at (blockRow, blockColumn).
/// Phase 0: the window, punch-through and own-pixel statistics, from the
/// image alone. Phase 1 (once phase 0 of the block and its eight neighbours
/// is done): residual statistics against the neighbours' colours, the island
/// classification, the mode list with its starts and the first ChosenMode.
/// Phase 1 reads only the image and the neighbours' phase-0 results, so
/// blocks may be visited in any order. scratch is the calling thread's own.
void SetupInitialGuesses(int phase, const AMTCImage* image, const SearchParams* params, StatsScratch* scratch,
                         uint32_t blockRow, uint32_t blockColumn, const uint8_t* blockMask,
                         const float* weightsA, const float* weightsB, RegionStats* const* regionRows);
