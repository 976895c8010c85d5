// Decodes a BASISU ETC1S texture whose BasisLZ global data (metadata key 7)
// and slice bytes are arbitrary, as a MOX file may carry them. Input: width
// and height bytes (1 to 64), a flag byte (bits 0-1 extra MIP levels, bit 2
// two array members, bit 3 six faces), the record's length (16 bits, little
// endian), the record, then the texture data (zero-extended). Every surface
// must decode whole or be refused with 0.
#include "codecs/BASISUCodec.h"
#include "texture/MOXFileFormat.h"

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
    const unsigned width = 1 + bytes[0] % 64, height = 1 + bytes[1] % 64, flags = bytes[2];
    unsigned levels = 1;
    while (levels < 1 + (flags & 3) && std::max(width, height) >> levels)
        ++levels;
    const unsigned members = (flags & 4) ? 2 : 1, faces = (flags & 8) ? 6 : 1;
    const size_t recordLength = std::min<size_t>(bytes[3] | bytes[4] << 8, size - 5);
    const CMOXTextureHeader header(PixelType(LPF_BASISU_ETC1S), height, width, 1, levels, members, faces);
    std::vector<uint8_t> data(header.getDataSize(-1, true, true), 0);
    const size_t rest = size - 5 - recordLength;
    std::memcpy(data.data(), bytes + 5 + recordLength, std::min(rest, data.size()));
    CMOXTexture texture(header, data.data());
    if (recordLength)
        texture.addMetaData(
            MetaDataBlock(MOX_METADATA_FOURCC, MOX_KEY_BASISLZ_GLOBAL_DATA, uint32_t(recordLength), bytes + 5));
    for (unsigned m = 0; m < levels; ++m)
    {
        const uint32_t expected = texture.getWidth(m) * texture.getHeight(m) * 4;
        std::vector<uint8_t> out(expected);
        for (unsigned s = 0; s < members; ++s)
            for (unsigned f = 0; f < faces; ++f)
            {
                const uint32_t got = BASISUDecompress(texture, out.data(), LPF_BASISU_ETC1S, m, s, f);
                if (got != 0 && got != expected)
                    std::abort();
            }
    }
    return 0;
}
