#pragma once

#include "codecs/AMTCColourGeometry.h"
#include "codecs/AMTCImage.h"
#include "codecs/AMTCThreadSupport.h"

#include <atomic>
#include <cstdint>

/// Largest block and window of the engine (8 x 8 blocks, 17 x 17 windows).
constexpr uint32_t AMTC_MAX_BLOCK_DIM = 8;
constexpr uint32_t AMTC_MAX_WINDOW_DIM = 2 * AMTC_MAX_BLOCK_DIM + 1;
constexpr uint32_t AMTC_MAX_WINDOW_PIXELS = AMTC_MAX_WINDOW_DIM * AMTC_MAX_WINDOW_DIM;
/// Entries of the RegRow table: enough rows of the lowest blocks (4 pixels).
constexpr uint32_t AMTC_MAX_BLOCK_ROWS = AMTC_MAX_IMAGE_DIM / 4;
/// Error of a pair not measured yet: the largest error the engine uses.
constexpr int64_t AMTC_UNMEASURED_ERROR = 0x3FFFFFFFFFFFFFFFLL;
/// Modes kept per block and representative pairs per mode.
constexpr uint32_t AMTC_MODES_PER_REGION = 8;
constexpr uint32_t AMTC_PAIRS_PER_MODE = 4;
constexpr uint32_t AMTC_MAX_PALETTE_ENTRIES = 5;

/// Parameters of one search, read by every stage.
struct SearchParams
{
    uint8_t EngineOption;
    uint8_t BitsPerPixel; ///< 2 or 4 (1 is refused by the mode list)
    uint8_t BlockWidth;
    uint8_t BlockHeight;
    uint8_t WindowWidth;  ///< 2 x BlockWidth + 1
    uint8_t WindowHeight; ///< 2 x BlockHeight + 1
    uint8_t SecondGeneration;
    uint32_t BlocksHigh;
    uint32_t BlocksWide;
    uint8_t Option4bpp; ///< the caller's 4 bpp option at 4 bpp, else 0
};

/// Calls visit(row, column) for the eight blocks around (row, column), the
/// image wrapping at its edges, row above first, left to right.
template <typename Visit>
void ForEachNeighbourBlock(const SearchParams* params, uint32_t row, uint32_t column, Visit visit)
{
    for (uint32_t dr = 0; dr < 3; ++dr)
        for (uint32_t dc = 0; dc < 3; ++dc)
        {
            if (dr == 1 && dc == 1)
                continue;
            visit((row + params->BlocksHigh + dr - 1) % params->BlocksHigh,
                  (column + params->BlocksWide + dc - 1) % params->BlocksWide);
        }
}

/// Statistics of one set of pixels.
struct StatsSet
{
    OrientedBBox Box;     ///< principal axes and the projected range
    uint8_t Colour[4];    ///< mean colour, rounded and clamped
    uint8_t SingleColour; ///< 1: one colour; Box then has identity axes and Min = Max
};

/// A representative pair and its errors.
struct RepPair
{
    uint8_t ColourA[4];
    uint8_t ColourB[4];
    int64_t Error;        ///< window error, AMTC_UNMEASURED_ERROR until measured
    int64_t OwnError;     ///< error on the block's own pixels
    uint32_t HEVariation; ///< neighbour trial the pair was found under; 0 for none
};

/// The representatives of one mode.
struct ModeReps
{
    uint8_t Mode;               ///< 0 .. 7 at 4 bpp, 8 .. 15 at 2 bpp
    uint8_t NumRepPairs;        ///< 0 .. 4
    const StatsSet* StartStats; ///< the StatsSet of the same RegionStats the start came from
    RepPair RepPairs[AMTC_PAIRS_PER_MODE];
};

/// One refinement of a block as the optimise phase saw it: what it read
/// besides the block, its neighbours and its window, so that a later refinement
/// reading the same can be known to write the same.
struct RefinementRecord
{
    uint8_t Valid;         ///< the refinement left the block as it found it
    uint8_t ReadParity;    ///< palette variants were ordered by the parity below
    uint8_t Parity;        ///< lowest bit of pass ^ row ^ column
    uint8_t MarkedChange;  ///< it set LastChangePass
    uint32_t StateVersion; ///< the block's StateVersion it ran on
    uint64_t HoodVersions; ///< sum of the eight neighbours' VisibleVersion
    uint32_t NumIterations, NumCandidates, NumVariants, HEVarsStepSize;
    uint8_t EarlyPassA, EarlyPassB, AllModes, TryNeighbourSwaps;
    int64_t ThresholdAbove;  ///< every pass threshold above this ...
    int64_t ThresholdAtMost; ///< ... and at most this took the same course
};

/// A block's refinement history, all zero before the optimise phase.
struct RefinementMemo
{
    uint32_t StateVersion;       ///< counts refinements that changed any pair or the mode
    uint32_t VisibleVersion;     ///< counts those that changed what neighbours read
    RefinementRecord Records[2]; ///< the latest refinement at each parity
};

