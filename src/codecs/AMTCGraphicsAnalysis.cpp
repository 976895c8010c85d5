/*
 * Holds two separate analyses. The first splits a block's window into islands of similar or
 * smoothly changing pixels by flood fill. The second decides which blocks should exchange their
 * two colours so that neighbouring pairs line up. It treats blocks as nodes of a grid and merges
 * them in rounds, strongest preference first, until no edge joins two different groups. Each merge
 * can flip a whole group, so edge costs are kept in the orientation of the group's root.
 */
#include "codecs/AMTCGraphicsAnalysis.h"

#include "codecs/AMTCUtilities.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr uint8_t kUnlabelled = 255;

// Measures the bend at centre, not the slope: 10, 12, 14 gives 10 + 14 - 24 = 0. An even gradient
// therefore counts as smooth however steep it is.
int secondDifference(const uint8_t* a, const uint8_t* centre, const uint8_t* b)
{
    int sum = 0;
    for (int c = 0; c < 4; ++c)
    {
        const int d = int(a[c]) + int(b[c]) - 2 * int(centre[c]);
        sum += d * d;
    }
    return sum;
}

int squaredDistance(const uint8_t* a, const uint8_t* b)
{
    int sum = 0;
    for (int c = 0; c < 4; ++c)
    {
        const int d = int(a[c]) - int(b[c]);
        sum += d * d;
    }
    return sum;
}

// Rounding to whole numbers lets costs be summed and compared exactly when edges are folded
// together.
uint64_t roundedDistance(const uint8_t* a, const uint8_t* b)
{
    return uint64_t(std::sqrt(double(squaredDistance(a, b))) + 0.5);
}

// Says how clearly one orientation beats the other, without saying which: costs 30 and 10 give 3
// either way round. The divisor is at least 1, so a perfect match does not divide by zero, and two
// zero costs give 0.
float edgeRatio(uint64_t same, uint64_t crossed)
{
    const uint64_t hi = same > crossed ? same : crossed;
    const uint64_t lo = same < crossed ? same : crossed;
    return float(hi) / float(lo > 1 ? lo : 1);
}

void exchangeCosts(SwapEdge* e)
{
    const uint64_t t = e->SameCost;
    e->SameCost = e->CrossedCost;
    e->CrossedCost = t;
}

// Joins node v to root r. crossedIsBetter: the edge, in r's orientation,
// prefers one pair exchanged.
void joinToRoot(SwapNode* v, SwapNode* r, bool crossedIsBetter)
{
    // State is 0 for a node not yet placed in this round, 1 for a root and 2 for a node joined to
    // a root.
    v->State = 2;
    v->Root = r->Index;
    if (crossedIsBetter)
    {
        v->Flipped = 1;
        // Toggles rather than sets, because blocks gathered in earlier rounds may already be
        // flipped within v's group and must keep their relation to each other.
        for (SwapMember* m = v->MembersFirst; m; m = m->Next)
            *m->Advice ^= 1;
    }
    // Hands v's whole member list to the root by relinking its ends, so that a later flip of the
    // root reaches these blocks too.
    if (v->MembersFirst)
    {
        if (r->MembersLast)
            r->MembersLast->Next = v->MembersFirst;
        else
            r->MembersFirst = v->MembersFirst;
        r->MembersLast = v->MembersLast;
        v->MembersFirst = v->MembersLast = nullptr;
    }
}

// Puts edge between lower and higher (both roots, lower index first) on the
// lower root's list, kept sorted by the higher root's index, or adds its
// costs into the edge already there. Returns true for a new island edge.
bool fileIslandEdge(SwapNode* lower, SwapNode* higher, SwapEdge* edge)
{
    SwapEdge* prev = nullptr;
    SwapEdge* e = lower->IslandEdgesFirst;
    while (e && e->Second->Index < higher->Index)
    {
        prev = e;
        e = e->Next;
    }
    if (e && e->Second == higher)
    {
        // Parallel edges between the same two groups become one whose costs are the sums. Both
        // must already be in the roots' orientation, or opposite preferences would be added
        // together.
        e->SameCost += edge->SameCost;
        e->CrossedCost += edge->CrossedCost;
        return false;
    }
    edge->First = lower;
    edge->Second = higher;
    edge->Next = e;
    if (prev)
        prev->Next = edge;
    else
        lower->IslandEdgesFirst = edge;
    if (!e)
        lower->IslandEdgesLast = edge;
    ++lower->IslandEdgeCount;
    return true;
}

