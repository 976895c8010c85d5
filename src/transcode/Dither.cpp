/*
 * Quantises 8-bit r, g, b, a pixels in place to the channel depths of a target format and spreads
 * the rounding error to neighbours not yet visited. Dither first asks GetDitherDepths for four bit
 * counts, which come from a fixed table for compressed targets and from the channel letters and
 * widths for the others. It then makes one full pass over the image for each channel that needs
 * it, so channels never influence each other.
 */
#include "transcode/Dither.h"

#include <algorithm>
#include <cstdint>

namespace moxtexture
{

namespace
{

struct Depths
{
    uint8_t r, g, b, a;
};

bool in(uint32_t f, uint32_t first, uint32_t last)
{
    return f >= first && f <= last;
}

bool oneOf(uint32_t f, std::initializer_list<uint32_t> list)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

// The order of the tests matters: 2 lies inside the range 1 to 5 but is taken by the first test,
// so it gives 5, 5, 5, 0 and not 4, 4, 4, 3. A value that matches nothing gives four zeros, which
// makes Dither leave the pixels alone.
Depths enumeratedDepths(uint32_t f)
{
    if (f == 0 || f == 2)
        return {5, 5, 5, 0};
    if (in(f, 1, 5))
        return {4, 4, 4, 3};
    if (f == 6 || f == 23)
        return {4, 4, 4, 4};
    if (f == 7)
        return {5, 6, 5, 1};
    if (in(f, 8, 11))
        return {5, 6, 5, 8};
    if (f == 12)
        return {8, 0, 0, 0};
    if (f == 13)
        return {8, 8, 0, 0};
    if (oneOf(f, {14, 65, 66, 275, 281, 287, 485, 491}))
        return {16, 16, 16, 0};
    if (oneOf(f, {15, 16, 17, 20, 21, 53, 54, 270, 276, 282, 288, 480, 486, 492, 493, 498, 501}))
        return {8, 8, 8, 0};
    if (f == 18)
        return {1, 1, 1, 0};
    if (f == 19)
        return {14, 14, 14, 0};
    if (f == 22)
        return {4, 4, 4, 0};
    if (f == 24)
        return {5, 5, 5, 1};
    if (f == 25)
        return {11, 0, 0, 0};
    if (f == 26)
        return {11, 11, 0, 0};
    if (f == 59 || f == 60)
        return {10, 10, 10, 10};
    if (f == 61 || f == 62)
        return {12, 12, 12, 12};
    if (f == 63)
        return {10, 10, 10, 2};
    if (f == 64)
        return {16, 16, 16, 16};
    if (in(f, 67, 70) || oneOf(f, {271, 272, 277, 278, 283, 284, 481, 482, 487, 488, 499, 500, 502, 503}) ||
        in(f, 494, 497))
        return {10, 10, 10, 0};
    if (in(f, 71, 74) || oneOf(f, {273, 274, 279, 280, 285, 286, 483, 484, 489, 490}))
        return {12, 12, 12, 0};
    return {0, 0, 0, 0};
}

uint8_t addClamped(uint8_t v, int share)
{
    return static_cast<uint8_t>(std::clamp(int(v) + share, 0, 255));
}

} // namespace

// For uncompressed targets the letters may come in any order. An l or i channel sets all three
// colours, x counts as alpha, and other letters are ignored.
void GetDitherDepths(PixelType target, uint8_t depths[4])
{
    if (target.isCompressed())
    {
        const Depths d = enumeratedDepths(target.getLowBits());
        depths[0] = d.r;
        depths[1] = d.g;
        depths[2] = d.b;
        depths[3] = d.a;
        return;
    }
    depths[0] = depths[1] = depths[2] = depths[3] = 0;
    for (unsigned int i = 0; i < 4; ++i)
    {
        const uint8_t bits = target.getChannelBits(i);
        switch (target.getChannelLetter(i))
        {
        case 'r':
            depths[0] = bits;
            break;
        case 'g':
            depths[1] = bits;
            break;
        case 'b':
            depths[2] = bits;
            break;
        case 'a':
        case 'x':
            depths[3] = bits;
            break;
        case 'l':
        case 'i':
            depths[0] = depths[1] = depths[2] = bits;
            break;
        default:
            break;
        }
    }
}

void Dither(unsigned char* data, PixelType target, unsigned int width, unsigned int height,
            unsigned int depth)
{
    uint8_t depths[4];
    GetDitherDepths(target, depths);
    const uint64_t w = width, h = height;
    const auto at = [&](unsigned int channel, uint64_t x, uint64_t y, uint64_t z) -> uint8_t&
    { return data[((z * h + y) * w + x) * 4 + channel]; };
    for (unsigned int c = 0; c < 4; ++c)
    {
        const unsigned int d = depths[c];
        if (d < 1 || d > 7)
            continue;
        // Error goes to x + 1 or y + 1 in the same slice, so with x outside y each receiver is
        // still to be visited when its share arrives.
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t y = 0; y < h; ++y)
                for (uint64_t z = 0; z < depth; ++z)
                {
                    uint8_t& v = at(c, x, y, z);
                    // Keeps the top d bits and adds v >> d, which cannot exceed 255. With d = 5, v
                    // = 200 gives 200 + 6 = 206 and e = -6.
                    const int q = (v & (255u << (8 - d)) & 255u) + (v >> d);
                    const int e = int(v) - q;
                    v = static_cast<uint8_t>(q);
                    const bool right = x + 1 < w, below = y + 1 < h;
                    // Division truncates toward zero: e = -6 gives -3 to the right and -1 to each
                    // of the other two, and the remainder is dropped, as are shares past the edge.
                    if (right)
                        at(c, x + 1, y, z) = addClamped(at(c, x + 1, y, z), e / 2);
                    if (right && below)
                        at(c, x + 1, y + 1, z) = addClamped(at(c, x + 1, y + 1, z), e / 4);
                    if (below)
                        at(c, x, y + 1, z) = addClamped(at(c, x, y + 1, z), e / 4);
                }
    }
}

} // namespace moxtexture
