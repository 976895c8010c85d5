#pragma once

#include <cmath>
#include <cstdint>

namespace moxtexture
{

/// x truncated toward zero into lo..hi; NaN gives 0 (or lo when 0 is out of range).
/// Every float-to-integer conversion of the transcoder goes through here, so
/// infinities and NaN from float sources never reach an undefined cast.
inline int64_t saturateToInt(double x, int64_t lo, int64_t hi)
{
    if (std::isnan(x))
        return 0 < lo ? lo : (0 > hi ? hi : 0);
    if (x <= static_cast<double>(lo))
        return lo;
    if (x >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(x);
}

/// x truncated toward zero into 0..hi; NaN and negative values give 0.
inline uint32_t saturateToUint(double x, uint32_t hi)
{
    return static_cast<uint32_t>(saturateToInt(x, 0, hi));
}

} // namespace moxtexture
