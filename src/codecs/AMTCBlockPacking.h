#pragma once

#include "codecs/AMTCBlending.h"
#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCImage.h"
#include "codecs/AMTCPackedFitting.h"

#include <cstdint>

/// 4 bpp palette pixels store their modulation choice through this table,
/// indexed by the pixel's row and column inside the block and the choice.
extern const uint8_t PalModRemapper4Col[4][4][4];

/// Appends the low bits bits of value to a modulation word built from the
/// top down: after the last append the first value sits in the lowest bits.
uint32_t AppendModulationBits(uint32_t word, uint32_t bits, uint32_t value);

/// Colour word of a block from its representative pair (RGBA8 each), both
/// generations' layouts, without the mode bits.
uint32_t PackColourWord(const uint8_t colourA[4], const uint8_t colourB[4], uint8_t secondGeneration);

/// The colour-word bits that select mode at 2 or 4 bpp. Another bit depth
/// prints a message and aborts (the mode list never lets one through).
uint32_t ModeColourBits(uint32_t bitsPerPixel, uint32_t mode);

/// Output block number of block (blockRow, blockColumn): raster with
/// linearOrder, else the twiddled number of TwiddleUV.
uint32_t PackedBlockIndex(const SearchParams* params, uint32_t blockRow, uint32_t blockColumn, uint32_t linearOrder);

/// Packs block (blockRow, blockColumn) from its settled mode and pairs and its
/// neighbours' into the 8 bytes of its output block (the modulation word then
/// the colour word, little-endian). blend and fit are the caller's working
/// space for one window.
void PackLocalBlock(const AMTCImage* image, const SearchParams* params, RegionStats* const* regRow,
                    BlendPixel* blend, PackedFittingParams* fit, uint8_t* output, uint32_t linearOrder,
                    uint32_t blockRow, uint32_t blockColumn);

/// Packs every block of the image into output (BlocksWide x BlocksHigh
/// blocks of 8 bytes).
void PackAllBlocks(const AMTCImage* image, const SearchParams* params, RegionStats* const* regRow,
                   BlendPixel* blend, PackedFittingParams* fit, uint8_t* output, uint32_t linearOrder);
