#pragma once

namespace moxtexture
{

/// Single-pass second-generation 4 bpp compressor: every 4 x 4 block on its own.
/// Blocks of one or two colours are coded exactly with the hard-transition
/// flag; others get the ends of their pixels' principal axis. A block with a
/// pixel of alpha 0 uses the punch-through mode instead. width and height must
/// be multiples of 4; writes width x height / 2 bytes in row-major block order.
/// Returns true.
bool RUVEV2SectionCompress(const void* src, void* dst, const unsigned int& width, const unsigned int& height);

} // namespace moxtexture
