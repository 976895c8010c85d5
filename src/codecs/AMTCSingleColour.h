#pragma once

#include <cstdint>

/// Options of a best-match row: 0 .. 4 the plain weights of B 0, 3/8, 1/2,
/// 5/8, 1; 5 .. 7 and 8 .. 10 the weights 3/8, 1/2, 5/8 of variants 1 and 2.
constexpr int AMTC_BEST_MATCH_OPTIONS = 11;

/// For one 8-bit target value, per option: squared error (capped at 255), the
/// colour A level and the colour B level.
struct AMTCBestMatchRow
{
    uint8_t Options[AMTC_BEST_MATCH_OPTIONS][3];
};

/// The per-channel answer tables of single-colour blocks, one row per target
/// value. Names give the level sets of the channel in A and B.
struct AMTCBestMatchTables
{
    AMTCBestMatchRow BestMatches_RGB_5_5[256];
    AMTCBestMatchRow BestMatches_RGB_4_5[256];
    AMTCBestMatchRow BestMatches_RGB_4_4[256];
    AMTCBestMatchRow BestMatches_RGB_3_4[256];
    AMTCBestMatchRow BestMatches_RGB_3_5[256];
    AMTCBestMatchRow BestMatches_Alpha_TC1_3_3[256];
    AMTCBestMatchRow BestMatches_Alpha_TC2_3_3[256];
    AMTCBestMatchRow FullAlphaBlends; ///< every option {0, 255, 255}
};

/// The tables, generated on first use (thread-safe) and constant afterwards.
const AMTCBestMatchTables& GetBestMatchTables();

/// The colour pair whose interpolation at one modulation weight comes nearest
/// to target. punchThrough: the block is in the punch-through mode; variant 0,
/// 1 or 2 selects which pairs the middle weights use. format receives
/// {1, 1, 0, x} with x 1 for an opaque or first-generation translucent pair and
/// 0 for a second-generation translucent one, or all zeros when a
/// first-generation pair needs colour B opaque.
void GetSingleColourBestMatchReps(const uint8_t target[4], int punchThrough, int secondGeneration, int variant,
                                  uint8_t colourA[4], uint8_t colourB[4], uint8_t format[4]);

/// Picks the option of the smallest summed error over the four channel rows and
/// writes its pair. Returns the modulation index of the option (0 .. 3).
int SelectBestGivenTables(const AMTCBestMatchRow* red, const AMTCBestMatchRow* green,
                          const AMTCBestMatchRow* blue, const AMTCBestMatchRow* alpha, int punchThrough,
                          int variant, uint8_t colourA[4], uint8_t colourB[4]);
