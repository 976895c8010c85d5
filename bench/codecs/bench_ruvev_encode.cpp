// RUVEV encoding speed at 512 x 512 (the astronaut photograph): Mpx/s per
// format and quality, on one thread and on every worker of the pool, beside
// this project's BC1 encoder on the same image. Counters: "Mpx/s", "dB" (PSNR
// of red, green and blue) and, for the all-thread runs, "speedup" over one
// thread timed in the same iterations. Qualities 2 and above run the AMTC
// engine, one iteration each.
#include "codecs/DXTCodec.h"
#include "codecs/RUVEVCompress.h"
#include "codecs/RUVEVDecompress.h"
#include "support/BenchCounters.h"
#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace moxtexture;

namespace
{

// Side of the square crop; as RGBA bytes it takes 512 * 512 * 4 = 1,048,576 bytes, the size the
// pixel buffers below are built to.
constexpr unsigned kSize = 512;

// Loaded on the first call and kept for the process. The result is empty when no photograph
// reaches kSize both ways, so each benchmark tests for that before it encodes.
const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> pixels = []
    {
        std::string error;
        std::vector<uint8_t> out;
        for (const codectest::TestImage& p : codectest::loadTestPhotos(&error))
            if (p.width >= kSize && p.height >= kSize)
            {
                out.resize(size_t(kSize) * kSize * 4);
                // Rows are copied one by one because the photograph's rows are p.width * 4 bytes
                // apart while the crop's are 2048; a wider picture is cut to its top left corner.
                for (unsigned y = 0; y < kSize; ++y)
                    std::memcpy(&out[size_t(y) * kSize * 4], &p.rgba[size_t(y) * p.width * 4], kSize * 4);
                break;
            }
        if (out.empty())
            std::fprintf(stderr, "no photograph of %u x %u: %s\n", kSize, kSize, error.c_str());
        return out;
    }();
    return pixels;
}

// Elapsed time of one encode, so work on other threads counts by how long it takes, not by its CPU
// sum. `out` must already have the encoded size, and image() must have been called before, or
// loading the photographs would be timed too.
double encodeSeconds(uint32_t format, uint32_t quality, unsigned threads, std::vector<uint8_t>& out)
{
    const auto t0 = std::chrono::steady_clock::now();
    RUVEVCompress(image().data(), out.data(), kSize, kSize, LumakitPixelFormat(format),
                  LumakitCompressorQuality(quality), threads);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs after the timing loop, so neither the decoding nor the comparison enters the speed.
double psnrOf(uint32_t format, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> decoded(size_t(kSize) * kSize * 4);
    RUVEVDecompress(blocks.data(), decoded.data(), kSize, kSize, LumakitPixelFormat(format));
    return codectest::psnrRGB(image().data(), decoded.data(), size_t(kSize) * kSize);
}

// Arguments: format, quality, threads (0 all).
void BM_RUVEVEncode(benchmark::State& state)
{
    if (image().empty())
    {
        state.SkipWithError("no test photograph");
        return;
    }
    const uint32_t format = uint32_t(state.range(0)), quality = uint32_t(state.range(1));
    const unsigned threads = unsigned(state.range(2));
    // This call with a null output only asks for the size: its return value becomes the length of
    // the buffer.
    std::vector<uint8_t> out(RUVEVCompress(image().data(), nullptr, kSize, kSize, LumakitPixelFormat(format),
                                           LumakitCompressorQuality(quality), threads));
    double mine = 0, single = 0;
    for (auto _ : state)
    {
        mine += encodeSeconds(format, quality, threads, out);
        if (threads != 1)
        {
            // The one-thread run is kept out of the benchmark's own time but takes place in the
            // same iteration, so both sums cover equally many encodes under like conditions. 80 ms
            // single against 20 ms here gives a speedup of 4.
            state.PauseTiming();
            std::vector<uint8_t> other(out.size());
            single += encodeSeconds(format, quality, 1, other);
            state.ResumeTiming();
        }
    }
    state.counters["Mpx/s"] = codectest::megapixelCounter(double(kSize) * kSize);
    // Measured on the blocks the last iteration left in `out`.
    state.counters["dB"] = psnrOf(format, out);
    if (threads != 1 && mine > 0)
        state.counters["speedup"] = single / mine;
}

void BM_BC1Encode(benchmark::State& state)
{
    if (image().empty())
    {
        state.SkipWithError("no test photograph");
        return;
    }
    // BC1 stores a 4 x 4 block in 8 bytes, half a byte per pixel: 131,072 bytes here.
    std::vector<uint8_t> out(size_t(kSize) * kSize / 2);
    for (auto _ : state)
        DXTCompress(image().data(), out.data(), kSize, kSize, LPF_DXT1, false);
    std::vector<uint8_t> decoded(size_t(kSize) * kSize * 4);
    DXTDecompress(out.data(), decoded.data(), kSize, kSize, LPF_DXT1, false);
    state.counters["Mpx/s"] = codectest::megapixelCounter(double(kSize) * kSize);
    state.counters["dB"] = codectest::psnrRGB(image().data(), decoded.data(), size_t(kSize) * kSize);
}

// Six formats, two qualities and two thread settings make 24 runs.
void iterativeArgs(benchmark::internal::Benchmark* b)
{
    for (int format = 0; format <= 5; ++format)
        for (int quality : {0, 1})
            for (int threads : {1, 0})
                b->Args({format, quality, threads});
}

// Quality 2 alone, for six formats and two thread settings: 12 runs.
void engineArgs(benchmark::internal::Benchmark* b)
{
    for (int format = 0; format <= 5; ++format)
        for (int threads : {1, 0})
            b->Args({format, 2, threads});
}

} // namespace

BENCHMARK(BM_RUVEVEncode)->Apply(iterativeArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same function is registered a second time under its own name, so that the fixed single
// iteration applies to these slow runs and not to the ones above.
BENCHMARK(BM_RUVEVEncode)->Name("BM_RUVEVEncodeAMTC")->Apply(engineArgs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BC1Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
