#pragma once

#include <cstddef>
#include <cstdint>

namespace codectest
{

/// One channel of an interleaved image: every stride-th byte from data + channel.
struct ChannelView
{
    const uint8_t* data;
    unsigned stride;
    unsigned channel;
};

/// Peak signal-to-noise ratio in dB of one channel of two images of the given
/// pixel count; infinity when they are equal.
double psnr(ChannelView a, ChannelView b, size_t pixels);

/// PSNR over red, green and blue together of two RGBA images (4 bytes a pixel).
double psnrRGB(const uint8_t* a, const uint8_t* b, size_t pixels);

/// Largest absolute difference of one channel of two images.
int maxDifference(ChannelView a, ChannelView b, size_t pixels);

/// Megapixels per second for a pixel count handled in the given seconds.
double megapixelsPerSecond(double pixels, double seconds);

} // namespace codectest
