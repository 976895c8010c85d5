#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// RGBD: bytes red, green, blue and a divisor D; the colour is
/// 8-bit colour / 255 x (maximum range / 255) / (D / 255).
class ChannelHelper_RGBD : public ChannelHelper
{
public:
    ChannelHelper_RGBD(const SPerTextureData* description, uint8_t* pixels);
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    /// The current pixel's factor, taken when first needed (never past the run);
    /// a divisor of 0 gives infinity.
    float Multiplier();

    float m_fMaximumRange;
    float m_fRangeStep;
    float m_fMultiplier = 0.0f;
    bool m_bMultiplierValid = false;
};

} // namespace moxtexture
