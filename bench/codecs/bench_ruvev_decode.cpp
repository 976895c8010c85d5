// Decoding speed of the four RUVEV variants at 1024 x 1024 on random block data
// (every mode and flag occurs), in megapixels per second ("MP/s"). Each
// compare/* run times on one thread, in the same iterations, the decoder, the
// row decoder it replaced ("today", RuvevBaseline), the straightforward reference
// decoder before that ("old", RuvevReference) and a memset of the output size,
// and records the ratios ("speedup" over today, "speedup_old" over the
// reference); the other benchmarks time one of them alone, the decoders also on
// every worker of the texture library's pool.
#include "codecs/AMTCDecompress.h"
#include "codecs/RUVEVDecoder.h"
#include "codecs/RUVEVDecompress.h"
#include "support/RuvevBaseline.h"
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

bool decodeBaseline(const Variant& v, const std::vector<uint8_t>& data, std::vector<uint8_t>& out)
{
    const unsigned bw = v.twoBpp ? 8 : 4;
    const moxtexture::RUVEVSurface surface{data.data(), kSize / bw, kSize / 4, v.twoBpp, v.second, !v.second};
    const moxtexture::RUVEVTarget target{out.data(), size_t(kSize) * 4, nullptr, kSize, kSize};
    return ruvevbase::decodeSurface(surface, target);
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

// All four per iteration on the calling thread; the iteration time is the new
// decoder's thread CPU time. The decoder and today's must agree byte for byte.
void compare(benchmark::State& state, Variant v)
{
    const std::vector<uint8_t> data = blocks(v);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    std::vector<uint8_t> todayOut(out.size());
    std::vector<uint8_t> old(out.size());
    double tNew = 0;
    double tToday = 0;
    double tOld = 0;
    double tSet = 0;
    int value = 0;
    bool newFirst = true;
    for (auto _ : state)
    {
        // The two decoders take turns going first, so neither always finds the
        // blocks left in the caches by the other.
        bool ok = true, okToday = true;
        double n = 0, today = 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const double t0 = threadSeconds();
            if (newFirst == (turn == 0))
            {
                ok = decodeNew(v, data, out, 1);
                benchmark::ClobberMemory();
                n = threadSeconds() - t0;
            }
            else
            {
                okToday = decodeBaseline(v, data, todayOut);
                benchmark::ClobberMemory();
                today = threadSeconds() - t0;
            }
        }
        newFirst = !newFirst;
        const double t2 = threadSeconds();
        const bool okOld = decodeReference(v, data, old);
        benchmark::ClobberMemory();
        const double t3 = threadSeconds();
        std::memset(old.data(), ++value, old.size());
        benchmark::DoNotOptimize(old.data());
        benchmark::ClobberMemory();
        const double t4 = threadSeconds();
        if (!ok || !okToday || !okOld)
            state.SkipWithError("decode failed");
        if (out != todayOut)
            state.SkipWithError("the decoder and today's differ");
        tNew += n;
        tToday += today;
        tOld += t3 - t2;
        tSet += t4 - t3;
        state.SetIterationTime(n);
    }
    const double it = double(state.iterations());
    state.counters["new_MP/s"] = kMegapixels * it / tNew;
    state.counters["today_MP/s"] = kMegapixels * it / tToday;
    state.counters["old_MP/s"] = kMegapixels * it / tOld;
    state.counters["memset_MP/s"] = kMegapixels * it / tSet;
    state.counters["speedup"] = tToday / tNew;
    state.counters["speedup_old"] = tOld / tNew;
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
