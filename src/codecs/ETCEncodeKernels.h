#pragma once

// The inner loops of the ETC encoder's quick (effort 0) search, in portable C++
// and, where the build has SSE2, in vector instructions inlined into the
// encoder. Both paths give the same results for every input.

#include "codecs/ETCTables.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The kernels are small beside their callers' loops: calls would cost them
// more than their size.
#if defined(__GNUC__)
#define MOX_ETC_KERNEL_INLINE inline __attribute__((always_inline))
#else
#define MOX_ETC_KERNEL_INLINE inline
#endif

namespace moxtexture
{
namespace etc
{

/// REC709 luma weights scaled to a sum of 1024: the error the encoder minimises.
inline constexpr int kLumaWeights[3] = {218, 732, 74};

/// The luma part of a half-block's fit. luma[i] is texel i's weighted channel sum
/// and baseLuma the base colour's (weights kLumaWeights); their difference,
/// floored to 1/32 of a level, is delta. Without clamping a modifier m moves all
/// three channels by m, so the weighted error of a table is a table-independent
/// part plus the sum over the texels of (|delta| - the nearer of its two
/// magnitudes)^2; this returns the table (0 to 7) with the least such sum, the
/// lowest of equals. Lanes from count on are ignored.
int ChooseTableByLumaPortable(const int luma[8], int baseLuma, int count);

/// The luma part of the error of table t for count texels (as for
/// ChooseTableByLumaPortable, but in full precision) when no paint clamps: each
/// texel takes the modifier whose sign is that of its luma difference D =
/// luma[i] - baseLuma (positive for 0) and whose magnitude m is the nearer one,
/// and adds 1024 m^2 - 2 m |D|. Writes the modifier indices (2 for the negative
/// side, plus 1 for the large magnitude) and returns the sum. The fast path
/// writes all eight entries of index; those from count on mean nothing.
int32_t LumaTermsPortable(const int luma[8], int baseLuma, int count, int table, uint8_t index[8]);

/// The better of two paint colours (8-bit RGB) for each of count texels (lanes:
/// channel by channel, up to eight texels), by the weighted squared error: a
/// texel whose luma is below the base colour's (luma[i] < baseLuma) chooses
/// between paints 2 and 3 (the negative modifiers), any other between paints 0
/// and 1. Writes each texel's paint index (the lower of equals) and returns the
/// sum of their errors. The fast path writes all eight entries of index; those
/// from count on mean nothing.
uint32_t BestSignedPaintsPortable(const int lanes[3][8], const int luma[8], int baseLuma, int count,
                                  const int paint[4][3], uint8_t index[8]);

/// Every table's fit of one half-block at one base colour (8-bit channels),
/// weighed exactly: each of the first count texels (lanes as for
/// BestSignedPaints) takes, of the modifier indices whose bits allowed[i] sets
/// (bit k for index k, at least one), the one whose paint (base plus the
/// modifier on every channel, clamped to 0..255 as the decoder does) has the
/// least weighted squared error, the lowest index of equals. With punchThrough
/// indices 0 and 2 carry no modifier (index 2 is the transparent one, and the
/// caller leaves it out). Writes each table's summed error to error[t] and the
/// chosen index of texel i under table t to index[i][t]; rows from count on
/// mean nothing.
void TableErrorsPortable(const int lanes[3][8], int count, const int base[3], const uint8_t allowed[8],
                         bool punchThrough, uint32_t error[8], uint8_t index[8][8]);

/// The 16 texels of a block laid out for NearestPaints: per texel the
/// factors of its weighted dot product with a paint (16 red | 48 green << 16,
/// and 8 blue) and its own weighted square sum.
struct BlockLanes
{
    alignas(16) int32_t redGreen[16];
    alignas(16) int32_t blue[16];
    alignas(16) int32_t squares[16];
};

/// Fills lanes from 16 texels of 8-bit red, green and blue.
void PrepareBlockLanes(const int texels[16][3], BlockLanes& lanes);

/// The weighted squared error (weights kLumaWeights) of the texels whose bit
/// counted sets when each takes the nearest of the four paints whose bit
/// allowed sets (the lowest index of equals). With index, writes each counted
/// texel's paint index and 2 for the others.
uint32_t NearestPaintsPortable(const BlockLanes& lanes, uint16_t counted, unsigned allowed, const int paint[4][3],
                               uint8_t index[16]);

/// One paint's cost for each of the 16 texels of BlockLanes: 4 (Q - 2D) + k,
/// with Q the paint's weighted square sum, D its weighted dot product with the
/// texel and k its index (0 to 3). Of several paints the least cost names the
/// nearest, the lowest index of equals; the texel's error at it is its own
/// square sum plus the cost divided by 4 (rounded down).
struct PaintCosts
{
    alignas(16) int32_t cost[16];
};

void PaintCostsOfPortable(const BlockLanes& lanes, const int paint[3], int k, PaintCosts& out);

/// Texel by texel the lesser of two costs.
void LeastCostsPortable(const PaintCosts& a, const PaintCosts& b, PaintCosts& out);

/// The summed error of the texels whose bit counted sets, at their costs.
uint32_t CostsErrorPortable(const BlockLanes& lanes, uint16_t counted, const PaintCosts& costs);

/// One channel of a planar block: texel (x, y) decodes as clamp to 0..255 of
/// (x (h - o) + y (v - o) + 4 o + 2) >> 2 from the origin o and the horizontal
/// and vertical colours h and v (8-bit levels). Returns weight times the sum
/// of its squared differences from values (row-major, 0 to 255).
uint32_t PlanarErrorPortable(const int16_t values[16], int o, int h, int v, int weight);

/// CostsError of the least, texel by texel, of kept, of extra when given and
/// of the costs of paints 0 to count - 1 (paint j with index k[j]; count 0 to
/// 2): the error of one T or H block with one colour's costs kept.
uint32_t LeastCostsErrorPortable(const BlockLanes& lanes, uint16_t counted, const PaintCosts& kept,
                                 const PaintCosts* extra, const int paints[][3], const int k[], int count);

/// The four floats of a texel (red, green, blue, alpha; 0 to 1) as 8-bit levels:
/// times 255, rounded half away from zero; NaN reads as 0 and anything outside
/// 0 to 1 (the infinities too) is clamped to it.
void TexelToBytesPortable(const float texel[4], int out[4]);

/// Whether ChooseTableByLuma, LumaTerms, BestSignedPaints, TableErrors and TexelToBytes use
/// vector instructions in this build.
bool EncodeKernelsAreVectorised();

namespace kernel_detail
{

/// Table t's magnitudes in 1/32 of a level, and the point between the small and
/// the large one from where the large one is nearer.
struct LumaTable
{
    int16_t small, large, threshold;
};

constexpr LumaTable MakeLumaTable(int t)
{
    return {int16_t(32 * kModifiers[t][0]), int16_t(32 * kModifiers[t][1]),
            int16_t(16 * (kModifiers[t][0] + kModifiers[t][1]))};
}

inline constexpr LumaTable kLumaTables[8] = {MakeLumaTable(0), MakeLumaTable(1), MakeLumaTable(2),
                                             MakeLumaTable(3), MakeLumaTable(4), MakeLumaTable(5),
                                             MakeLumaTable(6), MakeLumaTable(7)};

/// The index of the least of eight costs, the lowest of equals.
inline int LeastOf(const int32_t cost[8])
{
    int best = 0;
    int32_t least = cost[0];
    for (int t = 1; t < 8; ++t)
        if (cost[t] < least)
        {
            least = cost[t];
            best = t;
        }
    return best;
}

/// The modifier indices a set of allowed bits names, in rising order, and
/// how many there are.
struct AllowedList
{
    uint8_t count;
    uint8_t k[4];
};

constexpr AllowedList MakeAllowedList(int bits)
{
    AllowedList list{0, {0, 0, 0, 0}};
    for (int k = 0; k < 4; ++k)
        if (bits >> k & 1)
            list.k[list.count++] = uint8_t(k);
    return list;
}

inline constexpr AllowedList kAllowedLists[16] = {
    MakeAllowedList(0),  MakeAllowedList(1),  MakeAllowedList(2),  MakeAllowedList(3),
    MakeAllowedList(4),  MakeAllowedList(5),  MakeAllowedList(6),  MakeAllowedList(7),
    MakeAllowedList(8),  MakeAllowedList(9),  MakeAllowedList(10), MakeAllowedList(11),
    MakeAllowedList(12), MakeAllowedList(13), MakeAllowedList(14), MakeAllowedList(15)};

#if defined(__SSE2__)

/// Tables 0 to 7 side by side, one row a modifier index.
alignas(16) inline constexpr int16_t kModifierRows[4][8] = {
    {kModifiers[0][0], kModifiers[1][0], kModifiers[2][0], kModifiers[3][0], kModifiers[4][0], kModifiers[5][0],
     kModifiers[6][0], kModifiers[7][0]},
    {kModifiers[0][1], kModifiers[1][1], kModifiers[2][1], kModifiers[3][1], kModifiers[4][1], kModifiers[5][1],
     kModifiers[6][1], kModifiers[7][1]},
    {kModifiers[0][2], kModifiers[1][2], kModifiers[2][2], kModifiers[3][2], kModifiers[4][2], kModifiers[5][2],
     kModifiers[6][2], kModifiers[7][2]},
    {kModifiers[0][3], kModifiers[1][3], kModifiers[2][3], kModifiers[3][3], kModifiers[4][3], kModifiers[5][3],
     kModifiers[6][3], kModifiers[7][3]},
};

/// The lesser of two vectors of signed 32-bit lanes.
inline __m128i Min32(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

/// Adds up the four lanes of each of four vectors: lane t of the result is the
/// sum of vector t.
inline __m128i SumLanes(__m128i s0, __m128i s1, __m128i s2, __m128i s3)
{
    const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(s0, s1), _mm_unpackhi_epi32(s0, s1));
    const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(s2, s3), _mm_unpackhi_epi32(s2, s3));
    return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

inline __m128i Load8(const int* v)
{
    return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4)));
}

