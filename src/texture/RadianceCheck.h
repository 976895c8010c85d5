#pragma once

#include <cstddef>
#include <cstdint>

namespace moxtexture
{

/// Whether a Radiance HDR file's header is one the image decoder accepts and its
/// pixel data is whole: every run-length scanline has the image's width, only
/// non-zero counts that stay inside the scanline, and every byte it promises.
/// The decoder never returns on a zero count or a scanline cut short, so such a
/// file is refused before it reaches the decoder.
bool isRadianceDataComplete(const uint8_t* data, size_t size);

} // namespace moxtexture