bool fileBetweenRoots(SwapNode* a, SwapNode* b, SwapEdge* edge)
{
    // Filing under the lower index puts both directions of a pair on the same list, where the
    // duplicate is found.
    return a->Index < b->Index ? fileIslandEdge(a, b, edge) : fileIslandEdge(b, a, edge);
}

} // namespace

uint32_t AnalyseGraphicsProperties(StatsScratch* scratch, const SearchParams* params, uint8_t* islandIds,
                                   uint8_t* islandOrder)
{
    const int w = params->WindowWidth;
    const int h = params->WindowHeight;
    const int n = w * h;
    const uint8_t(*px)[4] = scratch->WindowPixels;
    uint8_t* hs = scratch->HSmooth;
    uint8_t* vs = scratch->VSmooth;

    for (int y = 0; y < h; ++y)
    {
        for (int x = 1; x < w - 1; ++x)
        {
            const int i = y * w + x;
            hs[i] = secondDifference(px[i - 1], px[i], px[i + 1]) < 17 ? 1 : 0;
        }
        // Border pixels lack a neighbour on one side, so they take the flag of the pixel next to
        // them. The vertical pass does the same for the first and last rows.
        hs[y * w] = hs[y * w + 1];
        hs[y * w + w - 1] = hs[y * w + w - 2];
    }
    for (int x = 0; x < w; ++x)
    {
        for (int y = 1; y < h - 1; ++y)
        {
            const int i = y * w + x;
            vs[i] = secondDifference(px[i - w], px[i], px[i + w]) < 17 ? 1 : 0;
        }
        vs[x] = vs[w + x];
        vs[(h - 1) * w + x] = vs[(h - 2) * w + x];
    }

    // Windows hold 81 pixels at 4 bpp and 153 at 2 bpp, so labels and pixel positions fit in a
    // byte and no label reaches the unlabelled mark.
    std::memset(islandIds, kUnlabelled, size_t(n));
    uint32_t islands = 0;
    int ordered = 0;
    int scan = 0;
    uint16_t* stack = scratch->IslandStack;
    // Each pass grows one complete island from the first unlabelled pixel. islandOrder therefore
    // lists the pixels island by island, in label order, and the scan never has to go back.
    for (;;)
    {
        while (scan < n && islandIds[scan] != kUnlabelled)
            ++scan;
        if (scan >= n)
            break;
        const int seed = scan++;
        islandIds[seed] = uint8_t(islands);
        islandOrder[ordered++] = uint8_t(seed);
        int top = 0;
        stack[top++] = uint16_t(seed);
        const bool transparentSeed = px[seed][3] == 0;
        while (top > 0)
        {
            const int p = stack[--top];
            const int pxc = p % w;
            const int pyc = p / w;
            for (int qy = pyc - 1; qy <= pyc + 1; ++qy)
            {
                if (qy < 0 || qy >= h)
                    continue;
                for (int qx = pxc - 1; qx <= pxc + 1; ++qx)
                {
                    if (qx < 0 || qx >= w)
                        continue;
                    const int q = qy * w + qx;
                    if (islandIds[q] != kUnlabelled)
                        continue;
                    // Colours are compared with the seed, not with the pixel just left, so small
                    // steps cannot drift far from it. Gradients can: a horizontal step needs only
                    // q's horizontal flag and a vertical step its vertical one. Diagonal steps
                    // have no such shortcut. With Option4bpp set, fully transparent pixels join
                    // whatever their colour.
                    const bool joins = squaredDistance(px[seed], px[q]) < 17 || (qy == pyc && hs[q]) ||
                                       (qx == pxc && vs[q]) ||
                                       (params->Option4bpp && transparentSeed && px[q][3] == 0);
                    if (!joins)
                        continue;
                    // Labelled when pushed, not when popped, so a pixel enters the stack once at
                    // most and a stack of window size is enough.
                    islandIds[q] = uint8_t(islands);
                    islandOrder[ordered++] = uint8_t(q);
                    stack[top++] = uint16_t(q);
                }
            }
        }
        ++islands;
    }
    return islands;
}

void SetupEdge(SwapEdge* edge, SwapNode* nodes, int blocksWide, int x1, int y1, int x2, int y2,
               const uint8_t* pair1, const uint8_t* pair2)
{
    const int i1 = y1 * blocksWide + x1;
    const int i2 = y2 * blocksWide + x2;
    edge->Next = nullptr;
    // The lower index always comes first. Both costs stay the same when the two blocks trade
    // places, so ordering them needs no cost exchange.
    edge->First = &nodes[i1 < i2 ? i1 : i2];
    edge->Second = &nodes[i1 < i2 ? i2 : i1];
    // Pairs: bytes 0 .. 3 colour A, 4 .. 7 colour B.
    edge->SameCost = roundedDistance(pair1 + 4, pair2 + 4) + roundedDistance(pair1, pair2);
    // If one pair is black and white and the other white and black with equal alpha, SameCost is
    // 442 + 442 = 884 and CrossedCost is 0, so the ratio is 884 and the edge is handled early.
    edge->CrossedCost = roundedDistance(pair1 + 4, pair2) + roundedDistance(pair1, pair2 + 4);
    edge->Ratio = edgeRatio(edge->SameCost, edge->CrossedCost);
}

