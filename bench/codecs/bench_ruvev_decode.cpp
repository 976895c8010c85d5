// Decoding speed of the four RUVEV variants at 1024 x 1024 on random block data
// (every mode and flag occurs), in megapixels per second ("MP/s"). Each
// BM_Compare_* run times, in the same iterations, the decoder, the reference
// copy of the decoder it replaced (tests/codecs/support) and a memset of the
// output size, and records the ratios; the other benchmarks time one of them
// alone, the decoders also on every worker of the texture library's pool.
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"
#include "codecs/RUVEVDecompress.h"
#include "support/RuvevReference.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace
{

const unsigned kSize = 1024;
const double kMegapixels = double(kSize) * kSize / 1e6;

struct Variant
{
    LumakitPixelFormat format;
    bool twoBpp;
    bool second;
};

const Variant kFirst4{LPF_RUVEV1_4bpp_RGBA, false, false};
const Variant kFirst2{LPF_RUVEV1_2bpp_RGBA, true, false};
const Variant kSecond4{LPF_RUVEV2_4bpp, false, true};
const Variant kSecond2{LPF_RUVEV2_2bpp, true, true};

std::vector<uint8_t> blocks(const Variant& v)
{
    std::vector<uint8_t> data(size_t(kSize) * kSize / (v.twoBpp ? 4 : 2));
    std::mt19937 rng(1);
    for (auto& b : data)
        b = uint8_t(rng());
    return data;
}

bool decodeNew(const Variant& v, const std::vector<uint8_t>& data, std::vector<uint8_t>& out,
               unsigned threads)
{
    return moxtexture::RUVEVDecompress(data.data(), out.data(), kSize, kSize, v.format, threads) != 0;
}

bool decodeReference(const Variant& v, const std::vector<uint8_t>& data, std::vector<uint8_t>& out)
{
    if (v.second)
        return ruvevref::ruvev_decompress(data.data(), out.data(), kSize, kSize, 1, v.twoBpp) == 1;
    return ruvevref::MOXTDecompressRUVEV(data.data(), v.twoBpp, int(kSize), int(kSize), out.data()) != 0;
}

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void newDecoder(benchmark::State& state, Variant v, unsigned threads)
{
    const std::vector<uint8_t> data = blocks(v);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        if (!decodeNew(v, data, out, threads))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void referenceDecoder(benchmark::State& state, Variant v)
{
    const std::vector<uint8_t> data = blocks(v);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        if (!decodeReference(v, data, out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void memsetOutput(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    int value = 0;
    for (auto _ : state)
    {
        std::memset(out.data(), ++value, out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}

// CPU time of the calling thread: on a shared machine the wall clock also
// counts the time other processes hold the core.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// All three per iteration on the calling thread; the iteration time is the new
// decoder's thread CPU time.
void compare(benchmark::State& state, Variant v)
{
    const std::vector<uint8_t> data = blocks(v);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    std::vector<uint8_t> old(out.size());
    double tNew = 0;
    double tOld = 0;
    double tSet = 0;
    int value = 0;
    for (auto _ : state)
    {
        const double t0 = threadSeconds();
        const bool ok = decodeNew(v, data, out, 1);
        benchmark::ClobberMemory();
        const double t1 = threadSeconds();
        const bool okOld = decodeReference(v, data, old);
        benchmark::ClobberMemory();
        const double t2 = threadSeconds();
        std::memset(old.data(), ++value, old.size());
        benchmark::DoNotOptimize(old.data());
        benchmark::ClobberMemory();
        const double t3 = threadSeconds();
        if (!ok || !okOld)
            state.SkipWithError("decode failed");
        const double n = t1 - t0;
        tNew += n;
        tOld += t2 - t1;
        tSet += t3 - t2;
        state.SetIterationTime(n);
    }
    const double it = double(state.iterations());
    state.counters["new_MP/s"] = kMegapixels * it / tNew;
    state.counters["old_MP/s"] = kMegapixels * it / tOld;
    state.counters["memset_MP/s"] = kMegapixels * it / tSet;
    state.counters["speedup"] = tOld / tNew;
    state.counters["x_memset"] = tNew / tSet;
}

} // namespace

BENCHMARK_CAPTURE(compare, FirstGeneration4bpp, kFirst4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compare, FirstGeneration2bpp, kFirst2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compare, SecondGeneration4bpp, kSecond4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compare, SecondGeneration2bpp, kSecond2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(newDecoder, FirstGeneration4bpp, kFirst4, 1u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newDecoder, FirstGeneration2bpp, kFirst2, 1u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newDecoder, SecondGeneration4bpp, kSecond4, 1u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newDecoder, SecondGeneration2bpp, kSecond2, 1u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newDecoder, FirstGeneration4bppAllThreads, kFirst4, 0u)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(newDecoder, SecondGeneration4bppAllThreads, kSecond4, 0u)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referenceDecoder, FirstGeneration4bpp, kFirst4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referenceDecoder, FirstGeneration2bpp, kFirst2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referenceDecoder, SecondGeneration4bpp, kSecond4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(referenceDecoder, SecondGeneration2bpp, kSecond2)->Unit(benchmark::kMillisecond);
BENCHMARK(memsetOutput)->Unit(benchmark::kMillisecond);
