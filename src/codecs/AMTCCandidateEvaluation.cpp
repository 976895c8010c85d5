/*
 * Measures how well a set of block colours reproduces a window of pixels and records the
 * modulation choice of each pixel. The evaluators build quadrant groups from the neighbourhood's
 * colours, synthesise four colours per pixel, pick one and add its error to a sum per pixel
 * category. At 4 bpp pixels are chosen one by one, or by island so that similar pixels share a
 * choice. At 2 bpp some pixels are interpolated from stored neighbours, so stored pixels are
 * chosen, corrected by the residuals they caused and chosen again. The last two functions shift a
 * pair of colours and order candidates by error.
 */
#include "codecs/AMTCCandidateEvaluation.h"

#include <algorithm>
#include <cstring>

namespace
{

// Entry n is 1 / (2n), indexed by how many interpolated pixels gave a residual. It yields half
// their mean: two givers with a sum of 12 move the target by 3. A pixel has at most four givers.
const float Recips2N[5] = {1e10f, 1.0f / 2, 1.0f / 4, 1.0f / 6, 1.0f / 8};
constexpr uint32_t kPixels4bpp = 81;
constexpr uint32_t kPixels2bpp = 153;
constexpr uint32_t kRow2bpp = 17;

void Record(PackedFittingParams* fit, int32_t index, uint32_t choice, int32_t central, int32_t modulation,
            float pixelWeight, const uint8_t source[4], const uint8_t colour[4])
{
    fit->PixelChoices[index] = uint8_t(choice);
    fit->CentralWeights[index] = central;
    fit->ModulationValues[index] = modulation;
    fit->PixelWeights[index] = pixelWeight;
    // The signed error colours are optional and are skipped when the caller provides no buffer for
    // them.
    if (fit->ErrorColoursF)
        for (int ch = 0; ch < 4; ++ch)
            fit->ErrorColoursF[4 * index + ch] = float(int(source[ch]) - int(colour[ch]));
}

// Plain blend of choices 0 and 3 by an interpolated modulation value.
void Interpolate(const uint8_t a[4], const uint8_t b[4], int32_t w, uint8_t out[4])
{
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = uint8_t((int32_t(a[ch]) * (8 - w) + int32_t(b[ch]) * w) >> 3);
}

} // namespace

// Squared error in which alpha differences count 30-fold if the source is fully transparent or
// fully opaque. Decoding 255 as 254 costs 900, while 128 as 127 costs 1. The largest possible
// value, 903 * 255 * 255, still fits in 32 bits.
uint32_t AMTCPixelMetric(const uint8_t source[4], const uint8_t decoded[4])
{
    const int32_t f = (source[3] == 0 || source[3] == 255) ? 30 : 1;
    int32_t e = 0;
    for (int ch = 0; ch < 3; ++ch)
    {
        const int32_t d = int32_t(source[ch]) - int32_t(decoded[ch]);
        e += d * d;
    }
    const int32_t da = f * (int32_t(source[3]) - int32_t(decoded[3]));
    return uint32_t(e + da * da);
}

// With reuse set, colours and weights must both be filled by an earlier call for the same pixel,
// as they are read in place of a new synthesis. Otherwise either may be null, and whichever is
// given receives the fresh values.
uint32_t SynthCandsAndBestFitPixel(const uint8_t source[4], const BlendPixel* pixel, const QuadrantGroups* groups,
                                   int32_t windowIndex, bool twoLevel, PackedFittingParams* fit, uint32_t* choice,
                                   bool reuse, uint8_t (*colours)[4], ChoiceWeights* weights)
{
    uint8_t own[4][4];
    ChoiceWeights ownWeights;
    const uint8_t (*c)[4] = own;
    const ChoiceWeights* w = &ownWeights;
    if (reuse)
    {
        c = colours;
        w = weights;
    }
    else
    {
        SynthesisePixelColourChoices(pixel, groups, own, &ownWeights);
        if (colours)
            std::memcpy(colours, own, sizeof(own));
        if (weights)
            *weights = ownWeights;
    }
    uint32_t e[4];
    for (int k = 0; k < 4; ++k)
        e[k] = AMTCPixelMetric(source, c[k]);

    uint32_t k = 0;
    uint32_t error = 0;
    if (twoLevel && pixel->ModulationCode == 1)
    {
        // A one-bit pixel can store just the two end choices; a tie goes to 3.
        k = e[3] <= e[0] ? 3 : 0;
        error = e[k];
    }
    else if (pixel->TransparentToPunch && source[3] == 0 && c[2][3] == 0)
    {
        // When source and choice 2 both have zero alpha, the colour underneath is irrelevant, so
        // the choice counts as exact whatever its RGB difference.
        k = 2;
        error = 0;
    }
    else
    {
        // The best middle choice meets the best end choice. Ties favour 2 over 1, 0 over 3 and the
        // middle over the end: errors 5, 4, 4, 5 give choice 2.
        const uint32_t m = e[1] < e[2] ? 1 : 2;
        const uint32_t x = e[0] > e[3] ? 3 : 0;
        k = e[m] > e[x] ? x : m;
        error = e[k];
    }
    Record(fit, windowIndex, k, w->Central[k], w->Modulation[k], float(w->Pixel[k]), source, c[k]);
    *choice = k;
    return error;
}

