/*
 * Lets a pass skip the refinement of a block whose inputs are those of an earlier refinement that
 * left it unchanged. BeginRefinement copies the block and sums its neighbours' versions; after the
 * work EndRefinement compares the block with that copy, counts its versions up and stores a record
 * in one of two slots chosen by parity. RefinementRepeats later holds the current versions, pass
 * parameters and threshold against both records. The calls must bracket the refinement in that
 * order, with the same RefinementStart.
 */
#include "codecs/AMTCRefinementMemo.h"

#include <cstring>

namespace
{

// VisibleVersion is counted up and not down, so one neighbour's change cannot cancel another's in
// the sum: equal sums mean that no neighbour changed what it shows.
uint64_t HoodVersions(const OptimiseJob* job, uint32_t row, uint32_t column)
{
    uint64_t sum = 0;
    ForEachNeighbourBlock(job->Params, row, column,
                          [&](uint32_t r, uint32_t c) { sum += job->RegRow[r][c].Memo.VisibleVersion; });
    return sum;
}

// Errors and HEVariation count too, so a pair that kept its colours but was measured differently
// is a change.
bool SamePair(const RepPair& a, const RepPair& b)
{
    return std::memcmp(a.ColourA, b.ColourA, 4) == 0 && std::memcmp(a.ColourB, b.ColourB, 4) == 0 &&
           a.Error == b.Error && a.OwnError == b.OwnError && a.HEVariation == b.HEVariation;
}

bool SameModes(const ModeReps* a, const ModeReps* b)
{
    // All pair slots are compared, also those past NumRepPairs. A difference in an unused slot
    // costs at most a repeated refinement.
    for (uint32_t k = 0; k < AMTC_MODES_PER_REGION; ++k)
    {
        if (a[k].Mode != b[k].Mode || a[k].NumRepPairs != b[k].NumRepPairs || a[k].StartStats != b[k].StartStats)
            return false;
        for (uint32_t q = 0; q < AMTC_PAIRS_PER_MODE; ++q)
            if (!SamePair(a[k].RepPairs[q], b[k].RepPairs[q]))
                return false;
    }
    return true;
}

// What the neighbours read of a block: its chosen mode and that mode's first pair.
bool SameFace(const ModeReps* modesA, uint32_t chosenA, const ModeReps* modesB, uint32_t chosenB)
{
    if (chosenA != chosenB)
        return false;
    const ModeReps* a = nullptr;
    const ModeReps* b = nullptr;
    for (uint32_t k = 0; k < AMTC_MODES_PER_REGION && !a; ++k)
        if (modesA[k].Mode == chosenA)
            a = &modesA[k];
    for (uint32_t k = 0; k < AMTC_MODES_PER_REGION && !b; ++k)
        if (modesB[k].Mode == chosenB)
            b = &modesB[k];
    // A block without an entry for its chosen mode shows no pair, so two such states are equal and
    // one such state differs from any other.
    if (!a || !b)
        return a == b;
    return std::memcmp(a->RepPairs[0].ColourA, b->RepPairs[0].ColourA, 4) == 0 &&
           std::memcmp(a->RepPairs[0].ColourB, b->RepPairs[0].ColourB, 4) == 0;
}

// Covers the pass fields that OptimiseRegion reads. The threshold is left to the caller, which
// checks it against a range.
bool SamePassParams(const RefinementRecord& r, const PassParams* P)
{
    return r.NumIterations == P->NumIterations && r.NumCandidates == P->NumCandidates &&
           r.NumVariants == P->NumVariants && r.HEVarsStepSize == P->HEVarsStepSize && r.EarlyPassA == P->EarlyPassA &&
           r.EarlyPassB == P->EarlyPassB && r.AllModes == P->AllModes && r.TryNeighbourSwaps == P->TryNeighbourSwaps;
}

} // namespace

bool RefinementRepeats(const OptimiseJob* job, uint32_t row, uint32_t column, uint32_t pass, const PassParams* P,
                       int64_t threshold, bool* markChange)
{
    const RefinementMemo& memo = job->RegRow[row][column].Memo;
    // Pass 3 at row 2, column 1 gives 3 ^ 2 ^ 1 = 0, and pass 4 gives 1, so a block alternates
    // between its two records from pass to pass.
    const uint32_t parity = (pass ^ row ^ column) & 1u;
    const uint64_t hood = HoodVersions(job, row, column);
    for (uint32_t n = 0; n < 2; ++n)
    {
        const RefinementRecord& r = memo.Records[parity ^ n];
        // The threshold range is open below and closed above. If the smallest error that did not
        // stop the search was 900, a threshold of 900 still takes the same course, while 901 would
        // have stopped there. The record of the other parity serves only when no palette variant
        // was ordered by parity.
        if (!r.Valid || r.StateVersion != memo.StateVersion || r.HoodVersions != hood || !SamePassParams(r, P) ||
            threshold <= r.ThresholdAbove || threshold > r.ThresholdAtMost || (r.ReadParity && r.Parity != parity))
            continue;
        *markChange = r.MarkedChange != 0;
        return true;
    }
    return false;
}

void BeginRefinement(const OptimiseJob* job, uint32_t row, uint32_t column, RefinementStart* start)
{
    const RegionStats& region = job->RegRow[row][column];
    std::memcpy(start->Modes, region.Modes, sizeof(start->Modes));
    start->ChosenMode = region.ChosenMode;
    start->HoodVersions = HoodVersions(job, row, column);
}

void EndRefinement(const OptimiseJob* job, uint32_t row, uint32_t column, uint32_t pass, const PassParams* P,
                   uint32_t stamp, const RefinementStart& start, const RefinementTrace& trace)
{
    RegionStats& region = job->RegRow[row][column];
    RefinementMemo& memo = region.Memo;
    const bool same = region.ChosenMode == start.ChosenMode && SameModes(region.Modes, start.Modes);
    // Must move before the record takes the version below, so that the record describes the block
    // as it was left.
    if (!same)
        ++memo.StateVersion;
    if (!SameFace(region.Modes, region.ChosenMode, start.Modes, start.ChosenMode))
        ++memo.VisibleVersion;
    const uint32_t parity = (pass ^ row ^ column) & 1u;
    RefinementRecord& r = memo.Records[parity];
    // A refinement that changed the block still overwrites the slot, as an invalid record, because
    // the result may move again when refined from its new state.
    r.Valid = same ? 1 : 0;
    r.ReadParity = trace.ReadParity;
    r.Parity = uint8_t(parity);
    // An unchanged block can still carry the mark, for example after a pass with one iteration, so
    // the mark is stored apart from Valid.
    r.MarkedChange = region.LastChangePass == stamp ? 1 : 0;
    r.StateVersion = memo.StateVersion;
    // The sum from before the refinement is kept: a neighbour that changed meanwhile then makes
    // the record miss.
    r.HoodVersions = start.HoodVersions;
    r.NumIterations = P->NumIterations;
    r.NumCandidates = P->NumCandidates;
    r.NumVariants = P->NumVariants;
    r.HEVarsStepSize = P->HEVarsStepSize;
    r.EarlyPassA = P->EarlyPassA;
    r.EarlyPassB = P->EarlyPassB;
    r.AllModes = P->AllModes;
    r.TryNeighbourSwaps = P->TryNeighbourSwaps;
    r.ThresholdAbove = trace.ThresholdAbove;
    r.ThresholdAtMost = trace.ThresholdAtMost;
}