/// Writes the eight 16-bit lanes (each 0 to 3) as eight index bytes at once.
inline void StoreIndices(__m128i indices16, uint8_t index[8])
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(index), _mm_packus_epi16(indices16, indices16));
}

/// The sum of the first count of eight 32-bit lanes (two vectors).
inline uint32_t SumLanes(const __m128i lanes[2], int count)
{
    const __m128i order = _mm_set_epi32(3, 2, 1, 0);
    const __m128i low = _mm_and_si128(lanes[0], _mm_cmpgt_epi32(_mm_set1_epi32(count), order));
    const __m128i high = _mm_and_si128(lanes[1], _mm_cmpgt_epi32(_mm_set1_epi32(count - 4), order));
    __m128i sum = _mm_add_epi32(low, high);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(sum));
}

/// w x d^2 in 32-bit lanes for eight 16-bit differences of at most 255 either
/// way: d^2 fits 16 bits unsigned.
inline void WeighedSquares(__m128i d, __m128i weight, __m128i& low, __m128i& high)
{
    const __m128i square = _mm_mullo_epi16(d, d);
    const __m128i lo = _mm_mullo_epi16(square, weight), hi = _mm_mulhi_epu16(square, weight);
    low = _mm_unpacklo_epi16(lo, hi);
    high = _mm_unpackhi_epi16(lo, hi);
}

