#pragma once

#include <cstdint>

namespace moxtexture
{

/// Encodes one 4 x 4 block of 8-bit RGBA texels (row by row, 64 bytes) as a
/// UASTC block. A block of one colour takes the solid mode 8; grey blocks
/// (red = green = blue) take mode 15 (luminance and alpha), other opaque
/// blocks mode 0 and the rest mode 10, all with one subset. Endpoints start on
/// the principal axis, are quantised to the mode's range and the weights come
/// by projection; every hint is zero (the ETC2 alpha pair keeps its neutral
/// table 13, multiplier 1).
///
/// searchDepth chooses the effort: 0 keeps the principal-axis endpoints; 1 and
/// above add one least-squares refinement, and from 2 on passes that move each
/// quantised endpoint one step either way and keep the move when the block's
/// error falls: 2 one pass, 3 two, 4 and above three.
///
/// perceptual measures colour errors as the eye sees them, for sRGB sources:
/// green counts six times and red three times as much as blue, and alpha as
/// much as the three colours together; otherwise every channel counts alike.
void EncodeUASTCBlock(const uint8_t rgba[64], unsigned searchDepth, uint8_t out[16], bool perceptual = false);

} // namespace moxtexture
