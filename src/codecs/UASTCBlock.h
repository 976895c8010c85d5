#pragma once

#include <cstdint>

namespace moxtexture
{

/// The fixed layout of one UASTC mode, as the UASTC format text gives it.
struct SUASTCMode
{
    uint8_t code;      ///< mode bits, read from bit 0 up
    uint8_t codeBits;  ///< 2 to 7
    uint8_t subsets;   ///< 1 to 3 (0 for the solid mode 8)
    uint8_t comps;     ///< channels with endpoints: 3 RGB, 4 RGBA, 2 luminance + alpha
    uint8_t tq;        ///< 0 bits only, 3 trits, 5 quints in the endpoints
    uint8_t ebits;     ///< bits of each endpoint value below its trit or quint
    uint8_t wbits;     ///< bits of each weight
    bool dualPlane;
    bool bc1h1;        ///< the second BC1 hint bit is present
    bool etcbi;        ///< the ETC1 bias field is present
    bool etc2;         ///< the ETC2 alpha table and multiplier are present
    uint8_t patBits;   ///< 0, 4 or 5
    uint8_t patterns;  ///< partition patterns the mode has
    uint16_t astcMode; ///< the 11-bit ASTC block mode of the equivalent block
    uint8_t cem;       ///< the ASTC colour endpoint mode
    /// Endpoint values of the block: subsets x comps x 2.
    unsigned values() const { return unsigned(subsets) * comps * 2; }
};

/// Mode 19 and unmatched mode bits: a block that decodes to the error colour.
constexpr int kUASTCInvalidMode = -1;
constexpr int kUASTCSolidMode = 8;
constexpr unsigned kUASTCModes = 19;

/// The layout of modes 0 to 18.
const SUASTCMode& UASTCMode(unsigned mode);

/// One UASTC block split into its fields. Endpoint values run subset by
/// subset, channel by channel (red, green, blue, alpha, or luminance, alpha),
/// low before high, each as its trit or quint and its low bits.
struct SUASTCBlock
{
    int mode = kUASTCInvalidMode;
    uint8_t solid[4] = {0, 0, 0, 0}; ///< RGBA of mode 8
    uint8_t pattern = 0;
    uint8_t csel = 0;     ///< the channel of the second weight plane (modes 6, 11, 13)
    uint8_t etc2t = 13;   ///< alpha hints; a multiplier of 0 marks an invalid block
    uint8_t etc2m = 1;
    uint8_t tq[18] = {};
    uint8_t bits[18] = {};
    uint8_t weights[2][16] = {};
};

/// Splits a block into its fields. False for a reserved or unmatched mode, a
/// partition pattern the mode lacks or an ETC2 multiplier of 0: blocks that
/// decode to (255, 0, 255, 255).
bool UnpackUASTCBlock(const uint8_t block[16], SUASTCBlock& out);

/// Writes the fields of a valid block (mode 0-18) in the UASTC layout; every
/// hint but the ETC2 alpha pair is written as zero.
void PackUASTCBlock(const SUASTCBlock& block, uint8_t out[16]);

/// The subset of each texel of a multi-subset mode's pattern (0 for one subset).
uint8_t UASTCSubsetOf(unsigned mode, unsigned pattern, unsigned texel);

/// An endpoint value unquantised to 0-255 by the ASTC rules for the range of
/// tq (0, 3, 5) and bits.
uint8_t UnquantiseASTCEndpoint(unsigned tq, unsigned bits, unsigned t, unsigned m);

/// A weight of wbits bits unquantised to 0-64.
uint8_t UnquantiseUASTCWeight(unsigned wbits, unsigned w);

/// Transcodes a UASTC block to its ASTC 4x4 LDR equivalent (lossless); an
/// invalid block becomes a void-extent block of (255, 0, 255, 255).
void UASTCToASTC(const uint8_t uastc[16], uint8_t astc[16]);

/// The ASTC void-extent block of one colour.
void ASTCSolidBlock(const uint8_t rgba[4], uint8_t astc[16]);

} // namespace moxtexture
