/*
 * Converts one 8-bit channel of a 4 x 4 block to and from two endpoints with 3-bit indices. The
 * encoder takes the block's extremes as endpoints and rounds each value to one of eight even steps
 * between them; the decoder expands two endpoints into the palette that such indices select from.
 */
#include "codecs/DXTChannelBlock.h"

#include "codecs/DXTBlockBytes.h"

#include <algorithm>
#include <cstdint>

namespace moxtexture
{

void StoreInterpolatedChannel(const unsigned int* pixels, unsigned int* block, unsigned int stride,
                              LumakitChannelName channel, bool signedData)
{
    const unsigned offset = channel == LCN_Red ? 0 : channel == LCN_Green ? 1 : channel == LCN_Blue ? 2 : 3;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
    int values[16];
    for (int i = 0; i < 16; ++i)
    {
        const unsigned char byte = base[4 * (size_t(i / 4) * stride + i % 4) + offset];
        values[i] = signedData ? int(int8_t(byte)) : int(byte);
    }
    const int lo = *std::min_element(values, values + 16);
    const int hi = *std::max_element(values, values + 16);

    // Always the eight-value order: endpoint 0 is the maximum.
    uint64_t bits = uint64_t(uint8_t(hi)) | uint64_t(uint8_t(lo)) << 8;
    // A flat block keeps all indices at 0. The decoder then sees equal endpoints and takes its
    // other branch, but entry 0 is still endpoint 0.
    if (lo != hi)
    {
        static const unsigned map[8] = {1, 7, 6, 5, 4, 3, 2, 0};
        for (int i = 0; i < 16; ++i)
        {
            // Scales the value to 0 to 7 steps above the minimum. With lo 10, hi 80 and value 30,
            // h is 2, and map[2] is index 6, which decodes to (2 * 80 + 5 * 10) / 7 = 30.
            const float h = float((values[i] - lo) * 7) / float(hi - lo);
            int step = 0;
            while (step < 7 && h >= float(step) + 0.5f)
                ++step;
            bits |= uint64_t(map[step]) << (16 + 3 * i);
        }
    }
    dxt::writeLE64(reinterpret_cast<unsigned char*>(block), bits);
}

void DecompressInterpolatedChannelData(int* palette, unsigned int endpoints, unsigned int shift,
                                       bool signedData)
{
    const int a0 = signedData ? int(int8_t(endpoints & 0xFF)) : int(endpoints & 0xFF);
    const int a1 = signedData ? int(int8_t(endpoints >> 8 & 0xFF)) : int(endpoints >> 8 & 0xFF);
    int entries[8];
    entries[0] = a0;
    entries[1] = a1;
    // The order of the endpoints selects the mode: a larger first one gives six values in between,
    // otherwise there are four plus the two range limits.
    if (a0 > a1)
    {
        for (int j = 1; j <= 6; ++j)
            entries[1 + j] = ((7 - j) * a0 + j * a1) / 7;
    }
    else
    {
        for (int j = 1; j <= 4; ++j)
            entries[1 + j] = ((5 - j) * a0 + j * a1) / 5;
        entries[6] = signedData ? -128 : 0;
        entries[7] = signedData ? 127 : 255;
    }
    // Shifting the unsigned pattern keeps negative entries defined.
    for (int k = 0; k < 8; ++k)
        palette[k] = int(unsigned(entries[k]) << shift);
}

} // namespace moxtexture
