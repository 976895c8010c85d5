#include "support/BasisFiles.h"

#include "codecs/BASISUFile.h"
#include "codecs/BasisCRC16.h"

#include <sstream>
#include <string>

using namespace moxtexture;

namespace codectest
{

CMOXTexture patternTexture(const CMOXTextureHeader& header, uint8_t seed)
{
    std::vector<uint8_t> bytes(header.getDataSize(-1, true, true));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(seed + i);
    return CMOXTexture(header, bytes.data());
}

std::vector<uint8_t> basisFileOf(const CMOXTexture& texture)
{
    std::ostringstream out;
    if (!BASISUToBasisFile(texture, out))
        return {};
    const std::string s = out.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

void resealBasisFile(std::vector<uint8_t>& file)
{
    SBasisHeader h = ReadBasisHeader(file.data());
    h.dataCRC = BasisCRC16(file.data() + kBasisHeaderSize, file.size() - kBasisHeaderSize);
    WriteBasisHeader(h, file.data());
    h.headerCRC = BasisCRC16(file.data() + 8, kBasisHeaderSize - 8);
    WriteBasisHeader(h, file.data());
}

std::vector<uint8_t> uastcFile(uint8_t type, uint32_t images, uint16_t w, uint16_t h)
{
    SBasisHeader header;
    header.textureType = type;
    header.totalImages = images;
    const uint32_t size = uint32_t((w + 3) / 4) * ((h + 3) / 4) * 16;
    std::vector<uint8_t> bytes(uint64_t(size) * images);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::vector<SBasisSliceSource> slices;
    for (uint32_t i = 0; i < images; ++i)
    {
        SBasisSliceSource s;
        s.desc.imageIndex = i;
        s.desc.width = w;
        s.desc.height = h;
        s.desc.blocksX = uint16_t((w + 3) / 4);
        s.desc.blocksY = uint16_t((h + 3) / 4);
        s.desc.size = size;
        s.data = bytes.data() + uint64_t(i) * size;
        slices.push_back(s);
    }
    std::vector<uint8_t> file;
    BuildBasisFile(header, nullptr, slices, file);
    return file;
}

} // namespace codectest
