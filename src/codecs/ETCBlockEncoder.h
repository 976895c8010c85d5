#pragma once

#include <cstdint>

namespace moxtexture
{
namespace etc
{

/// What the colour-block search may use.
struct ColourBlockOptions
{
    /// 0 tries one base colour per mode and no T or H; 40 a neighbourhood of base
    /// colours and T and H from the block's two main clusters; 100 the widest search.
    int effort = 40;
    /// Adds the ETC2 planar, T and H modes to ETC1's individual and differential ones.
    bool etc2 = false;
    /// ETC2 RGB with 1-bit alpha: texels marked transparent get the transparent index
    /// and bit 33 says whether the block is opaque.
    bool punchThrough = false;
};

/// Encodes 16 texels (row-major, texel x, y at y * 4 + x; 8-bit red, green, blue
/// and alpha levels, alpha unused) into the colour half of an ETC1/ETC2 block, as
/// the 64-bit word etc::ReadBlockWord reads.
/// transparent has bit y * 4 + x set for texels that are transparent; it is used
/// only with punchThrough, and their colour is ignored. The block chosen has the
/// least error weighted by the REC709 luma coefficients over the opaque texels.
uint64_t EncodeColourBlock(const int texels[16][4], uint16_t transparent, const ColourBlockOptions& options);

/// The weighted squared error of a decoded block against the texels, over opaque
/// texels (the weights are the encoder's, scaled to 1024).
uint32_t ColourBlockError(uint64_t block, bool punchThrough, const uint8_t rgb[48], uint16_t transparent);

} // namespace etc
} // namespace moxtexture
