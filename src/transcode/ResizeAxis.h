#pragma once

#include <cstdint>

namespace moxtexture
{

/// One axis of an image resize: where each destination index reads the source.
struct ResizeAxis
{
    uint32_t from; ///< old length
    uint32_t to;   ///< new length
    double scale;  ///< from / to
    double inverse, oneMinusInverse;

    ResizeAxis(uint32_t oldLength, uint32_t newLength)
        : from(oldLength), to(newLength), scale(double(oldLength) / double(newLength)), inverse(1.0 / scale),
          oneMinusInverse(1.0 - inverse)
    {
    }

    bool grows() const { return to > from; }

    /// The position of index k when some axis grows: k x from / to.
    float growPosition(uint32_t k) const { return static_cast<float>(double(k) * scale); }

    /// The position of index k when no axis grows (to <= from): 0 for a new length
    /// of 1, else running linearly from 1 - to / from at k = 0 to
    /// from - 2 + to / from at k = to - 1 (halving gives the centre of each pair,
    /// an unchanged length maps each index to itself).
    float shrinkPosition(uint32_t k) const
    {
        if (to == 1)
            return 0.0f;
        // Each position blends the left end of its source span with the right
        // end of the next. The operations and their order are fixed, so every
        // build lands on the same positions bit for bit.
        const double t = double(k) / double(to - 1);
        const double a = (double(k) + t) * scale;
        const double b = ((1.0 - t) * oneMinusInverse + inverse * t) - (t + t);
        return static_cast<float>(a + b);
    }

    /// The source index nearest sampling copies for index k: trunc(k x from / to).
    uint32_t nearestIndex(uint32_t k) const
    {
        const uint32_t i = static_cast<uint32_t>(double(k) * scale);
        return i < from ? i : from - 1;
    }
};

} // namespace moxtexture
