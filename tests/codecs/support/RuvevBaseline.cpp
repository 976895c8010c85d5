// The RUVEV surface decoder as it stood before its AVX2 tile path, kept whole
// (row kernel included) as the decoding benchmark's baseline of the same run.
#include "support/RuvevBaseline.h"

#include "codecs/RUVEVBlockOrder.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruvevbase
{

using ::JobPool;
using moxtexture::RUVEVSurface;
using moxtexture::RUVEVTarget;
using moxtexture::RUVEVWord;
using moxtexture::ruvevMortonIndex;
using moxtexture::ruvevReadBlock;

enum class RUVEVKernel
{
    Best,
    Portable,
};


/// What a pixel's modulation code means for a hard transition. At 4 bpp the
/// code is mode flag x 4 + 2-bit value; at 2 bpp it is the finished weight 0 .. 8.
struct RUVEVCodeTable
{
    uint8_t plain[16];   ///< weight with the plain 0, 3, 5, 8 values
    uint8_t palette[16]; ///< 1 where a hard transition takes a palette colour
};

/// The 4 bpp code of a punch-through pixel (mode 1, value 2).
constexpr uint8_t kRUVEVPunchThroughCode = 6;

/// One output row of a surface: the vertical blends of the block colours of the
/// two block rows around it, and the modulation of its pixels.
struct RUVEVRow
{
    /// Per block column: (4 - dy) P + dy R of colour A, 16-bit lanes r, g, b and
    /// 2 a (the alpha lane doubled, which the scaling of the sums relies on).
    const uint64_t* colourA;
    const uint64_t* colourB; ///< the same for colour B
    const uint8_t* skip;     ///< nonzero for block groups decoded elsewhere; null for none
    const uint8_t* codes;    ///< per pixel of the full surface row
    const uint8_t* weights;  ///< blend weight 0 .. 8 of colour B per pixel of the full surface row
    unsigned char* out;      ///< first pixel of the output row
    uint32_t blocksX;
    uint32_t outWidth; ///< pixels written, at most blocksX x block width
    /// Bits of a packed pixel (red lowest) that punch-through clears: 0 at 2 bpp,
    /// where codes are weights.
    uint32_t punchThroughClears;
    bool twoBpp;
};

/// Visits the runs of one row's block groups in pixel order: group px (its right
/// neighbour qx) covers pixels x .. x + (dxEnd - dxBegin) - 1 with offsets
/// dxBegin .. dxEnd - 1 from the centre of block px. The first run is the
/// right half of the group that wraps around the left edge.
template <typename F> void forEachRUVEVRun(uint32_t blocksX, uint32_t blockWidth, uint32_t outWidth, F run)
{
    const uint32_t half = blockWidth / 2;
    const uint32_t first = outWidth < half ? outWidth : half;
    if (first != 0)
        run(blocksX - 1, 0u, half, half + first, 0u);
    for (uint32_t px = 0; px < blocksX; ++px)
    {
        const uint32_t x = px * blockWidth + half;
        if (x >= outWidth)
            break;
        const uint32_t left = outWidth - x;
        const uint32_t end = left < blockWidth ? left : blockWidth;
        const uint32_t limit = px + 1 == blocksX ? half : end;
        run(px, px + 1 == blocksX ? 0u : px + 1, 0u, end < limit ? end : limit, x);
    }
}

/// Decodes the blended (not hard-transition) pixels of a row in portable
/// 64-bit arithmetic.
void ruvevBlendRowPortable(const RUVEVRow& row);

/// The same with SSE2 where the build has it, else the portable path.
void ruvevBlendRowFast(const RUVEVRow& row);

/// Whether ruvevBlendRowFast uses vector instructions in this build.
bool ruvevFastRowIsVectorised();

/// Bilinear 8-bit sums of a block group's colours are kept as four 16-bit lanes
/// (red lowest); these turn them into an RGBA pixel.
inline uint32_t ruvevPackLanes(uint64_t lanes)
{
    const uint64_t y = lanes | (lanes >> 8);
    return uint32_t((y & 0xFFFFu) | ((y >> 16) & 0xFFFF0000u));
}

/// (a (8 - w) + b w) / 8 on every lane; lanes at most 255.
inline uint64_t ruvevBlendLanes(uint64_t a, uint64_t b, unsigned w)
{
    return ((a * (8 - w) + b * w) >> 3) & 0x00FF00FF00FF00FFull;
}

/// Stores a packed pixel (red in the low byte) as red, green, blue, alpha.
inline void ruvevStorePixel(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

/// Lanes of a 5-bit colour / 4-bit alpha or an 8-bit colour.
inline uint64_t ruvevLanes(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return uint64_t(r) | uint64_t(g) << 16 | uint64_t(b) << 32 | uint64_t(a) << 48;
}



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
                    });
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
    const uint32_t bw = TwoBpp ? 8 : 4;
    forEachRUVEVRun(r.blocksX, bw, r.outWidth,
                    [&r, bw](uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd, uint32_t x)
                    {
                        if (r.skip != nullptr && r.skip[px] != 0)
                            return;
                        if (dxBegin == 0 && dxEnd == bw)
                            blendGroupSSE2<TwoBpp>(r, px, qx, x);
                        else
                            blendRun<TwoBpp>(r, px, qx, dxBegin, dxEnd, x);
                    });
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



