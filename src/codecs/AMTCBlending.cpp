/*
 * Works out the four colours that a window pixel can take. CreateBlendingAndUpdateWeights fills
 * one BlendPixel per window position from block modes alone, and BuildQuadrantGroups sorts the
 * colour pairs of the nine blocks into four overlapping two-by-two groups.
 * SynthesisePixelColourChoices joins the two through the pixel's Quadrant, so both must be filled
 * before it runs. The window reaches from the centre of the top-left block to the centre of the
 * bottom-right one. ComputeInterpolatedModVal stands apart: it averages neighbouring modulation
 * values in a grid 17 wide.
 */
#include "codecs/AMTCBlending.h"

#include "codecs/AMTCUtilities.h"

#include <cstdlib>
#include <cstring>

// Eighths of colour B in each of the four choices, A taking the rest: 3 stands for (5A + 3B) / 8.
const uint8_t StdWeightMapU8[4] = {0, 3, 5, 8};

namespace
{

// Weights out of 8 for the right or lower block. The Lin tables restart at 0 where the next
// quadrant begins; only their final entry reaches 8, as no quadrant follows the last row or
// column.
const uint8_t LinWeights8xU8[17] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t LinWeights4xU8[9] = {0, 2, 4, 6, 0, 2, 4, 6, 8};
// The Hem tables jump from 0 to 8 halfway between two block centres, so a pixel takes one block's
// colour unmixed.
const uint8_t HemWeights8xU8[17] = {0, 0, 0, 0, 8, 8, 8, 8, 0, 0, 0, 0, 8, 8, 8, 8, 8};
const uint8_t HemWeights4xU8[9] = {0, 0, 8, 8, 0, 0, 8, 8, 8};
// Palette code k names colour (k even ? A : B) of block k / 2 of the group.
const uint8_t ReReorder[8] = {0, 4, 1, 5, 2, 6, 3, 7};

// N_ fills the places where row and column are both multiples of 4; PaletteFlag is never set
// there.
#define N_ {255, 255, 255, 255}
#define T0 {0, 1, 2, 3}
#define B4 {4, 5, 6, 7}
#define L0 {0, 1, 4, 5}
#define R2 {2, 3, 6, 7}
// Palette codes of the four choices at each 4 bpp window position.
const uint8_t PaletteModeSelection[9][9][4] = {
    {N_, T0, T0, T0, N_, T0, T0, T0, N_},
    {L0, {0, 1, 2, 5}, T0, {2, 3, 6, 1}, L0, {0, 1, 2, 5}, T0, {2, 3, 6, 1}, R2},
    {L0, L0, {0, 3, 4, 7}, R2, L0, L0, {0, 3, 4, 7}, R2, R2},
    {L0, {4, 5, 0, 7}, B4, {6, 7, 4, 3}, L0, {4, 5, 0, 7}, B4, {6, 7, 4, 3}, R2},
    {N_, T0, T0, T0, N_, T0, T0, T0, N_},
    {L0, {0, 1, 2, 5}, T0, {2, 3, 6, 1}, L0, {0, 1, 2, 5}, T0, {2, 3, 6, 1}, R2},
    {L0, L0, {0, 3, 4, 7}, R2, L0, L0, {0, 3, 4, 7}, R2, R2},
    {L0, {4, 5, 0, 7}, B4, {6, 7, 4, 3}, L0, {4, 5, 0, 7}, B4, {6, 7, 4, 3}, R2},
    {N_, B4, B4, B4, N_, B4, B4, B4, N_},
};
#undef N_
#undef T0
#undef B4
#undef L0
#undef R2

// X_ equals no choice from 0 to 3, so that colour of the central block gets no weight. At row 1,
// column 3 the choices are codes 2, 3, 6 and 1; code 6 is colour A of the quadrant's fourth block,
// the central one, hence {2, X_}.
#define X_ 255
#define XX {X_, X_}
#define AB {0, 1}
#define CD {2, 3}
// The choices that are the central block's A and B at each 4 bpp window position.
const uint8_t PaletteModeCentralOptions[9][9][2] = {
    {XX, XX, XX, XX, XX, XX, XX, XX, XX},
    {XX, XX, XX, {2, X_}, CD, {X_, 3}, XX, XX, XX},
    {XX, XX, {X_, 3}, CD, CD, CD, {2, X_}, XX, XX},
    {XX, {X_, 3}, CD, AB, CD, AB, AB, {2, X_}, XX},
    {XX, CD, CD, CD, XX, AB, AB, AB, XX},
    {XX, {2, X_}, CD, AB, AB, AB, AB, {X_, 3}, XX},
    {XX, XX, {X_, 1}, AB, AB, AB, {0, X_}, XX, XX},
    {XX, XX, XX, {X_, 3}, AB, {2, X_}, XX, XX, XX},
    {XX, XX, XX, XX, XX, XX, XX, XX, XX},
};
#undef XX
#undef AB
#undef CD
#undef X_

bool IsOneBitPosition(uint32_t i, uint32_t j)
{
    return (i == 2 || i == 6) && (j == 4 || j == 12);
}

// One-bit texels of the two-bit 2 bpp modes: row 0, column 0 of each block and
// the texel that carries the one-direction flag.
uint8_t StoredCode(uint32_t i, uint32_t j)
{
    if (IsOneBitPosition(i, j))
        return 1;
    if ((i == 0 || i == 4 || i == 8) && (j == 0 || j == 8 || j == 16))
        return 1;
    return 0;
}

// Codes 8 and 12 give 1 everywhere. Otherwise odd positions get 2, 3 or 4, which
// ComputeInterpolatedModVal takes as the mean of all four, the horizontal or the vertical
// neighbours; these neighbours lie at even positions.
uint8_t TwoBppModulationCode(uint32_t code, uint32_t i, uint32_t j)
{
    const bool odd = ((i + j) & 1) != 0;
    if (code == 8 || code == 12)
        return 1;
    if (code == 9 || code == 13)
        return odd ? 2 : (IsOneBitPosition(i, j) ? 1 : 0);
    if (code == 10 || code == 14)
        return odd ? 3 : StoredCode(i, j);
    return odd ? 4 : StoredCode(i, j);
}

// Blends the four group colours at five-bit colour and four-bit alpha
// precision, replicating the top bits into the fraction as the decoder does.
void BlendGroup(const uint8_t (*colours)[4], const uint8_t weights[4], uint32_t out[4])
{
    for (int ch = 0; ch < 4; ++ch)
    {
        const uint32_t mask = ch == 3 ? 0xF0u : 0xF8u;
        uint32_t s = 0;
        for (int b = 0; b < 4; ++b)
            s += (colours[b][ch] & mask) * uint32_t(weights[b]);
        // The weights sum to 64, hence the shift by 6. Four red values of 255 give 248 * 64 >> 6 =
        // 248, then 248 + 7 = 255.
        const uint32_t v = s >> 6;
        out[ch] = v + (v >> (ch == 3 ? 4 : 5));
    }
}

} // namespace

