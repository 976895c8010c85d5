// ETC1, ETC2 and EAC decoding cross-checked against Mesa's decoders: random blocks
// (random bytes reach every mode, the differential overflows that select T, H and
// planar included) decode to the same texels as GL.
#include "support/EtcGLReference.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

std::vector<uint8_t> RandomBlocks(size_t bytes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data)
        b = uint8_t(rng());
    return data;
}

} // namespace

// 3 surfaces of 128 x 32 texels (256 blocks each) and one of odd size per format.
using EtcGLReference = codectest::EtcGLTest;

TEST_F(EtcGLReference, RandomBlocksDecodeAsMesaDoes)
{
    const unsigned sizes[][2] = {{128, 32}, {128, 32}, {128, 32}, {13, 7}};
    for (const codectest::EtcGLFormat& f : codectest::kEtcGLFormats)
    {
        unsigned seed = 1;
        int differences = 0;
        size_t compared = 0;
        for (const auto& size : sizes)
        {
            const unsigned w = size[0], h = size[1];
            const auto blocks =
                RandomBlocks(size_t((w + 3) / 4) * ((h + 3) / 4) * codectest::EtcBlockBytes(f.format), seed);
            differences += CountDifferences(
                f, blocks, w, h,
                std::to_string(w) + "x" + std::to_string(h) + " seed " + std::to_string(seed), compared);
            ++seed;
        }
        EXPECT_EQ(differences, 0) << f.name << ": " << differences << " differences in " << compared
                                  << " values";
    }
}
