// Large surfaces decode on the texture library's worker pool when the caller
// allows it; one thread and many give the reference bytes.
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecompress.h"
#include "support/RuvevReference.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// twoBpp and second must agree with format, because the reference is chosen by the flags and the
// tested decoder by the format alone.
struct Case
{
    LumakitPixelFormat format;
    bool twoBpp;
    bool second;
};

const Case kCases[] = {
    {LPF_RUVEV1_2bpp_RGBA, true, false},
    {LPF_RUVEV1_4bpp_RGBA, false, false},
    {LPF_RUVEV2_2bpp, true, true},
    {LPF_RUVEV2_4bpp, false, true},
};

// Builds the expected bytes with the reference decoder of the case's generation. The checks are
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
Bytes reference(const Bytes& data, unsigned width, unsigned height, const Case& c)
{
    Bytes out(size_t(width) * height * 4);
    if (c.second)
        EXPECT_EQ(ruvevref::ruvev_decompress(data.data(), out.data(), width, height, 1, c.twoBpp), 1);
    else
        EXPECT_GT(ruvevref::MOXTDecompressRUVEV(data.data(), c.twoBpp, int(width), int(height), out.data()),
                  0);
    return out;
}

} // namespace

TEST(RuvevDecodeThreads, AnyThreadCountGivesTheSameBytes)
{
    std::mt19937 rng(3);
    // Heights that split into uneven bands; second-generation sizes with
    // partial blocks at the edges.
    const unsigned sizes[][2] = {{512, 512}, {256, 1024}, {1024, 128}};
    for (const auto& size : sizes)
    {
        for (const Case& c : kCases)
        {
            // Trimming 512 x 512 to 509 x 511 still takes 128 x 128 blocks at 4 bpp, so the data
            // sized from the untrimmed surface fits exactly. First-generation sizes stay whole
            // because their block counts must be powers of two.
            const unsigned width = c.second ? size[0] - 3 : size[0];
            const unsigned height = c.second ? size[1] - 1 : size[1];
            // A byte holds four pixels at 2 bpp and two at 4 bpp, so 512 x 512 takes 65536 or
            // 131072 bytes.
            Bytes data(size_t(size[0]) * size[1] / (c.twoBpp ? 4 : 2));
            for (auto& b : data)
                b = uint8_t(rng());
            const Bytes want = reference(data, width, height, c);
            // 64 threads is more than the 32 block rows of the 1024 x 128 surface.
            for (unsigned threads : {1u, 0u, 2u, 3u, 64u})
            {
                Bytes got(want.size(), 0xEE);
                ASSERT_EQ(
                    moxtexture::RUVEVDecompress(data.data(), got.data(), width, height, c.format, threads),
                    got.size());
                ASSERT_TRUE(got == want) << "format " << c.format << " " << width << " x " << height
                                         << " with " << threads << " threads";
            }
        }
    }
}

TEST(RuvevDecodeThreads, SeveralCallersShareThePool)
{
    std::mt19937 rng(5);
    Bytes data(512 * 512 / 2);
    for (auto& b : data)
        b = uint8_t(rng());
    const Case& c = kCases[3];
    const Bytes want = reference(data, 512, 512, c);
    // All four buffers exist before the first thread starts, so the references the threads hold
    // stay valid. Each thread writes its own buffer and they share only data and c, which are
    // read.
    std::vector<Bytes> results(4, Bytes(want.size()));
    std::vector<std::thread> callers;
    for (Bytes& out : results)
        callers.emplace_back(
            [&data, &out, &c]
            {
                // Each caller decodes three times, which gives the calls more chance to overlap.
                // The result is judged by the bytes after the join.
                for (int i = 0; i < 3; ++i)
                    moxtexture::RUVEVDecompress(data.data(), out.data(), 512, 512, c.format, 0);
            });
    // The threads refer to locals of this test, so they must end before the results are read or
    // the locals go away.
    for (std::thread& t : callers)
        t.join();
    for (const Bytes& out : results)
        EXPECT_TRUE(out == want);
}
