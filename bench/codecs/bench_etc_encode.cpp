// ETC encoding speed on the test photographs: every format at efforts 0, 40 and
// 100 (qualities 0, 1 and 2), on one thread and on all threads (the calling thread
// plus one job a hardware thread). Counter "Mpx/s". BM_ETC1Effort0Ratio times
// ETC1 at effort 0 on one thread and libsquish's BC1 range fit (one block at a
// time, one thread) in the same iterations and reports "ratio", ETC1's speed over
// the peer's; both are timed by the thread's processor time, so other work on a
// busy machine counts against neither. BM_ETCBlocksBeforeAfter encodes every
// colour block of the photographs on one thread with the encoder and with the
// kept reference of it before its half-block fit was vectorised, in the same
// iterations: "speed-up" is the reference's processor time over the
// encoder's, "same" 1 when every block came out the same.
#include "codecs/ETCBlockEncoder.h"
#include "codecs/ETCCompress.h"
#include "support/BenchCounters.h"
#include "support/ETCEncodeHelpers.h"
#include "support/ETCReferenceEncoder.h"
#include "support/ImageMetrics.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <array>
#include <ctime>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace moxtexture;

namespace
{

struct Photo
{
    const codectest::TestImage* image;
    std::vector<float> floats;
};

const std::vector<Photo>& photos()
{
    static const std::vector<codectest::TestImage> loaded = []
    {
        std::string error;
        std::vector<codectest::TestImage> p = codectest::loadTestPhotos(&error);
        if (p.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        return p;
    }();
    static const std::vector<Photo> converted = []
    {
        std::vector<Photo> out;
        for (const auto& p : loaded)
            out.push_back({&p, codectest::toFloats(p)});
        return out;
    }();
    return converted;
}

double totalPixels()
{
    double n = 0;
    for (const auto& p : photos())
        n += double(p.image->pixels());
    return n;
}

unsigned allThreads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

size_t blockBytes(const codectest::TestImage& p, LumakitPixelFormat format)
{
    return size_t((p.width + 3) / 4) * ((p.height + 3) / 4) *
           (format == LPF_ETC2_RGBA || format == LPF_EAC_RG11 ? 16 : 8);
}

unsigned encode(const Photo& p, LumakitPixelFormat format, LumakitCompressorQuality quality, unsigned threads,
                std::vector<uint8_t>& out)
{
    out.resize(blockBytes(*p.image, format));
    return ETCCompress(p.floats.data(), out.data(), p.image->width, p.image->height, quality, format,
                       LCS_lRGB, false, threads);
}

// state.range(0): quality (0, 1, 2 for efforts 0, 40, 100); range(1): 0 for one
// thread, 1 for all.
void etcEncode(benchmark::State& state, LumakitPixelFormat format)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    const auto quality = LumakitCompressorQuality(state.range(0));
    const unsigned threads = state.range(1) ? allThreads() : 1;
    std::vector<uint8_t> blocks;
    for (auto _ : state)
        for (const Photo& p : photos())
        {
            benchmark::DoNotOptimize(encode(p, format, quality, threads, blocks));
            benchmark::DoNotOptimize(blocks.data());
        }
    state.SetLabel(std::string("effort ") +
                   (quality == 0   ? "0"
                    : quality == 1 ? "40"
                                   : "100") +
                   (threads == 1 ? ", 1 thread" : ", all threads"));
    state.counters["Mpx/s"] = codectest::megapixelCounter(totalPixels());
}

// This thread's processor time in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ETC1Effort0Ratio(benchmark::State& state)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    double etcSeconds = 0, squishSeconds = 0;
    std::vector<uint8_t> blocks;
    for (auto _ : state)
        for (const Photo& p : photos())
        {
            const double t0 = ThreadSeconds();
            benchmark::DoNotOptimize(encode(p, LPF_ETC1, LCQ_Fastest, 1, blocks));
            const double t1 = ThreadSeconds();
            benchmark::DoNotOptimize(codectest::squishCompress(p.image->rgba.data(), p.image->width,
                                                               p.image->height,
                                                               squish::kDxt1 | squish::kColourRangeFit)
                                         .data());
            const double t2 = ThreadSeconds();
            etcSeconds += t1 - t0;
            squishSeconds += t2 - t1;
        }
    const double pixels = totalPixels() * double(state.iterations());
    state.counters["ETC1 Mpx/s"] = codectest::megapixelsPerSecond(pixels, etcSeconds);
    state.counters["squish range Mpx/s"] = codectest::megapixelsPerSecond(pixels, squishSeconds);
    state.counters["ratio"] = squishSeconds / etcSeconds;
}

