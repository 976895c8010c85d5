/*
 * Turns 4 x 4 pixels into a BC1-style colour block, and a block's first word back into a palette.
 * The encoder packs pixels to 5:6:5 and counts distinct results: one or two are stored as they
 * are, while three or more are fitted along the block's principal axis, whose extreme projections
 * become the endpoints. Both directions share one rule for BC1: colour 0 above colour 1 means four
 * colours, otherwise three, with index 3 transparent. The encoder therefore settles the endpoint
 * order before it assigns indices.
 */
#include "codecs/DXTColourBlock.h"

#include "codecs/DXTBlockBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace moxtexture
{
namespace
{

struct Vec3
{
    float x, y, z;
};

float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Drops the low bits and does not round, so a red of 7 becomes 0. Channels must already lie in 0
// to 255, as blue is shifted without a mask. For example, (255, 128, 0) gives 0xF800 | 0x0400 =
// 0xFC00.
uint16_t to565(int r, int g, int b)
{
    return uint16_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

uint16_t quantise(const Vec3& c)
{
    // A fitted endpoint lies on a line through the mean and can fall outside the colour cube, so
    // it is clamped before the cast.
    auto channel = [](float v) { return int(std::min(255.0f, std::max(0.0f, v))); };
    return to565(channel(c.x), channel(c.y), channel(c.z));
}

Vec3 times(const float (&m)[3][3], const Vec3& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// When the covariance sends the start vector to zero (the spread lies entirely
// across the grey axis, as with pure red, green and blue together), the axis is
// the diagonal of the block's bounding box along which the pixels spread most.
// Every diagonal has the box's extents as magnitudes; they differ in signs.
Vec3 boundingBoxAxis(const Vec3 (&rgb)[16], const float (&cov)[3][3])
{
    Vec3 lo = rgb[0], hi = rgb[0];
    for (const Vec3& c : rgb)
    {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const Vec3 e{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const Vec3 diagonals[4] = {{e.x, e.y, e.z}, {e.x, e.y, -e.z}, {e.x, -e.y, e.z}, {-e.x, e.y, e.z}};
    Vec3 best = diagonals[0];
    float bestSpread = -1.0f;
    for (const Vec3& d : diagonals)
    {
        // This is the sum of the squared dot products of the offsets with d. The four diagonals
        // have equal length, so the sums compare directly.
        const float spread = dot(d, times(cov, d));
        if (spread > bestSpread)
        {
            bestSpread = spread;
            best = d;
        }
    }
    const float len = std::sqrt(dot(best, best));
    return len > 0.0f ? Vec3{best.x / len, best.y / len, best.z / len} : Vec3{0.0f, 0.0f, 0.0f};
}

// Finds the direction of greatest spread by power iteration: the vector is multiplied by the
// covariance and normalised until it moves less than 0.00001, or for 100 rounds. The sums are not
// divided by 16, because normalising cancels the scale.
Vec3 principalAxis(const Vec3 (&offsets)[16], const Vec3 (&rgb)[16])
{
    float cov[3][3] = {};
    for (const Vec3& d : offsets)
    {
        cov[0][0] += d.x * d.x;
        cov[0][1] += d.x * d.y;
        cov[0][2] += d.x * d.z;
        cov[1][1] += d.y * d.y;
        cov[1][2] += d.y * d.z;
        cov[2][2] += d.z * d.z;
    }
    cov[1][0] = cov[0][1];
    cov[2][0] = cov[0][2];
    cov[2][1] = cov[1][2];

    Vec3 v{1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 100; ++i)
    {
        Vec3 w = times(cov, v);
        const float len = std::sqrt(dot(w, w));
        if (!(len > 0.0f))
            return boundingBoxAxis(rgb, cov);
        w = {w.x / len, w.y / len, w.z / len};
        const Vec3 diff{w.x - v.x, w.y - v.y, w.z - v.z};
        v = w;
        if (std::sqrt(dot(diff, diff)) < 0.00001f)
            break;
    }
    return v;
}

} // namespace

void CompressColourData(const unsigned int* pixels, unsigned int* block, unsigned int stride,
                        bool allowTransparency)
{
    const unsigned char* base = reinterpret_cast<const unsigned char*>(pixels);
    Vec3 rgb[16];
    uint16_t packed[16];
    bool transparent[16];
    bool anyTransparent = false;
    // Holds the first two packed colours only. The count stops at 3, which stands for three or
    // more. Transparent pixels are counted as well.
    uint16_t distinct[2] = {0, 0};
    int distinctCount = 0;
    for (int i = 0; i < 16; ++i)
    {
        const unsigned char* p = base + 4 * (size_t(i / 4) * stride + i % 4);
        rgb[i] = {float(p[0]), float(p[1]), float(p[2])};
        packed[i] = to565(p[0], p[1], p[2]);
        transparent[i] = allowTransparency && p[3] < 128;
        anyTransparent = anyTransparent || transparent[i];
        if (distinctCount < 3)
        {
            bool seen = false;
            for (int k = 0; k < distinctCount; ++k)
                seen = seen || distinct[k] == packed[i];
            if (!seen)
            {
                if (distinctCount < 2)
                    distinct[distinctCount] = packed[i];
                ++distinctCount;
            }
        }
    }
    // Index 3 decodes as transparent only in three-colour order, so a single transparent pixel
    // switches the whole block to it.
    const bool threeColour = anyTransparent;

    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    auto setIndices = [&](auto&& indexOf)
    {
        // Pixel 0 takes the lowest two bits and pixel 15 the highest. Transparency overrides
        // whatever index the colour would get.
        indices = 0;
        for (int i = 0; i < 16; ++i)
            indices |= uint32_t(transparent[i] ? 3 : indexOf(i)) << (2 * i);
    };

    if (distinctCount == 1)
    {
        // The unused endpoint is 0, which keeps the order right for either mode. An opaque black
        // block has two equal endpoints and so reads as three-colour in BC1, but index 0 is still
        // colour 0.
        c0 = threeColour ? 0 : distinct[0];
        c1 = threeColour ? distinct[0] : 0;
        setIndices([&](int) { return threeColour ? 1 : 0; });
    }
    else if (distinctCount == 2)
    {
        const uint16_t lo = std::min(distinct[0], distinct[1]);
        const uint16_t hi = std::max(distinct[0], distinct[1]);
        // The two values differ, so the order is strict, and comparing packed values gives each
        // pixel its own endpoint without a fit.
        c0 = threeColour ? lo : hi;
        c1 = threeColour ? hi : lo;
        setIndices([&](int i) { return packed[i] == c1 ? 1 : 0; });
    }
    else
    {
        Vec3 mean{0.0f, 0.0f, 0.0f};
        for (const Vec3& c : rgb)
            mean = {mean.x + c.x, mean.y + c.y, mean.z + c.z};
        mean = {mean.x * 0.0625f, mean.y * 0.0625f, mean.z * 0.0625f};
        Vec3 offsets[16];
        for (int i = 0; i < 16; ++i)
            offsets[i] = {rgb[i].x - mean.x, rgb[i].y - mean.y, rgb[i].z - mean.z};
        const Vec3 axis = principalAxis(offsets, rgb);

        float tMin = 0.0f, tMax = 0.0f;
        for (const Vec3& d : offsets)
        {
            const float t = dot(d, axis);
            tMin = std::min(tMin, t);
            tMax = std::max(tMax, t);
        }
        const Vec3 endLo{mean.x + tMin * axis.x, mean.y + tMin * axis.y, mean.z + tMin * axis.z};
        const Vec3 endHi{mean.x + tMax * axis.x, mean.y + tMax * axis.y, mean.z + tMax * axis.z};
        const uint16_t qLo = quantise(endLo);
        const uint16_t qHi = quantise(endHi);
        if (qLo == qHi)
        {
            // Equal endpoints read as three-colour order in BC1. That suits both cases: index 0 is
            // the colour and index 3 stays transparent.
            c0 = c1 = qLo;
            setIndices([](int) { return 0; });
        }
        else
        {
            // Colour 0 is the larger value in four-colour order, the smaller in three-colour order.
            const bool loFirst = (qLo > qHi) != threeColour;
            c0 = loFirst ? qLo : qHi;
            c1 = loFirst ? qHi : qLo;
            const Vec3 e0 = loFirst ? endLo : endHi;
            const Vec3 e1 = loFirst ? endHi : endLo;
            const Vec3 dir{e1.x - e0.x, e1.y - e0.y, e1.z - e0.z};
            const float lenSq = dot(dir, dir);
            // Positions along the line from colour 0 to colour 1 are not in index order, since the
            // blends are indices 2 and 3. With t = 0.4, four colours give int(1.7) = 1 and so
            // index 2, the blend nearer colour 0. Clamping t to 1 keeps the lookup inside the
            // table.
            static const int fourMap[4] = {0, 2, 3, 1};
            static const int threeMap[3] = {0, 2, 1};
            setIndices(
                [&](int i)
                {
                    const Vec3 p{rgb[i].x - e0.x, rgb[i].y - e0.y, rgb[i].z - e0.z};
                    float t = lenSq > 0.0f ? dot(p, dir) / lenSq : 0.0f;
                    t = std::min(1.0f, std::max(0.0f, t));
                    return threeColour ? threeMap[int(2.0f * t + 0.5f)] : fourMap[int(3.0f * t + 0.5f)];
                });
        }
    }

    unsigned char* out = reinterpret_cast<unsigned char*>(block);
    dxt::writeLE32(out, uint32_t(c0) | uint32_t(c1) << 16);
    dxt::writeLE32(out + 4, indices);
}

void DecompressColours(unsigned int colourWord, unsigned int* palette, LumakitPixelFormat format)
{
    const unsigned v[2] = {colourWord & 0xFFFFu, colourWord >> 16 & 0xFFFFu};
    int c[2][3];
    for (int k = 0; k < 2; ++k)
    {
        const int r = int(v[k] >> 11 & 0x1F), g = int(v[k] >> 5 & 0x3F), b = int(v[k] & 0x1F);
        // Copying the top bits into the low ones makes the full range reachable: 31 becomes 255
        // and 16 becomes 132.
        c[k][0] = r << 3 | r >> 2;
        c[k][1] = g << 2 | g >> 4;
        c[k][2] = b << 3 | b >> 2;
    }
    const bool bc1 = format == LPF_BC1;
    // BC2 and BC3 store alpha in a separate block, so the top byte is left at zero for them.
    const unsigned alpha = bc1 ? 255u : 0u;
    auto pack = [](int r, int g, int b, unsigned a)
    { return unsigned(r) | unsigned(g) << 8 | unsigned(b) << 16 | a << 24; };
    palette[0] = pack(c[0][0], c[0][1], c[0][2], alpha);
    palette[1] = pack(c[1][0], c[1][1], c[1][2], alpha);
    if (!bc1 || v[0] > v[1])
    {
        int m2[3], m3[3];
        for (int ch = 0; ch < 3; ++ch)
        {
            // The weights 42/64 and 22/64 approximate two thirds and one third, and add up to 64
            // so that equal endpoints blend to themselves. Endpoints 255 and 0 give 167 and 87.
            m2[ch] = (42 * c[0][ch] + 22 * c[1][ch]) >> 6;
            m3[ch] = (22 * c[0][ch] + 42 * c[1][ch]) >> 6;
        }
        palette[2] = pack(m2[0], m2[1], m2[2], alpha);
        palette[3] = pack(m3[0], m3[1], m3[2], alpha);
    }
    else
    {
        palette[2] = pack((c[0][0] + c[1][0]) >> 1, (c[0][1] + c[1][1]) >> 1, (c[0][2] + c[1][2]) >> 1, 255u);
        palette[3] = 0;
    }
}

} // namespace moxtexture
