/*
 * Chooses a modulation mode and 32 pixel weights for each 8 x 4 block from end colours upscaled to
 * every pixel. calculateModulations fills a block's record with candidate indices, decodes the
 * block in all four modes and keeps the one with the least weighted error; optimizeColoursAB turns
 * that choice back into weights for refitting the ends. The upscale must be current before modes
 * are chosen, and modes must be chosen before colours are refitted or blocks packed.
 */
#include "codecs/RUVEV2bppCompressor.h"

#include "codecs/RUVEVColourFit.h"

namespace moxtexture
{

namespace
{

// Share of colour B in eighths for each 2-bit index. One-bit blocks use just entries 0 and 3, the
// pure ends.
const unsigned char ModVals[4] = {0, 3, 5, 8};

using Colour = RUVEVCompressor::Colour;


// Index 0 to 3 of the smallest error among A, 3/8, 5/8 and B; a tie keeps the lower index.
unsigned char nearestOfFour(const Colour& p, const Colour& ia, const Colour& ib)
{
    // Listed in the order of ModVals, so the position found is the index itself.
    const Colour candidates[4] = {ia, blendEighths(ia, ib, 3), blendEighths(ia, ib, 5), ib};
    unsigned char best = 0;
    uint32_t bestErr = colourError(candidates[0], p);
    for (unsigned char i = 1; i < 4; ++i)
    {
        const uint32_t e = colourError(candidates[i], p);
        if (e < bestErr)
        {
            bestErr = e;
            best = i;
        }
    }
    return best;
}

} // namespace

RUVEV2bppCompressor::RUVEV2bppCompressor(const Colour* source, unsigned int w, unsigned int h)
    : RUVEVCompressor(source, w, h, 8, 4), blockRecords(size_t(blocksX) * blocksY)
{
}

// The argument has no effect at this block size: false is passed on whatever it is. Each step
// reads what the one before it wrote.
bool RUVEV2bppCompressor::preprocess(bool)
{
    calculateColoursAB(false);
    interpolateColoursAB();
    calculateModulations(0, blocksX, 0, blocksY);
    return true;
}

bool RUVEV2bppCompressor::interpolateColoursAB()
{
    // The class name is required, since this override hides the base overload that takes the
    // upscaling function.
    RUVEVCompressor::interpolateColoursAB(interpolateColours8x4_uint8, coloursA.data(), interpolatedA.data());
    RUVEVCompressor::interpolateColoursAB(interpolateColours8x4_uint8, coloursB.data(), interpolatedB.data());
    return true;
}

void RUVEV2bppCompressor::getModulationValues(unsigned int bx, unsigned int by, eRUVEVMode m,
                                              unsigned char* weights) const
{
    const BlockModulationRecord2bpp& rec = blockRecords[size_t(by) * blocksX + bx];
    if (m == eMode1Bit)
    {
        for (unsigned i = 0; i < 32; ++i)
            weights[i] = ModVals[rec.directValues[i]];
        return;
    }
    // Pixels with x + y even must be filled first, because the others are averaged from them
    // alone.
    for (unsigned i = 0; i < 32; ++i)
        if (((i & 7) + (i >> 3)) % 2 == 0)
            weights[i] = ModVals[rec.interpolatedIndices[i]];
    for (int y = 0; y < 4; ++y)
        for (int x = (y + 1) & 1; x < 8; x += 2)
        {
            auto at = [&](int xx, int yy) { return unsigned(weights[yy * 8 + xx]); };
            unsigned value;
            if (m == eModeBoth)
            {
                // There are 4 neighbours inside the block, 3 on an edge and 2 at the corners (7,
                // 0) and (0, 3); the average is rounded to nearest. Neighbours 0, 8 and 3 of pixel
                // (1, 0) give (11 + 1) / 3 = 4.
                unsigned sum = 0, count = 0;
                if (y > 0) sum += at(x, y - 1), ++count;
                if (y < 3) sum += at(x, y + 1), ++count;
                if (x > 0) sum += at(x - 1, y), ++count;
                if (x < 7) sum += at(x + 1, y), ++count;
                value = count == 4 ? (sum + 2) >> 2 : count == 3 ? (sum + 1) / 3 : (sum + 1) >> 1;
            }
            else if (m == eModeHorizontal)
            {
                // At x = 7 both reads fall on x = 6, which returns that weight unchanged: (5 + 5 +
                // 1) >> 1 = 5.
                const unsigned left = at(x > 0 ? x - 1 : x + 1, y), right = at(x < 7 ? x + 1 : x - 1, y);
                value = (left + right + 1) >> 1;
            }
            else
            {
                const unsigned up = at(x, y > 0 ? y - 1 : y + 1), down = at(x, y < 3 ? y + 1 : y - 1);
                value = (up + down + 1) >> 1;
            }
            weights[y * 8 + x] = static_cast<unsigned char>(value);
        }
}

void RUVEV2bppCompressor::decompressRUVEVBlock(unsigned int bx, unsigned int by, Colour* out, eRUVEVMode m) const
{
    unsigned char weights[32];
    getModulationValues(bx, by, m, weights);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 8; ++x)
        {
            const size_t p = size_t(by * 4 + y) * width + bx * 8 + x;
            out[y * 8 + x] = blendEighths(interpolatedA[p], interpolatedB[p], weights[y * 8 + x]);
        }
}

