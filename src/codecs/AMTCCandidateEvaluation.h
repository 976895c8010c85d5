#pragma once

#include "codecs/AMTCBlending.h"
#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCPackedFitting.h"

#include <cstdint>

/// Errors of one evaluated candidate. The caller zeroes the record before the
/// first evaluation of a candidate; BorderError is written only when asked.
struct WindowErrors
{
    int64_t WindowError; ///< categories 1 and 2
    int64_t OwnError;    ///< category 1, the central block's own pixels
    int64_t BorderError; ///< category 0
};

/// Error of a decoded colour against a source pixel: squared channel
/// differences, the alpha difference scaled by 30 when the source alpha is 0
/// or 255.
uint32_t AMTCPixelMetric(const uint8_t source[4], const uint8_t decoded[4]);

/// Picks the best of the pixel's four decoded colours for source and records
/// the choice at windowIndex in fit (choice, central weight, modulation value,
/// pixel weight, error colour). twoLevel: one-bit pixels (ModulationCode 1)
/// choose between 0 and 3. reuse takes colours and weights from the caller;
/// otherwise they are synthesised and copied out where colours and weights are
/// non-null. Returns the chosen colour's error.
uint32_t SynthCandsAndBestFitPixel(const uint8_t source[4], const BlendPixel* pixel, const QuadrantGroups* groups,
                                   int32_t windowIndex, bool twoLevel, PackedFittingParams* fit, uint32_t* choice,
                                   bool reuse, uint8_t (*colours)[4], ChoiceWeights* weights);

/// Evaluates the 81 pixels of a 4 bpp window (window: RGBA8 row-major);
/// border pixels only when evaluateBorder.
void EvalAllCandsAndGetErrors4BPP(const BlendPixel* blend, const uint8_t* window,
                                  const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                  int32_t evaluateBorder, WindowErrors* errors);

/// Evaluates the 153 pixels of a 2 bpp window, the interpolated pixels from
/// their stored neighbours, whose targets take the residuals handed back.
void EvalAllCandsAndGetErrors2BPP(const BlendPixel* blend, const uint8_t* window,
                                  const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                  WindowErrors* errors);

/// Evaluates a 4 bpp window in which the plainly blended pixels of each island
/// (runs of islandOrder with one islandIds entry) share one modulation choice
/// per kind of cell (plain, punch-through).
void EvalIslandCandsAndGetErrors4BPP(const BlendPixel* blend, const uint8_t* window,
                                     const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                     bool firstIteration, const uint8_t* islandIds, const uint8_t* islandOrder,
                                     WindowErrors* errors);

/// Moves colour p (RGBA8, R in the low byte) by step into pOut and pulls the
/// unused colour q after it into qOut: three quarters of the way to the moved
/// p when q lies on the step's side, else onto the old p.
void AdjustUnderusedCandidates(uint32_t p, uint32_t q, const float step[4], float pOut[4], float qOut[4]);

/// Orders RepPair records by Error, then OwnError (for moxmergesort).
int CompareCandidates(const void* a, const void* b);
