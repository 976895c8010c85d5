// Reads arbitrary bytes as a .basis file through BASISUFromBasisFile and, when
// it takes them, decodes every surface with BASISUDecompress. Each input runs
// twice: as it is, and with every CRC it declares made right (slices that lie
// inside the file, then the data and the header), so that mutations reach the
// checks behind the CRCs. A refused file must leave the texture as it was; an
// accepted one must hold every image, and a UASTC one must decode whole.
#include "codecs/BASISUCodec.h"
#include "codecs/BASISUFile.h"
#include "codecs/BasisCRC16.h"
#include "codecs/BasisFileLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace moxtexture;

namespace
{

void readAndDecode(const uint8_t* bytes, size_t size)
{
    CMOXTexture texture;
    if (!BASISUFromBasisFile(texture, bytes, size))
    {
        if (texture.getDataBufferSize() != 0)
            std::abort();
        return;
    }
    if (texture.getDataBufferSize() != texture.getDataSize(-1, true, true))
        std::abort();
    const auto format = LumakitPixelFormat(texture.getPixelType().getLowBits());
    for (uint32_t m = 0; m < texture.getNumMIPLevels(); ++m)
    {
        // Large images are read but not decoded: the decoder's cost is its own.
        const uint64_t bytesOut = uint64_t(texture.getWidth(m)) * texture.getHeight(m) * texture.getDepth(m) * 4;
        if (bytesOut > (uint64_t(1) << 22))
            continue;
        std::vector<uint8_t> out(bytesOut);
        for (uint32_t s = 0; s < texture.getNumArrayMembers(); ++s)
            for (uint32_t f = 0; f < texture.getNumFaces(); ++f)
                if (BASISUDecompress(texture, out.data(), format, m, s, f) != bytesOut &&
                    format == LPF_BASISU_UASTC)
                    std::abort();
    }
}

void reseal(std::vector<uint8_t>& file)
{
    SBasisHeader h = ReadBasisHeader(file.data());
    const uint64_t end = uint64_t(h.sliceOffset) + uint64_t(h.totalSlices) * kBasisSliceSize;
    if (end <= file.size())
        for (uint32_t k = 0; k < h.totalSlices; ++k)
        {
            SBasisSlice s = ReadBasisSlice(file.data(), h, k);
            if (uint64_t(s.offset) + s.size <= file.size())
            {
                s.crc = BasisCRC16(file.data() + s.offset, s.size);
                WriteBasisSlice(s, file.data() + h.sliceOffset + uint64_t(k) * kBasisSliceSize);
            }
        }
    h.dataSize = uint32_t(file.size() - kBasisHeaderSize);
    h.dataCRC = BasisCRC16(file.data() + kBasisHeaderSize, h.dataSize);
    WriteBasisHeader(h, file.data());
    h.headerCRC = BasisCRC16(file.data() + 8, kBasisHeaderSize - 8);
    WriteBasisHeader(h, file.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    readAndDecode(bytes, size);
    if (size >= kBasisHeaderSize)
    {
        std::vector<uint8_t> sealed(bytes, bytes + size);
        reseal(sealed);
        readAndDecode(sealed.data(), sealed.size());
    }
    return 0;
}
