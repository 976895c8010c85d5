#pragma once

#include "texture/LumakitEnums.h"
#include "texture/PixelType.h"

#include <cstdint>

namespace moxtexture
{

/// A transcoding request.
struct STranscodeOptions
{
    /// The target: a letter layout or an enumerated format number.
    PixelType pixelFormat;
    /// The target data type of each channel position.
    LumakitVariableType channelTypes[4] = {LVT_UnsignedByteNorm, LVT_UnsignedByteNorm, LVT_UnsignedByteNorm,
                                           LVT_UnsignedByteNorm};
    /// The target colour space, 0 to 4.
    LumakitColourSpace colourSpace = LCS_lRGB;
    /// Passed to the compressors of the encoding stage; nothing else reads it.
    LumakitCompressorQuality quality = LCQ_High;
    /// Dither before converting to a target of at most 31 bits per pixel.
    bool doDither = false;
    /// The range stored with an RGBM or RGBD target; below 1.0 counts as 1.0.
    float maxRange = 0.0f;
    /// 0: every worker of the pool; 1: the large levels on the calling thread;
    /// n: runs sized for n threads, at most the pool's size.
    uint32_t maxThreads = 0;
    /// Read by nothing; requests built here set it to 3.
    uint32_t trailingWord = 3;
};

} // namespace moxtexture
