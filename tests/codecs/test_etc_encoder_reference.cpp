// The ETC colour-block encoder writes the bytes it wrote before its half-block
// fit was vectorised: block for block against the kept reference, on the test
// photographs and on generated blocks that clamp often, at every effort, ETC1
// and ETC2, opaque and punch-through.
#include "support/ETCReferenceEncoder.h"
#include "support/TestPhotos.h"

#include "codecs/ETCBlockEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using moxtexture::etc::ColourBlockOptions;

namespace
{

struct Setting
{
    int effort;
    bool etc2, punchThrough;
};

const Setting kSettings[] = {
    {0, false, false},  {40, false, false}, {100, false, false}, {0, true, false},   {40, true, false},
    {100, true, false}, {0, true, true},    {40, true, true},    {100, true, true},
};

std::string Describe(const Setting& s)
{
    return "effort " + std::to_string(s.effort) + (s.etc2 ? " ETC2" : " ETC1") + (s.punchThrough ? " A1" : "");
}

// Compares one block under every setting; returns false at the first difference.
bool SameBlocks(const int texels[16][4], uint16_t transparent, const std::string& where)
{
    for (const Setting& s : kSettings)
    {
        ColourBlockOptions options;
        options.effort = s.effort;
        options.etc2 = s.etc2;
        options.punchThrough = s.punchThrough;
        const uint64_t expected = codectest::ReferenceEncodeColourBlock(texels, transparent, options);
        const uint64_t got = moxtexture::etc::EncodeColourBlock(texels, transparent, options);
        EXPECT_EQ(got, expected) << where << ", " << Describe(s);
        if (got != expected)
            return false;
    }
    return true;
}

} // namespace

// 64 x 64 pixels of every photograph; the alpha of the logo, and elsewhere a
// diagonal stripe, marks texels transparent for punch-through.
TEST(EtcEncoderReference, PhotographBlocksKeepTheirBytes)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    for (const codectest::TestImage& photo : photos)
    {
        const unsigned size = 64;
        ASSERT_GE(photo.width, size);
        ASSERT_GE(photo.height, size);
        const unsigned x0 = (photo.width - size) / 2, y0 = (photo.height - size) / 2;
        for (unsigned by = 0; by < size; by += 4)
            for (unsigned bx = 0; bx < size; bx += 4)
            {
                int texels[16][4];
                uint16_t transparent = 0;
                for (int p = 0; p < 16; ++p)
                {
                    const unsigned x = x0 + bx + unsigned(p & 3), y = y0 + by + unsigned(p >> 2);
                    const uint8_t* px = &photo.rgba[(size_t(y) * photo.width + x) * 4];
                    for (int c = 0; c < 4; ++c)
                        texels[p][c] = px[c];
                    const bool clear = px[3] < 128 || ((x + y) % 11 == 0 && (bx / 4) % 3 == 0);
                    transparent = uint16_t(transparent | (clear ? 1u : 0u) << p);
                }
                ASSERT_TRUE(SameBlocks(texels, transparent,
                                       photo.name + " block " + std::to_string(bx) + "," + std::to_string(by)));
            }
    }
}

// Blocks near black and white, where most paints clamp, flat ones, noise, and
// some with every texel transparent.
TEST(EtcEncoderReference, GeneratedBlocksKeepTheirBytes)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 1500; ++round)
    {
        int texels[16][4];
        int centre[3];
        for (int& c : centre)
        {
            const int pick = int(rng() % 6);
            c = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? int(rng() % 24) : pick == 3 ? 231 + int(rng() % 25)
                                                                                            : int(rng() % 256);
        }
        const int spread = int(rng() % 5) == 0 ? 0 : 1 << (rng() % 8);
        for (auto& t : texels)
        {
            for (int c = 0; c < 3; ++c)
                t[c] = std::min(255, std::max(0, centre[c] + (spread ? int(rng() % (2 * spread + 1)) - spread : 0)));
            t[3] = 255;
        }
        const int mask = int(rng() % 4);
        const uint16_t transparent = mask == 0 ? 0 : mask == 1 ? 0xFFFF : uint16_t(rng());
        ASSERT_TRUE(SameBlocks(texels, transparent, "round " + std::to_string(round)));
    }
}
