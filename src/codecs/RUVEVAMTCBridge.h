#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// Hands a surface of whole blocks to the AMTC engine (RUVEVCompressTexture)
/// with engine quality quality - 2, at most 255 (generation 0 or 1, is2bpp for
/// 8 x 4 blocks; second-generation blocks in raster order). Returns true when
/// the engine compressed it.
bool compressWithAMTCEngine(const void* src, void* dst, unsigned int width, unsigned int height,
                            unsigned int generation, bool is2bpp, LumakitCompressorQuality quality,
                            unsigned int maxThreads);

} // namespace moxtexture
