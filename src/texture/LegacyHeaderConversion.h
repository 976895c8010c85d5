#pragma once

#include "texture/CMOXTextureHeader.h"
#include "texture/LumakitEnums.h"
#include "texture/MOXFileFormat.h"
#include "texture/PixelType.h"

#include <cstdint>

namespace moxtexture
{

/// The legacy pixel type: the low byte of a version 1 or 2 header's flags.
using MOXTPixelType = uint32_t;

/// Maps a legacy pixel type to pixel format, colour space, channel type and
/// premultiplied flag. Unknown values give the unset format with no channel type.
void MapLegacyEnumToNewFormat(MOXTPixelType legacyType, PixelType& pixelFormat,
                              LumakitColourSpace& colourSpace, LumakitVariableType& channelType,
                              bool& preMultiplied);

/// Fills a version 3 header from a version 1 header and replaces metadata with the
/// blocks its flags imply (bump map, orientation).
void ConvertTextureHeader1To3(const MOXTextureHeaderV1& legacy, MOXTextureHeaderV3& header,
                              MetaDataMap& metaData);
/// The same for a version 2 header, whose surface count covers faces and array members.
void ConvertTextureHeader2To3(const MOXTextureHeaderV2& legacy, MOXTextureHeaderV3& header,
                              MetaDataMap& metaData);

/// Builds a version 2 header for one of the legacy graphics interfaces; a format
/// the interface has no legacy type for gives flags 0xFFFFFFFF.
MOXTextureHeaderV2 ConvertTextureHeader3To2(const CMOXTextureHeader& header, LumakitLegacyApi legacyApi);

} // namespace moxtexture
