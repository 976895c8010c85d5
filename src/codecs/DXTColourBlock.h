#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Encodes the colour of one 4 x 4 block into an 8-byte BC1 colour block.
/// pixels points at the block's top-left RGBA pixel (red in the lowest byte),
/// stride is the row stride in pixels. With allowTransparency (BC1) every pixel
/// with alpha below 128 becomes transparent (index 3 of three-colour order);
/// without it (the colour part of BC2 and BC3) four-colour order is always used.
void CompressColourData(const unsigned int* pixels, unsigned int* block, unsigned int stride,
                        bool allowTransparency);

/// The four RGBA palette colours (red in the lowest byte) of a colour block whose
/// first 32-bit word is colourWord (colour 0 in the low 16 bits). For format 7,
/// colour 0 not above colour 1 selects three colours and transparent black;
/// formats 8 to 11 always give four colours with alpha 0.
void DecompressColours(unsigned int colourWord, unsigned int* palette, LumakitPixelFormat format);

} // namespace moxtexture
