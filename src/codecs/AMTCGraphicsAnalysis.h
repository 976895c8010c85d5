#pragma once

#include "codecs/AMTCEngineRecords.h"

#include <cstdint>

struct SwapNode;

/// One relation between two adjacent blocks, later between two islands.
struct SwapEdge
{
    SwapEdge* Next;
    SwapNode* First;  ///< the block (or island root) with the lower index
    SwapNode* Second; ///< the other one
    uint64_t SameCost;
    uint64_t CrossedCost;
    float Ratio; ///< max(same, crossed) / max(min(same, crossed), 1)
};

/// A cell of an island's member list: one block's advice byte 0.
struct SwapMember
{
    SwapMember* Next;
    uint8_t* Advice;
};

/// One block of the swap analysis.
struct SwapNode
{
    int32_t State; ///< 0 free, 1 island root, 2 island member
    uint8_t Flipped;
    int32_t Index;
    int32_t Root; ///< -1 until joined
    SwapMember* MembersFirst;
    SwapMember* MembersLast;
    SwapEdge* IslandEdgesFirst; ///< sorted by the other root's index
    SwapEdge* IslandEdgesLast;
    int32_t IslandEdgeCount;
};

/// Splits the window in scratch into islands of one flat colour or one smooth
/// gradient: IslandIds gets each pixel's island, IslandOrder the pixel
/// indices island after island in the order they were reached. Uses the
/// smoothness and stack buffers of scratch. Returns the number of islands.
uint32_t AnalyseGraphicsProperties(StatsScratch* scratch, const SearchParams* params, uint8_t* islandIds,
                                   uint8_t* islandOrder);

/// Which blocks should exchange A and B so that neighbours agree. Pairs are 8
/// bytes per block (A then B, RGBA8), row-major; alternative pairs may be
/// null. Returns 2 bytes per block, to be released with std::free: byte 0 set
/// to exchange the chosen pair, byte 1 set when the alternative pair is
/// crossed against the chosen one. Null for fewer than two blocks or when
/// memory runs out.
uint8_t* CreateColourSwappingRecommendations(int blocksWide, int blocksHigh, int wrap, const uint8_t* chosenPairs,
                                             const uint8_t* alternativePairs);

/// Fills one edge between block (x1, y1) and block (x2, y2) from their pairs.
void SetupEdge(SwapEdge* edge, SwapNode* nodes, int blocksWide, int x1, int y1, int x2, int y2,
               const uint8_t* pair1, const uint8_t* pair2);

/// Sort order of edge pointers by decreasing ratio: 1 when the second ratio is
/// greater, 0 when equal, -1 otherwise.
int CompareEdges(const void* a, const void* b);

/// Files an edge between an island root and a member of another island on the
/// lower root's island edge list (or adds it into an edge already there).
/// Returns true when the edge was added as a new island edge.
bool MergeIslandEdgeData(SwapNode* root, SwapNode* member, SwapEdge* edge, SwapNode* nodes);
