// The RUVEV decoders of both generations as they stood before their hot paths
// were rewritten, kept verbatim apart from names (namespace ruvevref, and the block
// order helpers of the library) as the reference the fast decoders must match byte
// for byte, in the tests and in the benchmark's baseline.
#include "support/RuvevReference.h"

#include "codecs/AMTCImage.h"
#include "codecs/AMTCUtilities.h"
#include "codecs/RUVEVBlockOrder.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace ruvevref
{

using moxtexture::Pixel128S;
using moxtexture::Pixel32;
using moxtexture::ruvevIsPowerOfTwo;
using moxtexture::ruvevReadBlock;
using moxtexture::RUVEVWord;
using moxtexture::ruvevWrap;

// The bits of by land on even positions and those of bx on odd ones until the smaller block count
// runs out of bits; the longer side's remaining bits go on top. With 8 x 2 blocks, bx = 5 and by =
// 1, one step gives interleaved = 3, then 5 >> 1 = 2 moves up two places to add 8, so the block
// number is 11. The result is sure to stay below blocksX * blocksY only when both counts are
// powers of two, which the decoders below check first.
uint32_t mortonIndex(uint32_t bx, uint32_t by, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t minor = blocksX < blocksY ? blocksX : blocksY;
    uint32_t interleaved = 0;
    uint32_t steps = 0;
    uint32_t dst = 1;
    // The test for zero ends the loop when src is shifted out of its 32 bits, which would
    // otherwise never reach a minor above 2^31.
    for (uint32_t src = 1; src != 0 && src < minor; src <<= 1, dst <<= 2, ++steps)
    {
        if (by & src)
            interleaved |= dst;
        if (bx & src)
            interleaved |= dst << 1;
    }
    // On a square grid the choice does not matter: a coordinate in range has no bits left after
    // the shift by steps.
    const uint32_t major = blocksY < blocksX ? bx : by;
    return ((major >> steps) << (2 * steps)) | interleaved;
}

namespace
{

// The result is narrowed to a byte, so bits may be at most 8.
uint8_t field(uint32_t word, unsigned lowBit, unsigned bits)
{
    return uint8_t((word >> lowBit) & ((1u << bits) - 1u));
}

// Repeats the top bit at the bottom so that the full range is kept: 15 becomes 31, 8 becomes 17
// and 0 stays 0.
uint8_t widen4To5(uint8_t v)
{
    return uint8_t((v << 1) | (v >> 3));
}

// Repeats the two top bits at the bottom: 7 becomes 28 | 3 = 31, and 4 becomes 16 | 2 = 18.
uint8_t widen3To5(uint8_t v)
{
    return uint8_t((v << 2) | (v >> 1));
}

} // namespace

// Brings each stored layout to one common scale, 0 to 31 for colour and 0 to 15 for alpha, so that
// the interpolation need not know which layout a block used. The expansion to 8 bits comes later,
// in scaleSum or expandRUVEVColourTo8Bit.
void unpackRUVEVColours(uint32_t colourData, bool secondGeneration, Pixel32& colourA, Pixel32& colourB)
{
    // In the second generation bit 31 speaks for both colours, which frees bit 15 for the
    // hard-transition flag read in unpackGroup. In the first generation each colour has its own
    // opacity bit.
    const bool opaqueA = secondGeneration ? (colourData >> 31) & 1 : (colourData >> 15) & 1;
    const bool opaqueB = (colourData >> 31) & 1;

    if (opaqueA)
    {
        colourA.red = field(colourData, 10, 5);
        colourA.green = field(colourData, 5, 5);
        // Blue of colour A is one bit shorter than that of colour B because bit 0 of the word
        // holds the modulation mode flag.
        colourA.blue = widen4To5(field(colourData, 1, 4));
        colourA.alpha = 15;
    }
    else
    {
        colourA.red = widen4To5(field(colourData, 8, 4));
        colourA.green = widen4To5(field(colourData, 4, 4));
        colourA.blue = widen3To5(field(colourData, 1, 3));
        // Three alpha bits are doubled to the 4-bit scale, so a translucent colour A reaches at
        // most 14, which is 238 after expansion; 255 needs the opaque layout.
        colourA.alpha = uint8_t(field(colourData, 12, 3) << 1);
    }

    if (opaqueB)
    {
        colourB.red = field(colourData, 26, 5);
        colourB.green = field(colourData, 21, 5);
        colourB.blue = field(colourData, 16, 5);
        colourB.alpha = 15;
    }
    else
    {
        colourB.red = widen4To5(field(colourData, 24, 4));
        colourB.green = widen4To5(field(colourData, 20, 4));
        colourB.blue = widen4To5(field(colourData, 16, 4));
        // The second generation also sets the low bit below, so its colour B alphas run over 1, 3
        // and so on up to 15, where the first generation gives 0, 2 and so on up to 14.
        colourB.alpha = uint8_t(field(colourData, 28, 3) << 1);
        if (secondGeneration)
            colourB.alpha |= 1;
    }
}

// Repeats high bits at the bottom, so 31 gives 248 | 7 = 255 and an alpha of 15 gives 255. Used
// where colours are taken from one block without interpolation; inputs must be on the 5-bit and
// 4-bit scales of unpackRUVEVColours.
Pixel32 expandRUVEVColourTo8Bit(const Pixel32& c)
{
    Pixel32 r;
    r.red = uint8_t((c.red << 3) | (c.red >> 2));
    r.green = uint8_t((c.green << 3) | (c.green >> 2));
    r.blue = uint8_t((c.blue << 3) | (c.blue >> 2));
    r.alpha = uint8_t((c.alpha << 4) | c.alpha);
    return r;
}

namespace
{

// Weights of colour B in eighths, indexed by the 2-bit modulation value.
const int kRepVals0[4] = {0, 3, 5, 8};
// Weights for 4 bpp blocks with the mode flag set: values 1 and 2 both mean an even mix, and value
// 2 also marks the pixel as punched through.
const int kRepVals1[4] = {0, 4, 4, 8};

// The T sums of the bilinear blend carry 5 (2 bpp) or 4 (4 bpp) extra bits; the
// two shifts of each channel turn them back into 8-bit values, so that a full
// 5-bit colour gives 255 and a full 4-bit alpha gives 255.
Pixel128S scaleSum(const Pixel128S& t, unsigned char bpp)
{
    Pixel128S r;
    if (bpp == 2)
    {
        // The 2 bpp weights add up to 32, so a colour of 31 arrives as 992 and gives 248 + 7 =
        // 255; an alpha of 15 arrives as 480 and gives 240 + 15 = 255.
        r.red = (t.red >> 2) + (t.red >> 7);
        r.green = (t.green >> 2) + (t.green >> 7);
        r.blue = (t.blue >> 2) + (t.blue >> 7);
        r.alpha = (t.alpha >> 1) + (t.alpha >> 5);
    }
    else
    {
        // The 4 bpp weights add up to 16, so a colour of 31 arrives as 496 and gives 248 + 7 =
        // 255; an alpha of 15 arrives as 240 and gives 240 + 15 = 255.
        r.red = (t.red >> 1) + (t.red >> 6);
        r.green = (t.green >> 1) + (t.green >> 6);
        r.blue = (t.blue >> 1) + (t.blue >> 6);
        r.alpha = t.alpha + (t.alpha >> 4);
    }
    return r;
}

// Signed channels are needed because the steps in interpolateColours are differences and go
// negative when a colour falls from one block to the next.
Pixel128S toSigned(const Pixel32& c)
{
    return Pixel128S{c.red, c.green, c.blue, c.alpha};
}

Pixel128S add(const Pixel128S& a, const Pixel128S& b)
{
    return Pixel128S{a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha};
}

Pixel128S sub(const Pixel128S& a, const Pixel128S& b)
{
    return Pixel128S{a.red - b.red, a.green - b.green, a.blue - b.blue, a.alpha - b.alpha};
}

Pixel128S mul(const Pixel128S& a, int k)
{
    return Pixel128S{a.red * k, a.green * k, a.blue * k, a.alpha * k};
}

// Mixes in eighths and rounds down, for w from 0 to 8: a = 0, b = 255 and w = 3 give 765 >> 3 =
// 95.
uint8_t blend(int a, int b, int w)
{
    // Both terms are non-negative, so the shift is the integer division by 8.
    return uint8_t((a * (8 - w) + b * w) >> 3);
}

// Clears what the block decoder does not reach: the columns right of the last
// whole block and the rows below the last whole block row.
void clearPartialEdges(Pixel32* output, unsigned width, unsigned height, unsigned decodedWidth,
                       unsigned decodedHeight)
{
    for (unsigned y = 0; y < height; ++y)
    {
        Pixel32* row = output + size_t(y) * width;
        // Rows below the decoded area are cleared from column 0, the others only from the end of
        // the last whole block.
        const unsigned from = y < decodedHeight ? decodedWidth : 0;
        if (from < width)
            std::memset(row + from, 0, size_t(width - from) * sizeof(Pixel32));
    }
}

} // namespace

// Stores one block's values and modes into the tables of a 2 x 2 block group, indexed [x][y], with
// the offsets choosing the quarter. The mode is kept per pixel because the four blocks of a group
// may differ in mode.
void unpackModulations(const RUVEVWord& word, int xOffset, int yOffset, int (*values)[8], int (*modes)[8],
                       unsigned char bpp)
{
    uint32_t mod = word.modulationData;
    const int modeFlag = int(word.colourData & 1);

    if (bpp == 2)
    {
        if (modeFlag == 0)
        {
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < 8; ++x)
                {
                    // One bit per pixel can only pick an end of the range, so it is stored as
                    // value 0 or 3, which kRepVals0 turns into weight 0 or 8.
                    values[x + xOffset][y + yOffset] = (mod >> (8 * y + x)) & 1 ? 3 : 0;
                    modes[x + xOffset][y + yOffset] = 0;
                }
            }
            return;
        }

        // Bit 0 (and, with it set, bit 20) choose how the pixels with x + y odd
        // are filled in; those bits are lost to the stored values of pixel
        // (0, 0) and, in sub-modes 2 and 3, pixel (4, 2), which repeat their
        // remaining bit instead.
        int subMode = 1;
        if (mod & 1)
            subMode = (mod >> 20) & 1 ? 3 : 2;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                int v = 0;
                // Only pixels with x + y even carry two bits, 16 pixels filling the 32-bit word.
                // Pixel (4, 2) reads bits 16 + 4 = 20 and 21, which is why bit 20 can double as a
                // mode bit. The others keep a placeholder 0 that ruvevModulationWeight never
                // reads.
                if (((x + y) & 1) == 0)
                    v = (mod >> (8 * y + 2 * (x / 2))) & 3;
                values[x + xOffset][y + yOffset] = v;
                modes[x + xOffset][y + yOffset] = subMode;
            }
        }
        values[xOffset][yOffset] = (mod >> 1) & 1 ? 3 : 0;
        // With bit 0 clear the sub-mode is 1 and bit 20 is ordinary data, so pixel (4, 2) keeps
        // its full 2-bit value.
        if (mod & 1)
            values[4 + xOffset][2 + yOffset] = (mod >> 21) & 1 ? 3 : 0;
        return;
    }

    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Consuming the word from the bottom, row by row, puts pixel (x, y) at bits 2 * (4y +
            // x) and up.
            values[x + xOffset][y + yOffset] = int(mod & 3);
            modes[x + xOffset][y + yOffset] = modeFlag;
            mod >>= 2;
        }
    }
}

