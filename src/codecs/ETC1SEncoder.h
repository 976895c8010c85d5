#pragma once

#include "texture/LumakitEnums.h"

#include <cstdint>
#include <vector>

namespace moxtexture
{

/// One image to encode: w x h texels of 8-bit RGBA, rows packed.
struct SETC1SImage
{
    const uint8_t* rgba;
    uint32_t width, height;
};

/// What the encoder produces: the BasisLZ codebook sections and, per image,
/// the RGB slice and (with alpha) the alpha slice.
struct SETC1SOutput
{
    uint32_t endpointCount = 0, selectorCount = 0;
    std::vector<uint8_t> endpoints, selectors, tables;
    std::vector<std::vector<uint8_t>> rgb, alpha;
};

/// Clusters of the endpoint and of the selector codebook for a compressor
/// quality. Qualities 0 to 3 stand for quality levels 1, 64, 128 and 255 and
/// give 64 + 8000 x ((level - 1) / 254)^2 clusters (64, 556, 2064, 8064);
/// quality 4 gives 16128; any other quality that of 2.
unsigned ETC1SClusters(LumakitCompressorQuality quality);

/// Encodes images as ETC1S with BasisLZ codebooks shared by all of them. Each
/// block gets its own best ETC1S colour, table and selectors, then the
/// endpoints and the selectors are each clustered into at most `clusters`
/// codebook entries (splitting the cluster of largest error along its widest
/// axis), the selectors are chosen again for the clustered endpoints, and the
/// slices refer to the codebooks with endpoint prediction (left, above,
/// above-left or a delta) and direct selector indices under Huffman codes of
/// at most 16 bits. With alpha, every image also gets an alpha slice (its
/// alpha as grey). The block work runs on up to `threads` threads of JobPool.
bool EncodeETC1S(const std::vector<SETC1SImage>& images, bool withAlpha, unsigned clusters, unsigned threads,
                 SETC1SOutput& out, bool perceptual = false);

} // namespace moxtexture
