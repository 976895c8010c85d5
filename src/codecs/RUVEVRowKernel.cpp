#include "codecs/RUVEVRowKernel.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moxtexture
{

namespace
{

// The sums carry 5 (2 bpp) or 4 (4 bpp) extra bits; two shifts per channel turn
// them back into 8 bits, so that a full 5-bit colour and a full 4-bit alpha give
// 255: colour (t >> 2) + (t >> 7) and alpha (t >> 1) + (t >> 5) at 2 bpp,
// colour (t >> 1) + (t >> 6) and alpha t + (t >> 4) at 4 bpp. The alpha lane
// arrives doubled, and is doubled once more for the second term, so that one
// pair of shifts serves all four lanes. Lanes stay below 2048 and every
// shifted lane below 512, while a shift by at most 7 brings bits of the lane
// above down to bit 9 at the lowest: masking to 9 bits drops exactly those.
template <bool TwoBpp> inline uint64_t scaleSum(uint64_t t)
{
    const uint64_t m = 0x01FF01FF01FF01FFull;
    const uint64_t alpha = 0xFFFF000000000000ull;
    const uint64_t t2 = t + (t & alpha);
    return ((t >> (TwoBpp ? 2 : 1)) & m) + ((t2 >> (TwoBpp ? 7 : 6)) & m);
}

// Pixels dxBegin .. dxEnd - 1 of group px. Across the group the sum is
// (bw - dx) left + dx right; stepping it by right - left in 64-bit modular
// arithmetic keeps every lane exact, since each true lane value lies in 0 .. 1023.
template <bool TwoBpp>
inline void blendRun(const RUVEVRow& r, uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd,
                     uint32_t x)
{
    const uint64_t bw = TwoBpp ? 8 : 4;
    const uint64_t leftA = r.colourA[px];
    const uint64_t stepA = r.colourA[qx] - leftA;
    const uint64_t leftB = r.colourB[px];
    const uint64_t stepB = r.colourB[qx] - leftB;
    uint64_t ta = leftA * bw + stepA * dxBegin;
    uint64_t tb = leftB * bw + stepB * dxBegin;
    unsigned char* out = r.out + size_t(x) * 4;
    const uint8_t* codes = r.codes + x;
    const uint8_t* weights = r.weights + x;
    for (uint32_t dx = dxBegin; dx < dxEnd; ++dx)
    {
        const uint32_t cleared = (0u - uint32_t(*codes++ == kRUVEVPunchThroughCode)) & r.punchThroughClears;
        const uint64_t mixed = ruvevBlendLanes(scaleSum<TwoBpp>(ta), scaleSum<TwoBpp>(tb), *weights++);
        ruvevStorePixel(out, ruvevPackLanes(mixed) & ~cleared);
        out += 4;
        ta += stepA;
        tb += stepB;
    }
}

template <bool TwoBpp> void blendRowPortable(const RUVEVRow& r)
{
    forEachRUVEVRun(r.blocksX, TwoBpp ? 8 : 4, r.outWidth,
                    [&r](uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd, uint32_t x)
                    {
                        if (r.skip == nullptr || r.skip[px] == 0)
                            blendRun<TwoBpp>(r, px, qx, dxBegin, dxEnd, x);
                    },
                    r.tiledFrom, r.tiledTo);
}

#if defined(__SSE2__)

// Two pixels per register: lanes r, g, b, a of pixel dx, then of pixel dx + 1.
template <bool TwoBpp> inline __m128i scaleSumSSE2(__m128i t)
{
    const __m128i doubleAlpha = _mm_set_epi16(2, 1, 1, 1, 2, 1, 1, 1);
    return _mm_add_epi16(_mm_srli_epi16(t, TwoBpp ? 2 : 1),
                         _mm_srli_epi16(_mm_mullo_epi16(t, doubleAlpha), TwoBpp ? 7 : 6));
}

// (a 8 + (b - a) w) / 8: the true value lies in 0 .. 2040, so the 16-bit
// wrap-around of the partial terms cancels out.
inline __m128i blendSSE2(__m128i a, __m128i b, __m128i w)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 3), _mm_mullo_epi16(_mm_sub_epi16(b, a), w)), 3);
}

