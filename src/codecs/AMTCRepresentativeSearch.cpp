/*
 * Compresses a whole image by gathering block statistics, refining colour pairs in passes and
 * packing the blocks. SearchForImageRepresentatives runs these phases in order, with
 * colourSwapStep in between to turn and snap the pairs before refinement reads them. The
 * statistics and optimise phases work on horizontal bands of block rows that runTeam spreads over
 * threads, and bands that touch signal each other through shared integers. SearchState owns the
 * buffers and frees them on every way out. The result is 0 when setup, memory or a band fails, and
 * 1 otherwise, also for an image without blocks.
 */
#include "codecs/AMTCRepresentativeSearch.h"

#include "codecs/AMTCBlending.h"
#include "codecs/AMTCBlockPacking.h"
#include "codecs/AMTCBlockStatistics.h"
#include "codecs/AMTCColourGeometry.h"
#include "codecs/AMTCEngineEntry.h"
#include "codecs/AMTCGraphicsAnalysis.h"
#include "codecs/AMTCModeStarts.h"
#include "codecs/AMTCOptimisePhase.h"
#include "codecs/AMTCPackedFitting.h"
#include "codecs/AMTCSingleColour.h"
#include "codecs/AMTCUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace
{

const char kSourcePath[] = "Library/Source/Codecs/RUVEV/amtc/amtc_localised";

// This and the tables below are indexed by quality after clampQuality, so each needs exactly seven
// entries.
const uint32_t NumPassesTableRUVEV1[7] = {2, 4, 6, 8, 16, 32, 128};
const uint32_t NumPassesTableRUVEV2[7] = {2, 5, 6, 8, 16, 32, 128};
const uint32_t NumIterationsTable[7] = {4, 8, 16, 16, 20, 22, 32};
const uint32_t NumCandidatesTable[7] = {1, 1, 2, 3, 3, 4, 4};
const int32_t InitialPerQualVariants[7] = {4, 7, 10, 13, 13, 13, 13};
const int32_t DecreasePerQualVariants[7] = {2, 2, 1, 1, 0, 0, 0};
const float OtherCandidateThresholdFactors[7] = {0.5f, 0.4f, 0.3f, 0.2f, 0.001f, 0.001f, 0.001f};
const uint32_t HEVarsStepSizes[7] = {4, 4, 4, 4, 2, 1, 1};

// Symmetric weights for 9 and 17 window pixels. The zeros at the ends give the outermost pixels no
// influence.
const int8_t DownFilter_Pos2Pos4xFIR[9] = {0, 8, 26, 58, 127, 58, 26, 8, 0};
const int8_t DownFilter_Pos2Pos8xFIR[17] = {0, 3, 8, 15, 26, 39, 58, 85, 127, 85, 58, 39, 26, 15, 8, 3, 0};

uint32_t clampQuality(uint32_t quality)
{
    return quality > 6 ? 6 : quality;
}

// Allocation that a test can make fail by its number.
void* searchAlloc(std::atomic<uint32_t>* count, uint32_t failAt, size_t bytes)
{
    // Numbers start at 1, so failAt = 3 makes the third counted request return null. The counter
    // is atomic because the statistics threads allocate through here too.
    if (count != nullptr && failAt != 0 && count->fetch_add(1) + 1 == failAt)
        return nullptr;
    return std::malloc(bytes);
}

} // namespace

uint32_t MapQuality2NumPasses(uint32_t quality, uint8_t secondGeneration)
{
    const uint32_t q = clampQuality(quality);
    return secondGeneration ? NumPassesTableRUVEV2[q] : NumPassesTableRUVEV1[q];
}

