// Compiled with -mavx2 on x86 (see CMakeLists.txt) and called only after
// ruvevBandKernelAvailable(): everything here but the entry has internal
// linkage, so no AVX2 code can stand in for a shared inline function elsewhere.
#include "codecs/RUVEVTables.h"
#include "codecs/RUVEVTileKernel.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstring>

namespace moxtexture
{

namespace
{

inline __m256i lanes(uint64_t v)
{
    return _mm256_set1_epi64x(static_cast<long long>(v));
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The row kernels' two-shift scaling of a bilinear sum back to 8 bits, per
// 16-bit lane: (t >> s) + (t >> (s + 5)) for colours and (t >> s) + (t >> (s + 4))
// for the doubled alpha, the second shift as a high multiply.
template <bool TwoBpp> inline __m256i scaleSum(__m256i t, __m256i high)
{
    return _mm256_add_epi16(_mm256_srli_epi16(t, TwoBpp ? 2 : 1), _mm256_mulhi_epu16(t, high));
}

// (8 a + (b - a) w) / 8 = a + floor((b - a) w / 8); |(b - a) w| stays below 2^15.
inline __m256i blend(__m256i a, __m256i b, __m256i w)
{
    return _mm256_add_epi16(a, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, a), w), 3));
}

// Four pixels' weights, each on the four lanes of its pixel.
inline __m256i weights4(uint32_t four, __m256i spread)
{
    return _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(four)), spread);
}

