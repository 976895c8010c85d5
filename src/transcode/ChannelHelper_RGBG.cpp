/*
 * Handles pixels stored in pairs, where m_uPairIndex says which of the two is current and the word
 * pointer moves on after the second. The reader gives both pixels the same red and blue and picks
 * the green by the index. The writer takes red, green and blue from the first pixel of a pair but
 * just the green from the second, converting them to its own colour space where needed.
 */
#include "transcode/ChannelHelper_RGBG.h"

#include <iterator>

namespace moxtexture
{

namespace
{

struct ChannelPair
{
    TranscoderChannelName reader;
    TranscoderChannelName target;
};

/// What each pixel of a pair takes from the reader, and where it goes.
const ChannelPair aveFirstPixel[] = {{TCN_Red, TCN_Red}, {TCN_Green, TCN_Green}, {TCN_Blue, TCN_Blue}};
// The second pixel's red and blue are not read, so they are lost and the pair keeps those of the
// first.
const ChannelPair aveSecondPixel[] = {{TCN_Green, TCN_SecondGreen}};

} // namespace

void ChannelHelper_RGBG::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
    case TCN_Blue:
        value = TakeChannel(name);
        break;
    case TCN_Green:
        value = TakeChannel(m_uPairIndex == 0 ? TCN_Green : TCN_SecondGreen);
        break;
    default:
        value = AbsentChannel(name);
        break;
    }
}

void ChannelHelper_RGBG::NextPixel()
{
    if (++m_uPairIndex < 2)
        return;
    m_uPairIndex = 0;
    ChannelHelper::NextPixel();
}

void ChannelHelper_RGBG::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    // A run of 5 pixels gives two pairs, and the reader too stops after the fourth pixel.
    for (unsigned long pair = 0; pair < count / 2; ++pair)
    {
        for (int pixel = 0; pixel < 2; ++pixel)
        {
            const ChannelPair* begin = pixel == 0 ? std::begin(aveFirstPixel) : std::begin(aveSecondPixel);
            const ChannelPair* end = pixel == 0 ? std::end(aveFirstPixel) : std::end(aveSecondPixel);
            for (const ChannelPair* p = begin; p != end; ++p)
            {
                VariableType v;
                input->GetChannelFromInput(p->reader, v);
                if (m_uConversion != 0)
                    v = VariableType::Float(ConvertToColourSpace<float>(m_uConversion, v.clampedUnitValue()));
                if (const SPerChannelData* rec = m_pDescription->GetChannel(p->target))
                    SetChannelUInt(*rec, v);
            }
            input->NextPixel();
            NextPixel();
        }
    }
}

} // namespace moxtexture
