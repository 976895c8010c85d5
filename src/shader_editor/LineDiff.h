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
 * to a few times, so a file with no line of its own too). The whole search takes about a step a
 * line at most: once they are spent, the lines left are mapped in one pass, each stretch between
 * the lines of their own keeping its equal first and last lines and the equal lines a few lines
 * ahead find.
 */
std::vector<int> KeptLines(const std::vector<int>& a, const std::vector<int>& b);

/** The work of one KeptLines, and the most it may take. */
struct SWork
{
    /** The most steps the search takes before it maps the lines left in one pass; -1 for the
     * default, about a step a line (KeptLines sets it). */
    long long limit = -1;
    /** The steps it took: each edit weighed, each line and block of 16 lines compared. */
    long long steps = 0;
    /** True when it reached the limit: the lines left were mapped in one pass. */
    bool spent = false;
};

/** As KeptLines, within work's limit, counting its steps into work. */
std::vector<int> KeptLines(const std::vector<int>& a, const std::vector<int>& b, SWork& work);
} // namespace LineDiff
