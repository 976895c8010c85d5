/*
 * Converts packed pixels that carry their own luma, chroma and alpha. Reads go through the shared
 * YUV to RGB methods, and writes compute luma first because both chroma values are differences
 * from it.
 */
#include "transcode/ChannelHelper_YUV_Interleaved_444.h"

namespace moxtexture
{

void ChannelHelper_YUV_Interleaved_444::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
        value = YUV2RGB_R(TCN_Y);
        break;
    case TCN_Green:
        value = YUV2RGB_G(TCN_Y);
        break;
    case TCN_Blue:
        value = YUV2RGB_B(TCN_Y);
        break;
    case TCN_Alpha:
        // Alpha is returned as stored, without matrix or limit.
        value = m_pDescription->GetChannelValue(TCN_Alpha, GetPixelData(TCN_Alpha));
        break;
    default:
        value = VariableType::Unsigned(0, 8);
        break;
    }
}

void ChannelHelper_YUV_Interleaved_444::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    // Looked up once for the whole run; null means the format has no alpha, and the store below is
    // skipped.
    const SPerChannelData* alphaChannel = m_pDescription->GetChannel(TCN_Alpha);
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        GetInputChannels(input, rgb);
        VariableType alpha;
        // Alpha bypasses GetInputChannels, so the colour space conversion doesn't touch it.
        input->GetChannelFromInput(TCN_Alpha, alpha);
        const float y = RGB2YUV_Y(rgb);
        StoreUnit(TCN_Y, y);
        StoreUnit(TCN_U, RGB2YUV_U(rgb, y));
        StoreUnit(TCN_V, RGB2YUV_V(rgb, y));
        if (alphaChannel)
            SetChannelUInt(*alphaChannel, alpha);
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
