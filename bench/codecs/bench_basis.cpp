// UASTC at 1024 x 1024 (the first test photograph, mirrored out to that size):
// decoding through BASISUDecompress beside libastcenc decoding the same blocks
// already transcoded to ASTC (the bound: "ratio" is our speed over it), and
// encoding with BASISUCompress at search depths 0, 2 and 4 on one thread and on
// every worker, beside libsquish's BC1 cluster fit on one thread (the quality
// peer of the PSNR test; "ratio" is our speed over its). Counters in megapixels
// per second.
#include "codecs/BASISUCodec.h"
#include "codecs/UASTCBlock.h"
#include "support/BenchCounters.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <astcenc.h>
#include <benchmark/benchmark.h>
#include <squish.h>

#include <chrono>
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

CMOXTexture encoded(LumakitCompressorQuality quality, unsigned threads)
{
    CMOXTexture t(CMOXTextureHeader(PixelType(LPF_BASISU_UASTC), kSize, kSize));
    BASISUCompress(source(), t, LPF_BASISU_UASTC, quality, threads);
    return t;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const double mpx = double(kSize) * kSize * double(state.iterations()) / 1e6;
    state.counters["UASTC Mpx/s"] = mpx / ours;
    state.counters["astcenc Mpx/s"] = mpx / peer;
    state.counters["ratio"] = peer / ours;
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
    const double mpx = double(kSize) * kSize * double(state.iterations()) / 1e6;
    state.counters["UASTC Mpx/s"] = mpx / ours;
    state.counters["BC1 cluster Mpx/s"] = mpx / peer;
    state.counters["ratio"] = peer / ours;
}
// Search depth, threads (0: every worker of the pool).
BENCHMARK(BM_UASTCEncode)
    ->Args({0, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

