#pragma once

#include "codecs/BasisLZHuffman.h"

#include <cstdint>
#include <vector>

namespace moxtexture
{

/// One entry of the endpoint codebook: a 5-bit colour and an intensity table.
struct SETC1SEndpoint
{
    uint8_t rgb[3];
    uint8_t inten;
};

/// The decoded BasisLZ codebooks and slice tables of an ETC1S texture, and the
/// decoding of its slices to texels (the KTX 2 specification's BasisLZ/ETC1S
/// bitstream). Every read stays inside its section and every index inside its
/// codebook; any failure makes the call return false.
class ETC1SDecoder
{
public:
    /// Decodes the endpoint and selector codebooks. A selector codebook whose
    /// two leading bits are set (the older global-codebook form) is refused.
    bool decodePalettes(uint32_t endpointCount, const uint8_t* endpoints, uint64_t endpointBytes,
                        uint32_t selectorCount, const uint8_t* selectors, uint64_t selectorBytes);
    /// Decodes the four slice Huffman tables and the selector history size.
    bool decodeTables(const uint8_t* tables, uint64_t bytes);
    /// Decodes one slice of blocksX x blocksY blocks into w x h texels of 8-bit
    /// RGBA (rows of w texels): the colour into red, green and blue with alpha
    /// 255, or, for an alpha slice, each texel's grey level into alpha alone.
    /// P-frames (which need the previous frame) are refused.
    bool decodeSlice(const uint8_t* data, uint64_t bytes, uint32_t w, uint32_t h, bool alphaSlice,
                     uint8_t* rgba) const;

    /// The ETC1 block (two big-endian 32-bit words, as ETC1 stores them) of an
    /// endpoint and a selector: differential mode, no delta, both halves alike.
    static uint64_t ETC1Block(const SETC1SEndpoint& endpoint, const uint8_t selector[4]);

    const std::vector<SETC1SEndpoint>& endpoints() const { return m_endpoints; }
    const std::vector<uint8_t>& selectors() const { return m_selectors; }
    uint32_t historySize() const { return m_historySize; }

private:
    std::vector<SETC1SEndpoint> m_endpoints;
    std::vector<uint8_t> m_selectors; // four row bytes per entry
    BasisLZHuffman m_endpointPred, m_endpointDelta, m_selector, m_historyRle;
    uint32_t m_historySize = 0;
    bool m_tables = false;
};

} // namespace moxtexture
