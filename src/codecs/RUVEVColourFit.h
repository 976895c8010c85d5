#pragma once

#include "texture/Pixel.h"

namespace moxtexture
{

/// Moves a block's colours a and b by a least-squares fit of the residual
/// P - (1 - h) IA - h IB of its n pixels (h each pixel's weight towards B,
/// 0 to 1). A block whose mean residual has a squared length below
/// skipThreshold is left as it is; one whose weights barely vary has its
/// colours shifted by the mean residual and drawn towards each other.
void fitBlockColours(const Pixel<unsigned char, 4>* const* source, const Pixel<unsigned char, 4>* const* ia,
                     const Pixel<unsigned char, 4>* const* ib, const float* h, unsigned int n,
                     float skipThreshold, Pixel<unsigned char, 4>& a, Pixel<unsigned char, 4>& b);

} // namespace moxtexture
