/*
 * Rebuilds a canonical Huffman table from code lengths and decodes symbols with it bit by bit.
 * read() first builds a small table from 3-bit lengths, uses it to decode the run-length coded
 * lengths of the real table, and passes those to build(). decode() relies on the per-length
 * counts, first codes and offsets that build() leaves behind.
 */
#include "codecs/BasisLZHuffman.h"

namespace moxtexture
{

const uint8_t kBasisLZCodeLengthOrder[21] = {17, 18, 19, 20, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15, 16};

namespace
{

constexpr unsigned kMaxCodeLength = 16;
constexpr uint32_t kMaxSymbols = 16383;

} // namespace

// On false the members are only partly updated, so the table must not be used for decoding.
bool BasisLZHuffman::build(const std::vector<uint8_t>& lengths)
{
    m_lengths = lengths;
    for (unsigned l = 0; l <= kMaxCodeLength; ++l)
        m_count[l] = 0;
    for (uint8_t l : lengths)
    {
        if (l > kMaxCodeLength)
            return false;
        ++m_count[l];
    }
    m_count[0] = 0;
    // Canonical codes as Deflate assigns them; refuse an over-full code space.
    uint32_t code = 0, offset = 0;
    // Free codes left at the current length: each step doubles them and takes off those used.
    // Three lengths of 1 give 2 - 3 = -1 and are refused; codes left over at the end are accepted.
    int64_t room = 1;
    for (unsigned l = 1; l <= kMaxCodeLength; ++l)
    {
        code = (code + (l > 1 ? m_count[l - 1] : 0)) << 1;
        if (l == 1)
            code = 0;
        m_first[l] = code;
        m_offset[l] = offset;
        offset += m_count[l];
        room = room * 2 - m_count[l];
        if (room < 0)
            return false;
    }
    m_sorted.assign(offset, 0);
    uint32_t next[17];
    for (unsigned l = 1; l <= kMaxCodeLength; ++l)
        next[l] = m_offset[l];
    // Going through symbols in ascending order keeps those of one length sorted, so a code's
    // distance from m_first is its index in the group.
    for (uint32_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            m_sorted[next[lengths[s]]++] = uint16_t(s);
    return true;
}

uint32_t BasisLZHuffman::decode(BasisLZBitReader& bits) const
{
    uint32_t code = 0;
    for (unsigned l = 1; l <= kMaxCodeLength; ++l)
    {
        code |= bits.bit();
        if (bits.failed())
            return 0;
        // Lengths {2, 1, 2} give m_first[2] = 2 and m_sorted {1, 0, 2}. Bits 1, 1 miss at length
        // 1, then code 3 is 1 past m_first[2] and yields m_sorted[1 + 1] = 2.
        if (code - m_first[l] < m_count[l])
            return m_sorted[m_offset[l] + code - m_first[l]];
        code <<= 1;
    }
    bits.fail();
    return 0;
}

bool BasisLZHuffman::read(BasisLZBitReader& bits)
{
    const uint32_t total = bits.get(14);
    const uint32_t codes = bits.get(5);
    if (bits.failed() || total == 0 || total > kMaxSymbols || codes == 0 || codes > 21)
        return false;
    // Symbols beyond the codes sent keep length 0 and stay unused.
    std::vector<uint8_t> small(21, 0);
    for (uint32_t i = 0; i < codes; ++i)
        small[kBasisLZCodeLengthOrder[i]] = uint8_t(bits.get(3));
    BasisLZHuffman lengthCode;
    if (bits.failed() || !lengthCode.build(small))
        return false;

    std::vector<uint8_t> lengths;
    lengths.reserve(total);
    while (lengths.size() < total)
    {
        const uint32_t sym = lengthCode.decode(bits);
        if (bits.failed())
            return false;
        if (sym <= 16)
        {
            lengths.push_back(uint8_t(sym));
            continue;
        }
        uint32_t run = 0;
        uint8_t value = 0;
        switch (sym)
        {
        case 17: run = bits.get(3) + 3; break;
        case 18: run = bits.get(7) + 11; break;
        case 19:
        case 20:
            // Repeats of the previous length, which must exist and not be zero.
            if (lengths.empty() || lengths.back() == 0)
                return false;
            value = lengths.back();
            run = sym == 19 ? bits.get(2) + 3 : bits.get(7) + 7;
            break;
        default: return false;
        }
        // A run has to end within the announced symbol count; it is not clipped.
        if (bits.failed() || lengths.size() + run > total)
            return false;
        lengths.insert(lengths.end(), run, value);
    }
    return build(lengths);
}

} // namespace moxtexture
