#pragma once

#include <cstdint>

namespace moxtexture
{

/// Four output rows between the centres of two block rows, P above and R below,
/// over the groups of pixels between the centres of block columns px and px + 1.
struct RUVEVBand
{
    /// Per block column of P and of R: colours A and B as 16-bit lanes r, g, b
    /// and 2 a (5-bit colour, 4-bit alpha doubled).
    const uint64_t* pA;
    const uint64_t* pB;
    const uint64_t* rA;
    const uint64_t* rB;
    /// Second generation: per block column of P and of R, colours A and B widened
    /// to 8 bits (16-bit lanes), for the hard transitions.
    const uint64_t* pA8;
    const uint64_t* pB8;
    const uint64_t* rA8;
    const uint64_t* rB8;
    /// Per block column of P and of R: the modulation and colour words (4 bpp).
    const uint32_t* pMod;
    const uint32_t* rMod;
    const uint32_t* pColour;
    const uint32_t* rColour;
    /// Per row (offset 0 .. 3 below P's centre), per pixel of the full surface
    /// row: the codes, which at 2 bpp are the blend weights 0 .. 8 of colour B
    /// (at 4 bpp the kernel reads the words instead).
    const uint8_t* codes[4];
    const uint8_t* weights[4];
    /// Nonzero for the groups of hard transitions (second generation); null for none.
    const uint8_t* hard;
    /// Per row: its first pixel (RGBA).
    unsigned char* out[4];
    /// The groups decoded: firstGroup .. endGroup - 1, each whole inside the
    /// output, each with its right neighbour px + 1 in the surface.
    uint32_t firstGroup;
    uint32_t endGroup;
    /// Bits of a pixel (red lowest) that a punch-through code clears; 0 at 2 bpp.
    uint32_t punchThroughClears;
    bool twoBpp;
    /// Also the group of the last block column, which wraps around to the first
    /// pixels of the rows (the output spans the surface's width; at the second
    /// generation the group has no hard transition).
    bool wrapGroup;
};

/// Whether the processor runs ruvevDecodeBandAVX2.
bool ruvevBandKernelAvailable();

/// Decodes the band's groups with AVX2, the bytes of the row kernels exactly.
void ruvevDecodeBandAVX2(const RUVEVBand& band);

/// The plain 2 bpp weights of the four rows of a block row (eight per block and
/// row, with the repeated bits of pixels (0, 0) and (4, 2)) and the blocks'
/// sub-modes, from their modulation and colour words: as many whole groups of
/// four blocks as there are. Returns the number of blocks done.
uint32_t ruvevTwoBppValuesAVX2(const uint32_t* mod, const uint32_t* colour, uint32_t blocksX,
                               uint8_t* const weights[4], uint8_t* subModes);

/// The 2 bpp codes of the blocks of one row from the plain weights of the rows
/// above (u), of the row (m, 0 on the pixels that interpolating blocks fill in)
/// and below (d), each readable one byte before and after, as the SSE2 row code
/// does: as many whole groups of four blocks as the row holds. Returns the
/// number of blocks done.
uint32_t ruvevTwoBppCodesAVX2(const uint8_t* u, const uint8_t* m, const uint8_t* d, const uint8_t* subModes,
                              uint32_t blocksX, uint32_t y, uint8_t* codes);

/// The colours of n blocks from their colour words, with AVX2: colours A and B
/// as 16-bit lanes with the alpha lane doubled (a5d, b5d) and, when the
/// pointers are set (second generation), widened to 8 bits (a8, b8) with the
/// hard-transition flags.
void ruvevBlockColoursAVX2(const uint32_t* colour, uint32_t n, bool second, uint64_t* a5d, uint64_t* b5d,
                           uint64_t* a8, uint64_t* b8, uint8_t* hard);

} // namespace moxtexture
