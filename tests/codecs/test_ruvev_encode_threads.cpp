// The iterative RUVEV compressors write the same bytes whatever the number of
// threads their refinement passes are spread over.
#include "codecs/RUVEVBlockCompress.h"
#include "codecs/RUVEVCompress.h"
#include "support/TestPhotos.h"
#include "texture/JobPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace moxtexture;

namespace
{

// Takes the top-left w x h pixels. Rows are copied one at a time because the photograph's rows are
// longer than the crop's; the photograph must be at least w x h.
std::vector<uint8_t> crop(const codectest::TestImage& photo, unsigned w, unsigned h)
{
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (unsigned y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w * 4], &photo.rgba[size_t(y) * photo.width * 4], size_t(w) * 4);
    return out;
}

} // namespace

// Threads 1, 2 (one column of two tiles), 3 and all give identical blocks,
// for grids wider and narrower than the tile split.
TEST(RuvevEncodeThreads, SameBytesForAnyThreadCount)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    // Must be fatal, since photos[0] is read below.
    ASSERT_FALSE(photos.empty()) << error;
    struct Case
    {
        unsigned w, h;
        bool is2bpp;
    };
    // In blocks these are 32 x 16, 16 x 16, 2 x 16 and 8 x 1.
    const Case cases[] = {{128, 64, false}, {128, 64, true}, {8, 64, false}, {64, 4, true}};
    for (const Case& c : cases)
        for (bool second : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.is2bpp ? " 2 bpp" : " 4 bpp")
                                            << (second ? " second generation" : " first generation"));
            const std::vector<uint8_t> src = crop(photos[0], c.w, c.h);
            // 128 x 64 takes 4096 bytes at 4 bpp and 2048 at 2 bpp.
            const size_t bytes = size_t(c.w) * c.h / (c.is2bpp ? 4 : 2);
            // Only the thread count changes between calls; source, quality and the other arguments
            // stay the same, so any difference in the bytes comes from how the work was split.
            auto run = [&](unsigned threads)
            {
                std::vector<uint8_t> out(bytes, 0xCD);
                const int n = second ? ruvev2Compress(src.data(), out.data(), c.w, c.h, true, c.is2bpp, 8, threads)
                                     : ruvevCompressMW(src.data(), out.data(), c.w, c.h, true, c.is2bpp, 8, threads);
                EXPECT_EQ(n, int(bytes));
                return out;
            };
            // The single-threaded result is the baseline for the other counts.
            const std::vector<uint8_t> one = run(1);
            for (unsigned threads : {2u, 3u, 0u})
                EXPECT_EQ(run(threads), one) << threads << " threads";
        }
}

// Compressions from several threads at once share the pool and wait only for
// their own jobs.
TEST(RuvevEncodeThreads, ConcurrentCompressionsShareThePool)
{
    std::string error;
    const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
    ASSERT_FALSE(photos.empty()) << error;
    std::vector<std::vector<uint8_t>> sources, expected;
    // The expected blocks are made with one thread before any concurrent call starts. With fewer
    // than four photographs the modulo uses some of them again.
    for (size_t i = 0; i < 4; ++i)
    {
        sources.push_back(crop(photos[i % photos.size()], 64, 64));
        expected.emplace_back(64 * 64 / 2);
        RUVEVCompress(sources[i].data(), expected[i].data(), 64, 64, LPF_RUVEV2_4bpp, LCQ_Fast, 1);
    }
    // Sized up front, so no buffer moves while a thread is writing to it, and each thread has its
    // own.
    std::vector<std::vector<uint8_t>> results(4, std::vector<uint8_t>(64 * 64 / 2));
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while earlier threads may still be
    // starting; the vectors are captured by reference and outlive the threads.
    for (size_t i = 0; i < 4; ++i)
        threads.emplace_back([&, i]
                             { RUVEVCompress(sources[i].data(), results[i].data(), 64, 64, LPF_RUVEV2_4bpp, LCQ_Fast, 0); });
    // All writes must be finished before the results are compared.
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(results[i], expected[i]) << i;
}
