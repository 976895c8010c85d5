#include "shader_editor/LineDiff.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace
{
// The most edits the search below weighs at once. Up to it the lines kept are as many as can be;
// past it the search keeps the lines of the path that got furthest, when that path keeps the lines
// each side has as often in order, and goes on from there, so a large rewrite of a large file costs
// time in proportion to the file, and the record of the steps stays under a MiB.
constexpr int c_maxEditsAtOnce = 256;

// How many of the first count numbers of a and b are equal in turn. Where lines repeat (braces,
// blank lines), many diagonals of the search below run long: they are compared a block at a time.
int EqualRun(const int* a, const int* b, int count)
{
    constexpr int c_block = 16;
    // Most runs of lines drawn at random end at once: no call for them.
    int i = 0;
    while (i < count && i < 4 && a[i] == b[i])
        ++i;
    if (i < 4)
        return i;
    while (i + c_block <= count && memcmp(a + i, b + i, c_block * sizeof(int)) == 0)
        i += c_block;
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

// The most times a text may be on each side and still pair its lines: a file copied into itself
// has no line of its own, yet each of its texts is there twice on both sides.
constexpr int c_mostRepeats = 4;

// The lines of a and b (numbers, equal for equal text) whose text each side has as often (once,
// or a few times: the first with the first, and so on), paired, the pairs in order on both sides:
// those of the runs of equal lines through such lines that keep the most lines in order together.
// Where an edit moved a block, these are the lines of the larger of the parts that stayed in
// order, whichever way the block went.
class CAnchors
{
public:
    CAnchors(const std::vector<int>& a, const std::vector<int>& b, int x0, int x1, int y0, int y1);

    /** True when a path from the start to (x, y) keeps the anchors in order: every anchor it
     * passed on one side it passed on the other. */
    bool InOrderAt(int x, int y) const
    {
        const auto xs = std::lower_bound(m_x.begin(), m_x.end(), x) - m_x.begin();
        const auto ys = std::lower_bound(m_y.begin(), m_y.end(), y) - m_y.begin();
        return xs == ys;
    }
    /** How many anchors a path from the start to (x, y) passed on one side or the other. */
    size_t PassedBy(int x, int y) const
    {
        return static_cast<size_t>(std::max(std::lower_bound(m_x.begin(), m_x.end(), x) - m_x.begin(),
                                            std::lower_bound(m_y.begin(), m_y.end(), y) - m_y.begin()));
    }
    /** The index of the first anchor at or past x on a's side, the count when none is. */
    size_t NextFrom(int x) const
    {
        return static_cast<size_t>(std::lower_bound(m_x.begin(), m_x.end(), x) - m_x.begin());
    }
    size_t Count() const { return m_x.size(); }
    int X(size_t i) const { return m_x[i]; }
    int Y(size_t i) const { return m_y[i]; }

private:
    std::vector<int> m_x;
    std::vector<int> m_y;
};

CAnchors::CAnchors(const std::vector<int>& a, const std::vector<int>& b, int x0, int x1, int y0, int y1)
{
    int numbers = 0;
    for (int i = x0; i < x1; ++i)
        numbers = std::max(numbers, a[i] + 1);
    // How often each text is on each side, and b's lines grouped by text, each group in order.
    std::vector<int> inA(static_cast<size_t>(numbers), 0);
    std::vector<int> groupB(static_cast<size_t>(numbers) + 1, 0);
    for (int i = x0; i < x1; ++i)
        ++inA[a[i]];
    for (int j = y0; j < y1; ++j)
        if (b[j] < numbers)
            ++groupB[b[j] + 1];
    for (int t = 0; t < numbers; ++t)
        groupB[t + 1] += groupB[t];
    std::vector<int> linesB(static_cast<size_t>(groupB[numbers]));
    {
        std::vector<int> fill(groupB.begin(), groupB.end() - 1);
        for (int j = y0; j < y1; ++j)
            if (b[j] < numbers)
                linesB[fill[b[j]]++] = j;
    }
    std::vector<int> seenA(static_cast<size_t>(numbers), 0);
    // Each run of equal lines through a pair of lines of their own, as far as it goes (bounded, so
    // that runs through long stretches of braces cost no more than a few lines each).
    constexpr int c_mostReach = 64;
    struct SRun
    {
        int x;      // the first line of a in it
        int y;      // and of b
        int length; // its lines
        int first;  // its first pair, in pairs
        int last;   // one past its last pair
    };
    std::vector<SRun> runs;
    std::vector<int> pairX;
    std::vector<int> pairY;
    for (int i = x0; i < x1; ++i)
    {
        const int text = a[i];
        const int occurrence = seenA[text]++;
        const int times = inA[text];
        if (times > c_mostRepeats || groupB[text + 1] - groupB[text] != times)
            continue;
        const int j = linesB[groupB[text] + occurrence];
        pairX.push_back(i);
        pairY.push_back(j);
        const int pair = static_cast<int>(pairX.size()) - 1;
        // A pair on the diagonal of the run before, and the lines between them equal: one run.
        const bool sameDiagonal = !runs.empty() && runs.back().x - runs.back().y == i - j;
        const int runEnd = sameDiagonal ? runs.back().x + runs.back().length : x0;
        if (sameDiagonal && i < runEnd)
        {
            runs.back().last = pair + 1;
            continue;
        }
        int back = 0;
        while (back < c_mostReach && i - back > std::max(x0, runEnd) && j - back > y0 &&
               a[i - back - 1] == b[j - back - 1])
            ++back;
        int ahead = 1;
        while (ahead < c_mostReach && i + ahead < x1 && j + ahead < y1 && a[i + ahead] == b[j + ahead])
            ++ahead;
        if (sameDiagonal && i - back == runEnd)
        {
            runs.back().length = i + ahead - runs.back().x;
            runs.back().last = pair + 1;
            continue;
        }
        runs.push_back({i - back, j - back, back + ahead, pair, pair + 1});
    }
    if (runs.empty())
        return;
    // The chain of runs in order on both sides that holds the most lines: runs by where they start
    // in a, each after the best chain of those that end before it on both sides (a tree of
    // prefix maxima over where they end in b).
    std::vector<int> byStart(runs.size());
    std::vector<int> byEnd(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        byStart[r] = byEnd[r] = static_cast<int>(r);
    std::sort(byStart.begin(), byStart.end(), [&](int p, int q) { return runs[p].x < runs[q].x; });
    std::sort(byEnd.begin(), byEnd.end(),
              [&](int p, int q) { return runs[p].x + runs[p].length < runs[q].x + runs[q].length; });
    const int size = y1 - y0 + 1;
    std::vector<std::pair<long long, int>> tree(static_cast<size_t>(size) + 1, {0, -1});
    std::vector<long long> best(runs.size(), 0);
    std::vector<int> before(runs.size(), -1);
    size_t ended = 0;
    for (const int r : byStart)
    {
        for (; ended < byEnd.size() && runs[byEnd[ended]].x + runs[byEnd[ended]].length <= runs[r].x; ++ended)
        {
            const int e = byEnd[ended];
            for (int at = runs[e].y + runs[e].length - y0 + 1; at <= size; at += at & -at)
                tree[at] = std::max(tree[at], std::make_pair(best[e], e));
        }
        std::pair<long long, int> prior(0, -1);
        for (int at = runs[r].y - y0 + 1; at > 0; at -= at & -at)
            prior = std::max(prior, tree[at]);
        best[r] = prior.first + runs[r].length;
        before[r] = prior.second;
    }
    int r = static_cast<int>(std::max_element(best.begin(), best.end()) - best.begin());
    std::vector<int> chain;
    for (; r >= 0; r = before[r])
        chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (int p = runs[*it].first; p < runs[*it].last; ++p)
        {
            m_x.push_back(pairX[p]);
            m_y.push_back(pairY[p]);
        }
}

// The anchors of a stretch of lines, found the first time a piece of the search is cut short.
struct SAnchorsWhenNeeded
{
    const std::vector<int>& a;
    const std::vector<int>& b;
    int x0, x1, y0, y1;
    std::unique_ptr<CAnchors> made;

    const CAnchors& Get()
    {
        if (!made)
            made = std::make_unique<CAnchors>(a, b, x0, x1, y0, y1);
        return *made;
    }
};

// How far ahead the pass below looks for a line equal to the other side's next.
constexpr int c_onePassAhead = 3;

// Writes into kept the lines kept between (x0, y0) and (x1, y1) in one pass, for when the search
// has had its steps: the equal lines at the start and at the end, and between them each line equal
// to the other side's next, or found a few lines ahead on one side (lines changed, added or taken
// away keep the lines after them).
void KeepInOnePass(const std::vector<int>& a, const std::vector<int>& b, int x0, int x1, int y0, int y1,
                   LineDiff::SWork& work, std::vector<int>& kept)
{
    work.steps += (x1 - x0 + y1 - y0) * c_onePassAhead / 16;
    while (x1 > x0 && y1 > y0 && a[x1 - 1] == b[y1 - 1])
    {
        --x1;
        --y1;
        kept[x1] = y1;
    }
    while (x0 < x1 && y0 < y1)
    {
        if (a[x0] == b[y0])
        {
            kept[x0++] = y0++;
            continue;
        }
        // The nearest line ahead on either side equal to the other's next: the lines before it
        // taken away or added. None: both lines changed.
        int skipA = 1;
        int skipB = 1;
        for (int ahead = 1; ahead <= c_onePassAhead; ++ahead)
        {
            if (x0 + ahead < x1 && a[x0 + ahead] == b[y0])
            {
                skipB = 0;
                skipA = ahead;
                break;
            }
            if (y0 + ahead < y1 && a[x0] == b[y0 + ahead])
            {
                skipA = 0;
                skipB = ahead;
                break;
            }
        }
        x0 += skipA;
        y0 += skipB;
    }
}

// Lines at most this many on both sides together are also diffed whole (a record of under 4 MiB)
// when the search piece by piece is cut short; the whole diff is taken when it keeps more.
constexpr int c_wholeLines = 1000;

// Writes into kept (for each line of a, the line of b it stays as) the lines kept between
// (x0, y0) and (x1, y1) by Myers' greedy search over edit counts, at most mostEdits at once: past
// that, the path that got furthest is taken and the search goes on from its end. With anchors,
// such a path is taken only when it passes them in order; otherwise the lines up to the next
// anchor are diffed on their own, and the anchor kept. Once work has had its steps, the rest is
// mapped in one pass. True when no piece was cut short: the lines kept are then a longest common
// subsequence.
bool KeepPiecewise(const std::vector<int>& a, const std::vector<int>& b, int x0, int x1, int y0, int y1,
                   int mostEdits, SAnchorsWhenNeeded* anchorsWhenNeeded, LineDiff::SWork& work,
                   std::vector<int>& rows, std::vector<int>& kept)
{
    // The furthest x on diagonal k (x - y) reached with d edits, -1 where none: the rows of all the
    // edits weighed at once, laid end to end (row d at d * d), each set as the search reaches it. One
    // record for every piece: a file's thousands of short pieces would each make and clear it.
    const int mostD = std::min(x1 - x0 + y1 - y0, mostEdits);
    const size_t size = static_cast<size_t>(mostD + 1) * static_cast<size_t>(mostD + 1);
    if (rows.size() < size)
        rows.resize(size);
    auto at = [&](int d, int k) -> int& { return rows[static_cast<size_t>(d * d + k + d)]; };
    bool whole = true;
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
            return whole;
        if (work.steps >= work.limit)
        {
            // The search has had its steps: the anchors left are kept, and the lines before, between
            // and after them mapped in one pass.
            work.spent = true;
            if (anchorsWhenNeeded)
            {
                const CAnchors& anchors = anchorsWhenNeeded->Get();
                for (size_t next = anchors.NextFrom(x0); next < anchors.Count(); ++next)
                {
                    KeepInOnePass(a, b, x0, anchors.X(next), y0, anchors.Y(next), work, kept);
                    kept[anchors.X(next)] = anchors.Y(next);
                    x0 = anchors.X(next) + 1;
                    y0 = anchors.Y(next) + 1;
                }
            }
            KeepInOnePass(a, b, x0, x1, y0, y1, work, kept);
            return false;
        }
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
        const int maxD = std::min(n + m, mostD);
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
                ++work.steps;
                if (start < 0)
                    continue;
                const int x = snake(start, k);
                work.steps += (x - start) / 16;
                at(d, k) = x;
                if (x >= n && x - k >= m)
                {
                    done = true;
                    endD = d;
                    endK = k;
                    break;
                }
            }
            // Out of steps: this piece ends here, as one cut short does, and the rest in one pass.
            if (work.steps >= work.limit)
                break;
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
        const int endX = at(endD, endK);
        const int endY = endX - endK;
        whole = whole && done;
        const CAnchors* const anchors = !done && anchorsWhenNeeded ? &anchorsWhenNeeded->Get() : nullptr;
        if (anchors && !anchors->InOrderAt(x0 + endX, y0 + endY) && anchors->NextFrom(x0) < anchors->Count())
        {
            // The path took lines of a block that moved for lines that stayed, or the other way:
            // the anchors it passed on either side are kept, and the lines between each two
            // diffed on their own. Past them all at once: one anchor at a time, a search of all
            // the edits weighed at once for each would cost many times the file where they lie
            // close together.
            const size_t passed = anchors->PassedBy(x0 + endX, y0 + endY);
            for (size_t next = anchors->NextFrom(x0); next < passed; ++next)
            {
                const int ax = anchors->X(next);
                const int ay = anchors->Y(next);
                KeepPiecewise(a, b, x0, ax, y0, ay, mostEdits, nullptr, work, rows, kept);
                kept[ax] = ay;
                x0 = ax + 1;
                y0 = ay + 1;
            }
            continue;
        }
        // Back along the path to the start, keeping the lines of its runs of equal lines.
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
            return whole;
        x0 += endX;
        y0 += endY;
    }
}

// The steps the search of a file's lines may take: a step a line, and a few milliseconds' worth at
// least, so that the time of a save follows the size of the file whatever the edit. Where the lines
// are drawn at random from a few texts, a step costs about as much as the rest of the save spends on
// a line (bench_save_lines' braces_rewritten): more steps would buy few lines at a high price.
constexpr long long c_stepsPerLine = 1;
constexpr long long c_leastSteps = 1 << 20;

// The number of lines kept holds.
int CountKept(const std::vector<int>& kept)
{
    return static_cast<int>(std::count_if(kept.begin(), kept.end(), [](int j) { return j >= 0; }));
}

// For each line of a, the line of b it stays as, or -1 for a line the edit took away; a and b
// hold the lines as numbers, equal for equal text. The lines kept are a longest common
// subsequence where the edits are at most c_maxEditsAtOnce or the lines at most c_wholeLines;
// past that, a line that an edit left between edited lines is kept, however the
// edits lie, and a block moved leaves the larger part that stayed in order its lines.
std::vector<int> KeptLinesOfShared(const std::vector<int>& a, const std::vector<int>& b, LineDiff::SWork& work)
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
    while (x0 < x1 && y0 < y1 && a[x0] == b[y0])
    {
        kept[x0] = y0;
        ++x0;
        ++y0;
    }
    const int lines = x1 - x0 + y1 - y0;
    if (lines == 0)
        return kept;
    std::vector<int> whole;
    if (lines <= c_wholeLines)
        whole = kept;
    SAnchorsWhenNeeded anchors{a, b, x0, x1, y0, y1, nullptr};
    std::vector<int> rows;
    if (KeepPiecewise(a, b, x0, x1, y0, y1, c_maxEditsAtOnce, &anchors, work, rows, kept) || whole.empty())
        return kept;
    // Of the few lines, a search of every edit costs no more than a few times their steps, spent or
    // not.
    LineDiff::SWork wholeWork;
    wholeWork.limit = std::numeric_limits<long long>::max();
    KeepPiecewise(a, b, x0, x1, y0, y1, lines, nullptr, wholeWork, rows, whole);
    work.steps += wholeWork.steps;
    return CountKept(whole) > CountKept(kept) ? whole : kept;
}

} // namespace

// As KeptLinesOfShared. A line whose text the other side has nowhere is never kept: left out of
// the search, lines rewritten anew (a replace-all, the whole text replaced) cost no more than the
// lines themselves.
std::vector<int> LineDiff::KeptLines(const std::vector<int>& a, const std::vector<int>& b)
{
    SWork work;
    return KeptLines(a, b, work);
}

std::vector<int> LineDiff::KeptLines(const std::vector<int>& a, const std::vector<int>& b, SWork& work)
{
    if (work.limit < 0)
        work.limit = c_leastSteps + c_stepsPerLine * static_cast<long long>(a.size() + b.size());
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
        return KeptLinesOfShared(a, b, work);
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
    const std::vector<int> keptShared = KeptLinesOfShared(sharedA, sharedB, work);
    std::vector<int> kept(a.size(), -1);
    for (size_t i = 0; i < keptShared.size(); ++i)
        if (keptShared[i] >= 0)
            kept[atA[i]] = atB[keptShared[i]];
    return kept;
}
