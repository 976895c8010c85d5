/*
 * Reduces a window of pixels to a few representative colours. One path projects the pixels onto
 * the box's first axis, sorts them, builds running sums and lets ImprovePartition search for two
 * end positions; the pixels nearest the ends are then averaged into colours A and B.
 * ImprovePartition relies on that sorting and on the sums, including one extra record past the
 * last pixel that holds the totals. The other path grows a palette for an 81-pixel window by
 * repeatedly assigning pixels to their nearest entry, averaging, merging duplicates and adding the
 * worst-matched pixel.
 */
#include "codecs/AMTCPartition.h"

#include "codecs/AMTCUtilities.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

const char kSourcePath[] = "Library/Source/Codecs/RUVEV/amtc/amtc_localised";

// Ends the process instead of returning, so callers can go on to index their fixed-size arrays
// without an error path.
[[noreturn]] void windowSizePanic(const char* function, uint32_t pixelCount, uint32_t expected)
{
    fprintf_flush(stderr, "PANIC: %s: window of %u pixels, expected %u at %s\n", function, pixelCount, expected,
                  kSourcePath);
    std::exit(1);
}

// Dot product of the axis with the four channels. The brackets spell out the order of the float
// additions, on which the rounded result depends.
float projectPixel(const float axis[4], const uint8_t* p)
{
    return (((0.0f + axis[0] * float(p[0])) + axis[1] * float(p[1])) + axis[2] * float(p[2])) +
           axis[3] * float(p[3]);
}

// First index in [from, count) whose projection is at least x, searched from
// a hint; the sorted order makes the answer independent of the hint.
uint32_t firstAtLeast(const PixelInfo* r, uint32_t count, uint32_t hint, float x)
{
    uint32_t i = hint > count ? count : hint;
    // Steps back over equal projections too, so that ties give the first of them: for 1, 3, 3, 7
    // with x = 3 and hint 3 the answer is 1. A result equal to count means that no record reaches
    // x.
    while (i > 0 && r[i - 1].Projection >= x)
        --i;
    while (i < count && r[i].Projection < x)
        ++i;
    return i;
}

// Total weight, weight times projection, and weight times squared projection over a run of sorted
// records; enough to get the run's error against a level without visiting its pixels.
struct GroupSums
{
    double w;
    double wt;
    double wt2;
};

// Differences of the running sums, so the cost does not depend on the run's length. An end equal
// to count reads the extra record, and an empty run gives zeros.
GroupSums groupSums(const PixelInfo* r, uint32_t begin, uint32_t end)
{
    return GroupSums{r[end].PrefixWeight - r[begin].PrefixWeight,
                     r[end].PrefixWeightedProjection - r[begin].PrefixWeightedProjection,
                     r[end].PrefixWeightedSquare - r[begin].PrefixWeightedSquare};
}

// Sum of w (t - level)^2, expanded. Unit weights at 2 and 4 against level 3 give 20 - 36 + 18 = 2.
// Rounding can push a tiny result below zero, hence the clamp.
double groupError(const GroupSums& g, float level)
{
    const double l = level;
    const double e = (g.wt2 - 2.0 * l * g.wt) + l * l * g.w;
    return e > 0.0 ? e : 0.0;
}

// Averages the pixels' own channels, not their projections, so the result may lie off the axis.
// The run must not be empty, as its weight is the divisor.
void weightedMeanColour(const PixelInfo* r, uint32_t begin, uint32_t end, const StatsScratch* scratch,
                        float out[4])
{
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = begin; i < end; ++i)
    {
        const uint8_t* p = scratch->WindowPixels[r[i].PixelIndex];
        for (int c = 0; c < 4; ++c)
            sum[c] += r[i].Weight * float(p[c]);
    }
    const float w = float(r[end].PrefixWeight - r[begin].PrefixWeight);
    for (int c = 0; c < 4; ++c)
        out[c] = sum[c] / w;
}

