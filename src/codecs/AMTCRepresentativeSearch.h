#pragma once

#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCImage.h"
#include "codecs/AMTCThreadSupport.h"

#include <cstdint>

struct CompressionProgress;

/// Most optimise passes of any quality.
constexpr uint32_t AMTC_MAX_PASSES = 128;
/// Most threads of one team.
constexpr uint32_t AMTC_MAX_TEAM = 128;

/// Optimise passes of quality q (above 6 as 6) for the output generation.
uint32_t MapQuality2NumPasses(uint32_t quality, uint8_t secondGeneration);

/// Fills passes[0 .. n) with the parameters of every optimise pass of quality
/// q for an image of blocksWide x blocksHigh blocks. Returns n.
uint32_t MakePassParams(uint32_t quality, uint8_t secondGeneration, uint32_t blocksWide, uint32_t blocksHigh,
                        PassParams passes[AMTC_MAX_PASSES]);

/// Threads of a team for blocksHigh block rows on cores processors under
/// threadLimit (0 none): one below 4 rows, else half the rows, at most 128,
/// the processors and the limit. A limit of 1 gives 1.
uint32_t SearchTeamSize(uint32_t blocksHigh, uint32_t cores, uint32_t threadLimit);

/// How the search starts threads and counts processors; tests replace them.
struct SearchHooks
{
    int (*Launch)(void* (*)(void*), void*, AMTCThreadHandle*); ///< LaunchThread's contract
    uint32_t Cores;                                            ///< 0: DetermineNumberOfCores
    /// Tests: the allocation of that number (1 the first, counted across the
    /// search and its statistics threads) fails; 0 none.
    uint32_t FailAllocation;
    /// Benchmarks and tests: 1 refines every block the passes name, even one
    /// whose refinement would repeat its last one exactly (same bytes, slower).
    uint8_t RefineRepeats;
};

/// The colour-swap advice of one block (its bytes 0 and 1) applied to the
/// block's records: the chosen entry's first pair is exchanged where byte 0 is
/// set, the alternative entry's (entry 1, or 0 when 1 is chosen) where byte 0
/// differs from byte 1. In the second generation a pair whose A alpha is not
/// 255 is left alone when A's alpha is 0 or B's is 255.
void ApplyColourSwapAdvice(RegionStats* region, uint32_t chosen, const uint8_t advice[2], uint8_t secondGeneration);

/// Compresses the level in image into output (BlocksWide x BlocksHigh blocks
/// of 8 bytes, cleared by the caller): statistics, colour swaps, optimisation
/// and packing on teams of at most threadLimit threads (0 no limit, 1 the
/// calling thread only). linearOrder: raster block order, else twiddled.
/// progress is not touched. Returns 1 when every block was written, 0 when
/// working space could not be had; everything allocated is released either
/// way. The blocks depend only on the thread limit's team sizes, never on
/// timing.
int SearchForImageRepresentatives(const AMTCImage* image, uint8_t engineOption, uint32_t bitsPerPixel,
                                  uint8_t secondGeneration, uint8_t* output, uint32_t linearOrder, uint8_t quality,
                                  uint8_t option4bpp, CompressionProgress* progress, uint32_t threadLimit,
                                  const SearchHooks* hooks = nullptr);

/// Body of a statistics thread (argument: its ThreadBand over a
/// StatsSetJob): phase 0 of the band's rows, announcing its first and last
/// rows, then phase 1 once the neighbouring bands announced theirs. A band
/// without working space announces its rows all the same, so its neighbours
/// go on, and sets the band's Failed. Returns null.
void* RunAGenerateStatsSetThread(void* band);
