/*
 * Turns sets of RGBA colours into principal axes and bounding boxes, and snaps colours to the
 * levels the texture format can store. Weighted moments are gathered in a CovarSum, which the
 * caller divides by the total weight; CovarSumToSortedEigenVecs then yields axes that seed an
 * OrientedBBox. The box must be given its axes before colours are added, and should hold at least
 * one colour before it is measured or clamped to. Snapping is separate: it reads constant tables
 * of levels and midpoints, with alpha deciding how many bits the colour channels get. No function
 * here keeps state between calls.
 */
#include "codecs/AMTCColourGeometry.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// The 8-bit value of a stored colour field: 5-bit fields replicate their top
// bits; 4- and 3-bit fields first widen to 5 bits the way the decoder does.
constexpr int levelOf(int bits, int v)
{
    // For example, 4-bit 9 (1001) widens to 19 (10011) and then to 156, while 3-bit 5 (101) widens
    // to 22 (10110) and then to 181. Zero maps to 0 and the highest code to 255 at each width.
    const int v5 = bits == 5 ? v : bits == 4 ? ((v << 1) | (v >> 3)) : ((v << 2) | (v >> 1));
    return (v5 << 3) | (v5 >> 2);
}

struct ByteMaps
{
    uint8_t rows[3][256];
};

// Tries every level for every byte at compile time. With 5 bits, byte 4 is equally far from 0 and
// 8 and becomes 0.
constexpr ByteMaps makeByteMaps()
{
    ByteMaps m{};
    for (int row = 0; row < 3; ++row)
    {
        const int bits = row + 3;
        for (int x = 0; x < 256; ++x)
        {
            int best = 0;
            int bestDist = 1 << 30;
            // Ascending levels with a strict test: an exact tie keeps the lower.
            for (int v = 0; v < (1 << bits); ++v)
            {
                const int d = levelOf(bits, v) > x ? levelOf(bits, v) - x : x - levelOf(bits, v);
                if (d < bestDist)
                {
                    bestDist = d;
                    best = levelOf(bits, v);
                }
            }
            m.rows[row][x] = uint8_t(best);
        }
    }
    return m;
}

struct FloatMaps
{
    LevelThreshold rows[3][32];
};

// Each entry covers a half-open range of 8 values. Neighbouring midpoints are at least 8 apart at
// these widths, so a range holds at most one and a single threshold per entry is enough.
constexpr FloatMaps makeFloatMaps()
{
    FloatMaps m{};
    for (int row = 0; row < 3; ++row)
    {
        const int bits = row + 3;
        const int count = 1 << bits;
        for (int k = 0; k < 32; ++k)
        {
            const float lo = float(8 * k);
            const float hi = float(8 * k + 8);
            // A threshold of 256 lies above any value looked up, so it marks an entry without a
            // midpoint.
            LevelThreshold e{256.0f, 0, 0};
            bool found = false;
            for (int v = 0; v + 1 < count && !found; ++v)
            {
                const float mid = float(levelOf(bits, v) + levelOf(bits, v + 1)) * 0.5f;
                if (mid >= lo && mid < hi)
                {
                    e = LevelThreshold{mid, uint8_t(levelOf(bits, v)), uint8_t(levelOf(bits, v + 1))};
                    found = true;
                }
            }
            if (!found)
            {
                // No midpoint inside: one level is nearest to the whole range.
                int v = 0;
                // Walks up to the first level whose upper midpoint is not below the range. With 5
                // bits, the range 128 to 136 has midpoints 127.5 and 136 on either side, so the
                // whole entry becomes level 132.
                while (v + 1 < count && float(levelOf(bits, v) + levelOf(bits, v + 1)) * 0.5f < lo)
                    ++v;
                e.Lower = e.Upper = uint8_t(levelOf(bits, v));
            }
            m.rows[row][k] = e;
        }
    }
    return m;
}

constexpr ByteMaps kByteMaps = makeByteMaps();
constexpr FloatMaps kFloatMaps = makeFloatMaps();

// Row numbers in the level tables, equal to the bit count minus 3.
enum
{
    kBits3 = 0,
    kBits4 = 1,
    kBits5 = 2
};

float project(const float axis[4], float r, float g, float b, float a)
{
    return (((0.0f + axis[0] * r) + axis[1] * g) + axis[2] * b) + axis[3] * a;
}

