#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace codectest
{

/// Writes BasisLZ sections for hand-built fixtures: bits least significant
/// first, Huffman codes (canonical, from code lengths, as Deflate assigns
/// them) most significant bit first, tables in the stored form.
class BasisLZWriter
{
public:
    void bits(uint32_t value, unsigned n);
    /// A table as read_huffman_table stores it. lengthSymbols is the sequence of
    /// code-length symbols to send (0-16 literal lengths, 17-20 runs with their
    /// extra value), which must expand to exactly `lengths`; empty: every
    /// length sent as a literal.
    void table(const std::vector<uint8_t>& lengths,
               const std::vector<std::pair<unsigned, unsigned>>& lengthSymbols = {});
    /// The code of symbol in the table of these lengths.
    void symbol(const std::vector<uint8_t>& lengths, unsigned symbol);
    /// The five- or eight-bit chunk counts of slice decoding.
    void vlc(uint32_t value, unsigned chunk);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    unsigned m_pos = 0;
};

/// Canonical code and length of each symbol of a table of code lengths.
std::vector<std::pair<uint32_t, unsigned>> canonicalCodes(const std::vector<uint8_t>& lengths);

} // namespace codectest
