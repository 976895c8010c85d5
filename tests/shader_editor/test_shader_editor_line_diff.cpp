// The save's line diff keeps as many lines as can be kept: on files of a few hundred lines, of
// texts that recur and texts of their own, with blocks moved and reversed far past the edits the
// search weighs at once, it keeps at least as many lines as the longest common subsequence.
#include "shader_editor/LineDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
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

// A file of n lines, of which about percentRecurring in a hundred are drawn from texts texts (braces,
// blank lines, returns) and the rest each of its own.
std::vector<int> MixedFile(std::mt19937& random, int n, int percentRecurring, int texts)
{
    std::vector<int> file;
    for (int i = 0; i < n; ++i)
        file.push_back(static_cast<int>(random() % 100) < percentRecurring
                           ? static_cast<int>(random() % static_cast<unsigned>(texts))
                           : texts + i);
    return file;
}

// The count lines of file from from cut and pasted at a place drawn at random.
void MoveBlock(std::mt19937& random, std::vector<int>& file, int from, int count)
{
    std::vector<int> block(file.begin() + from, file.begin() + from + count);
    file.erase(file.begin() + from, file.begin() + from + count);
    const int to = static_cast<int>(random() % (file.size() + 1));
    file.insert(file.begin() + to, block.begin(), block.end());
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
        const std::vector<int> a = MixedFile(random, n, percentRecurring, 4);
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
                MoveBlock(random, b, from, count);
                break;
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

namespace
{
// A file of braces at random, every fiftieth line a line of code of its own (numbered from 2), of
// lines lines, drawn from seed.
std::vector<int> CodedBraces(int lines, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int> file;
    for (int i = 0; i < lines; ++i)
        file.push_back(i % 50 ? static_cast<int>(random() % 2) : 2 + i);
    return file;
}

// Every line of file whose text is below texts drawn again at random from them.
std::vector<int> Redrawn(std::vector<int> file, int texts, unsigned seed)
{
    std::mt19937 random(seed);
    for (int& line : file)
        if (line < texts)
            line = static_cast<int>(random() % static_cast<unsigned>(texts));
    return file;
}
} // namespace

// The edits that cost a line diff the most, at the size of the largest file a tab opens (4 MiB of
// two-byte lines): its search stays within a few steps a line, and what it keeps is still a common
// subsequence.
TEST(LineDiff, StaysWithinAFewStepsALineWhateverTheEdit)
{
    constexpr int c_lines = 2 * 1024 * 1024;
    struct SCase
    {
        const char* name;
        std::vector<int> a;
        std::vector<int> b;
    };
    std::vector<SCase> cases;
    {
        // Braces rewritten at random between lines of their own.
        std::vector<int> a = CodedBraces(c_lines, 50);
        std::vector<int> b = Redrawn(a, 2, 7);
        cases.push_back({"braces rewritten", std::move(a), std::move(b)});
    }
    {
        // A few texts and no line of its own, every line drawn again, and every third.
        std::vector<int> a = Redrawn(std::vector<int>(c_lines, 0), 6, 11);
        std::vector<int> b = Redrawn(a, 6, 12);
        std::vector<int> third = a;
        for (size_t i = 0; i < third.size(); i += 3)
            third[i] = (third[i] + 1) % 6;
        cases.push_back({"few texts redrawn", a, std::move(b)});
        cases.push_back({"few texts, every third changed", std::move(a), std::move(third)});
    }
    {
        // "{" and "}" in turn, a line changed, taken away or added every 400 lines.
        std::vector<int> a(c_lines);
        for (int i = 0; i < c_lines; ++i)
            a[i] = i % 2;
        std::vector<int> b = a;
        for (int at = c_lines - 400, e = 0; at > 0; at -= 400, ++e)
            if (e % 3 == 0)
                b[at] = 1 - b[at];
            else if (e % 3 == 1)
                b.erase(b.begin() + at);
            else
                b.insert(b.begin() + at, 0);
        cases.push_back({"alternate braces, scattered edits", std::move(a), std::move(b)});
    }
    {
        // Lines each of their own, reversed.
        std::vector<int> a(c_lines / 8);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<int>(i);
        cases.push_back({"reversed", a, std::vector<int>(a.rbegin(), a.rend())});
    }
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LineDiff::SWork work;
        const std::vector<int> kept = LineDiff::KeptLines(c.a, c.b, work);
        const long long lines = static_cast<long long>(c.a.size() + c.b.size());
        EXPECT_LE(work.steps, 4 * lines + (1 << 21));
        EXPECT_GE(CountKept(c.a, c.b, kept), 0);
    }
}

