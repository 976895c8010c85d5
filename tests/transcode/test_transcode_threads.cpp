// Encoding into block-compressed targets over the texture library's worker
// pool: the bytes do not depend on how many threads share a level, and several
// callers encoding at once each get what they would get alone.
#include "support/TextureFixture.h"

#include "texture/JobPool.h"
#include "transcode/Transcode.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

struct SEncode
{
    LumakitPixelFormat format;
    LumakitCompressorQuality quality;
};

// Every block compressor the transcoder reaches, at an effort that keeps the
// instrumented build quick.
const SEncode kEncodes[] = {
    {LPF_ETC1, LCQ_Fast},          {LPF_ETC2_RGB, LCQ_Fastest},   {LPF_ETC2_RGBA, LCQ_Fast},
    {LPF_DXT1, LCQ_Fast},          {LPF_DXT5, LCQ_Fast},          {LPF_ASTC_4x4, LCQ_Fastest},
    {LPF_BASISU_UASTC, LCQ_Fastest}, {LPF_BASISU_ETC1S, LCQ_Fastest}, {LPF_RUVEV1_4bpp_RGBA, LCQ_Fastest},
    {LPF_RUVEV2_2bpp, LCQ_Fastest},
};

std::vector<uint8_t> encoded(const CMOXTexture& source, const SEncode& e, uint32_t maxThreads)
{
    CMOXTexture texture = source;
    STranscodeOptions options = request(PixelType(uint64_t(e.format)), LVT_UnsignedByteNorm, LCS_lRGB, maxThreads);
    options.quality = e.quality;
    if (!Transcode(texture, options))
        return {};
    return bytesOf(texture);
}

} // namespace

TEST(TranscodeThreads, ThreadCountsNeverChangeTheEncodedBytes)
{
    ASSERT_GE(JobPool::GetInstance().GetThreadCount(), 1u);
    // Large enough for every compressor to split its blocks between threads,
    // with levels down to a single block.
    const CMOXTexture source = patternTexture(kRGBA8, 64, 64, 1, 3, 1, 1, 7);
    for (const SEncode& e : kEncodes)
    {
        SCOPED_TRACE("format " + std::to_string(e.format));
        const std::vector<uint8_t> alone = encoded(source, e, 1);
        ASSERT_FALSE(alone.empty());
        EXPECT_EQ(encoded(source, e, 0), alone) << "every worker of the pool";
        EXPECT_EQ(encoded(source, e, 3), alone) << "three threads";
    }
}

TEST(TranscodeThreads, CallersEncodingAtOnceShareThePool)
{
    const CMOXTexture source = patternTexture(kRGBA8, 32, 32, 1, 2, 1, 1, 11);
    std::vector<std::vector<uint8_t>> expected;
    for (const SEncode& e : kEncodes)
        expected.push_back(encoded(source, e, 1));

    // Each caller works through every format from another starting point, so
    // different compressors run side by side on the pool.
    const size_t callers = 3, formats = std::size(kEncodes);
    std::vector<std::vector<std::vector<uint8_t>>> results(callers, std::vector<std::vector<uint8_t>>(formats));
    std::vector<std::thread> threads;
    for (size_t c = 0; c < callers; ++c)
        threads.emplace_back(
            [&, c]
            {
                for (size_t i = 0; i < formats; ++i)
                {
                    const size_t f = (i + c * 3) % formats;
                    results[c][f] = encoded(source, kEncodes[f], 0);
                }
            });
    for (std::thread& t : threads)
        t.join();
    for (size_t c = 0; c < callers; ++c)
        for (size_t f = 0; f < formats; ++f)
        {
            SCOPED_TRACE("caller " + std::to_string(c) + ", format " + std::to_string(kEncodes[f].format));
            EXPECT_FALSE(results[c][f].empty());
            EXPECT_EQ(results[c][f], expected[f]);
        }
}
