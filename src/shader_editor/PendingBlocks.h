#pragma once

#include <map>

/**
 * The blocks (lines) of a document that still wait for colouring, by block
 * number, kept as ranges. An edit that adds or removes lines renumbers the
 * blocks below it; Shift follows that, so a waiting block keeps waiting under
 * its new number.
 */
class CPendingBlocks
{
public:
    /** Adds the blocks first..last (both included). */
    void Add(int first, int last);
    void Remove(int block);
    void Clear() { m_ranges.clear(); }
    bool IsEmpty() const { return m_ranges.empty(); }
    bool Contains(int block) const;
    /** The first waiting block in first..last, or -1. */
    int FirstIn(int first, int last) const;
    /** The number of waiting blocks. */
    long Count() const;

    /**
     * Follows an edit that replaced the blocks first..oldLast by
     * first..oldLast + delta: later blocks move by delta, blocks inside the
     * replaced range collapse onto first (the caller marks the new range).
     */
    void Shift(int first, int oldLast, int delta);
    /** Forgets blocks beyond last (a document now ending there). */
    void Truncate(int last);

private:
    // First block of each range to its last block; ranges neither overlap nor touch.
    std::map<int, int> m_ranges;
};
