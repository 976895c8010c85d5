#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace ruvevtest
{

/// Writes block number index (modulation word, then colour word, little-endian).
inline void putBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour)
{
    uint8_t* p = data.data() + index * 8;
    for (int i = 0; i < 4; ++i)
    {
        p[i] = uint8_t(modulation >> (8 * i));
        p[4 + i] = uint8_t(colour >> (8 * i));
    }
}

/// A surface of count identical blocks.
inline std::vector<uint8_t> uniformSurface(size_t count, uint32_t modulation, uint32_t colour)
{
    std::vector<uint8_t> data(count * 8);
    for (size_t i = 0; i < count; ++i)
        putBlock(data, i, modulation, colour);
    return data;
}

/// RGBA of pixel (x, y) of a decoded surface with row stride width x 4.
struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline Rgba pixelAt(const std::vector<uint8_t>& image, unsigned width, unsigned x, unsigned y)
{
    const uint8_t* p = image.data() + (size_t(y) * width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Colour words used by the fixtures.
// First generation: colour A opaque black, colour B opaque white.
constexpr uint32_t kGen1BlackWhite = 0x8000u | 0x7FFF0000u | 0x80000000u;
// Second generation: both opaque (bit 31), A black, B white, no hard transition.
constexpr uint32_t kGen2BlackWhite = 0x80000000u | 0x7FFF0000u;

} // namespace ruvevtest
