#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Decodes one RUVEV surface (formats 0 to 5, either generation) to 8-bit RGBA:
/// width x height pixels, top row first, row stride width x 4. With a null
/// compressedData or output pointer only the size is reported. Returns the
/// bytes written, width x height x 4, or 0 on failure: a format other than
/// 0 to 5, a size whose byte count does not fit 32 bits, a surface the decoder
/// rejects. How many compressed bytes are read depends on the format; see
/// MOXTDecompressRUVEV (formats 0 to 3) and ruvev_decompress (formats 4 and 5).
/// maxThreads 1 decodes on the calling thread; 0 lets a large surface use every
/// worker of the texture library's pool, n at most n threads (never from a job
/// of that pool). The bytes written do not depend on it.
unsigned int RUVEVDecompress(const void* compressedData, void* output, unsigned int width,
                             unsigned int height, LumakitPixelFormat format, unsigned int maxThreads = 1);

} // namespace moxtexture
