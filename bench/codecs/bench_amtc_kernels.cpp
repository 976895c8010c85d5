// The AMTC engine's per-block kernels on 9 x 9 windows (4 bpp blocks) taken
// from the test photographs, one window per iteration, so the time per
// iteration is the time per call: the eigen-solve of a window's weighted
// moments, the 1-D partition search along its principal axis (plain and with
// the exhaustive start grid), and the least-squares fit of the central pair.
// Counter "windows": how many distinct windows the iterations cycle through.
#include "codecs/AMTCColourGeometry.h"
#include "codecs/AMTCEngineRecords.h"
#include "codecs/AMTCPackedFitting.h"
#include "codecs/AMTCPartition.h"
#include "support/TestPhotos.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// One photo window with the inputs of all three kernels worked out beforehand, so a timed loop
// only has to index it: the gathered pixels, their weighted moments, their weighted mean and the
// box built on the axes that the eigen-solve gives.
struct PhotoWindow
{
    StatsScratch scratch;
    CovarSum sum;
    float mean[4];
    OrientedBBox box;
};

// The engine's window weights: the 9-tap down filter in both directions.
std::vector<float> windowWeights()
{
    // The taps add up to 311, so dividing each product by 311 * 311 makes the 81 weights sum to 1;
    // the centre one is 127 * 127 / 96721, about 0.167. The zero end taps give the outer ring of
    // the window no weight.
    const float taps[9] = {0, 8, 26, 58, 127, 58, 26, 8, 0};
    float s = 0.0f;
    for (float t : taps)
        s += t;
    const float scale = 1.0f / (s * s);
    std::vector<float> w(81);
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            w[size_t(i * 9 + j)] = (taps[i] * scale) * taps[j];
    return w;
}

const std::vector<float>& weights()
{
    static const std::vector<float> w = windowWeights();
    return w;
}

const SearchParams& params()
{
    // One fixed 64 x 64 record serves every partition search, whichever photograph the window came
    // from; gathering uses a record of the photograph's own size instead.
    static const SearchParams p = []
    {
        SearchParams s;
        InitSearchParams(&s, 4, 64, 64, 4, 0, 0);
        return s;
    }();
    return p;
}

// Up to 4096 windows spread evenly over the blocks of all photographs.
const std::vector<PhotoWindow>& windows()
{
    // Built on the first call and kept for the rest of the run. Each benchmark calls this before
    // its timed loop, so loading and gathering stay out of the figures.
    static const std::vector<PhotoWindow> loaded = []
    {
        std::vector<PhotoWindow> out;
        std::string error;
        const auto photos = codectest::loadTestPhotos(&error);
        if (photos.empty())
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return out;
        }
        for (const auto& photo : photos)
        {
            // Rounds down to whole blocks of 4 pixels, 513 to 512 for instance. The row copy below
            // still steps through the source by the full photo.width and drops the columns left
            // over.
            const uint32_t w = photo.width & ~3u;
            const uint32_t h = photo.height & ~3u;
            AMTCImage* image = NewImage(w, h);
            if (!image)
                continue;
            image->Width = w;
            image->Height = h;
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(image->Rows[y], photo.rgba.data() + size_t(y) * photo.width * 4, size_t(w) * 4);
            SearchParams p;
            InitSearchParams(&p, 4, w, h, 4, 0, 0);
            const uint32_t blocks = p.BlocksWide * p.BlocksHigh;
            // Keeps a photograph to at most 700 windows: 16384 blocks give a step of 24 and so 683
            // windows. The step is never 0, even for fewer than 700 blocks.
            const uint32_t step = blocks / 700 + 1;
            for (uint32_t b = 0; b < blocks; b += step)
            {
                // The braces zero the moments, which the loop below adds to pixel by pixel.
                PhotoWindow pw{};
                // The block number splits into row and column: with 128 blocks across, block 130
                // is row 1, column 2.
                GatherWindow(image, &p, b / p.BlocksWide, b % p.BlocksWide, &pw.scratch);
                double m[4] = {0, 0, 0, 0};
                for (int i = 0; i < 81; ++i)
                {
                    UpdateCovarSumI(&pw.sum, 0, pw.scratch.WindowPixels[i], weights()[size_t(i)]);
                    for (int c = 0; c < 4; ++c)
                        m[c] += double(weights()[size_t(i)]) * pw.scratch.WindowPixels[i][c];
                }
                // The weights sum to 1, so the weighted sums are already the mean and need no
                // division.
                for (int c = 0; c < 4; ++c)
                    pw.mean[c] = float(m[c]);
                float values[4], vectors[16];
                CovarSumToSortedEigenVecs(&pw.sum, pw.mean, values, vectors);
                InitOrientedBBox(&pw.box, vectors);
                out.push_back(pw);
            }
            FreeImage(image);
        }
        // With at most 700 windows from each photograph, this cut can only take effect from the
        // sixth one on; it drops windows from the end of the list.
        if (out.size() > 4096)
            out.resize(4096);
        return out;
    }();
    return loaded;
}