// Every whole 4 x 4 block of the photographs as the block encoder reads it.
const std::vector<std::array<std::array<int, 4>, 16>>& photoBlocks()
{
    static const std::vector<std::array<std::array<int, 4>, 16>> blocks = []
    {
        std::vector<std::array<std::array<int, 4>, 16>> out;
        for (const Photo& p : photos())
            for (unsigned by = 0; by + 4 <= p.image->height; by += 4)
                for (unsigned bx = 0; bx + 4 <= p.image->width; bx += 4)
                {
                    std::array<std::array<int, 4>, 16> b{};
                    for (int t = 0; t < 16; ++t)
                        for (int c = 0; c < 4; ++c)
                            b[t][c] = p.image->rgba[((size_t(by) + t / 4) * p.image->width + bx + t % 4) * 4 + c];
                    out.push_back(b);
                }
        return out;
    }();
    return blocks;
}

// state.range(0): effort; range(1): 1 for ETC2 modes.
void BM_ETCBlocksBeforeAfter(benchmark::State& state)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    etc::ColourBlockOptions options;
    options.effort = int(state.range(0));
    options.etc2 = state.range(1) != 0;
    const auto& blocks = photoBlocks();
    double nowSeconds = 0, beforeSeconds = 0;
    bool same = true;
    for (auto _ : state)
    {
        uint64_t now = 0, before = 0;
        const double t0 = ThreadSeconds();
        for (const auto& b : blocks)
            now = now * 31 + etc::EncodeColourBlock(reinterpret_cast<const int(*)[4]>(b.data()), 0, options);
        const double t1 = ThreadSeconds();
        for (const auto& b : blocks)
            before = before * 31 +
                     codectest::ReferenceEncodeColourBlock(reinterpret_cast<const int(*)[4]>(b.data()), 0, options);
        const double t2 = ThreadSeconds();
        nowSeconds += t1 - t0;
        beforeSeconds += t2 - t1;
        same = same && now == before;
    }
    const double pixels = 16.0 * double(blocks.size()) * double(state.iterations());
    state.counters["Mpx/s"] = codectest::megapixelsPerSecond(pixels, nowSeconds);
    state.counters["before Mpx/s"] = codectest::megapixelsPerSecond(pixels, beforeSeconds);
    state.counters["speed-up"] = beforeSeconds / nowSeconds;
    state.counters["same"] = same ? 1 : 0;
    state.SetLabel(std::string("effort ") + std::to_string(options.effort) + (options.etc2 ? ", ETC2" : ", ETC1"));
}

void efforts(benchmark::internal::Benchmark* b)
{
    for (int threads = 0; threads < 2; ++threads)
        for (int quality = 0; quality < 3; ++quality)
            b->Args({quality, threads});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_ETC1Effort0Ratio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ETCBlocksBeforeAfter)
    ->Args({0, 0})
    ->Args({40, 0})
    ->Args({100, 0})
    ->Args({40, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(etcEncode, ETC1, LPF_ETC1)->Apply(efforts);
BENCHMARK_CAPTURE(etcEncode, ETC2_RGB, LPF_ETC2_RGB)->Apply(efforts);
BENCHMARK_CAPTURE(etcEncode, ETC2_RGBA, LPF_ETC2_RGBA)->Apply(efforts);
BENCHMARK_CAPTURE(etcEncode, ETC2_RGB_A1, LPF_ETC2_RGB_A1)->Apply(efforts);
BENCHMARK_CAPTURE(etcEncode, EAC_R11, LPF_EAC_R11)->Apply(efforts);
BENCHMARK_CAPTURE(etcEncode, EAC_RG11, LPF_EAC_RG11)->Apply(efforts);
