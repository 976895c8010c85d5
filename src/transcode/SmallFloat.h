#pragma once

#include <cstdint>

namespace moxtexture
{

/// Mantissa widths of the small floats; all have a 5-bit exponent with bias 15.
constexpr unsigned int HALF_MANTISSA_BITS = 10;
constexpr unsigned int UFLOAT11_MANTISSA_BITS = 6;
constexpr unsigned int UFLOAT10_MANTISSA_BITS = 5;

/// A half float to float32; without withSign bit 15 is ignored. Denormals read
/// as zero; an all-ones exponent gives infinity or NaN.
float halfToFloat(uint16_t half, bool withSign);
/// float32 to a half float, sign in bit 15. Values too small for a normal half
/// give (signed) zero, values too large the largest finite half.
uint16_t floatToHalf(float f);

/// An unsigned small float (5 exponent bits, mantissaBits mantissa bits) to float32.
float unsignedSmallFloatToFloat(uint32_t bits, unsigned int mantissaBits);
/// float32 to an unsigned small float; negative numbers (-inf included) give 0.
uint32_t floatToUnsignedSmallFloat(float f, unsigned int mantissaBits);

} // namespace moxtexture
