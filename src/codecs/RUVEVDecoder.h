#pragma once

#include "codecs/RUVEVTypes.h"

namespace moxtexture
{

/// Decodes a first-generation RUVEV surface to 8-bit RGBA, width x height pixels
/// with row stride width x 4. mode 1 selects 2 bpp (8 x 4 blocks), any other
/// value 4 bpp (4 x 4 blocks). The data holds the blocks of the surface padded to
/// at least 16 x 8 (2 bpp) or 8 x 8 (4 bpp) pixels, in Morton block order: that
/// is (padded width / block width) x (padded height / 4) blocks of 8 bytes.
/// Returns the compressed size of the padded surface in bytes, or 0 without
/// writing anything when a pointer is null, a size is negative, the output would
/// not fit 32-bit byte counts, memory runs out, or the padded block counts are
/// not powers of two (the Morton order is undefined for them). Pixels of a
/// partial block column or row at the right or bottom edge are set to 0.
/// maxThreads 1 decodes on the calling thread; 0 lets a large surface use every
/// worker of the texture library's pool, n at most n threads (never from a job
/// of that pool). The bytes written do not depend on it.
int MOXTDecompressRUVEV(const void* compressedData, int mode, int width, int height, unsigned char* output,
                        unsigned int maxThreads = 1);

/// The decoding core: width / block width x height / 4 blocks in Morton order,
/// both counts powers of two. Writes width x height pixels. Returns
/// width x height / 4 at 2 bpp and width x height / 2 at 4 bpp, or 0 without
/// writing when the block counts are not powers of two.
unsigned int ruvevDecompress(const unsigned char* compressedData, Pixel32* output, unsigned int width,
                             unsigned int height, unsigned char bpp);

/// Unpacks one block's modulation values and sub-modes into 16 x 8 grids
/// (indexed [x][y]) at offset (xOffset, yOffset) of a 2 x 2 block group. Values
/// are 2-bit (a 1-bit value is stored as 0 or 3). The mode grid holds the mode
/// flag at 4 bpp and the 2 bpp sub-mode: 0 for one-bit modulation, 1 averaging
/// both directions, 2 horizontally, 3 vertically.
void unpackModulations(const RUVEVWord& word, int xOffset, int yOffset, int (*values)[8], int (*modes)[8],
                       unsigned char bpp);

/// Fills output[dy * blockWidth + dx] with the 8-bit bilinear blend of the
/// 5-bit colour / 4-bit alpha block colours P, Q, R, S for every pixel of the
/// block-sized area that starts at P's block centre.
void interpolateColours(Pixel32 colourP, Pixel32 colourQ, Pixel32 colourR, Pixel32 colourS, Pixel128S* output,
                        unsigned char bpp);

/// Modulation weight (0 .. 8) of the grid position of a 2 x 2 block group.
/// Sets punchThrough for a 4 bpp mode-1 value 2 unless centreUsesPlainWeights,
/// which makes a 4 bpp mode-1 value use the weights 0, 3, 5, 8 instead.
int ruvevModulationWeight(const int (*values)[8], const int (*modes)[8], int x, int y, unsigned char bpp,
                          bool centreUsesPlainWeights, bool& punchThrough);

} // namespace moxtexture
