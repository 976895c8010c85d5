/*
 * Stores one value in one channel of the current pixel, turned into the channel's data type.
 * WriteChannel picks the float, signed or unsigned route; each route works out the bits and hands
 * them to WriteElement or WriteMasked. These two read channel.position differently: WriteElement
 * takes it as an element index, WriteMasked as the bit mask of the field in the sample word.
 */
#include "transcode/ChannelHelper.h"

#include "transcode/SampleWord.h"
#include "transcode/Saturate.h"
#include "transcode/SmallFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace moxtexture
{

void ChannelHelper::WriteChannel(const SPerChannelData& channel, const VariableType& value) const
{
    if (channel.variableType > LVT_UnsignedFloat)
        return;
    if (isFloatType(channel.variableType))
        WriteFloat(channel, value);
    else if (isSignedType(channel.variableType))
        WriteSigned(channel, value);
    else
        SetChannelUInt(channel, value);
}

void ChannelHelper::StoreUnsigned(TranscoderChannelName name, uint32_t value, uint8_t bits) const
{
    if (const SPerChannelData* channel = m_pDescription->GetChannel(name))
        SetChannelUInt(*channel, VariableType::Unsigned(value, bits));
}

bool ChannelHelper::WriteElement(const SPerChannelData& channel, uint32_t element) const
{
    const unsigned int bytes = elementBytes(channel.variableType, channel.bitWidth);
    if ((channel.position + 1) * bytes * 8 > m_pDescription->planeSampleBits[channel.plane])
        return false;
    writeElement(GetPixelData(channel.channelName), channel.position, bytes, element);
    return true;
}

void ChannelHelper::WriteMasked(const SPerChannelData& channel, uint64_t bits) const
{
    uint8_t* sample = GetPixelData(channel.channelName);
    const unsigned int sampleBits = m_pDescription->planeSampleBits[channel.plane];
    uint64_t word = 0;
    if (!readSampleWord(sample, sampleBits, word))
        return;
    // Clears the field and puts the new bits in, leaving its neighbours as they were. The mask
    // also cuts off surplus high bits, which negative values from WriteSigned rely on: -1 in a
    // 10-bit field at shift 10 comes down to 0xFFC00.
    word = (word & ~channel.position) | ((bits << channel.shift) & channel.position);
    writeSampleWord(sample, sampleBits, word);
}

void ChannelHelper::SetChannelUInt(const SPerChannelData& channel, const VariableType& value) const
{
    const uint32_t u = value.toUint(channel.bitWidth);
    if (isAligned(channel.variableType, channel.bitWidth))
        WriteElement(channel, u);
    else
        WriteMasked(channel, u);
}

void ChannelHelper::WriteSigned(const SPerChannelData& channel, const VariableType& value) const
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min();
    constexpr int64_t hi = std::numeric_limits<int64_t>::max();
    const unsigned int w = channel.bitWidth;
    const double half = std::ldexp(1.0, static_cast<int>(w) - 1); // 2^(w-1)
    int64_t r = 0;
    switch (value.kind)
    {
    case VK_Float:
    {
        const double f = value.asFloat();
        // NaN leaves r at 0, so the channel is stored as zero.
        if (std::isnan(f))
            break;
        // The two sides scale differently: at width 8, 1.0 becomes 127 and -1.0 becomes -128.
        const int64_t m = saturateToInt(f >= 0.0 ? half - 1.0 : half, 0, hi);
        const double c = f < -1.0 ? -1.0 : (f > 1.0 ? 1.0 : f);
        r = saturateToInt(std::round(c * static_cast<double>(m)), -m, m);
        break;
    }
    case VK_Signed:
    {
        const int32_t v = value.asSigned();
        // Here bits does not count the sign, so a value with bits 7 already fits width 8 and needs
        // no scaling.
        if (value.bits + 1u == w)
            r = v;
        else
        {
            // From bits 7 to width 16, 127 is scaled as 127 / 127 * 32767 and -128 as -128 / 128 *
            // 32768, before the rounding half. The lower limit of 1 avoids a division by zero when
            // bits is 0.
            const double k = v >= 0 ? 1.0 : 0.0;
            const double den = std::max(1.0, std::ldexp(1.0, value.bits) - k);
            r = saturateToInt(v / den * (half - k) + 0.5, lo, hi);
        }
        break;
    }
    case VK_Unsigned:
        // An unsigned value one bit narrower than the channel fits its positive half unchanged.
        // Otherwise full scale maps to full scale: 255 of 8 bits becomes 32767 at width 16.
        if (value.bits + 1u == w)
            r = value.value;
        else
            r = saturateToInt(value.value / fieldMaximum(value.bits) * (half - 1.0) + 0.5, lo, hi);
        break;
    default:
        break;
    }
    const uint64_t bits = static_cast<uint64_t>(r);
    if (isAligned(channel.variableType, w))
        WriteElement(channel, static_cast<uint32_t>(bits));
    else
        WriteMasked(channel, bits);
}

void ChannelHelper::WriteFloat(const SPerChannelData& channel, const VariableType& value) const
{
    // Widths other than 32, 16 and the unsigned 11 and 10 store nothing.
    const unsigned int w = channel.bitWidth;
    if (w == 32)
    {
        const float f =
            channel.variableType == LVT_UnsignedFloat ? value.clampedUnitValue() : value.unitValue();
        WriteElement(channel, VariableType::Float(f).value);
    }
    else if (w == 16)
        WriteElement(channel, floatToHalf(value.unitValue()));
    else if (channel.variableType == LVT_UnsignedFloat && (w == 11 || w == 10))
    {
        const unsigned int sampleBits = m_pDescription->planeSampleBits[channel.plane];
        if (sampleBits != 16 && sampleBits != 32 && sampleBits != 64)
            return;
        const unsigned int mantissa = w == 11 ? UFLOAT11_MANTISSA_BITS : UFLOAT10_MANTISSA_BITS;
        WriteMasked(channel, floatToUnsignedSmallFloat(value.unitValue(), mantissa));
    }
}

} // namespace moxtexture
