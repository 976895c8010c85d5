#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Decodes one ETC surface: formats 6 (ETC1) and 22 to 26 (ETC2 RGB, RGBA, RGB with
/// 1-bit alpha, EAC R11, EAC RG11). Blocks of 4 x 4 texels are read row by row, 8
/// bytes each (16 for formats 23 and 26). The output is row-major, width texels a
/// row: 8-bit RGB for 6 and 22, 8-bit RGBA for 23 and 24, one 16-bit red value for
/// 25 and 16-bit red then green for 26. The 16-bit values are the 11-bit EAC values
/// widened by bit replication (see etc::WidenEAC11), signed when isSigned is set.
/// Texels of edge blocks outside the surface are dropped. With a null source or
/// destination only the size is answered. Returns width x height x bytes per texel,
/// or 0 for another format or when that count does not fit 32 bits.
unsigned int ETCDecompress(const void* source, void* destination, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, bool isSigned);

} // namespace moxtexture
