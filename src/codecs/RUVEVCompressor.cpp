/*
 * Holds the parts of the iterative compressor that do not depend on how a block stores its
 * modulation: initial colour pairs, bilinear upscale, pass scheduling and packing of the colour
 * word. Colours live in one grid per block and their upscale in surfaces per pixel. compress
 * alternates between refining the grids and rebuilding the surfaces, with modulation updates at a
 * set period. The modulation itself comes from the virtual methods, and getCompressedData joins
 * both halves of each block at the end.
 */
#include "codecs/RUVEVCompressor.h"

#include "codecs/RUVEVBlockOrder.h"
#include "codecs/RUVEVColourFit.h"
#include "texture/JobPool.h"

#include <cmath>
#include <cstring>

namespace moxtexture
{

void RUVEVBlockData::setColourA(const Pixel<unsigned char, 4>& c)
{
    uint32_t bits;
    // Only an alpha of exactly 255 selects the opaque layout. An alpha of 254 is stored as 254 >>
    // 5 = 7, and red, green and blue drop to 4, 4 and 3 bits.
    if (c[3] == 255)
        bits = 0x8000u | uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 4) << 1;
    else
        bits = uint32_t(c[3] >> 5) << 12 | uint32_t(c[0] >> 4) << 8 | uint32_t(c[1] >> 4) << 4 |
               uint32_t(c[2] >> 5) << 1;
    // The mask spares bit 0 because getCompressedData has already put the mode flag there.
    colourData = (colourData & ~0xFFFEu) | bits;
}

void RUVEVBlockData::setColourB(const Pixel<unsigned char, 4>& c)
{
    uint32_t bits;
    if (c[3] == 255)
        bits = 0x80000000u | uint32_t(c[0] >> 3) << 26 | uint32_t(c[1] >> 3) << 21 | uint32_t(c[2] >> 3) << 16;
    else
        bits = uint32_t(c[3] >> 5) << 28 | uint32_t(c[0] >> 4) << 24 | uint32_t(c[1] >> 4) << 20 |
               uint32_t(c[2] >> 4) << 16;
    colourData = (colourData & 0xFFFFu) | bits;
}

void storeRUVEVBlocks(const RUVEVBlockData* blocks, uint64_t count, void* destination)
{
    unsigned char* d = static_cast<unsigned char*>(destination);
    for (uint64_t i = 0; i < count; ++i, d += 8)
        for (int k = 0; k < 4; ++k)
        {
            // Shifting bytes out of the words gives the same stream on hosts of either byte order
            // and asks no alignment of the destination, which needs count x 8 bytes.
            d[k] = static_cast<unsigned char>(blocks[i].modulationData >> (8 * k));
            d[4 + k] = static_cast<unsigned char>(blocks[i].colourData >> (8 * k));
        }
}

namespace
{

// W x H must equal 1 << Shift, since the row ends carry a factor H and the running sum a further
// W: 8 x 4 = 32 needs 5, and 4 x 4 = 16 needs 4. With W = 8, a top row from 0 towards 80 steps by
// 320 and yields 0, 10, 20 up to 70; the right corner's own value belongs to the next area.
template <unsigned W, unsigned H, unsigned Shift>
void upscaleArea(const Pixel<unsigned char, 4>& tl, const Pixel<unsigned char, 4>& tr,
                 const Pixel<unsigned char, 4>& bl, const Pixel<unsigned char, 4>& br, Pixel<unsigned char, 4>* out)
{
    for (unsigned c = 0; c < 4; ++c)
    {
        // Each row starts from its left edge and steps by the row's slope.
        for (unsigned r = 0; r < H; ++r)
        {
            const int left = int((H - r) * tl[c] + r * bl[c]);
            const int right = int((H - r) * tr[c] + r * br[c]);
            int sum = int(W) * left;
            // The step is negative when the row falls to the right, so the arithmetic is signed.
            // The sum itself stays between W x left and W x right and cannot drop below zero.
            const int step = right - left;
            for (unsigned k = 0; k < W; ++k, sum += step)
                out[r * W + k][c] = static_cast<unsigned char>(sum >> Shift);
        }
    }
}

} // namespace

