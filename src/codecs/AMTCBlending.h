#pragma once

#include "codecs/AMTCEngineRecords.h"

#include <cstdint>

/// How one window pixel decodes: which blocks reach it, with which bilinear
/// weights, which modulation values it may take and how its error counts.
/// Depends only on the modes of the 3 x 3 block neighbourhood.
struct BlendPixel
{
    uint8_t Category;           ///< 0 window border, 1 the central block's own pixel, 2 other
    uint8_t PaletteFlag;        ///< 4 bpp: decodes from the local palette
    uint8_t InterpolationType;  ///< 4 bpp: 0, 1 or 2 (island grouping)
    uint8_t PunchThrough;       ///< the pixel's cell is in punch-through mode
    uint8_t TransparentToPunch; ///< punch-through cells: the Option4bpp byte, else 0
    uint8_t Quadrant;           ///< 0 .. 3
    uint8_t ModulationCode;     ///< 2 bpp: 0 two-bit, 1 one-bit, 2 four-way, 3 left-right, 4 up-down
    uint8_t GroupWeights[4];    ///< 64ths of the quadrant's blocks; palette codes for palette pixels
    uint8_t MixWeights[4];      ///< eighths of (A, B) for choice 1, then for choice 2
    uint32_t Choice2Mask;       ///< applied to choice 2 (RGBA8 as R | G << 8 | B << 16 | A << 24)
    uint8_t CentralWeights[4];  ///< per choice, 64ths of the central block's representatives
    uint8_t ModulationWeights[4]; ///< per choice, eighths of B
    uint8_t PixelWeights[4];    ///< per choice, importance in the fit
};

/// The eight RGBA8 colours of each quadrant's 2 x 2 blocks: A of top-left,
/// top-right, bottom-left, bottom-right, then their B colours.
struct QuadrantGroups
{
    uint8_t Colours[4][8][4];
};

/// Per choice the central weight, modulation value and pixel weight.
struct ChoiceWeights
{
    uint8_t Central[4];
    uint8_t Modulation[4];
    uint8_t Pixel[4];
};

/// Number of colours in a NeighbourPairs array: A then B of the 3 x 3 blocks, row-major.
constexpr uint32_t AMTC_NEIGHBOUR_COLOURS = 18;

/// Modulation value of each choice.
extern const uint8_t StdWeightMapU8[4];

/// Packs an RGBA8 colour as the engine's 32-bit form (R in the low byte).
uint32_t PackRGBA8(const uint8_t colour[4]);
/// Unpacks the engine's 32-bit form.
void UnpackRGBA8(uint32_t packed, uint8_t colour[4]);

/// Rewrites the WindowWidth x WindowHeight records of blend for the central
/// mode centreMode, the neighbours' ChosenMode (neighbours row-major, the
/// centre entry not read) and the trial mask (bits 0 .. 2 flip the hard bit of
/// the top-left, top and left neighbours).
void CreateBlendingAndUpdateWeights(int32_t centreMode, const RegionStats* const neighbours[9], uint32_t trialMask,
                                    const SearchParams* params, BlendPixel* blend);

/// Builds the quadrant groups from the 18 NeighbourPairs colours.
void BuildQuadrantGroups(const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], QuadrantGroups* groups);

/// The pixel's four decoded colours (choice 0 .. 3) and their weights.
void SynthesisePixelColourChoices(const BlendPixel* pixel, const QuadrantGroups* groups, uint8_t colours[4][4],
                                  ChoiceWeights* weights);

/// Interpolated 2 bpp modulation value (0 .. 8) of window pixel (row, column)
/// from the 9 x 17 grid of stored values. code: 2 four neighbours, 3 left and
/// right, 4 above and below. A neighbour value above 8 means the records are
/// broken: prints "bad:<code>" and ends the process with status 1.
int32_t ComputeInterpolatedModVal(uint32_t code, uint32_t row, uint32_t column, const int32_t* values);
