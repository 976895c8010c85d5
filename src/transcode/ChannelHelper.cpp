#include "transcode/ChannelHelper.h"

#include "texture/MOXFileFormat.h"
#include "transcode/Saturate.h"
#include "transcode/SampleWord.h"

#include <cmath>
#include <typeinfo>
#include <vector>

namespace moxtexture
{

ChannelHelper::ChannelHelper(const SPerTextureData* description, uint8_t* pixels)
    : m_pDescription(description), m_pCurrentPixel(pixels), m_uBytesPerPixel(description->bitsPerPixel / 8)
{
    // The same answers GetChannelValue gives for these layouts, worked out once.
    for (const auto& c : description->channels)
    {
        if (!c || c->channelName >= TCN_NumNames || !isAligned(c->variableType, c->bitWidth))
            continue;
        const unsigned int bytes = elementBytes(c->variableType, c->bitWidth);
        // For aligned channels position counts elements, not bits: with one-byte elements in a
        // 32-bit sample word, position 3 gives (3 + 1) * 1 * 8 = 32 and fits, while position 4
        // gives 40 and gets no direct read.
        if ((c->position + 1) * bytes * 8 > description->planeSampleBits[c->plane])
            continue;
        DirectRead& d = m_Direct[c->channelName];
        const LumakitVariableType t = c->variableType;
        // Signed integers and 2-byte floats match neither branch and keep VK_None, so ReadInput
        // asks GetChannelFromInput for them.
        if (t <= LVT_UnsignedInteger && !isSignedType(t))
            d = {c->position, VK_Unsigned, static_cast<uint8_t>(bytes), c->bitWidth};
        else if (isFloatType(t) && bytes == 4)
            d = {c->position, VK_Float, 4, static_cast<uint8_t>(t == LVT_SignedFloat ? 31 : 32)};
    }
}

void ChannelHelper::PrepareInput(const ChannelHelper* input)
{
    // A reader of a derived class may answer differently or keep its pixels elsewhere.
    m_bPlainInput = typeid(*input) == typeid(ChannelHelper);
}

void ChannelHelper::NextPixel()
{
    m_pCurrentPixel += m_uBytesPerPixel;
    // The mask describes a single pixel; left set, it would make Substitute treat the next pixel's
    // channels as already handed out.
    m_uUsedChannels = 0;
}

void ChannelHelper::SetCbCrPlaneDataOffsets(unsigned int, unsigned int) {}

uint8_t* ChannelHelper::GetPixelData(TranscoderChannelName) const
{
    return m_pCurrentPixel;
}

void ChannelHelper::SetColourSpaceTransform(const ChannelHelper* source)
{
    m_uConversion = GetColourSpaceFromTo(source->m_pDescription->colourSpace, m_pDescription->colourSpace);
    PrepareInput(source);
}

VariableType ChannelHelper::TakeChannel(TranscoderChannelName name)
{
    m_uUsedChannels |= 1u << name;
    return m_pDescription->GetChannelValue(name, GetPixelData(name));
}

void ChannelHelper::GetChannelFromInput(TranscoderChannelName name, VariableType& value)
{
    value = m_pDescription->HasChannel(name) ? TakeChannel(name) : Substitute(name);
}

VariableType ChannelHelper::AbsentChannel(TranscoderChannelName name)
{
    return VariableType::Unsigned(name == TCN_Alpha ? 255 : 0, 8);
}

// The answer can depend on the order in which the writer asks. From a format with just depth and
// stencil, red takes depth, green then takes stencil, and blue finds both used and gets 0.
VariableType ChannelHelper::Substitute(TranscoderChannelName name)
{
    const SPerTextureData& d = *m_pDescription;
    const auto has = [&](TranscoderChannelName n) { return d.HasChannel(n); };
    const auto free = [&](TranscoderChannelName n) { return d.HasChannel(n) && !IsUsed(n); };
    const VariableType fallback = VariableType::Unsigned(0, 8);

    switch (name)
    {
    case TCN_Red:
    case TCN_Green:
    case TCN_Blue:
        // Luminance and intensity feed all three colours, so they are not marked.
        if (has(TCN_Luminance))
            return d.GetChannelValue(TCN_Luminance, GetPixelData(TCN_Luminance));
        if (has(TCN_Intensity))
            return d.GetChannelValue(TCN_Intensity, GetPixelData(TCN_Intensity));
        if (free(TCN_Depth))
            return TakeChannel(TCN_Depth);
        if (free(TCN_Stencil))
            return TakeChannel(TCN_Stencil);
        return fallback;
    case TCN_Alpha:
        if (free(TCN_Unspecified))
            return TakeChannel(TCN_Unspecified);
        return VariableType::Unsigned(255, 8);
    case TCN_Luminance:
    case TCN_Intensity:
    {
        const TranscoderChannelName other = name == TCN_Luminance ? TCN_Intensity : TCN_Luminance;
        if (has(other))
            return TakeChannel(other);
        const TranscoderChannelName colours[3] = {TCN_Red, TCN_Green, TCN_Blue};
        // The colours are brought to the widest field present so that the weights act on one
        // scale: with widths 5, 6 and 5, each is read as 6 bits. A missing colour counts as 0.
        unsigned int width = 0;
        for (TranscoderChannelName c : colours)
            if (has(c) && d.GetChannel(c)->bitWidth > width)
                width = d.GetChannel(c)->bitWidth;
        if (width == 0)
            return VariableType::None();
        // These reads do not mark the colours as used, so they stay free for a later depth or
        // stencil request.
        double rgb[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (has(colours[i]))
                rgb[i] = d.GetChannelValue(colours[i], GetPixelData(colours[i])).toUint(width);
        // The weights add up to 1, so white at width 8 gives 255 plus the rounding half. At width
        // 32 that half can pass the largest uint32_t, hence the limit.
        const double l = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2] + 0.5;
        return VariableType::Unsigned(saturateToUint(l, 0xFFFFFFFFu), static_cast<uint8_t>(width));
    }
    case TCN_Depth:
    case TCN_Stencil:
        for (TranscoderChannelName c : {TCN_Red, TCN_Green, TCN_Blue})
            if (free(c))
                return TakeChannel(c);
        return fallback;
    case TCN_Unspecified:
        if (free(TCN_Alpha))
            return TakeChannel(TCN_Alpha);
        return fallback;
    default:
        return fallback;
    }
}

void ChannelHelper::SetOutputChannels(ChannelHelper* input, unsigned int width, unsigned int height,
                                      unsigned int depth)
{
    input->SetCbCrPlaneDataOffsets(width, height);
    // The cast comes first so that the product is formed in unsigned long. The call is virtual, so
    // a derived writer's own run loop is used.
    SetOutputChannels(input, static_cast<unsigned long>(width) * height * depth);
}

void ChannelHelper::SetOutputChannels(ChannelHelper* input, unsigned long count)
{
    // Everything that depends only on the two descriptions is settled before the
    // pixel loop: which records take a colour conversion and which are whole
    // unsigned elements that can be stored without the general writer.
    struct Record
    {
        const SPerChannelData* channel;
        bool colour;
        unsigned int elementBytes; // nonzero: an aligned unsigned element inside the sample word
    };
    Record records[TCN_NumNames];
    unsigned int n = 0;
    SetColourSpaceTransform(input);
    for (const auto& c : m_pDescription->channels)
    {
        if (!c)
            continue;
        const TranscoderChannelName name = c->channelName;
        const bool colour = m_uConversion != 0 && (name == TCN_Red || name == TCN_Green || name == TCN_Blue);
        unsigned int bytes = 0;
        if (c->variableType <= LVT_UnsignedInteger && !isSignedType(c->variableType) &&
            isAligned(c->variableType, c->bitWidth))
        {
            bytes = elementBytes(c->variableType, c->bitWidth);
            // An element outside the sample word keeps its record, but with 0 here it goes to
            // WriteChannel, whose bounds check stores nothing.
            if ((c->position + 1) * bytes * 8 > m_pDescription->planeSampleBits[c->plane])
                bytes = 0;
        }
        records[n++] = {&*c, colour, bytes};
    }

    // An 8-bit source converts to one of 256 values; each is worked out once per run.
    float converted[256];
    bool known[256] = {};
    for (unsigned long i = 0; i < count; ++i)
    {
        for (unsigned int k = 0; k < n; ++k)
        {
            const Record& rec = records[k];
            const TranscoderChannelName name = rec.channel->channelName;
            VariableType value;
            ReadInput(input, name, value);
            if (rec.colour)
            {
                // The range check keeps the index inside the 256 entries. Red, green and blue can
                // share the table because m_uConversion is the same for them throughout the run.
                if (value.kind == VK_Unsigned && value.bits == 8 && value.value < 256)
                {
                    const uint32_t v = value.value;
                    if (!known[v])
                    {
                        converted[v] = static_cast<float>(
                            ConvertToColourSpace<double>(m_uConversion, value.clampedUnitValue()));
                        known[v] = true;
                    }
                    value = VariableType::Float(converted[v]);
                }
                else
                {
                    const double c = ConvertToColourSpace<double>(m_uConversion, value.clampedUnitValue());
                    value = VariableType::Float(static_cast<float>(c));
                }
            }
            if (rec.elementBytes != 0)
                writeElement(GetPixelData(name), rec.channel->position, rec.elementBytes,
                             value.toUint(rec.channel->bitWidth));
            else
                WriteChannel(*rec.channel, value);
        }
        // Both sides move only after the last channel is stored; moving the reader earlier would
        // mix channels of two pixels and clear its record of used ones.
        input->NextPixel();
        NextPixel();
    }
}

float ChannelHelper::MaximumRange() const
{
    const MetaDataMap* map = m_pDescription->metadata;
    if (!map)
        return 1.0f;
    const auto fourcc = map->find(MOX_METADATA_FOURCC);
    if (fourcc == map->end())
        return 1.0f;
    const auto block = fourcc->second.find(MOX_KEY_MAX_RANGE);
    if (block == fourcc->second.end() || block->second.u32DataSize != 4 || !block->second.Data)
        return 1.0f;
    // The four bytes are float32 bits in little-endian order whatever the host's order is: 00 00
    // C0 40 becomes 0x40C00000, which is 6.0.
    const VariableType stored{readLE32(block->second.Data.get()), VK_Float, 32};
    const float range = stored.asFloat();
    // A range of zero, below zero or not a number cannot scale colours back; the
    // data then decode as if no range were stored.
    return std::isfinite(range) && range > 0.0f ? range : 1.0f;
}

// Callers must run SetColourSpaceTransform first, since both the conversion and ReadInput's choice
// of path come from it. Values are clamped before they are converted.
void ChannelHelper::ReadColour(ChannelHelper* input, float rgb[3]) const
{
    const TranscoderChannelName names[3] = {TCN_Red, TCN_Green, TCN_Blue};
    for (int i = 0; i < 3; ++i)
    {
        VariableType v;
        ReadInput(input, names[i], v);
        rgb[i] = v.clampedUnitValue();
        if (m_uConversion != 0)
            rgb[i] = ConvertToColourSpace<float>(m_uConversion, rgb[i]);
    }
}

} // namespace moxtexture