void interpolateColours8x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                 Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                 Pixel<unsigned char, 4>* out)
{
    upscaleArea<8, 4, 5>(tl, tr, bl, br, out);
}

void interpolateColours4x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                 Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                 Pixel<unsigned char, 4>* out)
{
    upscaleArea<4, 4, 4>(tl, tr, bl, br, out);
}

void interpolateColours28x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                  Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                  Pixel<unsigned char, 4>* out)
{
    interpolateColours8x4_uint8(tl, tr, bl, br, out);
}

void interpolateColours24x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                  Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                  Pixel<unsigned char, 4>* out)
{
    interpolateColours4x4_uint8(tl, tr, bl, br, out);
}

// The source is copied, so it need not outlive the constructor. Members are initialised in the
// order the header declares them, so blocksX and blocksY must stay declared ahead of the colour
// grids they size.
RUVEVCompressor::RUVEVCompressor(const Colour* source, unsigned int w, unsigned int h, unsigned char bw,
                                 unsigned char bh)
    : width(w), height(h), blocksX(w / bw), blocksY(h / bh), blockWidth(bw), blockHeight(bh),
      pixels(source, source + size_t(w) * h), coloursA(size_t(blocksX) * blocksY, Colour{}),
      coloursB(size_t(blocksX) * blocksY, Colour{}), interpolatedA(size_t(w) * h, Colour{}),
      interpolatedB(size_t(w) * h, Colour{})
{
}

// The largest result is 4 x 255 x 255 = 260100.
uint32_t RUVEVCompressor::distance(const Colour& a, const Colour& b)
{
    uint32_t sum = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        const int d = int(a[c]) - int(b[c]);
        sum += uint32_t(d * d);
    }
    return sum;
}

bool RUVEVCompressor::darkerFirst(const Colour& a, const Colour& b)
{
    const int la = (30 * a[0] + 59 * a[1] + 11 * a[2]) / 100;
    const int lb = (30 * b[0] + 59 * b[1] + 11 * b[2]) / 100;
    if (la != lb)
        return la < lb;
    // Alpha is the top byte here, so among colours of equal luminance the lower alpha sorts first:
    // black with alpha 0 comes before black with alpha 255. Equal colours give false in either
    // order.
    auto packed = [](const Colour& c)
    { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24; };
    return packed(a) < packed(b);
}

void RUVEVCompressor::selectColoursAB_MaxDistance(const Colour* candidates, unsigned int count, Colour& a,
                                                  Colour& b) const
{
    unsigned int bi = 0, bj = 0;
    uint32_t best = 0;
    // Compares all pairs, so the cost grows with the square of count: 128 candidates take 8128
    // distances. At least one candidate is required.
    for (unsigned int i = 0; i < count; ++i)
        for (unsigned int j = i + 1; j < count; ++j)
        {
            const uint32_t d = distance(candidates[i], candidates[j]);
            // The strict comparison keeps the first of equally distant pairs. When all candidates
            // are the same, both indices stay 0 and a and b come out equal.
            if (d > best)
            {
                best = d;
                bi = i;
                bj = j;
            }
        }
    a = candidates[bi];
    b = candidates[bj];
    if (!darkerFirst(a, b) && std::memcmp(&a, &b, sizeof a) != 0)
        std::swap(a, b);
}

void RUVEVCompressor::calculateColoursABForBlock(unsigned int bx, unsigned int by, Colour& a, Colour& b,
                                                 bool wide) const
{
    // Sized for the largest wide window: twice an 8 x 4 block is 16 x 8 = 128 pixels.
    Colour candidates[128];
    unsigned int n = 0;
    if (!wide)
    {
        for (unsigned int y = 0; y < blockHeight; ++y)
            for (unsigned int x = 0; x < blockWidth; ++x)
                candidates[n++] = pixels[size_t(by * blockHeight + y) * width + bx * blockWidth + x];
    }
    else
    {
        // The window starts half a block up and to the left, so it goes negative at the surface's
        // edge: for block (0, 0) of 8 x 4 pixels it covers columns -4 to 11 and rows -2 to 5,
        // which ruvevWrap brings back inside.
        const int x0 = int(bx * blockWidth) - blockWidth / 2, y0 = int(by * blockHeight) - blockHeight / 2;
        for (int y = 0; y < 2 * blockHeight; ++y)
            for (int x = 0; x < 2 * blockWidth; ++x)
                candidates[n++] = pixels[size_t(ruvevWrap(y0 + y, int(height))) * width +
                                         size_t(ruvevWrap(x0 + x, int(width)))];
    }
    selectColoursAB_MaxDistance(candidates, n, a, b);
}

