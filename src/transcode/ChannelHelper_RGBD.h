#pragma once

#include "transcode/ChannelHelper_ScaledRGB.h"

namespace moxtexture
{

/// RGBD: bytes red, green, blue and a divisor D; the colour is
/// 8-bit colour / 255 x (maximum range / 255) / (D / 255). A divisor of 0 gives
/// an infinite factor.
class ChannelHelper_RGBD : public ChannelHelper_ScaledRGB
{
public:
    using ChannelHelper::SetOutputChannels;
    using ChannelHelper_ScaledRGB::ChannelHelper_ScaledRGB;

    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;

protected:
    float ComputeMultiplier(float extra) const override;
};

} // namespace moxtexture
