#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// RGBG 8888 and GRGB 8888: a 32-bit word holds two pixels that share red and
/// blue, each with a green of its own. Runs are written in whole pairs; an odd
/// last pixel is left as it was.
class ChannelHelper_RGBG : public ChannelHelper
{
public:
    using ChannelHelper::ChannelHelper;
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    uint8_t m_uPairIndex = 0;
};

} // namespace moxtexture
