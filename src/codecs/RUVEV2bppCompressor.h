#pragma once

#include "codecs/RUVEVCompressor.h"

namespace moxtexture
{

/// Per 8 x 4 block: the candidate modulations of every mode and the mode chosen.
struct BlockModulationRecord2bpp
{
    /// Mode 0 choice per pixel (raster order): 0 colour A, 3 colour B.
    unsigned char directValues[32] = {};
    /// 2-bit index of each pixel with x + y even (others stay 0).
    unsigned char interpolatedIndices[32] = {};
    /// Multipliers of the measured error of modes 0 to 3.
    unsigned char modeErrorWeights[4] = {4, 1, 4, 4};
    unsigned char mode = 0;
};

/// The iterative compressor at 2 bits per pixel (8 x 4 blocks).
class RUVEV2bppCompressor : public RUVEVCompressor
{
public:
    /// 0: one bit per pixel; 1, 2, 3: interpolated, the missing pixels averaged
    /// from all neighbours, horizontally, or vertically.
    enum eRUVEVMode : unsigned char
    {
        eMode1Bit = 0,
        eModeBoth = 1,
        eModeHorizontal = 2,
        eModeVertical = 3,
    };

    RUVEV2bppCompressor(const Colour* pixels, unsigned int width, unsigned int height);

    bool preprocess(bool wide) override;
    bool calculateModulations(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) override;
    bool optimizeColoursAB(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) override;
    bool interpolateColoursAB() override;

    /// The 32 weights (eighths towards B) block (bx, by) has in mode m, from
    /// its own record alone: a missing pixel whose second neighbour in the
    /// averaging direction lies outside the block counts its in-block neighbour twice.
    void getModulationValues(unsigned int bx, unsigned int by, eRUVEVMode m, unsigned char* weights) const;
    /// Decodes block (bx, by) in mode m from the current upscale.
    void decompressRUVEVBlock(unsigned int bx, unsigned int by, Colour* out, eRUVEVMode m) const;

    const BlockModulationRecord2bpp& record(unsigned int block) const { return blockRecords[block]; }

protected:
    uint32_t packModulation(unsigned int block, uint32_t& modulationWord) const override;

    std::vector<BlockModulationRecord2bpp> blockRecords;
};

} // namespace moxtexture
