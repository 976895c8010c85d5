#pragma once

#include "codecs/AMTCImage.h"

#include <pthread.h>

#include <cstdint>
#include <cstdio>

struct SearchHooks;

/// The caller's progress record; the entry resets it under its mutex.
struct CompressionProgress
{
    uint64_t Done;
    uint64_t Total;
    float WorkScale;
    pthread_mutex_t Mutex;
};

/// Compresses an RGBA image (rgbaOrder nonzero: bytes R, G, B, A; 0: B, G, R,
/// A) of width x height pixels, rows rowStride bytes apart (0: packed), into
/// RUVEV blocks of the generation (0 or 1) at bitsPerPixel 2 or 4. quality
/// above 6 acts as 6. mipMode 0: the top level only; 1: further levels by 2 x 2
/// box filtering; other: further levels read packed from source after the top
/// level (same byte order). Levels below the smallest stored size (16 x 8 at
/// 2 bpp, 8 x 8 at 4 bpp) are stored at that size, the image repeated. A MIP
/// chain needs width and height powers of two; otherwise only the top level is
/// written. linearOrder forces raster block order. mipTint fills generated
/// levels with a flat colour per level. *progress, when both pointers are
/// set, is reset. threadLimit: 0 none, 1 the calling thread only, n at most n.
/// Returns 0 on success, 1 on failure (blocks of earlier levels stay).
int RUVEVCompressTexture(const void* source, int rgbaOrder, int32_t width, uint32_t height, uint32_t rowStride,
                         void* output, uint8_t quality, int mipMode, int unused9, int option4bpp, int engineOption,
                         int bitsPerPixel, int generation, int unused14, int linearOrder, int mipTint,
                         CompressionProgress** progress, uint32_t threadLimit);

/// Compresses the level held in image into output: checks it against the
/// block grid, picks the block order, clears the level's blocks and runs the
/// representative search. Returns 0 on success, 1 on failure (a null output,
/// a bit depth other than 2 or 4, a size that is not whole blocks, a failed
/// search).
int AMTCNewMethod(AMTCImage* image, int engineOption, int bitsPerPixel, int generation, int linearOrder,
                  uint8_t quality, int option4bpp, void* output, CompressionProgress* progress,
                  uint32_t threadLimit, const SearchHooks* hooks = nullptr);

/// Short form: packed R, G, B, A rows, no MIP chain, raster order for the
/// second generation. bitDepth 1 selects 2 bpp, anything else 4 bpp.
/// Returns 0 on success, 1 on failure.
int ruvev_compress(const void* source, void* output, int32_t width, uint32_t height, int generation,
                   uint8_t quality, int bitDepth, int unused, uint32_t threadLimit);

/// Block number of block (y, x) in a grid of height x width blocks: raster
/// order with linear, else the twiddled (Morton) order: the low bits of y and
/// x interleaved (y's bit k at 2k, x's at 2k + 1) as far as the smaller side
/// reaches, the rest of the longer side's coordinate above them.
uint32_t TwiddleUV(uint32_t height, uint32_t width, uint32_t y, uint32_t x, int linear);

/// 1 when value is a nonzero power of two, else 0.
int ValIsPOW2(uint32_t value);

/// Writes value to stream as four bytes in the machine's byte order; prints a
/// warning on standard error when the write comes up short.
void WriteU32(uint32_t value, FILE* stream);