uint32_t PackRGBA8(const uint8_t colour[4])
{
    return uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 | uint32_t(colour[3]) << 24;
}

void UnpackRGBA8(uint32_t packed, uint8_t colour[4])
{
    for (int ch = 0; ch < 4; ++ch)
        colour[ch] = uint8_t(packed >> (8 * ch));
}

void CreateBlendingAndUpdateWeights(int32_t centreMode, const RegionStats* const neighbours[9], uint32_t trialMask,
                                    const SearchParams* params, BlendPixel* blend)
{
    const bool twoBpp = params->BitsPerPixel == 2;
    const uint32_t W = params->BlockWidth;
    const uint32_t H = params->BlockHeight;
    const uint32_t ww = params->WindowWidth;
    const uint32_t wh = params->WindowHeight;
    const uint32_t hard = twoBpp ? 4u : 2u;
    const uint32_t own = twoBpp ? 3u : 5u;
    uint32_t offset = 0;
    if (twoBpp)
        offset = params->EngineOption == 4 ? 8u : 0u;
    else
        offset = params->EngineOption < 3 ? 4u : 0u;

    // A local copy, so the trial flips below leave each neighbour's ChosenMode as it is.
    uint32_t m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = (r == 1 && c == 1) ? uint32_t(centreMode) : neighbours[3 * r + c]->ChosenMode;
    // The three mask bits flip the upper-left blocks of quadrants 0, 1 and 2; quadrant 3 has the
    // central block there, whose mode is centreMode.
    if (trialMask & 1u)
        m[0][0] ^= hard;
    if (trialMask & 2u)
        m[0][1] ^= hard;
    if (trialMask & 4u)
        m[1][0] ^= hard;

    // Cells are half a block wide and high: an even index is the half after a block's centre, an
    // odd one the half before the next centre. The own bits come from the block the cell lies in,
    // the hard bit from the quadrant's upper-left block. In 4 bpp, mode 2 to the left of mode 1
    // gives (2 & 2) | (1 & 5) = 3, plus offset.
    uint32_t cells[5][5];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            cells[2 * r][2 * c] = (m[r][c] & 7u) + offset;
            if (c < 2)
                cells[2 * r][2 * c + 1] = ((m[r][c] & hard) | (m[r][c + 1] & own)) + offset;
            if (r < 2)
                cells[2 * r + 1][2 * c] = ((m[r][c] & hard) | (m[r + 1][c] & own)) + offset;
            if (r < 2 && c < 2)
                cells[2 * r + 1][2 * c + 1] = ((m[r][c] & hard) | (m[r + 1][c + 1] & own)) + offset;
        }

    const uint8_t* xStep = twoBpp ? HemWeights8xU8 : HemWeights4xU8;
    const uint8_t* xLin = twoBpp ? LinWeights8xU8 : LinWeights4xU8;
    for (uint32_t i = 0; i < wh; ++i)
        for (uint32_t j = 0; j < ww; ++j)
        {
            BlendPixel& b = blend[i * ww + j];
            // Fields that the branches below skip rely on this zero, such as the central weights
            // of palette choices from other blocks.
            std::memset(&b, 0, sizeof(b));
            const uint32_t C = cells[i / 2][j / (W / 2)];
            b.Quadrant = uint8_t((j >= W ? 1 : 0) + (i >= H ? 2 : 0));
            if (twoBpp)
                b.ModulationCode = TwoBppModulationCode(C, i, j);
            else
                b.PaletteFlag = ((C == 7 && i % 4 != 0 && j % 4 != 0) || (C == 3 && !(i % 4 == 0 && j % 4 == 0)))
                                    ? 1
                                    : 0;
            if (i == 0 || i == wh - 1 || j == 0 || j == ww - 1)
                b.Category = 0;
            else if (WindowPixelIsOwn(params, i, j))
                b.Category = 1;
            else
                b.Category = 2;

            if (b.PaletteFlag)
            {
                // For a palette pixel GroupWeights holds palette codes, not weights; readers must
                // test PaletteFlag first.
                std::memcpy(b.GroupWeights, PaletteModeSelection[i][j], 4);
                const uint8_t* central = PaletteModeCentralOptions[i][j];
                for (uint8_t k = 0; k < 4; ++k)
                {
                    if (k == central[0])
                    {
                        b.CentralWeights[k] = 64;
                        b.ModulationWeights[k] = 0;
                    }
                    else if (k == central[1])
                    {
                        b.CentralWeights[k] = 64;
                        b.ModulationWeights[k] = 8;
                    }
                    b.PixelWeights[k] = 128;
                }
            }
            else
            {
                // The offset does not disturb these tests: 8 lies above the bit 4 tested in 2 bpp,
                // and 4 lies above the low two bits tested in 4 bpp.
                const bool step = twoBpp ? (C & 4u) != 0 : (C & 3u) == 2;
                const uint32_t x = step ? xStep[j] : xLin[j];
                const uint32_t y = step ? HemWeights4xU8[i] : LinWeights4xU8[i];
                // With linear weights in 4 bpp, row 1, column 3 has y = 2 and x = 6, giving 12,
                // 36, 4 and 12, which sum to 64.
                b.GroupWeights[0] = uint8_t((8 - y) * (8 - x));
                b.GroupWeights[1] = uint8_t((8 - y) * x);
                b.GroupWeights[2] = uint8_t(y * (8 - x));
                b.GroupWeights[3] = uint8_t(y * x);
                // The central block's share of the blend. It sits at a different corner of each
                // quadrant, so the factors are mirrored past H and W; the example above gives 2 *
                // 6 = 12.
                const uint8_t cw = uint8_t((i < H ? y : 8 - y) * (j < W ? x : 8 - x));
                static const uint8_t mix[4] = {5, 3, 3, 5};
                for (int k = 0; k < 4; ++k)
                {
                    b.CentralWeights[k] = cw;
                    b.ModulationWeights[k] = StdWeightMapU8[k];
                    b.PixelWeights[k] = 128;
                    b.MixWeights[k] = mix[k];
                }
                b.Choice2Mask = 0xFFFFFFFFu;
                if (!twoBpp && (C & 3u) == 1)
                {
                    // Choice 2 is the punch-through texel: the mid colour without
                    // alpha in the first generation, transparent black in the second.
                    const uint8_t n = params->SecondGeneration ? 0 : 4;
                    // Choice 1 becomes the even mix, 200 and 100 giving 150. These copies must
                    // follow the loop above, which sets the standard weights.
                    const uint8_t mixPunch[4] = {4, 4, n, n};
                    const uint8_t modPunch[4] = {0, 4, n, 8};
                    std::memcpy(b.MixWeights, mixPunch, 4);
                    std::memcpy(b.ModulationWeights, modPunch, 4);
                    b.Choice2Mask = params->SecondGeneration ? 0u : 0x00FFFFFFu;
                    b.PixelWeights[2] = 1;
                    b.PunchThrough = 1;
                    b.TransparentToPunch = params->Option4bpp;
                }
            }
            // Type 2 needs only one of row and column off the multiples of 4, the palette needs
            // both: with C = 7, row 4, column 5 is type 2 yet blended.
            if (!twoBpp && C > 3)
                b.InterpolationType = (C == 7 && (i % 4 != 0 || j % 4 != 0)) ? 2 : 1;
        }
}

