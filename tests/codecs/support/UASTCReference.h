#pragma once

#include "codecs/UASTCBlock.h"

#include <cstdint>
#include <random>

namespace codectest
{

/// Decodes a UASTC block straight to texels by the formulas of the UASTC
/// format text (linear: endpoints widened by bit replication), without ASTC:
/// the 16-bit interpolated values, which the transcoding to ASTC must keep.
/// Invalid blocks give (255, 0, 255, 255) widened.
void decodeUASTCReference16(const uint8_t block[16], uint16_t rgba[64]);

/// The same rounded to 8 bits. (libastcenc 4.2 has no decode_unorm8 mode and
/// rounds its own way: its texels lie within one of the 16-bit value / 257.)
void decodeUASTCReference(const uint8_t block[16], uint8_t rgba[64]);

/// A random block of the mode whose every field is in range (anchor weights
/// with their top bit clear), so that it survives packing unchanged.
moxtexture::SUASTCBlock randomUASTCBlock(unsigned mode, std::mt19937& random);

} // namespace codectest
