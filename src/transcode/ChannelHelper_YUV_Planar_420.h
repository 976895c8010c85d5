#pragma once

#include "transcode/ChannelHelper_YUV_Planar.h"

namespace moxtexture
{

/// Planar YUV 4:2:0: chroma sub-sampled by 2 horizontally and 2 vertically.
class ChannelHelper_YUV_Planar_420 : public ChannelHelper_YUV_Planar
{
public:
    ChannelHelper_YUV_Planar_420(const SPerTextureData* description, uint8_t* pixels)
        : ChannelHelper_YUV_Planar(description, pixels, 2, 2)
    {
    }
};

} // namespace moxtexture
