/*
 * Refines a block's two end colours from the error left by their current upscale. One loop gathers
 * sums of the weights and residuals, from which the mean residual decides whether anything moves.
 * The spread of the weights then chooses between a plain shift and a straight-line fit per
 * channel, and the result is clamped back to bytes.
 */
#include "codecs/RUVEVColourFit.h"

#include <algorithm>

namespace moxtexture
{

namespace
{

float clampf(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

} // namespace

void fitBlockColours(const Pixel<unsigned char, 4>* const* source, const Pixel<unsigned char, 4>* const* ia,
                     const Pixel<unsigned char, 4>* const* ib, const float* h, unsigned int n,
                     float skipThreshold, Pixel<unsigned char, 4>& a, Pixel<unsigned char, 4>& b)
{
    float sh = 0, shh = 0, sr[4] = {0, 0, 0, 0}, shr[4] = {0, 0, 0, 0};
    for (unsigned int i = 0; i < n; ++i)
    {
        sh += h[i];
        shh += h[i] * h[i];
        for (unsigned c = 0; c < 4; ++c)
        {
            const float r = float((*source[i])[c]) - (1.0f - h[i]) * float((*ia[i])[c]) - h[i] * float((*ib[i])[c]);
            sr[c] += r;
            shr[c] += h[i] * r;
        }
    }
    // The means divide by this, so n must be at least 1.
    const float count = float(n);
    float m[4], len = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        m[c] = sr[c] / count;
        len += m[c] * m[c];
    }
    if (len < skipThreshold)
        return;
    const float v = sh / count;
    const float var = shh / count - v * v;
    float newA[4], newB[4];
    // The fit below divides by the variance, which vanishes when all weights agree, for example
    // all 0.5.
    if (double(var) < 1e-10)
    {
        for (unsigned c = 0; c < 4; ++c)
        {
            // The shift is shared by weight: a mean residual of 8 at v = 0.25 moves a by 6 and b
            // by 2.
            const float a1 = clampf(float(a[c]) + m[c] * (1 - v), 0, 255);
            const float b1 = clampf(float(b[c]) + m[c] * v, 0, 255);
            float d = b1 - a1;
            if (std::abs(d) < 1)
                d = 0;
            // The pull leaves the blend at weight v unchanged: with v = 0.5, 100 and 140 become
            // 110 and 130, and both pairs average 120.
            newA[c] = a1 + (v / 2) * d;
            newB[c] = b1 - ((1 - v) / 2) * d;
        }
    }
    else
    {
        for (unsigned c = 0; c < 4; ++c)
        {
            // Covariance over variance gives the slope of the residual against h. The line's value
            // at h = 0 is the correction for a, and at h = 1 the one for b.
            const float s = (shr[c] / count - v * m[c]) / var;
            const float off = m[c] - v * s;
            // A small variance can produce a steep slope, so one call moves a channel by at most
            // 100 levels.
            newA[c] = float(a[c]) + clampf(off, -100, 100);
            newB[c] = float(b[c]) + clampf(off + s, -100, 100);
        }
    }
    for (unsigned c = 0; c < 4; ++c)
    {
        a[c] = static_cast<unsigned char>(clampf(newA[c], 0, 255));
        b[c] = static_cast<unsigned char>(clampf(newB[c], 0, 255));
    }
}

} // namespace moxtexture