namespace
{

const uint8_t kRepVals0[4] = {0, 3, 5, 8};
const uint8_t kRepVals1[4] = {0, 4, 4, 8};

// Palette entry of a hard-transition pixel by its offset [dy][dx] from P's
// centre and its 2-bit value: 0 P.A, 1 P.B, 2 S.A, 3 S.B, 4 Q.A, 5 Q.B, 6 R.A,
// 7 R.B. [0][0] is P's centre, which blends instead.
const unsigned char kPaletteMap[4][4][4] = {
    {{0, 1, 0, 1}, {0, 1, 4, 5}, {0, 1, 4, 5}, {0, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 4, 7}, {0, 1, 4, 5}, {2, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 6, 7}, {0, 3, 6, 5}, {2, 3, 4, 5}},
    {{0, 1, 6, 7}, {0, 3, 6, 7}, {2, 3, 6, 7}, {2, 3, 6, 5}},
};

// Below this many pixels a surface is not worth handing to other threads.
const uint64_t kParallelPixels = 128 * 128;
// Fewest rows of a band given to one thread.
const uint32_t kMinBandRows = 32;
const uint32_t kNoRow = 0xFFFFFFFFu;

uint64_t widen4To5(uint32_t v)
{
    return (v << 1) | (v >> 3);
}

uint64_t widen3To5(uint32_t v)
{
    return (v << 2) | (v >> 1);
}

// unpackRUVEVColours straight into lanes, without a branch on the opacity flags
// (they vary from block to block, so branches on them mispredict often).
void colourLanes(uint32_t c, bool second, uint64_t& a, uint64_t& b)
{
    const uint64_t opaqueA = 0 - uint64_t(second ? (c >> 31) & 1 : (c >> 15) & 1);
    const uint64_t opaqueB = 0 - uint64_t((c >> 31) & 1);
    const uint64_t aOpaque =
        ruvevLanes((c >> 10) & 31, (c >> 5) & 31, unsigned(widen4To5((c >> 1) & 15)), 15);
    const uint64_t aClear = ruvevLanes(unsigned(widen4To5((c >> 8) & 15)), unsigned(widen4To5((c >> 4) & 15)),
                                       unsigned(widen3To5((c >> 1) & 7)), ((c >> 12) & 7) << 1);
    const uint64_t bOpaque = ruvevLanes((c >> 26) & 31, (c >> 21) & 31, (c >> 16) & 31, 15);
    const uint64_t bClear =
        ruvevLanes(unsigned(widen4To5((c >> 24) & 15)), unsigned(widen4To5((c >> 20) & 15)),
                   unsigned(widen4To5((c >> 16) & 15)), (((c >> 28) & 7) << 1) | (second ? 1u : 0u));
    a = (aOpaque & opaqueA) | (aClear & ~opaqueA);
    b = (bOpaque & opaqueB) | (bClear & ~opaqueB);
}

// expandRUVEVColourTo8Bit on lanes: colour channels 5 to 8 bits, alpha 4 to 8.
uint64_t expandLanes(uint64_t x)
{
    const uint64_t rgb = 0x0000FFFFFFFFFFFFull;
    return (((x << 3) | ((x >> 2) & 0x0007000700070007ull)) & rgb) | (((x << 4) | x) & ~rgb);
}

// The plain 2 bpp weights of one block row of 8 pixels by mode flag, parity
// of y and modulation byte: one bit per pixel (mode 0), or 2-bit values on the
// pixels with x + y even (interpolating modes; the odd pixels hold 0).
struct TwoBppWeights
{
    uint8_t rows[2][2][256][8];
    TwoBppWeights()
    {
        for (unsigned r = 0; r < 2; ++r)
        {
            for (unsigned byte = 0; byte < 256; ++byte)
            {
                for (unsigned x = 0; x < 8; ++x)
                {
                    rows[0][r][byte][x] = (byte >> x) & 1 ? 8 : 0;
                    rows[1][r][byte][x] = ((x + r) & 1) == 0 ? kRepVals0[(byte >> (2 * (x / 2))) & 3] : 0;
                }
            }
        }
    }
};

const TwoBppWeights& twoBppWeightTable()
{
    static const TwoBppWeights table;
    return table;
}

// The 4 bpp codes (mode flag x 4 + value) and blend weights of the four pixels
// of one block row, by mode flag and modulation byte.
struct FourBppCodes
{
    uint8_t codes[2][256][4];
    uint8_t weights[2][256][4];
    FourBppCodes()
    {
        for (int mode = 0; mode < 2; ++mode)
        {
            for (int byte = 0; byte < 256; ++byte)
            {
                for (int i = 0; i < 4; ++i)
                {
                    const int v = (byte >> (2 * i)) & 3;
                    codes[mode][byte][i] = uint8_t(mode << 2 | v);
                    weights[mode][byte][i] = mode ? kRepVals1[v] : kRepVals0[v];
                }
            }
        }
    }
};

const FourBppCodes& fourBppCodeTable()
{
    static const FourBppCodes table;
    return table;
}

struct Context
{
    RUVEVSurface surface;
    RUVEVTarget target;
    uint32_t blockWidth;
    uint32_t width;  // of the whole surface
    uint32_t height; // of the whole surface
    // Block number of (bx, by) = column[bx] + row[by]: in Morton order the bits
    // of the two coordinates never overlap.
    std::vector<uint32_t> column;
    std::vector<uint32_t> row;
    RUVEVCodeTable table;
    uint32_t punchThroughClears;
    bool vectorised;
    void (*blendRow)(const RUVEVRow&);

