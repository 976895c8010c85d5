/*
 * Packs values into a growing byte vector at a running bit position, through which all output
 * passes. Symbols, chunked counts and whole Huffman tables are broken down into calls of bits. The
 * writer keeps no table between calls, so symbol derives the codes again from the lengths it is
 * given.
 */
#include "support/BasisLZWriter.h"

#include <algorithm>

namespace codectest
{

std::vector<std::pair<uint32_t, unsigned>> canonicalCodes(const std::vector<uint8_t>& lengths)
{
    unsigned count[17] = {};
    for (uint8_t l : lengths)
        ++count[l];
    // Unused symbols have length 0 and must not shift the first code. Lengths {2, 1, 2} give
    // next[1] = 0 and next[2] = 2, so the codes are 10, 0 and 11 in binary.
    count[0] = 0;
    uint32_t next[17] = {};
    uint32_t code = 0;
    for (unsigned l = 1; l <= 16; ++l)
    {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    std::vector<std::pair<uint32_t, unsigned>> codes(lengths.size(), {0, 0});
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = {next[lengths[s]]++, lengths[s]};
    return codes;
}

void BasisLZWriter::bits(uint32_t value, unsigned n)
{
    for (unsigned i = 0; i < n; ++i, ++m_pos)
    {
        if (m_pos / 8 >= m_bytes.size())
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes[m_pos / 8] = uint8_t(m_bytes[m_pos / 8] | (1u << (m_pos % 8)));
    }
}

void BasisLZWriter::symbol(const std::vector<uint8_t>& lengths, unsigned s)
{
    // bits writes the lowest bit first, so the code goes out one bit at a time from its top.
    const auto code = canonicalCodes(lengths).at(s);
    for (unsigned i = code.second; i-- > 0;)
        bits((code.first >> i) & 1, 1);
}

void BasisLZWriter::vlc(uint32_t value, unsigned chunk)
{
    const unsigned payload = chunk - 1;
    // The top bit of a chunk says that more follow. With chunk 5, the value 20 is written as 20
    // (payload 4 plus the flag 16), then 1. Zero still takes one chunk.
    do
    {
        const uint32_t part = value & ((1u << payload) - 1);
        value >>= payload;
        bits(part | (value ? 1u << payload : 0u), chunk);
    } while (value);
}

void BasisLZWriter::table(const std::vector<uint8_t>& lengths,
                          const std::vector<std::pair<unsigned, unsigned>>& lengthSymbols)
{
    std::vector<std::pair<unsigned, unsigned>> send = lengthSymbols;
    if (send.empty())
        for (uint8_t l : lengths)
            send.push_back({l, 0});
    // The code length code: every symbol that is sent gets length 5 (room for 21).
    std::vector<uint8_t> small(21, 0);
    for (const auto& s : send)
        small[s.first] = 5;
    static const uint8_t order[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};
    bits(uint32_t(lengths.size()), 14);
    bits(21, 5);
    for (unsigned i = 0; i < 21; ++i)
        bits(small[order[i]], 3);
    for (const auto& s : send)
    {
        symbol(small, s.first);
        static const unsigned extra[21] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 7, 2, 7};
        bits(s.second, extra[s.first]);
    }
}

} // namespace codectest
