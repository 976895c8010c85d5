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
inline unsigned int naturalWidth(LumakitVariableType type)
{
    if (type <= LVT_SignedShort)
        return type <= LVT_SignedByte ? 8 : 16;
    return type <= LVT_UnsignedFloat ? 32 : 0;
}

/// True for the two floating-point channel types.
inline bool isFloatType(LumakitVariableType type)
{
    return type == LVT_SignedFloat || type == LVT_UnsignedFloat;
}

/// True for the signed normalised, signed integer and signed float types.
inline bool isSignedType(LumakitVariableType type)
{
    return type == LVT_SignedFloat || (type < LVT_SignedFloat && (type & 1u) != 0);
}

/// True when the channel is addressed as a whole element rather than through a mask.
inline bool isAligned(LumakitVariableType type, unsigned int bitWidth)
{
    if (isFloatType(type) && bitWidth == 16)
        return true;
    return naturalWidth(type) != 0 && bitWidth == naturalWidth(type);
}

/// Bytes of one element of an aligned channel.
inline unsigned int elementBytes(LumakitVariableType type, unsigned int bitWidth)
{
    return isFloatType(type) && bitWidth == 16 ? 2 : naturalWidth(type) / 8;
}

/// The channel layout of one side of a conversion. Built once, then only read,
/// so one description may serve many threads at once.
struct SPerTextureData
{
    /// The record of a channel, or null when the format has no such channel.
    const SPerChannelData* GetChannel(TranscoderChannelName name) const
    {
        if (name >= TCN_NumNames || !channels[name])
            return nullptr;
        return &*channels[name];
    }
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