void RUVEVCompressor::calculateColoursAB(bool wide)
{
    for (unsigned int by = 0; by < blocksY; ++by)
        for (unsigned int bx = 0; bx < blocksX; ++bx)
        {
            const size_t i = size_t(by) * blocksX + bx;
            calculateColoursABForBlock(bx, by, coloursA[i], coloursB[i], wide);
        }
}

// Each area spans the centres of four neighbouring blocks, not one block, so the loops start at -1
// to reach the half block before the first centre.
void RUVEVCompressor::interpolateColoursAB(UpscaleFunction fn, const Colour* blockColours, Colour* out) const
{
    const int bw = blockWidth, bh = blockHeight;
    Colour area[32];
    for (int cy = -1; cy < int(blocksY); ++cy)
        for (int cx = -1; cx < int(blocksX); ++cx)
        {
            const unsigned x0 = unsigned(ruvevWrap(cx, int(blocksX))), x1 = unsigned(ruvevWrap(cx + 1, int(blocksX)));
            const unsigned y0 = unsigned(ruvevWrap(cy, int(blocksY))), y1 = unsigned(ruvevWrap(cy + 1, int(blocksY)));
            fn(blockColours[size_t(y0) * blocksX + x0], blockColours[size_t(y0) * blocksX + x1],
               blockColours[size_t(y1) * blocksX + x0], blockColours[size_t(y1) * blocksX + x1], area);
            // Areas at the border are cut in half so that each pixel is written once and none
            // falls outside. With two blocks of width 8, cx = -1 fills columns 0 to 3, cx = 0
            // fills 4 to 11 and cx = 1 fills 12 to 15.
            const int kFirst = cx < 0 ? bw / 2 : 0, kEnd = cx == int(blocksX) - 1 ? bw / 2 : bw;
            const int rFirst = cy < 0 ? bh / 2 : 0, rEnd = cy == int(blocksY) - 1 ? bh / 2 : bh;
            for (int r = rFirst; r < rEnd; ++r)
            {
                const size_t row = size_t(cy * bh + bh / 2 + r) * width;
                for (int k = kFirst; k < kEnd; ++k)
                    out[row + size_t(cx * bw + bw / 2 + k)] = area[r * bw + k];
            }
        }
}

bool RUVEVCompressor::compress(unsigned int maxThreads)
{
    JobPool& pool = JobPool::GetInstance();
    unsigned int threads = pool.GetThreadCount();
    if (maxThreads != 0 && maxThreads < threads)
        threads = maxThreads;
    // Without iterations the colours and modulation stay as preprocess left them.
    if (iterations == 0)
        return true;
    // Period 0 turns the updates off; period 3 with 8 iterations runs them after passes 0, 3 and
    // 6.
    auto modulationDue = [this](unsigned int i) { return modulationPeriod != 0 && i % modulationPeriod == 0; };
    if (threads <= 1)
    {
        for (unsigned int i = 0; i < iterations; ++i)
        {
            // The order matters: fitBlock changes only the block colours, so the upscale has to be
            // rebuilt before anything measures against it again.
            optimizeColoursAB(0, blocksX, 0, blocksY);
            interpolateColoursAB();
            if (modulationDue(i))
                calculateModulations(0, blocksX, 0, blocksY);
        }
        return true;
    }

    // The tiles form a roughly square grid with no more tiles than threads: 10 threads give f = 3,
    // hence 3 columns and 10 / 3 = 3 rows. threads is at least 2 here, so f is never 0.
    const unsigned int f = static_cast<unsigned int>(std::floor(std::sqrt(float(threads))));
    // A surface with fewer blocks than tiles along an axis gets a single tile there, which keeps
    // tileW and tileH above 0.
    const unsigned int columns = blocksX < f ? 1 : f;
    const unsigned int rows = threads / f > blocksY ? 1 : threads / f;
    const unsigned int tileW = blocksX / columns, tileH = blocksY / rows;
    auto runPass = [&](bool (RUVEVCompressor::*pass)(unsigned int, unsigned int, unsigned int, unsigned int))
    {
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned int c = 0; c < columns; ++c)
            {
                // The last column and row absorb the remainder: 10 blocks in 3 columns split into
                // 0-3, 3-6 and 6-10, each end exclusive.
                const unsigned int x0 = c * tileW, x1 = c + 1 == columns ? blocksX : (c + 1) * tileW;
                const unsigned int y0 = r * tileH, y1 = r + 1 == rows ? blocksY : (r + 1) * tileH;
                // The bounds and the method pointer are captured by value because the loop moves
                // on before a queued job need have run.
                pool.QueueJob([this, pass, x0, x1, y0, y1] { (this->*pass)(x0, x1, y0, y1); });
            }
        // The next step reads what these jobs write, so they must be finished before runPass
        // returns.
        pool.WaitForTidBlock();
    };
    for (unsigned int i = 0; i < iterations; ++i)
    {
        runPass(&RUVEVCompressor::optimizeColoursAB);
        interpolateColoursAB();
        if (modulationDue(i))
            runPass(&RUVEVCompressor::calculateModulations);
    }
    return true;
}

