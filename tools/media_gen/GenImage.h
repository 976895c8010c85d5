#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** An 8-bit image, rows of width x channels bytes, first row first. */
struct SGenImage
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 4;
    std::vector<uint8_t> pixels;

    SGenImage() = default;
    SGenImage(unsigned w, unsigned h, unsigned c);
    uint8_t* At(unsigned x, unsigned y) { return &pixels[(size_t(y) * width + x) * channels]; }
    const uint8_t* At(unsigned x, unsigned y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

/** Half the size in each direction (at least 1), each pixel the mean of the pixels it covers. */
SGenImage Downsample(const SGenImage& image);
/** The level chain from the image down to 1 x 1, `levels` images at most. */
std::vector<SGenImage> MipChain(const SGenImage& image, unsigned levels);
/** The rows in the opposite order. */
SGenImage FlipRows(const SGenImage& image);
/** The image repeated to fill width x height. */
SGenImage Tile(const SGenImage& image, unsigned width, unsigned height);
/** Peak signal-to-noise ratio in dB over the first `channels` channels of two equal-sized images. */
double PSNR(const SGenImage& a, const SGenImage& b, unsigned channels);
