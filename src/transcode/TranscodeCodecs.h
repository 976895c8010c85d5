#pragma once

#include "texture/CMOXTexture.h"
#include "texture/LumakitEnums.h"

#include <cstdint>

namespace moxtexture
{

/// The block codecs that Transcode reaches, one entry per codec family. A
/// family whose codec is not in the build has null functions: its sources fail
/// to decode and its formats are refused as targets. Each codec adds its
/// functions here when it lands.
struct SCodecEntry
{
    /// Decodes the first slice of one level image of w x h pixels from src into
    /// out (the family's intermediate format); returns the bytes written, 0 on failure.
    unsigned int (*decodeLevel)(const CMOXTexture& texture, const uint8_t* src, uint8_t* out, uint32_t w,
                                uint32_t h, uint32_t format, bool isSigned, uint32_t mip, uint32_t member,
                                uint32_t face) = nullptr;
    /// Decodes the whole texture into target at once (instead of level by level).
    unsigned int (*decodeTexture)(const CMOXTexture& texture, CMOXTexture& target) = nullptr;
    /// Encodes one level image of w x h pixels (padded to the format's minimum
    /// dimensions) from src into dst; returns the bytes written.
    unsigned int (*encodeLevel)(uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h, uint32_t format,
                                LumakitCompressorQuality quality, LumakitColourSpace colourSpace,
                                bool isSigned, uint32_t maxThreads) = nullptr;
    /// Encodes the whole texture into target at once.
    unsigned int (*encodeTexture)(const CMOXTexture& texture, CMOXTexture& target, uint32_t format,
                                  LumakitCompressorQuality quality, uint32_t maxThreads) = nullptr;

    /// Whether the codec reads and writes this format of its family; null for every one.
    bool (*handles)(uint32_t format) = nullptr;

    bool CanDecode(uint32_t format) const { return (decodeLevel || decodeTexture) && Handles(format); }
    bool CanEncode(uint32_t format) const { return (encodeLevel || encodeTexture) && Handles(format); }
    bool Handles(uint32_t format) const { return handles == nullptr || handles(format); }
};

/// The entry of a codec family (a CodecFamily value); the empty entry for any other value.
const SCodecEntry& GetCodecEntry(unsigned int family);

} // namespace moxtexture