bool RUVEVCompressor::getCompressedData(RUVEVBlockData* out, bool twiddle)
{
    for (unsigned int by = 0; by < blocksY; ++by)
        for (unsigned int bx = 0; bx < blocksX; ++bx)
        {
            const unsigned int block = by * blocksX + bx;
            RUVEVBlockData& d = out[twiddle ? getTwiddleOffset(blocksX, blocksY, bx, by) : block];
            // This assignment replaces the whole colour word, so it has to precede the two
            // setters, which merge their bits into it.
            d.colourData = packModulation(block, d.modulationData);
            d.setColourA(coloursA[block]);
            d.setColourB(coloursB[block]);
        }
    return true;
}

unsigned int RUVEVCompressor::getTwiddleOffset(unsigned int bxCount, unsigned int byCount, unsigned int bx,
                                               unsigned int by)
{
    return ruvevMortonIndex(bx, by, bxCount, byCount);
}

unsigned int RUVEVCompressor::wrapIndex(unsigned int n, int i)
{
    return unsigned(ruvevWrap(i, int(n)));
}

void RUVEVCompressor::calculateImageBlockErrorMeanSquared(const Colour* imagePosition, const Colour* blockPixels,
                                                          unsigned int& sum) const
{
    // Despite the name, the result is not divided by the pixel count. A full 8 x 4 block reaches
    // at most 32 x 260100 = 8323200, well within 32 bits.
    sum = 0;
    for (unsigned int y = 0; y < blockHeight; ++y)
        for (unsigned int x = 0; x < blockWidth; ++x)
            sum += distance(imagePosition[size_t(y) * width + x], blockPixels[y * blockWidth + x]);
}

// Gathers pointers to the block's pixels and to both upscaled colours at the same positions, in
// the row order that h must follow.
void RUVEVCompressor::fitBlock(unsigned int bx, unsigned int by, const float* h, float skipThreshold)
{
    // Blocks are 8 x 4 or 4 x 4 pixels.
    const Colour* src[32];
    const Colour* ia[32];
    const Colour* ib[32];
    unsigned int n = 0;
    for (unsigned y = 0; y < blockHeight; ++y)
        for (unsigned x = 0; x < blockWidth; ++x, ++n)
        {
            const size_t p = size_t(by * blockHeight + y) * width + bx * blockWidth + x;
            src[n] = &pixels[p];
            ia[n] = &interpolatedA[p];
            ib[n] = &interpolatedB[p];
        }
    const size_t block = size_t(by) * blocksX + bx;
    // Only this block's own entries change, while the upscaled surfaces keep the state of the last
    // interpolation. Blocks of one pass can therefore be fitted in any order, or at the same time,
    // with the same result.
    fitBlockColours(src, ia, ib, h, n, skipThreshold, coloursA[block], coloursB[block]);
}

} // namespace moxtexture
