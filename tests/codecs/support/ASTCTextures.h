#pragma once

#include "texture/CMOXTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace codectest
{

/// The half float nearest below v, for the non-negative finite values the tests use.
inline uint16_t toHalf(float v)
{
    if (v < 6.1035156e-05f)
        return uint16_t(v / 5.9604645e-08f);
    int exponent = 0;
    const float mantissa = std::frexp(v, &exponent); // v = mantissa x 2^exponent, mantissa in [0.5, 1)
    const int e = exponent + 14;
    if (e >= 31)
        return 0x7BFF;
    return uint16_t(e << 10 | (unsigned(mantissa * 2048.0f) & 0x3FF));
}

inline float fromHalf(uint16_t h)
{
    const int e = h >> 10 & 0x1F, m = h & 0x3FF;
    const float v = e == 0 ? m * 5.9604645e-08f : std::ldexp(1.0f + m / 1024.0f, e - 15);
    return (h & 0x8000) ? -v : v;
}

/// An uncompressed RGBA texture of 8-bit channels, or of half floats when hdr
/// (channel type 12, values up to about 4), filled with smooth ramps, a wave and
/// some noise that differ in every level, member, face and slice.
inline moxtexture::CMOXTexture rgbaTexture(unsigned w, unsigned h, unsigned d, unsigned mips,
                                           unsigned members, unsigned faces,
                                           LumakitColourSpace colourSpace, bool hdr,
                                           uint32_t seed)
{
    using namespace moxtexture;
    const PixelType format =
        hdr ? PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16) : PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8);
    CMOXTextureHeader header(format, h, w, d, mips, members, faces, colourSpace,
                             hdr ? LVT_SignedFloat : LVT_UnsignedByteNorm);
    CMOXTexture texture(header);
    std::mt19937 rng(seed);
    unsigned surface = 0;
    for (unsigned m = 0; m < mips; ++m)
        for (unsigned s = 0; s < members; ++s)
            for (unsigned f = 0; f < faces; ++f, ++surface)
            {
                uint8_t* p = texture.getDataPtr(m, s, f);
                const unsigned lw = texture.getWidth(m), lh = texture.getHeight(m), ld = texture.getDepth(m);
                for (unsigned z = 0; z < ld; ++z)
                    for (unsigned y = 0; y < lh; ++y)
                        for (unsigned x = 0; x < lw; ++x)
                        {
                            const float c[4] = {
                                float(x) / float(lw),
                                0.5f + 0.45f * std::sin(0.35f * float(y) + 0.7f * float(z) + float(surface)),
                                float((x + y + z) % 7) / 7.0f * 0.6f + float(rng() % 64) / 255.0f,
                                1.0f - 0.5f * float(y) / float(lh)};
                            for (int k = 0; k < 4; ++k)
                            {
                                if (hdr)
                                {
                                    const uint16_t v = toHalf(c[k] * (k == 3 ? 1.0f : 4.0f));
                                    std::memcpy(p, &v, 2);
                                    p += 2;
                                }
                                else
                                {
                                    *p++ = uint8_t(std::lround(std::min(1.0f, c[k]) * 255.0f));
                                }
                            }
                        }
            }
    return texture;
}

/// A texture of source's dimensions and counts in another pixel format, with
/// source's colour space and channel type and zeroed data.
inline moxtexture::CMOXTexture sameShape(const moxtexture::CMOXTexture& source, moxtexture::PixelType format)
{
    moxtexture::CMOXTextureHeader header(
        format, source.getHeight(), source.getWidth(), source.getDepth(), source.getNumMIPLevels(),
        source.getNumArrayMembers(), source.getNumFaces(), source.getColourSpace(), source.getChannelType());
    return moxtexture::CMOXTexture(header);
}

/// The decoded form of an ASTC texture: RGBA of 8-bit channels, or half floats
/// for channel type 12.
inline moxtexture::CMOXTexture decodedShape(const moxtexture::CMOXTexture& astc)
{
    using moxtexture::PixelType;
    const bool hdr = astc.getChannelType() == LVT_SignedFloat;
    return sameShape(astc, hdr ? PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16)
                               : PixelType('r', 'g', 'b', 'a', 8, 8, 8, 8));
}

} // namespace codectest
