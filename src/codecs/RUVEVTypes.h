#pragma once

#include <cstdint>

namespace moxtexture
{

/// One 64-bit RUVEV block as stored: the modulation word, then the colour word,
/// each little-endian.
struct RUVEVWord
{
    uint32_t modulationData;
    uint32_t colourData;
};

/// An 8-bit colour: red, green, blue, alpha in that byte order.
struct Pixel32
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

/// A colour with signed 32-bit channels, for interpolation sums.
struct Pixel128S
{
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t alpha;
};

} // namespace moxtexture
