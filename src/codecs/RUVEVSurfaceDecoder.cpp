#include "codecs/RUVEVSurfaceDecoder.h"

#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVColour.h"
#include "codecs/RUVEVRowKernel.h"
#include "texture/JobPool.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace moxtexture
{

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

uint64_t lanesOf(const Pixel32& c)
{
    return ruvevLanes(c.red, c.green, c.blue, c.alpha);
}

// The 4 bpp codes (mode flag x 4 + value) of the four pixels of one block row,
// by mode flag and modulation byte.
struct FourBppCodes
{
    uint8_t codes[2][256][4];
    FourBppCodes()
    {
        for (int mode = 0; mode < 2; ++mode)
            for (int byte = 0; byte < 256; ++byte)
                for (int i = 0; i < 4; ++i)
                    codes[mode][byte][i] = uint8_t(mode << 2 | ((byte >> (2 * i)) & 3));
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
    void (*blendRow)(const RUVEVRow&);

    Context(const RUVEVSurface& s, const RUVEVTarget& t, RUVEVKernel kernel)
        : surface(s), target(t), blockWidth(s.twoBpp ? 8 : 4), width(s.blocksX * blockWidth),
          height(s.blocksY * 4), column(s.blocksX), row(s.blocksY),
          blendRow(kernel == RUVEVKernel::Portable ? ruvevBlendRowPortable : ruvevBlendRowFast)
    {
        for (uint32_t bx = 0; bx < s.blocksX; ++bx)
            column[bx] = s.mortonOrder ? ruvevMortonIndex(bx, 0, s.blocksX, s.blocksY) : bx;
        for (uint32_t by = 0; by < s.blocksY; ++by)
            row[by] = s.mortonOrder ? ruvevMortonIndex(0, by, s.blocksX, s.blocksY) : by * s.blocksX;
        for (unsigned c = 0; c < 16; ++c)
        {
            table.keep[c] = 0xFFFFFFFFu;
            table.palette[c] = 0;
            if (s.twoBpp)
            {
                table.weight[c] = table.plain[c] = uint8_t(c < 8 ? c : 8);
                continue;
            }
            const unsigned mode = (c >> 2) & 1;
            const unsigned v = c & 3;
            table.weight[c] = mode ? kRepVals1[v] : kRepVals0[v];
            table.plain[c] = kRepVals0[v];
            table.palette[c] = uint8_t(mode);
            if (mode && v == 2)
                table.keep[c] = s.secondGeneration ? 0u : 0x00FFFFFFu;
        }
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
// interpolating blocks) and the sub-mode of each block.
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
    std::vector<uint64_t> colourA;
    std::vector<uint64_t> colourB;

    explicit Scratch(const Context& c)
        : codes(c.width), colourA(c.surface.blocksX), colourB(c.surface.blocksX)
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
                v.weights.resize(c.width);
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
        Pixel32 a;
        Pixel32 bb;
        unpackRUVEVColours(colour, second, a, bb);
        b.a5[bx] = lanesOf(a);
        b.b5[bx] = lanesOf(bb);
        if (second)
        {
            b.a8[bx] = lanesOf(expandRUVEVColourTo8Bit(a));
            b.b8[bx] = lanesOf(expandRUVEVColourTo8Bit(bb));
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
    const uint32_t by = y / 4;
    const unsigned r = y % 4;
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const RUVEVWord w = c.word(bx, by);
        const uint32_t mod = w.modulationData;
        uint8_t* out = v.weights.data() + size_t(bx) * 8;
        if ((w.colourData & 1) == 0)
        {
            const uint32_t bits = mod >> (8 * r);
            for (unsigned x = 0; x < 8; ++x)
                out[x] = (bits >> x) & 1 ? 8 : 0;
            v.subModes[bx] = 0;
            continue;
        }
        // Bit 0 (and, with it set, bit 20) choose how the odd pixels are filled
        // in; pixel (0, 0) and, in sub-modes 2 and 3, pixel (4, 2) repeat their
        // remaining bit instead.
        v.subModes[bx] = uint8_t(mod & 1 ? ((mod >> 20) & 1 ? 3 : 2) : 1);
        for (unsigned x = 0; x < 8; ++x)
            out[x] = ((x + r) & 1) == 0 ? kRepVals0[(mod >> (8 * r + 2 * (x / 2))) & 3] : 0;
        if (r == 0)
            out[0] = (mod >> 1) & 1 ? 8 : 0;
        if (r == 2 && (mod & 1))
            out[4] = (mod >> 21) & 1 ? 8 : 0;
    }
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
void twoBppCodes(const Context& c, uint32_t y, const ValueRow& up, const ValueRow& cur, const ValueRow& down,
                 uint8_t* codes)
{
    const uint32_t w = c.width;
    const uint8_t* u = up.weights.data();
    const uint8_t* m = cur.weights.data();
    const uint8_t* d = down.weights.data();
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const uint32_t x0 = bx * 8;
        const unsigned sub = cur.subModes[bx];
        if (sub == 0)
        {
            std::memcpy(codes + x0, m + x0, 8);
            continue;
        }
        for (uint32_t x = x0 + ((x0 + y + 1) & 1); x < x0 + 8; x += 2)
        {
            const unsigned left = m[x == 0 ? w - 1 : x - 1];
            const unsigned right = m[x + 1 == w ? 0 : x + 1];
            if (sub == 1)
                codes[x] = uint8_t((u[x] + d[x] + left + right + 2) / 4);
            else if (sub == 2)
                codes[x] = uint8_t((left + right + 1) / 2);
            else
                codes[x] = uint8_t((u[x] + d[x] + 1) / 2);
        }
        for (uint32_t x = x0 + ((x0 + y) & 1); x < x0 + 8; x += 2)
            codes[x] = m[x];
    }
}

void fourBppCodes(const Context& c, uint32_t y, uint8_t* codes)
{
    const FourBppCodes& table = fourBppCodeTable();
    const uint32_t by = y / 4;
    const unsigned shift = 8 * (y % 4);
    for (uint32_t bx = 0; bx < c.surface.blocksX; ++bx)
    {
        const RUVEVWord w = c.word(bx, by);
        std::memcpy(codes + size_t(bx) * 4, table.codes[w.colourData & 1][(w.modulationData >> shift) & 0xFF],
                    4);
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
        fourBppCodes(c, y, codes);
    }

    const uint64_t wp = 4 - dy;
    for (uint32_t bx = 0; bx < blocksX; ++bx)
    {
        s.colourA[bx] = p.a5[bx] * wp + r.a5[bx] * dy;
        s.colourB[bx] = p.b5[bx] * wp + r.b5[bx] * dy;
    }

    unsigned char* out = c.outputRow(y);
    const bool second = c.surface.secondGeneration;
    RUVEVRow row;
    row.colourA = s.colourA.data();
    row.colourB = s.colourB.data();
    row.skip = second ? p.hard.data() : nullptr;
    row.codes = codes;
    row.table = &c.table;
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