    Context(const RUVEVSurface& s, const RUVEVTarget& t, RUVEVKernel kernel)
        : surface(s), target(t), blockWidth(s.twoBpp ? 8 : 4), width(s.blocksX * blockWidth),
          height(s.blocksY * 4), column(s.blocksX), row(s.blocksY),
          vectorised(kernel != RUVEVKernel::Portable),
          blendRow(kernel == RUVEVKernel::Portable ? ruvevBlendRowPortable : ruvevBlendRowFast)
    {
        for (uint32_t bx = 0; bx < s.blocksX; ++bx)
            column[bx] = s.mortonOrder ? ruvevMortonIndex(bx, 0, s.blocksX, s.blocksY) : bx;
        for (uint32_t by = 0; by < s.blocksY; ++by)
            row[by] = s.mortonOrder ? ruvevMortonIndex(0, by, s.blocksX, s.blocksY) : by * s.blocksX;
        for (unsigned c = 0; c < 16; ++c)
        {
            const bool mode = (c >> 2) & 1;
            table.plain[c] = s.twoBpp ? uint8_t(c < 8 ? c : 8) : kRepVals0[c & 3];
            table.palette[c] = uint8_t(!s.twoBpp && mode);
        }
        punchThroughClears = s.twoBpp ? 0u : s.secondGeneration ? 0xFFFFFFFFu : 0xFF000000u;
    }

    RUVEVWord word(uint32_t bx, uint32_t by) const
    {
        return ruvevReadBlock(surface.data, size_t(column[bx]) + row[by]);
    }

