// The AMTC engine end to end on the 512 x 512 astronaut photograph: one
// second-generation 4 bpp compression per iteration at each engine quality,
// on the calling thread alone (limit 1) and on every processor (limit 0).
// Counter "Mpx/s": megapixels compressed per second of wall time; "cores":
// the processors the machine reports, for reading the speed-up.
#include "codecs/AMTCEngineEntry.h"
#include "codecs/AMTCThreadSupport.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const codectest::TestImage* astronaut()
{
    return codectest::astronautPhoto();
}

void BM_AmtcCompress(benchmark::State& state)
{
    const codectest::TestImage* photo = astronaut();
    if (photo == nullptr)
    {
        state.SkipWithError("test photographs unavailable");
        return;
    }
    const uint8_t quality = uint8_t(state.range(0));
    const uint32_t limit = uint32_t(state.range(1));
    const uint32_t w = 512, h = 512;
    std::vector<uint8_t> blocks(size_t(w) * h / 2);
    for (auto _ : state)
    {
        const int rc = RUVEVCompressTexture(photo->rgba.data(), 1, int32_t(w), h, photo->width * 4, blocks.data(),
                                            quality, 0, 0, 0, 4, 4, 1, 0, 1, 0, nullptr, limit);
        if (rc != 0)
        {
            state.SkipWithError("compression failed");
            return;
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    state.counters["Mpx/s"] =
        benchmark::Counter(double(w) * h * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cores"] = double(DetermineNumberOfCores());
}

void Qualities(benchmark::internal::Benchmark* b)
{
    for (int q = 0; q <= 6; ++q)
        for (int limit : {1, 0})
            b->Args({q, limit});
}

} // namespace

BENCHMARK(BM_AmtcCompress)->Apply(Qualities)->ArgNames({"quality", "limit"})->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