/// Statistics and representatives of one block.
struct RegionStats
{
    StatsSet WindowStats;
    StatsSet PunchThroughStats;
    StatsSet BlockStats;
    StatsSet ResidualStats;
    StatsSet OpaqueResidualStats;
    uint32_t NumPaletteEntries;
    uint8_t PaletteEntries[AMTC_MAX_PALETTE_ENTRIES][4];
    uint8_t HasTransparency;
    uint32_t TwoBppSubMode;
    uint32_t LastChangePass;
    uint32_t LastOptimisedPass;
    uint8_t IsGraphics;
    uint8_t IsSingleColour;
    ModeReps Modes[AMTC_MODES_PER_REGION];
    uint32_t ChosenMode;
    RefinementMemo Memo; ///< kept by the optimise phase
};

/// Parameters of one optimise pass.
struct PassParams
{
    uint32_t NumIterations;
    uint8_t EarlyPassA;
    uint32_t NumCandidates;
    uint32_t NumVariants;
    float OtherCandidateThresholdFactor;
    uint8_t ParamsChanged;
    uint8_t AllModes;
    uint8_t TryNeighbourSwaps;
    uint32_t HEVarsStepSize;
    uint8_t EarlyPassB;
};

/// Per-thread scratch of the statistics and optimise threads. Besides the
/// window and the island outputs it holds the working space of the island
/// analysis and of the residual statistics, so that no block allocates.
struct StatsScratch
{
    uint8_t WindowPixels[AMTC_MAX_WINDOW_PIXELS][4]; ///< WindowHeight rows of WindowWidth pixels
    uint8_t IslandIds[AMTC_MAX_WINDOW_PIXELS];
    uint8_t IslandOrder[AMTC_MAX_WINDOW_PIXELS];
    uint8_t HSmooth[AMTC_MAX_WINDOW_PIXELS];
    uint8_t VSmooth[AMTC_MAX_WINDOW_PIXELS];
    uint16_t IslandStack[AMTC_MAX_WINDOW_PIXELS];
    float Residuals[AMTC_MAX_WINDOW_PIXELS][4]; ///< interior residuals of phase 1
    uint8_t ResidualTransparent[AMTC_MAX_WINDOW_PIXELS];
};

/// One pointer per block row; rows past BlocksHigh are null.
typedef RegionStats* RegRowTable[AMTC_MAX_BLOCK_ROWS];

/// Shared by the statistics threads (read-only while they run).
struct StatsSetJob
{
    const AMTCImage* Image;
    const SearchParams* Params;
    RegionStats** RegRow;
    const uint8_t* BlockMask;
    const float* WindowWeightsA;
    const float* WindowWeightsB;
    /// Counts the search's allocations, so tests can make a chosen one fail
    /// (FailAllocation, 1 the first; 0 none). Null: nothing counted.
    std::atomic<uint32_t>* Allocations;
    uint32_t FailAllocation;
};

/// Shared by the optimise threads (read-only while they run).
struct OptimiseJob
{
    const AMTCImage* Image;
    const SearchParams* Params;
    RegionStats** RegRow;
    uint32_t NumPasses;
    const PassParams* Passes;
    uint32_t NumThreads;
    uint8_t RefineRepeats; ///< 1: refine even blocks whose refinement would repeat exactly
};

/// One thread's band of block rows. Previous and next wrap around from the
/// first band to the last.
struct ThreadBand
{
    void* Job; ///< the StatsSetJob or OptimiseJob of the phase
    uint32_t FirstRow;
    uint32_t EndRow; ///< exclusive
    SWMSI* OwnTop;
    SWMSI* OwnBottom;
    SWMSI* PrevBottom; ///< the previous band's OwnBottom
    SWMSI* NextTop;    ///< the next band's OwnTop
    /// Set by the band's own thread when it could not do its work (its working
    /// space could not be allocated); read by the driver after the join.
    uint8_t Failed;
};

/// Fills the block and window geometry for bitsPerPixel (1, 2 or 4) and an
/// image of width x height pixels, and the remaining fields from the caller's
/// options. Returns false, leaving params untouched, for another bit depth.
bool InitSearchParams(SearchParams* params, uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                      uint8_t engineOption, uint8_t secondGeneration, uint8_t option4bpp);

/// Image column shown by window column j of the blocks in block column c
/// (wrapping around an image of the given width, which must be nonzero).
uint32_t WindowImageColumn(const SearchParams* params, uint32_t blockColumn, uint32_t j, uint32_t width);

/// Image row shown by window row i of the blocks in block row r.
uint32_t WindowImageRow(const SearchParams* params, uint32_t blockRow, uint32_t i, uint32_t height);

/// True when window pixel (i, j) is one of the block's own pixels.
bool WindowPixelIsOwn(const SearchParams* params, uint32_t i, uint32_t j);

/// Copies the window of block (r, c) of image into scratch->WindowPixels.
void GatherWindow(const AMTCImage* image, const SearchParams* params, uint32_t blockRow, uint32_t blockColumn,
                  StatsScratch* scratch);

/// The chosen entry: the first of the Modes whose Mode equals ChosenMode, or
/// null when none does.
ModeReps* ChosenModeReps(RegionStats* region);
