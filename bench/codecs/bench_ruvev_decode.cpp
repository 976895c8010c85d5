// Decoding speed of the four RUVEV variants at 1024 x 1024, in megapixels per
// second ("MP/s"), on random block data (every mode and flag occurs).
#include "codecs/RUVEVDecompress.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

const unsigned kSize = 1024;

void decodeFormat(benchmark::State& state, LumakitPixelFormat format, bool twoBpp)
{
    std::vector<uint8_t> data(size_t(kSize) * kSize / (twoBpp ? 4 : 2));
    std::mt19937 rng(1);
    for (auto& b : data)
        b = uint8_t(rng());
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        const unsigned n = moxtexture::RUVEVDecompress(data.data(), out.data(), kSize, kSize, format);
        if (n == 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kSize) * kSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirstGeneration4bpp(benchmark::State& state)
{
    decodeFormat(state, LPF_RUVEV1_4bpp_RGBA, false);
}

void BM_FirstGeneration2bpp(benchmark::State& state)
{
    decodeFormat(state, LPF_RUVEV1_2bpp_RGBA, true);
}

void BM_SecondGeneration4bpp(benchmark::State& state)
{
    decodeFormat(state, LPF_RUVEV2_4bpp, false);
}

void BM_SecondGeneration2bpp(benchmark::State& state)
{
    decodeFormat(state, LPF_RUVEV2_2bpp, true);
}

} // namespace

BENCHMARK(BM_FirstGeneration4bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstGeneration2bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondGeneration4bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondGeneration2bpp)->Unit(benchmark::kMillisecond);
