#pragma once

#include "codecs/AMTCEngineRecords.h"

#include <cstdint>

/// The 37 window pixels (a rounded disc of the 9 x 9 window) whose colours the
/// palette start gathers.
extern const uint8_t PalettePixels4bpp[81];

/// The block modes the optimiser tries for region, in order. allModes adds the
/// second generation's hard-transition and palette modes. Returns the count.
/// Another bit depth than 2 or 4 prints and aborts.
uint32_t ConstructListOfNeededModes(const SearchParams* params, const RegionStats* region, uint8_t allModes,
                                    int32_t list[AMTC_MODES_PER_REGION]);

/// Starts entry k of region's Modes for mode: standard (0, 4, 8), punch-through
/// (1, 5), own-pixel (2, 6, 12), palette (3, 7) or a copy (9 .. 11 of entry 0,
/// 13 .. 15 of entry k - 1). Another mode prints a message and keeps the
/// entry's colours as one unmeasured pair.
void SetUpRepStartForMode(const SearchParams* params, RegionStats* region, uint32_t k, int32_t mode,
                          const StatsScratch* scratch, const float* weightsA, uint32_t blockRow,
                          uint32_t blockColumn);

/// Gives every needed mode of the block at (blockRow, blockColumn) its
/// starting representative pairs, from the window in scratch, the block's
/// statistics and weights, then picks the block's first ChosenMode.
void SetUpStandardRepStarts(const SearchParams* params, RegionStats* region, const StatsScratch* scratch,
                            const float* weightsA, uint32_t blockRow, uint32_t blockColumn);
