/*
 * Refines the colour pairs of one block against its fixed neighbours and picks the mode with the
 * smallest error. OptimiseRegion gathers the neighbours' chosen pairs, then walks through modes,
 * trials and start pairs, handing each start to RefineStart, which alternates between measuring
 * the window and taking a least-squares step. RegionContext carries what they share, above all the
 * packed neighbourhood colours whose middle two are overwritten for each measurement. MakeVariants
 * lengthens the start list once the collected starts are used up. The sorted results then replace
 * the mode's stored pairs, and the modes compete on their first pair.
 */
#include "codecs/AMTCRegionOptimisation.h"

#include "codecs/AMTCCandidateEvaluation.h"
#include "codecs/AMTCColourGeometry.h"
#include "codecs/AMTCGraphicsAnalysis.h"
#include "codecs/AMTCModeStarts.h"
#include "codecs/AMTCSingleColour.h"
#include "codecs/AMTCUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

constexpr uint32_t kMaxStarts = 32;
constexpr uint32_t kMaxTrials = 8;
// One result per start and trial: 32 * 8 = 256 slots hold a mode's whole search.
constexpr uint32_t kMaxResults = kMaxStarts * kMaxTrials;
constexpr uint32_t kMaxTried = 100;
constexpr uint32_t kNumAlternatives = 13;

// Row a holds the two mixing weights of variant a in MakeVariants. The order matters, since a pass
// with four variants uses the first four rows and no others.
const float AlternativeWeightSet[kNumAlternatives][2] = {
    {0.25f, 0.75f}, {0.25f, 1.0f},  {0.0f, 0.75f},  {-0.25f, 1.25f}, {-0.5f, 1.0f},    {0.0f, 1.5f},   {0.0f, 0.125f},
    {0.875f, 1.0f}, {1.0f, 0.0f},   {0.0f, 0.625f}, {0.375f, 1.0f},  {0.375f, 0.625f}, {0.75f, 0.25f},
};

struct Pair
{
    uint8_t A[4];
    uint8_t B[4];
};

// Orientation counts: (A, B) and (B, A) are different pairs here and in every list that relies on
// this test.
bool SamePair(const uint8_t* a1, const uint8_t* b1, const uint8_t* a2, const uint8_t* b2)
{
    return std::memcmp(a1, a2, 4) == 0 && std::memcmp(b1, b2, 4) == 0;
}

struct TriedPairs
{
    Pair pairs[kMaxTried];
    uint32_t count = 0;
    bool contains(const uint8_t* a, const uint8_t* b) const
    {
        for (uint32_t k = 0; k < count; ++k)
            if (SamePair(pairs[k].A, pairs[k].B, a, b))
                return true;
        return false;
    }
    void add(const uint8_t* a, const uint8_t* b)
    {
        // A full set drops further pairs without notice. They may then be measured again, but the
        // iteration limit still ends each search.
        if (count >= kMaxTried)
            return;
        std::memcpy(pairs[count].A, a, 4);
        std::memcpy(pairs[count].B, b, 4);
        ++count;
    }
};

bool ListHolds(const RepPair* list, uint32_t count, const uint8_t* a, const uint8_t* b)
{
    for (uint32_t k = 0; k < count; ++k)
        if (SamePair(list[k].ColourA, list[k].ColourB, a, b))
            return true;
    return false;
}

void AppendStart(RepPair* starts, uint32_t* count, const uint8_t* a, const uint8_t* b)
{
    if (*count >= kMaxStarts)
        return;
    RepPair& s = starts[(*count)++];
    // Clears HEVariation and the other fields before the errors are set to unmeasured, so that a
    // start holds no leftovers of an earlier list.
    std::memset(&s, 0, sizeof(s));
    std::memcpy(s.ColourA, a, 4);
    std::memcpy(s.ColourB, b, 4);
    s.Error = s.OwnError = AMTC_UNMEASURED_ERROR;
}

