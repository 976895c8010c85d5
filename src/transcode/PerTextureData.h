#pragma once

#include "texture/CMOXTextureHeader.h"
#include "texture/LumakitEnums.h"
#include "texture/PixelType.h"
#include "transcode/VariableType.h"

#include <array>
#include <cstdint>
#include <optional>

namespace moxtexture
{

/// Where and how one channel is stored.
///
/// An aligned channel (width equal to its type's natural width, or a 16-bit
/// float) is element number position of its plane's sample word, read as an
/// array of elements of that width. Any other channel is masked: position is a
/// bit mask over the plane's sample word, read as one little-endian number.
struct SPerChannelData
{
    LumakitVariableType variableType = LVT_UnsignedByteNorm;
    TranscoderChannelName channelName = TCN_None;
    uint64_t position = 0;
    uint8_t bitWidth = 0;
    uint8_t shift = 0;
    uint8_t plane = 0;
};

/// Natural width of a channel type in bits: 8, 16 or 32; 0 above 13.
unsigned int naturalWidth(LumakitVariableType type);
/// True when the channel is addressed as a whole element rather than through a mask.
bool isAligned(LumakitVariableType type, unsigned int bitWidth);
/// Bytes of one element of an aligned channel.
unsigned int elementBytes(LumakitVariableType type, unsigned int bitWidth);

/// The channel layout of one side of a conversion. Built once, then only read,
/// so one description may serve many threads at once.
struct SPerTextureData
{
    /// The record of a channel, or null when the format has no such channel.
    const SPerChannelData* GetChannel(TranscoderChannelName name) const;
    bool HasChannel(TranscoderChannelName name) const { return GetChannel(name) != nullptr; }
    /// The value of one channel, reading its plane's sample word at sample.
    /// {0, none, 0} for an absent channel or a layout without a reading rule.
    VariableType GetChannelValue(TranscoderChannelName name, const uint8_t* sample) const;

    std::array<std::optional<SPerChannelData>, TCN_NumNames> channels;
    /// Bits of one pixel (of a pixel pair or a group of pixels for some formats).
    /// Held at full width: a wide layout must not wrap to a small count.
    uint32_t bitsPerPixel = 0;
    uint32_t planeSampleBits[3] = {0, 0, 0};
    uint32_t channelCount = 0;
    LumakitColourSpace colourSpace = LCS_lRGB;
    PixelType pixelFormat = PixelType(LPF_Unset);
    /// The texture's metadata (not owned); null when there is none.
    const MetaDataMap* metadata = nullptr;
};

} // namespace moxtexture
