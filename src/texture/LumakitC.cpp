/*
 * Provides two C-callable texture helpers. One sizes a texture with checked 64-bit arithmetic,
 * gets the memory from the caller's allocator and writes a serialised version 3 header at its
 * start. The other fills a buffer by repeating a source tile, in row or Morton order. They share
 * no state, and neither can check the size of the buffers it is handed.
 */
#include "texture/LumakitC.h"

#include <algorithm>
#include <cstring>

namespace
{

// Adds a * b * c to total and returns false on 64-bit overflow. After a false result total may
// hold a wrapped sum, so the caller must abandon it.
bool mulAdd(uint64_t& total, uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t ab, abc;
    return !__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(ab, c, &abc) &&
           !__builtin_add_overflow(total, abc, &total);
}

// Bits 0..15 of v spread to the even bit positions.
uint32_t spread(uint32_t v)
{
    uint32_t out = 0;
    for (int k = 0; k < 16; ++k)
        out |= ((v >> k) & 1u) << (2 * k);
    return out;
}

// Every second bit of v, starting at bit 'first', packed together.
uint32_t gather(uint32_t v, int first)
{
    // Undoes spread when first is 0. For v = 6 (binary 110), first 0 gives 2 and first 1 gives 1.
    uint32_t out = 0;
    for (int k = 0; k < 16; ++k)
        out |= ((v >> (2 * k + first)) & 1u) << k;
    return out;
}

} // namespace

extern "C" moxtexture::MOXTextureHeaderV3* Lumakit_TextureCreateRaw(uint32_t width, uint32_t height,
                                                                    uint32_t depth, uint32_t minWidth,
                                                                    uint32_t minHeight, uint32_t minDepth,
                                                                    uint32_t bitsPerPixel, bool mipChain,
                                                                    LumakitAllocator allocate)
{
    uint64_t elements = 0;
    uint32_t levels = 0;
    uint32_t w = width, h = height, d = depth;
    do
    {
        // Each level is raised to the minimum separately: 8x4x1 with minimum 4x4x1 and a chain
        // counts 32 + 16 + 16 + 16 = 80 elements in 4 levels. The halving works on the unraised
        // sizes, otherwise it would never reach zero.
        if (!mulAdd(elements, std::max(w, minWidth), std::max(h, minHeight), std::max(d, minDepth)))
            return nullptr;
        ++levels;
        w /= 2, h /= 2, d /= 2;
    } while (mipChain && (w | h | d) != 0);

    uint64_t bits;
    if (!allocate || __builtin_mul_overflow(elements, uint64_t(bitsPerPixel), &bits) ||
        bits / 8 > UINT64_MAX - moxtexture::MOX_HEADER_V3_SIZE)
        return nullptr;
    void* memory = allocate(moxtexture::MOX_HEADER_V3_SIZE + bits / 8);
    if (!memory)
        return nullptr;

    // Fields not set below keep their defaults; the texture bytes after the header stay as the
    // allocator returned them.
    moxtexture::MOXTextureHeaderV3 header;
    header.u64PixelFormat = 835; // unset: the caller fills in the real format
    header.u32Height = height;
    header.u32Width = width;
    header.u32Depth = depth;
    header.u32NumSurfaces = 1;
    header.u32NumFaces = 1;
    header.u32MIPMapCount = levels;
    // Only 52 bytes belong to the header; the in-memory record is padded to 56.
    moxtexture::writeHeaderV3(header, static_cast<uint8_t*>(memory));
    return static_cast<moxtexture::MOXTextureHeaderV3*>(memory);
}

extern "C" void Lumakit_TextureLoadTiled(uint8_t* destination, uint32_t destinationWidth,
                                         uint32_t destinationHeight, const uint8_t* source,
                                         uint32_t sourceWidth, uint32_t sourceHeight, uint32_t elementSize,
                                         bool twiddled)
{
    // These zero sizes would divide by zero below. A zero destinationHeight needs no test, since
    // count is then 0.
    if (!destination || !source || sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0)
        return;
    const uint64_t count = uint64_t(destinationWidth) * destinationHeight;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t from;
        if (twiddled)
        {
            const uint32_t index = static_cast<uint32_t>(i);
            // x sits in the odd bits and y in the even ones. Element 6 is x = 1, y = 2; in a 2x2
            // tile y wraps to 0, so from is 2.
            const uint32_t x = gather(index, 1) % sourceWidth;
            const uint32_t y = gather(index, 0) % sourceHeight;
            from = (spread(x) << 1) | spread(y);
        }
        else
        {
            const uint64_t x = i % destinationWidth, y = i / destinationWidth;
            from = x % sourceWidth + uint64_t(sourceWidth) * (y % sourceHeight);
        }
        std::memcpy(destination + i * elementSize, source + from * elementSize, elementSize);
    }
}
