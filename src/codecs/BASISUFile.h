#pragma once

#include "texture/CMOXTexture.h"

#include <cstdint>
#include <iosfwd>

namespace moxtexture
{

/// Reads a whole .basis file of length bytes into texture: pixel format 51
/// (ETC1S, with its BasisLZ global data as metadata key 7) or 52 (UASTC),
/// colour space sRGB, the images' width and height, their MIP count, one array
/// member per image (a cube-map array: images / 6 members of six faces). The
/// file is checked whole first (see CheckBasisFile). True when every slice was
/// placed; only then is texture replaced, so a bad file leaves it untouched.
bool BASISUFromBasisFile(CMOXTexture& texture, const unsigned char* data, unsigned long length);

/// Writes a BASISU texture (format 51 with its BasisLZ global data, or 52) as a
/// .basis file: texture type 2 (cube-map array) when the face count is a
/// multiple of 6, else 4 (volume, one MIP level only) when the depth is 2 or
/// more, else 1 (2D array). A texture whose images would not all fit that
/// type's image count, incomplete data, an ETC1S texture whose images do not
/// all or none carry alpha, or a stream that reports a failed write give false.
bool BASISUToBasisFile(const CMOXTexture& texture, std::ostream& out);

} // namespace moxtexture
