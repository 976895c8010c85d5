#include "codecs/ETCBlockEncoder.h"

#include "codecs/ETCBlockDecoder.h"
#include "codecs/ETCEncodeKernels.h"
#include "codecs/ETCTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <vector>

namespace moxtexture
{
namespace etc
{
namespace
{

// REC709 luma coefficients scaled to 1024: the error the search minimises.
const int kWeight[3] = {218, 732, 74};
const int kWeightSum = 1024;

const uint32_t kNoError = 0xFFFFFFFFu;

// Base colour offsets tried around a fitted colour; each effort's list starts with
// the lower effort's, so a higher effort never finds a worse block.
const int kOffsets[][3] = {
    {0, 0, 0}, // effort 0
    {1, 1, 1},   {-1, -1, -1}, {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},   {0, 0, 1},
    {0, 0, -1}, // 40
    {1, 1, 0},   {1, -1, 0},   {-1, 1, 0},  {-1, -1, 0}, {1, 0, 1},   {1, 0, -1},   {-1, 0, 1},
    {-1, 0, -1}, {0, 1, 1},    {0, 1, -1},  {0, -1, 1},  {0, -1, -1}, {1, 1, -1},   {1, -1, 1},
    {1, -1, -1}, {-1, 1, 1},   {-1, 1, -1}, {-1, -1, 1}, {2, 2, 2},   {-2, -2, -2}, {2, 0, 0},
    {-2, 0, 0},  {0, 2, 0},    {0, -2, 0},  {0, 0, 2},   {0, 0, -2}, // 100
};

int OffsetCount(int effort)
{
    return effort >= 100 ? int(sizeof(kOffsets) / sizeof(kOffsets[0])) : effort >= 40 ? 9 : 1;
}

inline int Clamp255(int v)
{
    return std::min(255, std::max(0, v));
}

inline int Extend4(int v)
{
    return v << 4 | v;
}

inline int Extend5(int v)
{
    return v << 3 | v >> 2;
}

inline uint32_t TexelError(const int* p, int r, int g, int b)
{
    const int dr = r - p[0], dg = g - p[1], db = b - p[2];
    return uint32_t(kWeight[0] * dr * dr + kWeight[1] * dg * dg + kWeight[2] * db * db);
}

// Bit of the index plane that holds texel p (row-major): indices are stored
// column by column.
inline unsigned IndexBit(int p)
{
    return unsigned((p & 3) * 4 + (p >> 2));
}

uint64_t PackIndices(const uint8_t index[16])
{
    uint64_t bits = 0;
    for (int p = 0; p < 16; ++p)
    {
        const unsigned bit = IndexBit(p);
        bits |= uint64_t(index[p] & 1) << bit | uint64_t(index[p] >> 1) << (bit + 16);
    }
    return bits;
}

struct Block
{
    int px[16][3];
    int luma[16];        // weighted sum of each texel's channels (the weights sum to 1024)
    uint16_t opaque;     // texels whose colour counts
    bool transparentAny; // punch-through block with transparent texels
    BlockLanes lanes;    // the texels as the T and H searches read them, set before those
};

// ---- individual and differential modes ------------------------------------------

// A half-block's best table at one base colour, with its error and the
// modifier index of each of the half's texels. Plain data, so lists of
// candidates cost nothing to set up.
struct SubFit
{
    uint32_t error;
    int table;
    uint8_t index[8];
};

// The opaque texels of one half-block, with their channels side by side (eight
// lanes, unused lanes repeat a texel) for branch-free error loops.
struct Half
{
    int texels[8];
    int count = 0;
    double mean[3] = {0, 0, 0}; // set for a half of fewer than eight texels
    int lane[3][8];
    int luma[8]; // weighted sum of the lane's channels (weights summing to 1024)
    int sum[3] = {0, 0, 0}, sumSquares[3] = {0, 0, 0}; // over the texels
};

// How hard a half-block fit looks for the best table.
enum class FitLevel
{
    Luma,      // the table by the luma model alone, then exact indices for it
    SignFromL, // every table, the modifier's sign from the luma difference
    Exact,     // every table and modifier weighed exactly
};

FitLevel FitLevelOf(int effort)
{
    return effort >= 100 ? FitLevel::Exact : effort >= 40 ? FitLevel::SignFromL : FitLevel::Luma;
}

// The best table for one half-block at one base colour (8-bit per channel), every
// modifier weighed exactly with the decoder's clamping. Transparent blocks of
// punch-through offer only the base and the two large modifiers (index 2 is
// transparent, index 0 has no modifier).
SubFit FitHalf(const Block& b, const Half& half, const int base[3], bool exact)
{
    // Below the widest search the sign of the modifier is taken from L, the
    // weighted sum of base minus texel: without clamping, modifier m costs a
    // texel S + 2mL + Wm^2 (S the weighted squared sum, W the weight sum), so the
    // sign opposite to L always wins and only the magnitude is left to choose.
    // Clamped paints are weighed exactly too, the sign still from L.
    uint8_t allowed[8];
    if (!exact && !b.transparentAny)
    {
        const int baseLuma = kWeight[0] * base[0] + kWeight[1] * base[1] + kWeight[2] * base[2];
        for (int i = 0; i < 8; ++i)
            allowed[i] = baseLuma - half.luma[i] > 0 ? 0xC : 0x3;
    }
    else
        std::fill(allowed, allowed + 8, uint8_t(b.transparentAny ? 0xB : 0xF));
    uint32_t error[8];
    uint8_t index[8][8];
    TableErrors(half.lane, half.count, base, allowed, b.transparentAny, error, index);
    SubFit best;
    best.table = 0;
    for (int t = 1; t < 8; ++t)
        if (error[t] < error[best.table])
            best.table = t;
    best.error = error[best.table];
    for (int i = 0; i < half.count; ++i)
        best.index[i] = index[i][best.table];
    return best;
}

// The effort 0 fit: the table the luma model prefers (clamping aside, it is
// the one with the least error), then each texel's best modifier of that table
// with the decoder's clamping, so the error is exact for the block written.
SubFit QuickFitHalf(const Half& half, const int base[3])
{
    const int baseLuma = kWeight[0] * base[0] + kWeight[1] * base[1] + kWeight[2] * base[2];
    SubFit fit;
    fit.table = ChooseTableByLuma(half.luma, baseLuma, half.count);
    const int large = kModifiers[fit.table][1];

    if (std::min({base[0], base[1], base[2]}) - large >= 0 &&
        std::max({base[0], base[1], base[2]}) + large <= 255)
    {
        // No paint clamps: a texel's error at modifier m is its error at the base
        // colour, minus 2 m times its luma difference, plus 1024 m^2. The first
        // part adds up from the half's sums. Every term stays below 2^30 either
        // way, the sum too (at most eight texels of at most 1024 x 255^2 each).
        int32_t total = 0;
        for (int c = 0; c < 3; ++c)
            total += kWeight[c] *
                     (half.count * base[c] * base[c] - 2 * base[c] * half.sum[c] + half.sumSquares[c]);
        total += LumaTerms(half.luma, baseLuma, half.count, fit.table, fit.index);
        fit.error = uint32_t(total);
        return fit;
    }

    // Some paint clamps, and a clamped channel moves less than the luma model
    // assumes, so the best table tends to be a larger one: its table and the
    // next three are weighed exactly (each texel keeps the sign of its luma
    // difference, as the effort 40 search does).
    const int chosen = fit.table;
    fit.error = kNoError;
    for (int t = chosen; t <= std::min(7, chosen + 3); ++t)
    {
        int paint[4][3];
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                paint[k][c] = Clamp255(base[c] + kModifiers[t][k]);
        uint8_t index[8];
        const uint32_t error = BestSignedPaints(half.lane, half.luma, baseLuma, half.count, paint, index);
        if (error < fit.error)
        {
            fit.error = error;
            fit.table = t;
            std::copy(index, index + 8, fit.index);
        }
    }
    return fit;
}

SubFit Fit(const Block& b, const Half& half, const int base[3], FitLevel level)
{
    // Punch-through blocks with transparent texels offer other modifiers, which
    // only the full fit knows.
    if (level == FitLevel::Luma && !b.transparentAny)
        return QuickFitHalf(half, base);
    return FitHalf(b, half, base, level == FitLevel::Exact);
}

struct HalfCandidate
{
    int code[3];
    SubFit fit;
};

// Texels of each half-block, in raster order: side by side (flip 0) or one
// above the other (flip 1).
const uint8_t kHalfTexels[2][2][8] = {{{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}},
                                      {{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}};

void SplitHalves(const Block& b, bool flip, Half halves[2])
{
    if (b.opaque == 0xFFFF)
    {
        for (int h = 0; h < 2; ++h)
        {
            Half& half = halves[h];
            half.count = 8;
            int sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0}; // locals: kept in registers
            for (int i = 0; i < 8; ++i)
            {
                const int p = kHalfTexels[flip][h][i];
                half.texels[i] = p;
                half.luma[i] = b.luma[p];
                const int r = b.px[p][0], g = b.px[p][1], bl = b.px[p][2];
                half.lane[0][i] = r;
                half.lane[1][i] = g;
                half.lane[2][i] = bl;
                sum[0] += r;
                sum[1] += g;
                sum[2] += bl;
                squares[0] += r * r;
                squares[1] += g * g;
                squares[2] += bl * bl;
            }
            for (int c = 0; c < 3; ++c)
            {
                half.sum[c] = sum[c];
                half.sumSquares[c] = squares[c];
            }
        }
        return;
    }
    for (int h = 0; h < 2; ++h)
    {
        Half& half = halves[h];
        half.count = 0;
        int all[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            half.sum[c] = half.sumSquares[c] = 0;
        for (int i = 0; i < 8; ++i)
        {
            const int p = kHalfTexels[flip][h][i];
            for (int c = 0; c < 3; ++c)
                all[c] += b.px[p][c];
            if (b.opaque >> p & 1)
            {
                half.texels[half.count++] = p;
                for (int c = 0; c < 3; ++c)
                {
                    half.sum[c] += b.px[p][c];
                    half.sumSquares[c] += b.px[p][c] * b.px[p][c];
                }
            }
        }
        for (int c = 0; c < 3; ++c)
        {
            // A half with no opaque texel takes the mean of all of them.
            half.mean[c] = half.count ? double(half.sum[c]) / half.count : double(all[c]) / 8;
            for (int i = 0; i < 8; ++i)
                half.lane[c][i] = half.count ? b.px[half.texels[i < half.count ? i : 0]][c] : 0;
        }
        for (int i = 0; i < 8; ++i)
            half.luma[i] = half.count ? b.luma[half.texels[i < half.count ? i : 0]] : 0;
    }
}

// Rounds half away from zero, as std::lround, without a library call (values
// here stay far inside the int range).
inline int RoundHalfAway(double v)
{
    const int whole = int(v);
    const double part = v - whole;
    return whole + (part >= 0.5 ? 1 : part <= -0.5 ? -1 : 0);
}

int Quantise(double v, int levels)
{
    return std::min(levels, std::max(0, RoundHalfAway(v * levels / 255.0)));
}

// Quantise of the half's mean. A full half (eight texels) has a mean of whole
// eighths, so its rounded code comes from integers alone, equal to Quantise's:
// the exact quotient is a tie or at least 1/2040 away from one.
int QuantiseMean(const Half& half, int c, int levels)
{
    if (half.count != 8)
        return Quantise(half.mean[c], levels);
    return (2 * half.sum[c] * levels + 2040) / 4080;
}

int ExtendCode(int code, bool fiveBits)
{
    return fiveBits ? Extend5(code) : Extend4(code);
}

const int kMaxOffsets = int(sizeof(kOffsets) / sizeof(kOffsets[0]));

struct CandidateList
{
    HalfCandidate items[kMaxOffsets];
    int count = 0;
};

// Base colours around the half's mean, each with its best table; the first is
// the rounded mean itself.
void HalfCandidates(const Block& b, const Half& half, bool fiveBits, int effort, CandidateList& out)
{
    const int levels = fiveBits ? 31 : 15;
    int centre[3];
    for (int c = 0; c < 3; ++c)
        centre[c] = QuantiseMean(half, c, levels);
    out.count = 0;
    const int n = OffsetCount(effort);
    for (int o = 0; o < n; ++o)
    {
        HalfCandidate& hc = out.items[out.count];
        bool inside = true;
        for (int c = 0; c < 3; ++c)
        {
            hc.code[c] = centre[c] + kOffsets[o][c];
            inside = inside && hc.code[c] >= 0 && hc.code[c] <= levels;
        }
        if (!inside)
            continue;
        int base[3];
        for (int c = 0; c < 3; ++c)
            base[c] = ExtendCode(hc.code[c], fiveBits);
        hc.fit = Fit(b, half, base, FitLevelOf(effort));
        ++out.count;
    }
}

// The best block so far. A subblock-mode winner keeps its base colours and the
// fits of its halves and is packed only at the end.
struct Choice
{
    uint64_t block = 0;
    uint32_t error = kNoError;
    bool subblocks = false;
    bool flip = false, differential = false, diffBit = false;
    int code[2][3];
    SubFit fits[2];

    void SetBlock(uint32_t e, uint64_t packed)
    {
        error = e;
        block = packed;
        subblocks = false;
    }
    void SetSubblocks(uint32_t e, bool f, bool d, bool bit, const int c[2][3], const SubFit& first,
                      const SubFit& second)
    {
        fits[0] = first;
        fits[1] = second;
        error = e;
        subblocks = true;
        flip = f;
        differential = d;
        diffBit = bit;
        std::copy(&c[0][0], &c[0][0] + 6, &code[0][0]);
    }
};

uint64_t PackSubblocks(const Block& b, const Half halves[2], const int code[2][3], const SubFit fits[2],
                       bool flip, bool differential, bool diffBit)
{
    uint8_t index[16] = {0};
    const int table[2] = {fits[0].table, fits[1].table};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < halves[h].count; ++i)
            index[halves[h].texels[i]] = fits[h].index[i];
    for (int p = 0; p < 16; ++p)
        if (!(b.opaque >> p & 1))
            index[p] = 2; // transparent (only punch-through marks texels so)
    uint64_t block = 0;
    if (differential)
    {
        const int d[3] = {code[1][0] - code[0][0], code[1][1] - code[0][1], code[1][2] - code[0][2]};
        block = uint64_t(code[0][0]) << 59 | uint64_t(d[0] & 7) << 56 | uint64_t(code[0][1]) << 51 |
                uint64_t(d[1] & 7) << 48 | uint64_t(code[0][2]) << 43 | uint64_t(d[2] & 7) << 40;
    }
    else
        block = uint64_t(code[0][0]) << 60 | uint64_t(code[1][0]) << 56 | uint64_t(code[0][1]) << 52 |
                uint64_t(code[1][1]) << 48 | uint64_t(code[0][2]) << 44 | uint64_t(code[1][2]) << 40;
    block |=
        uint64_t(table[0]) << 37 | uint64_t(table[1]) << 34 | uint64_t(diffBit) << 33 | uint64_t(flip) << 32;
    return block | PackIndices(index);
}

// Individual mode (4-bit base colours) and differential mode (5-bit base and a
// 3-bit signed difference) for one flip.
void SearchSubblockModes(const Block& b, bool flip, const Half halves[2], const ColourBlockOptions& options,
                         Choice& best)
{
    // Individual: punch-through blocks have no such mode (bit 33 is the opaque
    // flag). At effort 0 it is tried only for halves too far apart for the
    // differential mode, whose finer base colours win otherwise.
    bool meansFit = true;
    for (int c = 0; c < 3; ++c)
    {
        const int d = QuantiseMean(halves[1], c, 31) - QuantiseMean(halves[0], c, 31);
        meansFit = meansFit && d >= -4 && d <= 3;
    }
    if (!options.punchThrough && (options.effort >= 40 || !meansFit))
    {
        int code[2][3];
        SubFit fits[2];
        uint32_t total = 0;
        for (int h = 0; h < 2; ++h)
        {
            CandidateList list;
            HalfCandidates(b, halves[h], false, options.effort, list);
            const HalfCandidate* pick = &list.items[0];
            for (int i = 1; i < list.count; ++i)
                if (list.items[i].fit.error < pick->fit.error)
                    pick = &list.items[i];
            std::copy(pick->code, pick->code + 3, code[h]);
            fits[h] = pick->fit;
            total += pick->fit.error;
        }
        if (total < best.error)
            best.SetSubblocks(total, flip, false, false, code, fits[0], fits[1]);
    }

    // Differential: the best pair whose difference fits 3 signed bits.
    CandidateList lists[2];
    HalfCandidates(b, halves[0], true, options.effort, lists[0]);
    HalfCandidates(b, halves[1], true, options.effort, lists[1]);
    auto fits = [](const int* a, const int* c)
    {
        for (int k = 0; k < 3; ++k)
            if (c[k] - a[k] < -4 || c[k] - a[k] > 3)
                return false;
        return true;
    };
    uint32_t pairError = kNoError;
    int code[2][3] = {{0, 0, 0}, {0, 0, 0}};
    SubFit pairFits[2];
    for (int i = 0; i < lists[0].count; ++i)
        for (int j = 0; j < lists[1].count; ++j)
        {
            const HalfCandidate& a = lists[0].items[i];
            const HalfCandidate& c = lists[1].items[j];
            if (a.fit.error + c.fit.error < pairError && fits(a.code, c.code))
            {
                pairError = a.fit.error + c.fit.error;
                std::copy(a.code, a.code + 3, code[0]);
                std::copy(c.code, c.code + 3, code[1]);
                pairFits[0] = a.fit;
                pairFits[1] = c.fit;
            }
        }
    // Halves too far apart: pull one towards the other's best colour (effort 0
    // only when no pair fits).
    for (int h = 0; h < 2 && (pairError == kNoError || options.effort >= 40); ++h)
    {
        const HalfCandidate& keep = lists[h].items[0];
        int pulled[3], base[3];
        for (int k = 0; k < 3; ++k)
        {
            const int centre = lists[1 - h].items[0].code[k];
            pulled[k] = h == 0 ? std::min(keep.code[k] + 3, std::max(keep.code[k] - 4, centre))
                               : std::min(keep.code[k] + 4, std::max(keep.code[k] - 3, centre));
            base[k] = Extend5(pulled[k]);
        }
        const SubFit fit = Fit(b, halves[1 - h], base, FitLevelOf(options.effort));
        if (keep.fit.error + fit.error < pairError)
        {
            pairError = keep.fit.error + fit.error;
            std::copy(keep.code, keep.code + 3, code[h]);
            std::copy(pulled, pulled + 3, code[1 - h]);
            pairFits[h] = keep.fit;
            pairFits[1 - h] = fit;
        }
    }
    if (pairError < best.error)
    {
        const bool diffBit = !options.punchThrough || !b.transparentAny;
        best.SetSubblocks(pairError, flip, true, diffBit, code, pairFits[0], pairFits[1]);
    }
}

// ---- ETC2 modes --------------------------------------------------------------

enum Mode
{
    kSubblocks,
    kModeT,
    kModeH,
    kModePlanar
};

inline int SignExtend3(unsigned v)
{
    return int(v) - ((v & 4) ? 8 : 0);
}

inline unsigned Bits(uint64_t v, unsigned high, unsigned low)
{
    return unsigned((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

// The mode a block with the differential (or opaque) flag decodes in.
Mode ModeOf(uint64_t block)
{
    const int r = int(Bits(block, 63, 59)) + SignExtend3(Bits(block, 58, 56));
    const int g = int(Bits(block, 55, 51)) + SignExtend3(Bits(block, 50, 48));
    const int b = int(Bits(block, 47, 43)) + SignExtend3(Bits(block, 42, 40));
    if (r < 0 || r > 31)
        return kModeT;
    if (g < 0 || g > 31)
        return kModeH;
    if (b < 0 || b > 31)
        return kModePlanar;
    return kSubblocks;
}

// Sets the bits no field of the mode uses so that the block decodes in that mode.
uint64_t SelectMode(uint64_t block, uint64_t freeBits, Mode mode)
{
    block &= ~freeBits;
    uint64_t sub = 0;
    do
    {
        if (ModeOf(block | sub) == mode)
            return block | sub;
        sub = (sub - freeBits) & freeBits;
    } while (sub != 0);
    return block; // every colour field value has such a setting
}

uint64_t FreeBits(std::initializer_list<int> bits)
{
    uint64_t mask = 0;
    for (int b : bits)
        mask |= uint64_t(1) << b;
    return mask;
}

// Paint colours of T and H blocks: error of the best allowed paint per texel.
uint32_t PaintError(const Block& b, const int paint[4][3], uint8_t index[16])
{
    return NearestPaints(b.lanes, b.opaque, b.transparentAny ? 0xBu : 0xFu, paint, index);
}

void PaintsT(const int c1[3], const int c2[3], int distance, int paint[4][3])
{
    const int d = kDistances[distance];
    for (int c = 0; c < 3; ++c)
    {
        const int a = Extend4(c1[c]), e = Extend4(c2[c]);
        paint[0][c] = a;
        paint[1][c] = Clamp255(e + d);
        paint[2][c] = e;
        paint[3][c] = Clamp255(e - d);
    }
}

void PaintsH(const int c1[3], const int c2[3], int distance, int paint[4][3])
{
    const int d = kDistances[distance];
    for (int c = 0; c < 3; ++c)
    {
        const int a = Extend4(c1[c]), e = Extend4(c2[c]);
        paint[0][c] = Clamp255(a + d);
        paint[1][c] = Clamp255(a - d);
        paint[2][c] = Clamp255(e + d);
        paint[3][c] = Clamp255(e - d);
    }
}

int Value444(const int c[3])
{
    return Extend4(c[0]) << 16 | Extend4(c[1]) << 8 | Extend4(c[2]);
}

// H stores the lowest distance bit in the order of its two colours, so both
// orders stand for one set of paints and only equal colours lose the odd distances.
bool HDistanceFits(const int c1[3], const int c2[3], int distance)
{
    return (distance & 1) || Value444(c1) != Value444(c2);
}

uint64_t PackT(const Block& b, const int c1[3], const int c2[3], int distance, bool flag)
{
    int paint[4][3];
    uint8_t index[16];
    PaintsT(c1, c2, distance, paint);
    PaintError(b, paint, index);
    const uint64_t block = uint64_t(c1[0] >> 2) << 59 | uint64_t(c1[0] & 3) << 56 | uint64_t(c1[1]) << 52 |
                           uint64_t(c1[2]) << 48 | uint64_t(c2[0]) << 44 | uint64_t(c2[1]) << 40 |
                           uint64_t(c2[2]) << 36 | uint64_t(distance >> 1) << 34 | uint64_t(flag) << 33 |
                           uint64_t(distance & 1) << 32 | PackIndices(index);
    return SelectMode(block, FreeBits({63, 62, 61, 58}), kModeT);
}

uint64_t PackH(const Block& b, const int first[3], const int second[3], int distance, bool flag)
{
    const int* c1 = first;
    const int* c2 = second;
    // The decoder reads the lowest distance bit as "first colour >= second colour".
    if ((Value444(c1) >= Value444(c2)) != bool(distance & 1))
        std::swap(c1, c2);
    int paint[4][3];
    uint8_t index[16];
    PaintsH(c1, c2, distance, paint);
    PaintError(b, paint, index);
    const uint64_t block = uint64_t(c1[0]) << 59 | uint64_t(c1[1] >> 1) << 56 | uint64_t(c1[1] & 1) << 52 |
                           uint64_t(c1[2] >> 3) << 51 | uint64_t(c1[2] & 7) << 47 | uint64_t(c2[0]) << 43 |
                           uint64_t(c2[1]) << 39 | uint64_t(c2[2]) << 35 | uint64_t(distance >> 2) << 34 |
                           uint64_t(flag) << 33 | uint64_t((distance >> 1) & 1) << 32 | PackIndices(index);
    return SelectMode(block, FreeBits({63, 55, 54, 53, 50}), kModeH);
}

// Two clusters of the opaque texels: split along the main axis of the colours,
// then a few rounds of two-means.
bool TwoClusters(const Block& b, double means[2][3])
{
    double mean[3] = {0, 0, 0};
    int n = 0;
    for (int p = 0; p < 16; ++p)
        if (b.opaque >> p & 1)
        {
            for (int c = 0; c < 3; ++c)
                mean[c] += b.px[p][c];
            ++n;
        }
    if (n < 2)
        return false;
    for (int c = 0; c < 3; ++c)
        mean[c] /= n;
    double cov[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int p = 0; p < 16; ++p)
        if (b.opaque >> p & 1)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    cov[i][j] += (b.px[p][i] - mean[i]) * (b.px[p][j] - mean[j]);
    double axis[3] = {1, 1, 1};
    for (int it = 0; it < 4; ++it)
    {
        double next[3];
        for (int i = 0; i < 3; ++i)
            next[i] = cov[i][0] * axis[0] + cov[i][1] * axis[1] + cov[i][2] * axis[2];
        const double len = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        if (len < 1e-9)
            return false; // one colour: the subblock modes are exact enough
        for (int i = 0; i < 3; ++i)
            axis[i] = next[i] / len;
    }
    bool side[16] = {false};
    for (int p = 0; p < 16; ++p)
        side[p] = (b.px[p][0] - mean[0]) * axis[0] + (b.px[p][1] - mean[1]) * axis[1] +
                      (b.px[p][2] - mean[2]) * axis[2] >
                  0;
    for (int round = 0; round < 3; ++round)
    {
        int count[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                means[k][c] = 0;
        for (int p = 0; p < 16; ++p)
            if (b.opaque >> p & 1)
            {
                ++count[side[p]];
                for (int c = 0; c < 3; ++c)
                    means[side[p]][c] += b.px[p][c];
            }
        if (!count[0] || !count[1])
            return false;
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                means[k][c] /= count[k];
        for (int p = 0; p < 16; ++p)
        {
            double d[2] = {0, 0};
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < 3; ++c)
                    d[k] += kWeight[c] * (b.px[p][c] - means[k][c]) * (b.px[p][c] - means[k][c]);
            side[p] = d[1] < d[0];
        }
    }
    return true;
}

struct PaintChoice
{
    uint32_t error = kNoError;
    int c1[3], c2[3];
    int distance = 0;
};

// The least cost, texel by texel and for each distance, of the paints one
// colour of a T or H block gives: in T the first colour is paint 0 and the
// second paints 1 to 3 (its own colour moved up and down by the distance); in
// H the first colour gives paints 0 and 1, the second 2 and 3.
void ColourCosts(const Block& b, bool isH, bool second, const int code[3], PaintCosts out[8])
{
    int colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = Extend4(code[c]);
    PaintCosts plain;
    bool plainSet = false;
    if (!isH)
    {
        // Paint 0 of T, or paint 2: the colour itself, the same at every distance.
        const int k = second ? 2 : 0;
        if (!(b.transparentAny && k == 2))
        {
            PaintCostsOf(b.lanes, colour, k, plain);
            plainSet = true;
        }
        if (!second)
        {
            std::fill(out, out + 8, plain);
            return;
        }
    }
    const int up = isH ? (second ? 2 : 0) : 1, down = up + (isH ? 1 : 2);
    for (int d = 0; d < 8; ++d)
    {
        int paint[3];
        PaintCosts moved;
        bool set = plainSet;
        if (set)
            out[d] = plain;
        for (const int k : {up, down})
        {
            if (b.transparentAny && k == 2)
                continue;
            const int step = k == up ? kDistances[d] : -kDistances[d];
            for (int c = 0; c < 3; ++c)
                paint[c] = Clamp255(colour[c] + step);
            PaintCostsOf(b.lanes, paint, k, moved);
            if (set)
                LeastCosts(out[d], moved, out[d]);
            else
                out[d] = moved;
            set = true;
        }
    }
}

// Tries every distance of colours c1 and c2 in order, keeping a strictly
// better block: the costs of the colour that stays (the second when which is
// 0, else the first) are kept; the moving one's paints are weighed straight
// into each distance's error.
void TryMovedColour(const Block& b, bool isH, int which, const int c1[3], const int c2[3], const PaintCosts kept[8],
                    PaintChoice& best)
{
    const int* moving = which == 0 ? c1 : c2;
    int colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = Extend4(moving[c]);
    // T's first colour is paint 0 alone and its second also paint 2:
    // the colour itself, the same at every distance.
    PaintCosts plain;
    const PaintCosts* extra = nullptr;
    if (!isH && !(which == 1 && b.transparentAny))
    {
        PaintCostsOf(b.lanes, colour, which == 0 ? 0 : 2, plain);
        extra = &plain;
    }
    const int up = isH ? (which == 0 ? 0 : 2) : 1, down = up + (isH ? 1 : 2);
    int k[2] = {0, 0}, count = 0;
    int paints[2][3] = {};
    for (int d = 0; d < 8; ++d)
    {
        if (isH && !HDistanceFits(c1, c2, d))
            continue;
        count = 0;
        if (isH || which == 1)
            for (const int index : {up, down})
            {
                if (b.transparentAny && index == 2)
                    continue;
                const int step = index == up ? kDistances[d] : -kDistances[d];
                for (int c = 0; c < 3; ++c)
                    paints[count][c] = Clamp255(colour[c] + step);
                k[count++] = index;
            }
        const uint32_t e = LeastCostsError(b.lanes, b.opaque, kept[d], extra, paints, k, count);
        if (e < best.error)
        {
            best.error = e;
            std::copy(c1, c1 + 3, best.c1);
            std::copy(c2, c2 + 3, best.c2);
            best.distance = d;
        }
    }
}

void TryPaints(const Block& b, const int c1[3], const int c2[3], bool isH, PaintChoice& best)
{
    PaintCosts first[8];
    ColourCosts(b, isH, false, c1, first);
    TryMovedColour(b, isH, 1, c1, c2, first, best);
}

// Moves each colour in turn through its neighbourhood, keeping what helps.
void RefinePaints(const Block& b, bool isH, PaintChoice& best)
{
    for (int which = 0; which < 2; ++which)
    {
        const PaintChoice start = best;
        PaintCosts kept[8];
        ColourCosts(b, isH, which == 0, which == 0 ? start.c2 : start.c1, kept);
        for (int o = 1; o < OffsetCount(100); ++o)
        {
            int c1[3], c2[3];
            bool inside = true;
            for (int c = 0; c < 3; ++c)
            {
                c1[c] = start.c1[c] + (which == 0 ? kOffsets[o][c] : 0);
                c2[c] = start.c2[c] + (which == 1 ? kOffsets[o][c] : 0);
                inside = inside && c1[c] >= 0 && c1[c] <= 15 && c2[c] >= 0 && c2[c] <= 15;
            }
            if (!inside)
                continue;
            TryMovedColour(b, isH, which, c1, c2, kept, best);
        }
    }
}

void SearchTH(const Block& b, const ColourBlockOptions& options, Choice& best)
{
    double means[2][3];
    if (!TwoClusters(b, means))
        return;
    int q[2][3];
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c)
            q[k][c] = Quantise(means[k][c], 15);
    const bool flag = !b.transparentAny;

    PaintChoice t;
    TryPaints(b, q[0], q[1], false, t);
    TryPaints(b, q[1], q[0], false, t);
    if (options.effort >= 100)
        RefinePaints(b, false, t);
    if (t.error < best.error)
    {
        best.SetBlock(t.error, PackT(b, t.c1, t.c2, t.distance, flag));
    }

    PaintChoice h;
    TryPaints(b, q[0], q[1], true, h);
    if (options.effort >= 100)
        RefinePaints(b, true, h);
    if (h.error < best.error)
    {
        best.SetBlock(h.error, PackH(b, h.c1, h.c2, h.distance, flag));
    }
}

// Planar: a least-squares plane per channel through the block, quantised to 6, 7
// and 6 bits, then a search of each channel's three values around it (the
// channels' errors are independent).
void SearchPlanar(const Block& b, const ColourBlockOptions& options, Choice& best)
{
    const int bits[3] = {6, 7, 6};
    const int reach = options.effort >= 100 ? 2 : options.effort >= 40 ? 1 : 0;
    int code[3][3]; // [channel][origin, horizontal, vertical]
    uint32_t total = 0;
    for (int c = 0; c < 3; ++c)
    {
        double mean = 0, sx = 0, sy = 0;
        for (int p = 0; p < 16; ++p)
            mean += b.px[p][c];
        mean /= 16;
        for (int p = 0; p < 16; ++p)
        {
            sx += ((p & 3) - 1.5) * (b.px[p][c] - mean);
            sy += ((p >> 2) - 1.5) * (b.px[p][c] - mean);
        }
        const double gx = sx / 20, gy = sy / 20;
        const double origin = mean - 1.5 * gx - 1.5 * gy;
        const double fitted[3] = {origin, origin + 4 * gx, origin + 4 * gy};
        const int levels = (1 << bits[c]) - 1;
        int centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = Quantise(fitted[k], levels);
        auto extend = [&](int v) { return bits[c] == 6 ? (v << 2 | v >> 4) : (v << 1 | v >> 6); };
        int16_t values[16];
        for (int p = 0; p < 16; ++p)
            values[p] = int16_t(b.px[p][c]);
        uint32_t channelBest = kNoError;
        for (int dO = -reach; dO <= reach; ++dO)
            for (int dH = -reach; dH <= reach; ++dH)
                for (int dV = -reach; dV <= reach; ++dV)
                {
                    const int v[3] = {centre[0] + dO, centre[1] + dH, centre[2] + dV};
                    if (std::min({v[0], v[1], v[2]}) < 0 || std::max({v[0], v[1], v[2]}) > levels)
                        continue;
                    const uint32_t e = PlanarError(values, extend(v[0]), extend(v[1]), extend(v[2]), kWeight[c]);
                    if (e < channelBest)
                    {
                        channelBest = e;
                        std::copy(v, v + 3, code[c]);
                    }
                }
        total += channelBest;
    }
    if (total >= best.error)
        return;
    const int(&r)[3] = code[0];
    const int(&g)[3] = code[1];
    const int(&bl)[3] = code[2];
    uint64_t block = uint64_t(r[0]) << 57 | uint64_t(g[0] >> 6) << 56 | uint64_t(g[0] & 63) << 49 |
                     uint64_t(bl[0] >> 5) << 48 | uint64_t((bl[0] >> 3) & 3) << 43 |
                     uint64_t(bl[0] & 7) << 39 | uint64_t(r[1] >> 1) << 34 | uint64_t(1) << 33 |
                     uint64_t(r[1] & 1) << 32 | uint64_t(g[1]) << 25 | uint64_t(bl[1]) << 19 |
                     uint64_t(r[2]) << 13 | uint64_t(g[2]) << 6 | uint64_t(bl[2]);
    best.SetBlock(total, SelectMode(block, FreeBits({63, 55, 47, 46, 45, 42}), kModePlanar));
}

} // namespace

uint64_t EncodeColourBlock(const int texels[16][4], uint16_t transparent, const ColourBlockOptions& options)
{
    Block b;
    for (int p = 0; p < 16; ++p)
    {
        for (int c = 0; c < 3; ++c)
            b.px[p][c] = texels[p][c];
        b.luma[p] = kWeight[0] * b.px[p][0] + kWeight[1] * b.px[p][1] + kWeight[2] * b.px[p][2];
    }
    b.opaque = options.punchThrough ? uint16_t(~transparent) : uint16_t(0xFFFF);
    b.transparentAny = b.opaque != 0xFFFF;

    Choice best;
    Half halves[2][2];
    SplitHalves(b, false, halves[0]);
    SearchSubblockModes(b, false, halves[0], options, best);
    // Nothing beats an exact block (and equals never replace the first found).
    if (best.error)
    {
        SplitHalves(b, true, halves[1]);
        SearchSubblockModes(b, true, halves[1], options, best);
    }
    if (options.etc2 && best.error)
    {
        if (!b.transparentAny)
            SearchPlanar(b, options, best);
        if (options.effort >= 40)
        {
            PrepareBlockLanes(b.px, b.lanes); // only the T and H searches read them
            SearchTH(b, options, best);
        }
    }
    if (!best.subblocks)
        return best.block;
    return PackSubblocks(b, halves[best.flip], best.code, best.fits, best.flip, best.differential,
                         best.diffBit);
}

uint32_t ColourBlockError(uint64_t block, bool punchThrough, const uint8_t rgb[48], uint16_t transparent)
{
    uint8_t decoded[64];
    DecodeColourBlock(block, punchThrough, decoded);
    uint32_t total = 0;
    for (int p = 0; p < 16; ++p)
        if (!punchThrough || !(transparent >> p & 1))
        {
            const int source[3] = {rgb[p * 3], rgb[p * 3 + 1], rgb[p * 3 + 2]};
            total += TexelError(source, decoded[p * 4], decoded[p * 4 + 1], decoded[p * 4 + 2]);
        }
    return total;
}

} // namespace etc
} // namespace moxtexture
