#pragma once

#include "transcode/ChannelHelper_YUV_Planar.h"

namespace moxtexture
{

/// Planar YUV 4:4:4: chroma at full resolution.
class ChannelHelper_YUV_Planar_444 : public ChannelHelper_YUV_Planar
{
public:
    ChannelHelper_YUV_Planar_444(const SPerTextureData* description, uint8_t* pixels)
        : ChannelHelper_YUV_Planar(description, pixels, 1, 1)
    {
    }
};

} // namespace moxtexture
