#pragma once

#include "texture/CMOXTexture.h"
#include "transcode/TranscodeOptions.h"

#include <cstdint>
#include <vector>

namespace transcode_test
{

/// An 8-bit r, g, b, a texture of one MIP level holding pixels (4 bytes each).
moxtexture::CMOXTexture rgba8Texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                                     LumakitColourSpace colourSpace = LCS_lRGB, uint32_t depth = 1);
/// A texture of the given layout whose data bytes follow a fixed pseudo-random pattern.
moxtexture::CMOXTexture patternTexture(moxtexture::PixelType format, uint32_t width, uint32_t height,
                                       uint32_t depth, uint32_t mips, uint32_t members, uint32_t faces,
                                       uint32_t seed = 1);
/// A request for format with every channel type type.
moxtexture::STranscodeOptions request(moxtexture::PixelType format,
                                      LumakitVariableType type = LVT_UnsignedByteNorm,
                                      LumakitColourSpace colourSpace = LCS_lRGB, uint32_t maxThreads = 0);
/// The texture's whole data buffer.
std::vector<uint8_t> bytesOf(const moxtexture::CMOXTexture& texture);

} // namespace transcode_test
