#pragma once

#include "codecs/AMTCColourGeometry.h"
#include "codecs/AMTCEngineRecords.h"

#include <cstdint>

/// One window pixel taken into the 1-D partition search, with the prefix sums
/// of all records before it in sorted order (the record after the last holds
/// the totals).
struct PixelInfo
{
    float Projection;
    float Weight;
    uint32_t PixelIndex;
    double PrefixWeight;
    double PrefixWeightedProjection;
    double PrefixWeightedSquare;
};

/// Up to five distinct colours of a block.
struct PaletteOutput
{
    uint32_t NumEntries;
    uint8_t Entries[AMTC_MAX_PALETTE_ENTRIES][4];
};

/// A palette entry's weighted sums for one k-means pass.
struct PaletteAccumulator
{
    uint32_t Count;
    float Sum[4];
};

/// Chooses a colour pair for the window pixels of scratch by projecting them on
/// the first axis of box and fitting the four 4 bpp modulation levels to the
/// weighted projections. alphaFilter drops transparent pixels at 4 bpp;
/// exhaustive adds a grid of starting pairs; snap maps the result to storable
/// colours. A pixel count beyond the window capacity ends the process.
void PickRepsByProjectingPixelsOntoAxis(const SearchParams* params, int alphaFilter, int exhaustive, int snap,
                                        const StatsScratch* scratch, const float* weights, uint32_t pixelCount,
                                        const OrientedBBox* box, uint8_t colourA[4], uint8_t colourB[4]);

/// Lloyd iteration of the pair (lo, hi) over records sorted by projection with
/// their prefix sums filled. At most 20 passes; stops on a repeated split, a
/// fixed point, or the fifth pass in a row without improvement. Returns the
/// best squared error found (FLT_MAX when the first pass was a fixed point, 0
/// for fewer than two records or a zero range).
float ImprovePartition(const PixelInfo* records, uint32_t count, float* lo, float* hi, float reciprocalWeight,
                       float minProjection, float maxProjection, float range);

/// Ascending by projection: -1, 0 or 1.
int OrderPixelInfo(const void* a, const void* b);

/// Small k-means palette of the masked pixels of a 9 x 9 window (a 4 x 4
/// block's): starts from the extreme pixels along axis, at most min(requested,
/// 5) entries, snapped like MakeApproximately5554, duplicates removed. A window
/// of another size ends the process with a failure status.
void GeneratePaletteEntries(const float axis[4], const StatsScratch* scratch, const uint8_t* mask,
                            uint32_t pixelCount, uint32_t requestedEntries, uint32_t errorThreshold,
                            PaletteOutput* palette);

/// Ascending by count: the counts subtracted.
int OrderPaletteEntries(const void* a, const void* b);