// Turns a stored value into the weight of colour B in eighths. At 2 bpp, pixels without a stored
// value average their neighbours, so x and y must lie at least one pixel inside the group tables;
// the decoders pass x from 4 to 11 and y from 2 to 5. The flag centreUsesPlainWeights matters only
// at 4 bpp, where it also rules out punch-through.
int ruvevModulationWeight(const int (*values)[8], const int (*modes)[8], int x, int y, unsigned char bpp,
                          bool centreUsesPlainWeights, bool& punchThrough)
{
    punchThrough = false;
    const int v = values[x][y];
    const int mode = modes[x][y];
    if (bpp == 2)
    {
        // Block offsets are even, so the parity of group coordinates equals the parity inside the
        // block. The neighbours of an odd pixel are even ones, which have stored values in
        // whichever mode their block uses, even across a block border.
        if (mode == 0 || ((x + y) & 1) == 0)
            return kRepVals0[v];
        const int up = kRepVals0[values[x][y - 1]];
        const int down = kRepVals0[values[x][y + 1]];
        const int left = kRepVals0[values[x - 1][y]];
        const int right = kRepVals0[values[x + 1][y]];
        // The added 2 rounds to nearest: neighbour weights 8, 8, 3 and 0 give 21 / 4 = 5.
        if (mode == 1)
            return (up + down + left + right + 2) / 4;
        if (mode == 2)
            return (left + right + 1) / 2;
        return (up + down + 1) / 2;
    }
    if (mode == 0 || centreUsesPlainWeights)
        return kRepVals0[v];
    punchThrough = v == 2;
    return kRepVals1[v];
}