// Needs v from 0 to below 256, or the index leaves the 8 entries. A value exactly on the threshold
// goes up: 17 in set 0 gives 34.
uint8_t alphaLevel(int set, float v)
{
    const LevelThreshold& e = FloatMapAlphasBitTo8[set][int(v) >> 5];
    return v >= e.Threshold ? e.Upper : e.Lower;
}

// One colour channel of a pair: values at or outside the ends are the ends;
// a tie at the threshold pushes A down when a <= b and B up unless a > b.
void snapChannel(float a, float b, int rowA, int rowB, uint8_t& outA, uint8_t& outB)
{
    // The ends are levels at every bit depth, so they need no lookup. Handling them first also
    // keeps out-of-range values away from the table index.
    if (a <= 0.0f)
        outA = 0;
    else if (a >= 255.0f)
        outA = 255;
    else
    {
        const LevelThreshold& e = FloatMap3Through5BitTo8[rowA][int(a) >> 3];
        // With 5 bits for both, a = b = 4 sits on the midpoint of 0 and 8, so A becomes 0 and B
        // becomes 8. The pair then still spans the original value instead of collapsing onto one
        // level.
        outA = a > e.Threshold ? e.Upper : a < e.Threshold ? e.Lower : (a <= b ? e.Lower : e.Upper);
    }
    if (b <= 0.0f)
        outB = 0;
    else if (b >= 255.0f)
        outB = 255;
    else
    {
        const LevelThreshold& e = FloatMap3Through5BitTo8[rowB][int(b) >> 3];
        outB = b > e.Threshold ? e.Upper : b < e.Threshold ? e.Lower : (a > b ? e.Lower : e.Upper);
    }
}

} // namespace

// The tables are built at compile time, so these references are valid even during static
// initialisation of other code.
const uint8_t (&MapU8_3Through5BitTo8)[3][256] = kByteMaps.rows;
const LevelThreshold (&FloatMap3Through5BitTo8)[3][32] = kFloatMaps.rows;

// Set 0 holds the even multiples of 17 plus 255, set 1 the same without 255, and set 2 the odd
// multiples. Thresholds are midpoints, or 256 where one level fills the entry. Alpha 240 thus
// gives 238 in sets 0 and 1 but 255 in set 2.
const LevelThreshold FloatMapAlphasBitTo8[3][8] = {
    {{17.0f, 0, 34},
     {51.0f, 34, 68},
     {85.0f, 68, 102},
     {119.0f, 102, 136},
     {153.0f, 136, 170},
     {187.0f, 170, 204},
     {221.0f, 204, 238},
     {246.5f, 238, 255}},
    {{17.0f, 0, 34},
     {51.0f, 34, 68},
     {85.0f, 68, 102},
     {119.0f, 102, 136},
     {153.0f, 136, 170},
     {187.0f, 170, 204},
     {221.0f, 204, 238},
     {256.0f, 238, 238}},
    {{256.0f, 17, 17},
     {34.0f, 17, 51},
     {68.0f, 51, 85},
     {102.0f, 85, 119},
     {136.0f, 119, 153},
     {170.0f, 153, 187},
     {204.0f, 187, 221},
     {238.0f, 221, 255}},
};

// Centring shifts alpha as well as colour, so the mean later given to CovarSumToSortedEigenVecs
// must be shifted by the same 128. It keeps products small: 200 squared is 40000, where floats are
// 1/256 apart, while 72 squared is 5184, where they are 1/2048 apart.
void UpdateCovarSumI(CovarSum* sum, int centre, const uint8_t colour[4], float weight)
{
    const float offset = centre ? -128.0f : 0.0f;
    const float c[4] = {float(colour[0]) + offset, float(colour[1]) + offset, float(colour[2]) + offset,
                        float(colour[3]) + offset};
    UpdateCovarSumF(sum, c, weight);
}

void UpdateCovarSumF(CovarSum* sum, const float colour[4], float weight)
{
    const float r = colour[0];
    const float g = colour[1];
    const float b = colour[2];
    const float a = colour[3];
    double* s = sum->Sum;
    const float t = r * weight;
    s[0] += double(r * t);
    s[1] += double(t * g);
    s[2] += double(t * b);
    s[3] += double(t * a);
    const float u = g * weight;
    s[4] += double(g * u);
    s[5] += double(u * b);
    s[6] += double(u * a);
    const float v = b * weight;
    s[7] += double(b * v);
    s[8] += double(v * a);
    s[9] += double((a * a) * weight);
}

