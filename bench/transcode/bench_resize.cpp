// Image resizing speed in destination megapixels per second ("Mpx/s"), on one
// thread: a 2048 x 2048 image shrunk to 1024 x 1024 and grown to 4096 x 4096
// with the nearest, linear and cubic filters (the cubic shrink's pre-blur
// included), 8-bit RGBA and, for the linear filter, float RGBA.
// BM_ShrinkAgainstPlain times, in the same iterations, the library's linear and
// cubic shrink of 8-bit RGBA and a plain per-pixel resizer (PlainResize.h) on the
// same positions; each cubic side is timed whole, pre-blur included (the plain
// side blurs with its own plain 3 x 3 loop, "plain blur ms" of it). "ratio" is
// the library's rate over the plain one.
// Everything runs on one thread and is timed by that thread's processor time,
// so other work on a busy machine does not count against either side.
#include "PlainResize.h"
#include "transcode/StretchImage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

using namespace moxtexture;

namespace
{

const uint32_t kSize = 2048;

template <typename T> std::vector<Pixel<T, 4>> randomImage(uint32_t size)
{
    std::vector<Pixel<T, 4>> image(size_t(size) * size);
    std::mt19937 rng(7);
    for (auto& p : image)
        for (int c = 0; c < 4; ++c)
            p[c] = std::is_floating_point<T>::value ? T(float(rng() % 1000) / 999.0f) : T(rng());
    return image;
}

// state.range(0): the new side; range(1): the mode.
template <typename T> void BM_Resize(benchmark::State& state)
{
    const auto source = randomImage<T>(kSize);
    const uint32_t side = uint32_t(state.range(0));
    const auto mode = LumakitResizeMode(state.range(1));
    std::vector<Pixel<T, 4>> out(size_t(side) * side);
    for (auto _ : state)
    {
        if (!StretchImage(source.data(), out.data(), kSize, kSize, 1, side, side, 1, mode))
            return state.SkipWithError("refused");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const char* modes[] = {"nearest", "linear", "cubic"};
    state.SetLabel(std::string(modes[mode]) + (side < kSize ? " shrink" : " grow"));
    state.counters["Mpx/s"] =
        benchmark::Counter(double(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// This thread's processor time in seconds.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ShrinkAgainstPlain(benchmark::State& state)
{
    using RGBA8 = Pixel<unsigned char, 4>;
    const auto source = randomImage<unsigned char>(kSize);
    const uint32_t side = kSize / 2;
    std::vector<RGBA8> ours(size_t(side) * side), plain(ours.size()), blurred(source.size());
    double seconds[5] = {}; // linear, plain linear, cubic, plain cubic, plain blur
    for (auto _ : state)
    {
        const double t0 = ThreadSeconds();
        StretchImage(source.data(), ours.data(), kSize, kSize, 1, side, side, 1, LRM_Linear);
        const double t1 = ThreadSeconds();
        plainresize::linear(source.data(), plain.data(), kSize, kSize, side, side);
        const double t2 = ThreadSeconds();
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(plain.data());
        const double t3 = ThreadSeconds();
        StretchImage(source.data(), ours.data(), kSize, kSize, 1, side, side, 1, LRM_Cubic);
        const double t4 = ThreadSeconds();
        plainresize::blur(source.data(), blurred.data(), kSize, kSize);
        const double t5 = ThreadSeconds();
        plainresize::cubic(blurred.data(), plain.data(), kSize, kSize, side, side);
        const double t6 = ThreadSeconds();
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(plain.data());
        if (std::memcmp(ours.data(), plain.data(), ours.size() * sizeof(RGBA8)) != 0)
            return state.SkipWithError("the plain cubic shrink differs from the library's");
        seconds[0] += t1 - t0;
        seconds[1] += t2 - t1;
        seconds[2] += t4 - t3;
        seconds[3] += t6 - t4;
        seconds[4] += t5 - t4;
    }
    const double mpx = double(side) * side * double(state.iterations()) / 1e6;
    state.counters["linear Mpx/s"] = mpx / seconds[0];
    state.counters["plain linear Mpx/s"] = mpx / seconds[1];
    state.counters["linear ratio"] = seconds[1] / seconds[0];
    state.counters["cubic Mpx/s"] = mpx / seconds[2];
    state.counters["plain cubic Mpx/s"] = mpx / seconds[3];
    state.counters["cubic ratio"] = seconds[3] / seconds[2];
    state.counters["plain blur ms"] = 1e3 * seconds[4] / double(state.iterations());
}

void shapes(benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode < 3; ++mode)
        for (int side : {int(kSize / 2), int(kSize * 2)})
            b->Args({side, mode});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ShrinkAgainstPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Resize, unsigned char)->Apply(shapes);
BENCHMARK_TEMPLATE(BM_Resize, float)
    ->Args({int(kSize / 2), LRM_Linear})
    ->Args({int(kSize * 2), LRM_Linear})
    ->Unit(benchmark::kMillisecond);
