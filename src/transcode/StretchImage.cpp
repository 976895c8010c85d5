/*
 * Resizes an image by walking the destination in storage order and working out a source position
 * for each element on each axis. StretchImage checks the arguments, builds one ResizeAxis per
 * dimension and picks the filter. Nearest copies elements directly, while Resample chooses the
 * growing or the shrinking position rule for Sample and, for cubic shrinking, blurs the source
 * into a temporary first.
 */
#include "transcode/StretchImage.h"

#include "transcode/Convolution.h"
#include "transcode/ResizeAxis.h"
#include "transcode/Sampling.h"

#include <cstdint>
#include <vector>

namespace moxtexture
{
namespace
{

// The binomial 1-2-1 weights along each axis, multiplied out.
const double kBlurKernel2D[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
// The sum of the nine weights, (1 + 2 + 1) squared, so that a flat area keeps its value; the 3D
// divisor is the cube, 64.
const float kBlurDivisor2D = 16.0f;
const double kBlurKernel3D[27] = {1, 2, 1, 2, 4, 2, 1, 2, 1, //
                                  2, 4, 2, 4, 8, 4, 2, 4, 2, //
                                  1, 2, 1, 2, 4, 2, 1, 2, 1};
const float kBlurDivisor3D = 64.0f;

template <typename T, unsigned int N>
void Nearest(const Pixel<T, N>* source, Pixel<T, N>* out, const ResizeAxis axes[3])
{
    const uint32_t oldWidth = axes[0].from, oldHeight = axes[1].from;
    for (uint32_t z = 0; z < axes[2].to; ++z)
    {
        const uint32_t sz = axes[2].nearestIndex(z);
        for (uint32_t y = 0; y < axes[1].to; ++y)
        {
            // Start of the source row: in a source 4 wide and 3 high, row 2 of slice 1 starts at
            // (1 x 3 + 2) x 4 = 20.
            const Pixel<T, N>* row = source + (uint64_t(sz) * oldHeight + axes[1].nearestIndex(y)) * oldWidth;
            for (uint32_t x = 0; x < axes[0].to; ++x)
                *out++ = row[axes[0].nearestIndex(x)];
        }
    }
}

/// One sample per destination element; position(axis, k) gives the source
/// position of index k, worked out once per slice, once per row and per element.
template <bool Cubic, typename T, unsigned int N, typename Position>
void Sample(const Pixel<T, N>* image, Pixel<T, N>* out, const ResizeAxis axes[3], const Position& position)
{
    const uint32_t w = axes[0].from, h = axes[1].from, d = axes[2].from;
    for (uint32_t z = 0; z < axes[2].to; ++z)
    {
        const float pz = position(axes[2], z);
        for (uint32_t y = 0; y < axes[1].to; ++y)
        {
            const float py = position(axes[1], y);
            for (uint32_t x = 0; x < axes[0].to; ++x, ++out)
            {
                const float px = position(axes[0], x);
                if (Cubic)
                    SampleCubic(image, out, w, h, d, px, py, pz);
                else
                    SampleLinear(image, out, w, h, d, px, py, pz);
            }
        }
    }
}

template <bool Cubic, typename T, unsigned int N>
void Resample(const Pixel<T, N>* source, Pixel<T, N>* out, const ResizeAxis axes[3])
{
    // One growing axis switches all three to growPosition, even those that shrink: 4 x 4 to 8 x 2
    // takes this path and is not blurred in cubic mode.
    bool grows = false;
    for (int a = 0; a < 3; ++a)
        grows = grows || axes[a].grows();
    if (grows)
        return Sample<Cubic>(source, out, axes,
                             [](const ResizeAxis& axis, uint32_t k) { return axis.growPosition(k); });

    const auto shrink = [](const ResizeAxis& axis, uint32_t k) { return axis.shrinkPosition(k); };
    if (!Cubic)
        return Sample<false>(source, out, axes, shrink);

    // Cubic shrinking samples a blurred copy, so the spline's overshoot does not
    // turn fine detail into ringing.
    const uint32_t w = axes[0].from, h = axes[1].from, d = axes[2].from;
    // A separate buffer is needed because the source is const and each blurred element depends on
    // unblurred neighbours. It has to live until Sample has returned.
    std::vector<Pixel<T, N>> blurred(size_t(w) * h * d, Pixel<T, N>{});
    // A single slice has no neighbours in z, so the flat kernel with a depth of 1 is used.
    if (d == 1)
        ConvolutionKernel(source, blurred.data(), w, h, 1, kBlurKernel2D, kBlurDivisor2D, 1, 3, 3);
    else
        ConvolutionKernel(source, blurred.data(), w, h, d, kBlurKernel3D, kBlurDivisor3D, 3, 3, 3);
    Sample<true>(blurred.data(), out, axes, shrink);
}

} // namespace

template <typename T, unsigned int N>
bool StretchImage(const Pixel<T, N>* source, Pixel<T, N>* destination, uint32_t oldWidth, uint32_t oldHeight,
                  uint32_t oldDepth, uint32_t newWidth, uint32_t newHeight, uint32_t newDepth,
                  LumakitResizeMode mode)
{
    if (!source || !destination || (mode != LRM_Nearest && mode != LRM_Linear && mode != LRM_Cubic))
        return false;
    const uint64_t oldCount = uint64_t(oldWidth) * oldHeight * oldDepth;
    const uint64_t newCount = uint64_t(newWidth) * newHeight * newDepth;
    if (oldCount > UINT32_MAX || newCount > UINT32_MAX)
        return false;
    // Tested before the empty source, so resizing nothing to nothing succeeds.
    if (newCount == 0)
        return true;
    if (oldCount == 0)
        return false; // nothing to take the destination's elements from
    const ResizeAxis axes[3] = {ResizeAxis(oldWidth, newWidth), ResizeAxis(oldHeight, newHeight),
                                ResizeAxis(oldDepth, newDepth)};
    switch (mode)
    {
    case LRM_Nearest:
        Nearest(source, destination, axes);
        break;
    case LRM_Linear:
        Resample<false>(source, destination, axes);
        break;
    // Can only be LRM_Cubic, since other modes were refused at the top; a new mode needs its own
    // case here as well as a place in that check.
    default:
        Resample<true>(source, destination, axes);
        break;
    }
    return true;
}

// The empty prefix turns each macro line into an explicit instantiation definition, matching the
// extern declarations in the header. A type missing from the macro's list would fail to link.
MOX_STRETCH_IMAGE_ALL_MEMBERS()

} // namespace moxtexture