#endif

} // namespace kernel_detail

/// ChooseTableByLumaPortable's result, with SSE2 where the build has it.
inline int ChooseTableByLuma(const int luma[8], int baseLuma, int count)
{
#if defined(__SSE2__)
    using namespace kernel_detail;
    const __m128i base = _mm_set1_epi32(baseLuma);
    // An arithmetic shift floors, as the portable path does.
    const __m128i lo =
        _mm_srai_epi32(_mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)), base), 5);
    const __m128i hi =
        _mm_srai_epi32(_mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 4)), base), 5);
    const __m128i d = _mm_packs_epi32(lo, hi);
    const __m128i a = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
    const __m128i valid =
        _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(count)), _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0));
    __m128i squares[8];
    for (int t = 0; t < 8; ++t)
    {
        const LumaTable& table = kLumaTables[t];
        const __m128i large = _mm_cmpgt_epi16(a, _mm_set1_epi16(table.threshold));
        const __m128i magnitude = _mm_or_si128(_mm_and_si128(large, _mm_set1_epi16(table.large)),
                                               _mm_andnot_si128(large, _mm_set1_epi16(table.small)));
        const __m128i diff = _mm_and_si128(_mm_sub_epi16(a, magnitude), valid);
        squares[t] = _mm_madd_epi16(diff, diff);
    }
    alignas(16) int32_t cost[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(cost),
                    SumLanes(squares[0], squares[1], squares[2], squares[3]));
    _mm_store_si128(reinterpret_cast<__m128i*>(cost + 4),
                    SumLanes(squares[4], squares[5], squares[6], squares[7]));
    return LeastOf(cost);