uint32_t MakePassParams(uint32_t quality, uint8_t secondGeneration, uint32_t blocksWide, uint32_t blocksHigh,
                        PassParams passes[AMTC_MAX_PASSES])
{
    const uint32_t q = clampQuality(quality);
    const uint32_t n = MapQuality2NumPasses(q, secondGeneration);
    passes[0] = PassParams{1, 1, 4, 8, 0.0f, 1, 0, 0, HEVarsStepSizes[q], 0};
    // Passes 1 up to early - 1 count as early: with 6 passes these are 1 and 2, with 16 passes 1
    // to 3.
    const uint32_t early = n <= 7 ? n / 2 : 4;
    for (uint32_t p = 1; p < n; ++p)
    {
        const PassParams& prev = passes[p - 1];
        PassParams P = prev;
        P.NumIterations = NumIterationsTable[q];
        P.NumCandidates = NumCandidatesTable[q];
        // At quality 2 this gives 10 variants in pass 1 and 6 in pass 5. The sum is signed and cut
        // at 0 before the conversion, as a negative count would turn into a huge unsigned one.
        const int32_t variants = InitialPerQualVariants[q] - DecreasePerQualVariants[q] * int32_t(p - 1);
        P.NumVariants = uint32_t(std::max(variants, 0));
        P.OtherCandidateThresholdFactor = OtherCandidateThresholdFactors[q];
        // Second-generation images try all modes from pass 4 on. Neighbour swaps come on top in
        // those passes except the last, and need at least two blocks in both directions.
        P.AllModes = (p > 3 && secondGeneration) ? 1 : 0;
        P.TryNeighbourSwaps = (p + 1 < n && P.AllModes && blocksWide > 1 && blocksHigh > 1) ? 1 : 0;
        P.EarlyPassA = P.EarlyPassB = p < early ? 1 : 0;
        // Set when a pass offers more than the one before or the early flags change; a falling
        // variant count alone does not set it. At quality 2 with 6 second-generation passes and a
        // grid of at least 2 x 2, pass 3 sets it by ending the early phase and pass 4 by adding
        // modes and swaps.
        P.ParamsChanged = (P.AllModes > prev.AllModes || P.TryNeighbourSwaps > prev.TryNeighbourSwaps ||
                           P.NumVariants > prev.NumVariants || P.EarlyPassA < prev.EarlyPassA ||
                           prev.EarlyPassB != P.EarlyPassA)
                              ? 1
                              : 0;
        passes[p] = P;
    }
    return n;
}

uint32_t SearchTeamSize(uint32_t blocksHigh, uint32_t cores, uint32_t threadLimit)
{
    if (threadLimit == 1)
        return 1;
    // At least two rows for each band, which the row pairs of the optimise phase rely on. Ten rows
    // give at most 5 bands, and 3 cores cut that to 3. A core count of 0 is taken as 1.
    uint32_t n = blocksHigh < 4 ? 1 : std::min<uint32_t>(blocksHigh / 2, AMTC_MAX_TEAM);
    n = std::min(n, std::max<uint32_t>(cores, 1));
    if (threadLimit != 0)
        n = std::min(n, threadLimit);
    return n;
}

