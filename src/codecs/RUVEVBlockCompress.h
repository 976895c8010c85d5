#pragma once

namespace moxtexture
{

/// Compresses a surface of width x height 8-bit RGBA pixels into
/// first-generation RUVEV blocks in Morton order with the iterative compressor
/// (iterations refinement passes; wide widens the 4 bpp initial colour window).
/// maxThreads 0 uses the whole JobPool. Returns the bytes written,
/// width x height / 4 at 2 bpp and / 2 at 4 bpp, or 0 without writing when a
/// pointer is null, a block count is 0 or not a power of two (the Morton order
/// needs both), or the byte count does not fit a signed 32-bit number.
int ruvevCompressMW(const void* src, void* dst, unsigned int width, unsigned int height, bool wide, bool is2bpp,
                    int iterations, unsigned int maxThreads);

/// The same for second-generation blocks in row-major order; block counts
/// need only be at least 1.
int ruvev2Compress(const void* src, void* dst, unsigned int width, unsigned int height, bool wide, bool is2bpp,
                   int iterations, unsigned int maxThreads);

} // namespace moxtexture
