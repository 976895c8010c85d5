// The ordinary-image reader of CMOXTexture: PNG, JPEG, BMP, GIF, PSD, PIC, PNM,
// Radiance HDR and TGA through stb_image, recognised by content.

#include "texture/CMOXTexture.h"
#include "texture/FileInput.h"
#include "texture/FormatCode.h"
#include "texture/ImageStructureCheck.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace moxtexture
{

namespace
{

// Larger images, or ones that would decode to more than this multiple of their
// file's size, are not decoded: no genuine file needs it, and a hostile header
// would otherwise cost gigabytes.
constexpr int kMaxImageDimension = 16384;
constexpr uint64_t kMaxDecodedPerFileByte = 4096;

struct StbFree
{
    void operator()(void* p) const { stbi_image_free(p); }
};

uint32_t readBE32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool isPNG(const std::vector<uint8_t>& f)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return f.size() >= 8 && std::memcmp(f.data(), kSignature, 8) == 0;
}

// A PSD file whose image data is stored without compression: the only PSD
// files whose 16-bit samples the decoder hands back as they are.
bool isUncompressedPSD(const std::vector<uint8_t>& f)
{
    if (f.size() < 26 || std::memcmp(f.data(), "8BPS", 4) != 0)
        return false;
    uint64_t at = 26;
    for (int section = 0; section < 3; ++section) // colour mode data, resources, layers and masks
    {
        if (at + 4 > f.size())
            return false;
        at += 4 + uint64_t(readBE32(&f[at]));
    }
    return at + 2 <= f.size() && f[at] == 0 && f[at + 1] == 0;
}

bool isPNM(const std::vector<uint8_t>& f)
{
    return f.size() >= 2 && f[0] == 'P' && (f[1] == '5' || f[1] == '6');
}

uint64_t letterFormat(int channels, uint8_t bits)
{
    using formatcode::letters;
    switch (channels)
    {
    case 1:
        return letters("r", bits);
    case 2:
        return letters("rg", bits, bits);
    case 3:
        return letters("rgb", bits, bits, bits);
    default:
        return letters("rgba", bits, bits, bits, bits);
    }
}

} // namespace

void CMOXTexture::readImage(std::FILE* file)
{
    const uint64_t fileSize = fileinput::sizeOf(file);
    if (fileSize == 0 || fileSize > INT_MAX)
        return;
    std::vector<uint8_t> bytes(fileSize);
    if (!fileinput::read(file, bytes.data(), fileSize))
        return;
    const int length = static_cast<int>(fileSize);

    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) || width <= 0 ||
        height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension || channels < 1 ||
        channels > 4)
        return;
    const bool hdr = stbi_is_hdr_from_memory(bytes.data(), length) != 0;
    const bool wide = !hdr && (isPNG(bytes) || isUncompressedPSD(bytes)) &&
                      stbi_is_16_bit_from_memory(bytes.data(), length);
    // 16-bit PNM samples come back as stored, most significant byte first; they
    // are read at 8 bits by keeping that byte.
    const bool pnm16 = !hdr && !wide && isPNM(bytes) && stbi_is_16_bit_from_memory(bytes.data(), length);
    const uint64_t channelBytes = hdr ? 4 : wide ? 2 : 1;
    const uint64_t decodedBound =
        uint64_t(width) * uint64_t(height) * uint64_t(channels) * (pnm16 ? 2 : channelBytes);
    if (decodedBound > kMaxDecodedPerFileByte * fileSize)
        return;
    if (hdr && !isRadianceDataComplete(bytes.data(), bytes.size()))
        return;
    if (isPNG(bytes) && !arePNGChunksComplete(bytes.data(), bytes.size()))
        return;

    std::unique_ptr<void, StbFree> pixels;
    if (hdr)
        pixels.reset(stbi_loadf_from_memory(bytes.data(), length, &width, &height, &channels, 0));
    else if (wide || pnm16)
        pixels.reset(stbi_load_16_from_memory(bytes.data(), length, &width, &height, &channels, 0));
    else
        pixels.reset(stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0));
    if (!pixels || channels < 1 || channels > 4 || width <= 0 || height <= 0 || width > kMaxImageDimension ||
        height > kMaxImageDimension)
        return;

    m_sHeader.u32Width = static_cast<uint32_t>(width);
    m_sHeader.u32Height = static_cast<uint32_t>(height);
    m_sHeader.u32Depth = 1;
    m_sHeader.u32NumSurfaces = 1;
    m_sHeader.u32NumFaces = 1;
    m_sHeader.u32MIPMapCount = 1;
    if (hdr)
    {
        if (channels != 3)
            return; // no format for it: no data
        m_sHeader.u64PixelFormat = letterFormat(3, 32);
        m_sHeader.u32ChannelType = LVT_SignedFloat;
        m_sHeader.u32ColourSpace = LCS_lRGB;
    }
    else
    {
        m_sHeader.u64PixelFormat = letterFormat(channels, wide ? 16 : 8);
        m_sHeader.u32ChannelType = wide ? LVT_UnsignedShort : LVT_UnsignedByte;
        m_sHeader.u32ColourSpace = LCS_sRGB;
    }
    const uint64_t size = getDataSize(-1, true, true);
    if (size == 0 || size != uint64_t(width) * uint64_t(height) * uint64_t(channels) * channelBytes)
        return;
    m_Data.assign(size, 0);
    if (pnm16)
    {
        const uint8_t* samples = static_cast<const uint8_t*>(pixels.get());
        for (uint64_t i = 0; i < size; ++i)
            m_Data[i] = samples[2 * i];
    }
    else
        std::memcpy(m_Data.data(), pixels.get(), size);
}

} // namespace moxtexture