// Runs both statistics phases over one band so that a row enters phase 1 after phase 0 has
// finished on the rows above and below it. The two edge rows go first and are announced, because
// the adjacent bands wait for them. For rows 4 to 7 the order is phase 0 on 4 and 7, then 5 and 6,
// phase 1 on 5 and 6, and last 7 and 4 once the adjacent bands have announced their edges.
void* RunAGenerateStatsSetThread(void* argument)
{
    ThreadBand* band = static_cast<ThreadBand*>(argument);
    const StatsSetJob* job = static_cast<const StatsSetJob*>(band->Job);
    const SearchParams* params = job->Params;
    const uint32_t F = band->FirstRow;
    const uint32_t E = band->EndRow;

    // Each thread works in its own scratch, since the bands run at the same time.
    StatsScratch* scratch =
        static_cast<StatsScratch*>(searchAlloc(job->Allocations, job->FailAllocation, sizeof(StatsScratch)));
    if (scratch == nullptr)
    {
        fprintf_flush(stderr, "PANIC!. Failed memory allocation in RunAGenerateStatsSetThread\n");
        band->Failed = 1;
        // Announce first: waiting before announcing would leave two adjacent
        // failed bands waiting on each other.
        SWMSISetInt(band->OwnTop, 1);
        SWMSISetInt(band->OwnBottom, 1);
        SWMSIWaitUntilIntIs(band->NextTop, 1);
        SWMSIWaitUntilIntIs(band->PrevBottom, 1);
        return nullptr;
    }

    const auto row = [&](int phase, uint32_t r) {
        for (uint32_t c = 0; c < params->BlocksWide; ++c)
            SetupInitialGuesses(phase, job->Image, params, scratch, r, c, job->BlockMask, job->WindowWeightsA,
                                job->WindowWeightsB, job->RegRow);
    };
    row(0, F);
    SWMSISetInt(band->OwnTop, 1);
    // A band of one row has a single edge, which must not be set up twice but is still announced
    // as both top and bottom.
    if (E - 1 != F)
        row(0, E - 1);
    SWMSISetInt(band->OwnBottom, 1);
    for (uint32_t y = F + 1; y + 1 < E; ++y)
    {
        row(0, y);
        if (y - 1 != F)
            row(1, y - 1);
        // The row below this one is the band's last and had phase 0 at the start, so nothing is
        // left to wait for.
        if (y + 2 == E)
            row(1, y);
    }
    // The edge rows border on other bands, so their second phase waits until those have announced.
    // Since each band announces both edges before it waits, bands cannot hold each other up in a
    // circle.
    SWMSIWaitUntilIntIs(band->NextTop, 1);
    if (E - 1 != F)
        row(1, E - 1);
    SWMSIWaitUntilIntIs(band->PrevBottom, 1);
    row(1, F);
    std::free(scratch);
    return nullptr;
}

namespace
{

// Everything one search owns; released as a whole on every way out.
struct SearchState
{
    // Null until allocated, so a return halfway through the allocations frees just the rows
    // obtained.
    RegionStats* rows[AMTC_MAX_BLOCK_ROWS] = {};
    BlendPixel* blend = nullptr;
    PackedFittingParams fit{};
    float* weightsA = nullptr;
    float* weightsB = nullptr;
    uint8_t* mask = nullptr;
    PassParams* passes = nullptr;

