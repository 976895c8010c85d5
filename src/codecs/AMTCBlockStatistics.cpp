/*
 * Gathers the colour statistics of a block and of the window around it, from which the mode starts
 * are set up. Phase 0 sums the window, the punch-through set and the block's own pixels, then
 * derives a mean, axes and an oriented box for each. Phase 1 subtracts a bilinear blend of the
 * neighbours' mean colours from the window and does the same for what is left. Sets go through the
 * same steps: clear, add, divide where needed, build the axes, then grow the box, which needs its
 * axes first. Phase 1 reads the means that phase 0 wrote into the neighbours' records, so phase 0
 * must have finished for them.
 */
#include "codecs/AMTCBlockStatistics.h"

#include "codecs/AMTCGraphicsAnalysis.h"
#include "codecs/AMTCModeStarts.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// Minimum, maximum, weighted colour sum and product sums of one set, gathered
// in one pass.
struct SetSums
{
    float Min[4];
    float Max[4];
    double Colour[4];
    double Weight;
    CovarSum Products;
    uint32_t Count;
};

// An empty set keeps Min above Max, so isOneColour returns false for it. Callers have to check the
// weight or count to detect emptiness.
void clearSums(SetSums& s)
{
    for (int c = 0; c < 4; ++c)
    {
        s.Min[c] = FLT_MAX;
        s.Max[c] = -FLT_MAX;
        s.Colour[c] = 0.0;
    }
    s.Weight = 0.0;
    std::memset(&s.Products, 0, sizeof s.Products);
    s.Count = 0;
}

// The weight affects the sums but not Min and Max, so a pixel of weight 0 can still stop a set
// from being a single colour.
void addToSums(SetSums& s, const float colour[4], float weight)
{
    for (int c = 0; c < 4; ++c)
    {
        if (colour[c] < s.Min[c])
            s.Min[c] = colour[c];
        if (colour[c] > s.Max[c])
            s.Max[c] = colour[c];
        s.Colour[c] += double(colour[c] * weight);
    }
    s.Weight += double(weight);
    UpdateCovarSumF(&s.Products, colour, weight);
    ++s.Count;
}

// Turns colour and product sums into means. Weight and Count keep their old values, so callers can
// still test them afterwards.
void divideSums(SetSums& s, double divisor)
{
    for (double& c : s.Colour)
        c /= divisor;
    for (double& p : s.Products.Sum)
        p /= divisor;
}

bool isOneColour(const SetSums& s)
{
    for (int c = 0; c < 4; ++c)
        if (s.Min[c] != s.Max[c])
            return false;
    return true;
}

// Clamping comes before the cast because a float outside the range of uint8_t must not be
// converted. Halves round up: 127.5 becomes 128.
uint8_t roundComponent(float x)
{
    if (x < 0.0f)
        return 0;
    if (x > 255.0f)
        return 255;
    return uint8_t(std::floor(x + 0.5f));
}

// Axes and an empty box from the sums, or the single colour at the minimum.
// The mean colour is the (normalised) colour sum.
void buildStats(StatsSet& set, const SetSums& s)
{
    float mean[4];
    for (int c = 0; c < 4; ++c)
        mean[c] = float(s.Colour[c]);
    if (isOneColour(s))
    {
        set.SingleColour = 1;
        InitOrientedBBoxToSingleColour(&set.Box, s.Min);
    }
    else
    {
        float values[4];
        float axes[16];
        CovarSumToSortedEigenVecs(&s.Products, mean, values, axes);
        InitOrientedBBox(&set.Box, axes);
        set.SingleColour = 0;
    }
    for (int c = 0; c < 4; ++c)
        set.Colour[c] = roundComponent(mean[c]);
}

// The first generation looks at alpha alone, while the second needs all four components to be
// zero. The pixel (10, 0, 0, 0) is therefore transparent only in the first. At other bit depths no
// pixel counts as transparent.
bool isTransparent(const SearchParams* params, const uint8_t* p)
{
    if (params->BitsPerPixel != 4)
        return false;
    return params->SecondGeneration ? (p[0] | p[1] | p[2] | p[3]) == 0 : p[3] == 0;
}

