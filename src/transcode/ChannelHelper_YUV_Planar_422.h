#pragma once

#include "transcode/ChannelHelper_YUV_Planar.h"

namespace moxtexture
{

/// Planar YUV 4:2:2: chroma sub-sampled by 2 horizontally and 1 vertically.
class ChannelHelper_YUV_Planar_422 : public ChannelHelper_YUV_Planar
{
public:
    ChannelHelper_YUV_Planar_422(const SPerTextureData* description, uint8_t* pixels)
        : ChannelHelper_YUV_Planar(description, pixels, 2, 1)
    {
    }
};

} // namespace moxtexture
