#pragma once

#include "support/TestImage.h"

#include <cstdint>
#include <vector>

namespace codectest
{

/// Smooth colour ramps: red across, green down, blue along the diagonal.
TestImage gradient(unsigned width, unsigned height);
/// Blocks of saturated colours with sharp borders that do not follow the 4 x 4
/// block grid, plus a one-pixel black and white checker band.
TestImage hardEdges(unsigned width, unsigned height);
/// A grey-blue ramp whose alpha runs from 0 at the left to 255 at the right.
TestImage alphaRamp(unsigned width, unsigned height);
/// Independent random bytes on every channel, alpha included.
TestImage noise(unsigned width, unsigned height, uint32_t seed);
/// One colour everywhere.
TestImage oneColour(unsigned width, unsigned height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

/// Every kind above at 64 x 64 and at the odd sizes 1 x 1, 5 x 3 and 13 x 7.
std::vector<TestImage> generatedImages();

} // namespace codectest
