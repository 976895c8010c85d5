/*
 * Makes textures and requests for the transcoder tests, and copies a texture's data out for
 * comparison.
 */
#include "support/TextureFixture.h"

#include <cstring>

using namespace moxtexture;

namespace transcode_test
{

CMOXTexture rgba8Texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                         LumakitColourSpace colourSpace, uint32_t depth)
{
    // The header takes height before width, the reverse of this function's own parameters.
    const CMOXTextureHeader header(PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8), height, width, depth, 1, 1, 1,
                                   colourSpace);
    std::vector<uint8_t> data(header.getDataSize(), 0);
    // Too few pixels leave the rest zero; surplus ones are cut off.
    std::memcpy(data.data(), pixels.data(), std::min(pixels.size(), data.size()));
    return CMOXTexture(header, data.data());
}

CMOXTexture patternTexture(PixelType format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                           uint32_t members, uint32_t faces, uint32_t seed)
{
    const CMOXTextureHeader header(format, height, width, depth, mips, members, faces);
    std::vector<uint8_t> data(header.getDataSize(), 0);
    // The sequence depends only on seed, so equal arguments give equal bytes. Overflow wraps, as
    // the arithmetic is unsigned.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : data)
    {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        b = static_cast<uint8_t>(state >> 24);
    }
    return CMOXTexture(header, data.data());
}

STranscodeOptions request(PixelType format, LumakitVariableType type, LumakitColourSpace colourSpace,
                          uint32_t maxThreads)
{
    STranscodeOptions o;
    o.pixelFormat = format;
    for (LumakitVariableType& t : o.channelTypes)
        t = type;
    o.colourSpace = colourSpace;
    o.maxThreads = maxThreads;
    return o;
}

std::vector<uint8_t> bytesOf(const CMOXTexture& texture)
{
    const uint8_t* p = texture.getDataPtr();
    // A texture without data gives an empty vector.
    return p ? std::vector<uint8_t>(p, p + texture.getDataBufferSize()) : std::vector<uint8_t>();
}

} // namespace transcode_test
