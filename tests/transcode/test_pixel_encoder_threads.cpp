// The pixel encoder: how a texture is split into jobs, its status codes, and
// that the split never changes a byte of the result.
#include "support/TextureFixture.h"

#include "texture/JobPool.h"
#include "texture/MOXFileFormat.h"
#include "transcode/CPixelEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

using namespace moxtexture;
using namespace transcode_test;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kBGRA8('b', 'g', 'r', 'a', 8, 8, 8, 8);

// Keeps every worker of the pool busy until released (or destroyed).
class HeldPool
{
public:
    HeldPool()
        : holder([this] {
              JobPool& pool = JobPool::GetInstance();
              for (unsigned int i = 0; i < pool.GetThreadCount(); ++i)
                  pool.QueueJob([this] {
                      std::unique_lock<std::mutex> lock(mutex);
                      ++held;
                      changed.notify_all();
                      changed.wait(lock, [this] { return released; });
                  });
              pool.WaitForTidBlock();
          })
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return held == JobPool::GetInstance().GetThreadCount(); });
    }
    ~HeldPool()
    {
        release();
        holder.join();
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    unsigned int held = 0;
    bool released = false;
    std::thread holder;
};

} // namespace

TEST(PixelEncoderThreads, RunsAreLongAndStartOnWholeGroups)
{
    struct Case
    {
        uint64_t pixels;
        unsigned int workers;
        uint32_t maxThreads;
        unsigned int inWidth, outWidth;
        std::vector<uint64_t> runs;
    };
    const Case cases[] = {
        {1000, 8, 0, 1, 1, {1000}},                         // below the minimum run: one job
        {100000, 4, 0, 1, 8, {25000, 25000, 25000, 25000}}, // to 1 bpp on four workers
        {100000, 8, 2, 1, 1, {50000, 50000}},               // fewer threads than workers
        {100000, 2, 8, 1, 1, {50000, 50000}},               // never more than the pool
        {100004, 4, 0, 2, 8, {25008, 25008, 25008, 24980}}, // groups of 8 for 4:2:2 and 1 bpp
        {40000, 8, 0, 1, 2, {16384, 16384, 7232}},          // the minimum run
        {0, 8, 0, 1, 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pixels);
        const auto runs =
            CPixelEncoder::PlanPixelRuns(c.pixels, c.workers, c.maxThreads, c.inWidth, c.outWidth);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), uint64_t(0)), c.pixels);
    }
}

TEST(PixelEncoderThreads, LevelsThatEndInsideAGroupGoSliceBySlice)
{
    struct Case
    {
        uint32_t width, height, mips;
        PixelType target;
        uint32_t runLevels;
        uint64_t pixels;
    };
    const Case cases[] = {
        {4, 1, 3, PixelType(LPF_YUY2), 2, 4 + 2},     // the width-1 level becomes a slice job
        {3, 2, 1, PixelType(LPF_YUY2), 0, 0},         // odd width: rows are padded to a pair
        {3, 3, 1, PixelType(LPF_BW1bpp), 0, 0},       // rows are padded to a byte
        {16, 2, 2, PixelType(LPF_BW1bpp), 2, 32 + 8}, // 16 and 8 are whole bytes
        {17, 1, 1, kBGRA8, 1, 17},                    // no groups at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const CMOXTextureHeader header(kRGBA8, c.height, c.width, 1, c.mips);
        uint64_t pixels = 0;
        EXPECT_EQ(CPixelEncoder::CountRunLevels(header, kRGBA8, c.target, pixels), c.runLevels);
        EXPECT_EQ(pixels, c.pixels);
    }
}