// Two rows' results (four pixels each, 16-bit lanes) as eight RGBA pixels in order.
inline __m256i pack2(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// The weights (low word) and punch-through marks (high word, 0xFF per pixel) of
// the four pixels of a group row: by the mode flags of its two blocks (left x 2 +
// right) and the byte of their two values each (left block's in the low nibble).
struct GroupRowTable
{
    uint64_t entries[4][256];
    constexpr GroupRowTable() : entries()
    {
        const uint8_t plain[2][4] = {{0, 3, 5, 8}, {0, 4, 4, 8}};
        for (unsigned modes = 0; modes < 4; ++modes)
            for (unsigned byte = 0; byte < 256; ++byte)
            {
                uint64_t e = 0;
                for (unsigned i = 0; i < 4; ++i)
                {
                    const unsigned mode = i < 2 ? modes >> 1 : modes & 1;
                    const unsigned v = (byte >> (2 * i)) & 3;
                    e |= uint64_t(plain[mode][v]) << (8 * i);
                    if (mode == 1 && v == 2)
                        e |= uint64_t(0xFF) << (32 + 8 * i);
                }
                entries[modes][byte] = e;
            }
    }
};

constexpr GroupRowTable kGroupRows;

// Per group row dy and byte of the row's four 2-bit values (as groupRow forms
// it): the four pixels' palette entries, one byte each.
struct PaletteRowTable
{
    uint32_t entries[4][256];
    constexpr PaletteRowTable() : entries()
    {
        for (unsigned dy = 0; dy < 4; ++dy)
            for (unsigned byte = 0; byte < 256; ++byte)
            {
                uint32_t e = 0;
                for (unsigned dx = 0; dx < 4; ++dx)
                    e |= uint32_t(LocalPaletteMap[dy][dx][(byte >> (2 * dx)) & 3]) << (8 * dx);
                entries[dy][byte] = e;
            }
    }
};

constexpr PaletteRowTable kPaletteRows;

inline uint32_t packLanes(uint64_t lanes)
{
    const uint64_t y = lanes | (lanes >> 8);
    return uint32_t((y & 0xFFFFu) | ((y >> 16) & 0xFFFF0000u));
}

// A hard transition at 4 bpp: pixels of mode-1 blocks take a colour of the
// group's palette (but P's centre), the others blend their own block's 8-bit
// colours with the plain weights.
void hardGroup4(const RUVEVBand& b, uint32_t px, __m256i spread)
{
    const uint32_t qx = px + 1;
    const __m256i palette = _mm256_setr_epi32(
        int(packLanes(b.pA8[px])), int(packLanes(b.pB8[px])), int(packLanes(b.rA8[qx])), int(packLanes(b.rB8[qx])),
        int(packLanes(b.pA8[qx])), int(packLanes(b.pB8[qx])), int(packLanes(b.rA8[px])), int(packLanes(b.rB8[px])));
    const uint32_t x = px * 4 + 2;
    for (unsigned dy = 0; dy < 4; dy += 2)
    {
        const uint64_t* ownA = dy < 2 ? b.pA8 : b.rA8;
        const uint64_t* ownB = dy < 2 ? b.pB8 : b.rB8;
        const uint32_t* mod = dy < 2 ? b.pMod : b.rMod;
        const uint32_t* colour = dy < 2 ? b.pColour : b.rColour;
        const __m256i a = _mm256_setr_epi64x(static_cast<long long>(ownA[px]), static_cast<long long>(ownA[px]),
                                             static_cast<long long>(ownA[qx]), static_cast<long long>(ownA[qx]));
        const __m256i bb = _mm256_setr_epi64x(static_cast<long long>(ownB[px]), static_cast<long long>(ownB[px]),
                                              static_cast<long long>(ownB[qx]), static_cast<long long>(ownB[qx]));
        // Both rows lie in the same block row: the same blocks and modes.
        const uint32_t modes = (colour[px] & 1 ? 0x0000FFFFu : 0) | (colour[qx] & 1 ? 0xFFFF0000u : 0);
        __m256i plain[2];
        uint32_t index[2], use[2];
        for (unsigned k = 0; k < 2; ++k)
        {
            const unsigned shift = 8 * ((dy + k + 2) & 3);
            const unsigned byte = ((mod[px] >> (shift + 4)) & 0xF) | (((mod[qx] >> shift) & 0xF) << 4);
            plain[k] = blend(a, bb, weights4(uint32_t(kGroupRows.entries[0][byte]), spread));
            index[k] = kPaletteRows.entries[dy + k][byte];
            use[k] = dy + k == 0 ? modes & 0xFFFFFF00u : modes;
        }
        const __m256i own = pack2(plain[0], plain[1]);
        const __m256i chosen = _mm256_permutevar8x32_epi32(
            palette, _mm256_cvtepu8_epi32(_mm_set_epi32(0, 0, int(index[1]), int(index[0]))));
        const __m256i mask = _mm256_cvtepi8_epi32(_mm_set_epi32(0, 0, int(use[1]), int(use[0])));
        const __m256i pixels = _mm256_blendv_epi8(own, chosen, mask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b.out[dy] + size_t(x) * 4), _mm256_castsi256_si128(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b.out[dy + 1] + size_t(x) * 4),
                         _mm256_extracti128_si256(pixels, 1));
    }
}

// A hard transition at 2 bpp: every pixel blends its own block's 8-bit colours.
void hardGroup2(const RUVEVBand& b, uint32_t px, __m256i spread)
{
    const uint32_t qx = px + 1;
    const uint32_t x = px * 8 + 4;
    for (unsigned dy = 0; dy < 4; ++dy)
    {
        const uint64_t* ownA = dy < 2 ? b.pA8 : b.rA8;
        const uint64_t* ownB = dy < 2 ? b.pB8 : b.rB8;
        const uint8_t* w = b.codes[dy] + x;
        const __m256i left = blend(lanes(ownA[px]), lanes(ownB[px]), weights4(load32(w), spread));
        const __m256i right = blend(lanes(ownA[qx]), lanes(ownB[qx]), weights4(load32(w + 4), spread));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.out[dy] + size_t(x) * 4), pack2(left, right));
    }
}

// Broadcasts a group row's table entry straight from memory: a load, where
// moving it over from a general register would cost two shuffles.
inline __m256i entryLanes(const uint64_t* entry)
{
    return _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry)));
}