// Fills bw x 4 entries, row by row, for the area between the centres of four blocks; P is top
// left, Q top right, R bottom left and S bottom right. At 4 bpp with red 31 in P and R and 0 in Q
// and S, left is 124 and t starts at 496 with step -124, so the entry at dx = 1 has 372 and scales
// to 186 + 5 = 191.
void interpolateColours(Pixel32 colourP, Pixel32 colourQ, Pixel32 colourR, Pixel32 colourS, Pixel128S* output,
                        unsigned char bpp)
{
    const int bw = bpp == 2 ? 8 : 4;
    const Pixel128S p = toSigned(colourP);
    const Pixel128S q = toSigned(colourQ);
    const Pixel128S r = toSigned(colourR);
    const Pixel128S s = toSigned(colourS);

    // Left edge (4 - dy) P + dy R and right edge (4 - dy) Q + dy S, stepped per
    // row; across a row T = (bw - dx) left + dx right, stepped per column.
    Pixel128S left = mul(p, 4);
    Pixel128S right = mul(q, 4);
    const Pixel128S leftStep = sub(r, p);
    const Pixel128S rightStep = sub(s, q);
    for (int dy = 0; dy < 4; ++dy)
    {
        Pixel128S t = mul(left, bw);
        const Pixel128S step = sub(right, left);
        for (int dx = 0; dx < bw; ++dx)
        {
            output[dy * bw + dx] = scaleSum(t, bpp);
            t = add(t, step);
        }
        left = add(left, leftStep);
        right = add(right, rightStep);
    }
}

