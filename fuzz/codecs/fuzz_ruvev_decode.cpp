// Decodes arbitrary bytes as RUVEV surfaces of small sizes through the entry
// and through both decoders directly. Input: format/path byte, width byte,
// height byte, then the block data. Short data is zero-extended into a buffer of
// exactly the size the surface needs, so any read past it is caught. Sizes stay
// below 72 pixels, well inside the working-image limits. The first-generation
// entry and the engine's entry are also compared byte for byte with the
// reference copy of the decoders they replaced (tests/codecs/support).
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"
#include "codecs/RUVEVDecompress.h"
#include "support/RuvevReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

size_t firstGenerationBytes(unsigned width, unsigned height, bool twoBpp)
{
    const unsigned bw = twoBpp ? 8 : 4;
    const unsigned pw = width < 2 * bw ? 2 * bw : width;
    const unsigned ph = height < 8 ? 8 : height;
    return size_t(pw / bw) * (ph / 4) * 8;
}

size_t wholeBlockBytes(unsigned width, unsigned height, bool twoBpp)
{
    const unsigned bw = twoBpp ? 8 : 4;
    return size_t((width + bw - 1) / bw) * ((height + 3) / 4) * 8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 3)
        return 0;
    const unsigned selector = bytes[0];
    const unsigned width = bytes[1] % 72;
    const unsigned height = bytes[2] % 72;
    const uint8_t* blocks = bytes + 3;
    const size_t available = size - 3;
    const unsigned format = selector % 8;
    const unsigned path = (selector / 8) % 3;

    size_t needed = 0;
    if (path == 0)
    {
        if (format <= 3)
            needed = firstGenerationBytes(width, height, format <= 1);
        else if (format <= 5)
            needed = wholeBlockBytes(width, height, format == 4);
    }
    else if (path == 1)
    {
        needed = firstGenerationBytes(width, height, format & 1);
    }
    else
    {
        needed = wholeBlockBytes(width, height, format & 1);
    }
    std::vector<uint8_t> data(needed ? needed : 1, 0);
    std::memcpy(data.data(), blocks, available < needed ? available : needed);
    // One byte for an empty surface, so that the decoders see a real buffer.
    std::vector<uint8_t> out(width * height ? size_t(width) * height * 4 : 1);

    if (path == 0)
    {
        const unsigned n = moxtexture::RUVEVDecompress(data.data(), out.data(), width, height,
                                                       static_cast<LumakitPixelFormat>(format));
        if (n != 0 && n != width * height * 4)
            std::abort();
        if (format > 5 && n != 0)
            std::abort();
    }
    else if (path == 1)
    {
        const bool twoBpp = format & 1;
        const int n =
            moxtexture::MOXTDecompressRUVEV(data.data(), twoBpp, int(width), int(height), out.data());
        std::vector<uint8_t> reference(out.size());
        if (ruvevref::MOXTDecompressRUVEV(data.data(), twoBpp, int(width), int(height), reference.data()) !=
                n ||
            (n != 0 && reference != out))
            std::abort();
        // On whole-block surfaces of at least 2 x 2 blocks the engine's decoder
        // reads the same first-generation data and must agree byte for byte.
        const unsigned bw = twoBpp ? 8 : 4;
        if (n != 0 && width % bw == 0 && height % 4 == 0 && width >= 2 * bw && height >= 8)
        {
            std::vector<uint8_t> other(out.size());
            if (ruvev_decompress(data.data(), other.data(), width, height, 0, twoBpp) != 1 || other != out)
                std::abort();
        }
    }
    else
    {
        // Both generations: the second reads raster order, the first Morton order.
        const int second = (format / 2) & 1;
        const int n = ruvev_decompress(data.data(), out.data(), width, height, second, format & 1);
        std::vector<uint8_t> reference(out.size());
        if (ruvevref::ruvev_decompress(data.data(), reference.data(), width, height, second, format & 1) !=
                n ||
            (n != 0 && reference != out))
            std::abort();
    }
    return 0;
}