#else
    return ChooseTableByLumaPortable(luma, baseLuma, count);
#endif
}

/// LumaTermsPortable's result, with SSE2 where the build has it.
inline int32_t LumaTerms(const int luma[8], int baseLuma, int count, int table, uint8_t index[8])
{
#if defined(__SSE2__)
    using namespace kernel_detail;
    const int small = kModifiers[table][0], large = kModifiers[table][1];
    const __m128i base = _mm_set1_epi32(baseLuma);
    const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
    int32_t total = 0;
    __m128i indices[2];
    for (int h = 0; h < 2; ++h)
    {
        const __m128i d =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 4 * h)), base);
        const __m128i negative = _mm_cmplt_epi32(d, _mm_setzero_si128());
        const __m128i a = _mm_sub_epi32(_mm_xor_si128(d, negative), negative); // |D| < 2^18
        const __m128i useLarge = _mm_cmpgt_epi32(a, _mm_set1_epi32(512 * (small + large)));
        // 2 m |D| through 16-bit products: |D| = 64 high + low, each part below
        // 2^12, and 128 m below 2^15.
        const __m128i parts =
            _mm_or_si128(_mm_slli_epi32(_mm_srli_epi32(a, 6), 16), _mm_and_si128(a, _mm_set1_epi32(63)));
        const __m128i smallTerm =
            _mm_sub_epi32(_mm_set1_epi32(1024 * small * small),
                          _mm_madd_epi16(parts, _mm_set1_epi32((128 * small) << 16 | 2 * small)));
        const __m128i largeTerm =
            _mm_sub_epi32(_mm_set1_epi32(1024 * large * large),
                          _mm_madd_epi16(parts, _mm_set1_epi32((128 * large) << 16 | 2 * large)));
        const __m128i valid = _mm_cmpgt_epi32(_mm_set1_epi32(count - 4 * h), lanes);
        const __m128i term = _mm_and_si128(
            valid, _mm_or_si128(_mm_and_si128(useLarge, largeTerm), _mm_andnot_si128(useLarge, smallTerm)));
        __m128i sum = _mm_add_epi32(term, _mm_shuffle_epi32(term, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        total += _mm_cvtsi128_si32(sum);
        indices[h] = _mm_or_si128(_mm_and_si128(negative, _mm_set1_epi32(2)),
                                  _mm_and_si128(useLarge, _mm_set1_epi32(1)));
    }
    StoreIndices(_mm_packs_epi32(indices[0], indices[1]), index);
    return total;
#else
    return LumaTermsPortable(luma, baseLuma, count, table, index);
#endif
}