// Works in windows that reach from the centre of block P to the centre of block S, because the
// colours are interpolated between block centres. Each window writes bw x 4 pixels, a quarter of
// each of its four blocks. Returns the number of compressed bytes the surface stands for, or 0 on
// failure, in which case some pixels may already be written.
unsigned int ruvevDecompress(const unsigned char* compressedData, Pixel32* output, unsigned int width,
                             unsigned int height, unsigned char bpp)
{
    const int bw = bpp == 2 ? 8 : 4;
    const unsigned blocksX = width / unsigned(bw);
    const unsigned blocksY = height / 4;
    if (!ruvevIsPowerOfTwo(blocksX) || !ruvevIsPowerOfTwo(blocksY))
        return 0;
    const uint64_t blockCount = uint64_t(blocksX) * blocksY;
    const int X = int(blocksX);
    const int Y = int(blocksY);

    int values[16][8];
    int modes[16][8];
    Pixel128S coloursA[32];
    Pixel128S coloursB[32];

    // Starting at -1 makes the first window join the last block row to the first; the inner loop
    // does the same with columns. That covers the outer half blocks, as the surface wraps around.
    for (int wy = -1; wy <= Y - 2; ++wy)
    {
        for (int wx = -1; wx <= X - 2; ++wx)
        {
            const int px = ruvevWrap(wx, X);
            const int qx = ruvevWrap(wx + 1, X);
            const int py = ruvevWrap(wy, Y);
            const int ry = ruvevWrap(wy + 1, Y);
            const uint32_t numbers[4] = {
                mortonIndex(uint32_t(px), uint32_t(py), blocksX, blocksY),
                mortonIndex(uint32_t(qx), uint32_t(py), blocksX, blocksY),
                mortonIndex(uint32_t(px), uint32_t(ry), blocksX, blocksY),
                mortonIndex(uint32_t(qx), uint32_t(ry), blocksX, blocksY),
            };
            RUVEVWord blocks[4];
            Pixel32 colA[4];
            Pixel32 colB[4];
            for (int i = 0; i < 4; ++i)
            {
                // Keeps a block number past the surface from being used to read the data.
                if (numbers[i] >= blockCount)
                    return 0;
                blocks[i] = ruvevReadBlock(compressedData, numbers[i]);
                unpackRUVEVColours(blocks[i].colourData, false, colA[i], colB[i]);
            }
            unpackModulations(blocks[0], 0, 0, values, modes, bpp);
            unpackModulations(blocks[1], bw, 0, values, modes, bpp);
            unpackModulations(blocks[2], 0, 4, values, modes, bpp);
            unpackModulations(blocks[3], bw, 4, values, modes, bpp);
            interpolateColours(colA[0], colA[1], colA[2], colA[3], coloursA, bpp);
            interpolateColours(colB[0], colB[1], colB[2], colB[3], coloursB, bpp);

            for (int dy = 0; dy < 4; ++dy)
            {
                // The first two rows of the window are the lower half of P's block row, the last
                // two the upper half of R's. The columns below split in the same way between P and
                // Q.
                const int sy = dy < 2 ? py * 4 + 2 + dy : ry * 4 + dy - 2;
                Pixel32* row = output + size_t(sy) * width;
                for (int dx = 0; dx < bw; ++dx)
                {
                    const int sx = dx < bw / 2 ? px * bw + bw / 2 + dx : qx * bw + dx - bw / 2;
                    bool punch = false;
                    // The window starts at P's centre, which is (bw / 2, 2) in the group tables.
                    const int w =
                        ruvevModulationWeight(values, modes, dx + bw / 2, dy + 2, bpp, false, punch);
                    const Pixel128S& a = coloursA[dy * bw + dx];
                    const Pixel128S& b = coloursB[dy * bw + dx];
                    Pixel32& out = row[sx];
                    if (punch)
                    {
                        // A punched pixel keeps its evenly mixed colour and loses only its alpha;
                        // Decompress clears the colour too for the second generation.
                        out.red = blend(a.red, b.red, 4);
                        out.green = blend(a.green, b.green, 4);
                        out.blue = blend(a.blue, b.blue, 4);
                        out.alpha = 0;
                    }
                    else
                    {
                        out.red = blend(a.red, b.red, w);
                        out.green = blend(a.green, b.green, w);
                        out.blue = blend(a.blue, b.blue, w);
                        out.alpha = blend(a.alpha, b.alpha, w);
                    }
                }
            }
        }
    }

    clearPartialEdges(output, width, height, blocksX * unsigned(bw), blocksY * 4);
    // Dividing by bw / 2 gives a quarter byte per pixel at 2 bpp and half a byte at 4 bpp: 8 x 8
    // pixels at 4 bpp are 32 bytes, or four blocks.
    return unsigned(uint64_t(width) * height / unsigned(bw / 2));
}

