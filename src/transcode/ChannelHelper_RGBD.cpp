#include "transcode/ChannelHelper_RGBD.h"

#include "transcode/Saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moxtexture
{

ChannelHelper_RGBD::ChannelHelper_RGBD(const SPerTextureData* description, uint8_t* pixels)
    : ChannelHelper(description, pixels), m_fMaximumRange(MaximumRange()),
      m_fRangeStep(m_fMaximumRange / 255.0f)
{
}

float ChannelHelper_RGBD::Multiplier()
{
    if (!m_bMultiplierValid)
    {
        const float divisor = m_pDescription->GetChannelValue(TCN_Extra, m_pCurrentPixel).clampedUnitValue();
        m_fMultiplier = divisor > 0.0f ? m_fRangeStep / divisor : std::numeric_limits<float>::infinity();
        m_bMultiplierValid = true;
    }
    return m_fMultiplier;
}

void ChannelHelper_RGBD::NextPixel()
{
    ChannelHelper::NextPixel();
    m_bMultiplierValid = false;
}

void ChannelHelper_RGBD::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
    case TCN_Green:
    case TCN_Blue:
        value = VariableType::Float(TakeChannel(name).clampedUnitValue() * Multiplier());
        break;
    case TCN_Alpha:
        value = VariableType::Unsigned(255, 8);
        break;
    default:
        value = VariableType::Unsigned(0, 8);
        break;
    }
}

void ChannelHelper_RGBD::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    const TranscoderChannelName names[4] = {TCN_Red, TCN_Green, TCN_Blue, TCN_Extra};
    const float k = 255.0f / m_fMaximumRange;
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        ReadColour(input, rgb);
        const float m = std::max({0.000001f, rgb[0], rgb[1], rgb[2]});
        const float d = std::floor(std::max(1.0f, m_fMaximumRange / m)) / 255.0f;
        const float divisor = std::clamp(d, 0.0f, 1.0f);
        const float s = k * divisor;
        const uint32_t bytes[4] = {
            saturateToUint(rgb[0] * s * 255.0f, 255), saturateToUint(rgb[1] * s * 255.0f, 255),
            saturateToUint(rgb[2] * s * 255.0f, 255), saturateToUint(divisor * 255.0f, 255)};
        for (int c = 0; c < 4; ++c)
            if (const SPerChannelData* rec = m_pDescription->GetChannel(names[c]))
                SetChannelUInt(*rec, VariableType::Unsigned(bytes[c], 8));
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
