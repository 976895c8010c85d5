#pragma once

#include "texture/CMOXTextureHeader.h"
#include "transcode/ChannelHelper.h"
#include "transcode/PerTextureData.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace transcode_test
{

using Types = std::array<LumakitVariableType, 4>;

/// A letter format from up to four letters and their bit counts, e.g. letters("rgb", {5, 6, 5}).
moxtexture::PixelType letters(const char* l, std::initializer_list<uint8_t> bits);

/// One side of a conversion: a header of one row of pixels and its channel description.
struct Side
{
    moxtexture::CMOXTextureHeader header;
    moxtexture::SPerTextureData data;
    Types types{};
    uint32_t result = 0;

    /// Bytes that count pixels occupy (whole bytes, at least one).
    size_t bytesFor(size_t count) const;
};

/// Describes format with the given channel types and colour space. The
/// maximum-range block is added when range is given.
std::unique_ptr<Side> describe(moxtexture::PixelType format, Types types = {},
                               LumakitColourSpace colourSpace = LCS_lRGB, const float* range = nullptr);

/// Converts count pixels of source (described by from) into a buffer of exactly
/// to.bytesFor(count) bytes that starts filled with fill, and returns that buffer.
std::vector<uint8_t> convert(const Side& from, std::vector<uint8_t> source, const Side& to, size_t count,
                             uint8_t fill = 0);

/// Little-endian bytes of float32 values.
std::vector<uint8_t> floatBytes(std::initializer_list<float> values);
/// The float32 at byte offset of bytes.
float floatAt(const std::vector<uint8_t>& bytes, size_t offset);

} // namespace transcode_test
