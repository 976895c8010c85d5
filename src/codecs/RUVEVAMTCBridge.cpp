#include "codecs/RUVEVAMTCBridge.h"

namespace moxtexture
{

// The AMTC engine's entry is not in the build yet: the higher qualities write
// nothing and report failure until it is wired here.
bool compressWithAMTCEngine(const void*, void*, unsigned int, unsigned int, unsigned int, bool,
                            LumakitCompressorQuality, unsigned int)
{
    return false;
}

} // namespace moxtexture