int CompareEdges(const void* a, const void* b)
{
    const float x = (*static_cast<SwapEdge* const*>(a))->Ratio;
    const float y = (*static_cast<SwapEdge* const*>(b))->Ratio;
    // Sorts in descending order, so the clearest preferences are settled first and weak ones adapt
    // to them.
    return y > x ? 1 : (y == x ? 0 : -1);
}

// Files an edge between a root and a node that joined some root. An edge inside a single group is
// dropped, as its orientation is already settled. If the member was flipped, its costs trade
// places first so that they describe the group and not the block.
bool MergeIslandEdgeData(SwapNode* root, SwapNode* member, SwapEdge* edge, SwapNode* nodes)
{
    if (member->Root == root->Index)
        return false;
    if (member->Flipped)
        exchangeCosts(edge);
    return fileBetweenRoots(root, &nodes[member->Root], edge);
}

uint8_t* CreateColourSwappingRecommendations(int blocksWide, int blocksHigh, int wrap, const uint8_t* chosenPairs,
                                             const uint8_t* alternativePairs)
{
    if (blocksWide <= 0 || blocksHigh <= 0)
        return nullptr;
    const int64_t count = int64_t(blocksWide) * blocksHigh;
    // A single block has no neighbour to agree with, and the upper limit keeps block indices
    // within the int used for them.
    if (count < 2 || count > 0x3FFFFFFF)
        return nullptr;
    // With one block across, a wrapping edge would join a block to itself.
    const bool wrapH = wrap && blocksWide > 1;
    const bool wrapV = wrap && blocksHigh > 1;
    // Must equal the number of addEdge calls below, as it sizes the edge arrays. A 4 x 3 grid has
    // 3 * 3 + 4 * 2 = 17 edges, or 24 with wrapping.
    const int64_t numEdges = int64_t(blocksHigh) * (blocksWide - 1 + (wrapH ? 1 : 0)) +
                             int64_t(blocksWide) * (blocksHigh - 1 + (wrapV ? 1 : 0));

    uint8_t* advice = static_cast<uint8_t*>(std::calloc(size_t(count), 2));
    SwapEdge* edges = static_cast<SwapEdge*>(std::malloc(size_t(numEdges) * sizeof(SwapEdge)));
    SwapEdge** round = static_cast<SwapEdge**>(std::malloc(size_t(numEdges) * sizeof(SwapEdge*)));
    SwapEdge** sortScratch = static_cast<SwapEdge**>(std::malloc(size_t(numEdges) * sizeof(SwapEdge*)));
    SwapMember* cells = static_cast<SwapMember*>(std::malloc(size_t(count) * sizeof(SwapMember)));
    SwapNode* nodes = static_cast<SwapNode*>(std::malloc(size_t(count) * sizeof(SwapNode)));
    if (!advice || !edges || !round || !sortScratch || !cells || !nodes)
    {
        std::free(advice);
        std::free(edges);
        std::free(round);
        std::free(sortScratch);
        std::free(cells);
        std::free(nodes);
        return nullptr;
    }

    if (alternativePairs)
        for (int64_t i = 0; i < count; ++i)
        {
            const uint8_t* a = chosenPairs + 8 * i;
            const uint8_t* b = chosenPairs + 8 * i + 4;
            const uint8_t* a2 = alternativePairs + 8 * i;
            const uint8_t* b2 = alternativePairs + 8 * i + 4;
            // The second advice byte says whether the alternative pair fits the block's own chosen
            // pair better when exchanged. It is relative to the pairs as given, and later flips
            // touch only the first byte. Ties leave it 0.
            if (roundedDistance(b, a2) + roundedDistance(a, b2) < roundedDistance(a, a2) + roundedDistance(b, b2))
                advice[2 * i + 1] = 1;
        }

    for (int64_t i = 0; i < count; ++i)
    {
        cells[i] = SwapMember{nullptr, &advice[2 * i]};
        // Every block starts as its own group with itself as the only member.
        nodes[i] = SwapNode{0, 0, int32_t(i), -1, &cells[i], &cells[i], nullptr, nullptr, 0};
    }

    int64_t numRound = 0;
    const auto pairOf = [&](int x, int y) { return chosenPairs + 8 * (int64_t(y) * blocksWide + x); };
    const auto addEdge = [&](int x1, int y1, int x2, int y2)
    {
        SwapEdge* e = &edges[numRound];
        SetupEdge(e, nodes, blocksWide, x1, y1, x2, y2, pairOf(x1, y1), pairOf(x2, y2));
        round[numRound] = e;
        ++numRound;
    };
    for (int r = 0; r < blocksHigh; ++r)
    {
        for (int c = 0; c + 1 < blocksWide; ++c)
            addEdge(c, r, c + 1, r);
        if (wrapH)
            addEdge(0, r, blocksWide - 1, r);
        if (r > 0)
            for (int c = 0; c < blocksWide; ++c)
                addEdge(c, r - 1, c, r);
        else if (wrapV)
            for (int c = 0; c < blocksWide; ++c)
                addEdge(c, 0, c, blocksHigh - 1);
    }

    // At the start of a round every node named by an edge has State 0 and is unflipped, so the
    // first edge always joins two of them. The number of groups thus falls each round, which ends
    // the loop.
    while (numRound > 0)
    {
        // Stable: equal ratios keep their order, so the advice is the same on every run.
        moxmergesort(round, sortScratch, size_t(numRound), sizeof(SwapEdge*), CompareEdges);
        int64_t next = 0;
        int32_t lowestRoot = INT32_MAX;
        int32_t highestRoot = -1;
        for (int64_t k = 0; k < numRound; ++k)
        {
            SwapEdge* e = round[k];
            SwapNode* u = e->First;
            SwapNode* v = e->Second;
            bool isNew = false;
            if (u->State == 0 && v->State == 0)
            {
                u->State = 1;
                u->Root = u->Index;
                lowestRoot = u->Index < lowestRoot ? u->Index : lowestRoot;
                highestRoot = u->Index > highestRoot ? u->Index : highestRoot;
                joinToRoot(v, u, e->CrossedCost < e->SameCost);
            }
            else if (u->State == 1 && v->State == 0)
                joinToRoot(v, u, e->CrossedCost < e->SameCost);
            else if (u->State == 0 && v->State == 1)
                joinToRoot(u, v, e->CrossedCost < e->SameCost);
            else if (u->State == 2 && v->State == 0)
            {
                // The costs describe u as it was before its flip. With SameCost 10 and CrossedCost
                // 40, v matched the old u, so after the exchange crossing is cheaper and v is
                // flipped along with it.
                if (u->Flipped)
                    exchangeCosts(e);
                joinToRoot(v, &nodes[u->Root], e->CrossedCost < e->SameCost);
            }
            else if (u->State == 0 && v->State == 2)
            {
                if (v->Flipped)
                    exchangeCosts(e);
                joinToRoot(u, &nodes[v->Root], e->CrossedCost < e->SameCost);
            }
            else if (u->State == 1 && v->State == 1)
                isNew = fileIslandEdge(u, v, e);
            else if (u->State == 1 && v->State == 2)
                isNew = MergeIslandEdgeData(u, v, e, nodes);
            else if (u->State == 2 && v->State == 1)
                isNew = MergeIslandEdgeData(v, u, e, nodes);
            else if (u->Root != v->Root)
            {
                // Two flips cancel out, so the costs trade places only when exactly one end was
                // flipped.
                if (u->Flipped != v->Flipped)
                    exchangeCosts(e);
                isNew = fileBetweenRoots(&nodes[u->Root], &nodes[v->Root], e);
            }
            if (isNew)
                round[next++] = e;
        }
        // Ratios wait until the round is over, because later edges may still add to the costs of
        // one already filed.
        for (int64_t k = 0; k < next; ++k)
            round[k]->Ratio = edgeRatio(round[k]->SameCost, round[k]->CrossedCost);
        // Frees this round's roots to be joined in the next. Joined nodes in the range are reset
        // as well, which has no effect because the remaining edges name only roots.
        for (int32_t i = lowestRoot; i <= highestRoot; ++i)
        {
            nodes[i].State = 0;
            nodes[i].IslandEdgesFirst = nodes[i].IslandEdgesLast = nullptr;
            nodes[i].IslandEdgeCount = 0;
        }
        numRound = next;
    }

    // Only the advice outlives the call. It holds two bytes per block, comes from calloc, and
    // passes to the caller to release with free.
    std::free(edges);
    std::free(round);
    std::free(sortScratch);
    std::free(cells);
    std::free(nodes);
    return advice;
}
