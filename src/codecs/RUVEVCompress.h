#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// RUVEV generation: 0 first, 1 second.
enum RUVEVGeneration : unsigned int
{
    RUVEV_GENERATION_1 = 0,
    RUVEV_GENERATION_2 = 1,
};

/// RUVEV bits per pixel: 1 for 2 bpp (8 x 4 blocks), 0 for 4 bpp (4 x 4 blocks).
enum RUVEVBitsPerPixel : unsigned int
{
    RUVEV_4BPP = 0,
    RUVEV_2BPP = 1,
};

/// Compresses one surface of width x height 8-bit RGBA pixels into RUVEV format
/// 0 to 5. A second-generation surface is first brought to whole blocks by
/// repeating its last columns and rows. Quality 0 and 1 use the iterative
/// compressors (second-generation 4 bpp at quality 0 the single-pass one), 2 and
/// above the AMTC engine; above quality 0 the second generation keeps quality
/// 0's surface when it decodes closer to the source. maxThreads 0 sets no limit
/// beyond the pool. With a null pointer only the size is reported. Returns the bytes of the padded
/// surface, padded width x padded height x bits per pixel / 8, or 0 without
/// writing for: a format above 5, a width or height of 0, a byte count beyond
/// 32 bits, a first-generation surface that is not whole blocks, has fewer than
/// 2 x 2 blocks or block counts that are not powers of two (the decoder cannot
/// read it); 0 also when the compressor fails (the destination is then undefined).
unsigned int RUVEVCompress(const void* src, void* dst, unsigned int width, unsigned int height,
                           LumakitPixelFormat format, LumakitCompressorQuality quality, unsigned int maxThreads);

/// Compresses a surface of whole blocks with the compressor the quality table
/// chooses (for the second generation above quality 0, the closer of its surface
/// and quality 0's). Returns true on success.
bool InvokeCompressor(const void* src, void* dst, unsigned int width, unsigned int height,
                      RUVEVGeneration generation, RUVEVBitsPerPixel bpp, LumakitCompressorQuality quality,
                      unsigned int maxThreads);

} // namespace moxtexture