    unsigned char* outputRow(uint32_t y) const
    {
        return target.rows ? target.rows[y] : target.base + size_t(y) * target.stride;
    }
};

// The colours of one block row, as 16-bit lanes: 5-bit colour / 4-bit alpha,
// and (second generation) widened to 8 bits with the hard-transition flags.
struct BlockRow
{
    uint32_t index = kNoRow;
    std::vector<uint64_t> a5;
    std::vector<uint64_t> b5;
    std::vector<uint64_t> a8;
    std::vector<uint64_t> b8;
    std::vector<uint8_t> hard;
};

// The plain weights of one pixel row at 2 bpp (value 0 of odd pixels of
// interpolating blocks) and the sub-mode of each block. The weights sit at
// offset 1 between copies of the opposite edge pixels, so that neighbours wrap
// without a test.
struct ValueRow
{
    uint32_t y = kNoRow;
    std::vector<uint8_t> weights;
    std::vector<uint8_t> subModes;
};

struct Scratch
{
    BlockRow blocks[2];
    ValueRow values[3];
    std::vector<uint8_t> codes;
    std::vector<uint8_t> weights;
    std::vector<uint64_t> colourA;
    std::vector<uint64_t> colourB;

    explicit Scratch(const Context& c)
        : codes(c.width), weights(c.surface.twoBpp ? 0 : c.width), colourA(c.surface.blocksX),
          colourB(c.surface.blocksX)
    {
        const size_t n = c.surface.blocksX;
        for (BlockRow& b : blocks)
        {
            b.a5.resize(n);
            b.b5.resize(n);
            if (c.surface.secondGeneration)
            {
                b.a8.resize(n);
                b.b8.resize(n);
                b.hard.resize(n);
            }
        }
        if (c.surface.twoBpp)
        {
            for (ValueRow& v : values)
            {
                v.weights.resize(size_t(c.width) + 2);
                v.subModes.resize(n);
            }
        }
    }
};

void decodeBlockRow(const Context& c, uint32_t by, BlockRow& b)
{
    const bool second = c.surface.secondGeneration;
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const uint32_t colour = c.word(bx, by).colourData;
        colourLanes(colour, second, b.a5[bx], b.b5[bx]);
        if (second)
        {
            b.a8[bx] = expandLanes(b.a5[bx]);
            b.b8[bx] = expandLanes(b.b5[bx]);
            b.hard[bx] = uint8_t((colour >> 15) & 1);
        }
    }
    b.index = by;
}

// The block row, decoded into the slot that does not hold keep.
const BlockRow& blockRow(const Context& c, Scratch& s, uint32_t by, uint32_t keep)
{
    for (BlockRow& b : s.blocks)
        if (b.index == by)
            return b;
    BlockRow& slot = s.blocks[0].index == keep ? s.blocks[1] : s.blocks[0];
    decodeBlockRow(c, by, slot);
    return slot;
}

void decodeValueRow(const Context& c, uint32_t y, ValueRow& v)
{
    const TwoBppWeights& table = twoBppWeightTable();
    const uint32_t by = y / 4;
    const unsigned r = y % 4;
    // Bit 0 (and, with it set, bit 20) choose how the odd pixels are filled in;
    // pixel (0, 0) and, in sub-modes 2 and 3, pixel (4, 2) repeat their
    // remaining bit instead. No branch depends on the data.
    const bool overrides = r == 0 || r == 2;
    const unsigned at = r == 0 ? 0 : 4;
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const RUVEVWord w = c.word(bx, by);
        const uint32_t mod = w.modulationData;
        const unsigned interpolated = w.colourData & 1;
        const unsigned byte = (mod >> (8 * r)) & 0xFF;
        uint8_t* out = v.weights.data() + 1 + size_t(bx) * 8;
        std::memcpy(out, table.rows[interpolated][r & 1][byte], 8);
        if (overrides)
        {
            const unsigned applies = r == 0 ? interpolated : interpolated & mod;
            const unsigned repeat = 8 * (r == 0 ? (mod >> 1) & 1 : (mod >> 21) & 1);
            out[at] = uint8_t(out[at] ^ ((out[at] ^ repeat) & (0u - (applies & 1))));
        }
        v.subModes[bx] = uint8_t(interpolated * (1 + (mod & 1) * (1 + ((mod >> 20) & 1))));
    }
    v.weights[0] = v.weights[c.width];
    v.weights[size_t(c.width) + 1] = v.weights[1];
    v.y = y;
}

