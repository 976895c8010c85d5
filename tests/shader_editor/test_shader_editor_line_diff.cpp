// The save's line diff keeps as many lines as can be kept: on files of a few hundred lines, of
// texts that recur and texts of their own, with blocks moved and reversed far past the edits the
// search weighs at once, it keeps at least as many lines as the longest common subsequence.
#include "shader_editor/LineDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The length of a longest common subsequence of a and b, by the plain table.
int LongestCommon(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> row(b.size() + 1, 0);
    for (const int x : a)
    {
        int diagonal = 0;
        for (size_t j = 0; j < b.size(); ++j)
        {
            const int above = row[j + 1];
            row[j + 1] = x == b[j] ? diagonal + 1 : std::max(above, row[j]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

// How many lines kept holds, after checking it is a common subsequence of a and b: each kept line
// stays as a line of the same text, in the same order.
int CountKept(const std::vector<int>& a, const std::vector<int>& b, const std::vector<int>& kept)
{
    EXPECT_EQ(kept.size(), a.size());
    int count = 0;
    int last = -1;
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (kept[i] < 0)
            continue;
        EXPECT_GT(kept[i], last) << "line " << i;
        EXPECT_LT(kept[i], static_cast<int>(b.size())) << "line " << i;
        if (kept[i] <= last || kept[i] >= static_cast<int>(b.size()))
            return -1;
        EXPECT_EQ(a[i], b[kept[i]]) << "line " << i;
        last = kept[i];
        ++count;
    }
    return count;
}
} // namespace

TEST(LineDiff, KeepsAtLeastALongestCommonSubsequenceOfBlocksMovedAndReversed)
{
    std::mt19937 random(906);
    for (int round = 0; round < 150; ++round)
    {
        const int n = 150 + static_cast<int>(random() % 300);
        // A few texts recur (braces, blank lines, returns), more in some files than in others.
        const int percentRecurring = static_cast<int>(random() % 70);
        std::vector<int> a;
        for (int i = 0; i < n; ++i)
            a.push_back(static_cast<int>(random() % 100) < percentRecurring ? static_cast<int>(random() % 4)
                                                                            : 4 + i);
        std::vector<int> b = a;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e)
        {
            const int size = static_cast<int>(b.size());
            const int from = static_cast<int>(random() % size);
            const int count = 1 + static_cast<int>(random() % (size - from));
            switch (random() % 3)
            {
            case 0:
            case 1:
            {
                // A block cut and pasted elsewhere.
                std::vector<int> block(b.begin() + from, b.begin() + from + count);
                b.erase(b.begin() + from, b.begin() + from + count);
                const int to = static_cast<int>(random() % (b.size() + 1));
                b.insert(b.begin() + to, block.begin(), block.end());
                break;
            }
            default:
                std::reverse(b.begin() + from, b.begin() + from + count);
                break;
            }
        }
        // Now and then a few lines changed to texts the file has nowhere.
        if (random() % 2)
            for (int k = 0; k < 5; ++k)
                b[random() % b.size()] = 4 + n + k;
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " lines");
        const int kept = CountKept(a, b, LineDiff::KeptLines(a, b));
        EXPECT_GE(kept, LongestCommon(a, b));
    }
}

TEST(LineDiff, EmptySidesKeepNothing)
{
    EXPECT_EQ(LineDiff::KeptLines({}, {0, 1}), std::vector<int>());
    EXPECT_EQ(LineDiff::KeptLines({0, 1}, {}), std::vector<int>({-1, -1}));
}

// A file with no line of its own (each text there once, or copied in twice or three times), a block
// moved to the end or to the front, far past the edits the search weighs at once: the larger part
// that stayed in order keeps its lines whichever way the block went, as a longest common
// subsequence does.
TEST(LineDiff, KeepsTheLargerPartWhenABlockOfRepeatedLinesMoves)
{
    struct SCase
    {
        int copies;     // how many times each text is in the file
        bool toTheEnd;  // the block moved from the start to the end, or from the end to the start
    };
    for (const SCase& c : {SCase{1, true}, SCase{1, false}, SCase{2, true}, SCase{2, false}, SCase{3, true},
                           SCase{3, false}})
    {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, moved to the " << (c.toTheEnd ? "end" : "front"));
        // Each copy of a text right after the one before, as a line duplicated is.
        std::vector<int> a;
        for (int text = 0; text < 3000 / c.copies; ++text)
            a.insert(a.end(), static_cast<size_t>(c.copies), text);
        const int block = 600;
        std::vector<int> b;
        if (c.toTheEnd)
        {
            b.assign(a.begin() + block, a.end());
            b.insert(b.end(), a.begin(), a.begin() + block);
        }
        else
        {
            b.assign(a.end() - block, a.end());
            b.insert(b.end(), a.begin(), a.end() - block);
        }
        EXPECT_EQ(CountKept(a, b, LineDiff::KeptLines(a, b)), static_cast<int>(a.size()) - block);
    }
}
