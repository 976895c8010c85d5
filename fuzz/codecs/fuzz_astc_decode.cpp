// Decodes arbitrary bytes as ASTC textures of every footprint through
// ASTCDecompress. Input: footprint byte, flag byte, width, height and depth
// bytes, then the blocks. Flags: bit 0 sRGB, bit 1 float channels (HDR), bits
// 2-3 extra MIP levels, bit 4 six faces, bit 5 two array members, bit 6 a
// destination one face or level short. Short data is zero-extended into a
// texture of exactly the size its header gives. A whole destination must get
// every texel; a short one must be refused untouched.
#include "codecs/ASTCCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace moxtexture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 5)
        return 0;
    const auto format = LumakitPixelFormat(LPF_ASTC_4x4 + bytes[0] % 24);
    const uint8_t flags = bytes[1];
    const unsigned width = 1 + bytes[2] % 48, height = 1 + bytes[3] % 48, depth = 1 + bytes[4] % 8;
    const bool hdr = flags & 2;
    unsigned levels = 1;
    while (levels < 1 + ((flags >> 2) & 3) && std::max({width, height, depth}) >> levels)
        ++levels;
    const unsigned faces = (flags & 16) ? 6 : 1, members = (flags & 32) ? 2 : 1;
    const LumakitColourSpace space = (flags & 1) ? LCS_sRGB : LCS_lRGB;
    const LumakitVariableType type = hdr ? LVT_SignedFloat : LVT_UnsignedByteNorm;

    const CMOXTextureHeader header(PixelType(format), height, width, depth, levels, members, faces, space,
                                   type);
    std::vector<uint8_t> blocks(header.getDataSize(-1, true, true));
    if (blocks.empty())
        std::abort(); // every shape here fits
    std::memcpy(blocks.data(), bytes + 5, std::min(blocks.size(), size - 5));
    const CMOXTexture source(header, blocks.data());

    const PixelType decoded =
        hdr ? PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16) : PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8);
    const bool shortDestination = flags & 64;
    const unsigned outFaces = shortDestination && faces > 1 ? faces - 1 : faces;
    const unsigned outLevels = shortDestination && faces == 1 ? levels - 1 : levels;
    const CMOXTextureHeader outHeader(decoded, height, width, depth, outLevels, members, outFaces, space,
                                      type);
    const std::vector<uint8_t> sentinel(outHeader.getDataSize(-1, true, true), 0x5A);
    CMOXTexture destination(outHeader, sentinel.data());

    const uint32_t written = ASTCDecompress(source, destination);
    const bool untouched = destination.getDataBufferSize() == 0 ||
                           std::memcmp(destination.getDataPtr(), sentinel.data(), sentinel.size()) == 0;
    if (shortDestination)
    {
        if (written != 0 || !untouched)
            std::abort();
    }
    else if (written != destination.getDataBufferSize())
    {
        std::abort();
    }
    return 0;
}
