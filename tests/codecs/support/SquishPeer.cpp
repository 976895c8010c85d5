/*
 * Compresses and decompresses whole RGBA images by handing libsquish one 4 x 4 block at a time.
 * Both directions round the size up to whole blocks, walk them row by row and step through the
 * block data by the size blockBytes gives for the flags. Edge texels outside the image are masked
 * out when encoding and dropped when decoding.
 */
#include "support/SquishPeer.h"

#include <squish.h>

#include <cstring>

namespace codectest
{
namespace
{

// The flags must be the same for both directions, because they alone fix the stride between
// blocks.
int blockBytes(int flags)
{
    return (flags & (squish::kDxt1 | squish::kBc4)) ? 8 : 16;
}

} // namespace

std::vector<uint8_t> squishCompress(const uint8_t* rgba, unsigned width, unsigned height, int flags)
{
    const unsigned bw = (width + 3) / 4, bh = (height + 3) / 4;
    std::vector<uint8_t> blocks(size_t(bw) * bh * blockBytes(flags));
    uint8_t* out = blocks.data();
    uint8_t block[64];
    for (unsigned by = 0; by < bh; ++by)
    {
        for (unsigned bx = 0; bx < bw; ++bx)
        {
            int mask = 0;
            // Clearing the block keeps texels of the previous block out of the masked positions.
            std::memset(block, 0, sizeof block);
            for (unsigned i = 0; i < 16; ++i)
            {
                const unsigned x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height)
                {
                    std::memcpy(block + 4 * i, rgba + (size_t(y) * width + x) * 4, 4);
                    // Bit i stands for texel i, row by row: the second block of a 5-pixel-wide
                    // image has only its first column inside, which gives 0x1111 when all four
                    // rows are.
                    mask |= 1 << i;
                }
            }
            squish::CompressMasked(block, mask, out, flags);
            out += blockBytes(flags);
        }
    }
    return blocks;
}

std::vector<uint8_t> squishDecompress(const uint8_t* blocks, unsigned width, unsigned height, int flags)
{
    const unsigned bw = (width + 3) / 4, bh = (height + 3) / 4;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    const uint8_t* in = blocks;
    uint8_t block[64];
    for (unsigned by = 0; by < bh; ++by)
    {
        for (unsigned bx = 0; bx < bw; ++bx)
        {
            squish::Decompress(block, in, flags);
            in += blockBytes(flags);
            for (unsigned i = 0; i < 16; ++i)
            {
                const unsigned x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x < width && y < height)
                    std::memcpy(rgba.data() + (size_t(y) * width + x) * 4, block + 4 * i, 4);
            }
        }
    }
    return rgba;
}

} // namespace codectest
