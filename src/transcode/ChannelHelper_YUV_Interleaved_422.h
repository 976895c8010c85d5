#pragma once

#include "transcode/ChannelHelper_YUV.h"

namespace moxtexture
{

/// Packed 4:2:2 YUV (UYVY, YUY2 and the 16-bit-container packings): one record
/// holds two pixels with a luma each and a shared U and V. Runs are written in
/// whole pairs; an odd last pixel is left as it was. U comes from the first
/// pixel of a pair and V from the second; chroma is not averaged.
class ChannelHelper_YUV_Interleaved_422 : public ChannelHelper_YUV
{
public:
    using ChannelHelper::SetOutputChannels;
    using ChannelHelper_YUV::ChannelHelper_YUV;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    /// Writes whole pairs from a reader PrepareByteColour accepted into channels stored in place.
    void WriteBytePairs(ChannelHelper* input, unsigned long pairs);

    uint8_t m_uPairIndex = 0;
};

} // namespace moxtexture
