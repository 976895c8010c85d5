/*
 * Translates a compression request into one call of the AMTC engine and its status into a bool.
 */
#include "codecs/RUVEVAMTCBridge.h"

#include "codecs/AMTCEngineEntry.h"

#include <algorithm>
#include <cstdint>

namespace moxtexture
{

bool compressWithAMTCEngine(const void* src, void* dst, unsigned int width, unsigned int height,
                            unsigned int generation, bool is2bpp, LumakitCompressorQuality quality,
                            unsigned int maxThreads)
{
    // The engine takes the width as a signed 32-bit number, so a larger one is refused before the
    // cast.
    if (quality < LCQ_Normal || width > uint32_t(INT32_MAX))
        return false;
    // Qualities past the byte's range stay the highest rather than wrapping round.
    const uint8_t engineQuality = static_cast<uint8_t>(std::min<uint32_t>(uint32_t(quality) - 2, 255));
    // Any generation other than 1 is handled as the first.
    const int secondGeneration = generation == 1 ? 1 : 0;
    return RUVEVCompressTexture(src, 1, int32_t(width), height, 0, dst, engineQuality, 0, 0, 0, 4, is2bpp ? 2 : 4,
                                secondGeneration, 0, secondGeneration, 0, nullptr, maxThreads) == 0;
}

} // namespace moxtexture
