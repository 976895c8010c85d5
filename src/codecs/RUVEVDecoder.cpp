#include "codecs/RUVEVDecoder.h"

#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVSurfaceDecoder.h"
#include "codecs/RUVEVTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace moxtexture
{

namespace
{


// The T sums of the bilinear blend carry 5 (2 bpp) or 4 (4 bpp) extra bits; the
// two shifts of each channel turn them back into 8-bit values, so that a full
// 5-bit colour gives 255 and a full 4-bit alpha gives 255.
Pixel128S scaleSum(const Pixel128S& t, unsigned char bpp)
{
    Pixel128S r;
    if (bpp == 2)
    {
        r.red = (t.red >> 2) + (t.red >> 7);
        r.green = (t.green >> 2) + (t.green >> 7);
        r.blue = (t.blue >> 2) + (t.blue >> 7);
        r.alpha = (t.alpha >> 1) + (t.alpha >> 5);
    }
    else
    {
        r.red = (t.red >> 1) + (t.red >> 6);
        r.green = (t.green >> 1) + (t.green >> 6);
        r.blue = (t.blue >> 1) + (t.blue >> 6);
        r.alpha = t.alpha + (t.alpha >> 4);
    }
    return r;
}

Pixel128S toSigned(const Pixel32& c)
{
    return Pixel128S{c.red, c.green, c.blue, c.alpha};
}

Pixel128S add(const Pixel128S& a, const Pixel128S& b)
{
    return Pixel128S{a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha};
}

Pixel128S sub(const Pixel128S& a, const Pixel128S& b)
{
    return Pixel128S{a.red - b.red, a.green - b.green, a.blue - b.blue, a.alpha - b.alpha};
}

Pixel128S mul(const Pixel128S& a, int k)
{
    return Pixel128S{a.red * k, a.green * k, a.blue * k, a.alpha * k};
}

// Clears what the block decoder does not reach: the columns right of the last
// whole block and the rows below the last whole block row.
void clearPartialEdges(Pixel32* output, unsigned width, unsigned height, unsigned decodedWidth,
                       unsigned decodedHeight)
{
    for (unsigned y = 0; y < height; ++y)
    {
        Pixel32* row = output + size_t(y) * width;
        const unsigned from = y < decodedHeight ? decodedWidth : 0;
        if (from < width)
            std::memset(row + from, 0, size_t(width - from) * sizeof(Pixel32));
    }
}

} // namespace

void unpackModulations(const RUVEVWord& word, int xOffset, int yOffset, int (*values)[8], int (*modes)[8],
                       unsigned char bpp)
{
    uint32_t mod = word.modulationData;
    const int modeFlag = int(word.colourData & 1);

    if (bpp == 2)
    {
        if (modeFlag == 0)
        {
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 8; ++x)
                {
                    values[x + xOffset][y + yOffset] = (mod >> (8 * y + x)) & 1 ? 3 : 0;
                    modes[x + xOffset][y + yOffset] = 0;
                }
            }
            return;
        }

        // Bit 0 (and, with it set, bit 20) choose how the pixels with x + y odd
        // are filled in; those bits are lost to the stored values of pixel
        // (0, 0) and, in sub-modes 2 and 3, pixel (4, 2), which repeat their
        // remaining bit instead.
        int subMode = 1;
        if (mod & 1)
            subMode = (mod >> 20) & 1 ? 3 : 2;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                int v = 0;
                if (((x + y) & 1) == 0)
                    v = (mod >> (8 * y + 2 * (x / 2))) & 3;
                values[x + xOffset][y + yOffset] = v;
                modes[x + xOffset][y + yOffset] = subMode;
            }
        }
        values[xOffset][yOffset] = (mod >> 1) & 1 ? 3 : 0;
        if (mod & 1)
            values[4 + xOffset][2 + yOffset] = (mod >> 21) & 1 ? 3 : 0;
        return;
    }

    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            values[x + xOffset][y + yOffset] = int(mod & 3);
            modes[x + xOffset][y + yOffset] = modeFlag;
            mod >>= 2;
        }
    }
}

int ruvevModulationWeight(const int (*values)[8], const int (*modes)[8], int x, int y, unsigned char bpp,
                          bool centreUsesPlainWeights, bool& punchThrough)
{
    punchThrough = false;
    const int v = values[x][y];
    const int mode = modes[x][y];
    if (bpp == 2)
    {
        if (mode == 0 || ((x + y) & 1) == 0)
            return RepVals0[v];
        const int up = RepVals0[values[x][y - 1]];
        const int down = RepVals0[values[x][y + 1]];
        const int left = RepVals0[values[x - 1][y]];
        const int right = RepVals0[values[x + 1][y]];
        if (mode == 1)
            return (up + down + left + right + 2) / 4;
        if (mode == 2)
            return (left + right + 1) / 2;
        return (up + down + 1) / 2;
    }
    if (mode == 0 || centreUsesPlainWeights)
        return RepVals0[v];
    punchThrough = v == 2;
    return RepVals1[v];
}

