/*
 * Compares 8-bit images by summing squared differences or tracking the largest one, and turns
 * pixel counts and times into throughput.
 */
#include "support/ImageMetrics.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace codectest
{
namespace
{

// A mean squared error of 1 gives about 48.13 dB. The zero test avoids a division by zero, and
// also makes an empty image count as equal.
double fromSquaredError(double sum, double samples)
{
    if (sum == 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * samples / sum);
}

} // namespace

double psnr(ChannelView a, ChannelView b, size_t pixels)
{
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i)
    {
        const double d = double(a.data[i * a.stride + a.channel]) - double(b.data[i * b.stride + b.channel]);
        sum += d * d;
    }
    return fromSquaredError(sum, double(pixels));
}

double psnrRGB(const uint8_t* a, const uint8_t* b, size_t pixels)
{
    double sum = 0.0;
    for (size_t i = 0; i < pixels; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            const double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
            sum += d * d;
        }
    }
    // Three samples a pixel, matching the channels summed; alpha is left out.
    return fromSquaredError(sum, 3.0 * double(pixels));
}

int maxDifference(ChannelView a, ChannelView b, size_t pixels)
{
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i)
    {
        const int d = std::abs(int(a.data[i * a.stride + a.channel]) - int(b.data[i * b.stride + b.channel]));
        worst = d > worst ? d : worst;
    }
    return worst;
}

double megapixelsPerSecond(double pixels, double seconds)
{
    // A time of zero or less gives 0 instead of a division by zero.
    return seconds > 0.0 ? pixels / seconds / 1e6 : 0.0;
}

} // namespace codectest
