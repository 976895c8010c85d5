#include "shader_editor/LineDiff.h"

#include <algorithm>
#include <cstring>

namespace
{
// The most edits the search below weighs at once. Up to it the lines kept are as many as can be;
// past it the search keeps the lines of the path that got furthest and goes on from there, so a
// large rewrite of a large file costs time in proportion to the file, and the record of the steps
// stays under a MiB.
constexpr int c_maxEditsAtOnce = 256;

// How many of the first count numbers of a and b are equal in turn. Where lines repeat (braces,
// blank lines), many diagonals of the search below run long: they are compared a block at a time.
int EqualRun(const int* a, const int* b, int count)
{
    constexpr int c_block = 16;
    int i = 0;
    while (i + c_block <= count && memcmp(a + i, b + i, c_block * sizeof(int)) == 0)
        i += c_block;
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

// For each line of a, the line of b it stays as, or -1 for a line the edit took away; a and b
// hold the lines as numbers, equal for equal text. The lines kept are a longest common
// subsequence (Myers' greedy search over edit counts), found piecewise past c_maxEditsAtOnce: a
// line that an edit left between edited lines is kept, however the edits lie.
std::vector<int> KeptLinesOfShared(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> kept(a.size(), -1);
    int x0 = 0;
    int y0 = 0;
    int x1 = static_cast<int>(a.size());
    int y1 = static_cast<int>(b.size());
    while (x1 > x0 && y1 > y0 && a[x1 - 1] == b[y1 - 1])
    {
        --x1;
        --y1;
        kept[x1] = y1;
    }
    // The furthest x on diagonal k (x - y) reached with d edits, -1 where none: the rows of all the
    // edits weighed at once, laid end to end (row d at d * d) and made once.
    const int mostD = std::min(x1 - x0 + y1 - y0, c_maxEditsAtOnce);
    std::vector<int> steps(static_cast<size_t>(mostD + 1) * static_cast<size_t>(mostD + 1), -1);
    auto at = [&](int d, int k) -> int& { return steps[static_cast<size_t>(d * d + k + d)]; };
    for (;;)
    {
        while (x0 < x1 && y0 < y1 && a[x0] == b[y0])
        {
            kept[x0] = y0;
            ++x0;
            ++y0;
        }
        const int n = x1 - x0;
        const int m = y1 - y0;
        if (n == 0 || m == 0)
            return kept;
        // By pointer: where a run reaches the end of a or b, its start is one past the last line.
        auto snake = [&](int x, int k)
        { return x + EqualRun(a.data() + x0 + x, b.data() + y0 + x - k, std::min(n - x, m - x + k)); };
        // The x a step d reaches on diagonal k, from the step before: down (a line of b added) or
        // right (a line of a taken away), whichever gets further; -1 when neither stays in bounds.
        auto from = [&](int d, int k, bool* down)
        {
            const int up = (k + 1 <= d - 1) ? at(d - 1, k + 1) : -1;
            const int left = (k - 1 >= -(d - 1)) ? at(d - 1, k - 1) : -1;
            const bool downOk = up >= 0 && up - k <= m;
            const bool rightOk = left >= 0 && left + 1 <= n;
            *down = downOk && (!rightOk || up >= left + 1);
            return *down ? up : (rightOk ? left + 1 : -1);
        };
        at(0, 0) = snake(0, 0);
        int lastD = 0;
        const int maxD = std::min(n + m, c_maxEditsAtOnce);
        int endD = 0;
        int endK = 0;
        bool done = at(0, 0) >= n && at(0, 0) >= m;
        for (int d = 1; d <= maxD && !done; ++d)
        {
            std::fill_n(&at(d, -d), 2 * d + 1, -1);
            lastD = d;
            for (int k = -d; k <= d; k += 2)
            {
                bool down = false;
                const int start = from(d, k, &down);
                if (start < 0)
                    continue;
                const int x = snake(start, k);
                at(d, k) = x;
                if (x >= n && x - k >= m)
                {
                    done = true;
                    endD = d;
                    endK = k;
                    break;
                }
            }
        }
        if (!done)
        {
            // The point furthest along after the most edits weighed at once.
            endD = lastD;
            int best = -1;
            for (int k = -endD; k <= endD; k += 2)
            {
                const int x = at(endD, k);
                if (x >= 0 && 2 * x - k > best)
                {
                    best = 2 * x - k;
                    endK = k;
                }
            }
        }
        // Back along the path to the start, keeping the lines of its runs of equal lines.
        const int endX = at(endD, endK);
        int x = endX;
        int k = endK;
        for (int d = endD; d >= 0; --d)
        {
            bool down = false;
            const int start = d == 0 ? 0 : from(d, k, &down);
            for (int i = start; i < x; ++i)
                kept[x0 + i] = y0 + i - k;
            if (d == 0)
                break;
            k = down ? k + 1 : k - 1;
            x = at(d - 1, k);
        }
        if (done)
            return kept;
        const int endY = endX - endK;
        x0 += endX;
        y0 += endY;
    }
}

} // namespace

// As KeptLinesOfShared. A line whose text the other side has nowhere is never kept: left out of
// the search, lines rewritten anew (a replace-all, the whole text replaced) cost no more than the
// lines themselves.
std::vector<int> LineDiff::KeptLines(const std::vector<int>& a, const std::vector<int>& b)
{
    int numbers = 0;
    for (const int number : a)
        numbers = std::max(numbers, number + 1);
    for (const int number : b)
        numbers = std::max(numbers, number + 1);
    std::vector<char> inA(static_cast<size_t>(numbers), 0);
    std::vector<char> inB(static_cast<size_t>(numbers), 0);
    for (const int number : a)
        inA[number] = 1;
    for (const int number : b)
        inB[number] = 1;
    // Every line on both sides (a file of braces): nothing to leave out, nothing to copy.
    if (std::all_of(a.begin(), a.end(), [&](int number) { return inB[number]; }) &&
        std::all_of(b.begin(), b.end(), [&](int number) { return inA[number]; }))
        return KeptLinesOfShared(a, b);
    // The lines of `side` whose text `other` has too, and where each lies in `side`.
    const auto shared = [](const std::vector<int>& side, const std::vector<char>& inOther,
                           std::vector<int>& lines, std::vector<int>& at)
    {
        lines.reserve(side.size());
        at.reserve(side.size());
        for (size_t i = 0; i < side.size(); ++i)
            if (inOther[side[i]])
            {
                lines.push_back(side[i]);
                at.push_back(static_cast<int>(i));
            }
    };
    std::vector<int> sharedA, atA, sharedB, atB;
    shared(a, inB, sharedA, atA);
    shared(b, inA, sharedB, atB);
    const std::vector<int> keptShared = KeptLinesOfShared(sharedA, sharedB);
    std::vector<int> kept(a.size(), -1);
    for (size_t i = 0; i < keptShared.size(); ++i)
        if (keptShared[i] >= 0)
            kept[atA[i]] = atB[keptShared[i]];
    return kept;
}
