#pragma once

#include "codecs/RUVEVSurfaceDecoder.h"

/// The RUVEV surface decoder as it stood before its AVX2 tile path: the
/// decoding benchmark's baseline, measured in the same run.
namespace ruvevbase
{

/// Decodes the surface on the calling thread, as decodeRUVEVSurface with one thread did.
bool decodeSurface(const moxtexture::RUVEVSurface& surface, const moxtexture::RUVEVTarget& target);

} // namespace ruvevbase