float LargestChannel(const float v[4])
{
    float m = 0.0f;
    for (int ch = 0; ch < 4; ++ch)
        m = std::max(m, std::fabs(v[ch]));
    return m;
}

// Everything one block's refinement shares between its modes and trials.
struct RegionContext
{
    const SearchParams* params;
    const PassParams* pass;
    OptimiseWorkspace* ws;
    RegionStats* region;
    // The 3 x 3 neighbourhood row by row; index 4 is the block itself.
    const RegionStats* hood[9];
    // Colours 2 * i and 2 * i + 1 are the chosen pair of hood[i], so the block's own pair sits at
    // 8 and 9.
    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
    // A measured total at or above this ends the refinement of a start.
    int64_t limit;
    bool islands;
};

// Alternates a full evaluation of the neighbourhood with a least-squares step
// on the central pair; returns the best pair met.
RepPair RefineStart(RegionContext& ctx, const ModeReps& entry, const uint8_t* a0, const uint8_t* b0,
                    uint32_t iterations, uint32_t trial, TriedPairs& tried)
{
    const SearchParams* params = ctx.params;
    const PassParams* P = ctx.pass;
    const uint32_t pixels = uint32_t(params->WindowWidth) * params->WindowHeight;
    const uint8_t* window = &ctx.ws->Scratch->WindowPixels[0][0];
    WindowErrors errors{};
    RepPair best{};
    best.Error = best.OwnError = AMTC_UNMEASURED_ERROR;
    // The trial number stays with the result, so that OptimiseRegion can tell afterwards whether
    // the winner came from a trial other than 0.
    best.HEVariation = trial;
    uint8_t a[4], b[4];
    std::memcpy(a, a0, 4);
    std::memcpy(b, b0, 4);
    std::memcpy(best.ColourA, a, 4);
    std::memcpy(best.ColourB, b, 4);

    for (uint32_t i = 0;;)
    {
        // The start itself was checked and entered by OptimiseRegion. From the first step on, a
        // pair already met by this or another start of the trial ends the search, as it would lead
        // along the same path again.
        if (i > 0)
        {
            if (tried.contains(a, b))
                break;
            tried.add(a, b);
        }
        const uint32_t candidateA = PackRGBA8(a), candidateB = PackRGBA8(b);
        ctx.pairs[8] = candidateA, ctx.pairs[9] = candidateB;
        // A one-block-wide or -high image shows the block itself beside it.
        if (params->BlocksWide == 1)
            ctx.pairs[6] = ctx.pairs[10] = candidateA, ctx.pairs[7] = ctx.pairs[11] = candidateB;
        // The corner slots keep their colours when just one dimension is 1, because the wrapped
        // corners are then real neighbours. In a 1 x 1 grid all nine places are the block itself,
        // hence the loop below.
        if (params->BlocksHigh == 1)
            ctx.pairs[2] = ctx.pairs[14] = candidateA, ctx.pairs[3] = ctx.pairs[15] = candidateB;
        if (params->BlocksWide == 1 && params->BlocksHigh == 1)
            for (uint32_t n = 0; n < 9; ++n)
                ctx.pairs[2 * n] = candidateA, ctx.pairs[2 * n + 1] = candidateB;

        if (params->BitsPerPixel == 4 && ctx.islands)
            EvalIslandCandsAndGetErrors4BPP(ctx.ws->Blend, window, ctx.pairs, &ctx.ws->Fit, i == 0,
                                            ctx.ws->Scratch->IslandIds, ctx.ws->Scratch->IslandOrder, &errors);
        else if (params->BitsPerPixel == 4)
            EvalAllCandsAndGetErrors4BPP(ctx.ws->Blend, window, ctx.pairs, &ctx.ws->Fit, i == 0 ? 1 : 0, &errors);
        else
            EvalAllCandsAndGetErrors2BPP(ctx.ws->Blend, window, ctx.pairs, &ctx.ws->Fit, &errors);

        const int64_t total = errors.BorderError + errors.WindowError;
        // On equal totals the pair with the larger own error is kept; with that equal too, the one
        // met first stays.
        if (total < best.Error || (total == best.Error && errors.OwnError > best.OwnError))
        {
            best.Error = total;
            best.OwnError = errors.OwnError;
            std::memcpy(best.ColourA, a, 4);
            std::memcpy(best.ColourB, b, 4);
        }
        // Leaves before the fit when its result could no longer be measured. With iterations equal
        // to 1 the start is measured once and no step is taken.
        if (total >= ctx.limit || total == 0 || i + 1 >= iterations)
            break;

        float deltas[8];
        // The fit works on the same ws->Fit that the evaluation was given, so it must follow the
        // evaluation of the current pair. The first four deltas belong to colour A, the last four
        // to B.
        const uint8_t code = FitOnlyCentralRepPairsToWeights(int(pixels), &ctx.ws->Fit, deltas);
        if (code > AMTC_FIT_INSEPARABLE)
            break; // a broken record gives no step
        float* dA = deltas;
        float* dB = deltas + 4;
        bool largeA = false, largeB = false;
        const float mA = NormaliseFitStep(dA, &largeA);
        const float mB = NormaliseFitStep(dB, &largeB);
        // Both steps are below one colour level in every channel, so the pair counts as settled.
        // The lengths compared are those before NormaliseFitStep stretches them.
        if (code == AMTC_FIT_BOTH && mA < 1.0f && mB < 1.0f)
            break;

        float nA[4], nB[4];
        if (code == AMTC_FIT_BOTH || code == AMTC_FIT_INSEPARABLE)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                nA[ch] = float(a[ch]) + dA[ch];
                nB[ch] = float(b[ch]) + dB[ch];
            }
            if (code == AMTC_FIT_INSEPARABLE)
            {
                float diff[4];
                for (int ch = 0; ch < 4; ++ch)
                    diff[ch] = nA[ch] - nB[ch];
                // When the two colours could not be fitted apart, a wide gap is drawn in to a
                // quarter around the same middle. With 100 and 20 in a channel, A becomes 0.375 *
                // 20 + 0.625 * 100 = 70 and B becomes 50. Both old values are copied first because
                // each new one needs both.
                if (LargestChannel(diff) > 16.0f)
                    for (int ch = 0; ch < 4; ++ch)
                    {
                        const float oa = nA[ch], ob = nB[ch];
                        nA[ch] = 0.375f * ob + 0.625f * oa;
                        nB[ch] = 0.625f * ob + 0.375f * oa;
                    }
            }
        }
        else if (code == AMTC_FIT_ONLY_A)
            AdjustUnderusedCandidates(PackRGBA8(a), PackRGBA8(b), dA, nA, nB);
        else
            AdjustUnderusedCandidates(PackRGBA8(b), PackRGBA8(a), dB, nB, nA);

        // A step cut down to 32 earns just one more measurement. With 8 iterations i becomes 6,
        // then 7 below, and the test after the next evaluation ends the loop. Since i is at most
        // iterations - 2 here, this cannot set the count back.
        if (largeA || largeB)
            i = iterations >= 2 ? iterations - 2 : 0;
        // Early passes hold the fitted colours inside the box of the mode's start statistics; an
        // entry without such statistics moves freely.
        if (P->EarlyPassA && entry.StartStats)
        {
            ClampToOrientedBBox(&entry.StartStats->Box, nA);
            ClampToOrientedBBox(&entry.StartStats->Box, nB);
        }
        uint8_t snappedA[4], snappedB[4];
        MapToRepresentableColours(params->SecondGeneration, nA, nB, snappedA, snappedB);
        // The step was too small to reach another storable pair, so a further round would measure
        // the same colours.
        if (SamePair(snappedA, snappedB, a, b))
            break;
        std::memcpy(a, snappedA, 4);
        std::memcpy(b, snappedB, 4);
        ++i;
        if (i >= iterations)
            break;
    }
    return best;
}