void EvalAllCandsAndGetErrors4BPP(const BlendPixel* blend, const uint8_t* window,
                                  const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                  int32_t evaluateBorder, WindowErrors* errors)
{
    QuadrantGroups groups;
    BuildQuadrantGroups(neighbourPairs, &groups);
    int64_t sums[3] = {0, 0, 0};
    for (uint32_t p = 0; p < kPixels4bpp; ++p)
    {
        // Skipped border pixels leave their old entries in fit, so a caller must not read those as
        // results of this call.
        if (blend[p].Category == 0 && !evaluateBorder)
            continue;
        uint32_t choice = 0;
        sums[blend[p].Category] += SynthCandsAndBestFitPixel(window + 4 * p, &blend[p], &groups, int32_t(p), false,
                                                             fit, &choice, false, nullptr, nullptr);
    }
    // Category 1 pixels are part of the window error as well as being the block's own error.
    // BorderError keeps its previous value unless the border was evaluated.
    errors->WindowError = sums[1] + sums[2];
    errors->OwnError = sums[1];
    if (evaluateBorder)
        errors->BorderError = sums[0];
}

void EvalAllCandsAndGetErrors2BPP(const BlendPixel* blend, const uint8_t* window,
                                  const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                  WindowErrors* errors)
{
    QuadrantGroups groups;
    BuildQuadrantGroups(neighbourPairs, &groups);
    int32_t v[kPixels2bpp];
    uint8_t colours[kPixels2bpp][4][4];
    ChoiceWeights weights[kPixels2bpp];
    int32_t residual[kPixels2bpp][4];
    uint8_t counts[kPixels2bpp];
    std::memset(v, 0, sizeof(v));
    std::memset(residual, 0, sizeof(residual));
    std::memset(counts, 0, sizeof(counts));
    int64_t sums[3] = {0, 0, 0};

    // Stored pixels first: the interpolated ones are built from their values.
    for (uint32_t p = 0; p < kPixels2bpp; ++p)
        if (blend[p].ModulationCode <= 1)
        {
            uint32_t choice = 0;
            SynthCandsAndBestFitPixel(window + 4 * p, &blend[p], &groups, int32_t(p), true, fit, &choice, false,
                                      colours[p], &weights[p]);
            // v holds modulation values rather than choice numbers, because the interpolation
            // averages values on the 0 .. 8 scale.
            v[p] = StdWeightMapU8[choice];
        }

    // Interpolated pixels hand their residuals back to the stored pixels they
    // were interpolated from.
    for (uint32_t p = 0; p < kPixels2bpp; ++p)
    {
        const uint32_t code = blend[p].ModulationCode;
        if (code < 2)
            continue;
        const uint32_t row = p / kRow2bpp, column = p % kRow2bpp;
        const int32_t w = ComputeInterpolatedModVal(code, row, column, v);
        SynthesisePixelColourChoices(&blend[p], &groups, colours[p], &weights[p]);
        uint8_t colour[4];
        Interpolate(colours[p][0], colours[p][3], w, colour);
        const uint8_t* source = window + 4 * p;
        // Interpolated pixels have no choice of their own, so 0 is recorded as a placeholder and
        // the modulation value w carries the result.
        Record(fit, int32_t(p), 0, weights[p].Central[0], w, 128.0f, source, colour);
        int32_t d[4];
        for (int ch = 0; ch < 4; ++ch)
            d[ch] = int32_t(source[ch]) - int32_t(colour[ch]);
        auto give = [&](uint32_t q) {
            for (int ch = 0; ch < 4; ++ch)
                residual[q][ch] += d[ch];
            ++counts[q];
        };
        // The residual goes to the pixels the code interpolates from: code 3 skips the vertical
        // pair, code 4 the horizontal pair, and code 2 uses both. The bounds tests keep q inside
        // the 9 x 17 grid and stop it from slipping into the next row.
        if (code != 4)
        {
            if (column > 0)
                give(p - 1);
            if (column < kRow2bpp - 1)
                give(p + 1);
        }
        if (code != 3)
        {
            if (row > 0)
                give(p - kRow2bpp);
            if (row < 8)
                give(p + kRow2bpp);
        }
    }

    // Stored pixels again, aiming at the source plus the residuals they caused.
    for (uint32_t p = 0; p < kPixels2bpp; ++p)
        if (blend[p].ModulationCode <= 1)
        {
            const uint8_t* source = window + 4 * p;
            uint8_t target[4];
            for (int ch = 0; ch < 4; ++ch)
            {
                if (counts[p] == 0)
                {
                    target[ch] = source[ch];
                    continue;
                }
                // A source value of 100 with two givers and a residual sum of 14 becomes 103.5,
                // cut to 103. The clamp must precede the cast, since the sum can leave 0 .. 255.
                float t = float(source[ch]) + float(residual[p][ch]) * Recips2N[counts[p]];
                t = std::min(255.0f, std::max(0.0f, t));
                target[ch] = uint8_t(t);
            }
            uint32_t choice = 0;
            // The colours depend on the blend and the groups, not on the target, so those of the
            // first pass are reused. The error colours recorded here are relative to the shifted
            // target.
            SynthCandsAndBestFitPixel(target, &blend[p], &groups, int32_t(p), true, fit, &choice, true, colours[p],
                                      &weights[p]);
            // The returned error refers to the target, so the error against the real source is
            // worked out again for the sums.
            sums[blend[p].Category] += AMTCPixelMetric(source, colours[p][choice]);
            v[p] = StdWeightMapU8[choice];
        }

    // The second choice may have changed values in v, so the interpolated pixels are computed once
    // more before their errors count. Their synthesised colours are still valid.
    for (uint32_t p = 0; p < kPixels2bpp; ++p)
    {
        const uint32_t code = blend[p].ModulationCode;
        if (code < 2)
            continue;
        const int32_t w = ComputeInterpolatedModVal(code, p / kRow2bpp, p % kRow2bpp, v);
        uint8_t colour[4];
        Interpolate(colours[p][0], colours[p][3], w, colour);
        const uint8_t* source = window + 4 * p;
        Record(fit, int32_t(p), 0, weights[p].Central[0], w, 128.0f, source, colour);
        sums[blend[p].Category] += AMTCPixelMetric(source, colour);
    }
    errors->WindowError = sums[1] + sums[2];
    errors->OwnError = sums[1];
}