    // Freeing null does nothing, which lets members given up earlier be set to null and skipped
    // here.
    ~SearchState()
    {
        for (RegionStats*& r : rows)
        {
            std::free(r);
            r = nullptr;
        }
        std::free(blend);
        ReleasePackedFittingParams(&fit);
        std::free(weightsA);
        std::free(weightsB);
        std::free(mask);
        std::free(passes);
    }
};

// A team of bands over one phase: bands 0 .. n-2 on threads of their own, the
// last on the calling thread; a thread that cannot start leaves its band and
// all after it to the calling thread as one merged band. Returns false when
// any band reports a failure, or the team's records cannot be had.
bool runTeam(const SearchHooks& hooks, void* job, void* (*routine)(void*), const uint32_t* bounds, uint32_t n,
             std::atomic<uint32_t>* allocations, uint32_t failAt)
{
    // Two signals for each band: ints[2 * k] for its top row and ints[2 * k + 1] for its bottom
    // row.
    SWMSI* ints = static_cast<SWMSI*>(searchAlloc(allocations, failAt, sizeof(SWMSI) * 2 * n));
    ThreadBand* bands = static_cast<ThreadBand*>(searchAlloc(allocations, failAt, sizeof(ThreadBand) * n));
    AMTCThreadHandle* handles =
        static_cast<AMTCThreadHandle*>(searchAlloc(allocations, failAt, sizeof(AMTCThreadHandle) * n));
    bool ok = ints != nullptr && bands != nullptr && handles != nullptr;
    if (ok)
    {
        for (uint32_t k = 0; k < 2 * n; ++k)
        {
            // The memory comes from malloc, so each signal is constructed in place here and
            // destroyed by hand below before the block is freed.
            new (&ints[k]) SWMSI;
            SWMSIInit(&ints[k], 0);
        }
        // The bands form a ring, as the block grid wraps from its last row to its first. With four
        // bands, band 0 waits on signal 7, the bottom of band 3, and on signal 2, the top of band
        // 1. A lone band waits on its own signals, which it has set by then.
        for (uint32_t k = 0; k < n; ++k)
            bands[k] = ThreadBand{job,
                                  bounds[k],
                                  bounds[k + 1],
                                  &ints[2 * k],
                                  &ints[2 * k + 1],
                                  &ints[2 * ((k + n - 1) % n) + 1],
                                  &ints[2 * ((k + 1) % n)],
                                  0};
        uint32_t started = 0;
        while (started + 1 < n && hooks.Launch(routine, &bands[started], &handles[started]))
            ++started;
        ThreadBand last = bands[n - 1];
        if (started + 1 < n)
        {
            // bands[started] could not start: the calling thread takes it and
            // every band after it.
            last = bands[started];
            // The merged band keeps the top signal of its first part and takes the bottom signal
            // of the last. The signals between stay 0, but no one waits on them, since the bands
            // they belonged to are now inside this one. With four bands and one thread started, it
            // covers bands 1 to 3, sets signals 2 and 7 and waits on 1 and 0.
            last.EndRow = bands[n - 1].EndRow;
            last.OwnBottom = bands[n - 1].OwnBottom;
            last.NextTop = bands[n - 1].NextTop;
        }
        routine(&last);
        // The threads use the bands and signals until they end, so neither the failure flags nor
        // the memory may be touched before this.
        WaitForThreads(handles, int(started));
        // The calling thread ran on a copy, so its failure shows in last and not in the array.
        ok = last.Failed == 0;
        for (uint32_t k = 0; k < started; ++k)
            ok = ok && bands[k].Failed == 0;
        for (uint32_t k = 0; k < 2 * n; ++k)
            ints[k].~SWMSI();
    }
    std::free(ints);
    std::free(bands);
    std::free(handles);
    return ok;
}

void swapColours(uint8_t* a, uint8_t* b)
{
    for (int k = 0; k < 4; ++k)
        std::swap(a[k], b[k]);
}

bool exchangeAllowed(const RepPair& pair, uint8_t secondGeneration)
{
    if (!secondGeneration)
        return true;
    // In the second generation a pair stays as it is when colour A is not opaque and either A has
    // alpha 0 or B has alpha 255. Alphas (0, 128) and (128, 255) are thus held, while (255, 0) and
    // (128, 128) may be exchanged.
    return !(pair.ColourA[3] != 255 && (pair.ColourA[3] == 0 || pair.ColourB[3] == 255));
}

} // namespace

void ApplyColourSwapAdvice(RegionStats* region, uint32_t chosen, const uint8_t advice[2], uint8_t secondGeneration)
{
    // Byte 1 says whether the alternative pair lies crossed to the chosen one:
    // it is turned whenever that differs from the chosen pair's own turn, so
    // that both end in the orientation of the block's island.
    RepPair& pair = region->Modes[chosen].RepPairs[0];
    if (advice[0] && exchangeAllowed(pair, secondGeneration))
        swapColours(pair.ColourA, pair.ColourB);
    RepPair& alternative = region->Modes[chosen == 0 ? 1 : 0].RepPairs[0];
    // Advice (1, 0) turns both pairs, (1, 1) the chosen one alone and (0, 1) the alternative
    // alone. Each pair is tested for itself, so one may be held while the other turns.
    if (advice[0] != advice[1] && exchangeAllowed(alternative, secondGeneration))
        swapColours(alternative.ColourA, alternative.ColourB);
}