// Appends the variants of the best result so far to the start list.
void MakeVariants(RegionContext& ctx, const ModeReps& entry, int32_t mode, uint32_t parity, RepPair* starts,
                  uint32_t* numStarts, const RepPair* results, uint32_t numResults, RefinementTrace* trace)
{
    if (numResults == 0)
        return;
    // The mask ignores bit 2, so modes 3 and 7 both take the palette path. Parity decides the
    // order of the variants only from two palette colours on; a single colour gives the same pair
    // either way round.
    if (trace && (uint32_t(mode) & 0xBu) == 3u && ctx.pass->NumVariants > 0 && ctx.region->NumPaletteEntries >= 2)
        trace->ReadParity = 1;
    uint32_t baseIndex = 0;
    // The strict comparison keeps the earliest of equally good results as the base.
    for (uint32_t k = 1; k < numResults; ++k)
        if (results[k].Error < results[baseIndex].Error)
            baseIndex = k;
    const RepPair& base = results[baseIndex];
    const uint32_t count = ctx.pass->NumVariants;
    for (uint32_t a = 0; a < count; ++a)
    {
        uint8_t va[4], vb[4];
        if ((uint32_t(mode) & 0xBu) == 3u)
        {
            uint8_t pa[4], pb[4];
            if (!PaletteVariant(ctx.region, a, parity, pa, pb))
                continue;
            MapToRepresentableColoursInt(1, pa, pb, va, vb);
        }
        else
        {
            if (a >= kNumAlternatives)
                break;
            float fa[4], fb[4];
            MixPixelF(fa, base.ColourA, base.ColourB, AlternativeWeightSet[a][0]);
            MixPixelF(fb, base.ColourA, base.ColourB, AlternativeWeightSet[a][1]);
            if (ctx.pass->EarlyPassA && entry.StartStats)
            {
                ClampToOrientedBBox(&entry.StartStats->Box, fa);
                ClampToOrientedBBox(&entry.StartStats->Box, fb);
            }
            MapToRepresentableColours(ctx.params->SecondGeneration, fa, fb, va, vb);
            if (SamePair(va, vb, base.ColourA, base.ColourB))
                continue;
        }
        // A variant that was already a start or a result would only be measured twice. The base
        // pair is among the results, so a variant that snaps back to it drops out as well.
        if (ListHolds(starts, *numStarts, va, vb) || ListHolds(results, numResults, va, vb))
            continue;
        AppendStart(starts, numStarts, va, vb);
    }
}

} // namespace