// Expects islandOrder to list the window pixels with equal ids next to each other; an id that
// appears in two separate runs would be treated as two islands. Within a run, the coarsely
// interpolated non-border pixels share one choice per cell type, and the rest are chosen
// individually.
void EvalIslandCandsAndGetErrors4BPP(const BlendPixel* blend, const uint8_t* window,
                                     const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], PackedFittingParams* fit,
                                     bool firstIteration, const uint8_t* islandIds, const uint8_t* islandOrder,
                                     WindowErrors* errors)
{
    QuadrantGroups groups;
    BuildQuadrantGroups(neighbourPairs, &groups);
    int64_t sums[3] = {0, 0, 0};
    uint32_t start = 0;
    while (start < kPixels4bpp)
    {
        uint32_t end = start + 1;
        while (end < kPixels4bpp && islandIds[islandOrder[end]] == islandIds[islandOrder[start]])
            ++end;

        // Errors are kept by cell type (0 plain, 1 punch-through), choice and pixel category. The
        // category must be kept apart because the shared choice is picked on the total, while the
        // own and window errors need their parts.
        int64_t S[2][4][3];
        std::memset(S, 0, sizeof(S));
        uint32_t n[2] = {0, 0};
        uint8_t grouped[kPixels4bpp];
        uint32_t numGrouped = 0;
        for (uint32_t pos = start; pos < end; ++pos)
        {
            const uint32_t p = islandOrder[pos];
            const BlendPixel& b = blend[p];
            const uint8_t* source = window + 4 * p;
            if (b.PaletteFlag == 0 && b.InterpolationType == 0 && b.Category != 0)
            {
                uint8_t colours[4][4];
                ChoiceWeights w;
                SynthesisePixelColourChoices(&b, &groups, colours, &w);
                const uint32_t g = b.PunchThrough ? 1 : 0;
                for (int k = 0; k < 4; ++k)
                    S[g][k][b.Category] += AMTCPixelMetric(source, colours[k]);
                ++n[g];
                grouped[numGrouped++] = uint8_t(p);
                continue;
            }
            // Border pixels of the palette and of the finer interpolation
            // only count towards the border error of the first iteration.
            if (!firstIteration && b.Category == 0 && (b.PaletteFlag || b.InterpolationType == 2))
                continue;
            uint32_t choice = 0;
            sums[b.Category] += SynthCandsAndBestFitPixel(source, &b, &groups, int32_t(p), false, fit, &choice,
                                                          false, nullptr, nullptr);
        }

        if (numGrouped > 0)
        {
            int64_t T[2][4];
            for (int g = 0; g < 2; ++g)
                for (int k = 0; k < 4; ++k)
                    T[g][k] = S[g][k][0] + S[g][k][1] + S[g][k][2];
            uint32_t a0 = 0, a1 = 0;
            if (n[0] == 0 || n[1] == 0)
            {
                const int g = n[0] == 0 ? 1 : 0;
                const int64_t* t = T[g];
                // With one cell type the choice with the smallest total wins. The strict
                // comparisons settle ties in the order 3, 0, 1, 2, so totals 5, 4, 4, 5 give 1,
                // unlike the single-pixel selection.
                uint32_t a = 3;
                if (t[2] < std::min(std::min(t[1], t[0]), t[3]))
                    a = 2;
                else if (t[1] < std::min(t[0], t[3]))
                    a = 1;
                else if (t[0] < t[3])
                    a = 0;
                a0 = a1 = a;
                for (int c = 0; c < 3; ++c)
                    sums[c] += S[g][a][c];
            }
            else
            {
                // F(x, y) is the island's error when plain cells take choice x and punch-through
                // cells take y. Six pairs are tried, starting from (0, 0), and a later pair must
                // be strictly better to replace the current one.
                auto F = [&](uint32_t x, uint32_t y) { return T[0][x] + T[1][y]; };
                if (F(3, 3) < F(0, 0))
                    a0 = a1 = 3;
                if (F(0, 2) < F(a0, a1))
                {
                    a0 = 0;
                    a1 = 2;
                }
                if (F(3, 2) < F(a0, a1))
                {
                    a0 = 3;
                    a1 = 2;
                }
                // The pair (2, 1) must beat both (1, 1) and the best so far. If F(2, 1) is 11,
                // F(1, 1) is 8 and the best is 9, the second branch selects (1, 1).
                if (F(2, 1) < std::min(F(1, 1), F(a0, a1)))
                {
                    a0 = 2;
                    a1 = 1;
                }
                else if (F(1, 1) < F(a0, a1))
                {
                    a0 = 1;
                    a1 = 1;
                }
                for (int c = 0; c < 3; ++c)
                    sums[c] += S[0][a0][c] + S[1][a1][c];
            }
            // Recording waits until the shared choice is known. The colours were not kept from the
            // first loop, so they are synthesised again here.
            for (uint32_t q = 0; q < numGrouped; ++q)
            {
                const uint32_t p = grouped[q];
                uint8_t colours[4][4];
                ChoiceWeights w;
                SynthesisePixelColourChoices(&blend[p], &groups, colours, &w);
                const uint32_t a = blend[p].PunchThrough ? a1 : a0;
                Record(fit, int32_t(p), a, w.Central[a], w.Modulation[a], float(w.Pixel[a]), window + 4 * p,
                       colours[a]);
            }
        }
        start = end;
    }
    errors->WindowError = sums[1] + sums[2];
    errors->OwnError = sums[1];
    if (firstIteration)
        errors->BorderError = sums[0];
}

