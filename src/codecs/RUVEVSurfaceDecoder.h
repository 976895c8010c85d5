#pragma once

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// A RUVEV surface of whole blocks, as both decoders see it.
struct RUVEVSurface
{
    const unsigned char* data; ///< blocksX x blocksY blocks of 8 bytes
    uint32_t blocksX;          ///< at least 1; a power of two in Morton order
    uint32_t blocksY;          ///< at least 1; a power of two in Morton order
    bool twoBpp;               ///< 8 x 4 pixel blocks, else 4 x 4
    bool secondGeneration;     ///< colour word layout, hard transitions, punch-through clearing colour too
    bool mortonOrder;          ///< Morton block numbers, else raster order
};

/// Where the decoded pixels go: RGBA rows of width pixels, row y at rows[y] when
/// rows is set, else at base + y x stride.
struct RUVEVTarget
{
    unsigned char* base;
    size_t stride;
    unsigned char* const* rows;
    uint32_t width;  ///< at most blocksX x block width
    uint32_t height; ///< at most blocksY x 4
};

/// Arithmetic of the pixel blends: the best the processor has (AVX2 bands of
/// four rows where it runs them), the row kernel of the build (SSE2 on x86), or
/// the portable one.
enum class RUVEVKernel
{
    Best,
    Rows,
    Portable,
};

/// Decodes the top-left target width x height pixels of the surface (colours
/// wrap around its edges). maxThreads 1 decodes on the calling thread only; 0
/// allows every worker of the texture library's pool, n at most n threads;
/// small surfaces always decode on the calling thread. The bytes written do not
/// depend on the thread count or the kernel. Returns false, before writing
/// anything, when the working memory cannot be had.
bool decodeRUVEVSurface(const RUVEVSurface& surface, const RUVEVTarget& target, unsigned int maxThreads,
                        RUVEVKernel kernel = RUVEVKernel::Best);

} // namespace moxtexture