// One factor scales all four channels, so the direction of the step is kept. A step (100, 20, 0,
// 0) becomes (50, 10, 0, 0) and then (32, 6.4, 0, 0), with 50 returned and large set. A step (3,
// 1.5, 0, 0) becomes (4.1, 2.05, 0, 0), with 3 returned. A zero step meets no division.
float NormaliseFitStep(float step[4], bool* large)
{
    float m = LargestChannel(step);
    if (m > 50.0f)
    {
        const float s = 50.0f / m;
        for (int ch = 0; ch < 4; ++ch)
            step[ch] *= s;
        m = LargestChannel(step);
    }
    const float before = m;
    *large = false;
    if (m > 2.0f && m < 4.1f)
    {
        const float s = 4.1f / m;
        for (int ch = 0; ch < 4; ++ch)
            step[ch] *= s;
    }
    else if (m > 32.0f)
    {
        const float s = 32.0f / m;
        for (int ch = 0; ch < 4; ++ch)
            step[ch] *= s;
        *large = true;
    }
    return before;
}

bool PaletteVariant(const RegionStats* region, uint32_t a, uint32_t parity, uint8_t colourA[4], uint8_t colourB[4])
{
    const uint32_t np = std::min(region->NumPaletteEntries, AMTC_MAX_PALETTE_ENTRIES);
    if (np == 0)
        return false;
    if (np == 1)
    {
        // Both orientations of a lone colour are the same pair, so variants 0 and 1 agree and the
        // caller's duplicate test drops the second.
        if (a > 1)
            return false;
        std::memcpy(colourA, region->PaletteEntries[0], 4);
        std::memcpy(colourB, region->PaletteEntries[0], 4);
        return true;
    }
    const uint32_t K = np * (np - 1) / 2;
    if (a >= 2 * K)
        return false;
    // Numbers the pairs x < y row by row. With 4 colours K is 6 and the rows hold 3, 2 and 1
    // pairs: a = 4 leaves j = 1 after row 0, which names entries 1 and 3; a = 10 names the same
    // two the other way round. Because j is below K the walk ends inside the table.
    uint32_t j = a < K ? a : a - K;
    uint32_t x = 0, y = 1;
    for (;;)
    {
        const uint32_t inRow = np - 1 - x;
        if (j < inRow)
        {
            y = x + 1 + j;
            break;
        }
        j -= inRow;
        ++x;
    }
    // Even parity gives the first K variants as (x, y) and the next K as (y, x); odd parity does
    // the reverse. A pass with few variants thus tries different orientations on blocks and passes
    // of different parity.
    const bool swapped = (a < K) == ((parity & 1u) != 0);
    std::memcpy(colourA, region->PaletteEntries[swapped ? y : x], 4);
    std::memcpy(colourB, region->PaletteEntries[swapped ? x : y], 4);
    return true;
}

