/*
 * Reads and writes records in which two pixels share one U and one V. m_uPairIndex tells which
 * pixel of the record is current and so which luma applies; the data pointer moves on after the
 * second. SetOutputChannels uses WriteBytePairs when both sides allow direct byte access, and
 * otherwise a loop over the general channel calls.
 */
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
    // After the first pixel just the index moves, so the second pixel still finds its luma and the
    // shared chroma in the same record.
    if (++m_uPairIndex < 2)
        return;
    m_uPairIndex = 0;
    ChannelHelper::NextPixel();
}

void ChannelHelper_YUV_Interleaved_422::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    // WriteBytePairs starts with the first luma of a record, hence the test for pair index 0.
    if (m_uPairIndex == 0 && StoresInPlace(TCN_Y) && StoresInPlace(TCN_SecondY) && StoresInPlace(TCN_U) &&
        StoresInPlace(TCN_V) && PrepareByteColour(input, count))
    {
        WriteBytePairs(input, count / 2);
        return;
    }
    // The halved count drops an odd last pixel: a count of 5 writes two pairs and leaves both
    // sides after four pixels.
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

void ChannelHelper_YUV_Interleaved_422::WriteBytePairs(ChannelHelper* input, unsigned long pairs)
{
    // The same sums and stores as the loop above, without asking either side per channel.
    const DirectRead& y0 = OwnDirect(TCN_Y);
    const DirectRead& y1 = OwnDirect(TCN_SecondY);
    const DirectRead& u = OwnDirect(TCN_U);
    const DirectRead& v = OwnDirect(TCN_V);
    const uint8_t* in = PixelOf(input);
    const uint32_t inStep = PixelStepOf(input);
    uint8_t* out = m_pCurrentPixel;
    for (unsigned long pair = 0; pair < pairs; ++pair)
    {
        float rgb[3];
        ByteColour(in, rgb);
        float y = RGB2YUV_Y(rgb);
        StoreInPlace(out, y0, y);
        StoreInPlace(out, u, RGB2YUV_U(rgb, y));
        ByteColour(in + inStep, rgb);
        y = RGB2YUV_Y(rgb);
        StoreInPlace(out, y1, y);
        StoreInPlace(out, v, RGB2YUV_V(rgb, y));
        in += 2 * inStep;
        out += m_uBytesPerPixel;
    }
    // The loop moved local pointers, so the reader and this object are brought up to date here.
    // The pair index stays 0 because whole records were written.
    SkipPlainPixels(input, 2 * uint64_t(pairs));
    m_pCurrentPixel = out;
    m_uUsedChannels = 0;
}

} // namespace moxtexture
