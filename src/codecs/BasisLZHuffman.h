#pragma once

#include "codecs/BasisLZBitReader.h"

#include <cstdint>
#include <vector>

namespace moxtexture
{

/// A canonical Huffman table of BasisLZ (the Deflate construction from code
/// lengths of at most 16 bits; codes read most significant bit first).
class BasisLZHuffman
{
public:
    /// Builds the table from one code length per symbol (0: symbol unused).
    /// False for a length above 16 or lengths that over-subscribe the code space.
    bool build(const std::vector<uint8_t>& lengths);
    /// Reads a table as the BasisLZ format stores it: symbol count, the code
    /// length code lengths in their fixed order, then the run-length coded
    /// lengths. False when anything is out of range or the section ends.
    bool read(BasisLZBitReader& bits);
    /// The next symbol; fails the reader on a code the table does not have.
    uint32_t decode(BasisLZBitReader& bits) const;
    /// Symbols the table was built for.
    uint32_t symbols() const { return uint32_t(m_lengths.size()); }
    const std::vector<uint8_t>& lengths() const { return m_lengths; }

private:
    std::vector<uint8_t> m_lengths;
    uint32_t m_count[17] = {};
    uint32_t m_first[17] = {};  // first canonical code of each length
    uint32_t m_offset[17] = {}; // index of its symbol in m_sorted
    std::vector<uint16_t> m_sorted;
};

/// The order in which the lengths of the code length code are sent.
extern const uint8_t kBasisLZCodeLengthOrder[21];

} // namespace moxtexture
