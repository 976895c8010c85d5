/*
 * Random first-generation blocks go through two decoders, moxtexture::MOXTDecompressRUVEV and
 * ruvev_decompress, and their RGBA output must match in every byte. One generator with a constant
 * seed runs on through all sizes and rounds, so a failing round can be reproduced only by running
 * the rounds before it. The two report success differently: the first with a positive number, the
 * second with 1.
 */
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// The engine's per-pixel decoder reading first-generation data must agree byte
// for byte with the block-group decoder, on every kind of block.
TEST(RuvevCrossCheck, FirstGenerationDecodersAgreeOnRandomSurfaces)
{
    struct Size
    {
        int twoBpp;
        unsigned width, height;
    };
    // Every size gives a power-of-two block count of at least two each way, so neither decoder has
    // to pad or cut the surface.
    const Size sizes[] = {
        {1, 16, 8}, {1, 32, 8}, {1, 16, 16}, {1, 64, 8}, {1, 16, 32}, {1, 32, 32}, {1, 128, 16},
        {0, 8, 8},  {0, 16, 8}, {0, 8, 16},  {0, 32, 8}, {0, 16, 32}, {0, 64, 64}, {0, 32, 16},
    };
    std::mt19937 rng(20240611);
    int compared = 0;
    for (int round = 0; round < 220; ++round)
    {
        for (const Size& s : sizes)
        {
            const unsigned bw = s.twoBpp ? 8 : 4;
            // An 8-byte block covers bw x 4 pixels: 16 x 8 at 2 bpp is 2 x 2 blocks, 32 bytes.
            std::vector<uint8_t> data(size_t(s.width / bw) * (s.height / 4) * 8);
            for (auto& b : data)
                b = uint8_t(rng());
            // The two buffers start with different fills, so a byte that both decoders leave
            // unwritten still counts as a difference.
            std::vector<uint8_t> blockGroup(size_t(s.width) * s.height * 4, 0x11);
            std::vector<uint8_t> perPixel(blockGroup.size(), 0x22);
            ASSERT_GT(moxtexture::MOXTDecompressRUVEV(data.data(), s.twoBpp ? 1 : 0, int(s.width),
                                                      int(s.height), blockGroup.data()),
                      0);
            ASSERT_EQ(ruvev_decompress(data.data(), perPixel.data(), s.width, s.height, 0, s.twoBpp), 1);
            if (blockGroup != perPixel)
            {
                size_t i = 0;
                // Needs no bound: the buffers have equal size and are already known to differ.
                while (blockGroup[i] == perPixel[i])
                    ++i;
                FAIL() << (s.twoBpp ? "2" : "4") << " bpp " << s.width << " x " << s.height << " round "
                       << round << ": first difference at pixel " << (i / 4) % s.width << ", "
                       << (i / 4) / s.width << " channel " << i % 4 << ": " << int(blockGroup[i]) << " vs "
                       << int(perPixel[i]);
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 220 * 14);
}