template <bool Punches> void band4(const RUVEVBand& b)
{
    const __m256i dx = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m256i high = _mm256_setr_epi16(1024, 1024, 1024, 2048, 1024, 1024, 1024, 2048, 1024, 1024, 1024,
                                           2048, 1024, 1024, 1024, 2048);
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 2, -1, 2, -1,
                                            2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1);
    // A punch-through mark (entry byte 4 + pixel) spread over the bytes of its
    // pixel that punchThroughClears names.
    alignas(32) int8_t markBytes[32];
    for (unsigned i = 0; i < 32; ++i)
        markBytes[i] = (b.punchThroughClears >> (8 * (i & 3))) & 0xFF ? int8_t(4 + ((i >> 2) & 3)) : int8_t(-1);
    const __m256i markSpread = _mm256_load_si256(reinterpret_cast<const __m256i*>(markBytes));
    const __m256i clears = _mm256_set1_epi32(static_cast<int>(b.punchThroughClears));
    // Locals: the output stores may alias anything the band points to.
    const uint64_t* const pA = b.pA;
    const uint64_t* const pB = b.pB;
    const uint64_t* const rA = b.rA;
    const uint64_t* const rB = b.rB;
    const uint32_t* const pMod = b.pMod;
    const uint32_t* const rMod = b.rMod;
    const uint32_t* const pColour = b.pColour;
    const uint32_t* const rColour = b.rColour;
    const uint8_t* const hard = b.hard;
    unsigned char* const out[4] = {b.out[0], b.out[1], b.out[2], b.out[3]};
    const uint32_t end = b.endGroup;
    // Group px between block columns px and qx: px + 1, or 0 for the group of the
    // last column, whose right half wraps around to the first pixels of the rows.
    const auto group = [&](uint32_t px, uint32_t qx, bool wrap) __attribute__((always_inline))
    {
        const uint32_t x = px * 4 + 2;
        // The group's four rows of weights and punch-through marks: rows 2 and 3
        // of the blocks of P's row, rows 0 and 1 of those of R's.
        const uint64_t* rows[4];
        {
            // Byte k of each: the index of row k of the two blocks, the left
            // block's pixels 2 and 3 in its low nibble, the right's 0 and 1 above.
            const uint32_t pIndex = ((pMod[px] >> 4) & 0x0F0F0F0Fu) | ((pMod[qx] << 4) & 0xF0F0F0F0u);
            const uint32_t rIndex = ((rMod[px] >> 4) & 0x0F0F0F0Fu) | ((rMod[qx] << 4) & 0xF0F0F0F0u);
            const unsigned pModes = ((pColour[px] & 1) << 1) | (pColour[qx] & 1);
            const unsigned rModes = ((rColour[px] & 1) << 1) | (rColour[qx] & 1);
            rows[0] = &kGroupRows.entries[pModes][(pIndex >> 16) & 0xFF];
            rows[1] = &kGroupRows.entries[pModes][pIndex >> 24];
            rows[2] = &kGroupRows.entries[rModes][rIndex & 0xFF];
            rows[3] = &kGroupRows.entries[rModes][(rIndex >> 8) & 0xFF];
        }
        // Sum of pixel (dx, dy): 4 ((4 - dy) P + dy R) + dx (((4 - dy) Q + dy S) - ((4 - dy) P + dy R))
        // = 16 P + 4 dx (Q - P) + dy (4 (R - P) + dx ((S - Q) - (R - P))), exact in 16-bit
        // modular arithmetic since every true sum lies in 0 .. 2047.
        __m256i t, tB, vA, vB;
        {
            const __m256i p = lanes(pA[px]), q = lanes(pA[qx]);
            const __m256i down = _mm256_sub_epi16(lanes(rA[px]), p);
            const __m256i twist = _mm256_sub_epi16(_mm256_sub_epi16(lanes(rA[qx]), q), down);
            t = _mm256_slli_epi16(_mm256_add_epi16(_mm256_slli_epi16(p, 2), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), dx)), 2);
            vA = _mm256_add_epi16(_mm256_slli_epi16(down, 2), _mm256_mullo_epi16(twist, dx));
        }
        {
            const __m256i p = lanes(pB[px]), q = lanes(pB[qx]);
            const __m256i down = _mm256_sub_epi16(lanes(rB[px]), p);
            const __m256i twist = _mm256_sub_epi16(_mm256_sub_epi16(lanes(rB[qx]), q), down);
            tB = _mm256_slli_epi16(_mm256_add_epi16(_mm256_slli_epi16(p, 2), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), dx)), 2);
            vB = _mm256_add_epi16(_mm256_slli_epi16(down, 2), _mm256_mullo_epi16(twist, dx));
        }
        // Two rows at a time, written out so that the rows' entries stay in registers.
        const auto twoRows = [&](const uint64_t* e0, const uint64_t* e1, unsigned char* first,
                                   unsigned char* second) __attribute__((always_inline))
        {
            const __m256i l0 = entryLanes(e0);
            const __m256i l1 = entryLanes(e1);
            const __m256i c0 =
                blend(scaleSum<false>(t, high), scaleSum<false>(tB, high), _mm256_shuffle_epi8(l0, spread));
            t = _mm256_add_epi16(t, vA);
            tB = _mm256_add_epi16(tB, vB);
            const __m256i c1 =
                blend(scaleSum<false>(t, high), scaleSum<false>(tB, high), _mm256_shuffle_epi8(l1, spread));
            t = _mm256_add_epi16(t, vA);
            tB = _mm256_add_epi16(tB, vB);
            __m256i pixels = pack2(c0, c1);
            if (Punches)
            {
                // The first row's marks in the low half, the second's in the high.
                const __m256i marks = _mm256_shuffle_epi8(_mm256_blend_epi32(l0, l1, 0xF0), markSpread);
                pixels = _mm256_andnot_si256(_mm256_and_si256(marks, clears), pixels);
            }
            const __m128i low = _mm256_castsi256_si128(pixels), high = _mm256_extracti128_si256(pixels, 1);
            if (wrap)
            {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(first + size_t(x) * 4), low);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(first), _mm_unpackhi_epi64(low, low));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(second + size_t(x) * 4), high);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_unpackhi_epi64(high, high));
            }
            else
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(first + size_t(x) * 4), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(second + size_t(x) * 4), high);
            }
        };
        twoRows(rows[0], rows[1], out[0], out[1]);
        twoRows(rows[2], rows[3], out[2], out[3]);
        // As at 2 bpp, here a cache line per four groups.
        if (!wrap && (px & 3) == 0)
            for (unsigned char* row : out)
                __builtin_prefetch(row + size_t(x) * 4 + 512, 1);
    };
