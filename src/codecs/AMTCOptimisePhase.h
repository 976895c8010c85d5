#pragma once

#include "codecs/AMTCEngineRecords.h"

#include <cstdint>

/// Body of one optimise thread (argument: its ThreadBand over an
/// OptimiseJob): every pass refines the band's blocks whose neighbourhood
/// changed, handing over with the bands above and below through the band's
/// monotonic integers. Returns null. When its working space cannot be
/// allocated the band refines nothing, still takes part in every pass's
/// hand-shake so that its neighbours go on, and sets the band's Failed.
void* RunAnOptimisePhaseThread(void* band);

/// Position u of first .. end - 1 in the interleaved visiting order: pairs of
/// rows (or columns) swapped, the first and last kept in place (and the
/// second-to-last when end is odd).
uint32_t InterleavedIndex(uint32_t u, uint32_t first, uint32_t end);

/// Stamp of the refinement of block (row, column) in pass: 10 pass + 1 plus
/// the row class (6 last row of a band with odd end, 3 odd, 0 even) and the
/// column class (2 last column of an odd width, 1 odd, 0 even).
uint32_t OptimiseStamp(uint32_t pass, uint32_t row, uint32_t column, uint32_t endRow, uint32_t blocksWide);

/// True when block (row, column) must be refined in a pass: its parameters
/// changed, or a neighbour changed at or after the block's last refinement.
bool BlockNeedsRefining(const OptimiseJob* job, uint32_t row, uint32_t column, uint8_t paramsChanged);

/// Threshold of the next pass: the band's summed chosen errors over its block
/// count, rounded half away from zero, scaled by factor and truncated.
int64_t PassThreshold(int64_t errorSum, uint64_t blockCount, float factor);
