#pragma once

#include "support/TestImage.h"

#include <string>
#include <vector>

namespace codectest
{

/// The test photographs: astronaut, chelsea, coffee, rocket, hubble_deep_field
/// (RGB, alpha 255) and logo (RGBA), from Debian's python3-skimage data folder.
/// The installed folder is used when it has them; otherwise
/// scripts/fetch-test-photos.sh unpacks them into the build's cache folder.
/// Returns an empty list and sets *error when they cannot be had or read.
std::vector<TestImage> loadTestPhotos(std::string* error);

/// The astronaut photograph at 512 x 512 or more, loaded once per process for
/// the benchmarks; null (with the reason on standard error) when it cannot be had.
const TestImage* astronautPhoto();

/// Reads one PNG or JPEG file into RGBA. Returns false and sets *error on failure.
bool readImageFile(const std::string& path, TestImage& image, std::string* error);

} // namespace codectest
