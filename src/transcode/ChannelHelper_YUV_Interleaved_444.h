#pragma once

#include "transcode/ChannelHelper_YUV.h"

namespace moxtexture
{

/// Packed 4:4:4 YUV with alpha: every pixel holds its own Y, U, V and alpha.
class ChannelHelper_YUV_Interleaved_444 : public ChannelHelper_YUV
{
public:
    using ChannelHelper::SetOutputChannels;
    using ChannelHelper_YUV::ChannelHelper_YUV;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
};

} // namespace moxtexture
