#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codectest
{

/// An 8-bit RGBA image (red first, rows packed, top row first) with a name for
/// messages and tables.
struct TestImage
{
    std::string name;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;

    size_t pixels() const { return size_t(width) * height; }
};

} // namespace codectest
