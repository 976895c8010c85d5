#pragma once

#include "support/TestImage.h"
#include "texture/LumakitEnums.h"

#include <cstdint>
#include <vector>

namespace codectest
{

/// An 8-bit RGBA image as the four floats a texel the ETC encoder reads (0 to 1,
/// or -1 to 1 when isSigned: byte 0 gives -1 and 255 gives 1).
std::vector<float> toFloats(const TestImage& image, bool isSigned = false);

/// Encodes an image with ETCCompress; the blocks, empty when it returned a count
/// other than 8 bytes a block (16 for formats 23 and 26).
std::vector<uint8_t> etcEncode(const TestImage& image, LumakitPixelFormat format,
                               LumakitCompressorQuality quality, bool isSigned = false, unsigned threads = 1,
                               LumakitColourSpace colourSpace = LCS_lRGB);

} // namespace codectest
