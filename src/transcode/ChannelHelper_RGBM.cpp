#include "transcode/ChannelHelper_RGBM.h"

#include "transcode/Saturate.h"

#include <algorithm>
#include <cmath>

namespace moxtexture
{

ChannelHelper_RGBM::ChannelHelper_RGBM(const SPerTextureData* description, uint8_t* pixels)
    : ChannelHelper(description, pixels), m_fMaximumRange(MaximumRange())
{
}

float ChannelHelper_RGBM::Multiplier()
{
    if (!m_bMultiplierValid)
    {
        m_fMultiplier =
            m_fMaximumRange * m_pDescription->GetChannelValue(TCN_Extra, m_pCurrentPixel).clampedUnitValue();
        m_bMultiplierValid = true;
    }
    return m_fMultiplier;
}

void ChannelHelper_RGBM::NextPixel()
{
    ChannelHelper::NextPixel();
    m_bMultiplierValid = false;
}

void ChannelHelper_RGBM::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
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

void ChannelHelper_RGBM::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    const TranscoderChannelName names[4] = {TCN_Red, TCN_Green, TCN_Blue, TCN_Extra};
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        ReadColour(input, rgb);
        for (float& c : rgb)
            c /= m_fMaximumRange;
        const float m = std::min(1.0f, std::max({0.000001f, rgb[0], rgb[1], rgb[2]}));
        const float multiplier = std::ceil(m * 255.0f) / 255.0f;
        const uint32_t bytes[4] = {saturateToUint(rgb[0] / multiplier * 255.0f, 255),
                                   saturateToUint(rgb[1] / multiplier * 255.0f, 255),
                                   saturateToUint(rgb[2] / multiplier * 255.0f, 255),
                                   saturateToUint(multiplier * 255.0f, 255)};
        for (int c = 0; c < 4; ++c)
            if (const SPerChannelData* rec = m_pDescription->GetChannel(names[c]))
                SetChannelUInt(*rec, VariableType::Unsigned(bytes[c], 8));
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