namespace
{

void snapPairs(const SearchParams* params, RegionStats* region, uint32_t numModes, bool singleColourMatch)
{
    for (uint32_t k = 0; k < numModes; ++k)
    {
        ModeReps& m = region->Modes[k];
        for (uint32_t q = 0; q < m.NumRepPairs; ++q)
        {
            RepPair& pair = m.RepPairs[q];
            // Replaces both colours by the best match for colour A of the pair. Modes 3 and 7 are
            // snapped like other pairs instead.
            if (singleColourMatch && m.Mode != 3 && m.Mode != 7 && region->IsSingleColour)
            {
                uint8_t target[4], format[4];
                // Copied first because the match is written over the pair it is worked out from.
                std::memcpy(target, pair.ColourA, 4);
                GetSingleColourBestMatchReps(target, m.Mode == 1, params->SecondGeneration, 0, pair.ColourA,
                                             pair.ColourB, format);
                continue;
            }
            float a[4], b[4];
            for (int c = 0; c < 4; ++c)
            {
                a[c] = pair.ColourA[c];
                b[c] = pair.ColourB[c];
            }
            MapToRepresentableColours(params->SecondGeneration, a, b, pair.ColourA, pair.ColourB);
        }
    }
}

void colourSwapStep(const SearchParams* params, RegionStats* const* rows)
{
    const size_t blocks = size_t(params->BlocksWide) * params->BlocksHigh;
    // Eight bytes for each block, colour A and then colour B, in row order.
    uint8_t* chosen = static_cast<uint8_t*>(std::malloc(8 * blocks));
    uint8_t* alternative = static_cast<uint8_t*>(std::malloc(8 * blocks));
    if (chosen == nullptr || alternative == nullptr)
    {
        std::free(chosen);
        std::free(alternative);
        return;
    }
    // A block without an entry for its chosen mode is handled through entry 0, and then entry 1
    // serves as its alternative.
    const auto chosenIndex = [](RegionStats* region) {
        const ModeReps* m = ChosenModeReps(region);
        return m ? uint32_t(m - region->Modes) : 0u;
    };
    for (uint32_t r = 0; r < params->BlocksHigh; ++r)
        for (uint32_t c = 0; c < params->BlocksWide; ++c)
        {
            RegionStats* region = &rows[r][c];
            const size_t b = size_t(r) * params->BlocksWide + c;
            const uint32_t k = chosenIndex(region);
            const RepPair& p = region->Modes[k].RepPairs[0];
            const RepPair& alt = region->Modes[k == 0 ? 1 : 0].RepPairs[0];
            std::memcpy(chosen + 8 * b, p.ColourA, 4);
            std::memcpy(chosen + 8 * b + 4, p.ColourB, 4);
            std::memcpy(alternative + 8 * b, alt.ColourA, 4);
            std::memcpy(alternative + 8 * b + 4, alt.ColourB, 4);
        }
    // All pairs are gathered before any is turned, so the advice for each block rests on the same
    // state of the whole image. The result holds two bytes per block and is freed here; when it is
    // null the pairs are snapped without turning or single-colour matches.
    uint8_t* advice = CreateColourSwappingRecommendations(int(params->BlocksWide), int(params->BlocksHigh), 1,
                                                          chosen, alternative);
    for (uint32_t r = 0; r < params->BlocksHigh; ++r)
        for (uint32_t c = 0; c < params->BlocksWide; ++c)
        {
            RegionStats* region = &rows[r][c];
            int32_t list[AMTC_MODES_PER_REGION];
            const uint32_t n = ConstructListOfNeededModes(params, region, 1, list);
            if (advice != nullptr)
            {
                const size_t b = size_t(r) * params->BlocksWide + c;
                ApplyColourSwapAdvice(region, chosenIndex(region), advice + 2 * b, params->SecondGeneration);
            }
            snapPairs(params, region, n, advice != nullptr);
        }
    std::free(advice);
    std::free(chosen);
    std::free(alternative);
}

} // namespace