#pragma GCC unroll 2
    for (uint32_t px = b.firstGroup; px < end; ++px)
    {
        if (hard != nullptr && hard[px] != 0)
        {
            hardGroup4(b, px, spread);
            continue;
        }
        group(px, px + 1, false);
    }
    if (b.wrapGroup)
        group(end, 0, true);
}

template <bool Hard> void band2(const RUVEVBand& b)
{
    // The first register of a row holds pixels 0, 1 | 4, 5 of the group, the
    // second 2, 3 | 6, 7: one pack puts them in order.
    const __m256i dx = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5);
    const __m256i dx4 = _mm256_slli_epi16(dx, 2);
    const __m256i high =
        _mm256_setr_epi16(512, 512, 512, 1024, 512, 512, 512, 1024, 512, 512, 512, 1024, 512, 512, 512, 1024);
    const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4, -1,
                                            4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i spreadHigh = _mm256_add_epi8(spread, _mm256_set1_epi16(2));
    // hardGroup2 keeps the plain order of pixels.
    const __m256i hardSpread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 2, -1, 2,
                                                -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1);
    // Locals: the output stores may alias anything the band points to.
    const uint64_t* const pA = b.pA;
    const uint64_t* const pB = b.pB;
    const uint64_t* const rA = b.rA;
    const uint64_t* const rB = b.rB;
    const uint8_t* const hard = b.hard;
    const uint8_t* const weights[4] = {b.codes[0], b.codes[1], b.codes[2], b.codes[3]};
    unsigned char* const out[4] = {b.out[0], b.out[1], b.out[2], b.out[3]};
    const uint32_t end = b.endGroup;
    // R - P of column c, for colours A and B: each group passes on that of its
    // right column.
    __m256i downA, downB;
    const auto columnDown = [&](uint32_t c)
    {
        downA = _mm256_sub_epi16(lanes(rA[c]), lanes(pA[c]));
        downB = _mm256_sub_epi16(lanes(rB[c]), lanes(pB[c]));
    };
    // Group px between block columns px and qx: px + 1, or 0 for the group of the
    // last column, whose right half wraps around to the first pixels of the rows.
    const auto group = [&](uint32_t px, uint32_t qx, bool wrap) __attribute__((always_inline))
    {
        const uint32_t x = px * 8 + 4;
        // As at 4 bpp with groups of eight: 8 ((4 - dy) P + dy R) + dx (right - left);
        // the second register holds dx + 2.
        __m256i tA, tB, vA, vB, hA, hB, hvA, hvB;
        // One colour's start and steps; down comes in as the left column's R - P
        // and leaves as the right column's.
        const auto sums = [&](const uint64_t* pC, const uint64_t* rC, __m256i& down, __m256i& t, __m256i& v,
                              __m256i& h, __m256i& hv) __attribute__((always_inline))
        {
            const __m256i p = lanes(pC[px]), q = lanes(pC[qx]);
            const __m256i rightDown = _mm256_sub_epi16(lanes(rC[qx]), q);
            const __m256i across = _mm256_sub_epi16(q, p);
            const __m256i twist = _mm256_sub_epi16(rightDown, down);
            t = _mm256_add_epi16(_mm256_slli_epi16(p, 5), _mm256_mullo_epi16(across, dx4));
            v = _mm256_add_epi16(_mm256_slli_epi16(down, 3), _mm256_mullo_epi16(twist, dx));
            h = _mm256_slli_epi16(across, 3);
            hv = _mm256_slli_epi16(twist, 1);
            down = rightDown;
        };
        sums(pA, rA, downA, tA, vA, hA, hvA);
        sums(pB, rB, downB, tB, vB, hB, hvB);
        // The second register's sums and steps: dx + 2 adds 2 (right - left) in every row.
        __m256i uA = _mm256_add_epi16(tA, hA), uB = _mm256_add_epi16(tB, hB);
        const __m256i wA = _mm256_add_epi16(vA, hvA), wB = _mm256_add_epi16(vB, hvB);
#pragma GCC unroll 4
        for (unsigned dy = 0; dy < 4; ++dy)
        {
            __m256i w;
            if (wrap)
                w = _mm256_set1_epi64x(static_cast<long long>(load32(weights[dy] + x) |
                                                              uint64_t(load32(weights[dy])) << 32));
            else
                w = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights[dy] + x)));
            const __m256i first =
                blend(scaleSum<true>(tA, high), scaleSum<true>(tB, high), _mm256_shuffle_epi8(w, spread));
            const __m256i second =
                blend(scaleSum<true>(uA, high), scaleSum<true>(uB, high), _mm256_shuffle_epi8(w, spreadHigh));
            const __m256i pixels = _mm256_packus_epi16(first, second);
            // The rows are stored a cache line per two groups, and each row
            // is a stream of its own (often a page of its own): asking for
            // the lines ahead hides the fetch of lines not yet in the cache.
            if (!wrap && (px & 1) == 0)
                __builtin_prefetch(out[dy] + size_t(x) * 4 + 512, 1);
            if (wrap)
            {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[dy] + size_t(x) * 4), _mm256_castsi256_si128(pixels));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out[dy]), _mm256_extracti128_si256(pixels, 1));
            }
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[dy] + size_t(x) * 4), pixels);
            tA = _mm256_add_epi16(tA, vA);
            tB = _mm256_add_epi16(tB, vB);
            uA = _mm256_add_epi16(uA, wA);
            uB = _mm256_add_epi16(uB, wB);
        }
    };
    columnDown(b.firstGroup);
