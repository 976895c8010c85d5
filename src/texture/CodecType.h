#pragma once

#include "texture/LumakitEnums.h"

namespace moxtexture
{

/// The codec families that enumerated pixel formats fall into.
enum CodecFamily : unsigned int
{
    CF_None = 0,
    CF_RUVEV = 1,
    CF_RUVEVHDR = 2,
    CF_KVNIC = 3,
    CF_ETC = 4,
    CF_EAC = 5,
    CF_DXT = 6,
    CF_ASTC = 7,
    CF_BASISU = 8,
};

/// The codec family (a CodecFamily value) of an enumerated pixel format;
/// CF_None for every format without a block codec, the unset value included.
unsigned int getCodecType(LumakitPixelFormat format);

} // namespace moxtexture
