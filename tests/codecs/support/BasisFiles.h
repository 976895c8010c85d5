#pragma once

#include "codecs/BasisFileLayout.h"
#include "support/TestImage.h"
#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace codectest
{

/// A texture of the given shape whose data are the bytes seed, seed + 1, ...
/// (UASTC contents need not be valid blocks for the container).
moxtexture::CMOXTexture patternTexture(const moxtexture::CMOXTextureHeader& header, uint8_t seed = 1);

/// The .basis bytes that BASISUToBasisFile writes for texture; empty on failure.
std::vector<uint8_t> basisFileOf(const moxtexture::CMOXTexture& texture);

/// Recomputes the data and header CRCs after a file was changed on purpose.
void resealBasisFile(std::vector<uint8_t>& file);

/// A UASTC file of the given type with one slice per image, each a single
/// w x h level of pattern bytes.
std::vector<uint8_t> uastcFile(uint8_t type, uint32_t images, uint16_t w, uint16_t h);

/// An RGBA8 texture of image's size and the given depth, levels, members and
/// faces whose every surface is filled from image (repeated over depth and
/// cropped on smaller levels); then mark(texel, level, member, face) runs on
/// each texel, so that surfaces can be told apart.
moxtexture::CMOXTexture rgbaSurfaces(const TestImage& image, unsigned depth, unsigned mips, unsigned members,
                                     unsigned faces,
                                     const std::function<void(uint8_t*, unsigned, unsigned, unsigned)>& mark);

/// Every surface of t decoded by BASISUDecompress as format, levels outermost,
/// then members, then faces; empty when a call fails or returns another count.
std::vector<uint8_t> decodeAllSurfaces(const moxtexture::CMOXTexture& t, LumakitPixelFormat format);

} // namespace codectest
