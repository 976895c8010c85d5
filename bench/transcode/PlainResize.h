#pragma once

// The bound bench_resize measures against: a plain per-pixel shrink of 8-bit
// RGBA, written the obvious way (every position worked out per pixel, every tap
// looked up per channel, no shared work). It samples the same positions with the
// same arithmetic as the library, so its output matches; only its speed counts.

#include "texture/Pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plainresize
{

using RGBA8 = moxtexture::Pixel<unsigned char, 4>;

inline float position(uint32_t k, uint32_t m, uint32_t n)
{
    if (n == 1)
        return 0.0f;
    const double s = double(m) / double(n), i = 1.0 / s;
    const double t = double(k) / double(n - 1);
    return float((double(k) + t) * s + (((1.0 - t) * (1.0 - i) + i * t) - (t + t)));
}

inline uint32_t tap(float p, int offset, uint32_t size)
{
    const float q = std::min(std::max(p + float(offset), 0.0f), float(size - 1));
    return uint32_t(q);
}

inline unsigned char clampByte(double v)
{
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline double spline(double p0, double p1, double p2, double p3, double t)
{
    const double c2 = ((2.0 * p0 - 5.0 * p1) + 4.0 * p2) - p3;
    const double c3 = ((3.0 * p1 - p0) - 3.0 * p2) + p3;
    return (((c3 * t * t * t + c2 * t * t) + (p2 - p0) * t) + 2.0 * p1) * 0.5;
}

/// Bilinear shrink of a w x h image to nw x nh.
inline void linear(const RGBA8* src, RGBA8* dst, uint32_t w, uint32_t h, uint32_t nw, uint32_t nh)
{
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x)
        {
            const float px = position(x, w, nw), py = position(y, h, nh);
            const float fx = px - std::trunc(px), fy = py - std::trunc(py);
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                    {
                        const float wgt = (i ? fx : 1.0f - fx) * (j ? fy : 1.0f - fy);
                        sum += double(wgt) * src[tap(py, j, h) * w + tap(px, i, w)][c];
                    }
                dst[y * nw + x][c] = clampByte(sum);
            }
        }
}

/// The 3 x 3 binomial pre-blur of a cubic shrink (weights 1 2 1, edges
/// repeated), each channel's sum divided by 16 and truncated.
inline void blur(const RGBA8* src, RGBA8* dst, uint32_t w, uint32_t h)
{
    const double weights[3] = {1, 2, 1};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                    {
                        const uint32_t sy = uint32_t(std::min(std::max(int64_t(y) + j, int64_t(0)), int64_t(h) - 1));
                        const uint32_t sx = uint32_t(std::min(std::max(int64_t(x) + i, int64_t(0)), int64_t(w) - 1));
                        sum += weights[j + 1] * weights[i + 1] * src[size_t(sy) * w + sx][c];
                    }
                dst[size_t(y) * w + x][c] = clampByte(sum * double(1.0f / 16.0f));
            }
}

/// Bicubic shrink of a w x h image (already blurred) to nw x nh.
inline void cubic(const RGBA8* src, RGBA8* dst, uint32_t w, uint32_t h, uint32_t nw, uint32_t nh)
{
    for (uint32_t y = 0; y < nh; ++y)
        for (uint32_t x = 0; x < nw; ++x)
        {
            const float px = position(x, w, nw), py = position(y, h, nh);
            const double fx = px - std::trunc(px), fy = py - std::trunc(py);
            for (int c = 0; c < 4; ++c)
            {
                double rows[4];
                for (int j = 0; j < 4; ++j)
                {
                    const uint32_t row = tap(py, j - 1, h) * w;
                    rows[j] = spline(src[row + tap(px, -1, w)][c], src[row + tap(px, 0, w)][c],
                                     src[row + tap(px, 1, w)][c], src[row + tap(px, 2, w)][c], fx);
                }
                dst[y * nw + x][c] = clampByte(spline(rows[0], rows[1], rows[2], rows[3], fy));
            }
        }
}

} // namespace plainresize