/// BestSignedPaintsPortable's result, with SSE2 where the build has it.
inline uint32_t BestSignedPaints(const int lanes[3][8], const int luma[8], int baseLuma, int count,
                                 const int paint[4][3], uint8_t index[8])
{
#if defined(__SSE2__)
    using namespace kernel_detail;
    const __m128i channel[3] = {Load8(lanes[0]), Load8(lanes[1]), Load8(lanes[2])};
    const __m128i base = _mm_set1_epi32(baseLuma);
    const __m128i negative =
        _mm_packs_epi32(_mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)), base),
                        _mm_cmplt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 4)), base));
    __m128i best[2] = {}, large[2] = {};
    for (int j = 0; j < 2; ++j)
    {
        __m128i error[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        for (int c = 0; c < 3; ++c)
        {
            const __m128i value =
                _mm_or_si128(_mm_and_si128(negative, _mm_set1_epi16(int16_t(paint[2 + j][c]))),
                             _mm_andnot_si128(negative, _mm_set1_epi16(int16_t(paint[j][c]))));
            __m128i low, high;
            WeighedSquares(_mm_sub_epi16(value, channel[c]), _mm_set1_epi16(int16_t(kLumaWeights[c])), low,
                           high);
            error[0] = _mm_add_epi32(error[0], low);
            error[1] = _mm_add_epi32(error[1], high);
        }
        for (int h = 0; h < 2; ++h)
        {
            if (j == 0)
            {
                best[h] = error[h];
                continue;
            }
            large[h] = _mm_cmplt_epi32(error[h], best[h]);
            best[h] = _mm_or_si128(_mm_and_si128(large[h], error[h]), _mm_andnot_si128(large[h], best[h]));
        }
    }
    // Index: 2 for the negative side, plus 1 for the large modifier.
    const __m128i sign = _mm_and_si128(negative, _mm_set1_epi16(2));
    const __m128i indices16 =
        _mm_or_si128(sign, _mm_and_si128(_mm_packs_epi32(large[0], large[1]), _mm_set1_epi16(1)));
    StoreIndices(indices16, index);
    return SumLanes(best, count);
#else
    return BestSignedPaintsPortable(lanes, luma, baseLuma, count, paint, index);
#endif
}