void phase0(const SearchParams* params, StatsScratch* scratch, const uint8_t* mask, const float* w,
            RegionStats* region)
{
    const uint32_t n = uint32_t(params->WindowWidth) * params->WindowHeight;
    const uint8_t(*px)[4] = scratch->WindowPixels;
    const bool fourBpp = params->BitsPerPixel == 4;

    // The alpha a first-generation transparent pixel stands in with.
    float alphaStar = 0.0f;
    if (fourBpp && !params->SecondGeneration)
    {
        float weighted = 0.0f;
        float total = 0.0f;
        for (uint32_t j = 0; j < n; ++j)
            if (px[j][3] != 0)
            {
                weighted += w[j] * float(px[j][3]);
                total += w[j];
            }
        alphaStar = total != 0.0f ? std::round(weighted / total) : 0.0f;
    }

    SetSums window, punch, block;
    clearSums(window);
    clearSums(punch);
    clearSums(block);
    uint32_t transparentInWindow = 0; // D
    uint32_t transparentOwn = 0;      // T
    for (uint32_t j = 0; j < n; ++j)
    {
        float c[4];
        ConvertIntPixelToFloat(px[j], c);
        addToSums(window, c, w[j]);
        if (isTransparent(params, px[j]))
        {
            ++transparentInWindow;
            if (mask[j])
                ++transparentOwn;
            if (!params->SecondGeneration)
            {
                float stand[4] = {c[0], c[1], c[2], alphaStar};
                addToSums(punch, stand, w[j]);
            }
        }
        else
            addToSums(punch, c, w[j]);
        if (mask[j])
            addToSums(block, c, 1.0f);
    }

    if (block.Count > 0)
        divideSums(block, double(block.Count));
    // With no transparent pixel, or nothing but transparent ones, there is no separate set to
    // describe and the window statistics serve for both.
    bool punchIsCopy = transparentInWindow == 0 || transparentInWindow == n;
    if (!punchIsCopy)
    {
        if (punch.Weight > 0.0)
            divideSums(punch, punch.Weight);
        if (isOneColour(punch))
        {
            // If what remains is one colour and the block itself has no transparent pixel, the
            // window takes over that colour's bounds. buildStats then finds Min equal to Max and
            // treats the window as a single colour too, despite transparent pixels further out.
            if (transparentOwn == 0)
            {
                std::memcpy(window.Min, punch.Min, sizeof window.Min);
                std::memcpy(window.Max, punch.Max, sizeof window.Max);
            }
        }
        else if (!(punch.Weight > 0.0))
            punchIsCopy = true;
    }

    buildStats(region->WindowStats, window);
    buildStats(region->BlockStats, block);
    // The copy is made before any box grows, so the two boxes can take in different pixels in the
    // loop below.
    if (punchIsCopy)
        region->PunchThroughStats = region->WindowStats;
    else
        buildStats(region->PunchThroughStats, punch);

    for (uint32_t j = 0; j < n; ++j)
    {
        AddIColourToOrientedBBox(&region->WindowStats.Box, px[j]);
        // Transparent pixels stay out of the punch-through box unless the whole window is
        // transparent, when leaving them out would add nothing at all.
        if (transparentInWindow == n || !fourBpp || !isTransparent(params, px[j]))
            AddIColourToOrientedBBox(&region->PunchThroughStats.Box, px[j]);
        if (mask[j])
            AddIColourToOrientedBBox(&region->BlockStats.Box, px[j]);
    }
    if (OrientedBBoxIsEmpty(&region->PunchThroughStats.Box))
    {
        const uint8_t zero[4] = {0, 0, 0, 0};
        AddIColourToOrientedBBox(&region->PunchThroughStats.Box, zero);
    }

    // Only the block's own pixels decide this flag; transparency elsewhere in the window does not
    // set it.
    region->HasTransparency = transparentOwn > 0 ? 1 : 0;
    region->TwoBppSubMode = 0;
    region->LastChangePass = 0;
    region->LastOptimisedPass = 0;
    region->Memo = RefinementMemo{};
}

