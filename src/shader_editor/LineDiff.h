#pragma once

#include <vector>

/** The line diff of a save: which lines of a file stay, and where, in the lines that replace them. */
namespace LineDiff
{
/**
 * For each line of a, the line of b it stays as, or -1 for a line the edit took away; a and b hold
 * the lines as numbers from 0, equal exactly for equal text. The lines kept are in the same order
 * on both sides and are as many as can be found in time in proportion to the lines.
 */
std::vector<int> KeptLines(const std::vector<int>& a, const std::vector<int>& b);
} // namespace LineDiff
