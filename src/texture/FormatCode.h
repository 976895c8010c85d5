#pragma once

#include <cstddef>
#include <cstdint>

// Helpers for writing the graphics-API format tables compactly.

namespace moxtexture
{
namespace formatcode
{

/// The 64-bit pixel type of a letter format, e.g. letters("rgba", 8, 8, 8, 8).
template <size_t N>
constexpr uint64_t letters(const char (&l)[N], uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0)
{
    const uint8_t bits[4] = {b0, b1, b2, b3};
    uint64_t v = 0;
    for (size_t i = 0; i < 4 && i + 1 < N; ++i)
        v |= uint64_t(static_cast<uint8_t>(l[i])) << (8 * i) | uint64_t(bits[i]) << (32 + 8 * i);
    return v;
}

/// The little-endian value of a four-character code.
constexpr uint32_t fourcc(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

/// Channel-type wildcard in forward-map rows.
constexpr uint32_t kAnyType = 0xFFFFFFFFu;

} // namespace formatcode
} // namespace moxtexture
