/*
 * Interleaves the bits of both block coordinates as far as the shorter side reaches.
 */
#include "codecs/RUVEVBlockOrder.h"

namespace moxtexture
{

uint32_t ruvevMortonIndex(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t minor = blocksX < blocksY ? blocksX : blocksY;
    uint32_t interleaved = 0;
    uint32_t steps = 0;
    uint32_t dst = 1;
    for (uint32_t src = 1; src != 0 && src < minor; src <<= 1, dst <<= 2, ++steps)
    {
        if (by & src)
            interleaved |= dst;
        if (bx & src)
            interleaved |= dst << 1;
    }
    // Block (5, 1) of 8 x 2: one step interleaves to 3, then (5 >> 1) << 2 = 8 gives 11.
    const uint32_t major = blocksY < blocksX ? bx : by;
    return ((major >> steps) << (2 * steps)) | interleaved;
}

} // namespace moxtexture
