#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// Black and white at one bit per pixel: a byte holds eight pixels, the first in
/// its least significant bit. A set bit reads as full intensity in every
/// channel, alpha included. Runs are written in whole bytes; the pixels of a
/// final partial byte are left as they were.
class ChannelHelper_1bppBW : public ChannelHelper
{
public:
    using ChannelHelper::ChannelHelper;
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    uint8_t m_uBitIndex = 0;
};

} // namespace moxtexture