// Moves p by step and lets q follow. If step does not point away from q, q lands three quarters of
// the way to the new p; otherwise q takes the old p. With p = 100 and q = 140 in one channel, step
// 8 gives 108 and 116, and step -8 gives 92 and 100. The results are not clamped to 0 .. 255.
void AdjustUnderusedCandidates(uint32_t p, uint32_t q, const float step[4], float pOut[4], float qOut[4])
{
    float dot = 0.0f;
    float oldP[4];
    for (int ch = 0; ch < 4; ++ch)
    {
        const int32_t pc = int32_t((p >> (8 * ch)) & 0xFFu);
        const int32_t qc = int32_t((q >> (8 * ch)) & 0xFFu);
        oldP[ch] = float(pc);
        pOut[ch] = float(pc) + step[ch];
        dot += float(qc - pc) * step[ch];
    }
    // A second loop is needed because the direction test uses the dot product over all four
    // channels.
    for (int ch = 0; ch < 4; ++ch)
    {
        const float qc = float((q >> (8 * ch)) & 0xFFu);
        qOut[ch] = dot >= 0.0f ? qc * 0.25f + pOut[ch] * 0.75f : oldP[ch];
    }
}

// Orders by total error, smallest first, then by own error. The 64-bit difference is reduced to
// its sign, since cutting it to int could lose the high bits and turn a large difference into 0.
int CompareCandidates(const void* a, const void* b)
{
    const RepPair* x = static_cast<const RepPair*>(a);
    const RepPair* y = static_cast<const RepPair*>(b);
    int64_t d = x->Error - y->Error;
    if (d == 0)
        d = x->OwnError - y->OwnError;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}
