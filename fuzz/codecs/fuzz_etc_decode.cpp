// Decodes arbitrary bytes as ETC surfaces of small sizes. Input: format byte (any of
// 0 to 30), flags byte (bit 0: signed), width byte, height byte, then the block data.
// The block data is zero-extended into a buffer of exactly the size the surface
// needs and the output buffer is exactly the size the entry answers, so any read or
// write past either is caught.
#include "codecs/ETCDecompress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 4)
        return 0;
    const auto format = LumakitPixelFormat(bytes[0] % 31);
    const bool isSigned = bytes[1] & 1;
    const unsigned width = bytes[2] % 40;
    const unsigned height = bytes[3] % 40;
    bytes += 4;
    size -= 4;

    const unsigned answer = moxtexture::ETCDecompress(nullptr, nullptr, width, height, format, isSigned);
    const bool known = format == LPF_ETC1 || (format >= LPF_ETC2_RGB && format <= LPF_EAC_RG11);
    if (!known)
    {
        if (answer != 0)
            std::abort();
        return 0;
    }
    const size_t blockBytes = (format == LPF_ETC2_RGBA || format == LPF_EAC_RG11) ? 16 : 8;
    std::vector<uint8_t> source(size_t((width + 3) / 4) * ((height + 3) / 4) * blockBytes);
    const size_t copied = size < source.size() ? size : source.size();
    if (copied != 0)
        std::memcpy(source.data(), bytes, copied);
    std::vector<uint8_t> out(answer);
    if (answer == 0)
        return 0;
    if (moxtexture::ETCDecompress(source.data(), out.data(), width, height, format, isSigned) != answer)
        std::abort();
    return 0;
}
