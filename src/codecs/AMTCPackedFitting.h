#pragma once

#include <cstdint>

/// Half-open ranges [first, end) of window pixels where each of the 3 x 3
/// neighbour blocks (k = 3 x row + column, 4 the central block) can weigh.
extern const uint32_t NonZeroRange_4bpp[9][2];
extern const uint32_t NonZeroRange_2bpp[9][2];

/// Number of unknowns of the joint fit: colours A and B of nine blocks.
constexpr int AMTC_FIT_UNKNOWNS = 18;

/// Result codes of FitOnlyCentralRepPairsToWeights.
enum : uint8_t
{
    AMTC_FIT_BOTH = 0,         ///< both colours fitted
    AMTC_FIT_ONLY_B = 1,       ///< A has no weight (or neither has): only B moves
    AMTC_FIT_ONLY_A = 2,       ///< B has no weight: only A moves
    AMTC_FIT_INSEPARABLE = 3,  ///< A and B cannot be separated: fitted through B's sums
    AMTC_FIT_BAD_RECORD = 255, ///< the record is too small for the window or lacks buffers
};

/// Per-thread layout of one neighbourhood window for least-squares fitting.
/// The record owns every buffer except a borrowed colour-error buffer.
struct PackedFittingParams
{
    uint32_t NumPixels;
    int32_t* CentralWeights;   ///< 64ths; NumPixels entries, or 9 x NumPixels with neighbourhood weights
    int32_t* ModulationValues; ///< eighths (0 all A, 8 all B)
    float* PixelWeights;       ///< importance of each pixel
    uint8_t BorrowedColours;   ///< the colour-error buffer is the caller's
    float* ErrorColoursF;      ///< 4 floats per pixel: target minus decoded, or null
    uint8_t* ErrorColoursI;    ///< 4 bytes per pixel, the alternative form, or null
    float* CoefficientRows[AMTC_FIT_UNKNOWNS]; ///< rows of NumPixels rounded up to 4, back to back, zeroed
    float* NormalMatrix;       ///< 18 x 18, row-major
    float* RightHandSides;     ///< 18 x 4
    uint8_t* PixelChoices;     ///< one modulation choice per pixel
};

/// Allocates the record for pixelCount window pixels. colourSource: 0 own float
/// errors, 1 own RGBA8 errors, 2 the caller's float buffer, any other value the
/// caller's RGBA8 buffer. Returns false, with everything released, when an
/// allocation fails or a borrowed buffer is null.
bool InitialisePackedFittingParams(uint32_t pixelCount, bool neighbourhoodWeights, int colourSource,
                                   void* callerColours, PackedFittingParams* params);

/// Frees what the record owns (a borrowed buffer stays) and zeroes every field.
/// Safe on a partly initialised or already released record.
void ReleasePackedFittingParams(PackedFittingParams* params);

/// Least-squares changes of the central block's A (deltas 0 .. 3) and B
/// (deltas 4 .. 7) that best remove the error colours, weighting each pixel by
/// its pixel weight squared. pixelCount 81 takes the 4 bpp ranges, anything
/// else the 2 bpp ranges. Overwrites coefficient rows 8 and 9 in the central
/// range. Returns one of the AMTC_FIT_ codes.
uint8_t FitOnlyCentralRepPairsToWeights(int pixelCount, PackedFittingParams* params, float deltas[8]);

/// Cholesky factor of the symmetric 18 x 18 matrix read on and above its
/// diagonal: L strictly below the diagonal of the same array, its diagonal in
/// diagonal. A pivot that is not positive gives a zero column. Returns true.
bool CholeskyDecomp_18(float* matrix, float* diagonal);

/// Solves L L^T x = rhs for four right-hand sides; unknowns of a zero pivot
/// come out as 0.
void SolveUsingCholeskyDecomp_18x4(const float* factor, const float* diagonal, const float* rhs,
                                   float* solution);
