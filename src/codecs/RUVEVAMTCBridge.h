#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Hands a surface of whole blocks to the AMTC engine with engine quality
/// quality - 2 (generation 0 or 1, is2bpp for 8 x 4 blocks). Returns true when
/// the engine compressed it.
bool compressWithAMTCEngine(const void* src, void* dst, unsigned int width, unsigned int height,
                            unsigned int generation, bool is2bpp, LumakitCompressorQuality quality,
                            unsigned int maxThreads);

} // namespace moxtexture
