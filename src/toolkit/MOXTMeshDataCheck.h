#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

#include <cstdint>
#include <vector>

// Consistency checks that the mesh operations run before touching any data, and
// index access over a faces channel. A heap block does not know its size, so a
// channel is trusted to hold what its own fields promise (stride x element count);
// everything that can be checked against the mesh record is checked here.
namespace moxtmesh
{

/// Type size x numComponents; 0 for a type outside 1..18.
uint64_t ElementBytes(const CKIVData& c);

/// Values one element decodes to: numComponents x the values of one unit.
uint64_t ElementValues(const CKIVData& c);

/// A known type whose element holds 1 to 4 values, so one float 4-vector carries it whole.
bool FitsVector(const CKIVData& c);

/**
 * A channel that owns its data and can be read as `count` elements: absent (no
 * components), or a vector-sized element of a known type, a stride of at least the
 * element size and data whenever there are elements.
 */
bool OwnChannelUsable(const CKIVData& c, uint32_t count);

/// A channel of an interleaved mesh: absent, or a known type whose element ends inside
/// one vertex of vertexStride bytes.
bool InterleavedChannelUsable(const CKIVData& c, uint32_t vertexStride);

/// Every vertex channel of the mesh: vertex, normals, tangents, binormals, vertex
/// colours, each UVW channel, bone indices, bone weights (null uvws give none).
std::vector<CKIVData*> VertexChannels(SKIVMesh& m);

/// Indices the faces channel holds: 3 x numFaces for a list, numFaces + 2 x numStrips for strips.
uint64_t IndexCount(const SKIVMesh& m);

/// No strips, or strip lengths present and summing to numFaces.
bool StripsConsistent(const SKIVMesh& m);

/**
 * Faces data present as dense single-component UnsignedShort or UnsignedInt indices,
 * with consistent strips; with checkValues every index also names a vertex.
 */
bool FacesUsable(const SKIVMesh& m, bool checkValues);

/// Batch first triangles that ascend without passing numFaces (true without batches).
bool BatchOffsetsConsistent(const SKIVMesh& m);

/// Bone batches whose bone counts stay within batchBoneMax, whose bones are nodes
/// and whose first triangles ascend without passing numFaces.
bool BatchesConsistent(const SKIVMesh& m, uint32_t numNodes);

/// Index at a position of a faces channel checked by FacesUsable.
uint32_t IndexAt(const CKIVData& faces, uint64_t position);
void SetIndexAt(CKIVData& faces, uint64_t position, uint32_t value);

} // namespace moxtmesh
