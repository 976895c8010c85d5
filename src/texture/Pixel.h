#pragma once

#include <cstddef>

namespace moxtexture
{

/// N values of type T, channel 0 first, packed without gaps: one element of
/// the samplers, the image-stretching functions and the codecs.
template <typename T, unsigned int N> struct Pixel
{
    T channels[N];

    T& operator[](std::size_t i) { return channels[i]; }
    const T& operator[](std::size_t i) const { return channels[i]; }
};

static_assert(sizeof(Pixel<unsigned char, 3>) == 3, "pixels are packed");
static_assert(sizeof(Pixel<short, 3>) == 6, "pixels are packed");

} // namespace moxtexture
