// DXT encoding and decoding speed on the test photographs, one thread, beside
// libsquish (encoded one block at a time: its image loop would use OpenMP
// threads). Counters: "Mpx/s" and, for encoders, "dB" (PSNR of red, green and
// blue over all photographs; BC4 and BC5 of their channels). BM_BC1EncodeRatio
// times the codec and libsquish's range fit in the same iterations and reports
// "ratio", the codec's speed over the peer's, beside the PSNR of each over all
// photographs ("codec dB", "squish range dB").
#include "codecs/DXTCodec.h"
#include "support/BenchCounters.h"
#include "support/ImageMetrics.h"
#include "support/SquishPeer.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace moxtexture;

namespace
{

// The static is filled on the first call and the same vector is returned after that, so index i
// means the same photograph wherever blocks or decodings are kept in parallel vectors. A failed
// load prints its message once and leaves the vector empty, which the benchmarks test for before
// they index it.
const std::vector<codectest::TestImage>& photos()
{
    static const std::vector<codectest::TestImage> loaded = []
    {
        std::string error;
        std::vector<codectest::TestImage> p = codectest::loadTestPhotos(&error);
        if (p.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        return p;
    }();
    return loaded;
}

// One pass over all photographs, which is the work of a single benchmark iteration.
double totalPixels()
{
    double n = 0;
    for (const auto& p : photos())
        n += double(p.pixels());
    return n;
}

// Bytes per pixel in the output of decode(): one for BC4, two for BC5, four for everything else.
// It serves both to size buffers and as the pixel stride in psnrOverPhotos, so it must agree with
// what DXTDecompress writes.
unsigned decodedChannels(LumakitPixelFormat format)
{
    return format == LPF_BC4 ? 1 : format == LPF_BC5 ? 2 : 4;
}

// PSNR over all photographs of what was compared: RGB for colour formats, the
// decoded channels for BC4 and BC5. decoded[i] is photo i's decoding.
double psnrOverPhotos(const std::vector<std::vector<uint8_t>>& decoded, unsigned channels)
{
    // Errors and sample counts are summed over all photographs before the logarithm is taken, so a
    // large photograph weighs more than a small one; this is not the mean of the per-photograph
    // values.
    double squared = 0, samples = 0;
    for (size_t i = 0; i < photos().size(); ++i)
    {
        const auto& src = photos()[i].rgba;
        const size_t n = photos()[i].pixels();
        // Alpha is left out of the comparison for four-channel decodings, but the stride through
        // the decoded data remains four.
        const unsigned compared = channels == 4 ? 3 : channels;
        for (size_t p = 0; p < n; ++p)
            for (unsigned c = 0; c < compared; ++c)
            {
                // The source has four bytes a pixel whatever the format, the decoding has
                // "channels". For BC5, channel 1 of pixel 5 compares src[21] with decoded[11].
                const double d = double(src[p * 4 + c]) - double(decoded[i][p * channels + c]);
                squared += d * d;
            }
        samples += double(n) * compared;
    }
    // This is 255 squared over the mean squared error, in decibels: a mean squared error of 6.5025
    // gives 65025 / 6.5025 = 10000, so 40 dB. Identical images leave squared at zero and the
    // result is infinite.
    return 10.0 * std::log10(255.0 * 255.0 * samples / squared);
}

// The call with a null destination returns the byte count that sizes the vector, and the second
// call writes the blocks. Benchmarks that call this inside their loop therefore time the size
// query and the allocation as well.
std::vector<uint8_t> encode(const codectest::TestImage& image, LumakitPixelFormat format)
{
    std::vector<uint8_t> blocks(
        DXTCompress(image.rgba.data(), nullptr, image.width, image.height, format, false));
    DXTCompress(image.rgba.data(), blocks.data(), image.width, image.height, format, false);
    return blocks;
}

// Sized and filled by the same pair of calls as encode(); the result has decodedChannels(format)
// bytes a pixel.
std::vector<uint8_t> decode(const std::vector<uint8_t>& blocks, const codectest::TestImage& image,
                            LumakitPixelFormat format)
{
    std::vector<uint8_t> out(DXTDecompress(blocks.data(), nullptr, image.width, image.height, format, false));
    DXTDecompress(blocks.data(), out.data(), image.width, image.height, format, false);
    return out;
}

// Times encode() over the whole photograph set, then measures the quality of the blocks that the
// last iteration left behind.
void codecEncode(benchmark::State& state, LumakitPixelFormat format)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    // Declared outside the loop so that the blocks survive it and can be decoded for the PSNR.
    std::vector<std::vector<uint8_t>> blocks(photos().size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < photos().size(); ++i)
        {
            blocks[i] = encode(photos()[i], format);
            benchmark::DoNotOptimize(blocks[i].data());
        }
    }
    // Decoding happens after the timed loop, so it adds nothing to the measured speed.
    std::vector<std::vector<uint8_t>> decoded;
    for (size_t i = 0; i < photos().size(); ++i)
        decoded.push_back(decode(blocks[i], photos()[i], format));
    state.counters["Mpx/s"] = codectest::megapixelCounter(totalPixels());
    state.counters["dB"] = psnrOverPhotos(decoded, decodedChannels(format));
}

