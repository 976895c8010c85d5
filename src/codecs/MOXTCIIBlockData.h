#pragma once

#include "texture/Pixel.h"

#include <cstdint>

namespace moxtexture
{

/// One 64-bit second-generation RUVEV block: the modulation word, then the
/// colour word (bit 0 mode flag, bit 15 hard-transition flag, bit 31 opaque).
struct MOXTCIIBlockData
{
    uint32_t modulationData = 0;
    uint32_t colourData = 0;

    /// Packs colours A and B with one opacity decision: both in the opaque
    /// layouts with bit 31 set when both alphas are 255, else both translucent.
    /// Every field keeps the top bits of its channel; bits 0 and 15 stay.
    void setColours(const Pixel<unsigned char, 4>& a, const Pixel<unsigned char, 4>& b);
};

/// Hard-transition flag of every block (row-major) from its initial colours:
/// set when the block differs from its right or lower neighbour (wrapping) in
/// both colours by more than a squared RGBA distance of 4095 and of a quarter
/// of the squared distance between its own two colours.
void calculateHardTransitionFlags(const Pixel<unsigned char, 4>* coloursA, const Pixel<unsigned char, 4>* coloursB,
                                  unsigned int blocksX, unsigned int blocksY, unsigned char* flags);

} // namespace moxtexture
