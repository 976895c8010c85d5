/*
 * Converts between float32 and floats with a 5-bit exponent by moving bit fields, without
 * floating-point arithmetic. The public functions settle the sign and leave the other fields to
 * expand or shrink, which take the mantissa width as a parameter and so serve both the half and
 * the unsigned formats. Surplus mantissa bits are cut off, not rounded.
 */
#include "transcode/SmallFloat.h"

#include <cstring>

namespace moxtexture
{

namespace
{

constexpr uint32_t kExponentBias = 112; // float32 bias 127 less the small floats' 15

float fromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

uint32_t toBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float expand(uint32_t sign, uint32_t exponent, uint32_t mantissa, unsigned int mantissaBits)
{
    const uint32_t top = mantissa << (23 - mantissaBits);
    if (exponent == 31)
        return fromBits(sign << 31 | 0xFFu << 23 | top);
    if (exponent == 0)
        return fromBits(sign << 31);
    // Rebiasing example: the half 0x3C00 has exponent 15, which becomes 127 with mantissa 0, that
    // is 1.0.
    return fromBits(sign << 31 | (exponent + kExponentBias) << 23 | top);
}

/// Exponent and mantissa fields of f as a small float with mantissaBits bits.
uint32_t shrink(uint32_t u, unsigned int mantissaBits)
{
    const int e = static_cast<int>((u >> 23) & 0xFF);
    const uint32_t mantissa = (u & 0x7FFFFF) >> (23 - mantissaBits);
    const int h = e != 0 ? e - static_cast<int>(kExponentBias) : 0;
    if (h <= 0)
        return 0;
    // Has to come before the range test below: infinity has h = 143 and would otherwise be clamped
    // to a finite value.
    if (e == 255)
        return 31u << mantissaBits | mantissa;
    // For a half, 65536 has h = 31 and becomes 0x7BFF, 65504.
    if (h > 30)
        return 30u << mantissaBits | ((1u << mantissaBits) - 1);
    return static_cast<uint32_t>(h) << mantissaBits | mantissa;
}

} // namespace

float halfToFloat(uint16_t half, bool withSign)
{
    const uint32_t sign = withSign ? half >> 15 : 0;
    return expand(sign, (half >> HALF_MANTISSA_BITS) & 0x1F, half & 0x3FF, HALF_MANTISSA_BITS);
}

uint16_t floatToHalf(float f)
{
    const uint32_t u = toBits(f);
    return static_cast<uint16_t>((u >> 31) << 15 | shrink(u, HALF_MANTISSA_BITS));
}

float unsignedSmallFloatToFloat(uint32_t bits, unsigned int mantissaBits)
{
    const uint32_t mantissa = bits & ((1u << mantissaBits) - 1);
    return expand(0, (bits >> mantissaBits) & 0x1F, mantissa, mantissaBits);
}

uint32_t floatToUnsignedSmallFloat(float f, unsigned int mantissaBits)
{
    const uint32_t u = toBits(f);
    // There is no sign bit to keep: a negative number is stored as 0, not as its magnitude.
    const bool nan = (u & 0x7FFFFFFF) > 0x7F800000;
    if ((u >> 31) != 0 && !nan)
        return 0;
    return shrink(u, mantissaBits);
}

} // namespace moxtexture
