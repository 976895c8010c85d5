/*
 * Turns each block's settled mode and colour pair into 8 bytes of output: a modulation word, then
 * a colour word. PackAllBlocks walks the blocks and PackLocalBlock handles one. It gathers the
 * window of pixels around the block, collects the modes and colours of the 3 x 3 neighbourhood,
 * and runs the candidate evaluation once more to get a modulation choice per pixel. The modes and
 * pairs of the neighbours must be settled before packing starts, because they shape the decoded
 * colours here. The blend and fit buffers are overwritten for each block and carry nothing from
 * one to the next.
 */
#include "codecs/AMTCBlockPacking.h"

#include "codecs/AMTCCandidateEvaluation.h"
#include "codecs/AMTCEngineEntry.h"
#include "codecs/AMTCUtilities.h"

#include <cstdlib>
#include <cstring>

// Each entry is a permutation that undoes itself, such as {2, 3, 0, 1}, which swaps 0 with 2 and 1
// with 3. At row 0, column 0, choice 1 is stored as 3.
const uint8_t PalModRemapper4Col[4][4][4] = {
    {{0, 3, 2, 1}, {2, 3, 0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {{2, 3, 0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 3, 0, 1}},
    {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    {{0, 1, 2, 3}, {2, 3, 0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}},
};

// Bits of value above the appended width fall off the top, and bits must lie in 1 .. 31 to keep
// both shifts defined. Appending 1 and then 2 with two bits each gives 0x40000000, then
// 0x90000000, so the word is only aligned once 32 bits have been appended.
uint32_t AppendModulationBits(uint32_t word, uint32_t bits, uint32_t value)
{
    return (word >> bits) | (value << (32 - bits));
}

// Colours are cut to their field width by dropping low bits. Only an alpha of exactly 255 selects
// an opaque layout; 254 goes to the translucent one and is stored as 7. An opaque A of pure red
// gives 0xFC00 in the first generation and 0x7C00 in the second, where bit 15 is cleared.
uint32_t PackColourWord(const uint8_t colourA[4], const uint8_t colourB[4], uint8_t secondGeneration)
{
    const auto opaqueB = [](const uint8_t* c) {
        return 0x80000000u | uint32_t(c[0] >> 3) << 26 | uint32_t(c[1] >> 3) << 21 | uint32_t(c[2] >> 3) << 16;
    };
    const auto translucentB = [](const uint8_t* c) {
        return uint32_t(c[3] >> 5) << 28 | uint32_t(c[0] >> 4) << 24 | uint32_t(c[1] >> 4) << 20 |
               uint32_t(c[2] >> 4) << 16;
    };
    const auto opaqueA = [](const uint8_t* c) {
        return 0x8000u | uint32_t(c[0] >> 3) << 10 | uint32_t(c[1] >> 3) << 5 | uint32_t(c[2] >> 4) << 1;
    };
    const auto translucentA = [](const uint8_t* c) {
        return uint32_t(c[3] >> 5) << 12 | uint32_t(c[0] >> 4) << 8 | uint32_t(c[1] >> 4) << 4 |
               uint32_t(c[2] >> 5) << 1;
    };
    const bool aOpaque = colourA[3] == 255;
    const bool bOpaque = colourB[3] == 255;
    if (aOpaque && bOpaque)
    {
        const uint32_t word = opaqueB(colourB) | opaqueA(colourA);
        // The second generation's bit 15 is the hard-transition flag and bit 0
        // a mode flag: only the mode bits may set them.
        return secondGeneration ? word & ~0x8001u : word;
    }
    // The second generation has one opacity flag for the pair, bit 31, so a single translucent
    // colour moves both into the translucent layout. The first generation decides for A and B
    // separately.
    if (secondGeneration)
        return translucentB(colourB) | translucentA(colourA);
    return (bOpaque ? opaqueB(colourB) : translucentB(colourB)) | (aOpaque ? opaqueA(colourA) : translucentA(colourA));
}

uint32_t ModeColourBits(uint32_t bitsPerPixel, uint32_t mode)
{
    if (bitsPerPixel == 2)
    {
        if (mode >= 9 && mode <= 11)
            return 0x1u;
        if (mode == 12)
            return 0x8000u;
        if (mode >= 13 && mode <= 15)
            return 0x8001u;
        return 0;
    }
    if (bitsPerPixel == 4)
    {
        switch (mode & 3u)
        {
        case 1: return 0x1u;
        case 2: return 0x8000u;
        case 3: return 0x8001u;
        default: return 0;
        }
    }
    fprintf_flush(stderr, "Exiting! 1BPP mode not yet implemented (PackLocalBlock)\n");
    std::abort();
}

uint32_t PackedBlockIndex(const SearchParams* params, uint32_t blockRow, uint32_t blockColumn, uint32_t linearOrder)
{
    return TwiddleUV(params->BlocksHigh, params->BlocksWide, blockRow, blockColumn, linearOrder);
}

namespace
{

void gatherPackingWindow(const AMTCImage* image, const SearchParams* params, uint32_t blockRow,
                         uint32_t blockColumn, uint8_t* window)
{
    const int64_t bw = params->BlockWidth;
    const int64_t bh = params->BlockHeight;
    const uint32_t ww = params->WindowWidth;
    const uint32_t wh = params->WindowHeight;
    // The window starts half a block before the block itself, so with a width of 4 block 0 starts
    // at column -2. The image size is added before the modulo to keep that positive: at width 16,
    // column -2 reads column 14.
    const int64_t firstColumn = int64_t(blockColumn) * bw + bw / 2 - bw;
    const int64_t firstRow = int64_t(blockRow) * bh + bh / 2 - bh;
    // The last window column is firstColumn + 2 * bw. When it and the first column lie within the
    // image, whole rows can be copied without wrapping each pixel.
    const bool inside = firstColumn >= 0 && firstColumn + 2 * bw < int64_t(image->Width);
    for (uint32_t i = 0; i < wh; ++i)
    {
        const uint32_t y = uint32_t((firstRow + i + image->Height) % image->Height);
        const unsigned char* row = image->Rows[y];
        uint8_t* out = window + size_t(i) * ww * 4;
        if (inside)
        {
            std::memcpy(out, row + 4 * size_t(firstColumn), size_t(ww) * 4);
            continue;
        }
        for (uint32_t j = 0; j < ww; ++j)
        {
            const uint32_t x = uint32_t((firstColumn + j + image->Width) % image->Width);
            std::memcpy(out + 4 * size_t(j), row + 4 * size_t(x), 4);
        }
    }
}

void storeWord(uint8_t* out, uint32_t word)
{
    out[0] = uint8_t(word);
    out[1] = uint8_t(word >> 8);
    out[2] = uint8_t(word >> 16);
    out[3] = uint8_t(word >> 24);
}

} // namespace

void PackLocalBlock(const AMTCImage* image, const SearchParams* params, RegionStats* const* regRow,
                    BlendPixel* blend, PackedFittingParams* fit, uint8_t* output, uint32_t linearOrder,
                    uint32_t blockRow, uint32_t blockColumn)
{
    const uint32_t index = PackedBlockIndex(params, blockRow, blockColumn, linearOrder);

    uint8_t window[AMTC_MAX_WINDOW_PIXELS * 4];
    gatherPackingWindow(image, params, blockRow, blockColumn, window);

    const RegionStats* hood[9];
    uint32_t pairs[AMTC_NEIGHBOUR_COLOURS];
    for (uint32_t dr = 0; dr < 3; ++dr)
        for (uint32_t dc = 0; dc < 3; ++dc)
        {
            // Neighbours wrap round the image edges. Adding the block count before subtracting 1
            // keeps the unsigned sum from underflowing in row or column 0.
            const uint32_t r = (blockRow + params->BlocksHigh + dr - 1) % params->BlocksHigh;
            const uint32_t c = (blockColumn + params->BlocksWide + dc - 1) % params->BlocksWide;
            RegionStats* neighbour = &regRow[r][c];
            const uint32_t k = 3 * dr + dc;
            hood[k] = neighbour;
            const ModeReps* chosen = ChosenModeReps(neighbour);
            pairs[2 * k] = chosen ? PackRGBA8(chosen->RepPairs[0].ColourA) : 0;
            pairs[2 * k + 1] = chosen ? PackRGBA8(chosen->RepPairs[0].ColourB) : 0;
        }
    RegionStats* self = &regRow[blockRow][blockColumn];
    const uint32_t mode = self->ChosenMode;

    // The evaluation reads blend, so this must run first. The trial mask of 0 leaves the
    // neighbours' hard bits as they are.
    CreateBlendingAndUpdateWeights(int32_t(mode), hood, 0, params, blend);
    WindowErrors errors{};
    if (params->BitsPerPixel == 2)
        EvalAllCandsAndGetErrors2BPP(blend, window, pairs, fit, &errors);
    else
        EvalAllCandsAndGetErrors4BPP(blend, window, pairs, fit, 0, &errors);

    const uint32_t bw = params->BlockWidth;
    const uint32_t bh = params->BlockHeight;
    const uint32_t ww = params->WindowWidth;
    uint32_t modulation = 0;
    // These bounds pick the block's own pixels out of the window: for a height of 4, window rows 2
    // .. 5. Raster order matters, since each append fixes the position of the value in the word.
    for (uint32_t i = bh / 2; i < 3 * bh / 2; ++i)
        for (uint32_t j = bw / 2; j < 3 * bw / 2; ++j)
        {
            const uint32_t w = i * ww + j;
            uint32_t choice = fit->PixelChoices[w] & 3u;
            if (params->BitsPerPixel != 2)
            {
                if (blend[w].PaletteFlag)
                    choice = PalModRemapper4Col[i - bh / 2][j - bw / 2][choice];
                modulation = AppendModulationBits(modulation, 2, choice);
                continue;
            }
            switch (blend[w].ModulationCode)
            {
            case 0: modulation = AppendModulationBits(modulation, 2, choice); break;
            case 1:
                // Two-level pixels have choice 0 or 3, so choice >> 1 is the single bit to store.
                // Modes 8 and 12 store just that bit; the other modes use a two-bit slot with the
                // low bit left clear, so 3 is stored as 2.
                if (mode == 8 || mode == 12)
                    modulation = AppendModulationBits(modulation, 1, choice >> 1);
                else
                    modulation = AppendModulationBits(modulation, 2, (choice >> 1) << 1);
                break;
            default: break; // interpolated pixels store nothing
            }
        }
    if (params->BitsPerPixel == 2)
    {
        // Bit 0 is the low bit of the first two-bit value and bit 20 that of the eleventh. They
        // are set after the loop because every append shifts the word.
        if (mode == 10 || mode == 14)
            modulation |= 0x1u;
        else if (mode == 11 || mode == 15)
            modulation |= 0x100001u;
    }

    const ModeReps* chosen = ChosenModeReps(self);
    static const uint8_t none[4] = {0, 0, 0, 0};
    uint32_t colour = PackColourWord(chosen ? chosen->RepPairs[0].ColourA : none,
                                     chosen ? chosen->RepPairs[0].ColourB : none, params->SecondGeneration);
    colour |= ModeColourBits(params->BitsPerPixel, mode);

    uint8_t* out = output + 8 * size_t(index);
    storeWord(out, modulation);
    storeWord(out + 4, colour);
}

void PackAllBlocks(const AMTCImage* image, const SearchParams* params, RegionStats* const* regRow,
                   BlendPixel* blend, PackedFittingParams* fit, uint8_t* output, uint32_t linearOrder)
{
    // An image smaller than one block in either direction leaves output untouched. The wrapping in
    // the window gathering adds the image size just once, so it relies on this check.
    if (params->BlockHeight > image->Height)
        return;
    for (uint32_t r = 0; r < params->BlocksHigh; ++r)
    {
        if (params->BlockWidth > image->Width)
            continue;
        for (uint32_t c = 0; c < params->BlocksWide; ++c)
            PackLocalBlock(image, params, regRow, blend, fit, output, linearOrder, r, c);
    }
}
