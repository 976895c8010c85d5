/*
 * Converts between float colours and three 9-bit mantissas with one shared exponent. Reading
 * multiplies a mantissa by Scale, which is cached per pixel until NextPixel. Writing picks the
 * exponent from the largest channel, then rounds all three mantissas against that one scale.
 */
#include "transcode/ChannelHelper_SharedExponentR9G9B9E5.h"

#include "transcode/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace moxtexture
{

namespace
{

constexpr float kLargest = 65408.0f; // 511 x 2^(31 - 24)

/// A value as an integer of its own width (floats scaled to it).
uint32_t asInteger(const VariableType& v)
{
    return v.toUint(v.bits);
}

} // namespace

const VariableType& ChannelHelper_SharedExponentR9G9B9E5::Scale()
{
    if (!m_bScaleValid)
    {
        const uint32_t e = asInteger(m_pDescription->GetChannelValue(TCN_Extra, m_pCurrentPixel));
        const int exponent = static_cast<int>(std::min<uint32_t>(e, 255)) - 24;
        m_Scale = VariableType::Float(std::ldexp(1.0f, exponent));
        m_bScaleValid = true;
    }
    return m_Scale;
}

void ChannelHelper_SharedExponentR9G9B9E5::NextPixel()
{
    ChannelHelper::NextPixel();
    m_bScaleValid = false;
}

void ChannelHelper_SharedExponentR9G9B9E5::GetChannelFromInput(TranscoderChannelName name,
                                                               VariableType& value)
{
    switch (name)
    {
    case TCN_Red:
    case TCN_Green:
    case TCN_Blue:
    {
        const float mantissa = static_cast<float>(asInteger(TakeChannel(name)));
        value = VariableType::Float(mantissa * Scale().unitValue());
        break;
    }
    default:
        value = AbsentChannel(name);
        break;
    }
}

void ChannelHelper_SharedExponentR9G9B9E5::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    SetColourSpaceTransform(input);
    const TranscoderChannelName names[3] = {TCN_Red, TCN_Green, TCN_Blue};
    for (unsigned long i = 0; i < count; ++i)
    {
        float rgb[3];
        ReadColour(input, rgb);
        for (float& c : rgb)
        {
            // NaN goes first because it would make the search for the largest channel depend on
            // argument order.
            if (std::isnan(c))
                c = 0.0f;
            else if (m_uConversion == 0)
                c = std::min(c, kLargest);
        }
        const float largest = std::max({rgb[0], rgb[1], rgb[2]});
        uint32_t bits;
        std::memcpy(&bits, &largest, sizeof bits);
        // The float's own exponent field gives the shared one. For 1.0 the field is 127, so
        // exponent is 16, scale is 2^-8 and the mantissa 256. Values below 2^-16 clamp to exponent
        // 0 and get mantissas under 256.
        const int field = std::clamp(static_cast<int>((bits >> 23) & 0xFF), 111, 142);
        int exponent = field - 111;
        double scale = std::ldexp(1.0, exponent - 24);
        // Rounding can push the largest mantissa past 9 bits: 1.999 / 2^-8 rounds to 512. With
        // exponent 17 and the doubled scale it becomes 256, which still reads back as 2.0.
        if (std::floor(largest / scale + 0.5) == 512.0)
        {
            exponent = std::min(exponent + 1, 31);
            scale *= 2.0;
        }
        for (int c = 0; c < 3; ++c)
            StoreUnsigned(names[c], saturateToUint(std::floor(rgb[c] / scale + 0.5), 511), 9);
        StoreUnsigned(TCN_Extra, static_cast<uint32_t>(exponent), 5);
        input->NextPixel();
        NextPixel();
    }
}

} // namespace moxtexture
