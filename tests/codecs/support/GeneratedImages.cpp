/*
 * Builds deterministic RGBA test images, four bytes a pixel. Each generator passes a per-pixel
 * function to fill, which gets a named image from blank and visits its pixels row by row.
 * generatedImages runs the generators over a fixed list of sizes, so each run yields the same
 * images in the same order.
 */
#include "support/GeneratedImages.h"

#include <random>
#include <string>

namespace codectest
{
namespace
{

// Every byte starts at 255, so generators that write only red, green and blue leave the image
// opaque.
TestImage blank(const char* kind, unsigned width, unsigned height)
{
    TestImage image;
    image.name = std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height);
    image.width = width;
    image.height = height;
    image.rgba.assign(size_t(width) * height * 4, 255);
    return image;
}

template <typename F> TestImage fill(const char* kind, unsigned width, unsigned height, F&& pixel)
{
    TestImage image = blank(kind, width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixel(x, y, &image.rgba[(size_t(y) * width + x) * 4]);
    return image;
}

// Maps 0 .. n - 1 onto 0 .. 255, rounding down: n = 5 gives 0, 63, 127, 191, 255. A single step
// gets 128, which also avoids dividing by zero.
uint8_t ramp(unsigned i, unsigned n)
{
    return n > 1 ? uint8_t(i * 255 / (n - 1)) : 128;
}

} // namespace

TestImage gradient(unsigned width, unsigned height)
{
    return fill("gradient", width, height,
                [&](unsigned x, unsigned y, uint8_t* p)
                {
                    p[0] = ramp(x, width);
                    p[1] = ramp(y, height);
                    // x + y peaks at width + height - 2, hence the count one higher: at 5 x 3 the
                    // last corner is step 6 of 7 and gets 255.
                    p[2] = ramp(x + y, width + height - 1);
                });
}

TestImage hardEdges(unsigned width, unsigned height)
{
    static const uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                          {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    return fill("edges", width, height,
                [&](unsigned x, unsigned y, uint8_t* p)
                {
                    // Rows 5, 16, 27 and so on are the checker; an image of five rows or fewer has
                    // none.
                    if (y % 11 == 5)
                    {
                        p[0] = p[1] = p[2] = (x % 2) ? 255 : 0;
                        return;
                    }
                    // Cells are 3 wide and 5 high: pixel (4, 6) gives 1 + 1 = 2, which is blue.
                    const uint8_t* c = colours[(x / 3 + y / 5) % 6];
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                });
}

TestImage alphaRamp(unsigned width, unsigned height)
{
    return fill("alpha", width, height,
                [&](unsigned x, unsigned y, uint8_t* p)
                {
                    p[0] = 60;
                    p[1] = uint8_t(100 + ramp(y, height) / 4);
                    p[2] = 200;
                    p[3] = ramp(x, width);
                });
}

TestImage noise(unsigned width, unsigned height, uint32_t seed)
{
    // The standard fixes the output of mt19937, so a seed gives the same bytes everywhere,
    // provided pixels and channels keep their visiting order.
    std::mt19937 rng(seed);
    return fill("noise", width, height,
                [&](unsigned, unsigned, uint8_t* p)
                {
                    for (int c = 0; c < 4; ++c)
                        p[c] = uint8_t(rng());
                });
}

TestImage oneColour(unsigned width, unsigned height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return fill("one colour", width, height,
                [&](unsigned, unsigned, uint8_t* p)
                {
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                    p[3] = a;
                });
}

std::vector<TestImage> generatedImages()
{
    std::vector<TestImage> images;
    const unsigned sizes[][2] = {{64, 64}, {1, 1}, {5, 3}, {13, 7}};
    uint32_t seed = 1;
    for (const auto& s : sizes)
    {
        images.push_back(gradient(s[0], s[1]));
        images.push_back(hardEdges(s[0], s[1]));
        images.push_back(alphaRamp(s[0], s[1]));
        // Each size gets its own seed, 1 to 4 in list order, so reordering the sizes changes the
        // noise.
        images.push_back(noise(s[0], s[1], seed++));
        images.push_back(oneColour(s[0], s[1], 200, 100, 50, 255));
    }
    return images;
}

} // namespace codectest