#pragma GCC unroll 2
    for (uint32_t px = b.firstGroup; px < end; ++px)
    {
        if (Hard && hard[px] != 0)
        {
            hardGroup2(b, px, hardSpread);
            columnDown(px + 1);
            continue;
        }
        group(px, px + 1, false);
    }
    // The loop leaves downA and downB at column end.
    if (b.wrapGroup)
        group(end, 0, true);
}

inline __m256i widen4To5(__m256i v)
{
    return _mm256_or_si256(_mm256_slli_epi32(v, 1), _mm256_srli_epi32(v, 3));
}

inline __m256i field(__m256i c, int shift, int mask)
{
    return _mm256_and_si256(_mm256_srli_epi32(c, shift), _mm256_set1_epi32(mask));
}

// Eight blocks' lanes r | g << 16 | b << 32 | a << 48 from 32-bit lanes of each field.
inline void storeLanes(uint64_t* out, __m256i r, __m256i g, __m256i b, __m256i a)
{
    const __m256i low = _mm256_or_si256(r, _mm256_slli_epi32(g, 16));
    const __m256i high = _mm256_or_si256(b, _mm256_slli_epi32(a, 16));
    const __m256i first = _mm256_unpacklo_epi32(low, high);  // blocks 0, 1 | 4, 5
    const __m256i second = _mm256_unpackhi_epi32(low, high); // blocks 2, 3 | 6, 7
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4), _mm256_permute2x128_si256(first, second, 0x31));
}

