// Transcoding speed at 2048 x 2048 in megapixels per second ("Mpx/s"), with the
// large level on the calling thread (threads 1) and on the whole worker pool
// (threads 0; "pool" is its size). The ceiling is a one-thread loop that only
// swaps red and blue of 8-bit pixels of the same count in place, timed in every
// iteration right after the transcode ("ceiling Mpx/s") over a fresh copy of its
// bytes made outside the timer, as the transcode's texture is: both start from
// equally warm memory, and a same-size transcode also converts in place.
// "ratio" is each case's rate over the ceiling's of the same iterations. The
// samplers report megasamples per second ("Msamples/s").
#include "texture/JobPool.h"
#include "transcode/Sampling.h"
#include "transcode/Transcode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

using namespace moxtexture;

namespace
{

const uint32_t kSize = 2048;
const double kMegapixels = double(kSize) * kSize / 1e6;
const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);
const PixelType kBGRA8('b', 'g', 'r', 'a', 8, 8, 8, 8);

std::vector<uint8_t> randomBytes(size_t n)
{
    std::vector<uint8_t> data(n);
    std::mt19937 rng(7);
    for (auto& b : data)
        b = uint8_t(rng());
    return data;
}

void swizzle(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t red = pixels[4 * i];
        pixels[4 * i] = pixels[4 * i + 2];
        pixels[4 * i + 2] = red;
    }
}

using Clock = std::chrono::steady_clock;

/// Rates from the time the measured calls took alone (copies of the source
/// excluded) and the ceiling's over the same iterations.
void report(benchmark::State& state, double seconds, double ceilingSeconds)
{
    const double pixels = kMegapixels * double(state.iterations());
    const double rate = seconds > 0 ? pixels / seconds : 0.0;
    const double ceiling = ceilingSeconds > 0 ? pixels / ceilingSeconds : 0.0;
    state.counters["Mpx/s"] = rate;
    state.counters["ceiling Mpx/s"] = ceiling;
    state.counters["ratio"] = ceiling > 0 ? rate / ceiling : 0.0;
    state.counters["pool"] = JobPool::GetInstance().GetThreadCount();
}

/// One pass of the ceiling over a fresh copy of in, made in work outside the
/// timer; its time in seconds.
double timeCeiling(benchmark::State& state, const std::vector<uint8_t>& in, std::vector<uint8_t>& work)
{
    state.PauseTiming();
    work = in;
    state.ResumeTiming();
    const auto start = Clock::now();
    swizzle(work.data(), work.size() / 4);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}


void BM_SwizzleCeiling(benchmark::State& state)
{
    const auto in = randomBytes(size_t(kSize) * kSize * 4);
    std::vector<uint8_t> work(in.size());
    double seconds = 0;
    for (auto _ : state)
        seconds += timeCeiling(state, in, work);
    report(state, seconds, seconds);
}

void transcodeCase(benchmark::State& state, PixelType source, LumakitColourSpace sourceSpace,
                   PixelType target, LumakitVariableType type, bool dither)
{
    const CMOXTextureHeader header(source, kSize, kSize, 1, 1, 1, 1, sourceSpace);
    const auto bytes = randomBytes(header.getDataSize());
    const CMOXTexture original(header, bytes.data());
    STranscodeOptions options;
    options.pixelFormat = target;
    for (auto& t : options.channelTypes)
        t = type;
    options.doDither = dither;
    options.maxThreads = static_cast<uint32_t>(state.range(0));
    const auto ceilingIn = randomBytes(size_t(kSize) * kSize * 4);
    std::vector<uint8_t> ceilingWork(ceilingIn.size());
    double seconds = 0, ceilingSeconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CMOXTexture texture = original;
        state.ResumeTiming();
        const auto start = Clock::now();
        if (!Transcode(texture, options))
            state.SkipWithError("transcode failed");
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(texture.getDataPtr());
        ceilingSeconds += timeCeiling(state, ceilingIn, ceilingWork);
    }
    report(state, seconds, ceilingSeconds);
}

void BM_RGBA8ToBGRA8(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, kBGRA8, LVT_UnsignedByteNorm, false);
}
void BM_SRGBToLinear(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_sRGB, kRGBA8, LVT_UnsignedByteNorm, false);
}
void BM_ToRGB565(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, PixelType('r', 'g', 'b', 0, 5, 6, 5, 0), LVT_UnsignedByteNorm, false);
}
void BM_ToRGB565Dithered(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, PixelType('r', 'g', 'b', 0, 5, 6, 5, 0), LVT_UnsignedByteNorm, true);
}
void BM_ToRGBA32F(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, PixelType('r', 'g', 'b', 'a', 32, 32, 32, 32), LVT_SignedFloat, false);
}
void BM_ToYUY2(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, PixelType(LPF_YUY2), LVT_UnsignedByteNorm, false);
}
void BM_ToPlanar420(benchmark::State& s)
{
    transcodeCase(s, kRGBA8, LCS_lRGB, PixelType(LPF_YUV_3P_420_8bit), LVT_UnsignedByteNorm, false);
}
void BM_RUVEV4bppToBGRA8(benchmark::State& s)
{
    transcodeCase(s, PixelType(LPF_RUVEV1_4bpp_RGBA), LCS_lRGB, kBGRA8, LVT_UnsignedByteNorm, false);
}

template <bool cubic> void BM_Sampler(benchmark::State& state)
{
    const uint32_t size = 512;
    const auto bytes = randomBytes(size_t(size) * size * 4);
    const auto* source = reinterpret_cast<const Pixel<unsigned char, 4>*>(bytes.data());
    Pixel<unsigned char, 4> out{};
    const uint32_t samples = 1u << 16;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < samples; ++i)
        {
            const float x = float(i % 509) * 1.003f, y = float(i / 509) * 3.7f;
            if (cubic)
                SampleCubic(source, &out, size, size, 1, x, y, 0.0f);
            else
                SampleLinear(source, &out, size, size, 1, x, y, 0.0f);
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["Msamples/s"] =
        benchmark::Counter(samples / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

#define MOX_TRANSCODE_BENCH(name)                                                                            \
    BENCHMARK(name)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SwizzleCeiling)->Unit(benchmark::kMillisecond);
MOX_TRANSCODE_BENCH(BM_RGBA8ToBGRA8);
MOX_TRANSCODE_BENCH(BM_SRGBToLinear);
MOX_TRANSCODE_BENCH(BM_ToRGB565);
MOX_TRANSCODE_BENCH(BM_ToRGB565Dithered);
MOX_TRANSCODE_BENCH(BM_ToRGBA32F);
MOX_TRANSCODE_BENCH(BM_ToYUY2);
MOX_TRANSCODE_BENCH(BM_ToPlanar420);
MOX_TRANSCODE_BENCH(BM_RUVEV4bppToBGRA8);
BENCHMARK_TEMPLATE(BM_Sampler, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Sampler, true)->Unit(benchmark::kMillisecond);