// Entries 0 to 3 of a group are the A colours and 4 to 7 the B colours, in the order of
// GroupWeights: upper left, upper right, lower left, lower right. Block 4, the central one, is in
// every group.
void BuildQuadrantGroups(const uint32_t neighbourPairs[AMTC_NEIGHBOUR_COLOURS], QuadrantGroups* groups)
{
    static const uint8_t blocks[4][4] = {{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 6, 7}, {4, 5, 7, 8}};
    for (int q = 0; q < 4; ++q)
        for (int b = 0; b < 4; ++b)
        {
            UnpackRGBA8(neighbourPairs[2 * blocks[q][b]], groups->Colours[q][b]);
            UnpackRGBA8(neighbourPairs[2 * blocks[q][b] + 1], groups->Colours[q][4 + b]);
        }
}

void SynthesisePixelColourChoices(const BlendPixel* pixel, const QuadrantGroups* groups, uint8_t colours[4][4],
                                  ChoiceWeights* weights)
{
    const uint8_t (*g)[4] = groups->Colours[pixel->Quadrant];
    if (pixel->PaletteFlag)
    {
        // Palette colours are copied with all eight bits, without the rounding of BlendGroup.
        for (int k = 0; k < 4; ++k)
            std::memcpy(colours[k], g[ReReorder[pixel->GroupWeights[k] & 7u]], 4);
    }
    else
    {
        uint32_t a[4], b[4];
        BlendGroup(g, pixel->GroupWeights, a);
        BlendGroup(g + 4, pixel->GroupWeights, b);
        uint8_t mid[4];
        for (int ch = 0; ch < 4; ++ch)
        {
            colours[0][ch] = uint8_t(a[ch]);
            colours[3][ch] = uint8_t(b[ch]);
            colours[1][ch] = uint8_t((a[ch] * pixel->MixWeights[0] + b[ch] * pixel->MixWeights[1]) >> 3);
            mid[ch] = uint8_t((a[ch] * pixel->MixWeights[2] + b[ch] * pixel->MixWeights[3]) >> 3);
        }
        // Alpha is the top byte of the packed colour, so the mask 0x00FFFFFF clears it alone and 0
        // clears all channels.
        UnpackRGBA8(PackRGBA8(mid) & pixel->Choice2Mask, colours[2]);
    }
    std::memcpy(weights->Central, pixel->CentralWeights, 4);
    std::memcpy(weights->Modulation, pixel->ModulationWeights, 4);
    std::memcpy(weights->Pixel, pixel->PixelWeights, 4);
}

