#pragma once

#include "codecs/MOXTCIIBlockData.h"
#include "codecs/RUVEV2bppCompressor.h"
#include "codecs/RUVEV4bppCompressor.h"

#include <vector>

namespace moxtexture
{

/// The iterative compressor for second-generation blocks: the first-generation
/// model and refinement of Base, plus a hard-transition flag per block fixed by
/// the initial colours, one opacity decision for both colours, and row-major
/// block order.
template <class Base> class MOXTCIICompressor : public Base
{
public:
    MOXTCIICompressor(const RUVEVCompressor::Colour* pixels, unsigned int width, unsigned int height)
        : Base(pixels, width, height), hardTransitionFlags(size_t(this->blocksX) * this->blocksY, 0)
    {
    }

    /// Initial colours and hard-transition flags, upscale, first modulation.
    /// Only the 4 x 4 class reads wide.
    bool preprocess(bool wide) override
    {
        calculateColoursAB(this->blockWidth == 4 && wide);
        this->interpolateColoursAB();
        this->calculateModulations(0, this->blocksX, 0, this->blocksY);
        return true;
    }

    /// Initial colours of every block, then its hard-transition flag.
    void calculateColoursAB(bool wide)
    {
        Base::calculateColoursAB(wide);
        calculateHardTransitionFlags(this->coloursA.data(), this->coloursB.data(), this->blocksX, this->blocksY,
                                     hardTransitionFlags.data());
    }

    /// Writes blocksX x blocksY blocks in row-major order.
    bool getCompressedData(MOXTCIIBlockData* out)
    {
        for (unsigned int block = 0; block < this->blocksX * this->blocksY; ++block)
        {
            MOXTCIIBlockData& d = out[block];
            d.colourData = this->packModulation(block, d.modulationData) | uint32_t(hardTransitionFlags[block]) << 15;
            d.setColours(this->coloursA[block], this->coloursB[block]);
        }
        return true;
    }
    using Base::getCompressedData;

    unsigned char hardTransitionFlag(unsigned int block) const { return hardTransitionFlags[block]; }

protected:
    std::vector<unsigned char> hardTransitionFlags;
};

/// Second generation at 2 bits per pixel (8 x 4 blocks).
class MOXTCII2bppCompressor : public MOXTCIICompressor<RUVEV2bppCompressor>
{
public:
    using eMOXTCIIMode = RUVEV2bppCompressor::eRUVEVMode;
    using MOXTCIICompressor::MOXTCIICompressor;

    bool interpolateColoursAB() override
    {
        RUVEVCompressor::interpolateColoursAB(interpolateColours28x4_uint8, coloursA.data(), interpolatedA.data());
        RUVEVCompressor::interpolateColoursAB(interpolateColours28x4_uint8, coloursB.data(), interpolatedB.data());
        return true;
    }
};

/// Second generation at 4 bits per pixel (4 x 4 blocks).
class MOXTCII4bppCompressor : public MOXTCIICompressor<RUVEV4bppCompressor>
{
public:
    using eMOXTCIIMode = RUVEV4bppCompressor::eRUVEVMode;
    using MOXTCIICompressor::MOXTCIICompressor;

    bool interpolateColoursAB() override
    {
        RUVEVCompressor::interpolateColoursAB(interpolateColours24x4_uint8, coloursA.data(), interpolatedA.data());
        RUVEVCompressor::interpolateColoursAB(interpolateColours24x4_uint8, coloursB.data(), interpolatedB.data());
        return true;
    }
};

} // namespace moxtexture