const ValueRow& valueRow(const Context& c, Scratch& s, uint32_t y, const uint32_t (&needed)[3])
{
    for (ValueRow& v : s.values)
        if (v.y == y)
            return v;
    for (ValueRow& v : s.values)
    {
        if (v.y != needed[0] && v.y != needed[1] && v.y != needed[2])
        {
            decodeValueRow(c, y, v);
            return v;
        }
    }
    return s.values[0]; // unreachable: three slots, at most two hold other needed rows
}

// 2 bpp: the odd pixels of interpolating blocks take the rounded mean of their
// neighbours, across block and surface edges.
void twoBppCodesPortable(const Context& c, uint32_t y, uint32_t fromBlock, const ValueRow& up,
                         const ValueRow& cur, const ValueRow& down, uint8_t* codes)
{
    const uint8_t* u = up.weights.data() + 1;
    const uint8_t* m = cur.weights.data() + 1;
    const uint8_t* d = down.weights.data() + 1;
    for (uint32_t bx = fromBlock; bx < c.surface.blocksX; ++bx)
    {
        const uint32_t x0 = bx * 8;
        const unsigned sub = cur.subModes[bx];
        std::memcpy(codes + x0, m + x0, 8);
        // Sub-mode 0 keeps its own values: candidate 0 is the pixel's own.
        for (uint32_t x = x0 + ((x0 + y + 1) & 1); x < x0 + 8; x += 2)
        {
            const uint8_t* at = m + x;
            const unsigned across = at[-1] + at[1];
            const unsigned along = u[x] + d[x];
            const uint8_t candidates[4] = {m[x], uint8_t((across + along + 2) / 4), uint8_t((across + 1) / 2),
                                           uint8_t((along + 1) / 2)};
            codes[x] = candidates[sub];
        }
    }
}

#if defined(__SSE2__)

__m128i load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen pixels (two blocks) at a time; every candidate is computed and the
// sub-mode and parity select one. Weights are at most 8, so byte sums never
// carry, and masking after each 16-bit shift drops the bits of the next byte.
void twoBppCodesSSE2(const Context& c, uint32_t y, const ValueRow& up, const ValueRow& cur,
                     const ValueRow& down, uint8_t* codes)
{
    const uint8_t* u = up.weights.data() + 1;
    const uint8_t* m = cur.weights.data() + 1;
    const uint8_t* d = down.weights.data() + 1;
    const __m128i odd = _mm_set1_epi16(short(y & 1 ? 0x00FF : 0xFF00));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i two = _mm_set1_epi8(2);
    const __m128i three = _mm_set1_epi8(3);
    uint32_t bx = 0;
    for (; bx + 2 <= c.surface.blocksX; bx += 2)
    {
        const uint32_t x = bx * 8;
        const __m128i own = load16(m + x);
        const __m128i across = _mm_add_epi8(load16(m + x - 1), load16(m + x + 1));
        const __m128i along = _mm_add_epi8(load16(u + x), load16(d + x));
        const __m128i both = _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(_mm_add_epi8(across, along), two), 2),
                                           _mm_set1_epi8(0x3F));
        const __m128i sideways =
            _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(across, one), 1), _mm_set1_epi8(0x7F));
        const __m128i upright =
            _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(along, one), 1), _mm_set1_epi8(0x7F));
        const __m128i sub = _mm_set_epi64x(int64_t(cur.subModes[bx + 1] * 0x0101010101010101ull),
                                           int64_t(cur.subModes[bx] * 0x0101010101010101ull));
        const __m128i s1 = _mm_and_si128(_mm_cmpeq_epi8(sub, one), odd);
        const __m128i s2 = _mm_and_si128(_mm_cmpeq_epi8(sub, two), odd);
        const __m128i s3 = _mm_and_si128(_mm_cmpeq_epi8(sub, three), odd);
        const __m128i picked = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(s1, both), _mm_and_si128(s2, sideways)), _mm_and_si128(s3, upright));
        const __m128i any = _mm_or_si128(_mm_or_si128(s1, s2), s3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + x),
                         _mm_or_si128(_mm_andnot_si128(any, own), picked));
    }
    twoBppCodesPortable(c, y, bx, up, cur, down, codes);
}