namespace
{

// A value above 8 prints code, which tells the failing read, and ends the process.
int32_t Checked(const int32_t* values, uint32_t p, int code)
{
    if (values[p] > 8)
    {
        printf_flush("bad:%d\n", code);
        std::exit(1);
    }
    return values[p];
}

} // namespace

// At an edge the one neighbour present counts twice, which keeps the divisor the same. The
// neighbours must already hold their values.
int32_t ComputeInterpolatedModVal(uint32_t code, uint32_t row, uint32_t column, const int32_t* values)
{
    const uint32_t p = row * 17 + column;
    int32_t d = 0;
    if (code == 3 || code == 2)
    {
        if (column == 0)
            d = 2 * Checked(values, p + 1, 8014);
        else if (column == 16)
            d = 2 * Checked(values, p - 1, 7997);
        else
            d = Checked(values, p - 1, 7997) + Checked(values, p + 1, 8023);
    }
    if (code == 4 || code == 2)
    {
        if (row == 0)
            d += 2 * Checked(values, p + 17, 8065);
        else if (row == 8)
            d += 2 * Checked(values, p - 17, 8054);
        else
            d += Checked(values, p - 17, 8054) + Checked(values, p + 17, 8074);
    }
    // Rounds to nearest, halves upwards: neighbours 3 and 8 give (11 + 1) >> 1 = 6, and 0, 3, 5
    // and 8 give (16 + 2) >> 2 = 4.
    return code == 2 ? (d + 2) >> 2 : (d + 1) >> 1;
}
