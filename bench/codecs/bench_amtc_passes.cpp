// The AMTC engine's optimise passes on the astronaut photograph, on the calling
// thread alone, timed by that thread's processor time (other work on a busy
// machine counts against no figure).
//
// BM_AmtcPasses: one compression per iteration of a size x size crop at one
// quality and variant (first/second generation x 2/4 bpp). With "before" set
// it also compresses with every named block refined, repeats included, as the
// passes did before they skipped those, in the same iteration: "speed-up" is
// that run's time over the skipping run's, "same" 1 when their blocks agree.
//
// BM_AmtcQuality6Over5: qualities 5 and 6 of one crop in the same iteration:
// "ratio" is quality 6's time over quality 5's, "same bytes" 1 when the two
// qualities gave the same blocks (where the goal of at most 1.3 holds).
//
// By default both run on 32 x 32 crops. With MOX_BENCH_LONG set in the
// environment they also run on 64 x 64 crops, and BM_AmtcPasses512 times
// every quality and variant at 512 x 512 on every processor (wall time); the
// high qualities take minutes each. MOX_BENCH_LONG_BEFORE adds the runs that
// refine repeats to the 512 x 512 ones.
#include "codecs/AMTCImage.h"
#include "codecs/AMTCRepresentativeSearch.h"
#include "codecs/AMTCThreadSupport.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

const codectest::TestImage* astronaut()
{
    return codectest::astronautPhoto();
}

struct Variant
{
    uint8_t second;
    uint32_t bpp;
    const char* name;
};

const Variant kVariants[] = {
    {0, 2, "gen 1, 2 bpp"},
    {0, 4, "gen 1, 4 bpp"},
    {1, 2, "gen 2, 2 bpp"},
    {1, 4, "gen 2, 4 bpp"},
};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Compresses the size x size crop at the photograph's centre with at most
// threads threads (0: every processor); the blocks, and in *seconds the
// processor seconds of the calling thread when it ran alone, else the wall
// seconds.
std::vector<uint8_t> Compress(const codectest::TestImage& photo, uint32_t size, const Variant& v, uint8_t quality,
                              bool refineRepeats, double* seconds, uint32_t threads = 1)
{
    AMTCImage* image = NewImage(size, size);
    const uint32_t x0 = (photo.width - size) / 2, y0 = (photo.height - size) / 2;
    for (uint32_t y = 0; y < size; ++y)
        std::memcpy(image->Rows[y], &photo.rgba[((size_t(y0) + y) * photo.width + x0) * 4], size_t(size) * 4);
    std::vector<uint8_t> blocks(size_t(size) * size * v.bpp / 8);
    SearchHooks hooks{LaunchThread, 0, 0, uint8_t(refineRepeats ? 1 : 0)};
    double (*clock)() = threads == 1 ? ThreadSeconds : WallSeconds;
    const double t0 = clock();
    const int ok = SearchForImageRepresentatives(image, 4, v.bpp, v.second, blocks.data(), 1, quality, 0, nullptr,
                                                 threads, &hooks);
    *seconds = clock() - t0;
    FreeImage(image);
    if (!ok)
        blocks.clear();
    return blocks;
}

// range(0): variant; range(1): quality; range(2): crop size; range(3): 1 to
// time the passes refining repeats as well; range(4): thread limit (1: the
// calling thread, timed by its processor time; 0: every processor, wall time).
void BM_AmtcPasses(benchmark::State& state)
{
    const codectest::TestImage* photo = astronaut();
    if (photo == nullptr)
        return state.SkipWithError("test photographs unavailable");
    const Variant& v = kVariants[state.range(0)];
    const uint8_t quality = uint8_t(state.range(1));
    const uint32_t size = uint32_t(state.range(2));
    const bool before = state.range(3) != 0;
    const uint32_t threads = uint32_t(state.range(4));
    double now = 0, then = 0;
    bool same = true;
    for (auto _ : state)
    {
        double s = 0;
        const std::vector<uint8_t> blocks = Compress(*photo, size, v, quality, false, &s, threads);
        if (blocks.empty())
            return state.SkipWithError("compression failed");
        now += s;
        state.SetIterationTime(s);
        if (before)
        {
            same = same && Compress(*photo, size, v, quality, true, &s, threads) == blocks;
            then += s;
        }
    }
    const double n = double(state.iterations());
    state.counters["s"] = now / n;
    if (before)
    {
        state.counters["before s"] = then / n;
        state.counters["speed-up"] = then / now;
        state.counters["same"] = same ? 1 : 0;
    }
    state.SetLabel(std::string(v.name) + ", quality " + std::to_string(quality) + ", " + std::to_string(size) +
                   " x " + std::to_string(size) + (threads == 1 ? ", 1 thread" : ", all threads"));
}

