#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// RGBM: bytes red, green, blue and a multiplier M; the colour is
/// 8-bit colour / 255 x M / 255 x the texture's maximum range.
class ChannelHelper_RGBM : public ChannelHelper
{
public:
    ChannelHelper_RGBM(const SPerTextureData* description, uint8_t* pixels);
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    /// The current pixel's factor, taken when first needed (never past the run).
    float Multiplier();

    float m_fMaximumRange;
    float m_fMultiplier = 0.0f;
    bool m_bMultiplierValid = false;
};

} // namespace moxtexture
