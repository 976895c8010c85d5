#pragma once

#include <cstdint>

namespace moxtexture
{
namespace etc
{

/// Reads the 64-bit word of an ETC/EAC block half: eight bytes, most significant first.
uint64_t ReadBlockWord(const uint8_t* bytes);

/// Decodes the colour half of an ETC1/ETC2 block (individual, differential, T, H and
/// planar modes) into 16 RGBA texels, row-major (texel x, y at (y * 4 + x) * 4).
/// ETC1 blocks decode the same way, since ETC1 is the subset of ETC2 whose
/// differential sums stay in range. With punchThrough the block is read as ETC2 RGB
/// with 1-bit alpha: bit 33 is the opaque flag instead of the differential flag and,
/// when clear, index 2 gives transparent black; otherwise alpha is 255.
void DecodeColourBlock(uint64_t block, bool punchThrough, uint8_t rgba[64]);

/// Decodes the 8-bit alpha half of an ETC2 RGBA block into 16 values, row-major.
void DecodeAlphaBlock(uint64_t block, uint8_t alpha[16]);

/// Decodes an EAC R11 block into 16 values at 11-bit precision, row-major:
/// 0 to 2047 unsigned, -1023 to 1023 signed.
void DecodeEAC11Block(uint64_t block, bool isSigned, int16_t values[16]);

/// Widens an 11-bit EAC value to 16 bits by bit replication: unsigned v gives
/// v << 5 | v >> 6 (2047 gives 65535); a signed value widens its magnitude m to
/// m << 5 | m >> 5 and keeps its sign (1023 gives 32767, -1023 gives -32767). The
/// signed result is returned as its two's-complement 16-bit pattern.
uint16_t WidenEAC11(int value, bool isSigned);

} // namespace etc
} // namespace moxtexture
