/*
 * Packs a block's two RGBA colours into its colour word, and finds blocks whose colours jump
 * sharply against a neighbour. Flags come from whole colour arrays, while packing handles one
 * block at a time.
 */
#include "codecs/MOXTCIIBlockData.h"

#include <algorithm>

namespace moxtexture
{

void MOXTCIIBlockData::setColours(const Pixel<unsigned char, 4>& a, const Pixel<unsigned char, 4>& b)
{
    uint32_t bits;
    if (a[3] == 255 && b[3] == 255)
        bits = 0x80000000u | uint32_t(a[0] >> 3) << 10 | uint32_t(a[1] >> 3) << 5 | uint32_t(a[2] >> 4) << 1 |
               uint32_t(b[0] >> 3) << 26 | uint32_t(b[1] >> 3) << 21 | uint32_t(b[2] >> 3) << 16;
    else
        bits = uint32_t(a[3] >> 5) << 12 | uint32_t(a[0] >> 4) << 8 | uint32_t(a[1] >> 4) << 4 |
               uint32_t(a[2] >> 5) << 1 | uint32_t(b[3] >> 5) << 28 | uint32_t(b[0] >> 4) << 24 |
               uint32_t(b[1] >> 4) << 20 | uint32_t(b[2] >> 4) << 16;
    // The mask drops earlier colours but keeps bits 0 and 15, so both flags must already be in
    // colourData.
    colourData = (colourData & 0x8001u) | bits;
}

namespace
{

uint32_t dist(const Pixel<unsigned char, 4>& a, const Pixel<unsigned char, 4>& b)
{
    uint32_t sum = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        const int d = int(a[c]) - int(b[c]);
        sum += uint32_t(d * d);
    }
    return sum;
}

} // namespace

void calculateHardTransitionFlags(const Pixel<unsigned char, 4>* a, const Pixel<unsigned char, 4>* b,
                                  unsigned int blocksX, unsigned int blocksY, unsigned char* flags)
{
    for (unsigned int by = 0; by < blocksY; ++by)
        for (unsigned int bx = 0; bx < blocksX; ++bx)
        {
            const size_t i = size_t(by) * blocksX + bx;
            // With one column the modulo yields the block itself, so this distance is 0.
            const size_t r = size_t(by) * blocksX + (bx + 1) % blocksX;
            const size_t d = size_t((by + 1) % blocksY) * blocksX + bx;
            const uint32_t own = dist(a[i], b[i]) >> 2;
            const uint32_t right = std::min(dist(a[i], a[r]), dist(b[i], b[r]));
            const uint32_t below = std::min(dist(a[i], a[d]), dist(b[i], b[d]));
            // If a block's own colours are equal, a 64-step jump in one channel of both gives 4096
            // > 4095 and sets the flag; 63 steps give 3969 and do not.
            flags[i] = std::max(right, below) > std::max(own, 4095u) ? 1 : 0;
        }
}

} // namespace moxtexture
