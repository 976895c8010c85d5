#pragma once

// Structure checks of image files that the decoder would otherwise trust.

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

/// Whether a PNG file's chunks, from the signature up to the end chunk, each lie
/// wholly inside the file. The decoder sizes its buffer for the image data from
/// the lengths the chunks declare, before it reads them.
bool arePNGChunksComplete(const uint8_t* data, size_t size);

} // namespace moxtexture
