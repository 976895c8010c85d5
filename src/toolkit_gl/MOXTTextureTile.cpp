/*
 * Builds a square texture by repeating a single 2D image, level by level, into a newly allocated
 * v3 texture. MOXTTextureTile checks the header and data sizes first, then works in whole blocks:
 * twiddled data go through TileMortonBlocks, the rest through Lumakit_TextureLoadTiled.
 * RawDataSize must agree with the buffer Lumakit_TextureCreateRaw makes, since each level is
 * checked against that total before it is written. The output pointer stays null unless all the
 * chosen levels were tiled.
 */
#include "toolkit_gl/MOXTTexture.h"

#include "codecs/RUVEVBlockOrder.h"
#include "texture/LumakitC.h"
#include "texture/PixelType.h"

#include <algorithm>
#include <cstring>
#include <new>

using moxtexture::CMOXTextureHeader;
using moxtexture::MOXTextureHeaderV3;

namespace
{
// Allocates a uint8_t array, which is why MOXTTextureTile releases it with delete[] on a uint8_t
// pointer. Exhausted memory gives null, not an exception.
void* AllocateBytes(uint64_t bytes)
{
    if (bytes > SIZE_MAX)
        return nullptr;
    return new (std::nothrow) uint8_t[size_t(bytes)];
}

// Rounds down to whole blocks but never below one: 16 texels at level 3 leave 2, and 2 / 4 gives
// 0, raised to 1. The level test avoids a shift by 32 or more, which is undefined for a 32-bit
// value.
uint32_t Blocks(uint32_t dim, uint32_t level, uint32_t block)
{
    return std::max(1u, (level >= 32 ? 0u : dim >> level) / block);
}

// Repeats a level of first-generation RUVEV blocks, whose order is the
// decoder's: Morton numbers over a grid that need not be square.
void TileMortonBlocks(uint8_t* destination, uint32_t toX, uint32_t toY, const uint8_t* source, uint32_t fromX,
                      uint32_t fromY, uint32_t blockBytes)
{
    // Source and destination are numbered over their own grids, so the coordinates wrap before the
    // source number is taken: with fromX 2, destination column 3 reads source column 1.
    for (uint32_t y = 0; y < toY; ++y)
        for (uint32_t x = 0; x < toX; ++x)
            std::memcpy(destination + uint64_t(moxtexture::ruvevMortonIndex(x, y, toX, toY)) * blockBytes,
                        source + uint64_t(moxtexture::ruvevMortonIndex(x % fromX, y % fromY, fromX, fromY)) *
                                     blockBytes,
                        blockBytes);
}

// Bytes Lumakit_TextureCreateRaw leaves for the data of a full chain of a
// size x size texture with the given block minimums.
uint64_t RawDataSize(uint32_t size, uint32_t minWidth, uint32_t minHeight, uint32_t bitsPerPixel)
{
    // Size 8 with 4 x 4 minimums at 4 bits: levels 8, 4, 2 and 1 count 64 + 16 + 16 + 16 = 112
    // elements, or 56 bytes.
    uint64_t elements = 0;
    for (uint32_t s = size;; s /= 2)
    {
        elements += uint64_t(std::max(s, minWidth)) * std::max(s, minHeight);
        if (s / 2 == 0)
            break;
    }
    return elements * bitsPerPixel / 8;
}
} // namespace