void interpolateColours(Pixel32 colourP, Pixel32 colourQ, Pixel32 colourR, Pixel32 colourS, Pixel128S* output,
                        unsigned char bpp)
{
    const int bw = bpp == 2 ? 8 : 4;
    const Pixel128S p = toSigned(colourP);
    const Pixel128S q = toSigned(colourQ);
    const Pixel128S r = toSigned(colourR);
    const Pixel128S s = toSigned(colourS);

    // Left edge (4 - dy) P + dy R and right edge (4 - dy) Q + dy S, stepped per
    // row; across a row T = (bw - dx) left + dx right, stepped per column.
    Pixel128S left = mul(p, 4);
    Pixel128S right = mul(q, 4);
    const Pixel128S leftStep = sub(r, p);
    const Pixel128S rightStep = sub(s, q);
    for (int dy = 0; dy < 4; ++dy)
    {
        Pixel128S t = mul(left, bw);
        const Pixel128S step = sub(right, left);
        for (int dx = 0; dx < bw; ++dx)
        {
            output[dy * bw + dx] = scaleSum(t, bpp);
            t = add(t, step);
        }
        left = add(left, leftStep);
        right = add(right, rightStep);
    }
}

unsigned int ruvevDecompress(const unsigned char* compressedData, Pixel32* output, unsigned int width,
                             unsigned int height, unsigned char bpp)
{
    const unsigned bw = bpp == 2 ? 8 : 4;
    const unsigned blocksX = width / bw;
    const unsigned blocksY = height / 4;
    if (!ruvevIsPowerOfTwo(blocksX) || !ruvevIsPowerOfTwo(blocksY))
        return 0;
    const RUVEVSurface surface{compressedData, blocksX, blocksY, bpp == 2, false, true};
    const RUVEVTarget target{reinterpret_cast<unsigned char*>(output), size_t(width) * 4, nullptr,
                             blocksX * bw, blocksY * 4};
    if (!decodeRUVEVSurface(surface, target, 1))
        return 0;
    clearPartialEdges(output, width, height, blocksX * bw, blocksY * 4);
    return unsigned(uint64_t(width) * height / (bw / 2));
}

int MOXTDecompressRUVEV(const void* compressedData, int mode, int width, int height, unsigned char* output,
                        unsigned int maxThreads)
{
    if (compressedData == nullptr || output == nullptr || width < 0 || height < 0)
        return 0;
    const unsigned char bpp = mode == 1 ? 2 : 4;
    const unsigned bw = bpp == 2 ? 8 : 4;
    const int minWidth = bpp == 2 ? 16 : 8;
    const unsigned paddedWidth = unsigned(width < minWidth ? minWidth : width);
    const unsigned paddedHeight = unsigned(height < 8 ? 8 : height);

    // Byte counts travel as 32-bit numbers; a surface whose RGBA size does not
    // fit would be reported with a wrapped size and overrun the caller's buffer.
    if (uint64_t(paddedWidth) * paddedHeight * 4 > 0xFFFFFFFFull)
        return 0;
    const unsigned blocksX = paddedWidth / bw;
    const unsigned blocksY = paddedHeight / 4;
    if (!ruvevIsPowerOfTwo(blocksX) || !ruvevIsPowerOfTwo(blocksY))
        return 0;

    // Only the pixels the caller asked for are decoded, straight into its
    // buffer; the padding exists for the block order and the colour wrap alone.
    const unsigned decodedWidth = blocksX * bw;
    const unsigned decodedHeight = blocksY * 4;
    const RUVEVSurface surface{
        static_cast<const unsigned char*>(compressedData), blocksX, blocksY, bpp == 2, false, true};
    const RUVEVTarget target{output, size_t(unsigned(width)) * 4, nullptr,
                             std::min(unsigned(width), decodedWidth),
                             std::min(unsigned(height), decodedHeight)};
    if (!decodeRUVEVSurface(surface, target, maxThreads))
        return 0;
    clearPartialEdges(reinterpret_cast<Pixel32*>(output), unsigned(width), unsigned(height), decodedWidth,
                      decodedHeight);
    return int(uint64_t(paddedWidth) * paddedHeight / (bw / 2));
}

} // namespace moxtexture