/// TableErrorsPortable's result, with SSE2 where the build has it.
MOX_ETC_KERNEL_INLINE void TableErrors(const int lanes[3][8], int count, const int base[3], const uint8_t allowed[8],
                        bool punchThrough, uint32_t error[8], uint8_t index[8][8])
{
#if defined(__SSE2__)
    using namespace kernel_detail;
    // A texel's error at paint P is S - 2D + Q, with S its own weighted square
    // sum, D the weighted dot product of texel and paint and Q the paint's
    // weighted square sum. Only -2D + Q differs between paints; it is formed as
    // 4(Q - 2D) + k in 32-bit lanes (one a table), so the least value names the
    // best paint and, of equals, the lowest index k in its two low bits. The
    // weights split into 16-bit factors: 218 = 2 x 109, 732 = 6 x 122, 74.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    __m128i rg[4][2], b[4][2], q[4][2];
    for (int k = 0; k < 4; ++k)
    {
        __m128i mod = _mm_load_si128(reinterpret_cast<const __m128i*>(kModifierRows[k]));
        if (punchThrough && (k & 1) == 0)
            mod = zero;
        __m128i paint[3];
        for (int c = 0; c < 3; ++c)
            paint[c] = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(_mm_set1_epi16(int16_t(base[c])), mod), zero), top);
        const __m128i r = _mm_mullo_epi16(paint[0], _mm_set1_epi16(-109));
        const __m128i g = _mm_mullo_epi16(paint[1], _mm_set1_epi16(-122));
        const __m128i bl = _mm_mullo_epi16(paint[2], _mm_set1_epi16(-74));
        const __m128i r2 = _mm_add_epi16(paint[0], paint[0]);
        const __m128i g6 = _mm_mullo_epi16(paint[1], _mm_set1_epi16(6));
        const __m128i order = _mm_set1_epi32(k);
        for (int h = 0; h < 2; ++h)
        {
            rg[k][h] = h ? _mm_unpackhi_epi16(r, g) : _mm_unpacklo_epi16(r, g);
            b[k][h] = h ? _mm_unpackhi_epi16(bl, zero) : _mm_unpacklo_epi16(bl, zero);
            const __m128i pairs = h ? _mm_unpackhi_epi16(r2, g6) : _mm_unpacklo_epi16(r2, g6);
            const __m128i blue = h ? _mm_unpackhi_epi16(paint[2], zero) : _mm_unpacklo_epi16(paint[2], zero);
            const __m128i negQ = _mm_add_epi32(_mm_madd_epi16(pairs, rg[k][h]), _mm_madd_epi16(blue, b[k][h]));
            q[k][h] = _mm_sub_epi32(order, _mm_slli_epi32(negQ, 2));
        }
    }
    int32_t sumS = 0;
    __m128i total[2] = {zero, zero};
    for (int i = 0; i < count; ++i)
    {
        const int r = lanes[0][i], g = lanes[1][i], bl = lanes[2][i];
        sumS += kLumaWeights[0] * r * r + kLumaWeights[1] * g * g + kLumaWeights[2] * bl * bl;
        const __m128i texelRG = _mm_set1_epi32(16 * r | (48 * g) << 16);
        const __m128i texelB = _mm_set1_epi32(8 * bl);
        const AllowedList& list = kAllowedLists[allowed[i] & 15];
        __m128i best[2];
        const auto cost = [&](int k, int h) {
            return _mm_add_epi32(q[k][h],
                                 _mm_add_epi32(_mm_madd_epi16(texelRG, rg[k][h]), _mm_madd_epi16(texelB, b[k][h])));
        };
        if (list.count == 2)
        {
            // One sign (the search below the widest): two paints, unrolled.
            const int k0 = list.k[0], k1 = list.k[1];
            best[0] = Min32(cost(k0, 0), cost(k1, 0));
            best[1] = Min32(cost(k0, 1), cost(k1, 1));
        }
        else
            for (int h = 0; h < 2; ++h)
            {
                best[h] = cost(list.k[0], h);
                for (int j = 1; j < list.count; ++j)
                    best[h] = Min32(best[h], cost(list.k[j], h));
            }
        total[0] = _mm_add_epi32(total[0], _mm_srai_epi32(best[0], 2));
        total[1] = _mm_add_epi32(total[1], _mm_srai_epi32(best[1], 2));
        const __m128i three = _mm_set1_epi32(3);
        const __m128i chosen = _mm_packs_epi32(_mm_and_si128(best[0], three), _mm_and_si128(best[1], three));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(index[i]), _mm_packus_epi16(chosen, chosen));
    }
    const __m128i s = _mm_set1_epi32(sumS);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(error), _mm_add_epi32(total[0], s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(error + 4), _mm_add_epi32(total[1], s));
#else
    TableErrorsPortable(lanes, count, base, allowed, punchThrough, error, index);
#endif
}

/// NearestPaintsPortable's result, with SSE2 where the build has it.
inline uint32_t NearestPaints(const BlockLanes& lanes, uint16_t counted, unsigned allowed, const int paint[4][3],
                              uint8_t index[16])
{
#if defined(__SSE2__)
    using namespace kernel_detail;
    // As in TableErrors: 4(Q - 2D) + k per texel and paint, the least naming
    // the nearest paint, here with the texels in the lanes.
    __m128i best[4];
    bool first = true;
    for (int k = 0; k < 4; ++k)
    {
        if (!(allowed >> k & 1))
            continue;
        const int r = paint[k][0], g = paint[k][1], b = paint[k][2];
        const __m128i rg = _mm_set1_epi32(int32_t(uint32_t(-109 * r) & 0xFFFF) | int32_t(uint32_t(-122 * g) << 16));
        const __m128i bl = _mm_set1_epi32(-74 * b);
        const __m128i q = _mm_set1_epi32(4 * (kLumaWeights[0] * r * r + kLumaWeights[1] * g * g +
                                              kLumaWeights[2] * b * b) + k);
        for (int v = 0; v < 4; ++v)
        {
            const __m128i e = _mm_add_epi32(
                q, _mm_add_epi32(_mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.redGreen + 4 * v)), rg),
                                 _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.blue + 4 * v)), bl)));
            best[v] = first ? e : Min32(best[v], e);
        }
        first = false;
    }
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    __m128i sum = _mm_setzero_si128();
    for (int v = 0; v < 4; ++v)
    {
        const __m128i take = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(counted >> (4 * v)), bits), bits);
        const __m128i own = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.squares + 4 * v));
        sum = _mm_add_epi32(sum, _mm_and_si128(take, _mm_add_epi32(own, _mm_srai_epi32(best[v], 2))));
        if (index)
        {
            const __m128i chosen = _mm_or_si128(_mm_and_si128(take, _mm_and_si128(best[v], _mm_set1_epi32(3))),
                                                _mm_andnot_si128(take, _mm_set1_epi32(2)));
            alignas(16) int32_t out[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), chosen);
            for (int l = 0; l < 4; ++l)
                index[4 * v + l] = uint8_t(out[l]);
        }
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(sum));
#else
    return NearestPaintsPortable(lanes, counted, allowed, paint, index);