// Surfaces below two blocks in either direction are decoded at that minimum size and cropped, so
// the data must hold the blocks of the padded size and the returned byte count refers to it. Mode
// 1 selects 2 bpp and any other mode 4 bpp.
int MOXTDecompressRUVEV(const void* compressedData, int mode, int width, int height, unsigned char* output)
{
    if (compressedData == nullptr || output == nullptr || width < 0 || height < 0)
        return 0;
    const unsigned char bpp = mode == 1 ? 2 : 4;
    const int bw = bpp == 2 ? 8 : 4;
    const int minWidth = bpp == 2 ? 16 : 8;
    const unsigned paddedWidth = unsigned(width < minWidth ? minWidth : width);
    const unsigned paddedHeight = unsigned(height < 8 ? 8 : height);

    // Byte counts travel as 32-bit numbers; a surface whose RGBA size does not
    // fit would be reported with a wrapped size and overrun the caller's buffer.
    if (uint64_t(paddedWidth) * paddedHeight * 4 > 0xFFFFFFFFull)
        return 0;
    if (!ruvevIsPowerOfTwo(paddedWidth / unsigned(bw)) || !ruvevIsPowerOfTwo(paddedHeight / 4))
        return 0;

    const auto* data = static_cast<const unsigned char*>(compressedData);
    // Without padding the row strides agree, so the decoder can write straight into the caller's
    // buffer.
    if (int(paddedWidth) == width && int(paddedHeight) == height)
        return int(ruvevDecompress(data, reinterpret_cast<Pixel32*>(output), paddedWidth, paddedHeight, bpp));

    // The decoder writes full padded rows, which would overrun a smaller output, so it gets a
    // buffer of its own and only the requested part is copied out.
    Pixel32* padded = new (std::nothrow) Pixel32[size_t(paddedWidth) * paddedHeight];
    if (padded == nullptr)
        return 0;
    const unsigned result = ruvevDecompress(data, padded, paddedWidth, paddedHeight, bpp);
    if (result != 0)
    {
        for (int y = 0; y < height; ++y)
            std::memcpy(output + size_t(y) * unsigned(width) * 4, padded + size_t(y) * paddedWidth,
                        size_t(width) * 4);
    }
    delete[] padded;
    return int(result);
}