int SearchForImageRepresentatives(const AMTCImage* image, uint8_t engineOption, uint32_t bitsPerPixel,
                                  uint8_t secondGeneration, uint8_t* output, uint32_t linearOrder, uint8_t quality,
                                  uint8_t option4bpp, CompressionProgress* /*progress*/, uint32_t threadLimit,
                                  const SearchHooks* hooksIn)
{
    SearchHooks hooks{LaunchThread, 0, 0, 0};
    if (hooksIn != nullptr)
        hooks = *hooksIn;
    if (hooks.Launch == nullptr)
        hooks.Launch = LaunchThread;
    std::atomic<uint32_t> allocations{0};
    // A null counter switches the numbering off, so ordinary runs skip the atomic addition.
    std::atomic<uint32_t>* counted = hooks.FailAllocation ? &allocations : nullptr;
    const uint32_t failAt = hooks.FailAllocation;

    const uint32_t q = clampQuality(quality);
    SearchParams params{};
    if (!InitSearchParams(&params, bitsPerPixel, image->Width, image->Height, engineOption, secondGeneration,
                          option4bpp))
        return 0;
    // SearchState holds a fixed array of row pointers, so a taller grid has to be turned away
    // before any row is stored.
    if (params.BlocksHigh > AMTC_MAX_BLOCK_ROWS)
        return 0;
    if (params.BlocksWide == 0 || params.BlocksHigh == 0)
        return 1; // nothing to compress: no statistics, no blocks
    // Twiddled numbers of other grids would name blocks past the output.
    if (!ValIsPOW2(params.BlocksWide) || !ValIsPOW2(params.BlocksHigh))
        linearOrder = 1;

    SearchState s;
    for (uint32_t y = 0; y < params.BlocksHigh; ++y)
    {
        s.rows[y] = static_cast<RegionStats*>(
            searchAlloc(counted, failAt, sizeof(RegionStats) * size_t(params.BlocksWide)));
        if (s.rows[y] == nullptr)
        {
            fprintf_flush(stderr, "%s:%s failed malloc @ %s:%d\n", "Panic", "RegRow[y]", kSourcePath, 3251);
            printf_flush("At row:%d\n", int(y));
            return 0;
        }
        // Zeroed, so that a band whose statistics thread gave up leaves its
        // neighbours defined values to read.
        std::memset(s.rows[y], 0, sizeof(RegionStats) * size_t(params.BlocksWide));
    }

    const uint32_t pixels = uint32_t(params.WindowWidth) * params.WindowHeight;
    // The blend records and this fit serve the packing at the end. They are obtained now so that a
    // lack of memory shows before the long phases run.
    s.blend = static_cast<BlendPixel*>(searchAlloc(counted, failAt, sizeof(BlendPixel) * pixels));
    if (s.blend == nullptr || !InitialisePackedFittingParams(pixels, false, 0, nullptr, &s.fit))
        return 0;
    s.weightsA = static_cast<float*>(searchAlloc(counted, failAt, sizeof(float) * pixels));
    s.weightsB = static_cast<float*>(searchAlloc(counted, failAt, sizeof(float) * pixels));
    s.mask = static_cast<uint8_t*>(searchAlloc(counted, failAt, pixels));
    s.passes = static_cast<PassParams*>(searchAlloc(counted, failAt, sizeof(PassParams) * AMTC_MAX_PASSES));
    if (s.weightsA == nullptr || s.weightsB == nullptr || s.mask == nullptr || s.passes == nullptr)
        return 0;

    // Separable window weights summing to 1.
    const int8_t* V = DownFilter_Pos2Pos4xFIR;
    const int8_t* H = params.BlockWidth == params.BlockHeight ? DownFilter_Pos2Pos4xFIR : DownFilter_Pos2Pos8xFIR;
    float sv = 0.0f, sh = 0.0f;
    for (uint32_t i = 0; i < params.WindowHeight; ++i)
        sv += float(V[i]);
    for (uint32_t j = 0; j < params.WindowWidth; ++j)
        sh += float(H[j]);
    // Dividing by both sums makes the products add up to 1. For a 9 x 9 window each sum is 311, so
    // the centre pixel gets 127 * 127 / (311 * 311), about 0.167.
    const float scale = 1.0f / (sv * sh);
    for (uint32_t i = 0; i < params.WindowHeight; ++i)
        for (uint32_t j = 0; j < params.WindowWidth; ++j)
        {
            const float w = (float(V[i]) * scale) * float(H[j]);
            s.weightsA[i * params.WindowWidth + j] = w;
            s.weightsB[i * params.WindowWidth + j] = w;
            s.mask[i * params.WindowWidth + j] = WindowPixelIsOwn(&params, i, j) ? 1 : 0;
        }

    const uint32_t numPasses = MakePassParams(q, params.SecondGeneration, params.BlocksWide, params.BlocksHigh,
                                              s.passes);
    const uint32_t cores = hooks.Cores ? hooks.Cores : DetermineNumberOfCores();
    const uint32_t BH = params.BlocksHigh;

    // Statistics phase.
    StatsSetJob statsJob{image, &params, s.rows, s.mask, s.weightsA, s.weightsB, counted, failAt};
    // Without threads no signals are needed: phase 0 runs over the whole image before phase 1
    // begins.
    if (threadLimit == 1)
    {
        StatsScratch* scratch = static_cast<StatsScratch*>(searchAlloc(counted, failAt, sizeof(StatsScratch)));
        if (scratch == nullptr)
        {
            fprintf_flush(stderr, "PANIC!. Failed memory allocation in GenerateStatsSet\n");
            return 0;
        }
        for (int phase = 0; phase < 2; ++phase)
            for (uint32_t r = 0; r < BH; ++r)
                for (uint32_t c = 0; c < params.BlocksWide; ++c)
                    SetupInitialGuesses(phase, image, &params, scratch, r, c, s.mask, s.weightsA, s.weightsB,
                                        s.rows);
        std::free(scratch);
    }
    else
    {
        const uint32_t n = SearchTeamSize(BH, cores, threadLimit);
        uint32_t bounds[AMTC_MAX_TEAM + 1];
        // Spreads the remainder over the bands: 10 rows in 4 bands give bounds 0, 2, 5, 7 and 10.
        // The 64-bit product cannot overflow.
        for (uint32_t i = 0; i <= n; ++i)
            bounds[i] = uint32_t(uint64_t(i) * BH / n);
        if (!runTeam(hooks, &statsJob, RunAGenerateStatsSetThread, bounds, n, counted, failAt))
            return 0;
    }

    // Runs between the teams on the calling thread, because it needs the statistics of every block
    // and changes pairs that the optimise threads will read.
    colourSwapStep(&params, s.rows);

    // Optimise phase, on bands of whole row pairs.
    const uint32_t n = SearchTeamSize(BH, cores, threadLimit);
    OptimiseJob optimiseJob{image, &params, s.rows, numPasses, s.passes, n, hooks.RefineRepeats};
    uint32_t bounds[AMTC_MAX_TEAM + 1];
    // Bounds are even so that no row pair is split between bands. Ten rows in 4 bands give 0, 2,
    // 4, 6 and 10; the last band takes the rest, including an odd last row.
    for (uint32_t i = 0; i < n; ++i)
        bounds[i] = 2 * uint32_t((uint64_t(i) * BH / 2) / n);
    bounds[n] = BH;
    // A thread limit of 1 comes through here too: the team then has one band, which the calling
    // thread runs itself.
    if (!runTeam(hooks, &optimiseJob, RunAnOptimisePhaseThread, bounds, n, counted, failAt))
        return 0;
    // Packing does not need the weights and the mask, so they are released before it. The pointers
    // are cleared because SearchState frees them again at the end.
    std::free(s.weightsA);
    std::free(s.weightsB);
    std::free(s.mask);
    s.weightsA = s.weightsB = nullptr;
    s.mask = nullptr;

    PackAllBlocks(image, &params, s.rows, s.blend, &s.fit, output, linearOrder);
    return 1;
}
