/*
 * Picks a 2-bit index for each pixel of a 4 x 4 block in both the standard and the punch-through
 * mode, then keeps the mode whose decoded block is closer to the source. The indices are measured
 * against end colours upscaled to every pixel, so interpolateColoursAB has to follow a change of
 * the end colours before calculateModulations runs. The records it leaves behind drive both the
 * refit in optimizeColoursAB and the final packing.
 */
#include "codecs/RUVEV4bppCompressor.h"

#include "codecs/RUVEVColourFit.h"

namespace moxtexture
{

namespace
{

// Share of colour B in eighths, by index. In the punch-through table, indices 1 and 2 both stand
// halfway; index 2 differs by having its alpha forced to 0.
const unsigned char StandardWeights[4] = {0, 3, 5, 8};
const unsigned char PunchThroughWeights[4] = {0, 4, 4, 8};
const float FitWeights[4] = {0.0f, 0.375f, 0.625f, 1.0f};

using Colour = RUVEVCompressor::Colour;


// The strict comparison keeps the lower index on a tie: errors 7, 4, 4, 9 give 1.
unsigned char smallest(const uint32_t (&errors)[4])
{
    unsigned char best = 0;
    for (unsigned char i = 1; i < 4; ++i)
        if (errors[i] < errors[best])
            best = i;
    return best;
}

} // namespace

// The base class is constructed first, so blocksX and blocksY are already set when they size the
// records, one per block.
RUVEV4bppCompressor::RUVEV4bppCompressor(const Colour* source, unsigned int w, unsigned int h)
    : RUVEVCompressor(source, w, h, 4, 4), blockRecords(size_t(blocksX) * blocksY)
{
}

// The order matters: the upscale reads the end colours, and the modulations read the upscale.
bool RUVEV4bppCompressor::preprocess(bool wide)
{
    calculateColoursAB(wide);
    interpolateColoursAB();
    calculateModulations(0, blocksX, 0, blocksY);
    return true;
}

bool RUVEV4bppCompressor::interpolateColoursAB()
{
    // Colours A and B are upscaled separately into per-pixel arrays, which the decoding and the
    // index search then read at the same pixel offset.
    RUVEVCompressor::interpolateColoursAB(interpolateColours4x4_uint8, coloursA.data(), interpolatedA.data());
    RUVEVCompressor::interpolateColoursAB(interpolateColours4x4_uint8, coloursB.data(), interpolatedB.data());
    return true;
}

// Needs the record's indices for mode m to be filled in, but ignores the mode stored there, so
// calculateModulations can use it to try both.
void RUVEV4bppCompressor::decompressRUVEVBlock(unsigned int bx, unsigned int by, Colour* out, eRUVEVMode m) const
{
    const BlockModulationRecord4bpp& rec = blockRecords[size_t(by) * blocksX + bx];
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x)
        {
            const size_t p = size_t(by * 4 + y) * width + bx * 4 + x;
            const unsigned i = y * 4 + x;
            if (m == eModeStandard)
                out[i] = blendEighths(interpolatedA[p], interpolatedB[p], StandardWeights[rec.standardIndices[i]]);
            else
            {
                out[i] = blendEighths(interpolatedA[p], interpolatedB[p], PunchThroughWeights[rec.punchThroughIndices[i]]);
                // Only alpha is replaced; the halfway RGB of the blend stays in the output.
                if (rec.punchThroughIndices[i] == 2)
                    out[i][3] = 0;
            }
        }
}

// Writes the records of blocks x0 to x1 - 1 and y0 to y1 - 1 and no others; the pixels and the
// upscaled colours are just read.
bool RUVEV4bppCompressor::calculateModulations(unsigned int x0, unsigned int x1, unsigned int y0,
                                               unsigned int y1)
{
    for (unsigned int by = y0; by < y1; ++by)
        for (unsigned int bx = x0; bx < x1; ++bx)
        {
            BlockModulationRecord4bpp& rec = blockRecords[size_t(by) * blocksX + bx];
            for (unsigned y = 0; y < 4; ++y)
                for (unsigned x = 0; x < 4; ++x)
                {
                    const size_t p = size_t(by * 4 + y) * width + bx * 4 + x;
                    const Colour& ia = interpolatedA[p];
                    const Colour& ib = interpolatedB[p];
                    const Colour& px = pixels[p];
                    const uint32_t standard[4] = {colourError(ia, px), colourError(blendEighths(ia, ib, 3), px), colourError(blendEighths(ia, ib, 5), px),
                                                  colourError(ib, px)};
                    rec.standardIndices[y * 4 + x] = smallest(standard);
                    Colour mid;
                    // The bytes are added as int, so 255 + 255 does not wrap before the shift; an
                    // odd sum rounds down, as 10 and 13 give 11.
                    for (unsigned c = 0; c < 4; ++c)
                        mid[c] = static_cast<unsigned char>((ia[c] + ib[c]) >> 1);
                    Colour clear = mid;
                    clear[3] = 0;
                    // When mid already has alpha 0 it equals clear, and the tie goes to index 1.
                    const uint32_t punch[4] = {colourError(ia, px), colourError(mid, px), colourError(clear, px), colourError(ib, px)};
                    rec.punchThroughIndices[y * 4 + x] = smallest(punch);
                }
            uint32_t sums[2];
            for (unsigned m = 0; m < 2; ++m)
            {
                Colour decoded[16];
                decompressRUVEVBlock(bx, by, decoded, eRUVEVMode(m));
                sums[m] = 0;
                for (unsigned y = 0; y < 4; ++y)
                    for (unsigned x = 0; x < 4; ++x)
                        sums[m] += colourError(decoded[y * 4 + x], pixels[size_t(by * 4 + y) * width + bx * 4 + x]);
            }
            // Punch-through has to be strictly better: with equal multipliers, sums of 500 and 500
            // stay standard. The products are 64 bits wide so that a multiplier cannot make them
            // wrap.
            rec.mode = uint64_t(sums[1]) * rec.modeErrorWeights[1] < uint64_t(sums[0]) * rec.modeErrorWeights[0]
                           ? eModePunchThrough
                           : eModeStandard;
        }
    return true;
}

bool RUVEV4bppCompressor::optimizeColoursAB(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1)
{
    for (unsigned int by = y0; by < y1; ++by)
        for (unsigned int bx = x0; bx < x1; ++bx)
        {
            const size_t block = size_t(by) * blocksX + bx;
            const BlockModulationRecord4bpp& rec = blockRecords[block];
            // The refit follows the indices of the mode chosen last, so calculateModulations must
            // have run for this block.
            const unsigned char* indices = rec.mode == eModeStandard ? rec.standardIndices : rec.punchThroughIndices;
            float h[16];
            for (unsigned i = 0; i < 16; ++i)
                h[i] = FitWeights[indices[i]];
            fitBlock(bx, by, h, 32.0f);
        }
    return true;
}

uint32_t RUVEV4bppCompressor::packModulation(unsigned int block, uint32_t& word) const
{
    const BlockModulationRecord4bpp& rec = blockRecords[block];
    const unsigned char* indices = rec.mode == eModeStandard ? rec.standardIndices : rec.punchThroughIndices;
    word = 0;
    // Pixel i, in raster order, takes bits 2i and 2i + 1: index 3 at pixel (1, 1), which is i = 5,
    // adds 3 << 10.
    for (unsigned i = 0; i < 16; ++i)
        word |= uint32_t(indices[i] & 3) << (2 * i);
    // The stored mode, 0 or 1, doubles as the block's mode flag.
    return rec.mode;
}

} // namespace moxtexture
