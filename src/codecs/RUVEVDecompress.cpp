/*
 * Decodes one surface of either RUVEV generation by checking the size, answering size-only calls,
 * and then handing the data to the decoder that the format number selects, whose result serves
 * only as a success flag.
 */
#include "codecs/RUVEVDecompress.h"

#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"

#include <cstdint>

namespace moxtexture
{

unsigned int RUVEVDecompress(const void* compressedData, void* output, unsigned int width,
                             unsigned int height, LumakitPixelFormat format, unsigned int maxThreads)
{
    // A size that wraps in 32 bits would make the caller allocate too little for
    // the pixels the decoder then writes.
    const uint64_t size = uint64_t(width) * height * 4;
    if (size > 0xFFFFFFFFull)
        return 0;
    if (compressedData == nullptr || output == nullptr)
        return unsigned(size);
    if (uint32_t(format) > 5)
        return 0;

    const auto* data = static_cast<const unsigned char*>(compressedData);
    auto* out = static_cast<unsigned char*>(output);
    int result = 0;
    switch (uint32_t(format))
    {
    case 0:
    case 1:
        result = MOXTDecompressRUVEV(data, 1, int(width), int(height), out, maxThreads);
        break;
    case 2:
    case 3:
        result = MOXTDecompressRUVEV(data, 0, int(width), int(height), out, maxThreads);
        break;
    case 4:
        result = ruvev_decompress(data, out, width, height, 1, 1, maxThreads);
        break;
    default:
        result = ruvev_decompress(data, out, width, height, 1, 0, maxThreads);
        break;
    }
    // The decoder's own result can count compressed bytes, 32 for a 16 x 8 surface at 2 bpp, so it
    // is only tested for zero and the 512 output bytes are reported instead.
    return result == 0 ? 0 : unsigned(size);
}

} // namespace moxtexture
