#pragma once

#include "texture/Pixel.h"

#include <cstdint>

namespace moxtexture
{

/// The colour a decoder paints at weight w of 8 between a and b (0 is a, 8 is b).
inline Pixel<unsigned char, 4> blendEighths(const Pixel<unsigned char, 4>& a, const Pixel<unsigned char, 4>& b,
                                            unsigned int w)
{
    Pixel<unsigned char, 4> out;
    for (unsigned c = 0; c < 4; ++c)
        out[c] = static_cast<unsigned char>((a[c] * (8 - w) + b[c] * w) >> 3);
    return out;
}

/// Squared distance of two colours over all four channels.
inline uint32_t colourError(const Pixel<unsigned char, 4>& a, const Pixel<unsigned char, 4>& p)
{
    uint32_t sum = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        const int d = int(a[c]) - int(p[c]);
        sum += uint32_t(d * d);
    }
    return sum;
}

/// Moves a block's colours a and b by a least-squares fit of the residual
/// P - (1 - h) IA - h IB of its n pixels (h each pixel's weight towards B,
/// 0 to 1). A block whose mean residual has a squared length below
/// skipThreshold is left as it is; one whose weights barely vary has its
/// colours shifted by the mean residual and drawn towards each other.
void fitBlockColours(const Pixel<unsigned char, 4>* const* source, const Pixel<unsigned char, 4>* const* ia,
                     const Pixel<unsigned char, 4>* const* ib, const float* h, unsigned int n,
                     float skipThreshold, Pixel<unsigned char, 4>& a, Pixel<unsigned char, 4>& b);

} // namespace moxtexture