TEST(PixelEncoderThreads, RefusedConversionsLeaveTheTextureAsItWas)
{
    struct Case
    {
        const char* what;
        CMOXTexture texture;
        PixelType target;
        uint32_t status;
    };
    Case cases[] = {
        {"no MIP levels", CMOXTexture(CMOXTextureHeader(kRGBA8, 4, 4, 1, 0)), kBGRA8, PES_NoData},
        {"no data", CMOXTexture(), kBGRA8, PES_NoData},
        {"5-5-5 target", patternTexture(kRGBA8, 4, 4, 1, 1, 1, 1), PixelType('r', 'g', 'b', 0, 5, 5, 5, 0),
         PES_BitsPerPixel},
        {"12-bit source", patternTexture(PixelType('r', 'g', 'b', 0, 4, 4, 4, 0), 4, 4, 1, 1, 1, 1), kBGRA8,
         PES_BitsPerPixel},
        {"duplicate channel", patternTexture(kRGBA8, 4, 4, 1, 1, 1, 1), PixelType('r', 'r', 0, 0, 8, 8, 0, 0),
         1},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = bytesOf(c.texture);
        const uint64_t format = c.texture.getPixelType().PixelTypeID;
        EXPECT_EQ(CPixelEncoder::TranscodeTexture(&c.texture, request(c.target)), c.status);
        EXPECT_EQ(bytesOf(c.texture), before);
        EXPECT_EQ(c.texture.getPixelType().PixelTypeID, format);
    }
}

TEST(PixelEncoderThreads, RGBMTargetsStoreTheirRangeOfAtLeastOne)
{
    struct Case
    {
        float requested, stored;
    };
    for (const Case c : {Case{0.5f, 1.0f}, Case{4.0f, 4.0f}, Case{0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.requested);
        for (uint32_t format : {uint32_t(LPF_RGBM), uint32_t(LPF_RGBD)})
        {
            auto texture = patternTexture(kRGBA8, 2, 2, 1, 1, 1, 1);
            auto options = request(PixelType(uint64_t(format)));
            options.maxRange = c.requested;
            ASSERT_EQ(CPixelEncoder::TranscodeTexture(&texture, options), 0u);
            const MetaDataBlock block = texture.getMetaData(MOX_METADATA_FOURCC, MOX_KEY_MAX_RANGE);
            ASSERT_EQ(block.u32DataSize, 4u);
            float stored = 0;
            std::memcpy(&stored, block.Data.get(), 4);
            EXPECT_EQ(stored, c.stored);
        }
    }
}

TEST(PixelEncoderThreads, ConversionsWithChannelTypesAndVolumes)
{
    // 8-bit to 32-bit float and back is exact; each slice of a volume is its own job.
    auto texture = patternTexture(kRGBA8, 5, 3, 4, 1, 1, 1);
    const auto before = bytesOf(texture);
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(
                  &texture, request(PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32), LVT_SignedFloat)),
              0u);
    EXPECT_EQ(texture.getDataBufferSize(), before.size() * 4);
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(&texture, request(kRGBA8)), 0u);
    EXPECT_EQ(bytesOf(texture), before);
}

// Every target, through large levels (several runs), narrow levels (slice
// jobs), array members, faces and a volume: the bytes do not depend on how the
// work is split between the calling thread and the pool.
TEST(PixelEncoderThreads, ThreadCountsNeverChangeTheResult)
{
    std::vector<PixelType> targets = {kBGRA8,
                                      PixelType('r', 'g', 'b', 0, 5, 6, 5, 0),
                                      PixelType('r', 'g', 'b', 'a', 16, 16, 16, 16),
                                      PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32),
                                      PixelType('l', 0, 0, 0, 8, 0, 0, 0),
                                      PixelType('a', 'b', 'g', 'r', 2, 10, 10, 10)};
    for (uint32_t f : {16u, 17u, 18u, 19u, 20u, 21u, 53u, 54u})
        targets.emplace_back(uint64_t(f));
    for (uint32_t f = 59; f <= 74; ++f)
        targets.emplace_back(uint64_t(f));
    for (uint32_t f :
         {270u, 273u, 276u, 279u, 282u, 285u, 288u, 480u, 483u, 486u, 489u, 492u, 494u, 498u, 501u, 503u})
        targets.emplace_back(uint64_t(f));

    struct Shape
    {
        uint32_t w, h, d, mips, members, faces;
    };
    const Shape shapes[] = {{400, 96, 1, 9, 1, 1}, {24, 8, 1, 5, 2, 6}, {7, 5, 3, 1, 1, 1}};
    const auto pool = JobPool::GetInstance().GetThreadCount();
    for (const Shape& s : shapes)
    {
        const auto source = patternTexture(kRGBA8, s.w, s.h, s.d, s.mips, s.members, s.faces, s.w);
        for (const PixelType& target : targets)
        {
            SCOPED_TRACE(std::to_string(s.w) + " wide to " + std::to_string(target.PixelTypeID));
            std::vector<uint8_t> results[3];
            const uint32_t threads[3] = {1, 0, 3};
            for (int i = 0; i < 3; ++i)
            {
                auto texture = source;
                ASSERT_EQ(CPixelEncoder::TranscodeTexture(
                              &texture,
                              request(target,
                                      target.getChannelBits(0) == 32 ? LVT_SignedFloat : LVT_UnsignedByteNorm,
                                      LCS_lRGB, threads[i])),
                          0u)
                    << "pool of " << pool;
                results[i] = bytesOf(texture);
            }
            EXPECT_EQ(results[0], results[1]);
            EXPECT_EQ(results[0], results[2]);
        }
    }
}