void phase1Residuals(const SearchParams* params, StatsScratch* scratch, const float* w, uint32_t row,
                     uint32_t column, RegionStats* const* rows, RegionStats* region)
{
    const int bw = params->BlockWidth;
    const int bh = params->BlockHeight;
    const int ww = params->WindowWidth;
    const int wh = params->WindowHeight;
    const uint8_t(*px)[4] = scratch->WindowPixels;

    float neighbour[3][3][4];
    for (int dy = 0; dy < 3; ++dy)
    {
        const uint32_t r = (row + params->BlocksHigh + uint32_t(dy) - 1) % params->BlocksHigh;
        for (int dx = 0; dx < 3; ++dx)
        {
            const uint32_t c = (column + params->BlocksWide + uint32_t(dx) - 1) % params->BlocksWide;
            ConvertIntPixelToFloat(rows[r][c].WindowStats.Colour, neighbour[dy][dx]);
        }
    }

    // Horizontal fractions, built by adding 1/W per column.
    float fx[AMTC_MAX_WINDOW_DIM];
    {
        const float step = 1.0f / float(bw);
        float f = 0.0f;
        for (int x = 0; x <= bw; ++x, f += step)
            fx[x] = f;
        f = step;
        for (int x = bw + 1; x < ww; ++x, f += step)
            fx[x] = f;
    }

    SetSums all, opaque;
    clearSums(all);
    clearSums(opaque);
    uint32_t interior = 0;
    uint32_t transparentInterior = 0; // I
    for (int y = 0; y < wh; ++y)
    {
        const int top = y <= bh ? 0 : 1;
        // The factor 0.25 ties this to a block height of 4. Window pixel x = 6, y = 1 at width 4
        // blends the upper and right blocks with fx = 0.5 and fy = 0.25.
        const float fy = y <= bh ? 0.25f * float(y) : 0.25f * float(y - bh);
        for (int x = 0; x < ww; ++x)
        {
            const int left = x <= bw ? 0 : 1;
            const int j = y * ww + x;
            float residual[4];
            for (int c = 0; c < 4; ++c)
            {
                const float* a0 = neighbour[top][left];
                const float* a1 = neighbour[top][left + 1];
                const float* b0 = neighbour[top + 1][left];
                const float* b1 = neighbour[top + 1][left + 1];
                const float upper = a0[c] + fx[x] * (a1[c] - a0[c]);
                const float lower = b0[c] + fx[x] * (b1[c] - b0[c]);
                residual[c] = float(px[j][c]) - (upper + fy * (lower - upper));
            }
            const bool transparent = isTransparent(params, px[j]);
            addToSums(all, residual, w[j]);
            if (!transparent)
                addToSums(opaque, residual, w[j]);
            // The outermost ring counts in the weighted sums but is left out of the stored
            // residuals, so it does not stretch the boxes. A 9 x 9 window stores 49 residuals.
            if (y >= 1 && y <= wh - 2 && x >= 1 && x <= ww - 2)
            {
                std::memcpy(scratch->Residuals[interior], residual, sizeof residual);
                scratch->ResidualTransparent[interior] = transparent ? 1 : 0;
                if (transparent)
                    ++transparentInterior;
                ++interior;
            }
        }
    }

    StatsSet& res = region->ResidualStats;
    StatsSet& opq = region->OpaqueResidualStats;
    if (transparentInterior == interior && interior > 0)
    {
        // Clearing the sums makes the mean residual 0, so the final colour below falls back to the
        // block's own window colour.
        clearSums(all);
        const float zero[4] = {0, 0, 0, 0};
        InitOrientedBBoxToSingleColour(&res.Box, zero);
        res.SingleColour = 1;
        opq = res;
    }
    else
    {
        buildStats(res, all);
        if (transparentInterior == 0 || !(opaque.Weight > 0.0))
            opq = res;
        else
        {
            divideSums(opaque, opaque.Weight);
            buildStats(opq, opaque);
        }
    }

    for (uint32_t k = 0; k < interior; ++k)
    {
        AddFColourToOrientedBBox(&res.Box, scratch->Residuals[k]);
        if (!scratch->ResidualTransparent[k])
            AddFColourToOrientedBBox(&opq.Box, scratch->Residuals[k]);
    }

    // Residuals are differences, so the block's window mean is added to bring colours and boxes
    // back to the RGBA range. This has to follow the loop above, which grows the boxes in residual
    // space. Colours are clamped: 200 plus a residual of 70 gives 255.
    const uint8_t* o = region->WindowStats.Colour;
    for (int c = 0; c < 4; ++c)
    {
        res.Colour[c] = roundComponent(float(o[c]) + float(all.Colour[c]));
        opq.Colour[c] = roundComponent(float(o[c]) + float(opaque.Colour[c]));
    }
    OffsetOrientedBBox(&res.Box, o);
    OffsetOrientedBBox(&opq.Box, o);
}

} // namespace

void SetupInitialGuesses(int phase, const AMTCImage* image, const SearchParams* params, StatsScratch* scratch,
                         uint32_t blockRow, uint32_t blockColumn, const uint8_t* blockMask,
                         const float* weightsA, const float* weightsB, RegionStats* const* regionRows)
{
    // Both phases read the window from scratch, so it is gathered anew on each call; scratch may
    // hold another block's pixels by then.
    GatherWindow(image, params, blockRow, blockColumn, scratch);
    RegionStats* region = &regionRows[blockRow][blockColumn];
    if (phase == 0)
    {
        phase0(params, scratch, blockMask, weightsB, region);
        return;
    }
    phase1Residuals(params, scratch, weightsB, blockRow, blockColumn, regionRows, region);
    const uint32_t islands = AnalyseGraphicsProperties(scratch, params, scratch->IslandIds, scratch->IslandOrder);
    // Few islands mean large flat areas. The integer division makes the limit 20 for a 9 x 9
    // window, so 19 islands still count as graphics and 20 do not.
    region->IsGraphics = islands < uint32_t(params->WindowHeight) * params->WindowWidth / 4 ? 1 : 0;
    region->IsSingleColour = region->WindowStats.SingleColour;
    SetUpStandardRepStarts(params, region, scratch, weightsA, blockRow, blockColumn);
}
