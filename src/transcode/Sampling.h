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

/// value limited to T's range, then truncated toward zero.
template <typename T> T toElement(double value)
{
    constexpr double lo = std::numeric_limits<T>::min();
    constexpr double hi = std::numeric_limits<T>::max();
    if (!(value > lo))
        return static_cast<T>(lo);
    if (value > hi)
        return static_cast<T>(hi);
    return static_cast<T>(value);
}

inline double catmullRom(double p0, double p1, double p2, double p3, double t)
{
    return 0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                  (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t * t * t);
}

} // namespace sampling_detail

/// Linear interpolation of the eight texels around (x, y, z), in source texel
/// units (texel i at coordinate i, clamped to the edges), into destination.
/// The source holds width x height x depth pixels, x fastest, each dimension at
/// least 1. Results are clamped to T's range and truncated toward zero.
template <typename T, unsigned int N>
void SampleLinear(const Pixel<T, N>* source, Pixel<T, N>& destination, uint32_t width, uint32_t height,
                  uint32_t depth, float x, float y, float z)
{
    static_assert(sampling_detail::IsSampledType<T>::value, "8-bit and 16-bit elements only");
    using namespace sampling_detail;
    x = coordinate(x);
    y = coordinate(y);
    z = coordinate(z);
    const uint32_t xs[2] = {tap(x, 0.0f, width), tap(x, 1.0f, width)};
    const uint32_t ys[2] = {tap(y, 0.0f, height), tap(y, 1.0f, height)};
    const uint32_t zs[2] = {tap(z, 0.0f, depth), tap(z, 1.0f, depth)};
    const float tx = fraction(x), ty = fraction(y), tz = fraction(z);
    const float wx[2] = {1.0f - tx, tx}, wy[2] = {1.0f - ty, ty}, wz[2] = {1.0f - tz, tz};

    double sums[N] = {};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                const double weight = static_cast<double>((wx[i] * wy[j]) * wz[k]);
                const Pixel<T, N>& texel = source[(zs[k] * height + ys[j]) * width + xs[i]];
                for (unsigned int c = 0; c < N; ++c)
                    sums[c] += weight * static_cast<double>(texel[c]);
            }
    for (unsigned int c = 0; c < N; ++c)
        destination[c] = toElement<T>(sums[c]);
}

/// Catmull-Rom interpolation of the 4 x 4 texels (4 x 4 x 4 for a volume)
/// around (x, y, z), with the same coordinates, clamping and conversion as
/// SampleLinear. With depth 1, z plays no part.
template <typename T, unsigned int N>
void SampleCubic(const Pixel<T, N>* source, Pixel<T, N>& destination, uint32_t width, uint32_t height,
                 uint32_t depth, float x, float y, float z)
{
    static_assert(sampling_detail::IsSampledType<T>::value, "8-bit and 16-bit elements only");
    using namespace sampling_detail;
    x = coordinate(x);
    y = coordinate(y);
    z = coordinate(z);
    uint32_t xs[4], ys[4], zs[4];
    for (int i = 0; i < 4; ++i)
    {
        xs[i] = tap(x, static_cast<float>(i - 1), width);
        ys[i] = tap(y, static_cast<float>(i - 1), height);
        zs[i] = tap(z, static_cast<float>(i - 1), depth);
    }
    const double tx = fraction(x), ty = fraction(y), tz = fraction(z);

    for (unsigned int c = 0; c < N; ++c)
    {
        const auto sliceValue = [&](uint32_t zi)
        {
            double rows[4];
            for (int j = 0; j < 4; ++j)
            {
                const Pixel<T, N>* row = source + (zi * height + ys[j]) * width;
                rows[j] = catmullRom(row[xs[0]][c], row[xs[1]][c], row[xs[2]][c], row[xs[3]][c], tx);
            }
            return catmullRom(rows[0], rows[1], rows[2], rows[3], ty);
        };
        double value;
        if (depth == 1)
            value = sliceValue(0);
        else
            value =
                catmullRom(sliceValue(zs[0]), sliceValue(zs[1]), sliceValue(zs[2]), sliceValue(zs[3]), tz);
        destination[c] = toElement<T>(value);
    }
}

} // namespace moxtexture