// Four pixels: sums ta and tb for pixels 0 and 1, steps for two pixels.
template <bool TwoBpp>
inline void blendFourSSE2(__m128i ta, __m128i tb, __m128i stepA2, __m128i stepB2, const RUVEVRow& r,
                          uint32_t x, __m128i clears)
{
    int32_t four;
    std::memcpy(&four, r.weights + x, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    const __m128i w01 = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i w23 = _mm_unpackhi_epi32(pairs, pairs);
    const __m128i p01 = blendSSE2(scaleSumSSE2<TwoBpp>(ta), scaleSumSSE2<TwoBpp>(tb), w01);
    const __m128i p23 = blendSSE2(scaleSumSSE2<TwoBpp>(_mm_add_epi16(ta, stepA2)),
                                  scaleSumSSE2<TwoBpp>(_mm_add_epi16(tb, stepB2)), w23);
    __m128i pixels = _mm_packus_epi16(p01, p23);
    if (!TwoBpp)
    {
        std::memcpy(&four, r.codes + x, 4);
        const __m128i punch = _mm_cmpeq_epi8(_mm_cvtsi32_si128(four), _mm_set1_epi8(kRUVEVPunchThroughCode));
        const __m128i punch16 = _mm_unpacklo_epi8(punch, punch);
        pixels = _mm_andnot_si128(_mm_and_si128(_mm_unpacklo_epi16(punch16, punch16), clears), pixels);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out + size_t(x) * 4), pixels);
}

template <bool TwoBpp> inline void blendGroupSSE2(const RUVEVRow& r, uint32_t px, uint32_t qx, uint32_t x)
{
    const __m128i left = _mm_set1_epi64x(int64_t(r.colourA[px]));
    const __m128i leftB = _mm_set1_epi64x(int64_t(r.colourB[px]));
    const __m128i stepA = _mm_sub_epi16(_mm_set1_epi64x(int64_t(r.colourA[qx])), left);
    const __m128i stepB = _mm_sub_epi16(_mm_set1_epi64x(int64_t(r.colourB[qx])), leftB);
    const __m128i dx01 = _mm_set_epi16(1, 1, 1, 1, 0, 0, 0, 0);
    const int shift = TwoBpp ? 3 : 2;
    __m128i ta = _mm_add_epi16(_mm_slli_epi16(left, shift), _mm_mullo_epi16(stepA, dx01));
    __m128i tb = _mm_add_epi16(_mm_slli_epi16(leftB, shift), _mm_mullo_epi16(stepB, dx01));
    const __m128i stepA2 = _mm_slli_epi16(stepA, 1);
    const __m128i stepB2 = _mm_slli_epi16(stepB, 1);
    const __m128i clears = _mm_set1_epi32(int(r.punchThroughClears));
    blendFourSSE2<TwoBpp>(ta, tb, stepA2, stepB2, r, x, clears);
    if (TwoBpp)
    {
        ta = _mm_add_epi16(ta, _mm_slli_epi16(stepA, 2));
        tb = _mm_add_epi16(tb, _mm_slli_epi16(stepB, 2));
        blendFourSSE2<TwoBpp>(ta, tb, stepA2, stepB2, r, x + 4, clears);
    }
}

template <bool TwoBpp> void blendRowSSE2(const RUVEVRow& r)
{
    constexpr uint32_t bw = TwoBpp ? 8 : 4;
    forEachRUVEVRun(r.blocksX, bw, r.outWidth,
                    [&r](uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd, uint32_t x)
                    {
                        if (r.skip != nullptr && r.skip[px] != 0)
                            return;
                        if (dxBegin == 0 && dxEnd == bw)
                            blendGroupSSE2<TwoBpp>(r, px, qx, x);
                        else
                            blendRun<TwoBpp>(r, px, qx, dxBegin, dxEnd, x);
                    },
                    r.tiledFrom, r.tiledTo);
}

#endif

} // namespace

void ruvevBlendRowPortable(const RUVEVRow& row)
{
    if (row.twoBpp)
        blendRowPortable<true>(row);
    else
        blendRowPortable<false>(row);
}

void ruvevBlendRowFast(const RUVEVRow& row)
{
#if defined(__SSE2__)
    if (row.twoBpp)
        blendRowSSE2<true>(row);
    else
        blendRowSSE2<false>(row);
#else
    ruvevBlendRowPortable(row);
#endif
}

bool ruvevFastRowIsVectorised()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

} // namespace moxtexture
