/*
 * Reads and stores pixels whose colour bytes are scaled by a factor derived from the fourth byte.
 * GetChannelFromInput multiplies a colour's clamped unit value by Multiplier. That factor is
 * cached until NextPixel drops it, so reading three colours of one pixel derives it once.
 */
#include "transcode/ChannelHelper_ScaledRGB.h"

namespace moxtexture
{

ChannelHelper_ScaledRGB::ChannelHelper_ScaledRGB(const SPerTextureData* description, uint8_t* pixels)
    : ChannelHelper(description, pixels), m_fMaximumRange(MaximumRange())
{
}

float ChannelHelper_ScaledRGB::Multiplier()
{
    if (!m_bMultiplierValid)
    {
        m_fMultiplier =
            ComputeMultiplier(m_pDescription->GetChannelValue(TCN_Extra, m_pCurrentPixel).clampedUnitValue());
        m_bMultiplierValid = true;
    }
    return m_fMultiplier;
}

void ChannelHelper_ScaledRGB::NextPixel()
{
    ChannelHelper::NextPixel();
    // The factor belongs to the pixel just left; kept valid, it would scale the next pixel's
    // colours.
    m_bMultiplierValid = false;
}

void ChannelHelper_ScaledRGB::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
    case TCN_Green:
    case TCN_Blue:
        value = VariableType::Float(TakeChannel(name).clampedUnitValue() * Multiplier());
        break;
    default:
        value = AbsentChannel(name);
        break;
    }
}

void ChannelHelper_ScaledRGB::StoreBytes(const uint32_t bytes[4]) const
{
    const TranscoderChannelName names[4] = {TCN_Red, TCN_Green, TCN_Blue, TCN_Extra};
    for (int c = 0; c < 4; ++c)
        StoreUnsigned(names[c], bytes[c], 8);
}

} // namespace moxtexture