TEST(PixelEncoderThreads, SeveralCallersShareThePool)
{
    const auto source = patternTexture(kRGBA8, 256, 256, 1, 9, 1, 1);
    auto reference = source;
    ASSERT_EQ(CPixelEncoder::TranscodeTexture(
                  &reference, request(PixelType(LPF_YUY2), LVT_UnsignedByteNorm, LCS_lRGB, 1)),
              0u);
    std::vector<std::thread> callers;
    std::vector<std::vector<uint8_t>> results(4);
    for (int i = 0; i < 4; ++i)
        callers.emplace_back(
            [&, i]
            {
                auto texture = source;
                if (CPixelEncoder::TranscodeTexture(&texture, request(PixelType(LPF_YUY2))) == 0)
                    results[i] = bytesOf(texture);
            });
    for (auto& t : callers)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, bytesOf(reference));
}

// A request for one thread runs on the calling thread alone: it finishes while
// every worker of the pool is busy, with the bytes it gives when the pool is free.
TEST(PixelEncoderThreads, OneThreadRequestsNeverWaitForThePool)
{
    struct Case
    {
        PixelType from, to;
        uint32_t w, h, d, mips, members, faces;
    };
    const Case cases[] = {
        {kRGBA8, PixelType('r', 'g', 'b', 0, 5, 6, 5, 0), 400, 96, 1, 9, 1, 1}, // runs, then slices
        {kRGBA8, PixelType(LPF_YUY2), 24, 8, 1, 5, 2, 6},                      // narrow levels go slice by slice
        {kRGBA8, PixelType(LPF_YUV_3P_420_8bit), 64, 32, 1, 3, 1, 1},          // planar: slices only
        {PixelType(LPF_YUV_3P_420_8bit), kRGBA8, 64, 32, 1, 3, 1, 1},
        {kRGBA8, PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32), 7, 5, 3, 1, 1, 1}, // a volume
        {kRGBA8, kBGRA8, 300, 200, 1, 1, 1, 1},                                   // in place
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from.PixelTypeID) + " to " + std::to_string(c.to.PixelTypeID));
        const auto source = patternTexture(c.from, c.w, c.h, c.d, c.mips, c.members, c.faces, c.w);
        const LumakitVariableType type = c.to.getChannelBits(0) == 32 ? LVT_SignedFloat : LVT_UnsignedByteNorm;
        const auto convert = [&source, &c, type] {
            auto texture = source;
            const uint32_t status =
                CPixelEncoder::TranscodeTexture(&texture, request(c.to, type, LCS_lRGB, 1));
            return status == 0 ? bytesOf(texture) : std::vector<uint8_t>();
        };
        const std::vector<uint8_t> expected = convert();
        ASSERT_FALSE(expected.empty());

        HeldPool held;
        std::future<std::vector<uint8_t>> converted = std::async(std::launch::async, convert);
        // Never reached when it runs on the calling thread; a conversion that waits
        // for the pool can only finish once the workers are released.
        const bool finishedWhileHeld = converted.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        held.release();
        EXPECT_TRUE(finishedWhileHeld) << "it waited for the pool's workers";
        EXPECT_EQ(converted.get(), expected);
    }
}
