#include "transcode/ChannelHelper_YUV_Interleaved_422.h"

namespace moxtexture
{

namespace
{

const TranscoderChannelName aeLumaChannel[2] = {TCN_Y, TCN_SecondY};

} // namespace

void ChannelHelper_YUV_Interleaved_422::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    const TranscoderChannelName luma = aeLumaChannel[m_uPairIndex];
    switch (name)
    {
    case TCN_Red:
        value = YUV2RGB_R(luma);
        break;
    case TCN_Green:
    case TCN_SecondGreen:
        value = YUV2RGB_G(luma);
        break;
    case TCN_Blue:
        value = YUV2RGB_B(luma);
        break;
    default:
        value = AbsentChannel(name);
        break;
    }
}

void ChannelHelper_YUV_Interleaved_422::NextPixel()
{
    if (++m_uPairIndex < 2)
        return;
    m_uPairIndex = 0;
    ChannelHelper::NextPixel();
}

void ChannelHelper_YUV_Interleaved_422::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    for (unsigned long pair = 0; pair < count / 2; ++pair)
    {
        for (int pixel = 0; pixel < 2; ++pixel)
        {
            float rgb[3];
            GetInputChannels(input, rgb);
            const float y = RGB2YUV_Y(rgb);
            StoreUnit(aeLumaChannel[pixel], y);
            if (pixel == 0)
                StoreUnit(TCN_U, RGB2YUV_U(rgb, y));
            else
                StoreUnit(TCN_V, RGB2YUV_V(rgb, y));
            input->NextPixel();
            NextPixel();
        }
    }
}

} // namespace moxtexture
