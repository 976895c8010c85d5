#pragma once

#include "codecs/RUVEVTypes.h"

#include <cstdint>

namespace moxtexture
{

/// Expands the two colours of a RUVEV colour word to 5-bit red, green and blue
/// and 4-bit alpha. First generation: bit 15 and bit 31 mark colour A and colour
/// B opaque. Second generation: bit 31 marks both opaque (bit 15 is the
/// hard-transition flag), and a translucent colour B's alpha gets its low bit set.
void unpackRUVEVColours(uint32_t colourData, bool secondGeneration, Pixel32& colourA, Pixel32& colourB);

/// Widens a 5-bit colour / 4-bit alpha colour to 8 bits per channel.
Pixel32 expandRUVEVColourTo8Bit(const Pixel32& c);

} // namespace moxtexture
