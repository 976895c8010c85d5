/*
 * Converts one channel value between integer widths and floats. The factories tag the raw 32 bits
 * with a kind and a width, and the conversions choose their scaling from that tag, dividing by the
 * source field's largest value.
 */
#include "transcode/VariableType.h"

#include "transcode/Saturate.h"

#include <cmath>
#include <cstring>

namespace moxtexture
{

double fieldMaximum(unsigned int bits)
{
    // Width 0 would give 0, so 1 is returned to keep divisions valid.
    const double m = std::ldexp(1.0, static_cast<int>(bits)) - 1.0;
    return m < 1.0 ? 1.0 : m;
}

namespace
{

float fieldMaximumF(unsigned int bits)
{
    const float m = std::ldexp(1.0f, static_cast<int>(bits)) - 1.0f;
    return m < 1.0f ? 1.0f : m;
}

} // namespace

VariableType VariableType::Signed(int32_t v, uint8_t bits)
{
    return {static_cast<uint32_t>(v), VK_Signed, bits};
}

VariableType VariableType::Float(float f, uint8_t tag)
{
    VariableType v;
    std::memcpy(&v.value, &f, sizeof f);
    v.kind = VK_Float;
    v.bits = tag;
    return v;
}

float VariableType::asFloat() const
{
    float f;
    std::memcpy(&f, &value, sizeof f);
    return f;
}

uint32_t VariableType::toUint(unsigned int width) const
{
    const double top = std::ldexp(1.0, static_cast<int>(width)) - 1.0;
    const uint32_t limit = top >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(top);
    double v = 0.0;
    switch (kind)
    {
    case VK_Float:
    {
        double f = asFloat();
        // Comparisons with NaN are false, so the clamp below would let it through.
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
        v = value;
        break;
    default:
        return 0;
    }
    // Equal widths skip the scaling, so the value passes unchanged.
    if (bits == width)
        return static_cast<uint32_t>(v);
    // For 16 in 5 bits to 8 bits: 16 / 31 * 255 + 0.5 = 132.1, giving 132.
    return saturateToUint(v / fieldMaximum(bits) * top + 0.5, limit);
}

float VariableType::unitValue() const
{
    switch (kind)
    {
    case VK_Float:
        return asFloat();
    case VK_Signed:
        return static_cast<float>(asSigned()) / fieldMaximumF(bits);
    case VK_Unsigned:
        return static_cast<float>(value) / fieldMaximumF(bits);
    default:
        return 0.0f;
    }
}

float VariableType::clampedUnitValue() const
{
    switch (kind)
    {
    case VK_Float:
    {
        const float f = asFloat();
        return f < 0.0f ? 0.0f : f;
    }
    case VK_Signed:
        // Goes through an integer one bit wider, so results are quantised: 64 with bits 7 becomes
        // 129, and 129 / 255 is about 0.506, where unitValue gives 0.504.
        return static_cast<float>(toUint(bits + 1u)) / fieldMaximumF(bits + 1u);
    case VK_Unsigned:
        return static_cast<float>(value) / fieldMaximumF(bits);
    default:
        return 0.0f;
    }
}

} // namespace moxtexture
