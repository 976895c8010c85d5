#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// What RGBM and RGBD share: bytes red, green and blue scaled by a per-pixel
/// factor that the fourth byte (channel TCN_Extra) and the texture's maximum
/// range give.
class ChannelHelper_ScaledRGB : public ChannelHelper
{
public:
    ChannelHelper_ScaledRGB(const SPerTextureData* description, uint8_t* pixels);
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void NextPixel() override;

protected:
    /// The factor of a pixel whose fourth byte has the clamped unit value extra.
    virtual float ComputeMultiplier(float extra) const = 0;
    /// Stores red, green, blue and the fourth byte of the current pixel.
    void StoreBytes(const uint32_t bytes[4]) const;

    const float m_fMaximumRange;

private:
    /// The current pixel's factor, taken when first needed, so a reader never
    /// looks at the word after the last pixel of its run.
    float Multiplier();

    float m_fMultiplier = 0.0f;
    bool m_bMultiplierValid = false;
};

} // namespace moxtexture
