#pragma once

#include "codecs/RUVEVTypes.h"

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// True when n is a nonzero power of two.
inline bool ruvevIsPowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

/// Morton (twiddled) number of block (bx, by) in a surface of blocksX x blocksY
/// blocks: by gives the lower bit of each interleaved pair, bx the upper, and the
/// coordinate along the longer axis keeps its remaining high bits on top. The
/// number lies below blocksX x blocksY only when both counts are powers of two.
uint32_t ruvevMortonIndex(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY);

/// Mathematical modulo: the result lies in 0 .. n - 1 for negative a as well.
inline int ruvevWrap(int a, int n)
{
    const int r = a % n;
    return r < 0 ? r + n : r;
}

/// Reads block number index (8 bytes each, two little-endian words).
inline RUVEVWord ruvevReadBlock(const unsigned char* data, size_t index)
{
    const unsigned char* p = data + index * 8;
    RUVEVWord w;
    w.modulationData = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    w.colourData = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    return w;
}

} // namespace moxtexture
