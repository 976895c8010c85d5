/*
 * Validates a surface, runs the iterative compressor for the chosen generation and block size, and
 * stores the blocks as 8 bytes each. Both entry points take the same path: surfaceBytes checks the
 * size, run refines the blocks, and the result is collected in a vector before dst is written.
 */
#include "codecs/RUVEVBlockCompress.h"

#include "codecs/MOXTCIICompressor.h"
#include "codecs/RUVEVBlockOrder.h"

#include <climits>
#include <memory>

namespace moxtexture
{

namespace
{

// Bytes of a surface of whole blocks, or 0 when it has no block or the count
// would not fit the signed result.
uint64_t surfaceBytes(const void* src, const void* dst, unsigned int width, unsigned int height, bool is2bpp)
{
    const unsigned int bw = is2bpp ? 8 : 4;
    if (!src || !dst || width / bw == 0 || height / 4 == 0)
        return 0;
    // Multiplied in 64 bits: 65536 x 65536 pixels would wrap to 0 in 32 bits. At 4 bpp they need
    // 2^31 bytes, one more than INT_MAX, and are refused; at 2 bpp 2^30 bytes pass.
    const uint64_t bytes = uint64_t(width) * height / (is2bpp ? 4 : 2);
    return bytes > uint64_t(INT_MAX) ? 0 : bytes;
}

template <class Compressor>
void run(Compressor& c, bool wide, int iterations, unsigned int maxThreads)
{
    // A negative count is taken as 0 rather than turning into a huge unsigned number.
    c.iterations = iterations > 0 ? unsigned(iterations) : 0;
    // Preprocessing supplies the first colours and modulations, so it has to come before the
    // refinement.
    c.preprocess(wide);
    c.compress(maxThreads);
}

} // namespace

int ruvevCompressMW(const void* src, void* dst, unsigned int width, unsigned int height, bool wide, bool is2bpp,
                    int iterations, unsigned int maxThreads)
{
    const uint64_t bytes = surfaceBytes(src, dst, width, height, is2bpp);
    // A width of 24 at 4 bpp makes 6 blocks and is refused here, though ruvev2Compress accepts it.
    if (bytes == 0 || !ruvevIsPowerOfTwo(width / (is2bpp ? 8 : 4)) || !ruvevIsPowerOfTwo(height / 4))
        return 0;
    const auto* pixels = static_cast<const RUVEVCompressor::Colour*>(src);
    std::unique_ptr<RUVEVCompressor> c;
    if (is2bpp)
        c.reset(new RUVEV2bppCompressor(pixels, width, height));
    else
        c.reset(new RUVEV4bppCompressor(pixels, width, height));
    run(*c, wide, iterations, maxThreads);
    std::vector<RUVEVBlockData> blocks(size_t(c->getBlocksX()) * c->getBlocksY());
    c->getCompressedData(blocks.data(), true);
    storeRUVEVBlocks(blocks.data(), blocks.size(), dst);
    return int(bytes);
}

int ruvev2Compress(const void* src, void* dst, unsigned int width, unsigned int height, bool wide, bool is2bpp,
                   int iterations, unsigned int maxThreads)
{
    const uint64_t bytes = surfaceBytes(src, dst, width, height, is2bpp);
    if (bytes == 0)
        return 0;
    const auto* pixels = static_cast<const RUVEVCompressor::Colour*>(src);
    std::vector<MOXTCIIBlockData> blocks(size_t(width / (is2bpp ? 8 : 4)) * (height / 4));
    if (is2bpp)
    {
        MOXTCII2bppCompressor c(pixels, width, height);
        run(c, wide, iterations, maxThreads);
        c.getCompressedData(blocks.data());
    }
    else
    {
        MOXTCII4bppCompressor c(pixels, width, height);
        run(c, wide, iterations, maxThreads);
        c.getCompressedData(blocks.data());
    }
    // Same word pair layout as the first generation's blocks.
    static_assert(sizeof(MOXTCIIBlockData) == sizeof(RUVEVBlockData), "block layouts agree");
    unsigned char* d = static_cast<unsigned char*>(dst);
    // Each block is copied field by field into the first generation's type so that one storing
    // routine serves both; d moves on 8 bytes per block.
    for (const MOXTCIIBlockData& b : blocks)
    {
        RUVEVBlockData w;
        w.modulationData = b.modulationData;
        w.colourData = b.colourData;
        storeRUVEVBlocks(&w, 1, d);
        d += 8;
    }
    return int(bytes);
}

} // namespace moxtexture
