#pragma once

#include "texture/CMOXTexture.h"
#include "transcode/TranscodeOptions.h"

namespace moxtexture
{

/// Converts texture in place to the pixel format, channel types and colour
/// space of options: decoding a block-compressed source through its codec,
/// dithering when asked, converting channel by channel and encoding into a
/// block-compressed target. True when the texture now holds the requested form.
///
/// Refused (false, texture unchanged): a texture without data; a target number
/// above 834 or one without a data layout (KVNIC, BC6H, BC7, numbers that name
/// no format); a colour space above 4; a source or target whose codec is not in
/// the build. A codec that fails midway leaves what its stage produced (the
/// decoded intermediate data, the encoded target) and returns false.
bool Transcode(CMOXTexture& texture, const STranscodeOptions& options);

} // namespace moxtexture