// Only DXTDecompress is timed: the blocks are encoded and the output buffers allocated beforehand,
// then reused in every iteration.
void codecDecode(benchmark::State& state, LumakitPixelFormat format)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    std::vector<std::vector<uint8_t>> blocks, out;
    for (const auto& p : photos())
    {
        blocks.push_back(encode(p, format));
        // Constructs a zeroed buffer of that many bytes in place; 1024 pixels of BC5 need 2048.
        out.emplace_back(p.pixels() * decodedChannels(format));
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < photos().size(); ++i)
        {
            const auto& p = photos()[i];
            DXTDecompress(blocks[i].data(), out[i].data(), p.width, p.height, format, false);
            benchmark::DoNotOptimize(out[i].data());
        }
    }
    state.counters["Mpx/s"] = codectest::megapixelCounter(totalPixels());
}

// The flags carry both the block format and, for the colour formats, the fit to use; the same
// value later selects the decoder.
void squishEncode(benchmark::State& state, int flags)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    std::vector<std::vector<uint8_t>> blocks(photos().size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < photos().size(); ++i)
        {
            const auto& p = photos()[i];
            blocks[i] = codectest::squishCompress(p.rgba.data(), p.width, p.height, flags);
            benchmark::DoNotOptimize(blocks[i].data());
        }
    }
    // Quality: libsquish's own decoder for BC1-BC3; the codec's for BC4 and BC5.
    const bool channel = flags & (squish::kBc4 | squish::kBc5);
    // Only meaningful when channel is true. For BC1 to BC3 it comes out as LPF_BC5, but both uses
    // below are guarded by channel.
    const LumakitPixelFormat format = (flags & squish::kBc4) ? LPF_BC4 : LPF_BC5;
    std::vector<std::vector<uint8_t>> decoded;
    for (size_t i = 0; i < photos().size(); ++i)
    {
        const auto& p = photos()[i];
        decoded.push_back(channel ? decode(blocks[i], p, format)
                                  : codectest::squishDecompress(blocks[i].data(), p.width, p.height, flags));
    }
    state.counters["Mpx/s"] = codectest::megapixelCounter(totalPixels());
    // libsquish's decoder output is read as four bytes a pixel, so its alpha is skipped just as
    // for the codec's colour formats.
    state.counters["dB"] = psnrOverPhotos(decoded, channel ? decodedChannels(format) : 4);
}

// The encoding is done before the loop. Each timed call returns a new buffer, whereas codecDecode
// writes into buffers it prepared, so here the allocation is part of the time.
void squishDecode(benchmark::State& state, int flags)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    std::vector<std::vector<uint8_t>> blocks;
    for (const auto& p : photos())
        blocks.push_back(codectest::squishCompress(p.rgba.data(), p.width, p.height, flags));
    for (auto _ : state)
    {
        for (size_t i = 0; i < photos().size(); ++i)
        {
            const auto& p = photos()[i];
            // The temporary result lives until the end of this full expression, so the pointer is
            // valid while DoNotOptimize sees it.
            benchmark::DoNotOptimize(
                codectest::squishDecompress(blocks[i].data(), p.width, p.height, flags).data());
        }
    }
    state.counters["Mpx/s"] = codectest::megapixelCounter(totalPixels());
}

// BC1 encoding per photograph: codec, range fit and cluster fit side by side.
void perPhotoBC1(benchmark::State& state, int which)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    // The benchmark argument selects the photograph, so each one gets a result line of its own,
    // labelled with its name.
    const codectest::TestImage& p = photos()[size_t(state.range(0))];
    std::vector<uint8_t> blocks;
    for (auto _ : state)
    {
        // 0 selects the codec, 1 libsquish's range fit and any other value its cluster fit.
        blocks = which == 0
                     ? encode(p, LPF_BC1)
                     : codectest::squishCompress(p.rgba.data(), p.width, p.height,
                                                 squish::kDxt1 | (which == 1 ? squish::kColourRangeFit
                                                                             : squish::kColourClusterFit));
        benchmark::DoNotOptimize(blocks.data());
    }
    // Each side is decoded by its own decoder here, unlike in BM_BC1EncodeRatio, where the codec's
    // decoder handles both.
    const std::vector<uint8_t> decoded =
        which == 0 ? decode(blocks, p, LPF_BC1)
                   : codectest::squishDecompress(blocks.data(), p.width, p.height, 1);
    state.SetLabel(p.name);
    state.counters["Mpx/s"] = codectest::megapixelCounter(double(p.pixels()));
    state.counters["dB"] = codectest::psnrRGB(p.rgba.data(), decoded.data(), p.pixels());
}

