#pragma once

#include "toolkit/MOXTModelKIV.h"

// Baking of one mesh into world space, the per-mesh half of the scene flattening.
namespace moxtflatten
{

/**
 * A separate-channel mesh whose channels, indices, strips and bone batches agree with
 * its own counts (bone entries must be nodes below numNodes), so that baking reads
 * nothing outside it.
 */
bool MeshUsable(const SKIVMesh& mesh, uint32_t numNodes);

/**
 * Fills the zero-filled dst with a copy of src whose positions, normals, tangents and
 * binormals are Float and in world space at the model's current time: skinned by the
 * bone batches of src as placed by mesh node meshNode, or else transformed by that
 * node's world matrix. Bone data and batches are dropped. Returns false, with dst
 * holding what it has so far, when memory runs out or a vertex names a bone its batch
 * does not have.
 */
bool BakeMesh(CMOXTModelKIV& model, uint32_t meshNode, const SKIVMesh& src, SKIVMesh& dst);

} // namespace moxtflatten
