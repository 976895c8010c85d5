#pragma once

#include "codecs/AMTCBlending.h"
#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCPackedFitting.h"

#include <cstdint>

/// One optimise thread's working space, allocated once per thread.
struct OptimiseWorkspace
{
    PackedFittingParams Fit; ///< for the window's pixels, no neighbourhood weights, own float errors
    BlendPixel* Blend;       ///< one record per window pixel
    StatsScratch* Scratch;   ///< the block's window, island ids and island order
};

/// What a refinement's course hung on besides the block, its neighbours, its
/// window and the pass parameters: every threshold T with ThresholdAbove < T
/// <= ThresholdAtMost takes the same course; ReadParity is set when palette
/// variants were ordered by the pass parity.
struct RefinementTrace
{
    int64_t ThresholdAbove;
    int64_t ThresholdAtMost;
    uint8_t ReadParity;
};

/// Refines the representative pairs of block (blockRow, blockColumn) in pass
/// pass (parameters passParams, threshold threshold) and chooses its mode.
/// The block's window must already be in workspace->Scratch. Writes only the
/// block's own RegionStats, and *trace when given.
void OptimiseRegion(const OptimiseJob* job, uint32_t blockRow, uint32_t blockColumn, uint32_t stamp, uint32_t pass,
                    const PassParams* passParams, int64_t threshold, OptimiseWorkspace* workspace,
                    RefinementTrace* trace = nullptr);

/// The start pairs of entry entryIndex (mode mode) of region: its kept pairs,
/// the single-colour matches of a single-coloured block (variants 0 .. 2 when
/// the whole neighbourhood is single-coloured, else 0) and pair 0 of every
/// other of the first numModes entries, the last two without repeats. Returns
/// the count (at most capacity).
uint32_t CollectStartPairs(const SearchParams* params, const RegionStats* region, uint32_t entryIndex,
                           uint32_t numModes, int32_t mode, bool allSingleColour, RepPair* starts, uint32_t capacity);

/// Limits a fitted colour step: a largest channel above 50 is scaled to 50,
/// then one between 2 and 4.1 is stretched to 4.1 and one above 32 shrunk to
/// 32 (reported through large). Returns the largest channel before stretching.
float NormaliseFitStep(float step[4], bool* large);

/// Variant a of a palette mode: the a-th pair of the block's palette colours in
/// one orientation, then in the other, the first chosen by parity (p XOR r XOR
/// c). Returns false when a names no pair. The pair is not snapped.
bool PaletteVariant(const RegionStats* region, uint32_t a, uint32_t parity, uint8_t colourA[4], uint8_t colourB[4]);

/// Index, among the first count entries of modes, of the smallest pair-0 error;
/// on equal errors the entry of chosenMode, otherwise the earlier one.
uint32_t ChooseRegionMode(const ModeReps* modes, uint32_t count, uint32_t chosenMode);