namespace
{

// Palette entry for a hard-transition pixel, by its offset [dy][dx] from P's
// centre and its 2-bit value. Entries: 0 P.A, 1 P.B, 2 S.A, 3 S.B, 4 Q.A,
// 5 Q.B, 6 R.A, 7 R.B. [0][0] is P's centre, which blends instead.
const unsigned char LocalPaletteMap[4][4][4] = {
    {{0, 1, 0, 1}, {0, 1, 4, 5}, {0, 1, 4, 5}, {0, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 4, 7}, {0, 1, 4, 5}, {2, 1, 4, 5}},
    {{0, 1, 6, 7}, {0, 1, 6, 7}, {0, 3, 6, 5}, {2, 3, 4, 5}},
    {{0, 1, 6, 7}, {0, 3, 6, 7}, {2, 3, 6, 7}, {2, 3, 6, 5}},
};

// Bit 0 of the index means the right column and bit 1 the lower row, which Decompress relies on
// when it computes own.
enum GroupBlock
{
    BlockP = 0,
    BlockQ = 1,
    BlockR = 2,
    BlockS = 3,
};

// The unpacked state of four neighbouring blocks, kept from pixel to pixel. The numbers act as the
// cache key, and palette is filled only when hardTransition is set.
struct BlockGroup
{
    uint32_t numbers[4];
    Pixel32 colourA[4];
    Pixel32 colourB[4];
    bool hardTransition;
    Pixel32 palette[8];
    int values[16][8];
    int modes[16][8];
};

void unpackGroup(const unsigned char* data, const uint32_t numbers[4], bool secondGen, int bpp,
                 BlockGroup& group)
{
    const int bw = bpp == 2 ? 8 : 4;
    const int offsets[4][2] = {{0, 0}, {bw, 0}, {0, 4}, {bw, 4}};
    for (int i = 0; i < 4; ++i)
    {
        group.numbers[i] = numbers[i];
        const RUVEVWord word = ruvevReadBlock(data, numbers[i]);
        unpackRUVEVColours(word.colourData, secondGen, group.colourA[i], group.colourB[i]);
        unpackModulations(word, offsets[i][0], offsets[i][1], group.values, group.modes,
                          static_cast<unsigned char>(bpp));
        // Block P alone decides for the whole group. The generation test is needed because bit 15
        // is the opacity of colour A in the first generation.
        if (i == BlockP)
            group.hardTransition = secondGen && ((word.colourData >> 15) & 1);
    }
    if (group.hardTransition)
    {
        // This order must match the palette entry numbers of LocalPaletteMap, where S comes before
        // Q and R.
        const int order[4] = {BlockP, BlockS, BlockQ, BlockR};
        for (int i = 0; i < 4; ++i)
        {
            group.palette[2 * i] = expandRUVEVColourTo8Bit(group.colourA[order[i]]);
            group.palette[2 * i + 1] = expandRUVEVColourTo8Bit(group.colourB[order[i]]);
        }
    }
}

// Has the same numerator as blend, 8a + (b - a)w = a(8 - w) + bw, so both give equal results for w
// from 0 to 8.
unsigned char mix(int a, int b, int w)
{
    return static_cast<unsigned char>((a * 8 + (b - a) * w) >> 3);
}

} // namespace

// Computes a single pixel's colour directly from four weights, where interpolateColours steps
// through a whole window; the results agree. x and y count from P's centre. At 2 bpp, x = 2 and y
// = 1 give weights 18, 6, 6 and 2, which add up to the 32 that the shifts expect.
void InterpolateColours(const Pixel32& p, const Pixel32& q, const Pixel32& r, const Pixel32& s, int, int bpp,
                        int x, int y, unsigned char* output)
{
    const int bw = bpp == 2 ? 8 : 4;
    const int wp = (bw - x) * (4 - y);
    const int wq = x * (4 - y);
    const int wr = (bw - x) * y;
    const int ws = x * y;
    const int t[4] = {
        wp * p.red + wq * q.red + wr * r.red + ws * s.red,
        wp * p.green + wq * q.green + wr * r.green + ws * s.green,
        wp * p.blue + wq * q.blue + wr * r.blue + ws * s.blue,
        wp * p.alpha + wq * q.alpha + wr * r.alpha + ws * s.alpha,
    };
    for (int c = 0; c < 3; ++c)
        output[c] =
            static_cast<unsigned char>(bpp == 2 ? (t[c] >> 2) + (t[c] >> 7) : (t[c] >> 1) + (t[c] >> 6));
    output[3] = static_cast<unsigned char>(bpp == 2 ? (t[3] >> 1) + (t[3] >> 5) : t[3] + (t[3] >> 4));
}

