#pragma once

#include <cstdint>

/// Weighted second-moment sums of RGBA colours: the upper triangle in the
/// order RR, RG, RB, RA, GG, GB, GA, BB, BA, AA.
struct CovarSum
{
    double Sum[10];
};

/// Four axes (axis k is row k: its R, G, B and A components) and the range of
/// projections seen on each. An empty box has Min = +FLT_MAX, Max = -FLT_MAX.
struct OrientedBBox
{
    float Axes[4][4];
    float Min[4];
    float Max[4];
};

/// A float value v in (0, 255) is looked up in entry int(v) >> 3 (colour) or
/// int(v) >> 5 (alpha); it takes Upper when v >= Threshold.
struct LevelThreshold
{
    float Threshold;
    uint8_t Lower;
    uint8_t Upper;
};

/// Nearest 3-, 4- and 5-bit level (rows 0, 1, 2) of every byte; ties take the lower.
extern const uint8_t (&MapU8_3Through5BitTo8)[3][256];
/// Per 3-, 4- and 5-bit level set, 32 entries each covering 8 values.
extern const LevelThreshold (&FloatMap3Through5BitTo8)[3][32];
/// Alpha sets 0 (first generation), 1 (second generation A), 2 (second
/// generation B), 8 entries each covering 32 values.
extern const LevelThreshold FloatMapAlphasBitTo8[3][8];

/// Adds the weighted products of colour (minus 128 per channel when centre is
/// nonzero). Products in single precision, sums in double.
void UpdateCovarSumI(CovarSum* sum, int centre, const uint8_t colour[4], float weight);

/// Adds the weighted products of a float colour.
void UpdateCovarSumF(CovarSum* sum, const float colour[4], float weight);

/// Covariance of sums already divided by the total weight around mean, its
/// eigenvalues in descending order and the unit eigenvectors as rows (ready to
/// copy into OrientedBBox::Axes). Equal eigenvalues keep their axis order.
void CovarSumToSortedEigenVecs(const CovarSum* sum, const float mean[4], float eigenvalues[4],
                               float eigenvectors[16]);

/// Copies the axes and makes the box empty.
void InitOrientedBBox(OrientedBBox* box, const float axes[16]);

/// Identity axes; Min = Max = colour.
void InitOrientedBBoxToSingleColour(OrientedBBox* box, const float colour[4]);

bool OrientedBBoxIsEmpty(const OrientedBBox* box);

void AddIColourToOrientedBBox(OrientedBBox* box, const uint8_t colour[4]);
void AddFColourToOrientedBBox(OrientedBBox* box, const float colour[4]);

/// Moves the box by colour: adds its projections to Min and Max.
void OffsetOrientedBBox(OrientedBBox* box, const uint8_t colour[4]);

/// Sum of the four extents.
float SizeOfOrientedBBox(const OrientedBBox* box);

/// Moves colour into the box (orthonormal axes assumed). A colour already
/// inside is left bit-identical.
void ClampToOrientedBBox(const OrientedBBox* box, float colour[4]);

void ConvertIntPixelToFloat(const uint8_t colour[4], float out[4]);

/// Snaps colour in place to a storable colour-B value: alpha above 249 is kept
/// (opaque), 0 stays (translucent), others take the nearest first-generation
/// alpha level; R, G and B take 5-bit levels when opaque, 4-bit otherwise.
void MakeApproximately5554(uint8_t colour[4]);

/// The nearest pair of colours the RUVEV formats of the generation can store.
/// Channel ties at a threshold push the pair apart (A down, B up when equal).
void MapToRepresentableColours(int secondGeneration, const float colourA[4], const float colourB[4],
                               uint8_t outA[4], uint8_t outB[4]);

void MapToRepresentableColoursInt(int secondGeneration, const uint8_t colourA[4], const uint8_t colourB[4],
                                  uint8_t outA[4], uint8_t outB[4]);

/// out = A + t (B - A) per channel, clamped to 0 .. 255 when t is outside 0 .. 1.
void MixPixelF(float out[4], const uint8_t colourA[4], const uint8_t colourB[4], float t);
