#pragma once

#include "texture/Pixel.h"
#include "transcode/Sampling.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace moxtexture
{

namespace convolution_detail
{

inline uint32_t clampedIndex(int64_t i, uint32_t size)
{
    return i < 0 ? 0u : (i >= int64_t(size) ? size - 1 : uint32_t(i));
}

/// Adds one kernel slice's nine taps around column x to each channel's sum: rows
/// are the clamped rows above, at and below, weights the slice's nine weights.
template <typename T, unsigned int N, typename W>
inline void addSlice(const Pixel<T, N>* const* rows, const uint32_t cols[3], const W* weights, W* sums)
{
    // Unrolled in full, so each channel's sum stays in a register.
#pragma GCC unroll 3
    for (int dy = 0; dy < 3; ++dy)
#pragma GCC unroll 3
        for (int dx = 0; dx < 3; ++dx)
        {
            const Pixel<T, N>& texel = rows[dy][cols[dx]];
#pragma GCC unroll 4
            for (unsigned int c = 0; c < N; ++c)
                sums[c] += static_cast<W>(texel[c]) * weights[dy * 3 + dx];
        }
}

template <typename T, unsigned int N, typename W>
inline void store(const W* sums, double reciprocal, Pixel<T, N>& out)
{
    Pixel<T, N> result;
#pragma GCC unroll 4
    for (unsigned int c = 0; c < N; ++c)
        result[c] = sampling_detail::toElement<T>(static_cast<double>(sums[c]) * reciprocal);
    out = result;
}

inline void columns(uint32_t x, uint32_t width, uint32_t cols[3])
{
    cols[0] = x == 0 ? 0 : x - 1;
    cols[1] = x;
    cols[2] = x + 1 < width ? x + 1 : width - 1;
}

/// A row of a kernel of depth KD (1 or 3). Rows and weights are copied to locals,
/// so the stores of 8-bit results (which may alias anything) do not make the
/// compiler reload them for every texel.
template <typename T, unsigned int N, typename W, uint32_t KD>
inline void convolveRow(const Pixel<T, N>* const* tableRows, uint32_t width, const W* kernel,
                        double reciprocal, Pixel<T, N>* out)
{
    const Pixel<T, N>* rows[3 * KD];
    W weights[9 * KD];
    for (uint32_t i = 0; i < 3 * KD; ++i)
        rows[i] = tableRows[i];
    for (uint32_t i = 0; i < 9 * KD; ++i)
        weights[i] = kernel[i];
    for (uint32_t x = 0; x < width; ++x)
    {
        uint32_t cols[3];
        columns(x, width, cols);
        W sums[N] = {};
#pragma GCC unroll 3
        for (uint32_t j = 0; j < KD; ++j)
            addSlice(rows + 3 * j, cols, weights + 9 * j, sums);
        store(sums, reciprocal, out[x]);
    }
}

template <typename T, unsigned int N, typename W>
void convolveImage(const Pixel<T, N>* source, Pixel<T, N>* destination, uint32_t width, uint32_t height,
                   uint32_t depth, const W* kernel, uint32_t kd, double reciprocal)
{
    const int64_t half = kd / 2;
    const uint64_t sliceSize = uint64_t(width) * height;
    // Kernels of depth 1 and 3 (the resizer's) find their rows in a table made
    // once per row; deeper kernels work their rows out per texel.
    const Pixel<T, N>* table[9] = {};
    Pixel<T, N>* out = destination;
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < height; ++y, out += width)
        {
            const uint32_t ys[3] = {y == 0 ? 0 : y - 1, y, y + 1 < height ? y + 1 : height - 1};
            const auto rowOf = [&](uint32_t j, int dy)
            {
                const uint32_t zj = clampedIndex(int64_t(z) - half + j, depth);
                return source + zj * sliceSize + uint64_t(ys[dy]) * width;
            };
            if (kd <= 3)
            {
                for (uint32_t j = 0; j < kd; ++j)
                    for (int dy = 0; dy < 3; ++dy)
                        table[j * 3 + dy] = rowOf(j, dy);
                if (kd == 1)
                    convolveRow<T, N, W, 1>(table, width, kernel, reciprocal, out);
                else
                    convolveRow<T, N, W, 3>(table, width, kernel, reciprocal, out);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x)
            {
                uint32_t cols[3];
                columns(x, width, cols);
                W sums[N] = {};
                for (uint32_t j = 0; j < kd; ++j)
                {
                    const Pixel<T, N>* rows[3] = {rowOf(j, 0), rowOf(j, 1), rowOf(j, 2)};
                    addSlice(rows, cols, kernel + 9 * j, sums);
                }
                store(sums, reciprocal, out[x]);
            }
        }
}

} // namespace convolution_detail

/// Convolves a width x height x depth image (x fastest) with a kernel 3 wide, 3
/// high and kernelDepth deep, edge texels repeating, into a destination of the
/// same size. kernel holds 9 weights a slice, row by row, slices front to back,
/// slice j standing for the offset j - kernelDepth / 2; every sum is multiplied
/// by 1 / divisor. Integer results are truncated toward zero (and limited to T's
/// range), float results rounded to the nearest float.
/// kernelWidth and kernelHeight are accepted for callers that state the kernel's
/// extent; it is 3 x 3 whatever they hold.
/// Returns false, writing nothing, for an even kernel depth, a null pointer or
/// an image of 2^32 elements or more; true otherwise (also when the image is
/// empty). Source and destination must not overlap.
template <typename T, unsigned int N>
bool ConvolutionKernel(const Pixel<T, N>* source, Pixel<T, N>* destination, uint32_t width, uint32_t height,
                       uint32_t depth, const double* kernel, float divisor, uint32_t kernelDepth,
                       uint32_t kernelWidth = 3, uint32_t kernelHeight = 3)
{
    static_assert(sampling_detail::IsSampledType<T>::value, "no convolution for this element type");
    (void)kernelWidth;
    (void)kernelHeight;
    if (kernelDepth % 2 == 0 || !source || !destination || !kernel)
        return false;
    if (uint64_t(width) * height * depth > UINT32_MAX)
        return false;
    if (width == 0 || height == 0 || depth == 0)
        return true;
    const double reciprocal = static_cast<double>(1.0f / divisor);

    // Small whole-number weights (the binomial ones) on 8- and 16-bit texels:
    // every partial sum is a whole number far below 2^53, so the sums in double
    // are exact and integer sums give the same results, only sooner.
    constexpr uint32_t kMaxIntegerDepth = 3;
    bool wholeWeights = std::is_integral<T>::value && sizeof(T) <= 2 && kernelDepth <= kMaxIntegerDepth;
    int32_t weights[9 * kMaxIntegerDepth] = {};
    for (uint32_t i = 0; wholeWeights && i < 9 * kernelDepth; ++i)
    {
        wholeWeights = kernel[i] == std::trunc(kernel[i]) && std::fabs(kernel[i]) <= 256.0;
        weights[i] = wholeWeights ? static_cast<int32_t>(kernel[i]) : 0;
    }
    if (wholeWeights)
        convolution_detail::convolveImage(source, destination, width, height, depth, weights, kernelDepth,
                                          reciprocal);
    else
        convolution_detail::convolveImage(source, destination, width, height, depth, kernel, kernelDepth,
                                          reciprocal);
    return true;
}

} // namespace moxtexture