bool RUVEV2bppCompressor::calculateModulations(unsigned int x0, unsigned int x1, unsigned int y0,
                                               unsigned int y1)
{
    for (unsigned int by = y0; by < y1; ++by)
        for (unsigned int bx = x0; bx < x1; ++bx)
        {
            BlockModulationRecord2bpp& rec = blockRecords[size_t(by) * blocksX + bx];
            for (unsigned y = 0; y < 4; ++y)
                for (unsigned x = 0; x < 8; ++x)
                {
                    const size_t p = size_t(by * 4 + y) * width + bx * 8 + x;
                    const unsigned i = y * 8 + x;
                    // A tie goes to B here, unlike in nearestOfFour, where the lower index wins.
                    rec.directValues[i] =
                        colourError(interpolatedA[p], pixels[p]) >= colourError(interpolatedB[p], pixels[p]) ? 3 : 0;
                    if ((x + y) % 2 == 0)
                        rec.interpolatedIndices[i] = nearestOfFour(pixels[p], interpolatedA[p], interpolatedB[p]);
                }
            // Decoding reads the record, so the trial of the modes has to wait until all its
            // indices are written.
            uint64_t best = 0;
            for (unsigned char m = 0; m < 4; ++m)
            {
                Colour decoded[32];
                decompressRUVEVBlock(bx, by, decoded, eRUVEVMode(m));
                uint32_t sum = 0;
                for (unsigned y = 0; y < 4; ++y)
                    for (unsigned x = 0; x < 8; ++x)
                        sum += colourError(decoded[y * 8 + x], pixels[size_t(by * 4 + y) * width + bx * 8 + x]);
                // With the default multipliers 4, 1, 4, 4, error sums of 100, 300, 90 and 120
                // become 400, 300, 360 and 480: mode 1 wins despite the largest raw error. The
                // product is formed in 64 bits so it cannot wrap, and a tie keeps the lower mode.
                const uint64_t weighted = uint64_t(sum) * rec.modeErrorWeights[m];
                if (m == 0 || weighted < best)
                {
                    best = weighted;
                    rec.mode = m;
                }
            }
        }
    return true;
}

bool RUVEV2bppCompressor::optimizeColoursAB(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1)
{
    for (unsigned int by = y0; by < y1; ++by)
        for (unsigned int bx = x0; bx < x1; ++bx)
        {
            const size_t block = size_t(by) * blocksX + bx;
            unsigned char weights[32];
            // Uses the mode last stored by calculateModulations; divided by 8, the weights become
            // shares of B from 0 to 1.
            getModulationValues(bx, by, eRUVEVMode(blockRecords[block].mode), weights);
            float h[32];
            for (unsigned i = 0; i < 32; ++i)
                h[i] = float(weights[i]) / 8.0f;
            fitBlock(bx, by, h, 128.0f);
        }
    return true;
}

// Returns 0 for a one-bit block and 1 for the three interpolated modes, which are told apart
// inside the word itself.
uint32_t RUVEV2bppCompressor::packModulation(unsigned int block, uint32_t& word) const
{
    const BlockModulationRecord2bpp& rec = blockRecords[block];
    word = 0;
    if (rec.mode == eMode1Bit)
    {
        for (unsigned i = 0; i < 32; ++i)
            if (rec.directValues[i] == 3)
                word |= 1u << i;
        return 0;
    }
    unsigned bit = 0;
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = y & 1; x < 8; x += 2, bit += 2)
            word |= uint32_t(rec.interpolatedIndices[y * 8 + x] & 3) << bit;
    // The mode replaces the low index bits of two pixels: bit 0 belongs to (0, 0) and bit 20 to
    // (4, 2), the eleventh pixel stored. Bit 0 clear means all neighbours; with bit 0 set, bit 20
    // tells horizontal (0) from vertical (1). This has to follow the packing loop, whose OR could
    // set a cleared bit again.
    if (rec.mode == eModeBoth)
        word &= ~1u;
    else if (rec.mode == eModeHorizontal)
        word = (word | 1u) & ~(1u << 20);
    else
        word |= 1u | (1u << 20);
    return 1;
}

} // namespace moxtexture
