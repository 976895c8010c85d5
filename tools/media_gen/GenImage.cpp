/*
 * Makes new images out of 8-bit ones and measures how far two of them differ. The source is taken
 * by const reference and stays as it was. MipChain calls Downsample on its own last level, so
 * rounding carries from level to level; the other functions stand alone.
 */
#include "media_gen/GenImage.h"

#include <algorithm>
#include <cmath>

SGenImage::SGenImage(unsigned w, unsigned h, unsigned c)
    : width(w), height(h), channels(c), pixels(size_t(w) * h * c, 0)
{
}

SGenImage Downsample(const SGenImage& image)
{
    const unsigned w = image.width > 1 ? image.width / 2 : 1;
    const unsigned h = image.height > 1 ? image.height / 2 : 1;
    // Source pixels per output pixel: 2 for an even side, 1 for a side of 1, 3 for a side of 3. A
    // side of 5 also gives 2, and its last column or row is left out.
    const unsigned fx = image.width / w;
    const unsigned fy = image.height / h;
    SGenImage out(w, h, image.channels);
    for (unsigned y = 0; y < h; ++y)
    {
        for (unsigned x = 0; x < w; ++x)
        {
            for (unsigned c = 0; c < image.channels; ++c)
            {
                unsigned sum = 0;
                for (unsigned dy = 0; dy < fy; ++dy)
                    for (unsigned dx = 0; dx < fx; ++dx)
                        sum += image.At(x * fx + dx, y * fy + dy)[c];
                // Adding half the divisor rounds to nearest: samples 1, 2, 2, 2 sum to 7, and (7 +
                // 2) / 4 gives 2 where plain division gives 1.
                out.At(x, y)[c] = uint8_t((sum + fx * fy / 2) / (fx * fy));
            }
        }
    }
    return out;
}

std::vector<SGenImage> MipChain(const SGenImage& image, unsigned levels)
{
    // The source is the first level and is returned even when levels is 0.
    std::vector<SGenImage> chain{image};
    while (chain.size() < levels && (chain.back().width > 1 || chain.back().height > 1))
        chain.push_back(Downsample(chain.back()));
    return chain;
}

SGenImage FlipRows(const SGenImage& image)
{
    SGenImage out(image.width, image.height, image.channels);
    const size_t row = size_t(image.width) * image.channels;
    for (unsigned y = 0; y < image.height; ++y)
        std::copy(image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row,
                  out.pixels.begin() + (image.height - 1 - y) * row);
    return out;
}

SGenImage Tile(const SGenImage& image, unsigned width, unsigned height)
{
    SGenImage out(width, height, image.channels);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < image.channels; ++c)
                out.At(x, y)[c] = image.At(x % image.width, y % image.height)[c];
    return out;
}

double PSNR(const SGenImage& a, const SGenImage& b, unsigned channels)
{
    if (a.width != b.width || a.height != b.height || channels == 0)
        return 0.0;
    double sum = 0.0;
    size_t count = 0;
    for (unsigned y = 0; y < a.height; ++y)
    {
        for (unsigned x = 0; x < a.width; ++x)
        {
            for (unsigned c = 0; c < channels; ++c)
            {
                const double d = double(a.At(x, y)[c]) - double(b.At(x, y)[c]);
                sum += d * d;
                ++count;
            }
        }
    }
    // Equal samples would divide by zero, so 99.0 stands for no difference. A difference of 1 in
    // every sample gives about 48.1 dB.
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}