inline __m256i pick(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

// 5-bit colour to 8 bits, 4-bit alpha to 8 bits.
inline __m256i expand5(__m256i v)
{
    return _mm256_or_si256(_mm256_slli_epi32(v, 3), _mm256_srli_epi32(v, 2));
}

inline __m256i expand4(__m256i v)
{
    return _mm256_or_si256(_mm256_slli_epi32(v, 4), v);
}

} // namespace

uint32_t ruvevTwoBppValuesAVX2(const uint32_t* mod, const uint32_t* colour, uint32_t blocksX,
                               uint8_t* const weights[4], uint8_t* subModes)
{
    const __m128i one32 = _mm_set1_epi32(1);
    // Per block of the register (two in each half), byte r of its word on its
    // eight pixels: spreads[r].
    __m256i spreads[4];
    for (unsigned r = 0; r < 4; ++r)
        spreads[r] = _mm256_add_epi8(_mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8,
                                                      8, 8, 12, 12, 12, 12, 12, 12, 12, 12),
                                     _mm256_set1_epi8(char(r)));
    const __m256i blockSpread = spreads[0];
    // Per pixel x of a block: its bit (mode 0), and the low and high bits of
    // the 2-bit value of the pair of pixels it belongs to (interpolating modes).
    const __m256i bit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m256i lowBit = _mm256_setr_epi8(1, 1, 4, 4, 16, 16, 64, 64, 1, 1, 4, 4, 16, 16, 64, 64, 1, 1, 4, 4, 16,
                                            16, 64, 64, 1, 1, 4, 4, 16, 16, 64, 64);
    const __m256i highBit = _mm256_add_epi8(lowBit, lowBit);
    const __m256i eight = _mm256_set1_epi8(8);
    // Values 0, 3, 5, 8 as 3 x low bit + 5 x high bit; in row 0, pixel 0 of an
    // interpolating block repeats bit 1, its high bit: 8 x high bit.
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i five = _mm256_set1_epi8(5);
    const __m256i firstThree = _mm256_set1_epi64x(0x0303030303030300ll);
    const __m256i firstFive = _mm256_set1_epi64x(0x0505050505050508ll);
    // Pixel 4 in row 2 of an interpolating block with bit 0 set repeats bit 21,
    // its high bit: bit 0 tested on pixel 4 of row 0's bytes (elsewhere a
    // byte of 0 or 1 never equals 0xFF).
    const __m256i pixel4 = _mm256_set1_epi64x(0x0000000100000000ll);
    const __m256i pixel4Match = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFF01FFFFFFFFull));
    // Interpolating blocks hold values on the pixels with x + row even.
    const __m256i evenX = _mm256_set1_epi16(0x00FF);
    uint32_t bx = 0;
    for (; bx + 4 <= blocksX; bx += 4)
    {
        const __m128i m4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mod + bx));
        const __m128i c4 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + bx)), one32);
        const __m256i words = _mm256_broadcastsi128_si256(m4);
        const __m256i interpolated =
            _mm256_cmpeq_epi8(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(c4), blockSpread), _mm256_set1_epi8(1));
        const __m256i onEven = _mm256_and_si256(interpolated, evenX);
        const __m256i onOdd = _mm256_andnot_si256(evenX, interpolated);
        __m256i firstRow = _mm256_setzero_si256();
        for (unsigned r = 0; r < 4; ++r)
        {
            const __m256i bytes = _mm256_shuffle_epi8(words, spreads[r]);
            const __m256i plain = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit), eight);
            const __m256i low = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, lowBit), lowBit);
            const __m256i high = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, highBit), highBit);
            __m256i values = _mm256_add_epi8(_mm256_and_si256(low, r == 0 ? firstThree : three),
                                             _mm256_and_si256(high, r == 0 ? firstFive : five));
            if (r == 0)
                firstRow = bytes;
            if (r == 2)
            {
                const __m256i repeats = _mm256_and_si256(
                    _mm256_cmpeq_epi8(_mm256_and_si256(firstRow, pixel4), pixel4Match), interpolated);
                values = _mm256_blendv_epi8(values, _mm256_and_si256(high, eight), repeats);
            }
            const __m256i w = _mm256_or_si256(_mm256_andnot_si256(interpolated, plain),
                                              _mm256_and_si256(values, r & 1 ? onOdd : onEven));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights[r] + size_t(bx) * 8), w);
        }
        // Sub-mode: interpolated x (1 + bit 0 x (1 + bit 20)).
        const __m128i a = _mm_and_si128(c4, _mm_and_si128(m4, one32));
        const __m128i b = _mm_and_si128(a, _mm_and_si128(_mm_srli_epi32(m4, 20), one32));
        const __m128i sub = _mm_add_epi32(_mm_add_epi32(c4, a), b);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sub, sub), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(packed);
        std::memcpy(subModes + bx, &four, 4);
    }
    return bx;
}