#endif

// 2 bpp: the odd pixels of interpolating blocks take the rounded mean of their
// neighbours, across block and surface edges.
void twoBppCodes(const Context& c, uint32_t y, const ValueRow& up, const ValueRow& cur, const ValueRow& down,
                 uint8_t* codes)
{
#if defined(__SSE2__)
    if (c.vectorised)
    {
        twoBppCodesSSE2(c, y, up, cur, down, codes);
        return;
    }
#endif
    twoBppCodesPortable(c, y, 0, up, cur, down, codes);
}

void fourBppCodes(const Context& c, uint32_t y, uint8_t* codes, uint8_t* weights)
{
    const FourBppCodes& table = fourBppCodeTable();
    const uint32_t by = y / 4;
    const unsigned shift = 8 * (y % 4);
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const RUVEVWord w = c.word(bx, by);
        const unsigned mode = w.colourData & 1;
        const unsigned byte = (w.modulationData >> shift) & 0xFF;
        std::memcpy(codes + size_t(bx) * 4, table.codes[mode][byte], 4);
        std::memcpy(weights + size_t(bx) * 4, table.weights[mode][byte], 4);
    }
}

uint32_t packed(uint64_t lanes)
{
    return ruvevPackLanes(lanes);
}

// Second generation, hard transition flagged on P: pixels of a mode-1 block at
// 4 bpp take a colour of the group's palette, the others blend their own
// block's colours with the plain weights.
void hardRun(const Context& c, const BlockRow& p, const BlockRow& r, uint32_t px, uint32_t qx,
             uint32_t dxBegin, uint32_t dxEnd, uint32_t x, unsigned dy, const uint8_t* codes,
             unsigned char* out)
{
    const uint32_t palette[8] = {
        packed(p.a8[px]), packed(p.b8[px]), packed(r.a8[qx]), packed(r.b8[qx]),
        packed(p.a8[qx]), packed(p.b8[qx]), packed(r.a8[px]), packed(r.b8[px]),
    };
    const BlockRow& own = dy < 2 ? p : r;
    const uint32_t half = c.blockWidth / 2;
    for (uint32_t dx = dxBegin; dx < dxEnd; ++dx, ++x)
    {
        const unsigned code = codes[x];
        const uint32_t col = dx < half ? px : qx;
        uint32_t v;
        if (c.table.palette[code] && (dx != 0 || dy != 0))
            v = palette[kPaletteMap[dy][dx][code & 3]];
        else
            v = packed(ruvevBlendLanes(own.a8[col], own.b8[col], c.table.plain[code]));
        ruvevStorePixel(out + size_t(x) * 4, v);
    }
}

