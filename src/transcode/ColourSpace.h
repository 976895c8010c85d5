#pragma once

#include <cstdint>

namespace moxtexture
{

/// A conversion code: 0 no conversion; 1 to 20 the ordered pairs of distinct
/// colour spaces, code = 4 x source + (target < source ? target + 1 : target).
using ColourSpaceFromTo = uint32_t;

/// The code of a (source, target) pair; 0 when they are equal or either is above 4.
ColourSpaceFromTo GetColourSpaceFromTo(uint32_t source, uint32_t target);

/// x converted by code: the source's transfer function undone, then the
/// target's applied. Codes 0, 11, 15 and any above 20 return x unchanged;
/// nothing is clamped. The float form works in single precision throughout; the
/// double form uses double-precision constants and returns a value meant to be
/// stored as a float.
template <typename T> T ConvertToColourSpace(ColourSpaceFromTo code, T x);

template <> float ConvertToColourSpace<float>(ColourSpaceFromTo code, float x);
template <> double ConvertToColourSpace<double>(ColourSpaceFromTo code, double x);

} // namespace moxtexture