uint32_t ruvevTwoBppCodesAVX2(const uint8_t* u, const uint8_t* m, const uint8_t* d, const uint8_t* subModes,
                              uint32_t blocksX, uint32_t y, uint8_t* codes)
{
    const __m256i odd = _mm256_set1_epi16(short(y & 1 ? 0x00FF : 0xFF00));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i three = _mm256_set1_epi8(3);
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                            3, 3, 3, 3, 3, 3, 3, 3);
    const auto load = [](const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
    uint32_t bx = 0;
    for (; bx + 4 <= blocksX; bx += 4)
    {
        const uint32_t x = bx * 8;
        const __m256i left = load(m + x - 1), right = load(m + x + 1);
        const __m256i up = load(u + x), down = load(d + x);
        // Weights are at most 8, so byte sums never carry. (s + 2) >> 2 is
        // ((s >> 1) + 1) >> 1, a rounding average with 0.
        const __m256i sum = _mm256_add_epi8(_mm256_add_epi8(left, right), _mm256_add_epi8(up, down));
        const __m256i both = _mm256_avg_epu8(_mm256_and_si256(_mm256_srli_epi16(sum, 1), low7), _mm256_setzero_si256());
        const __m256i sideways = _mm256_avg_epu8(left, right);
        const __m256i upright = _mm256_avg_epu8(up, down);
        // Sub-modes 1 .. 3 (interpolating blocks only) on the pixels to fill in.
        const __m256i sub = _mm256_and_si256(
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(load32(subModes + bx))), spread), odd);
        const __m256i picked = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(sub, one), both),
                            _mm256_and_si256(_mm256_cmpeq_epi8(sub, two), sideways)),
            _mm256_and_si256(_mm256_cmpeq_epi8(sub, three), upright));
        // The pixels filled in hold 0 among the plain weights.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes + x), _mm256_or_si256(load(m + x), picked));
    }
    return bx;
}

