#pragma once

#include "texture/PixelType.h"

namespace moxtexture
{

/// Error-diffusion dither of width x height x depth pixels of 8-bit r, g, b, a
/// (4 bytes each) to the channel depths that target can hold. Each channel of
/// 1 to 7 bits in the target is quantised column by column, its error spread
/// to the right, lower-right and lower neighbours of the same slice; channels
/// of 0 or at least 8 bits stay as they are. The caller passes a buffer of that
/// many pixels; nothing is checked.
void Dither(unsigned char* data, PixelType target, unsigned int width, unsigned int height,
            unsigned int depth);

/// The bits that target keeps of red, green, blue and alpha (0 for none).
void GetDitherDepths(PixelType target, uint8_t depths[4]);

} // namespace moxtexture
