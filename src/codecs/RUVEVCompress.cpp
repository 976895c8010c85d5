#include "codecs/RUVEVCompress.h"

#include "codecs/RUVEV2SectionCompress.h"
#include "codecs/RUVEVAMTCBridge.h"
#include "codecs/RUVEVBlockCompress.h"
#include "codecs/RUVEVBlockOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace moxtexture
{

namespace
{

struct FormatInfo
{
    unsigned int blockWidth;
    RUVEVGeneration generation;
    unsigned int bitsPerPixel;
    RUVEVBitsPerPixel bppValue;
};

const FormatInfo kFormats[6] = {
    {8, RUVEV_GENERATION_1, 2, RUVEV_2BPP}, {8, RUVEV_GENERATION_1, 2, RUVEV_2BPP},
    {4, RUVEV_GENERATION_1, 4, RUVEV_4BPP}, {4, RUVEV_GENERATION_1, 4, RUVEV_4BPP},
    {8, RUVEV_GENERATION_2, 2, RUVEV_2BPP}, {4, RUVEV_GENERATION_2, 4, RUVEV_4BPP},
};

} // namespace

bool InvokeCompressor(const void* src, void* dst, unsigned int width, unsigned int height,
                      RUVEVGeneration generation, RUVEVBitsPerPixel bpp, LumakitCompressorQuality quality,
                      unsigned int maxThreads)
{
    const bool is2bpp = bpp == RUVEV_2BPP;
    if (quality <= LCQ_Fast)
    {
        const int iterations = quality == LCQ_Fastest ? 0 : 8;
        if (generation == RUVEV_GENERATION_1)
            return ruvevCompressMW(src, dst, width, height, true, is2bpp, iterations, maxThreads) != 0;
        if (quality == LCQ_Fastest && !is2bpp)
            return (width / 4 == 0 || height / 4 == 0 || !src || !dst)
                       ? false
                       : RUVEV2SectionCompress(src, dst, width, height);
        return ruvev2Compress(src, dst, width, height, true, is2bpp, iterations, maxThreads) != 0;
    }
    return compressWithAMTCEngine(src, dst, width, height, generation, is2bpp, quality, maxThreads);
}

unsigned int RUVEVCompress(const void* src, void* dst, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, LumakitCompressorQuality quality, unsigned int maxThreads)
{
    if (static_cast<uint32_t>(format) > 5 || width == 0 || height == 0)
        return 0;
    const FormatInfo& f = kFormats[format];
    const unsigned int padW = (f.blockWidth - width % f.blockWidth) % f.blockWidth;
    const unsigned int padH = (4 - height % 4) % 4;
    const uint64_t W = uint64_t(width) + padW, H = uint64_t(height) + padH;
    const uint64_t bytes = W * H * f.bitsPerPixel / 8;
    if (bytes > UINT32_MAX)
        return 0;
    if (!src || !dst)
        return static_cast<unsigned int>(bytes);

    const void* input = src;
    std::vector<unsigned char> padded;
    if (f.generation == RUVEV_GENERATION_1)
    {
        // The decoder reads at least 2 x 2 blocks, in Morton order.
        const uint64_t bx = W / f.blockWidth, by = H / 4;
        if (padW != 0 || padH != 0 || bx < 2 || by < 2 || !ruvevIsPowerOfTwo(uint32_t(bx)) ||
            !ruvevIsPowerOfTwo(uint32_t(by)))
            return 0;
    }
    else if (padW != 0 || padH != 0)
    {
        // Repeat the last padW columns and padH rows; a surface narrower or lower
        // than that repeats from its first column or row.
        padded.resize(size_t(W * H * 4));
        const unsigned char* s = static_cast<const unsigned char*>(src);
        for (uint64_t y = 0; y < height; ++y)
        {
            unsigned char* row = padded.data() + y * W * 4;
            std::memcpy(row, s + y * width * 4, size_t(width) * 4);
            for (uint64_t x = width; x < W; ++x)
                std::memcpy(row + x * 4, row + uint64_t(std::max<int64_t>(int64_t(x) - padW, 0)) * 4, 4);
        }
        for (uint64_t y = height; y < H; ++y)
            std::memcpy(padded.data() + y * W * 4,
                        padded.data() + uint64_t(std::max<int64_t>(int64_t(y) - padH, 0)) * W * 4, size_t(W) * 4);
        input = padded.data();
    }
    if (!InvokeCompressor(input, dst, unsigned(W), unsigned(H), f.generation, f.bppValue, quality, maxThreads))
        return 0;
    return static_cast<unsigned int>(bytes);
}

} // namespace moxtexture