void ruvevBlockColoursAVX2(const uint32_t* colour, uint32_t n, bool second, uint64_t* a5d, uint64_t* b5d,
                           uint64_t* a8, uint64_t* b8, uint8_t* hard)
{
    const __m256i fifteen = _mm256_set1_epi32(15);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i secondBit = _mm256_set1_epi32(second ? 1 : 0);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
        // Opaque flags as all-ones lanes.
        const __m256i opaqueB = _mm256_srai_epi32(c, 31);
        const __m256i opaqueA = second ? opaqueB : _mm256_srai_epi32(_mm256_slli_epi32(c, 16), 31);

        const __m256i ar = pick(opaqueA, field(c, 10, 31), widen4To5(field(c, 8, 15)));
        const __m256i ag = pick(opaqueA, field(c, 5, 31), widen4To5(field(c, 4, 15)));
        const __m256i b3 = field(c, 1, 7);
        const __m256i ab = pick(opaqueA, widen4To5(field(c, 1, 15)),
                                _mm256_or_si256(_mm256_slli_epi32(b3, 2), _mm256_srli_epi32(b3, 1)));
        const __m256i aa = pick(opaqueA, fifteen, _mm256_slli_epi32(field(c, 12, 7), 1));

        const __m256i br = pick(opaqueB, field(c, 26, 31), widen4To5(field(c, 24, 15)));
        const __m256i bg = pick(opaqueB, field(c, 21, 31), widen4To5(field(c, 20, 15)));
        const __m256i bb = pick(opaqueB, field(c, 16, 31), widen4To5(field(c, 16, 15)));
        const __m256i ba =
            pick(opaqueB, fifteen, _mm256_or_si256(_mm256_slli_epi32(field(c, 28, 7), 1), secondBit));

        storeLanes(a5d + i, ar, ag, ab, _mm256_slli_epi32(aa, 1));
        storeLanes(b5d + i, br, bg, bb, _mm256_slli_epi32(ba, 1));
        if (a8 != nullptr)
        {
            storeLanes(a8 + i, expand5(ar), expand5(ag), expand5(ab), expand4(aa));
            storeLanes(b8 + i, expand5(br), expand5(bg), expand5(bb), expand4(ba));
            alignas(32) uint32_t flags[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(flags), _mm256_and_si256(_mm256_srli_epi32(c, 15), one));
            for (int k = 0; k < 8; ++k)
                hard[i + k] = uint8_t(flags[k]);
        }
    }
    // The last few blocks one at a time, with the same arithmetic on one lane.
    for (; i < n; ++i)
    {
        uint32_t tail[8] = {colour[i]};
        uint64_t a[8], b[8], a8t[8], b8t[8];
        uint8_t h[8];
        ruvevBlockColoursAVX2(tail, 8, second, a, b, a8 ? a8t : nullptr, b8 ? b8t : nullptr, h);
        a5d[i] = a[0];
        b5d[i] = b[0];
        if (a8 != nullptr)
        {
            a8[i] = a8t[0];
            b8[i] = b8t[0];
            hard[i] = h[0];
        }
    }
}

void ruvevDecodeBandAVX2(const RUVEVBand& band)
{
    if (band.twoBpp && band.hard != nullptr)
        band2<true>(band);
    else if (band.twoBpp)
        band2<false>(band);
    else if (band.punchThroughClears != 0)
        band4<true>(band);
    else
        band4<false>(band);
}

} // namespace moxtexture

#endif
