#pragma once

#include "transcode/ChannelHelper.h"

namespace moxtexture
{

/// Red, green and blue mantissas of 9 bits sharing a 5-bit exponent E in one
/// 32-bit word; a channel's value is mantissa x 2^(E - 24).
class ChannelHelper_SharedExponentR9G9B9E5 : public ChannelHelper
{
public:
    using ChannelHelper::ChannelHelper;
    using ChannelHelper::SetOutputChannels;

    void GetChannelFromInput(TranscoderChannelName name, VariableType& value) override;
    void SetOutputChannels(ChannelHelper* input, unsigned long count) override;
    void NextPixel() override;

private:
    /// The factor of the current pixel's mantissas. Taken when first needed, so a
    /// reader never looks at the word after the last pixel of its run.
    const VariableType& Scale();

    VariableType m_Scale;
    bool m_bScaleValid = false;
};

} // namespace moxtexture
