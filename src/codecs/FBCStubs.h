#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

namespace moxtexture
{

// The framebuffer-compression family has no codec here. Each entry ignores its
// arguments and answers 0: a size of 0 bytes, or failure.

unsigned int MOXFBCFormatSize(LumakitPixelFormat format, LumakitVariableType type, LumakitKVNICMode mode,
                              LumakitCompressorQuality quality, LumakitMemoryLayout layout,
                              unsigned int width, unsigned int height);
unsigned int MOXFBCFormatSize(LumakitPixelFormat format, LumakitVariableType type, unsigned int width,
                              unsigned int height);
unsigned int MOXFBCCompress(const CMOXTexture& source, CMOXTexture& destination, LumakitPixelFormat format,
                            LumakitKVNICMode mode, LumakitCompressorQuality quality);
unsigned int MOXFBCDecompress(const CMOXTexture& source, CMOXTexture& destination);

} // namespace moxtexture