// range(0): variant; range(1): crop size.
void BM_AmtcQuality6Over5(benchmark::State& state)
{
    const codectest::TestImage* photo = astronaut();
    if (photo == nullptr)
        return state.SkipWithError("test photographs unavailable");
    const Variant& v = kVariants[state.range(0)];
    const uint32_t size = uint32_t(state.range(1));
    double five = 0, six = 0;
    bool same = true;
    for (auto _ : state)
    {
        double s5 = 0, s6 = 0;
        const std::vector<uint8_t> b5 = Compress(*photo, size, v, 5, false, &s5);
        const std::vector<uint8_t> b6 = Compress(*photo, size, v, 6, false, &s6);
        if (b5.empty() || b6.empty())
            return state.SkipWithError("compression failed");
        five += s5;
        six += s6;
        same = same && b5 == b6;
        state.SetIterationTime(s5 + s6);
    }
    const double n = double(state.iterations());
    state.counters["q5 s"] = five / n;
    state.counters["q6 s"] = six / n;
    state.counters["ratio"] = six / five;
    state.counters["same bytes"] = same ? 1 : 0;
    state.SetLabel(std::string(v.name) + ", " + std::to_string(size) + " x " + std::to_string(size));
}

// Before and after at the qualities with many passes, on size x size crops.
void PassArgs(benchmark::internal::Benchmark* b, int size)
{
    for (int v = 0; v < 4; ++v)
        for (int q : {4, 5, 6})
            b->Args({v, q, size, 1, 1});
    b->ArgNames({"variant", "quality", "size", "before", "threads"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

// Small crops take a fraction of a second: several iterations steady the ratio.
void QualityArgs(benchmark::internal::Benchmark* b, int size)
{
    for (int v = 0; v < 4; ++v)
        b->Args({v, size});
    b->ArgNames({"variant", "size"})->Unit(benchmark::kMillisecond)->Iterations(size <= 32 ? 5 : 1)->UseManualTime();
}

void Full512(benchmark::internal::Benchmark* b)
{
    for (int v = 0; v < 4; ++v)
        for (int q = 0; q <= 6; ++q)
            b->Args({v, q, 512, std::getenv("MOX_BENCH_LONG_BEFORE") != nullptr ? 1 : 0, 0});
    b->ArgNames({"variant", "quality", "size", "before", "threads"})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

} // namespace

BENCHMARK(BM_AmtcPasses)->Apply([](benchmark::internal::Benchmark* b) { PassArgs(b, 32); });
BENCHMARK(BM_AmtcQuality6Over5)->Apply([](benchmark::internal::Benchmark* b) { QualityArgs(b, 32); });

// The 64 x 64 and 512 x 512 runs are registered only when MOX_BENCH_LONG is
// set in the environment: at the high qualities each takes minutes.
const bool kLongRuns = [] {
    if (std::getenv("MOX_BENCH_LONG") != nullptr)
    {
        PassArgs(benchmark::RegisterBenchmark("BM_AmtcPasses64", BM_AmtcPasses), 64);
        QualityArgs(benchmark::RegisterBenchmark("BM_AmtcQuality6Over5_64", BM_AmtcQuality6Over5), 64);
        Full512(benchmark::RegisterBenchmark("BM_AmtcPasses512", BM_AmtcPasses));
    }
    return true;
}();
