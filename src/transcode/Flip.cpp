/*
 * Mirrors texture data in place by exchanging bytes. Flip checks the pixel size, then walks each
 * array member, face and MIP level and hands the start of its data to flipLevel. That treats the
 * level as tightly packed pixels, rows and slices, and swaps mirrored pairs through swapPixels, so
 * no second buffer is needed.
 */
#include "transcode/Flip.h"

#include <algorithm>
#include <cstdint>

namespace moxtexture
{

namespace
{

// The two ranges must not overlap. flipLevel keeps to this because its index stops below half the
// length, so the partners are different pixels, rows or slices.
void swapPixels(uint8_t* a, uint8_t* b, uint64_t bytes)
{
    std::swap_ranges(a, a + bytes, b);
}

void flipLevel(uint8_t* data, uint64_t pixelBytes, uint64_t w, uint64_t h, uint64_t d, LumakitAxis axis)
{
    const uint64_t row = w * pixelBytes, slice = row * h;
    switch (axis)
    {
    case LA_X:
        for (uint64_t z = 0; z < d; ++z)
            for (uint64_t y = 0; y < h; ++y)
            {
                uint8_t* r = data + z * slice + y * row;
                // Going past w / 2 would swap the pairs back. With w = 5, pixels 0 and 4, then 1
                // and 3, trade places and pixel 2 stays.
                for (uint64_t i = 0; i < w / 2; ++i)
                    swapPixels(r + i * pixelBytes, r + (w - 1 - i) * pixelBytes, pixelBytes);
            }
        break;
    case LA_Y:
        for (uint64_t z = 0; z < d; ++z)
            for (uint64_t j = 0; j < h / 2; ++j)
                swapPixels(data + z * slice + j * row, data + z * slice + (h - 1 - j) * row, row);
        break;
    case LA_Z:
        for (uint64_t k = 0; k < d / 2; ++k)
            swapPixels(data + k * slice, data + (d - 1 - k) * slice, slice);
        break;
    default:
        break;
    }
}

} // namespace

bool Flip(CMOXTexture& texture, LumakitAxis axis)
{
    const PixelType format = texture.getPixelType();
    if (format.isCompressed())
        return false;
    const unsigned int bits = format.getBitsPerPixel();
    // Pixels of 12 or 20 bits straddle bytes: whole-byte swaps would tear them.
    if (bits > 8 && bits % 8 != 0)
        return false;
    const uint64_t pixelBytes = bits / 8;

    bool result = false;
    for (uint32_t s = 0; s < texture.getNumArrayMembers(); ++s)
        for (uint32_t f = 0; f < texture.getNumFaces(); ++f)
            for (uint32_t m = 0; m < texture.getNumMIPLevels(); ++m)
            {
                uint8_t* data = texture.getDataPtr(m, s, f, 0);
                if (!data)
                {
                    result = false;
                    continue;
                }
                if (pixelBytes != 0)
                    flipLevel(data, pixelBytes, texture.getWidth(m), texture.getHeight(m),
                              texture.getDepth(m), axis);
                result = true;
            }
    return result;
}

} // namespace moxtexture
