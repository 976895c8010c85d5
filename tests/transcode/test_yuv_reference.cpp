// The 8-bit YUV writers against a pixel-by-pixel reference that works out each
// sample the way the writers always have (unit values from the 8-bit table or
// through the colour-space conversion, the matrix's float sums, the float to
// integer rounding of VariableType), on thousands of random pixels, for the
// packed, three-plane and two-plane layouts, every matrix and with and
// without a colour-space conversion.
#include "support/TextureFixture.h"

#include "transcode/CPixelEncoder.h"
#include "transcode/ColourSpace.h"
#include "transcode/VariableType.h"

#include <gtest/gtest.h>

#include <random>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

struct Matrix
{
    float kr, kg, kb, bToU, rToV;
};

Matrix matrixOf(LumakitColourSpace space)
{
    switch (space)
    {
    case LCS_BT709:
        return {0.2126f, 0.7152f, 0.0722f, 0.53890926f, 0.63500124f};
    case LCS_BT2020:
        return {0.2627f, 0.678f, 0.0593f, 0.53151911f, 0.67815f};
    default:
        return {0.299f, 0.587f, 0.114f, 0.56433403f, 0.71326679f};
    }
}

float unit01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

uint8_t toByte(float v)
{
    return static_cast<uint8_t>(VariableType::Float(v).toUint(8));
}

struct Sample
{
    uint8_t y, u, v;
};

/// Luma and chroma of every pixel of an 8-bit RGBA source, as the writers work them out.
std::vector<Sample> referenceSamples(const std::vector<uint8_t>& rgba, LumakitColourSpace from,
                                     LumakitColourSpace to)
{
    const Matrix m = matrixOf(to);
    const ColourSpaceFromTo conversion = GetColourSpaceFromTo(from, to);
    std::vector<Sample> out(rgba.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
    {
        float rgb[3];
        for (int c = 0; c < 3; ++c)
        {
            const float unit = static_cast<float>(rgba[4 * i + c]) / 255.0f;
            rgb[c] = conversion != 0 ? ConvertToColourSpace<float>(conversion, unit) : unit;
        }
        float y = m.kr * rgb[0] + m.kg * rgb[1] + m.kb * rgb[2];
        y = y < 1.0f ? y : 1.0f;
        out[i] = {toByte(y), toByte(unit01((rgb[2] - y) * m.bToU + 0.5f)),
                  toByte(unit01((rgb[0] - y) * m.rToV + 0.5f))};
    }
    return out;
}

struct Layout
{
    uint32_t format;
    bool packed;       // 4:2:2 pairs in one record
    bool uyvy;         // packed: U, Y0, V, Y1 instead of Y0, U, Y1, V
    uint32_t subX, subY;
    uint32_t planes;   // planar: 2 (chroma words) or 3
    bool vFirst;       // V before U (plane or word)
};

std::vector<uint8_t> referenceBytes(const Layout& l, const std::vector<Sample>& s, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> out;
    if (l.packed)
    {
        for (size_t p = 0; p + 1 < s.size(); p += 2)
        {
            if (l.uyvy)
                out.insert(out.end(), {s[p].u, s[p].y, s[p + 1].v, s[p + 1].y});
            else
                out.insert(out.end(), {s[p].y, s[p].u, s[p + 1].y, s[p + 1].v});
        }
        return out;
    }
    for (const Sample& x : s)
        out.push_back(x.y);
    const uint32_t cw = (w + l.subX - 1) / l.subX, ch = (h + l.subY - 1) / l.subY;
    std::vector<uint8_t> u, v;
    for (uint32_t cy = 0; cy < ch; ++cy)
        for (uint32_t cx = 0; cx < cw; ++cx)
        {
            const Sample& x = s[size_t(cy * l.subY) * w + cx * l.subX];
            u.push_back(x.u);
            v.push_back(x.v);
        }
    if (l.planes == 3)
    {
        const auto& first = l.vFirst ? v : u;
        const auto& second = l.vFirst ? u : v;
        out.insert(out.end(), first.begin(), first.end());
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }
    for (size_t i = 0; i < u.size(); ++i)
        out.insert(out.end(), {l.vFirst ? v[i] : u[i], l.vFirst ? u[i] : v[i]});
    return out;
}

} // namespace

TEST(YUVReference, EightBitWritersGiveTheReferenceBytesOnRandomPixels)
{
    const Layout layouts[] = {
        {LPF_YUY2, true, false, 2, 1, 0, false},
        {LPF_UYVY, true, true, 2, 1, 0, false},
        {LPF_YUV_3P_420_8bit, false, false, 2, 2, 3, false},
        {LPF_YVU_3P_420_8bit, false, false, 2, 2, 3, true},
        {LPF_YUV_3P_422_8bit, false, false, 2, 1, 3, false},
        {LPF_YUV_3P_444_8bit, false, false, 1, 1, 3, false},
        {LPF_YUV_2P_420_8bit, false, false, 2, 2, 2, false},
        {LPF_YVU_2P_420_8bit, false, false, 2, 2, 2, true},
        {LPF_YUV_2P_422_8bit, false, false, 2, 1, 2, false},
        {LPF_YUV_2P_444_8bit, false, false, 1, 1, 2, false},
    };
    struct Spaces
    {
        LumakitColourSpace from, to;
    };
    // The same space (no conversion) with each matrix, and conversions into each matrix's space.
    const Spaces spaces[] = {{LCS_lRGB, LCS_lRGB},   {LCS_BT709, LCS_BT709}, {LCS_BT2020, LCS_BT2020},
                             {LCS_sRGB, LCS_BT709},  {LCS_lRGB, LCS_BT2020}, {LCS_BT709, LCS_sRGB}};
    struct Size
    {
        uint32_t w, h;
    };
    // Packed layouts take even widths; planar ones odd columns and rows too.
    const Size sizes[] = {{64, 48}, {38, 27}, {37, 29}, {2, 1}, {1, 1}};
    std::mt19937 rng(69);
    for (const Layout& l : layouts)
        for (const Spaces& sp : spaces)
            for (const Size& sz : sizes)
            {
                if (l.packed && sz.w % 2 != 0)
                    continue;
                SCOPED_TRACE(testing::Message() << "format " << l.format << " from " << sp.from << " to "
                                                << sp.to << " size " << sz.w << "x" << sz.h);
                std::vector<uint8_t> rgba(size_t(sz.w) * sz.h * 4);
                for (auto& b : rgba)
                    b = static_cast<uint8_t>(rng());
                CMOXTexture texture = rgba8Texture(sz.w, sz.h, rgba, sp.from);
                ASSERT_EQ(CPixelEncoder::TranscodeTexture(
                              &texture, request(PixelType(uint64_t(l.format)), LVT_UnsignedByteNorm, sp.to)),
                          0u);
                const auto expected = referenceBytes(l, referenceSamples(rgba, sp.from, sp.to), sz.w, sz.h);
                const auto actual = bytesOf(texture);
                // The level's size may hold more than the planes take; the rest is not compared.
                ASSERT_GE(actual.size(), expected.size());
                size_t wrong = 0, first = 0;
                for (size_t i = 0; i < expected.size(); ++i)
                    if (actual[i] != expected[i] && wrong++ == 0)
                        first = i;
                EXPECT_EQ(wrong, 0u) << "first at byte " << first;
            }
}
