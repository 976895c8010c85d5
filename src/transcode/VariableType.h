#pragma once

#include "transcode/Saturate.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace moxtexture
{

/// The transcoder's own channel numbering (not the LumakitChannelName codes).
enum TranscoderChannelName : uint32_t
{
    TCN_None = 0,
    TCN_Red = 1,
    TCN_Green = 2,
    /// The green of the second pixel of an RGBG or GRGB pair.
    TCN_SecondGreen = 3,
    TCN_Blue = 4,
    TCN_Alpha = 5,
    TCN_Luminance = 6,
    TCN_Intensity = 7,
    TCN_Depth = 8,
    TCN_Stencil = 9,
    /// Bits without a value (letter "x").
    TCN_Unspecified = 10,
    /// Shared exponent, RGBM multiplier or RGBD divisor.
    TCN_Extra = 11,
    TCN_Y = 12,
    /// Luma of the second pixel of a 4:2:2 pair.
    TCN_SecondY = 13,
    TCN_U = 14,
    TCN_V = 15,
    /// Name TCN_Bit0 + b is bit b of a byte of the 1 bpp black and white format.
    TCN_Bit0 = 16,
    TCN_NumNames = 24,
};

/// Kind of a VariableType value.
enum VariableKind : uint8_t
{
    VK_None = 0,
    VK_Unsigned = 1,
    VK_Signed = 2,
    VK_Float = 3,
};

/// One channel value on its way from a reader to a writer.
///
/// bits is the significance of an integer: for an unsigned value the width w of
/// the field it came from (largest value 2^w - 1); for a signed value the width
/// less one (largest value 2^bits - 1). For a float it is a width tag only.
struct VariableType
{
    uint32_t value = 0;
    uint8_t kind = VK_None;
    uint8_t bits = 0;

    static VariableType None() { return {}; }
    static VariableType Unsigned(uint32_t v, uint8_t bits) { return {v, VK_Unsigned, bits}; }
    static VariableType Signed(int32_t v, uint8_t bits);
    static VariableType Float(float f, uint8_t tag = 32);

    /// The bits of value read as a float32 (meaningful for VK_Float).
    float asFloat() const;
    /// value read as a signed 32-bit number.
    int32_t asSigned() const { return static_cast<int32_t>(value); }

    /// The value as an unsigned integer of the given width, rescaled from its own
    /// width; floats are clamped to 0..1 first, negative integers give 0, NaN gives 0.
    /// Widths above 32 saturate at 2^32 - 1.
    uint32_t toUint(unsigned int width) const;
    /// The value as a float of nominal range 0..1 (-1..1 when signed), unclamped.
    float unitValue() const;
    /// As unitValue, with negative values giving 0.
    float clampedUnitValue() const;
};

namespace detail
{

template <typename F> F fieldMaximumOf(unsigned int bits)
{
    // Below 64 bits the integer is exact up to the mantissa's width and rounds to
    // 2^bits above, as 2^bits - 1 computed in floating point does.
    if (bits >= 64)
        return std::ldexp(F(1), static_cast<int>(bits)) - F(1);
    const F m = static_cast<F>((uint64_t(1) << bits) - 1);
    return m < F(1) ? F(1) : m;
}

inline float fieldMaximumF(unsigned int bits)
{
    return fieldMaximumOf<float>(bits);
}

} // namespace detail

/// 2^bits - 1 as a double, never below 1 so that it can always divide.
inline double fieldMaximum(unsigned int bits)
{
    return detail::fieldMaximumOf<double>(bits);
}

namespace detail
{

/// v / 255 in single precision for every 8-bit v, as unitValue works it out.
struct Unit8Table
{
    float values[256];
    constexpr Unit8Table() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = static_cast<float>(i) / 255.0f;
    }
};

inline constexpr Unit8Table kUnit8{};

} // namespace detail

inline VariableType VariableType::Signed(int32_t v, uint8_t bits)
{
    return {static_cast<uint32_t>(v), VK_Signed, bits};
}

inline VariableType VariableType::Float(float f, uint8_t tag)
{
    VariableType v;
    std::memcpy(&v.value, &f, sizeof f);
    v.kind = VK_Float;
    v.bits = tag;
    return v;
}

inline float VariableType::asFloat() const
{
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

inline uint32_t VariableType::toUint(unsigned int width) const
{
    const double top = width >= 64 ? std::ldexp(1.0, static_cast<int>(width)) - 1.0
                                   : static_cast<double>((uint64_t(1) << width) - 1);
    const uint32_t limit = top >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(top);
    double v = 0.0;
    switch (kind)
    {
    case VK_Float:
    {
        double f = asFloat();
        if (std::isnan(f))
            return 0;
        f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
        return saturateToUint(f * top + 0.5, limit);
    }
    case VK_Signed:
        if (asSigned() < 0)
            return 0;
        v = asSigned();
        break;
    case VK_Unsigned:
        if (bits == width)
            return value;
        v = value;
        break;
    default:
        return 0;
    }
    if (bits == width)
        return static_cast<uint32_t>(v);
    return saturateToUint(v / fieldMaximum(bits) * top + 0.5, limit);
}

inline float VariableType::unitValue() const
{
    switch (kind)
    {
    case VK_Float:
        return asFloat();
    case VK_Signed:
        return static_cast<float>(asSigned()) / detail::fieldMaximumF(bits);
    case VK_Unsigned:
        if (bits == 8 && value < 256)
            return detail::kUnit8.values[value];
        return static_cast<float>(value) / detail::fieldMaximumF(bits);
    default:
        return 0.0f;
    }
}

inline float VariableType::clampedUnitValue() const
{
    switch (kind)
    {
    case VK_Float:
    {
        const float f = asFloat();
        return f < 0.0f ? 0.0f : f;
    }
    case VK_Signed:
        return static_cast<float>(toUint(bits + 1u)) / detail::fieldMaximumF(bits + 1u);
    case VK_Unsigned:
        return static_cast<float>(value) / detail::fieldMaximumF(bits);
    default:
        return 0.0f;
    }
}

} // namespace moxtexture
