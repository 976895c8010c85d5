// BASISU at 1024 x 1024 (the first test photograph, mirrored out to that
// size), counters in megapixels per second, "ratio" our speed over the peer's:
// - UASTC decoding through BASISUDecompress beside libastcenc decoding the same
//   blocks already transcoded to ASTC (the bound);
// - UASTC encoding at search depths 0, 2 and 4 on one thread and on every
//   worker, beside libsquish's BC1 cluster fit on one thread (the quality peer
//   of the PSNR test);
// - ETC1S decoding beside ETCDecompress of an ETC1 surface of the same size
//   (the block decoding alone, without the BasisLZ codebooks and slices);
// - ETC1S encoding at qualities 0 to 4 on every worker, beside ETCCompress to
//   ETC1 at quality 1 (effort 40) on as many jobs.
#include "codecs/BASISUCodec.h"
#include "codecs/ETCCompress.h"
#include "codecs/ETCDecompress.h"
#include "codecs/UASTCBlock.h"
#include "support/BenchCounters.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <astcenc.h>
#include <benchmark/benchmark.h>
#include <squish.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <vector>

using namespace moxtexture;

namespace
{

constexpr unsigned kSize = 1024;
const PixelType kRGBA8('r', 'g', 'b', 'a', 8, 8, 8, 8);

// The first photograph mirrored at its edges out to 1024 x 1024.
const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> texels = []
    {
        std::string error;
        const std::vector<codectest::TestImage> photos = codectest::loadTestPhotos(&error);
        std::vector<uint8_t> out(size_t(kSize) * kSize * 4, 128);
        if (photos.empty())
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return out;
        }
        const codectest::TestImage& p = photos.front();
        auto mirror = [](unsigned v, unsigned n) { return (v / n) % 2 ? n - 1 - v % n : v % n; };
        for (unsigned y = 0; y < kSize; ++y)
            for (unsigned x = 0; x < kSize; ++x)
                for (unsigned c = 0; c < 4; ++c)
                    out[(size_t(y) * kSize + x) * 4 + c] =
                        p.rgba[(size_t(mirror(y, p.height)) * p.width + mirror(x, p.width)) * 4 + c];
        return out;
    }();
    return texels;
}

CMOXTexture source()
{
    return CMOXTexture(CMOXTextureHeader(kRGBA8, kSize, kSize), image().data());
}

CMOXTexture encoded(LumakitCompressorQuality quality, unsigned threads,
                    LumakitPixelFormat format = LPF_BASISU_UASTC)
{
    CMOXTexture t(CMOXTextureHeader(PixelType(format), kSize, kSize));
    BASISUCompress(source(), t, format, quality, threads);
    return t;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Megapixels per second of ours and the peer's over every iteration, and the ratio.
void reportRates(benchmark::State& state, double ours, double peer, const char* oursName, const char* peerName)
{
    const double mpx = double(kSize) * kSize * double(state.iterations()) / 1e6;
    state.counters[oursName] = mpx / ours;
    state.counters[peerName] = mpx / peer;
    state.counters["ratio"] = peer / ours;
}

void BM_UASTCDecode(benchmark::State& state)
{
    const CMOXTexture uastc = encoded(LCQ_Normal, 0);
    std::vector<uint8_t> astc(uastc.getDataBufferSize()), out(size_t(kSize) * kSize * 4);
    for (size_t b = 0; b < astc.size(); b += 16)
        UASTCToASTC(uastc.getDataPtr() + b, astc.data() + b);
    astcenc_config config;
    astcenc_context* context = nullptr;
    astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, 10.0f, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context_alloc(&config, 1, &context);
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};

    double ours = 0, peer = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BASISUDecompress(uastc, out.data(), LPF_BASISU_UASTC, 0, 0, 0));
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        void* slice = out.data();
        astcenc_image img{kSize, kSize, 1, ASTCENC_TYPE_U8, &slice};
        benchmark::DoNotOptimize(astcenc_decompress_image(context, astc.data(), astc.size(), &img, &identity, 0));
        peer += seconds(start);
    }
    astcenc_context_free(context);
    reportRates(state, ours, peer, "UASTC Mpx/s", "astcenc Mpx/s");
}
BENCHMARK(BM_UASTCDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UASTCEncode(benchmark::State& state)
{
    const auto quality = LumakitCompressorQuality(state.range(0));
    const unsigned threads = unsigned(state.range(1));
    const CMOXTexture rgba = source();
    CMOXTexture uastc(CMOXTextureHeader(PixelType(LPF_BASISU_UASTC), kSize, kSize));
    const int flags = squish::kDxt1 | squish::kColourClusterFit;
    double ours = 0, peer = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BASISUCompress(rgba, uastc, LPF_BASISU_UASTC, quality, threads));
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(codectest::squishCompress(image().data(), kSize, kSize, flags));
        peer += seconds(start);
    }
    reportRates(state, ours, peer, "UASTC Mpx/s", "BC1 cluster Mpx/s");
}
// Search depth, threads (0: every worker of the pool).
BENCHMARK(BM_UASTCEncode)
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ETC1SDecode(benchmark::State& state)
{
    const CMOXTexture etc1s = encoded(LCQ_Normal, 0, LPF_BASISU_ETC1S);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4), etc1(size_t(kSize / 4) * (kSize / 4) * 8);
    for (size_t i = 0; i < etc1.size(); ++i)
        etc1[i] = uint8_t(i * 2654435761u >> 13);
    std::vector<uint8_t> rgb(size_t(kSize) * kSize * 3);
    double ours = 0, peer = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BASISUDecompress(etc1s, out.data(), LPF_BASISU_ETC1S, 0, 0, 0));
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ETCDecompress(etc1.data(), rgb.data(), kSize, kSize, LPF_ETC1, false));
        peer += seconds(start);
    }
    reportRates(state, ours, peer, "ETC1S Mpx/s", "ETC1 blocks Mpx/s");
}
BENCHMARK(BM_ETC1SDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ETC1SEncode(benchmark::State& state)
{
    const auto quality = LumakitCompressorQuality(state.range(0));
    const CMOXTexture rgba = source();
    CMOXTexture etc1s(CMOXTextureHeader(PixelType(LPF_BASISU_ETC1S), kSize, kSize));
    std::vector<float> floats(image().begin(), image().end());
    for (float& f : floats)
        f /= 255.0f;
    std::vector<uint8_t> etc1(size_t(kSize / 4) * (kSize / 4) * 8);
    const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    double ours = 0, peer = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BASISUCompress(rgba, etc1s, LPF_BASISU_ETC1S, quality, 0));
        ours += seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            ETCCompress(floats.data(), etc1.data(), kSize, kSize, LCQ_Fast, LPF_ETC1, LCS_lRGB, false, jobs));
        peer += seconds(start);
    }
    reportRates(state, ours, peer, "ETC1S Mpx/s", "ETC1 effort 40 Mpx/s");
}
BENCHMARK(BM_ETC1SEncode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
