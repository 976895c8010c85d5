#pragma once

#include "toolkit/MOXTDataType.h"
#include "toolkit/MOXTMatrix.h"

/**
 * Tangent and binormal of corner A of triangle ABC (positions 3 floats, texture
 * coordinates u, v): both perpendicular to the normal, the tangent along increasing u,
 * the binormal along increasing v, each of unit length. A zero normal, or a corner
 * whose three u coordinates are equal, gives zero for both.
 */
void MOXTVertexTangentBitangent(MOXTVECTOR3f* tangent, MOXTVECTOR3f* binormal, const MOXTVECTOR3f* normal,
                                const float* posA, const float* posB, const float* posC, const float* uvA,
                                const float* uvB, const float* uvC);

/**
 * Computes tangents and binormals for an indexed triangle list over an interleaved
 * buffer of vertexCount vertices of `stride` bytes. Each vertex's corners are grouped by
 * how well their frames agree (dot products of tangents and of binormals at least
 * splitThreshold); each group becomes one output vertex, a copy of the input vertex with
 * the group's averaged tangent and binormal written at their offsets. Vertices no
 * triangle uses are dropped. On success the output (malloc'ed, the caller frees it) and
 * its vertex count are stored, the indices are rewritten to name the output vertices and
 * 0 is returned.
 *
 * Returns 1, leaving the indices as they were, for null buffers, an attribute that does
 * not fit inside the stride, an index outside the buffer, a triangle with a repeated
 * index, a vertex used by more than 32 corners, an output larger than 3 x vertexCount
 * vertices, or no memory. *vertexDataOut may then hold a partly written buffer (or
 * null) that the caller frees; *vertexCountOut counts the vertices in it.
 */
int MOXTVertexGenerateTangentSpace(unsigned* vertexCountOut, char** vertexDataOut, unsigned* indices,
                                   unsigned vertexCount, const char* vertexData, unsigned stride,
                                   unsigned positionOffset, EMOXTDataType positionType, unsigned normalOffset,
                                   EMOXTDataType normalType, unsigned uvOffset, EMOXTDataType uvType,
                                   unsigned tangentOffset, EMOXTDataType tangentType, unsigned binormalOffset,
                                   EMOXTDataType binormalType, unsigned triangleCount, float splitThreshold);