#endif
}

/// PaintCostsOfPortable's result, with SSE2 where the build has it.
inline void PaintCostsOf(const BlockLanes& lanes, const int paint[3], int k, PaintCosts& out)
{
#if defined(__SSE2__)
    const int r = paint[0], g = paint[1], b = paint[2];
    const __m128i rg = _mm_set1_epi32(int32_t(uint32_t(-109 * r) & 0xFFFF) | int32_t(uint32_t(-122 * g) << 16));
    const __m128i bl = _mm_set1_epi32(-74 * b);
    const __m128i q =
        _mm_set1_epi32(4 * (kLumaWeights[0] * r * r + kLumaWeights[1] * g * g + kLumaWeights[2] * b * b) + k);
    for (int v = 0; v < 4; ++v)
        _mm_store_si128(
            reinterpret_cast<__m128i*>(out.cost + 4 * v),
            _mm_add_epi32(q, _mm_add_epi32(_mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.redGreen + 4 * v)), rg),
                                           _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes.blue + 4 * v)), bl))));
#else
    PaintCostsOfPortable(lanes, paint, k, out);
#endif
}

/// LeastCostsPortable's result, with SSE2 where the build has it.
inline void LeastCosts(const PaintCosts& a, const PaintCosts& b, PaintCosts& out)
{
#if defined(__SSE2__)
    for (int v = 0; v < 4; ++v)
        _mm_store_si128(reinterpret_cast<__m128i*>(out.cost + 4 * v),
                        kernel_detail::Min32(_mm_load_si128(reinterpret_cast<const __m128i*>(a.cost + 4 * v)),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(b.cost + 4 * v))));
#else
    LeastCostsPortable(a, b, out);
#endif
}

/// CostsErrorPortable's result, with SSE2 where the build has it.
inline uint32_t CostsError(const BlockLanes& lanes, uint16_t counted, const PaintCosts& costs)
{
#if defined(__SSE2__)
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    __m128i sum = _mm_setzero_si128();
    for (int v = 0; v < 4; ++v)
    {
        const __m128i take = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(counted >> (4 * v)), bits), bits);
        const __m128i own = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.squares + 4 * v));
        const __m128i cost = _mm_load_si128(reinterpret_cast<const __m128i*>(costs.cost + 4 * v));
        sum = _mm_add_epi32(sum, _mm_and_si128(take, _mm_add_epi32(own, _mm_srai_epi32(cost, 2))));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(sum));
#else
    return CostsErrorPortable(lanes, counted, costs);
#endif
}

