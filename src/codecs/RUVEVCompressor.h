#pragma once

#include "texture/Pixel.h"

#include <cstdint>
#include <vector>

namespace moxtexture
{

/// One 64-bit RUVEV block as the compressors build it: the modulation word,
/// then the colour word (stored little-endian, in that order).
struct RUVEVBlockData
{
    uint32_t modulationData = 0;
    uint32_t colourData = 0;

    /// Packs colour A into bits 1-15 of the colour word: the opaque layout with
    /// bit 15 set when its alpha is 255, else the translucent layout; every field
    /// keeps the top bits of its channel. Bit 0 and colour B stay as they are.
    void setColourA(const Pixel<unsigned char, 4>& colour);
    /// Packs colour B into bits 16-31 likewise, bit 31 the opaque flag.
    void setColourB(const Pixel<unsigned char, 4>& colour);
};

/// Writes blocks as little-endian word pairs, 8 bytes each.
void storeRUVEVBlocks(const RUVEVBlockData* blocks, uint64_t count, void* destination);

/// Bilinear 8 x 4 area between four block colours (top-left, top-right,
/// bottom-left, bottom-right), row-major, each channel truncated (sum >> 5).
void interpolateColours8x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                 Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                 Pixel<unsigned char, 4>* out);
/// The same for a 4 x 4 area (sum >> 4).
void interpolateColours4x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                 Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                 Pixel<unsigned char, 4>* out);
/// The second generation's upscales: the same areas and arithmetic as
/// interpolateColours8x4_uint8 and interpolateColours4x4_uint8.
void interpolateColours28x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                  Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                  Pixel<unsigned char, 4>* out);
void interpolateColours24x4_uint8(Pixel<unsigned char, 4> tl, Pixel<unsigned char, 4> tr,
                                  Pixel<unsigned char, 4> bl, Pixel<unsigned char, 4> br,
                                  Pixel<unsigned char, 4>* out);

/// The iterative RUVEV block compressor: two full-precision colours per block,
/// their bilinear upscale to every pixel, a modulation chosen by measured error,
/// and least-squares refinement of the colours, pass by pass over tiles of
/// blocks on the texture library's JobPool. Every block of a pass reads only
/// what the previous pass left, so the result does not depend on the tiling.
/// Use: construct, set iterations, preprocess, compress, getCompressedData.
/// Both block counts must be at least 1.
class RUVEVCompressor
{
public:
    using Colour = Pixel<unsigned char, 4>;
    using UpscaleFunction = void (*)(Colour, Colour, Colour, Colour, Colour*);

    RUVEVCompressor(const Colour* pixels, unsigned int width, unsigned int height, unsigned char blockWidth,
                    unsigned char blockHeight);
    virtual ~RUVEVCompressor() = default;
    RUVEVCompressor(const RUVEVCompressor&) = delete;
    RUVEVCompressor& operator=(const RUVEVCompressor&) = delete;

    /// Initial colours of every block, their upscale and the first modulation.
    virtual bool preprocess(bool wide) = 0;
    /// Writes blocksX x blocksY blocks, in Morton order when twiddle is set
    /// (both block counts must then be powers of two), else row-major.
    virtual bool getCompressedData(RUVEVBlockData* out, bool twiddle);
    /// Modulation values and mode of the blocks x0 <= bx < x1, y0 <= by < y1.
    virtual bool calculateModulations(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) = 0;
    /// Least-squares refinement of the colours of the blocks in the range.
    virtual bool optimizeColoursAB(unsigned int x0, unsigned int x1, unsigned int y0, unsigned int y1) = 0;
    /// Recomputes the per-pixel upscale of both colour grids.
    virtual bool interpolateColoursAB() = 0;

    /// Runs the refinement iterations; maxThreads 0 uses the whole pool.
    bool compress(unsigned int maxThreads);

    /// Initial colours A and B of every block (max-distance pair).
    void calculateColoursAB(bool wide);
    /// The max-distance pair of block (bx, by): its own pixels, or with wide a
    /// window of twice the block size centred on it, wrapping at the edges.
    void calculateColoursABForBlock(unsigned int bx, unsigned int by, Colour& a, Colour& b, bool wide) const;
    /// The pair of candidates furthest apart in RGBA, the darker one as A.
    void selectColoursAB_MaxDistance(const Colour* candidates, unsigned int count, Colour& a, Colour& b) const;
    /// Upscales blockColours to every pixel of out (bilinear, the surface wraps).
    void interpolateColoursAB(UpscaleFunction fn, const Colour* blockColours, Colour* out) const;

    /// Morton number of block (bx, by) in a grid of blocksX x blocksY.
    static unsigned int getTwiddleOffset(unsigned int blocksX, unsigned int blocksY, unsigned int bx,
                                         unsigned int by);
    /// (n + i) mod n.
    static unsigned int wrapIndex(unsigned int n, int i);
    /// Sum of squared channel differences of one block of the image (row
    /// stride width) against blockPixels (row stride blockWidth).
    void calculateImageBlockErrorMeanSquared(const Colour* imagePosition, const Colour* blockPixels,
                                             unsigned int& sum) const;

    unsigned int getBlocksX() const { return blocksX; }
    unsigned int getBlocksY() const { return blocksY; }
    const Colour& colourA(unsigned int block) const { return coloursA[block]; }
    const Colour& colourB(unsigned int block) const { return coloursB[block]; }

    unsigned int iterations = 0;
    unsigned int modulationPeriod = 1;

protected:
    /// The block's modulation word; returns its mode flag (colour word bit 0).
    virtual uint32_t packModulation(unsigned int block, uint32_t& modulationWord) const = 0;

    /// Squared RGBA distance.
    static uint32_t distance(const Colour& a, const Colour& b);
    /// Luminance (30 R + 59 G + 11 B) / 100 and packed value order: true when
    /// a sorts before b as colour A.
    static bool darkerFirst(const Colour& a, const Colour& b);
    /// Moves block (bx, by)'s colours A and B by the least-squares fit of its pixels, h
    /// holding each pixel's weight towards B (0 to 1) in row order.
    void fitBlock(unsigned int bx, unsigned int by, const float* h, float skipThreshold);

    unsigned int width, height;
    unsigned int blocksX, blocksY;
    unsigned char blockWidth, blockHeight;
    std::vector<Colour> pixels;
    std::vector<Colour> coloursA, coloursB;
    std::vector<Colour> interpolatedA, interpolatedB;
};

} // namespace moxtexture