// A block moved in a file at the size limit whose braces were all rewritten: the search runs out of
// steps long before the end, and still the larger part, which stayed in order, keeps its lines of
// their own (all but the few a longer run of braces outweighs), whichever way the block went.
TEST(LineDiff, KeepsTheLargerPartOfAMoveWhenTheStepsRunOut)
{
    constexpr int c_lines = 2 * 1024 * 1024;
    constexpr int c_block = c_lines / 5;
    const std::vector<int> a = CodedBraces(c_lines, 3);
    const std::vector<int> rewritten = Redrawn(a, 2, 4);
    for (const bool toTheEnd : {true, false})
    {
        SCOPED_TRACE(toTheEnd ? "moved to the end" : "moved to the front");
        const int cut = toTheEnd ? c_block : c_lines - c_block;
        std::vector<int> b(rewritten.begin() + cut, rewritten.end());
        b.insert(b.end(), rewritten.begin(), rewritten.begin() + cut);
        LineDiff::SWork work;
        const std::vector<int> kept = LineDiff::KeptLines(a, b, work);
        EXPECT_TRUE(work.spent);
        EXPECT_GE(CountKept(a, b, kept), 0);
        // The lines of their own of the part that stayed, each where it went.
        const int stayedFrom = toTheEnd ? c_block : 0;
        const int stayedTo = toTheEnd ? c_lines : c_lines - c_block;
        const int shift = toTheEnd ? -c_block : c_block;
        int own = 0;
        int lost = 0;
        for (int i = stayedFrom; i < stayedTo; ++i)
            if (a[i] >= 2)
            {
                ++own;
                lost += kept[i] != i + shift;
            }
        EXPECT_LT(lost, own / 20) << own << " lines of their own";
    }
}

// Whatever the limit on its steps, a search that stays within it keeps exactly the lines one
// without a limit keeps; one that reaches it keeps a common subsequence that holds the equal lines
// at the start and the end.
TEST(LineDiff, KeepsTheSameLinesWhenWithinItsSteps)
{
    std::mt19937 random(4711);
    int within = 0;
    int spent = 0;
    for (int round = 0; round < 120; ++round)
    {
        const int n = 200 + static_cast<int>(random() % 4000);
        // Braces and blank lines among lines of their own, in proportions that differ file to file.
        const int percentRecurring = static_cast<int>(random() % 100);
        const std::vector<int> a = MixedFile(random, n, percentRecurring, 3);
        std::vector<int> b = a;
        switch (random() % 3)
        {
        case 0: // the recurring lines drawn again
            b = Redrawn(b, 3, static_cast<unsigned>(round));
            break;
        case 1: // a block moved
        {
            const int from = static_cast<int>(random() % n);
            const int count = 1 + static_cast<int>(random() % (n - from));
            MoveBlock(random, b, from, count);
            break;
        }
        default: // every few lines changed
            for (size_t i = random() % 5; i < b.size(); i += 1 + random() % 7)
                b[i] = 3 + n + static_cast<int>(i);
            break;
        }
        LineDiff::SWork unbounded;
        unbounded.limit = std::numeric_limits<long long>::max();
        const std::vector<int> whole = LineDiff::KeptLines(a, b, unbounded);
        for (const long long limit : {0LL, 2000LL, 50000LL, -1LL})
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " lines, limit " << limit);
            LineDiff::SWork work;
            work.limit = limit;
            const std::vector<int> kept = LineDiff::KeptLines(a, b, work);
            if (!work.spent)
            {
                ++within;
                EXPECT_EQ(kept, whole);
                continue;
            }
            ++spent;
            EXPECT_GE(CountKept(a, b, kept), 0);
            for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
                ASSERT_EQ(kept[i], static_cast<int>(i));
            for (size_t i = 1; i <= a.size() && i <= b.size() && a[a.size() - i] == b[b.size() - i]; ++i)
                ASSERT_EQ(kept[a.size() - i], static_cast<int>(b.size() - i));
        }
    }
    // Both ways taken, many times.
    EXPECT_GT(within, 50);
    EXPECT_GT(spent, 50);
}