uint32_t ChooseRegionMode(const ModeReps* modes, uint32_t count, uint32_t chosenMode)
{
    uint32_t best = 0;
    for (uint32_t k = 1; k < count; ++k)
    {
        // Looks at pair 0 alone, which works because OptimiseRegion has put each mode's best
        // result there. Preferring the present mode on a tie keeps a block from switching between
        // two modes of equal error. A count of 0 also returns 0, so the caller has to rule that
        // out.
        const int64_t e = modes[k].RepPairs[0].Error, b = modes[best].RepPairs[0].Error;
        if (e < b || (e == b && modes[k].Mode == chosenMode && modes[best].Mode != chosenMode))
            best = k;
    }
    return best;
}

uint32_t CollectStartPairs(const SearchParams* params, const RegionStats* region, uint32_t entryIndex,
                           uint32_t numModes, int32_t mode, bool allSingleColour, RepPair* starts, uint32_t capacity)
{
    const ModeReps& entry = region->Modes[entryIndex];
    uint32_t count = 0;
    auto add = [&](const uint8_t* a, const uint8_t* b, bool unique) {
        if (count >= capacity || (unique && ListHolds(starts, count, a, b)))
            return;
        RepPair& s = starts[count++];
        std::memset(&s, 0, sizeof(s));
        std::memcpy(s.ColourA, a, 4);
        std::memcpy(s.ColourB, b, 4);
        s.Error = s.OwnError = AMTC_UNMEASURED_ERROR;
    };
    // The kept pairs come first and without a duplicate test, so the best pair of the last
    // refinement is the first start measured.
    for (uint32_t q = 0; q < entry.NumRepPairs && q < AMTC_PAIRS_PER_MODE; ++q)
        add(entry.RepPairs[q].ColourA, entry.RepPairs[q].ColourB, false);
    if (region->IsSingleColour)
        for (int v = 0; v < (allSingleColour ? 3 : 1); ++v)
        {
            uint8_t a[4], b[4], format[4];
            GetSingleColourBestMatchReps(region->WindowStats.Colour, mode == 1, params->SecondGeneration, v, a, b,
                                         format);
            add(a, b, true);
        }
    // The best pair of another mode is often a fair start for this one too, and the duplicate test
    // drops it when it is already listed.
    for (uint32_t other = 0; other < numModes; ++other)
    {
        const ModeReps& o = region->Modes[other];
        if (other != entryIndex && o.NumRepPairs > 0)
            add(o.RepPairs[0].ColourA, o.RepPairs[0].ColourB, true);
    }
    return count;
}

