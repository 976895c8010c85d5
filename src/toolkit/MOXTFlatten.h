#pragma once

#include "toolkit/MOXTModelKIV.h"

/**
 * Replaces the content of `out` with a static copy of `in` baked into world space at
 * in's current frame: every mesh node gets a mesh of its own with Float positions,
 * normals, tangents and binormals in world space (skinned meshes deformed by their
 * bones, bone data dropped), every node loses its parent and animation, and the nodes
 * that are not mesh nodes keep their world placement as one matrix key. Cameras,
 * lights, textures and materials are copied; the result has no frames. in's world
 * matrix caches are used and filled as by GetWorldMatrix.
 *
 * Returns 0 on success. Returns 1, leaving `out` empty, for an interleaved mesh, a mesh
 * whose channels, indices, strips or bone batches do not match its own counts, a vertex
 * naming a bone its batch lacks, a scene whose arrays do not match their counts, a
 * model without its caches, or no memory; and 1 without touching anything when `in`
 * and `out` are the same model.
 */
unsigned int MOXTModelKIVFlattenToWorldSpace(CMOXTModelKIV& in, CMOXTModelKIV& out);
