#pragma once

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// What a pixel's modulation code means for a hard transition. At 4 bpp the
/// code is mode flag x 4 + 2-bit value; at 2 bpp it is the finished weight 0 .. 8.
struct RUVEVCodeTable
{
    uint8_t plain[16];   ///< weight with the plain 0, 3, 5, 8 values
    uint8_t palette[16]; ///< 1 where a hard transition takes a palette colour
};

/// The 4 bpp code of a punch-through pixel (mode 1, value 2).
constexpr uint8_t kRUVEVPunchThroughCode = 6;

/// One output row of a surface: the vertical blends of the block colours of the
/// two block rows around it, and the modulation of its pixels.
struct RUVEVRow
{
    /// Per block column: (4 - dy) P + dy R of colour A, 16-bit lanes r, g, b and
    /// 2 a (the alpha lane doubled, which the scaling of the sums relies on).
    const uint64_t* colourA;
    const uint64_t* colourB; ///< the same for colour B
    const uint8_t* skip;     ///< nonzero for block groups decoded elsewhere; null for none
    const uint8_t* codes;    ///< per pixel of the full surface row
    const uint8_t* weights;  ///< blend weight 0 .. 8 of colour B per pixel of the full surface row
    unsigned char* out;      ///< first pixel of the output row
    uint32_t blocksX;
    uint32_t outWidth; ///< pixels written, at most blocksX x block width
    /// Bits of a packed pixel (red lowest) that punch-through clears: 0 at 2 bpp,
    /// where codes are weights.
    uint32_t punchThroughClears;
    bool twoBpp;
    /// Groups tiledFrom .. tiledTo - 1 are decoded elsewhere as well.
    uint32_t tiledFrom = 0;
    uint32_t tiledTo = 0;
};

/// Visits the runs of one row's block groups in pixel order: group px (its right
/// neighbour qx) covers pixels x .. x + (dxEnd - dxBegin) - 1 with offsets
/// dxBegin .. dxEnd - 1 from the centre of block px. The first run is the
/// right half of the group that wraps around the left edge. Groups skipFrom ..
/// skipTo - 1 are passed over.
template <typename F>
void forEachRUVEVRun(uint32_t blocksX, uint32_t blockWidth, uint32_t outWidth, F run, uint32_t skipFrom = 0,
                     uint32_t skipTo = 0)
{
    const uint32_t half = blockWidth / 2;
    const uint32_t first = outWidth < half ? outWidth : half;
    if (first != 0)
        run(blocksX - 1, 0u, half, half + first, 0u);
    for (uint32_t px = 0; px < blocksX; ++px)
    {
        if (px == skipFrom && skipTo > skipFrom)
        {
            px = skipTo;
            if (px >= blocksX)
                break;
        }
        const uint32_t x = px * blockWidth + half;
        if (x >= outWidth)
            break;
        const uint32_t left = outWidth - x;
        const uint32_t end = left < blockWidth ? left : blockWidth;
        const uint32_t limit = px + 1 == blocksX ? half : end;
        run(px, px + 1 == blocksX ? 0u : px + 1, 0u, end < limit ? end : limit, x);
    }
}

/// Decodes the blended (not hard-transition) pixels of a row in portable
/// 64-bit arithmetic.
void ruvevBlendRowPortable(const RUVEVRow& row);

/// The same with SSE2 where the build has it, else the portable path.
void ruvevBlendRowFast(const RUVEVRow& row);

/// Whether ruvevBlendRowFast uses vector instructions in this build.
bool ruvevFastRowIsVectorised();

/// Bilinear 8-bit sums of a block group's colours are kept as four 16-bit lanes
/// (red lowest); these turn them into an RGBA pixel.
inline uint32_t ruvevPackLanes(uint64_t lanes)
{
    const uint64_t y = lanes | (lanes >> 8);
    return uint32_t((y & 0xFFFFu) | ((y >> 16) & 0xFFFF0000u));
}

/// (a (8 - w) + b w) / 8 on every lane; lanes at most 255.
inline uint64_t ruvevBlendLanes(uint64_t a, uint64_t b, unsigned w)
{
    return ((a * (8 - w) + b * w) >> 3) & 0x00FF00FF00FF00FFull;
}

/// Stores a packed pixel (red in the low byte) as red, green, blue, alpha.
inline void ruvevStorePixel(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

/// Lanes of a 5-bit colour / 4-bit alpha or an 8-bit colour.
inline uint64_t ruvevLanes(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return uint64_t(r) | uint64_t(g) << 16 | uint64_t(b) << 32 | uint64_t(a) << 48;
}

} // namespace moxtexture