void MOXTTextureTile(MOXTextureHeaderV3** out, const MOXTextureHeaderV3* in, size_t inSize, int repeat)
{
    if (out == nullptr)
        return;
    *out = nullptr;
    if (in == nullptr || inSize < moxtexture::MOX_HEADER_V3_SIZE || repeat < 1)
        return;
    MOXTextureHeaderV3 h;
    std::memcpy(static_cast<void*>(&h), in, moxtexture::MOX_HEADER_V3_SIZE);
    // The size test above keeps the subtraction from inSize from wrapping.
    if (h.u32Version != moxtexture::MOX_VERSION_3 || h.u32NumFaces != 1 || h.u32NumSurfaces != 1 ||
        h.u32Depth != 1 || h.u32Width == 0 || h.u32Height == 0 || h.u32MIPMapCount == 0 ||
        h.u32MetaDataSize > inSize - moxtexture::MOX_HEADER_V3_SIZE)
        return;
    const CMOXTextureHeader input(h);
    const size_t dataStart = moxtexture::MOX_HEADER_V3_SIZE + h.u32MetaDataSize;
    if (!input.isSizeValid() || input.getDataSize(-1, true, true) > inSize - dataStart)
        return;

    const moxtexture::PixelType format(h.u64PixelFormat);
    unsigned blockWidth = 1, blockHeight = 1, blockDepth = 1;
    format.getFormatMinDims(blockWidth, blockHeight, blockDepth);
    const uint32_t bitsPerPixel = format.getBitsPerPixel();
    // Tiling copies whole bytes, so a block must fill them: 4 x 4 at 4 bits is 64 bits, or 8
    // bytes.
    const uint64_t blockBits = uint64_t(blockWidth) * blockHeight * bitsPerPixel;
    if (blockBits == 0 || blockBits % 8 != 0)
        return;
    const uint32_t blockBytes = uint32_t(blockBits / 8);
    // The side comes from the width alone: a 64 x 32 input with repeat 2 becomes 128 x 128.
    const uint64_t size64 = uint64_t(uint32_t(repeat)) * h.u32Width;
    if (size64 > 0xFFFFFFFFu)
        return;
    const uint32_t size = uint32_t(size64);
    // First-generation RUVEV data are stored in twiddled block order.
    const bool twiddled = format.isCompressed() && h.u64PixelFormat < 4;

    // Levels while the next one is still smaller than the output, plus one; only those
    // the input holds are tiled, and the MIP count says exactly how many were.
    uint32_t levels = 1;
    // Size 8 gives 3 levels (8, 4 and 2), as the loop stops once 2 << l reaches the size.
    if (size >= 2)
        for (uint32_t l = 0; l < 31 && (2ull << l) < size; ++l)
            levels = l + 2;
    levels = std::min(levels, h.u32MIPMapCount);
    // Below 65536 blocks a side, both coordinates fit 16 bits and their interleaved number fits
    // 32. Level 0 has the largest grid, so testing it covers the others.
    if (twiddled && (Blocks(size, 0, blockWidth) >= 65536 || Blocks(size, 0, blockHeight) >= 65536))
        return;

    MOXTextureHeaderV3 result = h;
    result.u32Width = result.u32Height = size;
    result.u32MIPMapCount = levels;
    result.u32MetaDataSize = 0;
    if (!CMOXTextureHeader(result).isSizeValid())
        return;

    MOXTextureHeaderV3* raw = Lumakit_TextureCreateRaw(size, size, 1, blockWidth, blockHeight, 1,
                                                       bitsPerPixel, true, AllocateBytes);
    if (raw == nullptr)
        return;
    auto* base = reinterpret_cast<uint8_t*>(raw);
    const uint64_t capacity = RawDataSize(size, blockWidth, blockHeight, bitsPerPixel);
    uint8_t* destination = base + moxtexture::MOX_HEADER_V3_SIZE;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(in) + dataStart;
    uint64_t written = 0, read = 0;
    for (uint32_t l = 0; l < levels; ++l)
    {
        const uint32_t toX = Blocks(size, l, blockWidth), toY = Blocks(size, l, blockHeight);
        const uint32_t fromX = Blocks(h.u32Width, l, blockWidth), fromY = Blocks(h.u32Height, l, blockHeight);
        const uint64_t toBytes = uint64_t(toX) * toY * blockBytes;
        // The input advances by the level size its header implies and the output by toBytes, so
        // the two offsets are kept apart.
        const uint64_t levelSize = input.getDataSize(int(l), false, false);
        // Morton numbers name blocks inside the grid only for power-of-two counts.
        const bool orderable =
            !twiddled || (moxtexture::ruvevIsPowerOfTwo(toX) && moxtexture::ruvevIsPowerOfTwo(toY) &&
                          moxtexture::ruvevIsPowerOfTwo(fromX) && moxtexture::ruvevIsPowerOfTwo(fromY));
        if (!orderable || written + toBytes > capacity || uint64_t(fromX) * fromY * blockBytes > levelSize)
        {
            delete[] base;
            return;
        }
        if (twiddled)
            TileMortonBlocks(destination + written, toX, toY, source + read, fromX, fromY, blockBytes);
        else
            Lumakit_TextureLoadTiled(destination + written, toX, toY, source + read, fromX, fromY, blockBytes,
                                     false);
        written += toBytes;
        read += levelSize;
    }
    // The header goes in last, replacing the start of the raw buffer; its metadata size of 0
    // matches data that begin right after it.
    std::memcpy(base, &result, moxtexture::MOX_HEADER_V3_SIZE);
    *out = raw;
}