namespace
{

// Index of C(i, j), i <= j, in the packed upper triangle.
int tri(int i, int j)
{
    static const int kIndex[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};
    return kIndex[i][j];
}

// One Jacobi rotation that zeroes entry (p, q). The diagonal lives in d, and the columns of v
// collect the rotations. The entry must be nonzero if d[p] equals d[q], since theta would
// otherwise be 0/0; the caller passes only entries at or above a positive threshold.
void rotatePair(float c[10], float d[4], float v[4][4], int p, int q)
{
    const float a = c[tri(p, q)];
    const float h = d[q] - d[p];
    float t;
    // When the entry is negligible beside the diagonal gap, a / h is accurate enough and avoids
    // squaring a huge theta.
    if (std::fabs(a) < std::fabs(h) * 0x1p-23f)
        t = a / h;
    else
    {
        const float theta = 0.5f * h / a;
        // Takes the smaller root, so the angle stays within 45 degrees. With both diagonals 2 and
        // an entry of 1, theta is 0 and t is 1, giving diagonals 1 and 3.
        t = (theta < 0.0f ? -1.0f : 1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
    }
    const float cs = 1.0f / std::sqrt(t * t + 1.0f);
    const float sn = t * cs;
    d[p] = d[p] - a * t;
    d[q] = a * t + d[q];
    c[tri(p, q)] = 0.0f;
    for (int r = 0; r < 4; ++r)
    {
        if (r == p || r == q)
            continue;
        // Only the upper triangle is stored, so the indices are ordered before the lookup.
        const int ip = r < p ? tri(r, p) : tri(p, r);
        const int iq = r < q ? tri(r, q) : tri(q, r);
        const float xp = c[ip];
        const float xq = c[iq];
        c[ip] = cs * xp - sn * xq;
        c[iq] = cs * xq + sn * xp;
    }
    for (int r = 0; r < 4; ++r)
    {
        const float xp = v[r][p];
        const float xq = v[r][q];
        v[r][p] = cs * xp - sn * xq;
        v[r][q] = cs * xq + sn * xp;
    }
}

} // namespace

void CovarSumToSortedEigenVecs(const CovarSum* sum, const float mean[4], float eigenvalues[4],
                               float eigenvectors[16])
{
    float c[10];
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            c[tri(i, j)] = float(sum->Sum[tri(i, j)] - double(mean[i] * mean[j]));

    float v[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // From here on d is the live diagonal; the diagonal entries in c are not updated by the
    // rotations.
    float d[4] = {c[tri(0, 0)], c[tri(1, 1)], c[tri(2, 2)], c[tri(3, 3)]};

    float s = std::fabs(c[1]);
    s += std::fabs(c[2]);
    s += std::fabs(c[3]);
    s += std::fabs(c[5]);
    s += std::fabs(c[6]);
    s += std::fabs(c[8]);
    // Mean magnitude of the twelve off-diagonal entries, each stored one counting twice. If it is
    // zero the matrix is already diagonal and the axes stay the identity.
    float g = 2.0f * s / 12.0f;
    const float tolerance = g * 0x1p-23f;
    float threshold = g;
    if (g != 0.0f)
    {
        // Every pass divides the threshold by 16, including those that skip the sweep, so it drops
        // below the tolerance after at most six passes.
        while (threshold > tolerance)
        {
            // No entry measured in the last sweep reaches the threshold, so it is lowered without
            // another sweep.
            if (threshold > g)
            {
                threshold *= 1.0f / 16.0f;
                continue;
            }
            float largest = 0.0f;
            for (int p = 0; p < 3; ++p)
            {
                for (int q = p + 1; q < 4; ++q)
                    if (std::fabs(c[tri(p, q)]) >= threshold)
                        rotatePair(c, d, v, p, q);
                for (int q = p + 1; q < 4; ++q)
                    if (std::fabs(c[tri(p, q)]) > largest)
                        largest = std::fabs(c[tri(p, q)]);
            }
            g = largest;
            threshold *= 1.0f / 16.0f;
            if (g == 0.0f)
                break;
        }
    }

    static const int kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // Exchange sort into descending order. Each eigenvector column must move with its value, or
    // axes and eigenvalues would no longer match.
    for (const auto& pr : kPairs)
    {
        const int i = pr[0];
        const int j = pr[1];
        if (d[i] < d[j])
        {
            const float t = d[i];
            d[i] = d[j];
            d[j] = t;
            for (int r = 0; r < 4; ++r)
            {
                const float x = v[r][i];
                v[r][i] = v[r][j];
                v[r][j] = x;
            }
        }
    }
    // Eigenvectors are columns of v but rows in the output, hence the swapped indices.
    for (int k = 0; k < 4; ++k)
    {
        eigenvalues[k] = d[k];
        for (int r = 0; r < 4; ++r)
            eigenvectors[k * 4 + r] = v[r][k];
    }
}

void InitOrientedBBox(OrientedBBox* box, const float axes[16])
{
    std::memcpy(box->Axes, axes, sizeof box->Axes);
    for (int k = 0; k < 4; ++k)
    {
        // The inverted range lets the first colour added set both ends on every axis.
        box->Min[k] = FLT_MAX;
        box->Max[k] = -FLT_MAX;
    }
}

void InitOrientedBBoxToSingleColour(OrientedBBox* box, const float colour[4])
{
    for (int k = 0; k < 4; ++k)
    {
        for (int c = 0; c < 4; ++c)
            box->Axes[k][c] = k == c ? 1.0f : 0.0f;
        box->Min[k] = colour[k];
        box->Max[k] = colour[k];
    }
}

bool OrientedBBoxIsEmpty(const OrientedBBox* box)
{
    // One axis is enough, because adding a colour updates all four.
    return box->Min[0] > box->Max[0];
}

void AddFColourToOrientedBBox(OrientedBBox* box, const float colour[4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float p = project(box->Axes[k], colour[0], colour[1], colour[2], colour[3]);
        if (box->Min[k] > p)
            box->Min[k] = p;
        // Must stay a separate test rather than an else: the first colour has to set both Min and
        // Max.
        if (p > box->Max[k])
            box->Max[k] = p;
    }
}

void AddIColourToOrientedBBox(OrientedBBox* box, const uint8_t colour[4])
{
    float f[4];
    ConvertIntPixelToFloat(colour, f);
    AddFColourToOrientedBBox(box, f);
}

// Projection is linear, so shifting every colour in the box by the same amount shifts each range
// by that amount's projection. An empty box stays empty, as the shift is lost in rounding against
// FLT_MAX.
void OffsetOrientedBBox(OrientedBBox* box, const uint8_t colour[4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float p =
            project(box->Axes[k], float(colour[0]), float(colour[1]), float(colour[2]), float(colour[3]));
        box->Min[k] += p;
        box->Max[k] += p;
    }
}

// An empty box gives minus infinity, so check OrientedBBoxIsEmpty first where that matters.
float SizeOfOrientedBBox(const OrientedBBox* box)
{
    float s = 0.0f;
    for (int k = 0; k < 4; ++k)
        s = s + (box->Max[k] - box->Min[k]);
    return s;
}

void ClampToOrientedBBox(const OrientedBBox* box, float colour[4])
{
    float p[4];
    bool changed = false;
    for (int k = 0; k < 4; ++k)
    {
        p[k] = project(box->Axes[k], colour[0], colour[1], colour[2], colour[3]);
        if (p[k] < box->Min[k])
        {
            p[k] = box->Min[k];
            changed = true;
        }
        else if (p[k] > box->Max[k])
        {
            p[k] = box->Max[k];
            changed = true;
        }
    }
    // Returning here spares an inside colour the rounding of a trip through the axes and back.
    if (!changed)
        return;
    for (int c = 0; c < 4; ++c)
    {
        float x = 0.0f;
        // Summing the axes scaled by their projections inverts the projection only for orthonormal
        // axes. The result may fall outside 0 to 255, since a corner of a tilted box can.
        for (int k = 0; k < 4; ++k)
            x = x + p[k] * box->Axes[k][c];
        colour[c] = x;
    }
}

void ConvertIntPixelToFloat(const uint8_t colour[4], float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = float(colour[c]);
}

void MakeApproximately5554(uint8_t colour[4])
{
    bool opaque;
    if (colour[3] > 249)
        opaque = true;
    else if (colour[3] == 0)
        opaque = false;
    else
    {
        colour[3] = alphaLevel(0, float(colour[3]));
        // Rounding can still make the colour opaque: alpha 247 passes the 246.5 midpoint, becomes
        // 255 and gets 5-bit channels, while 246 becomes 238 and gets 4-bit ones.
        opaque = colour[3] == 255;
    }
    const int row = opaque ? kBits5 : kBits4;
    for (int c = 0; c < 3; ++c)
        colour[c] = MapU8_3Through5BitTo8[row][colour[c]];
}

void MapToRepresentableColours(int secondGeneration, const float colourA[4], const float colourB[4],
                               uint8_t outA[4], uint8_t outB[4])
{
    int rowsA[3];
    int rowsB[3];
    const float alphaA = colourA[3];
    const float alphaB = colourB[3];
    const bool opaqueA = alphaA >= 246.0f;
    const bool opaqueB = alphaB >= (secondGeneration ? 238.0f : 246.0f);
    bool formA;
    bool formB;
    // Both alphas must pass for this branch. In the first generation, 246 on both sides gives 255
    // twice, but 246 on A with 100 on B gives 238 and 102, because a lone alpha is rounded at
    // 246.5.
    if (opaqueA && opaqueB)
    {
        outA[3] = 255;
        outB[3] = 255;
        formA = formB = true;
    }
    else if (secondGeneration)
    {
        // Here A can reach at most 238 and B at least 17, and both use the translucent levels even
        // if B ends at 255. Alphas 255 and 100 become 238 and 85.
        outA[3] = alphaA <= 0.0f ? 0 : alphaA >= 255.0f ? 238 : alphaLevel(1, alphaA);
        outB[3] = alphaB <= 0.0f ? 17 : alphaB >= 255.0f ? 255 : alphaLevel(2, alphaB);
        formA = formB = false;
    }
    else
    {
        outA[3] = alphaA <= 0.0f ? 0 : alphaA >= 255.0f ? 255 : alphaLevel(0, alphaA);
        outB[3] = alphaB <= 0.0f ? 0 : alphaB >= 255.0f ? 255 : alphaLevel(0, alphaB);
        // In the first generation each side picks its form from its own rounded alpha, so one may
        // be opaque and the other translucent.
        formA = outA[3] == 255;
        formB = outB[3] == 255;
    }
    // Opaque A: 5, 5, 4 bits; B: 5, 5, 5. Translucent A: 4, 4, 3; B: 4, 4, 4.
    rowsA[0] = rowsA[1] = formA ? kBits5 : kBits4;
    rowsA[2] = formA ? kBits4 : kBits3;
    rowsB[0] = rowsB[1] = rowsB[2] = formB ? kBits5 : kBits4;
    for (int c = 0; c < 3; ++c)
        snapChannel(colourA[c], colourB[c], rowsA[c], rowsB[c], outA[c], outB[c]);
}

// Equal inputs can come back different: two opaque colours with red 4 get red 0 and 8. Both inputs
// are copied first, so the outputs may overwrite them.
void MapToRepresentableColoursInt(int secondGeneration, const uint8_t colourA[4], const uint8_t colourB[4],
                                  uint8_t outA[4], uint8_t outB[4])
{
    float a[4];
    float b[4];
    ConvertIntPixelToFloat(colourA, a);
    ConvertIntPixelToFloat(colourB, b);
    MapToRepresentableColours(secondGeneration, a, b, outA, outB);
}

void MixPixelF(float out[4], const uint8_t colourA[4], const uint8_t colourB[4], float t)
{
    // Inside 0 to 1 the result already lies between the two bytes. Outside it can overshoot: from
    // 10 to 200 with t = 1.5 gives 295, which is cut to 255.
    const bool clamp = t < 0.0f || t > 1.0f;
    for (int c = 0; c < 4; ++c)
    {
        float x = float(colourA[c]) + t * float(int(colourB[c]) - int(colourA[c]));
        if (clamp)
            x = x < 0.0f ? 0.0f : x > 255.0f ? 255.0f : x;
        out[c] = x;
    }
}
