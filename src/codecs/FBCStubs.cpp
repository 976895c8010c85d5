/*
 * Satisfies callers of this codec family with four functions that do no work: no texture is read
 * and the destination stays untouched, so the returned 0 is the only signal callers get.
 */
#include "codecs/FBCStubs.h"

namespace moxtexture
{

unsigned int MOXFBCFormatSize(LumakitPixelFormat, LumakitVariableType, LumakitKVNICMode,
                              LumakitCompressorQuality, LumakitMemoryLayout, unsigned int, unsigned int)
{
    return 0;
}

unsigned int MOXFBCFormatSize(LumakitPixelFormat, LumakitVariableType, unsigned int, unsigned int)
{
    return 0;
}

unsigned int MOXFBCCompress(const CMOXTexture&, CMOXTexture&, LumakitPixelFormat, LumakitKVNICMode,
                            LumakitCompressorQuality)
{
    return 0;
}

unsigned int MOXFBCDecompress(const CMOXTexture&, CMOXTexture&)
{
    return 0;
}

} // namespace moxtexture
