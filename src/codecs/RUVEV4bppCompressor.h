#pragma once

#include "codecs/RUVEVCompressor.h"

namespace moxtexture
{

/// Per 4 x 4 block: the indices of both modes and the mode chosen.
struct BlockModulationRecord4bpp
{
    unsigned char standardIndices[16] = {};
    unsigned char punchThroughIndices[16] = {};
    unsigned char modeErrorWeights[2] = {1, 1};
    uint32_t mode = 0;
};

/// The iterative compressor at 4 bits per pixel (4 x 4 blocks).
class RUVEV4bppCompressor : public RUVEVCompressor
{
public:
    /// 0: weights 0, 3, 5, 8; 1: weights 0, 4, 8 and punch-through.
    enum eRUVEVMode : uint32_t
    {
        eModeStandard = 0,
        eModePunchThrough = 1,
    };

    RUVEV4bppCompressor(const Colour* pixels, unsigned int width, unsigned int height);

    bool preprocess(bool wide) override;
    bool calculateModulations(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) override;
    bool optimizeColoursAB(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) override;
    bool interpolateColoursAB() override;

    /// Decodes block (bx, by) in mode m from the current upscale.
    void decompressRUVEVBlock(unsigned int bx, unsigned int by, Colour* out, eRUVEVMode m) const;

    const BlockModulationRecord4bpp& record(unsigned int block) const { return blockRecords[block]; }

protected:
    uint32_t packModulation(unsigned int block, uint32_t& modulationWord) const override;

    std::vector<BlockModulationRecord4bpp> blockRecords;
};

} // namespace moxtexture
