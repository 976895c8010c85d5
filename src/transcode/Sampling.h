#pragma once

#include "texture/Pixel.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace moxtexture
{

namespace sampling_detail
{

template <typename T> struct IsSampledType : std::false_type
{
};
template <> struct IsSampledType<unsigned char> : std::true_type
{
};
template <> struct IsSampledType<signed char> : std::true_type
{
};
template <> struct IsSampledType<unsigned short> : std::true_type
{
};
template <> struct IsSampledType<short> : std::true_type
{
};
template <> struct IsSampledType<unsigned int> : std::true_type
{
};
template <> struct IsSampledType<int> : std::true_type
{
};
template <> struct IsSampledType<float> : std::true_type
{
};

/// A coordinate the samplers can use: negative and NaN coordinates read as 0;
/// +inf stays and reads the last texel.
inline float coordinate(float c)
{
    return c > 0.0f ? c : 0.0f;
}

/// Index of the tap at c + offset on an axis of size texels, clamped to the axis.
inline uint32_t tap(float c, float offset, uint32_t size)
{
    const float p = c + offset;
    const float last = static_cast<float>(size - 1);
    if (!(p > 0.0f))
        return 0;
    if (p >= last)
        return size - 1;
    return static_cast<uint32_t>(p);
}

/// The fraction of c (at least 0) past its integer part; 0 for +inf.
inline float fraction(float c)
{
    return std::isfinite(c) ? c - std::trunc(c) : 0.0f;
}

/// value limited to the whole range of T, from its lowest to its largest value,
/// then truncated toward zero (integers) or rounded to the nearest float. A NaN
/// (only float sources can make one) stays NaN for float and reads as the lowest
/// value otherwise, so no conversion is undefined.
template <typename T> inline T toElement(double value)
{
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (std::is_floating_point<T>::value)
    {
        if (value < lo)
            return static_cast<T>(lo);
        return static_cast<T>(value > hi ? hi : value);
    }
    if (!(value > lo))
        return static_cast<T>(lo);
    if (value > hi)
        return static_cast<T>(hi);
    return static_cast<T>(value);
}

} // namespace sampling_detail

namespace sampling_detail
{

/// Two channels side by side: the cubic sampler computes channel pairs at once.
/// Each lane runs the very operations the scalar code would, so the results are
/// the same bit for bit.
typedef double Double2 __attribute__((vector_size(16)));

inline Double2 splat(double v, Double2)
{
    return Double2{v, v};
}
inline double splat(double v, double)
{
    return v;
}

/// The Catmull-Rom spline through p0 … p3 at t, for one value or a pair.
template <typename V> inline V spline(V p0, V p1, V p2, V p3, double t)
{
    const V two = splat(2.0, p0), three = splat(3.0, p0), four = splat(4.0, p0), five = splat(5.0, p0);
    const V tt = splat(t, p0), half = splat(0.5, p0);
    const V c2 = ((two * p0 - five * p1) + four * p2) - p3;
    const V c3 = ((three * p1 - p0) - three * p2) + p3;
    const V sum = ((c3 * tt * tt * tt + c2 * tt * tt) + (p2 - p0) * tt) + two * p1;
    return sum * half;
}

/// The N channels of a texel widened to double, in pairs (an odd last channel
/// pairs with 0).
template <unsigned int N> struct ChannelPairs
{
    static constexpr unsigned int kPairs = (N + 1) / 2;
    Double2 pair[kPairs];

    double operator[](unsigned int c) const { return pair[c / 2][c % 2]; }
};

template <typename T, unsigned int N> inline ChannelPairs<N> widen(const Pixel<T, N>& texel)
{
    ChannelPairs<N> out;
    // "% N" keeps the index in range where the branch is not taken, so no
    // compiler warns of an access past an odd channel count.
    for (unsigned int k = 0; k < ChannelPairs<N>::kPairs; ++k)
        out.pair[k] = Double2{static_cast<double>(texel[2 * k]),
                              2 * k + 1 < N ? static_cast<double>(texel[(2 * k + 1) % N]) : 0.0};
    return out;
}

template <unsigned int N>
inline ChannelPairs<N> spline(const ChannelPairs<N>& p0, const ChannelPairs<N>& p1, const ChannelPairs<N>& p2,
                              const ChannelPairs<N>& p3, double t)
{
    ChannelPairs<N> out;
    for (unsigned int k = 0; k < ChannelPairs<N>::kPairs; ++k)
        out.pair[k] = spline(p0.pair[k], p1.pair[k], p2.pair[k], p3.pair[k], t);
    return out;
}

/// One slice of a cubic sample: a spline along each of the four tap rows at tx,
/// then one down the four row values at ty.
template <typename T, unsigned int N>
__attribute__((always_inline)) inline ChannelPairs<N> cubicSlice(const Pixel<T, N>* slice, uint32_t width,
                                                                 const uint32_t xs[4], const uint32_t ys[4],
                                                                 double tx, double ty)
{
    ChannelPairs<N> rows[4];
    for (int j = 0; j < 4; ++j)
    {
        const Pixel<T, N>* row = slice + ys[j] * width;
        rows[j] = spline(widen(row[xs[0]]), widen(row[xs[1]]), widen(row[xs[2]]), widen(row[xs[3]]), tx);
    }
    return spline(rows[0], rows[1], rows[2], rows[3], ty);
}

} // namespace sampling_detail

/// The Catmull-Rom spline (tension 0.5) through p[0] … p[3] at t: p[1] at t = 0,
/// p[2] at t = 1. Every cubic sample runs exactly these operations in this order,
/// so results match bit for bit wherever they are computed.
inline double evaluateSplines(const double* p, double t)
{
    return sampling_detail::spline(p[0], p[1], p[2], p[3], t);
}

/// Linear interpolation of the eight texels around (x, y, z), in source texel
/// units (texel i at coordinate i, clamped to the edges), into *destination.
/// The source holds width x height x depth pixels, x fastest, each dimension at
/// least 1, fewer than 2^32 in all. Results are clamped to the whole range of T
/// and truncated toward zero (integers) or rounded to the nearest float.
template <typename T, unsigned int N>
inline void SampleLinear(const Pixel<T, N>* source, Pixel<T, N>* destination, uint32_t width, uint32_t height,
                         uint32_t depth, float x, float y, float z)
{
    static_assert(sampling_detail::IsSampledType<T>::value, "no sampler for this element type");
    using namespace sampling_detail;
    x = coordinate(x);
    y = coordinate(y);
    z = coordinate(z);
    const uint32_t xs[2] = {tap(x, 0.0f, width), tap(x, 1.0f, width)};
    const uint32_t ys[2] = {tap(y, 0.0f, height), tap(y, 1.0f, height)};
    const uint32_t zs[2] = {tap(z, 0.0f, depth), tap(z, 1.0f, depth)};
    const float tx = fraction(x), ty = fraction(y), tz = fraction(z);
    const float wx[2] = {1.0f - tx, tx}, wy[2] = {1.0f - ty, ty}, wz[2] = {1.0f - tz, tz};

    // With no fraction in z (every two-dimensional resize) the second slice's
    // weights are 0 and add exact zeros, which integer texels may skip; an
    // infinite float texel would turn them into NaN, so floats read all eight.
    const int slices = std::is_integral<T>::value && tz == 0.0f ? 1 : 2;
    // The small loops are unrolled in full, so the sums stay in registers.
    double sums[N] = {};
#pragma GCC unroll 4
    for (int k = 0; k < slices; ++k)
#pragma GCC unroll 4
        for (int j = 0; j < 2; ++j)
        {
            const Pixel<T, N>* row = source + (zs[k] * height + ys[j]) * width;
#pragma GCC unroll 4
            for (int i = 0; i < 2; ++i)
            {
                const double weight = static_cast<double>((wx[i] * wy[j]) * wz[k]);
                const Pixel<T, N>& texel = row[xs[i]];
#pragma GCC unroll 4
                for (unsigned int c = 0; c < N; ++c)
                    sums[c] += weight * static_cast<double>(texel[c]);
            }
        }
#pragma GCC unroll 4
    for (unsigned int c = 0; c < N; ++c)
        (*destination)[c] = toElement<T>(sums[c]);
}

// Inlined in full into the resizer's loops, where what depends on the row alone
// is then worked out once per row.
/// Catmull-Rom interpolation of the 4 x 4 texels (4 x 4 x 4 for a volume)
/// around (x, y, z), with the same coordinates, clamping and conversion as
/// SampleLinear. With depth 1, z plays no part.
template <typename T, unsigned int N>
__attribute__((always_inline)) inline void SampleCubic(const Pixel<T, N>* source, Pixel<T, N>* destination,
                                                       uint32_t width, uint32_t height, uint32_t depth,
                                                       float x, float y, float z)
{
    static_assert(sampling_detail::IsSampledType<T>::value, "no sampler for this element type");
    using namespace sampling_detail;
    x = coordinate(x);
    y = coordinate(y);
    z = coordinate(z);
    uint32_t xs[4], ys[4];
    for (int i = 0; i < 4; ++i)
    {
        xs[i] = tap(x, static_cast<float>(i - 1), width);
        ys[i] = tap(y, static_cast<float>(i - 1), height);
    }
    const double tx = fraction(x), ty = fraction(y);

    ChannelPairs<N> value;
    if (depth == 1)
        value = cubicSlice(source, width, xs, ys, tx, ty);
    else
    {
        ChannelPairs<N> slices[4];
        for (int k = 0; k < 4; ++k)
            slices[k] = cubicSlice(source + tap(z, static_cast<float>(k - 1), depth) * height * width, width,
                                   xs, ys, tx, ty);
        value = spline(slices[0], slices[1], slices[2], slices[3], fraction(z));
    }
    for (unsigned int c = 0; c < N; ++c)
        (*destination)[c] = toElement<T>(value[c]);
}

} // namespace moxtexture
