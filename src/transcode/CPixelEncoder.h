#pragma once

#include "texture/LumakitEnums.h"
#include "texture/PixelType.h"

namespace moxtexture
{

/// Whole-texture conversion between pixel formats, channel types and colour spaces.
class CPixelEncoder
{
public:
    /// True when the channel readers and writers handle the format directly:
    /// every letter format and the enumerated YUV, 1 bpp, shared-exponent, RGBG,
    /// GRGB, RGBM and RGBD formats.
    static bool NativelyTranscodable(const PixelType& format);
    /// The format whose data stand in for a format the channel machinery cannot
    /// handle, and in type the channel type of those data (it starts as
    /// sourceType). forEncoding: the data will be compressed into format;
    /// otherwise format is being decompressed.
    static PixelType GetIntermediateFormatForNonNativeFormats(uint32_t format, bool forEncoding,
                                                              LumakitVariableType sourceType,
                                                              LumakitVariableType& type);
};

} // namespace moxtexture
