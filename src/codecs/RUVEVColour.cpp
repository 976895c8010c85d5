/*
 * Splits a 32-bit colour word into its two colours and widens them for display. unpackRUVEVColours
 * yields 5-bit red, green and blue with 4-bit alpha, and expandRUVEVColourTo8Bit takes that
 * intermediate form to full bytes, so it expects channels already in those ranges.
 */
#include "codecs/RUVEVColour.h"

namespace moxtexture
{

namespace
{

uint8_t field(uint32_t word, unsigned lowBit, unsigned bits)
{
    return uint8_t((word >> lowBit) & ((1u << bits) - 1u));
}

// Repeating the top bit in the new low bit keeps both ends of the range exact: 0 stays 0, 8
// becomes 17 and 15 becomes 31.
uint8_t widen4To5(uint8_t v)
{
    return uint8_t((v << 1) | (v >> 3));
}

uint8_t widen3To5(uint8_t v)
{
    return uint8_t((v << 2) | (v >> 1));
}

} // namespace

void unpackRUVEVColours(uint32_t colourData, bool secondGeneration, Pixel32& colourA, Pixel32& colourB)
{
    const bool opaqueA = secondGeneration ? (colourData >> 31) & 1 : (colourData >> 15) & 1;
    const bool opaqueB = (colourData >> 31) & 1;

    if (opaqueA)
    {
        colourA.red = field(colourData, 10, 5);
        colourA.green = field(colourData, 5, 5);
        colourA.blue = widen4To5(field(colourData, 1, 4));
        colourA.alpha = 15;
    }
    else
    {
        colourA.red = widen4To5(field(colourData, 8, 4));
        colourA.green = widen4To5(field(colourData, 4, 4));
        colourA.blue = widen3To5(field(colourData, 1, 3));
        // Doubling three bits gives at most 14, which expands to 238, so a translucent colour A
        // never reaches the 15 of an opaque one.
        colourA.alpha = uint8_t(field(colourData, 12, 3) << 1);
    }

    if (opaqueB)
    {
        colourB.red = field(colourData, 26, 5);
        colourB.green = field(colourData, 21, 5);
        colourB.blue = field(colourData, 16, 5);
        colourB.alpha = 15;
    }
    else
    {
        colourB.red = widen4To5(field(colourData, 24, 4));
        colourB.green = widen4To5(field(colourData, 20, 4));
        colourB.blue = widen4To5(field(colourData, 16, 4));
        colourB.alpha = uint8_t(field(colourData, 28, 3) << 1);
        // With the low bit set, alpha fields 0 to 7 become 1 to 15 instead of 0 to 14.
        if (secondGeneration)
            colourB.alpha |= 1;
    }
}

Pixel32 expandRUVEVColourTo8Bit(const Pixel32& c)
{
    Pixel32 r;
    r.red = uint8_t((c.red << 3) | (c.red >> 2));
    r.green = uint8_t((c.green << 3) | (c.green >> 2));
    r.blue = uint8_t((c.blue << 3) | (c.blue >> 2));
    r.alpha = uint8_t((c.alpha << 4) | c.alpha);
    return r;
}

} // namespace moxtexture
