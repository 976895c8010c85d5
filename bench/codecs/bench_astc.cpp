// ASTCCompress beside libastcenc called directly, on the test photographs, at
// equal footprint, preset and thread count (one, and every worker of the pool).
// The direct peer does for each photograph what one ASTCCompress call does:
// configuration, a context for that many threads, the compression with one
// thread per index (its own threads beside the calling one), and freeing the
// context. Both run in the same iterations, photograph by photograph, taking
// turns at going first. Counters: "codec Mpx/s", "direct Mpx/s", "ratio" (the
// codec's speed over the peer's; the goal is at least 0.95) and "same blocks"
// (1 when the codec wrote exactly the peer's bytes, so PSNR is equal too).
// Three repetitions each: on a busy machine single runs of the medium preset
// wander by several per cent either way; read the mean ratio.
#include "codecs/ASTCCodec.h"
#include "support/ImageMetrics.h"
#include "support/TestPhotos.h"
#include "texture/JobPool.h"

#include <astcenc.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace moxtexture;

namespace
{

const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

struct Photo
{
    CMOXTexture source;
    unsigned width, height;
};

const std::vector<Photo>& photos()
{
    static const std::vector<Photo> loaded = []
    {
        std::string error;
        std::vector<Photo> p;
        for (const codectest::TestImage& image : codectest::loadTestPhotos(&error))
            p.push_back({CMOXTexture(CMOXTextureHeader(kRGBA8, image.height, image.width), image.rgba.data()),
                         image.width, image.height});
        if (p.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        return p;
    }();
    return loaded;
}

double totalPixels()
{
    double n = 0;
    for (const Photo& p : photos())
        n += double(p.width) * p.height;
    return n;
}

const float kQualities[] = {0.0f, 10.0f, 60.0f, 98.0f, 100.0f};

// One photograph straight through libastcenc on t threads.
bool direct(const Photo& photo, unsigned block, unsigned preset, unsigned t, std::vector<uint8_t>& out)
{
    astcenc_config config;
    astcenc_context* context = nullptr;
    if (astcenc_config_init(ASTCENC_PRF_LDR, block, block, 1, kQualities[preset], 0, &config) !=
            ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, t, &context) != ASTCENC_SUCCESS)
        return false;
    void* slice = const_cast<uint8_t*>(photo.source.getDataPtr());
    astcenc_image image{photo.width, photo.height, 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    out.resize(size_t((photo.width + block - 1) / block) * ((photo.height + block - 1) / block) * 16);
    std::vector<astcenc_error> errors(t, ASTCENC_SUCCESS);
    std::vector<std::thread> helpers;
    for (unsigned i = 0; i + 1 < t; ++i)
        helpers.emplace_back(
            [&, i]
            { errors[i] = astcenc_compress_image(context, &image, &identity, out.data(), out.size(), i); });
    errors[t - 1] = astcenc_compress_image(context, &image, &identity, out.data(), out.size(), t - 1);
    for (std::thread& h : helpers)
        h.join();
    astcenc_context_free(context);
    for (astcenc_error e : errors)
        if (e != ASTCENC_SUCCESS)
            return false;
    return true;
}

bool codec(const Photo& photo, LumakitPixelFormat format, unsigned preset, unsigned t, CMOXTexture& out)
{
    out = CMOXTexture(CMOXTextureHeader(PixelType(format), photo.height, photo.width));
    return ASTCCompress(photo.source, out, LumakitCompressorQuality(preset), t) != 0;
}

// threads 0 stands for every worker of the pool.
void BM_CompressRatio(benchmark::State& state, LumakitPixelFormat format, unsigned block, unsigned preset)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    const unsigned workers = JobPool::GetInstance().GetThreadCount();
    const unsigned t = state.range(0) == 0 ? workers : unsigned(state.range(0));
    using Clock = std::chrono::steady_clock;
    double codecSeconds = 0, directSeconds = 0;
    bool same = true, ok = true, codecFirst = true;
    std::vector<uint8_t> peer;
    CMOXTexture ours;
    for (auto _ : state)
    {
        for (const Photo& p : photos())
        {
            for (int turn = 0; turn < 2; ++turn)
            {
                const auto t0 = Clock::now();
                if ((turn == 0) == codecFirst)
                {
                    ok = codec(p, format, preset, t, ours) && ok;
                    codecSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
                }
                else
                {
                    ok = direct(p, block, preset, t, peer) && ok;
                    directSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
                }
            }
            codecFirst = !codecFirst;
            same = same && peer.size() == ours.getDataBufferSize() &&
                   std::memcmp(peer.data(), ours.getDataPtr(), peer.size()) == 0;
        }
    }
    if (!ok)
        return state.SkipWithError("a compression failed");
    const double pixels = totalPixels() * double(state.iterations());
    state.SetLabel(std::to_string(t) + (t == 1 ? " thread" : " threads"));
    state.counters["codec Mpx/s"] = codectest::megapixelsPerSecond(pixels, codecSeconds);
    state.counters["direct Mpx/s"] = codectest::megapixelsPerSecond(pixels, directSeconds);
    state.counters["ratio"] = directSeconds / codecSeconds;
    state.counters["same blocks"] = same ? 1 : 0;
}

} // namespace

BENCHMARK_CAPTURE(BM_CompressRatio, 4x4_fast, LPF_ASTC_4x4, 4, 1)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompressRatio, 4x4_medium, LPF_ASTC_4x4, 4, 2)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompressRatio, 6x6_fast, LPF_ASTC_6x6, 6, 1)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
