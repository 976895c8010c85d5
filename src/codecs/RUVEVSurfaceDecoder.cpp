#include "codecs/RUVEVSurfaceDecoder.h"

#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVRowKernel.h"
#include "codecs/RUVEVTables.h"
#include "codecs/RUVEVTileKernel.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moxtexture
{

namespace
{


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
                    rows[1][r][byte][x] = ((x + r) & 1) == 0 ? RepVals0[(byte >> (2 * (x / 2))) & 3] : 0;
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
                    weights[mode][byte][i] = mode ? RepVals1[v] : RepVals0[v];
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
    // Whole bands of four rows go to the AVX2 band kernel.
    bool bands;
    void (*blendRow)(const RUVEVRow&);

    Context(const RUVEVSurface& s, const RUVEVTarget& t, RUVEVKernel kernel)
        : surface(s), target(t), blockWidth(s.twoBpp ? 8 : 4), width(s.blocksX * blockWidth),
          height(s.blocksY * 4), column(s.blocksX), row(s.blocksY),
          vectorised(kernel != RUVEVKernel::Portable),
          bands(kernel == RUVEVKernel::Best && ruvevBandKernelAvailable()),
          blendRow(kernel == RUVEVKernel::Portable ? ruvevBlendRowPortable : ruvevBlendRowFast)
    {
        for (uint32_t bx = 0; bx < s.blocksX; ++bx)
            column[bx] = s.mortonOrder ? ruvevMortonIndex(bx, 0, s.blocksX, s.blocksY) : bx;
        for (uint32_t by = 0; by < s.blocksY; ++by)
            row[by] = s.mortonOrder ? ruvevMortonIndex(0, by, s.blocksX, s.blocksY) : by * s.blocksX;
        for (unsigned c = 0; c < 16; ++c)
        {
            const bool mode = (c >> 2) & 1;
            table.plain[c] = s.twoBpp ? uint8_t(c < 8 ? c : 8) : RepVals0[c & 3];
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

// The plain weights of one pixel row at 2 bpp (value 0 of odd pixels of
// interpolating blocks). The weights sit at offset 1 between copies of the
// opposite edge pixels, so that neighbours wrap without a test.
struct ValueRow
{
    std::vector<uint8_t> weights;
    const uint8_t* subModes = nullptr; ///< of the row's blocks, held by its block row
};

// The colours of one block row, as 16-bit lanes: 5-bit colour / 4-bit alpha,
// and (second generation) widened to 8 bits with the hard-transition flags.
struct BlockRow
{
    uint32_t index = kNoRow;
    // The blocks' words: modulation and colour.
    std::vector<uint32_t> mod;
    std::vector<uint32_t> colour;
    std::vector<uint64_t> a5;
    std::vector<uint64_t> b5;
    // a5 and b5 with the alpha lane doubled, as the blends take them.
    std::vector<uint64_t> a5d;
    std::vector<uint64_t> b5d;
    std::vector<uint64_t> a8;
    std::vector<uint64_t> b8;
    std::vector<uint8_t> hard;
    // 2 bpp: the plain weights of the block row's four pixel rows, all made at
    // once (the blocks' modes and sub-modes serve every row), and the sub-modes.
    ValueRow values[4];
    std::vector<uint8_t> subModes;
};

struct Scratch
{
    BlockRow blocks[2];
    std::vector<uint8_t> codes;
    std::vector<uint8_t> weights;
    // The codes and weights of the four rows of a band.
    std::vector<uint8_t> bandCodes[4];
    std::vector<uint8_t> bandWeights[4];
    std::vector<uint64_t> colourA;
    std::vector<uint64_t> colourB;

    explicit Scratch(const Context& c)
        : codes(c.width), weights(c.surface.twoBpp ? 0 : c.width), colourA(c.surface.blocksX),
          colourB(c.surface.blocksX)
    {
        const size_t n = c.surface.blocksX;
        for (BlockRow& b : blocks)
        {
            b.mod.resize(n);
            b.colour.resize(n);
            b.a5.resize(n);
            b.b5.resize(n);
            b.a5d.resize(n);
            b.b5d.resize(n);
            if (c.surface.secondGeneration)
            {
                b.a8.resize(n);
                b.b8.resize(n);
                b.hard.resize(n);
            }
        }
        if (c.bands)
        {
            for (int i = 0; i < 4; ++i)
            {
                bandCodes[i].resize(c.width);
                bandWeights[i].resize(c.surface.twoBpp ? 0 : c.width);
            }
        }
        if (c.surface.twoBpp)
        {
            for (BlockRow& b : blocks)
            {
                for (ValueRow& v : b.values)
                    v.weights.resize(size_t(c.width) + 2);
                b.subModes.resize(n);
            }
        }
    }
};

void decodeBlockRow(const Context& c, uint32_t by, BlockRow& b)
{
    const bool second = c.surface.secondGeneration;
    const uint32_t n = c.surface.blocksX;
    const unsigned char* data = c.surface.data;
    const uint32_t rowStart = c.row[by];
    for (uint32_t bx = 0; bx < n; ++bx)
    {
        const RUVEVWord w = ruvevReadBlock(data, size_t(c.column[bx]) + rowStart);
        b.mod[bx] = w.modulationData;
        b.colour[bx] = w.colourData;
    }
    b.index = by;
#if defined(__GNUC__) || defined(__clang__)
    // The next block row's words are fetched while this one is decoded: in
    // Morton order a row's blocks lie two apart, which no hardware prefetcher
    // follows (two blocks share a cache line in either order).
    const uint32_t next = c.row[(by + 1) % c.surface.blocksY];
    for (uint32_t bx = 0; bx < n; bx += 2)
        __builtin_prefetch(data + (size_t(c.column[bx]) + next) * 8);
#endif
    if (c.bands)
    {
        ruvevBlockColoursAVX2(b.colour.data(), n, second, b.a5d.data(), b.b5d.data(),
                              second ? b.a8.data() : nullptr, second ? b.b8.data() : nullptr,
                              second ? b.hard.data() : nullptr);
        return;
    }
    for (uint32_t bx = 0; bx < n; ++bx)
    {
        const uint32_t colour = b.colour[bx];
        colourLanes(colour, second, b.a5[bx], b.b5[bx]);
        const uint64_t alpha = 0xFFFF000000000000ull;
        b.a5d[bx] = b.a5[bx] + (b.a5[bx] & alpha);
        b.b5d[bx] = b.b5[bx] + (b.b5[bx] & alpha);
        if (second)
        {
            b.a8[bx] = expandLanes(b.a5[bx]);
            b.b8[bx] = expandLanes(b.b5[bx]);
            b.hard[bx] = uint8_t((colour >> 15) & 1);
        }
    }
}

// The plain weights of the four pixel rows of block row b and its blocks'
// sub-modes (2 bpp).
void decodeValueRows(const Context& c, BlockRow& b)
{
    const TwoBppWeights& table = twoBppWeightTable();
    // Locals: the byte stores below may alias the vectors' fields.
    const uint32_t n = c.surface.blocksX;
    const uint32_t* const mods = b.mod.data();
    const uint32_t* const colours = b.colour.data();
    uint8_t* const subModes = b.subModes.data();
    uint8_t* const weights[4] = {b.values[0].weights.data() + 1, b.values[1].weights.data() + 1,
                                 b.values[2].weights.data() + 1, b.values[3].weights.data() + 1};
    const uint32_t done = c.bands ? ruvevTwoBppValuesAVX2(mods, colours, n, weights, subModes) : 0;
    for (unsigned r = 0; r < 4; ++r)
    {
        // Bit 0 (and, with it set, bit 20) choose how the odd pixels are filled in;
        // pixel (0, 0) and, in sub-modes 2 and 3, pixel (4, 2) repeat their
        // remaining bit instead. No branch depends on the data.
        const bool overrides = r == 0 || r == 2;
        const unsigned at = r == 0 ? 0 : 4;
        uint8_t* const row = weights[r];
        for (uint32_t bx = done; bx < n; ++bx)
        {
            const uint32_t mod = mods[bx];
            const unsigned interpolated = colours[bx] & 1;
            const unsigned byte = (mod >> (8 * r)) & 0xFF;
            uint8_t* out = row + size_t(bx) * 8;
            std::memcpy(out, table.rows[interpolated][r & 1][byte], 8);
            if (overrides)
            {
                const unsigned applies = r == 0 ? interpolated : interpolated & mod;
                const unsigned repeat = 8 * (r == 0 ? (mod >> 1) & 1 : (mod >> 21) & 1);
                out[at] = uint8_t(out[at] ^ ((out[at] ^ repeat) & (0u - (applies & 1))));
            }
        }
        ValueRow& v = b.values[r];
        v.weights[0] = v.weights[c.width];
        v.weights[size_t(c.width) + 1] = v.weights[1];
        v.subModes = subModes;
    }
    for (uint32_t bx = done; bx < n; ++bx)
    {
        const uint32_t mod = mods[bx];
        const unsigned interpolated = colours[bx] & 1;
        subModes[bx] = uint8_t(interpolated * (1 + (mod & 1) * (1 + ((mod >> 20) & 1))));
    }
}

// The block row, decoded into the slot that does not hold keep.
const BlockRow& blockRow(const Context& c, Scratch& s, uint32_t by, uint32_t keep)
{
    for (BlockRow& b : s.blocks)
        if (b.index == by)
            return b;
    BlockRow& slot = s.blocks[0].index == keep ? s.blocks[1] : s.blocks[0];
    decodeBlockRow(c, by, slot);
    if (c.surface.twoBpp)
        decodeValueRows(c, slot);
    return slot;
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
    if (c.bands)
    {
        const uint32_t done = ruvevTwoBppCodesAVX2(up.weights.data() + 1, cur.weights.data() + 1,
                                                   down.weights.data() + 1, cur.subModes, c.surface.blocksX,
                                                   y, codes);
        twoBppCodesPortable(c, y, done, up, cur, down, codes);
        return;
    }
#if defined(__SSE2__)
    if (c.vectorised)
    {
        twoBppCodesSSE2(c, y, up, cur, down, codes);
        return;
    }
#endif
    twoBppCodesPortable(c, y, 0, up, cur, down, codes);
}

// The 4 bpp codes and weights of row rowInBlock of block row b, for blocks from .. to - 1.
void fourBppCodes(const BlockRow& b, unsigned rowInBlock, uint8_t* codes, uint8_t* weights, uint32_t from,
                  uint32_t to)
{
    const FourBppCodes& table = fourBppCodeTable();
    const unsigned shift = 8 * rowInBlock;
    for (uint32_t bx = from; bx < to; ++bx)
    {
        const unsigned mode = b.colour[bx] & 1;
        const unsigned byte = (b.mod[bx] >> shift) & 0xFF;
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
            v = palette[LocalPaletteMap[dy][dx][code & 3]];
        else
            v = packed(ruvevBlendLanes(own.a8[col], own.b8[col], c.table.plain[code]));
        ruvevStorePixel(out + size_t(x) * 4, v);
    }
}

// The codes (and at 4 bpp the weights) of the pixels of row y: every pixel at
// 2 bpp, those of blocks 0 and from .. blocksX - 1 at 4 bpp. p and r are the
// block rows above and below the row.
void rowCodes(const Context& c, uint32_t y, const BlockRow& p, const BlockRow& r, uint8_t* codes, uint8_t* weights,
              uint32_t from = 0)
{
    if (c.surface.twoBpp)
    {
        // Rows y - 1 .. y + 1 all lie in p's block row or r's.
        const auto values = [&](uint32_t row) -> const ValueRow&
        { return (p.index == row / 4 ? p : r).values[row % 4]; };
        twoBppCodes(c, y, values((y + c.height - 1) % c.height), values(y), values((y + 1) % c.height), codes);
        return;
    }
    const BlockRow& own = p.index == y / 4 ? p : r;
    const uint32_t n = c.surface.blocksX;
    if (from > 1)
        fourBppCodes(own, y % 4, codes, weights, 0, 1);
    fourBppCodes(own, y % 4, codes, weights, from > 1 ? from : 0, n);
}

// Row y from its codes, except the groups tiledFrom .. tiledTo - 1, which the
// band kernel has written.
void finishRow(const Context& c, Scratch& s, uint32_t y, const BlockRow& p, const BlockRow& r,
               const uint8_t* codes, const uint8_t* weights, uint32_t tiledFrom, uint32_t tiledTo)
{
    const uint32_t blocksX = c.surface.blocksX;
    const unsigned dy = (y + 2) % 4;
    // Alpha doubled: lanes at most 124, 2 x 60 for alpha. Tiled groups need none.
    const uint64_t wp = 4 - dy;
    for (uint32_t bx = 0; bx < blocksX; ++bx)
    {
        if (bx > tiledFrom && bx < tiledTo)
            bx = tiledTo;
        s.colourA[bx] = p.a5d[bx] * wp + r.a5d[bx] * dy;
        s.colourB[bx] = p.b5d[bx] * wp + r.b5d[bx] * dy;
    }

    unsigned char* out = c.outputRow(y);
    const bool second = c.surface.secondGeneration;
    RUVEVRow row;
    row.colourA = s.colourA.data();
    row.colourB = s.colourB.data();
    row.skip = second ? p.hard.data() : nullptr;
    row.codes = codes;
    row.weights = c.surface.twoBpp ? codes : weights;
    row.punchThroughClears = c.punchThroughClears;
    row.out = out;
    row.blocksX = blocksX;
    row.outWidth = c.target.width;
    row.twoBpp = c.surface.twoBpp;
    row.tiledFrom = tiledFrom;
    row.tiledTo = tiledTo;
    c.blendRow(row);
    if (!second)
        return;
    forEachRUVEVRun(
        blocksX, c.blockWidth, c.target.width,
        [&](uint32_t px, uint32_t qx, uint32_t dxBegin, uint32_t dxEnd, uint32_t x)
        {
            if (p.hard[px])
                hardRun(c, p, r, px, qx, dxBegin, dxEnd, x, dy, codes, out);
        },
        tiledFrom, tiledTo);
}

void decodeRow(const Context& c, Scratch& s, uint32_t y)
{
    const uint32_t py = ((y + c.height - 2) % c.height) / 4;
    const uint32_t ry = (py + 1) % c.surface.blocksY;
    const BlockRow& p = blockRow(c, s, py, ry);
    const BlockRow& r = blockRow(c, s, ry, py);
    rowCodes(c, y, p, r, s.codes.data(), s.weights.data());
    finishRow(c, s, y, p, r, s.codes.data(), s.weights.data(), 0, 0);
}

// Rows y .. y + 3, y two rows below a block row's first: the whole groups of
// every row through the band kernel, the rest row by row.
void decodeFourRows(const Context& c, Scratch& s, uint32_t y)
{
    const uint32_t py = y / 4;
    const uint32_t ry = (py + 1) % c.surface.blocksY;
    const BlockRow& p = blockRow(c, s, py, ry);
    const BlockRow& r = blockRow(c, s, ry, py);
    const bool twoBpp = c.surface.twoBpp;

    // Group px covers pixels px bw + bw / 2 .. px bw + bw / 2 + bw - 1; the last
    // block column's group wraps around to pixel 0.
    const uint32_t bw = c.blockWidth;
    const uint32_t width = c.target.width;
    const uint32_t fit = width >= bw / 2 + bw ? (width - bw / 2 - bw) / bw + 1 : 0;
    const uint32_t endGroup = std::min(c.surface.blocksX - 1, fit);
    // The kernel takes the wrapping group too where the output holds it whole
    // and it blends; else it stays with the rows.
    const uint32_t last = c.surface.blocksX - 1;
    const bool second = c.surface.secondGeneration;
    const bool wrap = endGroup == last && width == c.width && !(second && p.hard[last] != 0);
    // The band kernel reads 4 bpp modulation itself; the rows need the codes of
    // the groups left to them.
    const uint32_t from = endGroup;
    if (twoBpp || !wrap)
        for (unsigned i = 0; i < 4; ++i)
            rowCodes(c, y + i, p, r, s.bandCodes[i].data(), twoBpp ? nullptr : s.bandWeights[i].data(), from);

    RUVEVBand band;
    band.pA = p.a5d.data();
    band.pB = p.b5d.data();
    band.rA = r.a5d.data();
    band.rB = r.b5d.data();
    band.pMod = p.mod.data();
    band.rMod = r.mod.data();
    band.pColour = p.colour.data();
    band.rColour = r.colour.data();
    for (unsigned i = 0; i < 4; ++i)
    {
        band.codes[i] = s.bandCodes[i].data();
        band.weights[i] = twoBpp ? s.bandCodes[i].data() : s.bandWeights[i].data();
        band.out[i] = c.outputRow(y + i);
    }
    band.hard = second ? p.hard.data() : nullptr;
    band.pA8 = second ? p.a8.data() : nullptr;
    band.pB8 = second ? p.b8.data() : nullptr;
    band.rA8 = second ? r.a8.data() : nullptr;
    band.rB8 = second ? r.b8.data() : nullptr;
    band.firstGroup = 0;
    band.endGroup = endGroup;
    band.punchThroughClears = c.punchThroughClears;
    band.twoBpp = twoBpp;
    band.wrapGroup = wrap;
    ruvevDecodeBandAVX2(band);

    // With the wrapping group, the band kernel has written the rows whole.
    if (wrap)
        return;
    for (unsigned i = 0; i < 4; ++i)
        finishRow(c, s, y + i, p, r, band.codes[i], band.weights[i], 0, endGroup);
}

void decodeBand(const Context& c, Scratch& s, uint32_t y0, uint32_t y1)
{
    for (uint32_t y = y0; y < y1;)
    {
        if (c.bands && y % 4 == 2 && y1 - y >= 4)
        {
            decodeFourRows(c, s, y);
            y += 4;
        }
        else
            decodeRow(c, s, y++);
    }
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

bool decodeRUVEVSurface(const RUVEVSurface& surface, const RUVEVTarget& target, unsigned int maxThreads,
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

} // namespace moxtexture
