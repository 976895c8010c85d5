#pragma once

#include "texture/CMOXTextureHeader.h"
#include "texture/LumakitEnums.h"
#include "transcode/PerTextureData.h"

#include <cstdint>

namespace moxtexture
{

/// Results of InitChannelData (at most one per call).
enum ChannelDataResult : uint32_t
{
    CDR_Success = 0,
    CDR_DuplicateName = 1,
    CDR_NamedWithoutBits = 2,
    CDR_UnnamedWithBits = 4,
    CDR_NamedAfterUnnamed = 8,
};

/// For an enumerated format the channel readers handle directly: sets data's
/// channel count (and for some formats its bits per pixel) and the channel type
/// that all its channels get. Leaves type alone where the format keeps the caller's.
void GetIntermediateFormatForNativeFormats(uint32_t format, LumakitVariableType& type, SPerTextureData& data);

/// Describes the texture of header: bits per pixel, plane sample bits, channel
/// count, colour space, pixel format (an intermediate one when the header's cannot
/// be handled directly) and metadata, and one channel type per position in types.
void GetTranscodeFormat(const CMOXTextureHeader& header, SPerTextureData& data, LumakitVariableType types[4]);

/// Builds the channel records of data (after GetTranscodeFormat). Returns a
/// ChannelDataResult; records stored before an error stay in data.
uint32_t InitChannelData(SPerTextureData& data, const LumakitVariableType types[4]);

} // namespace moxtexture
