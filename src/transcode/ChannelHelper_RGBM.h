#pragma once

#include "transcode/ChannelHelper_ScaledRGB.h"

namespace moxtexture
{

/// RGBM: bytes red, green, blue and a multiplier M; the colour is
/// 8-bit colour / 255 x M / 255 x the texture's maximum range.
class ChannelHelper_RGBM : public ChannelHelper_ScaledRGB
{
public:
    using ChannelHelper::SetOutputChannels;
    using ChannelHelper_ScaledRGB::ChannelHelper_ScaledRGB;

    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;

protected:
    float ComputeMultiplier(float extra) const override;
};

} // namespace moxtexture