// A nonzero centre asks for plain weights, so at 4 bpp no punch-through is reported. The third
// argument is ignored.
void GetModulationValue(int x, int y, int, int bpp, int centre, const int (*values)[8], const int (*modes)[8],
                        int* subMode, int* weight, int* punchThrough)
{
    bool punch = false;
    *subMode = modes[x][y];
    *weight = ruvevModulationWeight(values, modes, x, y, static_cast<unsigned char>(bpp), centre != 0, punch);
    *punchThrough = punch ? 1 : 0;
}

// Decodes pixel by pixel, finding for each the four blocks whose centres surround it and unpacking
// them again only when that group changes. Only four channels with wrapping are accepted, without
// forced two-block sizes or visualisation. Returns 1 on success, also for an empty image, and 0
// otherwise.
int Decompress(const unsigned char* compressedData, int forceTwoBlocks, int secondGenSemantics, int channels,
               int bpp, uint32_t width, uint32_t height, int wrap, int visualise, int rasterOrder,
               AMTCImage* image)
{
    if (compressedData == nullptr || image == nullptr || forceTwoBlocks != 0 || channels != 4 || wrap != 1 ||
        visualise != 0 || (bpp != 2 && bpp != 4))
        return 0;
    const uint32_t bw = bpp == 2 ? 8 : 4;
    if (width % bw != 0 || height % 4 != 0 || image->AllocWidth < width || image->AllocHeight < height)
        return 0;
    const uint32_t blocksX = width / bw;
    const uint32_t blocksY = height / 4;
    // Raster numbers stay below the block count for any grid, so only Morton order needs powers of
    // two.
    if (width != 0 && height != 0 && !rasterOrder &&
        (!ruvevIsPowerOfTwo(blocksX) || !ruvevIsPowerOfTwo(blocksY)))
        return 0;

    image->Width = width;
    image->Height = height;
    const bool secondGen = secondGenSemantics != 0;
    const uint32_t blockCount = blocksX * blocksY;
    BlockGroup group;
    bool haveGroup = false;

    for (uint32_t y = 0; y < height; ++y)
    {
        // Moving up half a block finds the row whose centre is at or above y, and adding height
        // first keeps the unsigned sum from wrapping below zero. With height 8, y = 0 gives 6 / 4
        // = 1, the last block row, and by1 becomes 0.
        const uint32_t by = ((y + height - 2) % height) / 4;
        const uint32_t by1 = (by + 1) % blocksY;
        const bool lower = (y % 4) < 2;
        const int dy = int((y + 2) % 4);
        const int gy = int(y % 4) + (lower ? 4 : 0);
        unsigned char* row = image->Rows[y];

        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t bx = ((x + width - bw / 2) % width) / bw;
            const uint32_t bx1 = (bx + 1) % blocksX;
            uint32_t numbers[4];
            if (rasterOrder)
            {
                numbers[BlockP] = by * blocksX + bx;
                numbers[BlockQ] = by * blocksX + bx1;
                numbers[BlockR] = by1 * blocksX + bx;
                numbers[BlockS] = by1 * blocksX + bx1;
            }
            else
            {
                numbers[BlockP] = mortonIndex(bx, by, blocksX, blocksY);
                numbers[BlockQ] = mortonIndex(bx1, by, blocksX, blocksY);
                numbers[BlockR] = mortonIndex(bx, by1, blocksX, blocksY);
                numbers[BlockS] = mortonIndex(bx1, by1, blocksX, blocksY);
            }
            // The group is uninitialised before the first pixel, so haveGroup has to be tested
            // before its numbers are compared.
            if (!haveGroup || std::memcmp(numbers, group.numbers, sizeof numbers) != 0)
            {
                for (uint32_t n : numbers)
                {
                    if (n >= blockCount)
                        return 0;
                }
                unpackGroup(compressedData, numbers, secondGen, bpp, group);
                haveGroup = true;
            }

            // A pixel in the left half of its block lies right of P's centre column, so its own
            // block is the right one of the group. At 4 bpp, x = 5 gives bx = 0, dx = 3 and gx =
            // 5.
            const bool right = (x % bw) < bw / 2;
            const int own = (right ? 1 : 0) + (lower ? 2 : 0);
            const int dx = int((x + bw / 2) % bw);
            const int gx = int(x % bw) + (right ? int(bw) : 0);
            const bool centre = dx == 0 && dy == 0;
            unsigned char* out = row + size_t(x) * 4;
            int subMode = 0;
            int w = 0;
            int punch = 0;

            if (!group.hardTransition)
            {
                unsigned char a[4];
                unsigned char b[4];
                InterpolateColours(group.colourA[0], group.colourA[1], group.colourA[2], group.colourA[3],
                                   channels, bpp, dx, dy, a);
                InterpolateColours(group.colourB[0], group.colourB[1], group.colourB[2], group.colourB[3],
                                   channels, bpp, dx, dy, b);
                GetModulationValue(gx, gy, channels, bpp, 0, group.values, group.modes, &subMode, &w, &punch);
                for (int c = 0; c < 4; ++c)
                    out[c] = mix(a[c], b[c], w);
                // The weight is 4 here, so the first generation keeps the even mix and only alpha
                // goes to 0, as in ruvevDecompress; the second generation turns the pixel into
                // transparent black.
                if (punch)
                {
                    out[3] = 0;
                    if (secondGen)
                        out[0] = out[1] = out[2] = 0;
                }
            }
            else if (bpp == 4 && group.modes[gx][gy] == 1 && !centre)
            {
                // The value picks one of the eight block colours outright, with no blending, so
                // neighbouring blocks can meet at a sharp edge.
                const Pixel32& p = group.palette[LocalPaletteMap[dy][dx][group.values[gx][gy]]];
                out[0] = p.red;
                out[1] = p.green;
                out[2] = p.blue;
                out[3] = p.alpha;
            }
            else
            {
                // The remaining hard-transition pixels, which are those at 2 bpp, in mode 0 or at
                // P's centre, mix the two colours of their own block without interpolating between
                // blocks. Passing 1 for centre gives plain weights, so punch needs no handling.
                const Pixel32 a = expandRUVEVColourTo8Bit(group.colourA[own]);
                const Pixel32 b = expandRUVEVColourTo8Bit(group.colourB[own]);
                GetModulationValue(gx, gy, channels, bpp, 1, group.values, group.modes, &subMode, &w, &punch);
                out[0] = mix(a.red, b.red, w);
                out[1] = mix(a.green, b.green, w);
                out[2] = mix(a.blue, b.blue, w);
                out[3] = mix(a.alpha, b.alpha, w);
            }
        }
    }
    return 1;
}