void OptimiseRegion(const OptimiseJob* job, uint32_t blockRow, uint32_t blockColumn, uint32_t stamp, uint32_t pass,
                    const PassParams* passParams, int64_t threshold, OptimiseWorkspace* workspace,
                    RefinementTrace* trace)
{
    // Starts with the widest range of thresholds; each result below narrows it to those that would
    // have taken the same turn.
    if (trace)
        *trace = RefinementTrace{INT64_MIN, INT64_MAX, 0};
    const SearchParams* params = job->Params;
    RegionStats* region = &job->RegRow[blockRow][blockColumn];
    const PassParams* P = passParams;
    region->LastOptimisedPass = stamp;

    RegionContext ctx;
    ctx.params = params;
    ctx.pass = P;
    ctx.ws = workspace;
    ctx.region = region;
    ctx.islands = region->IsGraphics && P->EarlyPassB;
    // The island ids and order must be ready before the first evaluation, as RefineStart hands
    // them to the 4 bpp island evaluator.
    if (ctx.islands)
        AnalyseGraphicsProperties(workspace->Scratch, params, workspace->Scratch->IslandIds,
                                  workspace->Scratch->IslandOrder);

    int32_t list[AMTC_MODES_PER_REGION];
    const uint32_t n = ConstructListOfNeededModes(params, region, P->AllModes, list);

    int64_t e0 = AMTC_UNMEASURED_ERROR;
    for (uint32_t k = 0; k < n; ++k)
        if (uint32_t(list[k]) == region->ChosenMode)
        {
            e0 = region->Modes[k].RepPairs[0].Error;
            break;
        }
    const int64_t e = std::max<int64_t>(e0, 100);
    // Starts far worse than the chosen mode's present error are given up after one measurement. An
    // error of 40 is raised to 100 and gives a limit of 10000; 5000 gives 500000. Above 21474835
    // the error itself is the limit.
    ctx.limit = e > 21474835 ? e : 100 * e;

    bool allSingle = true;
    for (uint32_t dr = 0; dr < 3; ++dr)
        for (uint32_t dc = 0; dc < 3; ++dc)
        {
            // The grid wraps round at its edges. Adding BlocksHigh before subtracting keeps the
            // unsigned sum from going below zero: row 0 of 8 with dr = 0 gives (0 + 8 + 0 - 1) % 8
            // = 7.
            const uint32_t r = (blockRow + params->BlocksHigh + dr - 1) % params->BlocksHigh;
            const uint32_t c = (blockColumn + params->BlocksWide + dc - 1) % params->BlocksWide;
            RegionStats* neighbour = &job->RegRow[r][c];
            ctx.hood[3 * dr + dc] = neighbour;
            allSingle = allSingle && neighbour->IsSingleColour;
            const ModeReps* chosen = ChosenModeReps(neighbour);
            ctx.pairs[2 * (3 * dr + dc)] = chosen ? PackRGBA8(chosen->RepPairs[0].ColourA) : 0;
            ctx.pairs[2 * (3 * dr + dc) + 1] = chosen ? PackRGBA8(chosen->RepPairs[0].ColourB) : 0;
        }

    // A single-coloured block refines at most the first two modes of its list, and only those take
    // part in the final choice.
    const uint32_t m = (n > 1 && region->IsSingleColour) ? 2 : n;
    const uint32_t parity = pass ^ blockRow ^ blockColumn;
    // Two iterations mean one measurement, one step and one measurement of the result, which is
    // all a wholly single-coloured neighbourhood gets.
    const uint32_t iterations = allSingle ? 2 : P->NumIterations;
    const uint32_t trials = (P->TryNeighbourSwaps && !allSingle) ? 8 : 1;
    // At least 1, as a step of 0 would repeat trial 0 for ever. A step of 4 runs trials 0 and 4; a
    // step of 1 runs all eight.
    const uint32_t trialStep = std::max<uint32_t>(P->HEVarsStepSize, 1);
    bool changed[AMTC_MODES_PER_REGION] = {};

    RepPair starts[kMaxStarts];
    RepPair results[kMaxResults];
    TriedPairs tried;
    for (uint32_t k = 0; k < m; ++k)
    {
        const int32_t mode = list[k];
        ModeReps& entry = region->Modes[k];
        uint32_t numResults = 0;
        bool stop = false;
        for (uint32_t t = 0; t < trials && !stop; t += trialStep)
        {
            // The blending weights change with the mode and the trial, so a pair measured under
            // the old ones has to be open to measurement again.
            tried.count = 0;
            CreateBlendingAndUpdateWeights(mode, ctx.hood, t, params, workspace->Blend);

            uint32_t numStarts = CollectStartPairs(params, region, k, m, mode, allSingle, starts, kMaxStarts);
            bool variantsMade = false;
            for (uint32_t s = 0; s < numStarts && !stop; ++s)
            {
                const uint8_t* a = starts[s].ColourA;
                const uint8_t* b = starts[s].ColourB;
                if (tried.contains(a, b))
                    continue;
                // With one iteration RefineStart takes no step and no pair can come back, so the
                // set stays empty and every start is measured, even a repeated one.
                if (iterations != 1)
                    tried.add(a, b);
                const RepPair result = RefineStart(ctx, entry, a, b, iterations, t, tried);
                if (numResults < kMaxResults)
                    results[numResults++] = result;
                // Ends the remaining starts and trials of this mode; the other modes are still
                // searched.
                if (result.Error == 0 || result.Error < threshold)
                {
                    // Any threshold above this error would have stopped here as well. A zero error
                    // stops whatever the threshold, so it puts no bound on the range.
                    if (trace && result.Error != 0)
                        trace->ThresholdAbove = std::max(trace->ThresholdAbove, result.Error);
                    stop = true;
                    break;
                }
                // Going on was right for thresholds up to this error, so the smallest such error
                // bounds the range from above.
                if (trace)
                    trace->ThresholdAtMost = std::min(trace->ThresholdAtMost, result.Error);
                // With three collected starts the third result makes the counts equal. The
                // variants are appended to the same list and the loop goes on into them, because
                // numStarts has grown.
                if (!variantsMade && numResults == numStarts)
                {
                    MakeVariants(ctx, entry, mode, parity, starts, &numStarts, results, numResults, trace);
                    variantsMade = true;
                }
            }
        }
        if (numResults == 0)
            continue; // nothing new to keep: the mode's pairs stay as they were

        RepPair scratch[kMaxResults];
        moxmergesort(results, scratch, numResults, sizeof(RepPair), CompareCandidates);
        // A winner from a trial other than 0 counts as a change even when its colours are the old
        // ones, since it was measured under other blending weights.
        changed[k] = results[0].HEVariation != 0 ||
                     !SamePair(results[0].ColourA, results[0].ColourB, entry.RepPairs[0].ColourA,
                               entry.RepPairs[0].ColourB);
        entry.RepPairs[0] = results[0];
        uint32_t kept = 1;
        // Slot 0 is filled whatever NumCandidates says. The others take the next best results with
        // new colours, as different starts and trials often end on the same pair.
        const uint32_t wanted = std::min<uint32_t>(P->NumCandidates, AMTC_PAIRS_PER_MODE);
        for (uint32_t q = 1; q < numResults && kept < wanted; ++q)
        {
            if (ListHolds(entry.RepPairs, kept, results[q].ColourA, results[q].ColourB))
                continue;
            entry.RepPairs[kept++] = results[q];
        }
        entry.NumRepPairs = uint8_t(kept);
    }

    if (m == 0)
        return;
    const uint32_t winner = ChooseRegionMode(region->Modes, m, region->ChosenMode);
    const uint32_t winningMode = uint32_t(list[winner]);
    // The change mark is set for a new mode, for a changed best pair of the same mode and,
    // whatever the outcome, in a pass with one iteration.
    if (winningMode != region->ChosenMode)
    {
        region->ChosenMode = winningMode;
        region->LastChangePass = stamp;
    }
    else if (changed[winner] || P->NumIterations <= 1)
        region->LastChangePass = stamp;
}
