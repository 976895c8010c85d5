#include "codecs/RUVEVCompress.h"

#include "codecs/RUVEV2SectionCompress.h"
#include "codecs/RUVEVAMTCBridge.h"
#include "codecs/RUVEVBlockCompress.h"
#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVDecompress.h"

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

// Squared RGBA error of a second-generation surface of whole blocks against
// its source; the largest value when it does not decode.
uint64_t surfaceError(const void* src, const void* blocks, unsigned int width, unsigned int height, bool is2bpp)
{
    std::vector<unsigned char> decoded(size_t(width) * height * 4);
    if (RUVEVDecompress(blocks, decoded.data(), width, height, is2bpp ? LPF_RUVEV2_2bpp : LPF_RUVEV2_4bpp, 1) !=
        decoded.size())
        return UINT64_MAX;
    const unsigned char* s = static_cast<const unsigned char*>(src);
    uint64_t error = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        const int d = int(s[i]) - int(decoded[i]);
        error += uint64_t(d * d);
    }
    return error;
}

// Second-generation quality 0: the section compressor at 4 bpp, the iterative
// one without refinement at 2 bpp.
bool compressSecondGenerationFastest(const void* src, void* dst, unsigned int width, unsigned int height,
                                     bool is2bpp, unsigned int maxThreads)
{
    if (is2bpp)
        return ruvev2Compress(src, dst, width, height, true, true, 0, maxThreads) != 0;
    return width / 4 != 0 && height / 4 != 0 && src && dst && RUVEV2SectionCompress(src, dst, width, height);
}

// Replaces the surface in dst by quality 0's when that decodes closer to the
// source.
void keepFastestWhereCloser(const void* src, void* dst, unsigned int width, unsigned int height, bool is2bpp,
                            unsigned int maxThreads)
{
    const size_t bytes = size_t(width) * height / (is2bpp ? 4 : 2);
    std::vector<unsigned char> fastest(bytes);
    if (compressSecondGenerationFastest(src, fastest.data(), width, height, is2bpp, maxThreads) &&
        surfaceError(src, fastest.data(), width, height, is2bpp) < surfaceError(src, dst, width, height, is2bpp))
        std::memcpy(dst, fastest.data(), bytes);
}

} // namespace

bool InvokeCompressor(const void* src, void* dst, unsigned int width, unsigned int height,
                      RUVEVGeneration generation, RUVEVBitsPerPixel bpp, LumakitCompressorQuality quality,
                      unsigned int maxThreads)
{
    const bool is2bpp = bpp == RUVEV_2BPP;
    if (generation == RUVEV_GENERATION_1)
    {
        if (quality <= LCQ_Fast)
            return ruvevCompressMW(src, dst, width, height, true, is2bpp, quality == LCQ_Fastest ? 0 : 8,
                                   maxThreads) != 0;
        return compressWithAMTCEngine(src, dst, width, height, generation, is2bpp, quality, maxThreads);
    }
    if (quality == LCQ_Fastest)
        return compressSecondGenerationFastest(src, dst, width, height, is2bpp, maxThreads);
    const bool compressed = quality == LCQ_Fast
                                ? ruvev2Compress(src, dst, width, height, true, is2bpp, 8, maxThreads) != 0
                                : compressWithAMTCEngine(src, dst, width, height, generation, is2bpp, quality,
                                                         maxThreads);
    if (!compressed)
        return false;
    // Quality 0 can beat what the higher qualities make of a surface by several
    // dB: the refinement does not see the hard-transition flags it fixed from
    // the first colours, and the section compressor is exact on one- and
    // two-colour blocks where the engine's lowest setting is not. Its surface
    // costs little beside theirs, so they keep it when it is closer.
    keepFastestWhereCloser(src, dst, width, height, is2bpp, maxThreads);
    return true;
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
