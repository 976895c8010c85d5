/*
 * Builds length-limited canonical Huffman codes from symbol counts and writes them, with the
 * tables that describe them, into a growing bit buffer. The constructor settles the code lengths
 * first and derives the codes from them. writeTable() turns the lengths into run-length symbols
 * and sends those through a second encoder of the same class, while write() sends single symbols.
 */
#include "codecs/BasisLZEncoder.h"

#include "codecs/BasisLZHuffman.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>

namespace moxtexture
{

namespace
{

// Code lengths of a Huffman tree over the counts (0 for unused symbols).
std::vector<uint8_t> treeLengths(const std::vector<uint32_t>& counts)
{
    std::vector<uint8_t> lengths(counts.size(), 0);
    struct Node
    {
        uint64_t weight;
        int left, right; // children, or -1 and the symbol in right
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    // Smallest weight comes out first; equal weights are ordered by node index, so the same counts
    // give the same lengths on each run.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    for (size_t s = 0; s < counts.size(); ++s)
        if (counts[s])
        {
            nodes.push_back({counts[s], -1, int(s)});
            queue.push({counts[s], int(nodes.size() - 1)});
        }
    if (nodes.empty())
        return lengths;
    // A lone symbol would sit at the root with depth 0, which means unused, so it is given a
    // one-bit code.
    if (nodes.size() == 1)
    {
        lengths[size_t(nodes[0].right)] = 1;
        return lengths;
    }
    while (queue.size() > 1)
    {
        const Item a = queue.top();
        queue.pop();
        const Item b = queue.top();
        queue.pop();
        nodes.push_back({a.first + b.first, a.second, b.second});
        queue.push({a.first + b.first, int(nodes.size() - 1)});
    }
    // Depths from the root down.
    std::vector<std::pair<int, unsigned>> stack = {{queue.top().second, 0}};
    while (!stack.empty())
    {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        if (nodes[size_t(n)].left < 0)
            lengths[size_t(nodes[size_t(n)].right)] = uint8_t(std::min(depth, 255u));
        else
        {
            stack.push_back({nodes[size_t(n)].left, depth + 1});
            stack.push_back({nodes[size_t(n)].right, depth + 1});
        }
    }
    return lengths;
}

} // namespace

void BasisLZBitWriter::put(uint32_t value, unsigned n)
{
    for (unsigned i = 0; i < n; ++i, ++m_pos)
    {
        // m_pos counts bits, so a new zero byte is needed just when it reaches a multiple of 8;
        // zero bits then need no store.
        if ((m_pos >> 3) >= m_bytes.size())
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes[m_pos >> 3] = uint8_t(m_bytes[m_pos >> 3] | (1u << (m_pos & 7)));
    }
}

BasisLZHuffmanEncoder::BasisLZHuffmanEncoder(const std::vector<uint32_t>& counts, unsigned maxLength)
{
    std::vector<uint32_t> c = counts;
    // Rounding up keeps a count of 1 at 1, so no used symbol drops out. Repeated halving levels
    // the counts and the tree becomes balanced, which ends the loop as long as the used symbols
    // number at most 2^maxLength. counts must not be empty, because the result of max_element is
    // dereferenced.
    for (;;)
    {
        m_lengths = treeLengths(c);
        if (*std::max_element(m_lengths.begin(), m_lengths.end()) <= maxLength)
            break;
        // Too deep: flatten the counts, keeping every used symbol.
        for (uint32_t& v : c)
            if (v)
                v = (v + 1) / 2;
    }
    // Canonical codes, as the decoder assigns them.
    unsigned count[17] = {};
    for (uint8_t l : m_lengths)
        ++count[l];
    // Unused symbols were counted under length 0 and must not shift the first code of length 1.
    count[0] = 0;
    uint32_t next[17] = {}, code = 0;
    for (unsigned l = 1; l <= 16; ++l)
    {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    m_codes.assign(m_lengths.size(), 0);
    for (size_t s = 0; s < m_lengths.size(); ++s)
        if (m_lengths[s])
            m_codes[s] = next[m_lengths[s]]++;
}

void BasisLZHuffmanEncoder::write(BasisLZBitWriter& out, uint32_t symbol) const
{
    // put() sends the low bit first, so the code goes out one bit at a time from its top. A symbol
    // whose count was zero has length 0 and would write nothing.
    for (unsigned i = m_lengths[symbol]; i-- > 0;)
        out.put((m_codes[symbol] >> i) & 1, 1);
}

void BasisLZHuffmanEncoder::writeTable(BasisLZBitWriter& out) const
{
    // Lengths as code-length symbols: literals, zero runs (17, 18) and repeats (19, 20).
    std::vector<std::pair<uint32_t, uint32_t>> sent; // symbol, extra bits value
    const std::vector<uint8_t>& l = m_lengths;
    for (size_t i = 0; i < l.size();)
    {
        size_t run = 1;
        while (i + run < l.size() && l[i + run] == l[i])
            ++run;
        if (l[i] == 0 && run >= 11)
        {
            // The 7 extra bits hold 0 to 127, hence runs of 11 to 138. For 150 zeros this sends
            // 127 for the first 138, and the next pass sends 1 for the other 12.
            run = std::min<size_t>(run, 138);
            sent.push_back({18, uint32_t(run - 11)});
        }
        else if (l[i] == 0 && run >= 3)
        {
            run = std::min<size_t>(run, 10);
            sent.push_back({17, uint32_t(run - 3)});
        }
        else if (l[i] != 0 && run >= 4)
        {
            // Repeat symbols copy the length before them, so the length itself goes first. Nine
            // equal lengths become the literal and symbol 20 with extra value 1, for 8 repeats.
            sent.push_back({l[i], 0});
            const size_t repeats = run - 1;
            if (repeats >= 7)
            {
                run = 1 + std::min<size_t>(repeats, 134);
                sent.push_back({20, uint32_t(run - 1 - 7)});
            }
            else
            {
                run = 1 + std::min<size_t>(repeats, 6);
                sent.push_back({19, uint32_t(run - 1 - 3)});
            }
        }
        else
        {
            run = 1;
            sent.push_back({l[i], 0});
        }
        i += run;
    }
    std::vector<uint32_t> codeCounts(21, 0);
    for (const auto& s : sent)
        ++codeCounts[s.first];
    // The limit is 7 because these lengths are sent in 3 bits each.
    const BasisLZHuffmanEncoder code(codeCounts, 7);
    out.put(uint32_t(l.size()), 14);
    out.put(21, 5);
    for (unsigned i = 0; i < 21; ++i)
        out.put(code.lengths()[kBasisLZCodeLengthOrder[i]], 3);
    static const unsigned extra[21] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 7, 2, 7};
    for (const auto& s : sent)
    {
        code.write(out, s.first);
        out.put(s.second, extra[s.first]);
    }
}

} // namespace moxtexture