void BM_EigenSolve(benchmark::State& state)
{
    const auto& ws = windows();
    // Must come before the loop, which reads ws[0] without a check.
    if (ws.empty())
        return state.SkipWithError("no test photographs");
    size_t i = 0;
    float values[4], vectors[16];
    for (auto _ : state)
    {
        CovarSumToSortedEigenVecs(&ws[i].sum, ws[i].mean, values, vectors);
        benchmark::DoNotOptimize(vectors);
        if (++i == ws.size())
            i = 0;
    }
    state.counters["windows"] = double(ws.size());
}

void BM_PartitionSearch(benchmark::State& state)
{
    const auto& ws = windows();
    if (ws.empty())
        return state.SkipWithError("no test photographs");
    const int exhaustive = int(state.range(0));
    size_t i = 0;
    uint8_t a[4], b[4];
    for (auto _ : state)
    {
        // The box is ready made in the window, so the time covers the search without the
        // eigen-solve that supplies its axis.
        PickRepsByProjectingPixelsOntoAxis(&params(), 1, exhaustive, 1, &ws[i].scratch, weights().data(), 81,
                                           &ws[i].box, a, b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        if (++i == ws.size())
            i = 0;
    }
    state.counters["windows"] = double(ws.size());
}

// A fit per window: the central block's bilinear weights, each pixel's
// nearest modulation between the window's partition pair, and the error
// left by that pair.
void BM_CentralFit(benchmark::State& state)
{
    const auto& ws = windows();
    if (ws.empty())
        return state.SkipWithError("no test photographs");
    // One record per window, filled completely before timing starts, so that the loop further down
    // measures the fit alone.
    std::vector<PackedFittingParams> records(ws.size());
    for (size_t w = 0; w < ws.size(); ++w)
    {
        PackedFittingParams& p = records[w];
        if (!InitialisePackedFittingParams(81, false, 0, nullptr, &p))
            return state.SkipWithError("out of memory");
        uint8_t a[4], b[4];
        PickRepsByProjectingPixelsOntoAxis(&params(), 1, 0, 1, &ws[w].scratch, weights().data(), 81, &ws[w].box,
                                           a, b);
        for (int i = 0; i < 81; ++i)
        {
            const int y = i / 9, x = i % 9;
            // A tent in both directions: 64 at the centre pixel, 48 one step beside it, 0 along
            // the window's border.
            p.CentralWeights[i] = (8 - 2 * std::abs(y - 4)) * (8 - 2 * std::abs(x - 4));
            const uint8_t* px = ws[w].scratch.WindowPixels[i];
            int bestMod = 0;
            float bestError = 1e30f;
            float bestColour[4] = {0, 0, 0, 0};
            // The four mixes tried are 0, 3/8, 5/8 and 1. An equal error does not replace the best
            // so far, so the earlier value wins a tie.
            for (int mod : {0, 3, 5, 8})
            {
                float c[4];
                MixPixelF(c, a, b, float(mod) / 8.0f);
                float e = 0.0f;
                for (int k = 0; k < 4; ++k)
                    e += (float(px[k]) - c[k]) * (float(px[k]) - c[k]);
                if (e < bestError)
                {
                    bestError = e;
                    bestMod = mod;
                    std::memcpy(bestColour, c, sizeof c);
                }
            }
            p.ModulationValues[i] = bestMod;
            p.PixelWeights[i] = 128.0f;
            // The residual keeps its sign: a channel of 100 against a mix of 96 leaves +4.
            for (int k = 0; k < 4; ++k)
                p.ErrorColoursF[4 * i + k] = float(px[k]) - bestColour[k];
        }
    }
    size_t i = 0;
    float deltas[8];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(FitOnlyCentralRepPairsToWeights(81, &records[i], deltas));
        benchmark::DoNotOptimize(deltas);
        if (++i == records.size())
            i = 0;
    }
    // The records own what their initialisation set up, so they are released only after the last
    // timed fit.
    for (auto& p : records)
        ReleasePackedFittingParams(&p);
    state.counters["windows"] = double(ws.size());
}

} // namespace

BENCHMARK(BM_EigenSolve);
// Runs twice, with 0 for the plain search and 1 for the one with the exhaustive start grid.
BENCHMARK(BM_PartitionSearch)->Arg(0)->Arg(1)->ArgName("exhaustive");
BENCHMARK(BM_CentralFit);
