#pragma once

#include <cstdint>
#include <vector>

namespace moxtexture
{

/// Writes a BasisLZ section: bits least significant first.
class BasisLZBitWriter
{
public:
    void put(uint32_t value, unsigned n);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_pos = 0;
};

/// A canonical Huffman code built from symbol counts, at most maxLength bits
/// long (counts are halved until the tree fits), written as the BasisLZ
/// format stores tables and symbols.
class BasisLZHuffmanEncoder
{
public:
    explicit BasisLZHuffmanEncoder(const std::vector<uint32_t>& counts, unsigned maxLength = 16);
    /// The table: symbol count, code length code, run-length coded lengths.
    void writeTable(BasisLZBitWriter& out) const;
    /// The code of a symbol the counts included, most significant bit first.
    void write(BasisLZBitWriter& out, uint32_t symbol) const;
    const std::vector<uint8_t>& lengths() const { return m_lengths; }

private:
    std::vector<uint8_t> m_lengths;
    std::vector<uint32_t> m_codes;
};

} // namespace moxtexture