// Runs both encoders back to back on each photograph, so that a slow spell of the machine tends to
// fall on both rather than on one.
void BM_BC1EncodeRatio(benchmark::State& state)
{
    if (photos().empty())
        return state.SkipWithError("no test photographs");
    using Clock = std::chrono::steady_clock;
    double codecSeconds = 0, squishSeconds = 0;
    std::vector<std::vector<uint8_t>> codecBlocks(photos().size()), squishBlocks(photos().size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < photos().size(); ++i)
        {
            const auto& p = photos()[i];
            const auto t0 = Clock::now();
            codecBlocks[i] = encode(p, LPF_BC1);
            benchmark::DoNotOptimize(codecBlocks[i].data());
            // This one reading ends the codec's interval and starts libsquish's, so no time
            // between the two goes uncounted.
            const auto t1 = Clock::now();
            squishBlocks[i] = codectest::squishCompress(p.rgba.data(), p.width, p.height,
                                                        squish::kDxt1 | squish::kColourRangeFit);
            benchmark::DoNotOptimize(squishBlocks[i].data());
            const auto t2 = Clock::now();
            codecSeconds += std::chrono::duration<double>(t1 - t0).count();
            squishSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    // The quality of what was timed: both sides decoded by the codec's decoder.
    std::vector<std::vector<uint8_t>> codecDecoded, squishDecoded;
    for (size_t i = 0; i < photos().size(); ++i)
    {
        codecDecoded.push_back(decode(codecBlocks[i], photos()[i], LPF_BC1));
        squishDecoded.push_back(decode(squishBlocks[i], photos()[i], LPF_BC1));
    }
    // The seconds were summed over all iterations, so the pixels have to be multiplied by the
    // iteration count to match.
    const double pixels = totalPixels() * double(state.iterations());
    state.counters["codec Mpx/s"] = codectest::megapixelsPerSecond(pixels, codecSeconds);
    state.counters["squish range Mpx/s"] = codectest::megapixelsPerSecond(pixels, squishSeconds);
    // Both sides encoded the same pixels, so the speed ratio is the inverse ratio of the times: 3
    // s for libsquish against 2 s for the codec gives 1.5.
    state.counters["ratio"] = squishSeconds / codecSeconds;
    state.counters["codec dB"] = psnrOverPhotos(codecDecoded, 4);
    state.counters["squish range dB"] = psnrOverPhotos(squishDecoded, 4);
}

} // namespace

BENCHMARK_CAPTURE(codecEncode, BC1, LPF_BC1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishEncode, BC1_range, squish::kDxt1 | squish::kColourRangeFit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishEncode, BC1_cluster, squish::kDxt1 | squish::kColourClusterFit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecEncode, BC2, LPF_DXT3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishEncode, BC2_range, squish::kDxt3 | squish::kColourRangeFit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecEncode, BC3, LPF_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishEncode, BC3_range, squish::kDxt5 | squish::kColourRangeFit)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecEncode, BC4, LPF_BC4)->Unit(benchmark::kMillisecond);
// No fit flag is given for BC4 and BC5, whose blocks hold single channels and no colour endpoints.
BENCHMARK_CAPTURE(squishEncode, BC4, squish::kBc4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecEncode, BC5, LPF_BC5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishEncode, BC5, squish::kBc5)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(codecDecode, BC1, LPF_BC1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishDecode, BC1, squish::kDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecDecode, BC2, LPF_DXT3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishDecode, BC2, squish::kDxt3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecDecode, BC3, LPF_DXT5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(squishDecode, BC3, squish::kDxt5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecDecode, BC4, LPF_BC4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(codecDecode, BC5, LPF_BC5)->Unit(benchmark::kMillisecond);

// The arguments 0 to 5 are indices into photos(), so this range has to stay within the number of
// photographs loaded.
BENCHMARK_CAPTURE(perPhotoBC1, codec, 0)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perPhotoBC1, squish_range, 1)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(perPhotoBC1, squish_cluster, 2)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BC1EncodeRatio)->Unit(benchmark::kMillisecond);
