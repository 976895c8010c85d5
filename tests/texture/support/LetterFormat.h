#pragma once

#include "texture/PixelType.h"

#include <cstdint>

namespace moxtest
{

/// The pixel type of a letter format, e.g. letters("rgba", 8, 8, 8, 8), put
/// together bit by bit here rather than by the library's own table helpers.
inline moxtexture::PixelType letters(const char* l, uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0,
                                     uint8_t b3 = 0)
{
    const uint8_t bits[4] = {b0, b1, b2, b3};
    uint64_t v = 0;
    for (int i = 0; i < 4 && l[i]; ++i)
        v |= uint64_t(uint8_t(l[i])) << (8 * i) | uint64_t(bits[i]) << (32 + 8 * i);
    return moxtexture::PixelType(v);
}

} // namespace moxtest
