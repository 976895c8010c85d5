#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Mirrors every MIP level of every face and array member of texture along
/// axis, in place; the header, orientation metadata included, stays as it is.
/// False, nothing changed, for an enumerated (compressed or YUV) format, a
/// format of more than 8 bits per pixel that is not a whole number of bytes,
/// or a texture without data. Formats of fewer than 8 bits per pixel move
/// nothing and return true.
bool Flip(CMOXTexture& texture, LumakitAxis axis);

} // namespace moxtexture
