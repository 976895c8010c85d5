#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Encodes one surface of 8-bit RGBA pixels (width x height, rows packed, red
/// first) into BC1 (format 7), BC2 (8, 9), BC3 (10, 11), BC4 (12, red) or BC5
/// (13, red and green) blocks in raster order. A surface that is not whole
/// blocks is padded by repeating its last columns and rows. signedData makes
/// BC4 and BC5 read the channels as two's-complement values.
/// Returns the bytes of block data: W x H for formats 8-11 and 13, W x H / 2 for
/// 7 and 12, with W and H the width and height raised to multiples of 4. With a
/// null source or destination only that size is reported. Returns 0 for any
/// other format and when the size does not fit 32 bits.
unsigned int DXTCompress(const void* source, void* destination, unsigned int width, unsigned int height,
                         LumakitPixelFormat format, bool signedData);

/// Decodes BC1-BC5 blocks (formats 7 to 13) of a width x height surface: four
/// bytes per pixel (red, green, blue, alpha) for formats 7-11, one (red) for 12
/// and two (red, green) for 13, top row first, rows packed. The blocks cover the
/// size raised to multiples of 4. signedData makes BC4 and BC5 two's-complement.
/// Returns width x height x the decoded pixel size, also as a size query when a
/// pointer is null; 0 for any other format and when the size does not fit 32 bits.
unsigned int DXTDecompress(const void* blocks, void* destination, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, bool signedData);

} // namespace moxtexture