/// PlanarErrorPortable's result, with SSE2 where the build has it.
inline uint32_t PlanarError(const int16_t values[16], int o, int h, int v, int weight)
{
#if defined(__SSE2__)
    // Eight texels a vector in 16-bit lanes: every intermediate stays within
    // +-1600, and a difference's square within the signed products madd sums.
    const __m128i x = _mm_set_epi16(3, 2, 1, 0, 3, 2, 1, 0);
    const __m128i dh = _mm_set1_epi16(int16_t(h - o)), dv = _mm_set1_epi16(int16_t(v - o));
    const __m128i start = _mm_set1_epi16(int16_t(4 * o + 2));
    __m128i sum = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half)
    {
        const __m128i y = _mm_set_epi16(int16_t(2 * half + 1), int16_t(2 * half + 1), int16_t(2 * half + 1),
                                        int16_t(2 * half + 1), int16_t(2 * half), int16_t(2 * half),
                                        int16_t(2 * half), int16_t(2 * half));
        __m128i value = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, dh), _mm_mullo_epi16(y, dv)), start);
        value = _mm_min_epi16(_mm_max_epi16(_mm_srai_epi16(value, 2), _mm_setzero_si128()), _mm_set1_epi16(255));
        const __m128i d =
            _mm_sub_epi16(value, _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 8 * half)));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(d, d));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(weight) * uint32_t(_mm_cvtsi128_si32(sum));
#else
    return PlanarErrorPortable(values, o, h, v, weight);
#endif
}

/// LeastCostsErrorPortable's result, with SSE2 where the build has it.
MOX_ETC_KERNEL_INLINE uint32_t LeastCostsError(const BlockLanes& lanes, uint16_t counted, const PaintCosts& kept,
                                               const PaintCosts* extra, const int paints[][3], const int k[],
                                               int count)
{
#if defined(__SSE2__)
    __m128i rg[2], bl[2], q[2];
    for (int j = 0; j < count; ++j)
    {
        const int r = paints[j][0], g = paints[j][1], b = paints[j][2];
        rg[j] = _mm_set1_epi32(int32_t(uint32_t(-109 * r) & 0xFFFF) | int32_t(uint32_t(-122 * g) << 16));
        bl[j] = _mm_set1_epi32(-74 * b);
        q[j] = _mm_set1_epi32(4 * (kLumaWeights[0] * r * r + kLumaWeights[1] * g * g + kLumaWeights[2] * b * b) +
                              k[j]);
    }
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    __m128i sum = _mm_setzero_si128();
    for (int v = 0; v < 4; ++v)
    {
        __m128i least = _mm_load_si128(reinterpret_cast<const __m128i*>(kept.cost + 4 * v));
        if (extra)
            least = kernel_detail::Min32(least, _mm_load_si128(reinterpret_cast<const __m128i*>(extra->cost + 4 * v)));
        const __m128i texelRG = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.redGreen + 4 * v));
        const __m128i texelB = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.blue + 4 * v));
        for (int j = 0; j < count; ++j)
            least = kernel_detail::Min32(
                least, _mm_add_epi32(q[j], _mm_add_epi32(_mm_madd_epi16(texelRG, rg[j]), _mm_madd_epi16(texelB, bl[j]))));
        const __m128i take = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(counted >> (4 * v)), bits), bits);
        const __m128i own = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.squares + 4 * v));
        sum = _mm_add_epi32(sum, _mm_and_si128(take, _mm_add_epi32(own, _mm_srai_epi32(least, 2))));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return uint32_t(_mm_cvtsi128_si32(sum));
#else
    return LeastCostsErrorPortable(lanes, counted, kept, extra, paints, k, count);
#endif
}

/// TexelToBytesPortable's result, with SSE2 where the build has it.
inline void TexelToBytes(const float texel[4], int out[4])
{
#if defined(__SSE2__)
    // max(NaN, 0) is 0: the second operand wins when either is NaN.
    __m128 scaled = _mm_mul_ps(_mm_loadu_ps(texel), _mm_set1_ps(255.0f));
    scaled = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i whole = _mm_cvttps_epi32(scaled);
    const __m128 part = _mm_sub_ps(scaled, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmpge_ps(part, _mm_set1_ps(0.5f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi32(whole, up));
#else
    TexelToBytesPortable(texel, out);
#endif
}

} // namespace etc
} // namespace moxtexture
