// Decodes arbitrary bytes as DXT surfaces of small sizes, then encodes the same
// bytes as RGBA pixels and decodes the result. Input: format/flag byte, width
// byte, height byte, then the data. Short data is zero-extended into a buffer
// of exactly the size the surface needs, and outputs are exactly as large as the
// sizes reported, so any read or write past them is caught.
#include "codecs/DXTCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<uint8_t> exact(const uint8_t* bytes, size_t available, size_t needed)
{
    std::vector<uint8_t> data(needed ? needed : 1, 0);
    std::memcpy(data.data(), bytes, available < needed ? available : needed);
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 3)
        return 0;
    const auto format = static_cast<LumakitPixelFormat>(7 + (bytes[0] & 0x7F) % 9);
    const bool signedData = bytes[0] & 0x80;
    const unsigned width = bytes[1] % 72;
    const unsigned height = bytes[2] % 72;
    const uint8_t* data = bytes + 3;
    const size_t available = size - 3;
    const bool handled = format <= LPF_BC5;

    const unsigned blockBytes = moxtexture::DXTCompress(nullptr, nullptr, width, height, format, signedData);
    const unsigned pixelBytes =
        moxtexture::DXTDecompress(nullptr, nullptr, width, height, format, signedData);
    const std::vector<uint8_t> blocks = exact(data, available, blockBytes);
    std::vector<uint8_t> out(pixelBytes ? pixelBytes : 1, 0x5A);
    const unsigned n =
        moxtexture::DXTDecompress(blocks.data(), out.data(), width, height, format, signedData);
    if (n != (handled ? pixelBytes : 0))
        std::abort();
    if (!handled && out != std::vector<uint8_t>(out.size(), 0x5A))
        std::abort();

    const std::vector<uint8_t> pixels = exact(data, available, size_t(width) * height * 4);
    std::vector<uint8_t> encoded(blockBytes ? blockBytes : 1, 0x5A);
    const unsigned e =
        moxtexture::DXTCompress(pixels.data(), encoded.data(), width, height, format, signedData);
    if (e != (handled ? blockBytes : 0))
        std::abort();
    if (handled && e != 0 &&
        moxtexture::DXTDecompress(encoded.data(), out.data(), width, height, format, signedData) !=
            pixelBytes)
        std::abort();
    return 0;
}