void writeColours(const SearchParams* params, int snap, const float a[4], const float b[4], uint8_t outA[4],
                  uint8_t outB[4])
{
    if (snap)
    {
        MapToRepresentableColours(params->SecondGeneration, a, b, outA, outB);
        return;
    }
    for (int c = 0; c < 4; ++c)
    {
        // Clamped before the conversion, since casting a float outside the byte's range is
        // undefined. Halves round up: 127.5 gives 128.
        const float x = a[c] < 0.0f ? 0.0f : a[c] > 255.0f ? 255.0f : a[c];
        const float y = b[c] < 0.0f ? 0.0f : b[c] > 255.0f ? 255.0f : b[c];
        outA[c] = uint8_t(std::floor(x + 0.5f));
        outB[c] = uint8_t(std::floor(y + 0.5f));
    }
}

} // namespace

// Compares rather than subtracts: a difference turned into int would make 1.25 and 1.75 look
// equal.
int OrderPixelInfo(const void* a, const void* b)
{
    const float x = static_cast<const PixelInfo*>(a)->Projection;
    const float y = static_cast<const PixelInfo*>(b)->Projection;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Alternates two steps for at most 20 passes: cut the sorted records into four groups around
// levels at 0, 3/8, 5/8 and 1 of the way from lo to hi, then refit lo and hi to these groups by
// least squares. The ends with the lowest error scored are written back. The records must be
// sorted, with running sums filled up to index count, and reciprocalWeight must be one over their
// total weight.
float ImprovePartition(const PixelInfo* records, uint32_t count, float* lo, float* hi, float reciprocalWeight,
                       float minProjection, float maxProjection, float range)
{
    if (count < 2 || minProjection == maxProjection)
        return 0.0f;
    float curLo = *lo;
    float curHi = *hi;
    if (curLo > curHi)
    {
        const float t = curLo;
        curLo = curHi;
        curHi = t;
    }
    float bestLo = curLo;
    float bestHi = curHi;
    float bestError = FLT_MAX;
    // First guesses for the three cuts at a quarter, half and three quarters: 9 records give 3, 5
    // and 7. They only shorten the search in the first pass.
    uint32_t hintK = (count - 1) / 4 + 1;
    uint32_t hintN = (count - 1) / 2 + 1;
    uint32_t hintR = (3 * count - 3) / 4 + 1;
    uint32_t misses = 0;

    for (int pass = 0; pass < 20; ++pass)
    {
        const float l0 = curLo;
        const float l1 = 0.375f * curHi + 0.625f * curLo;
        float l2 = 0.625f * curHi + 0.375f * curLo;
        if (!(l2 < curHi))
            l2 = curLo;
        const float l3 = curHi;

        // The cuts lie midway between neighbouring levels. Ends 0 and 80 give levels 0, 30, 50, 80
        // and cuts at 15, 40 and 65. The clamps keep d <= m <= u and all three inside the range of
        // projections.
        float u = (l2 + curHi) / 2.0f;
        if (u > maxProjection)
            u = maxProjection;
        float m = (curHi + curLo) / 2.0f;
        if (m > u)
            m = u;
        float d = (curLo + l1) / 2.0f;
        if (d > m)
            d = m;
        if (d < minProjection)
            d = minProjection;
        if (u < minProjection)
            u = minProjection;
        if (m < minProjection)
            m = minProjection;

        // The cuts may coincide but not cross, so no run has a negative length. The first group
        // keeps at least one record through k >= 1, and the last one because u does not exceed the
        // largest projection.
        uint32_t k = firstAtLeast(records, count, hintK, d);
        if (k < 1)
            k = 1;
        uint32_t n = firstAtLeast(records, count, hintN, m);
        if (n < k)
            n = k;
        uint32_t r = firstAtLeast(records, count, hintR, u);
        if (r < n)
            r = n;
        // The same cuts as in the previous pass would lead to the same fit, so nothing further can
        // change. The first pass is exempt because its hints are only guesses.
        if (pass > 0 && k == hintK && n == hintN && r == hintR)
            break;

        const GroupSums g0 = groupSums(records, 0, k);
        const GroupSums g1 = groupSums(records, k, n);
        const GroupSums g2 = groupSums(records, n, r);
        const GroupSums g3 = groupSums(records, r, count);
        const double e0 = groupError(g0, l0);
        const double e1 = groupError(g1, l1);
        const double e2 = groupError(g2, l2);

        // Least-squares line through (alpha, t) with alpha 0, 3/8, 5/8, 1.
        const float w1 = float(g1.w);
        const float w2 = float(g2.w);
        const float w3 = float(g3.w);
        const float meanA = (0.375f * w1 + 0.625f * w2 + w3) * reciprocalWeight;
        // The factors are the squares of 3/8 and 5/8. Group 0 has alpha 0 and so drops out of each
        // sum except the mean projection.
        const float meanA2 = (0.140625f * w1 + 0.390625f * w2 + w3) * reciprocalWeight;
        const float meanAT = (0.375f * float(g1.wt) + 0.625f * float(g2.wt) + float(g3.wt)) * reciprocalWeight;
        const float meanT = float(records[count].PrefixWeightedProjection) * reciprocalWeight;
        const float var = meanA2 - meanA * meanA;
        const float cov = meanAT - meanT * meanA;
        // Limits the distance between the ends to the full range. The comparison also catches a
        // zero variance with a zero covariance, which would otherwise divide zero by zero.
        const float slope = std::fabs(cov) >= std::fabs(var * range) ? range : cov / var;
        const float intercept = meanT - meanA * slope;
        // The fitted line at alpha 0 is one end and at alpha 1 the other; they are put in order
        // and clamped to the projections that occur.
        float newLo = intercept;
        float newHi = intercept + slope;
        if (newLo > newHi)
        {
            const float t = newLo;
            newLo = newHi;
            newHi = t;
        }
        newLo = newLo < minProjection ? minProjection : newLo > maxProjection ? maxProjection : newLo;
        newHi = newHi < minProjection ? minProjection : newHi > maxProjection ? maxProjection : newHi;
        if (newLo == curLo && newHi == curHi)
            break;

        const double e3 = groupError(g3, l3);
        float error = float(e0);
        error += float(e1);
        error += float(e2);
        error += float(e3);
        // The error belongs to the current ends with this pass's cuts, so those are the ends
        // stored, not the refitted ones. Four passes in a row without a gain are tolerated, the
        // fifth stops the search, and a gain resets the count.
        if (error < bestError)
        {
            bestError = error;
            bestLo = curLo;
            bestHi = curHi;
            misses = 0;
        }
        else if (misses > 3)
            break;
        else
            ++misses;

        curLo = newLo;
        curHi = newHi;
        hintK = k;
        hintN = n;
        hintR = r;
    }
    *lo = bestLo;
    *hi = bestHi;
    return bestError;
}

// Keeps the pixels that count as records and handles them by number: none gives two zero colours,
// one gives the same colour twice, and more are sorted and partitioned. The partition only decides
// which pixels belong to each end; the colours are averages of those pixels.
void PickRepsByProjectingPixelsOntoAxis(const SearchParams* params, int alphaFilter, int exhaustive, int snap,
                                        const StatsScratch* scratch, const float* weights, uint32_t pixelCount,
                                        const OrientedBBox* box, uint8_t colourA[4], uint8_t colourB[4])
{
    if (pixelCount > AMTC_MAX_WINDOW_PIXELS)
        windowSizePanic("PickRepsByProjectingPixelsOntoAxis", pixelCount, AMTC_MAX_WINDOW_PIXELS);

    // One record more than the largest window, for the totals that follow the last pixel.
    PixelInfo records[AMTC_MAX_WINDOW_PIXELS + 1];
    const float* axis = box->Axes[0];
    const bool filter = alphaFilter && params->BitsPerPixel == 4;
    uint32_t count = 0;
    float totalWeight = 0.0f;
    for (uint32_t i = 0; i < pixelCount; ++i)
    {
        const uint8_t* p = scratch->WindowPixels[i];
        // Pixels left out here have no influence on the colours. With SecondGeneration set, all
        // four bytes must be zero; otherwise zero alpha is enough. A pixel 10, 0, 0, 0 is
        // therefore kept in the first case and dropped in the second.
        if (filter && (params->SecondGeneration ? (p[0] | p[1] | p[2] | p[3]) == 0 : p[3] == 0))
            continue;
        // Zero weights must go, since the means below divide by sums of weights. For the others
        // only the magnitude counts.
        if (weights[i] == 0.0f)
            continue;
        PixelInfo& r = records[count++];
        r.Projection = projectPixel(axis, p);
        r.Weight = std::fabs(weights[i]);
        r.PixelIndex = i;
        totalWeight += r.Weight;
    }

    float a[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float b[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (count == 1)
    {
        ConvertIntPixelToFloat(scratch->WindowPixels[records[0].PixelIndex], a);
        ConvertIntPixelToFloat(scratch->WindowPixels[records[0].PixelIndex], b);
    }
    else if (count >= 2)
    {
        PixelInfo sortScratch[AMTC_MAX_WINDOW_PIXELS];
        moxmergesort(records, sortScratch, count, sizeof(PixelInfo), OrderPixelInfo);
        double w = 0.0;
        double wt = 0.0;
        double wt2 = 0.0;
        // Record i receives the sums of the records before it, so this must follow the sort.
        // Weights 1, 2 at projections 3, 5 give weights 0, 1, 3, weighted projections 0, 3, 13 and
        // squares 0, 9, 59. The pass with i = count stores the totals and stops before reading a
        // projection.
        for (uint32_t i = 0; i <= count; ++i)
        {
            records[i].PrefixWeight = w;
            records[i].PrefixWeightedProjection = wt;
            records[i].PrefixWeightedSquare = wt2;
            if (i == count)
                break;
            const float x = records[i].Weight * records[i].Projection;
            w += double(records[i].Weight);
            wt += double(x);
            wt2 += double(x * records[i].Projection);
        }
        const float tmin = records[0].Projection;
        const float tmax = records[count - 1].Projection;
        const float reciprocal = totalWeight != 0.0f ? 1.0f / totalWeight : 1.0f;

        // With equal projections there is no interval to partition, so the first and last records
        // supply the colours directly.
        if (tmin == tmax)
        {
            ConvertIntPixelToFloat(scratch->WindowPixels[records[0].PixelIndex], a);
            ConvertIntPixelToFloat(scratch->WindowPixels[records[count - 1].PixelIndex], b);
        }
        else
        {
            const float range = tmax - tmin;
            // The starting ends are the means of the outermost records that hold about an eighth
            // of the weight on either side. Sixteen records of weight 1 take the two lowest and
            // the two highest. Starting j at 1 and i at count - 1 keeps both divisors above zero.
            const double eighth = double(totalWeight * 0.125f);
            uint32_t j = 1;
            while (j < count - 2 && records[j].PrefixWeight < eighth)
                ++j;
            const float p = float(records[j].PrefixWeightedProjection / records[j].PrefixWeight);
            uint32_t i = count - 1;
            while (i > 0 && records[count].PrefixWeight - records[i].PrefixWeight < eighth)
                --i;
            const float q = float((records[count].PrefixWeightedProjection - records[i].PrefixWeightedProjection) /
                                  (records[count].PrefixWeight - records[i].PrefixWeight));
            float lo = p < q ? p : q;
            float hi = p < q ? q : p;
            if (lo < tmin)
                lo = tmin;
            if (hi > tmax)
                hi = tmax;
            float bestError = ImprovePartition(records, count, &lo, &hi, reciprocal, tmin, tmax, range);

            // Repeats the refinement from 28 further starts, the pairs of eight evenly spaced
            // positions, because one start may settle in a poor local minimum. Projections 0 to 70
            // give positions 0, 10, .. 70. An equal error keeps the earlier result.
            if (exhaustive)
            {
                float g[8];
                g[0] = tmin;
                g[1] = (6.0f * tmin + tmax) / 7.0f;
                g[2] = (2.0f * tmax + 5.0f * tmin) / 7.0f;
                g[3] = (3.0f * tmax + 4.0f * tmin) / 7.0f;
                g[4] = (4.0f * tmax + 3.0f * tmin) / 7.0f;
                g[5] = (5.0f * tmax + 2.0f * tmin) / 7.0f;
                g[6] = (6.0f * tmax + tmin) / 7.0f;
                g[7] = tmax;
                for (int k = 1; k < 7; ++k)
                    g[k] = g[k] < tmin ? tmin : g[k] > tmax ? tmax : g[k];
                for (int x = 0; x < 7; ++x)
                    for (int y = x + 1; y < 8; ++y)
                    {
                        if (!(g[x] < g[y]))
                            continue;
                        float l = g[x];
                        float h = g[y];
                        const float e = ImprovePartition(records, count, &l, &h, reciprocal, tmin, tmax, range);
                        if (e < bestError)
                        {
                            bestError = e;
                            lo = l;
                            hi = h;
                        }
                    }
            }

            // 3/16 and 13/16 are midway between the outer levels and their neighbours, matching
            // the outer cuts in ImprovePartition: ends 0 and 80 split at 15 and 65. Pixels between
            // the splits do not enter either colour.
            float splitA = 0.8125f * lo + 0.1875f * hi;
            if (splitA < lo)
                splitA = lo;
            if (splitA > hi)
                splitA = hi;
            float splitB = 0.1875f * lo + 0.8125f * hi;
            if (splitB < splitA)
                splitB = splitA;
            if (splitB > hi)
                splitB = hi;
            // Starting at 1, and beginB at count - 1, guarantees at least one pixel for each mean
            // even when no projection lies beyond the splits.
            uint32_t endA = 1;
            while (endA < count && records[endA].Projection < splitA)
                ++endA;
            uint32_t beginB = count - 1;
            while (beginB > 0 && records[beginB - 1].Projection > splitB)
                --beginB;
            weightedMeanColour(records, 0, endA, scratch, a);
            weightedMeanColour(records, beginB, count, scratch, b);

            // Difference of the squared lengths, with squared alpha counted four times. A negative
            // value means B is the smaller, and the swap makes A the smaller one.
            const float order = 4.0f * (b[3] * b[3] - a[3] * a[3]) +
                                ((b[2] * b[2] - a[2] * a[2]) + ((b[1] * b[1] - a[1] * a[1]) + (b[0] * b[0] - a[0] * a[0])));
            if (order < 0.0f)
                for (int c = 0; c < 4; ++c)
                {
                    const float t = a[c];
                    a[c] = b[c];
                    b[c] = t;
                }
        }
    }
    writeColours(params, snap, a, b, colourA, colourB);
}

// Sorts by rising count. With 81 pixels, one of them counted eight times, a count is at most 88,
// so the subtraction cannot overflow.
int OrderPaletteEntries(const void* a, const void* b)
{
    return int(static_cast<const PaletteAccumulator*>(a)->Count) -
           int(static_cast<const PaletteAccumulator*>(b)->Count);
}

// Clusters the masked pixels, starting from the two extremes along the axis. A round assigns
// pixels to entries, replaces the entries by averages and merges equal ones; every second round
// may also add the pixel that fits worst. It ends when the rounds run out or the worst distance is
// within errorThreshold.
void GeneratePaletteEntries(const float axis[4], const StatsScratch* scratch, const uint8_t* mask,
                            uint32_t pixelCount, uint32_t requestedEntries, uint32_t errorThreshold,
                            PaletteOutput* palette)
{
    if (pixelCount != 81)
        windowSizePanic("GeneratePaletteEntries", pixelCount, 81);
    const uint32_t allowed = requestedEntries < AMTC_MAX_PALETTE_ENTRIES ? requestedEntries : AMTC_MAX_PALETTE_ENTRIES;
    // Two rounds per allowed entry and one more: 4 entries give at most 9 rounds.
    uint32_t budget = 2 * allowed + 1;

    // The masked pixels with the smallest and the largest projection; the
    // first in window order wins a tie.
    int lowest = -1;
    int highest = -1;
    float lowestT = 0.0f;
    float highestT = 0.0f;
    for (uint32_t i = 0; i < pixelCount; ++i)
    {
        if (!mask[i])
            continue;
        const float t = projectPixel(axis, scratch->WindowPixels[i]);
        if (lowest < 0 || t < lowestT)
        {
            lowest = int(i);
            lowestT = t;
        }
        if (highest < 0 || t > highestT)
        {
            highest = int(i);
            highestT = t;
        }
    }
    palette->NumEntries = 0;
    // An empty mask yields a palette with no entries, and its entry array is left as it was.
    if (lowest < 0)
        return;

    uint8_t entries[AMTC_MAX_PALETTE_ENTRIES][4];
    uint32_t numEntries = 2;
    std::memcpy(entries[0], scratch->WindowPixels[lowest], 4);
    std::memcpy(entries[1], scratch->WindowPixels[highest], 4);

    for (;;)
    {
        PaletteAccumulator acc[AMTC_MAX_PALETTE_ENTRIES] = {};
        uint32_t farthestDistance = 0;
        uint32_t farthestPixel = uint32_t(lowest);
        for (uint32_t i = 0; i < pixelCount; ++i)
        {
            if (!mask[i])
                continue;
            const uint8_t* p = scratch->WindowPixels[i];
            // For a fully transparent or fully opaque pixel an alpha difference counts 30 times,
            // 900 times once squared, which draws it to entries of almost the same alpha: 255
            // against 254 already adds 900.
            const int32_t f = p[3] > 0 && p[3] < 255 ? 1 : 30;
            uint32_t nearest = 0;
            // An entry must be nearer than this to be chosen. Alpha 255 against 237 alone gives
            // (30 x 18)^2 = 291600, so a pixel that far from each entry goes to entry 0 with
            // distance 262144.
            uint32_t nearestDistance = 262144;
            for (uint32_t e = 0; e < numEntries; ++e)
            {
                const int32_t dr = int32_t(p[0]) - entries[e][0];
                const int32_t dg = int32_t(p[1]) - entries[e][1];
                const int32_t db = int32_t(p[2]) - entries[e][2];
                const int32_t da = f * (int32_t(p[3]) - entries[e][3]);
                const uint32_t d = uint32_t(dr * dr + dg * dg + db * db + da * da);
                if (d < nearestDistance)
                {
                    nearestDistance = d;
                    nearest = e;
                }
            }
            // Pixel 20 is the block's first pixel (row 2, column 2 of the window).
            const uint32_t weight = i == 20 ? 8 : 1;
            acc[nearest].Count += weight;
            for (int c = 0; c < 4; ++c)
                acc[nearest].Sum[c] += float(weight) * float(p[c]);
            // Among equally distant pixels the last one in window order is taken.
            if (nearestDistance >= farthestDistance)
            {
                farthestDistance = nearestDistance;
                farthestPixel = i;
            }
        }
        --budget;
        const bool last = budget == 0 || farthestDistance <= errorThreshold;
        // Sorted before the averages are taken, because the loop below rebuilds entry e from
        // accumulator e.
        if (last)
        {
            PaletteAccumulator sortScratch[AMTC_MAX_PALETTE_ENTRIES];
            moxmergesort(acc, sortScratch, numEntries, sizeof(PaletteAccumulator), OrderPaletteEntries);
        }
        for (uint32_t e = 0; e < numEntries; ++e)
        {
            // An entry without pixels keeps its colour, which also avoids a division by zero.
            // Averages are rounded to the nearest value by adding 0.5 before truncation.
            if (acc[e].Count != 0)
                for (int c = 0; c < 4; ++c)
                    entries[e][c] = uint8_t(acc[e].Sum[c] / float(acc[e].Count) + 0.5f);
            MakeApproximately5554(entries[e]);
        }
        // Compares the colours as they stand after MakeApproximately5554. The last entry fills the
        // gap left by a duplicate, so position j is tested again before moving on.
        for (uint32_t e = 0; e < numEntries; ++e)
        {
            uint32_t j = e + 1;
            while (j < numEntries)
            {
                if (std::memcmp(entries[j], entries[e], 4) == 0)
                {
                    std::memcpy(entries[j], entries[numEntries - 1], 4);
                    --numEntries;
                }
                else
                    ++j;
            }
        }
        if (last)
            break;
        // Adds on odd budgets only, so that a round of averaging follows before the next addition:
        // from 9, pixels may be added at 7, 5, 3 and 1. The check against allowed also keeps the
        // write inside entries.
        if ((budget & 1) != 0 && numEntries < allowed)
            std::memcpy(entries[numEntries++], scratch->WindowPixels[farthestPixel], 4);
    }

    palette->NumEntries = numEntries;
    std::memcpy(palette->Entries, entries, sizeof(entries[0]) * numEntries);
}
