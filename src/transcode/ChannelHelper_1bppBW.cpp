/*
 * Reads and writes pixels of one bit each, with m_uBitIndex as the place inside the current byte;
 * the byte pointer moves on after the eighth pixel. The writer gets each bit by comparing the
 * 8-bit sum of the reader's colours with a threshold, without a colour-space conversion.
 */
#include "transcode/ChannelHelper_1bppBW.h"

namespace moxtexture
{

namespace
{

TranscoderChannelName bitName(unsigned int bit)
{
    return static_cast<TranscoderChannelName>(TCN_Bit0 + bit);
}

} // namespace

void ChannelHelper_1bppBW::GetChannelFromInput(TranscoderChannelName, VariableType& value)
{
    value = m_pDescription->GetChannelValue(bitName(m_uBitIndex), m_pCurrentPixel);
}

void ChannelHelper_1bppBW::NextPixel()
{
    if (++m_uBitIndex < 8)
        return;
    m_uBitIndex = 0;
    ChannelHelper::NextPixel();
}

void ChannelHelper_1bppBW::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    for (unsigned long group = 0; group < count / 8; ++group)
    {
        for (unsigned int i = 0; i < 8; ++i)
        {
            // Three channels of 127 sum to 381 and store 0; three of 128 sum to 384 and store 1.
            unsigned int sum = 0;
            for (TranscoderChannelName name : {TCN_Red, TCN_Green, TCN_Blue})
            {
                VariableType v;
                input->GetChannelFromInput(name, v);
                sum += v.toUint(8);
            }
            // Mid grey (three channels of 127.5) is the threshold.
            StoreUnsigned(bitName(i), sum > 382 ? 1 : 0, 1);
            input->NextPixel();
            NextPixel();
        }
    }
}

} // namespace moxtexture
