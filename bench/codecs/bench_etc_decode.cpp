// Decoding speed of each ETC format at 1024 x 1024 on one thread, in megapixels per
// second ("MP/s"), on random block data (random bytes reach every mode), beside the
// first-generation RUVEV 4 bpp decoder on the same surface size.
#include "codecs/ETCDecompress.h"
#include "codecs/RUVEVDecompress.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// A multiple of 4, so the surface is exactly 256 x 256 blocks and no block is cut at an edge.
const unsigned kSize = 1024;

// The fixed seed makes every run decode the same bytes, so timings of different runs are
// comparable. Each byte is the low eight bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t n)
{
    std::vector<uint8_t> data(n);
    std::mt19937 rng(1);
    for (auto& b : data)
        b = uint8_t(rng());
    return data;
}

void Report(benchmark::State& state)
{
    // The value is the work of one iteration, 1.048576 megapixels; the flag makes the library
    // multiply it by the iterations and divide by the time.
    state.counters["MP/s"] =
        benchmark::Counter(double(kSize) * kSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ETC(benchmark::State& state)
{
    const auto format = LumakitPixelFormat(state.range(0));
    const bool isSigned = state.range(1) != 0;
    // These two formats store two 8-byte halves per block, so their input is 1048576 bytes against
    // 524288 for the others.
    const size_t blockBytes = (format == LPF_ETC2_RGBA || format == LPF_EAC_RG11) ? 16 : 8;
    const auto data = RandomBytes(size_t(kSize / 4) * (kSize / 4) * blockBytes);
    // Null pointers ask only for the output size, which depends on the format.
    std::vector<uint8_t> out(moxtexture::ETCDecompress(nullptr, nullptr, kSize, kSize, format, isSigned));
    for (auto _ : state)
    {
        if (moxtexture::ETCDecompress(data.data(), out.data(), kSize, kSize, format, isSigned) == 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        // Together with DoNotOptimize on the pointer, this keeps the compiler from dropping the
        // decoder's writes as unused.
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_RUVEVFirstGeneration4bpp(benchmark::State& state)
{
    // Four bits a pixel is half a byte, hence 524288 bytes of input.
    const auto data = RandomBytes(size_t(kSize) * kSize / 2);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        if (moxtexture::RUVEVDecompress(data.data(), out.data(), kSize, kSize, LPF_RUVEV1_4bpp_RGBA) == 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

} // namespace

// Only the EAC formats run twice, as they have a signed variant.
BENCHMARK(BM_ETC)
    ->ArgNames({"format", "signed"})
    ->Args({LPF_ETC1, 0})
    ->Args({LPF_ETC2_RGB, 0})
    ->Args({LPF_ETC2_RGBA, 0})
    ->Args({LPF_ETC2_RGB_A1, 0})
    ->Args({LPF_EAC_R11, 0})
    ->Args({LPF_EAC_R11, 1})
    ->Args({LPF_EAC_RG11, 0})
    ->Args({LPF_EAC_RG11, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RUVEVFirstGeneration4bpp)->Unit(benchmark::kMillisecond);
