/*
 * Keeps a set of block numbers as inclusive ranges, ordered by first block, that neither overlap
 * nor touch. Lookups rely on this: only the last range starting at or before a block can hold it.
 * Whatever changes the ranges has to keep them so.
 */
#include "shader_editor/PendingBlocks.h"

#include <algorithm>
#include <iterator>
#include <vector>

void CPendingBlocks::Add(int first, int last)
{
    if (last < first)
        return;
    // Merge with every range that overlaps or touches first..last.
    auto it = m_ranges.upper_bound(first);
    if (it != m_ranges.begin())
    {
        auto before = std::prev(it);
        // Touching counts as well as overlap: adding 6..8 to 3..5 gives 3..8.
        if (before->second >= first - 1)
            it = before;
    }
    while (it != m_ranges.end() && it->first <= last + 1)
    {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = m_ranges.erase(it);
    }
    m_ranges.emplace(first, last);
}

void CPendingBlocks::Remove(int block)
{
    auto it = m_ranges.upper_bound(block);
    if (it == m_ranges.begin())
        return;
    --it;
    // Copied because erasing the range invalidates the iterator. Removing 5 from 3..8 leaves 3..4
    // and 6..8; at either end of a range one part is left out.
    const int first = it->first;
    const int last = it->second;
    if (block > last)
        return;
    m_ranges.erase(it);
    if (first < block)
        m_ranges.emplace(first, block - 1);
    if (block < last)
        m_ranges.emplace(block + 1, last);
}

bool CPendingBlocks::Contains(int block) const
{
    auto it = m_ranges.upper_bound(block);
    if (it == m_ranges.begin())
        return false;
    return std::prev(it)->second >= block;
}

int CPendingBlocks::FirstIn(int first, int last) const
{
    if (last < first)
        return -1;
    auto it = m_ranges.upper_bound(first);
    if (it != m_ranges.begin() && std::prev(it)->second >= first)
        return first;
    if (it != m_ranges.end() && it->first <= last)
        return it->first;
    return -1;
}

long CPendingBlocks::Count() const
{
    long count = 0;
    for (const auto& range : m_ranges)
        count += long(range.second) - range.first + 1;
    return count;
}

void CPendingBlocks::Shift(int first, int oldLast, int delta)
{
    if (delta == 0 || m_ranges.empty())
        return;
    // Blocks after first up to oldLast collapse onto first, later ones move by delta: with first
    // 4, oldLast 6, delta -2, the range 5..9 becomes 4..7.
    const auto moved = [&](int block)
    {
        if (block <= first)
            return block;
        return block > oldLast ? block + delta : first;
    };
    // Rebuilt from a copy through Add, since moved ranges may now meet and need merging.
    std::vector<std::pair<int, int>> ranges(m_ranges.begin(), m_ranges.end());
    m_ranges.clear();
    for (const auto& range : ranges)
        Add(moved(range.first), moved(range.second));
}

void CPendingBlocks::Truncate(int last)
{
    // Works from the end, so the first range ending by last stops the loop.
    while (!m_ranges.empty())
    {
        auto it = std::prev(m_ranges.end());
        if (it->second <= last)
            return;
        if (it->first > last)
        {
            m_ranges.erase(it);
            continue;
        }
        it->second = last;
        return;
    }
}