// Rounds the size up to whole blocks, decodes into a temporary image and copies back the requested
// part. Returns 1 or 0, unlike MOXTDecompressRUVEV, which returns a byte count. Only is2bpp equal
// to 1 selects 2 bpp.
int ruvev_decompress(const unsigned char* compressedData, unsigned char* output, uint32_t width,
                     uint32_t height, int secondGeneration, int is2bpp)
{
    if (compressedData == nullptr || output == nullptr)
        return 0;
    const uint32_t bw = is2bpp == 1 ? 8 : 4;
    const int bpp = is2bpp == 1 ? 2 : 4;
    // Done in 64 bits because width + bw - 1 could wrap in 32. At 4 bpp a width of 5 becomes 8.
    const uint64_t paddedWidth = (uint64_t(width) + bw - 1) / bw * bw;
    const uint64_t paddedHeight = (uint64_t(height) + 3) / 4 * 4;
    if (paddedWidth > AMTC_MAX_IMAGE_DIM || paddedHeight > AMTC_MAX_IMAGE_DIM)
    {
        // Reported here rather than by NewImage: the raised sizes may not fit its
        // 32-bit arguments.
        fprintf_flush(stderr, "Failed to allocate a %ld*%ld image\n", long(paddedWidth), long(paddedHeight));
        return 0;
    }
    const uint32_t pw = uint32_t(paddedWidth);
    const uint32_t ph = uint32_t(paddedHeight);
    // Morton numbers of other block counts would name blocks past the data.
    if (!secondGeneration && pw != 0 && ph != 0 &&
        (!ruvevIsPowerOfTwo(pw / bw) || !ruvevIsPowerOfTwo(ph / 4)))
        return 0;
    AMTCImage* image = NewImage(pw, ph);
    if (image == nullptr)
        return 0;
    // secondGeneration is passed twice: it selects the colour semantics and also raster instead of
    // Morton block order.
    if (!Decompress(compressedData, 0, secondGeneration, 4, bpp, pw, ph, 1, 0, secondGeneration, image))
    {
        FreeImage(image);
        return 0;
    }
    // The output rows are packed at width * 4 bytes, so the padding columns and rows of the image
    // are dropped.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(output + size_t(y) * width * 4, image->Rows[y], size_t(width) * 4);
    FreeImage(image);
    return 1;
}

} // namespace ruvevref