void decodeRow(const Context& c, Scratch& s, uint32_t y)
{
    const uint32_t blocksX = c.surface.blocksX;
    const uint32_t py = ((y + c.height - 2) % c.height) / 4;
    const uint32_t ry = (py + 1) % c.surface.blocksY;
    const unsigned dy = (y + 2) % 4;
    const BlockRow& p = blockRow(c, s, py, ry);
    const BlockRow& r = blockRow(c, s, ry, py);

    uint8_t* codes = s.codes.data();
    if (c.surface.twoBpp)
    {
        const uint32_t needed[3] = {(y + c.height - 1) % c.height, y, (y + 1) % c.height};
        const ValueRow& up = valueRow(c, s, needed[0], needed);
        const ValueRow& cur = valueRow(c, s, needed[1], needed);
        const ValueRow& down = valueRow(c, s, needed[2], needed);
        twoBppCodes(c, y, up, cur, down, codes);
    }
    else
    {
        fourBppCodes(c, y, codes, s.weights.data());
    }

    // Alpha doubled: lanes at most 124, 2 x 60 for alpha.
    const uint64_t wp = 4 - dy;
    const uint64_t alpha = 0xFFFF000000000000ull;
    for (uint32_t bx = 0; bx < blocksX; ++bx)
    {
        const uint64_t a = p.a5[bx] * wp + r.a5[bx] * dy;
        const uint64_t b = p.b5[bx] * wp + r.b5[bx] * dy;
        s.colourA[bx] = a + (a & alpha);
        s.colourB[bx] = b + (b & alpha);
    }

    unsigned char* out = c.outputRow(y);
    const bool second = c.surface.secondGeneration;
    RUVEVRow row;
    row.colourA = s.colourA.data();
    row.colourB = s.colourB.data();
    row.skip = second ? p.hard.data() : nullptr;
    row.codes = codes;
    row.weights = c.surface.twoBpp ? codes : s.weights.data();
    row.punchThroughClears = c.punchThroughClears;
    row.out = out;
    row.blocksX = blocksX;
    row.outWidth = c.target.width;
    row.twoBpp = c.surface.twoBpp;
    c.blendRow(row);
    if (!second)
        return;
    forEachRUVEVRun(blocksX, c.blockWidth, c.target.width,
                    [&](uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd, uint32_t x)
                    {
                        if (p.hard[px])
                            hardRun(c, p, r, px, qx, dxBegin, dxEnd, x, dy, codes, out);
                    });
}

void decodeBand(const Context& c, Scratch& s, uint32_t y0, uint32_t y1)
{
    for (uint32_t y = y0; y < y1; ++y)
        decodeRow(c, s, y);
}

unsigned bandCount(const RUVEVTarget& t, unsigned maxThreads, JobPool*& pool)
{
    pool = nullptr;
    if (maxThreads == 1 || uint64_t(t.width) * t.height < kParallelPixels || t.height < 2 * kMinBandRows)
        return 1;
    try
    {
        pool = &JobPool::GetInstance();
    }
    catch (const std::exception&)
    {
        return 1; // no workers to be had: the calling thread decodes alone
    }
    unsigned n = pool->GetThreadCount() + 1; // the calling thread takes a band too
    if (maxThreads != 0 && maxThreads < n)
        n = maxThreads;
    return std::min<unsigned>(n, t.height / kMinBandRows);
}

} // namespace

bool decodeSurfaceImpl(const RUVEVSurface& surface, const RUVEVTarget& target, unsigned int maxThreads,
                       RUVEVKernel kernel)
{
    if (target.width == 0 || target.height == 0)
        return true;
    try
    {
        const Context context(surface, target, kernel);
        JobPool* pool = nullptr;
        const unsigned bands = bandCount(target, maxThreads, pool);
        std::vector<Scratch> scratch;
        scratch.reserve(bands);
        for (unsigned i = 0; i < bands; ++i)
            scratch.emplace_back(context);

        const uint32_t perBand = (target.height / bands + 3) / 4 * 4;
        auto bandBegin = [&](unsigned i) { return std::min<uint32_t>(target.height, i * perBand); };
        auto bandEnd = [&](unsigned i) { return i + 1 == bands ? target.height : bandBegin(i + 1); };
        unsigned queued = 1;
        try
        {
            for (; queued < bands; ++queued)
            {
                const unsigned i = queued;
                pool->QueueJob([&context, &scratch, i, bandBegin, bandEnd]
                               { decodeBand(context, scratch[i], bandBegin(i), bandEnd(i)); });
            }
        }
        catch (const std::exception&)
        {
            // Bands that could not be queued are decoded here instead.
        }
        decodeBand(context, scratch[0], bandBegin(0), bandEnd(0));
        for (unsigned i = queued; i < bands; ++i)
            decodeBand(context, scratch[i], bandBegin(i), bandEnd(i));
        if (bands > 1)
            pool->WaitForTidBlock();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}


bool decodeSurface(const RUVEVSurface& surface, const RUVEVTarget& target)
{
    return decodeSurfaceImpl(surface, target, 1, RUVEVKernel::Best);
}

} // namespace ruvevbase
