#pragma once

#include <vector>

/** The line diff of a save: which lines of a file stay, and where, in the lines that replace them. */
namespace LineDiff
{
/**
 * For each line of a, the line of b it stays as, or -1 for a line the edit took away; a and b hold
 * the lines as numbers from 0, equal exactly for equal text. The lines kept are in the same order
 * on both sides: a longest common subsequence for up to 256 edits or 1,000 lines; past that, as
 * many as a search bounded in proportion to the lines finds, and of a block moved, the larger
 * part that stayed in order keeps its lines (found through the texts each side has as often, up
 * to a few times, so a file with no line of its own too).
 */
std::vector<int> KeptLines(const std::vector<int>& a, const std::vector<int>& b);
} // namespace LineDiff
