#pragma once

#include "codecs/BasisFileLayout.h"
#include "texture/CMOXTexture.h"

#include <cstdint>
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

} // namespace codectest
