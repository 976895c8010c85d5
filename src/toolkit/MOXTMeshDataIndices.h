#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

// Index-level edits of one mesh. Indices must be dense single-component
// UnsignedShort or UnsignedInt values with strip lengths that sum to numFaces;
// a mesh that does not match its own counts is left as it is.

/// numFaces + 2 x numStrips for strips, 3 x numFaces for a triangle list.
unsigned int MOXTModelKIVCountIndices(const SKIVMesh& mesh);

/**
 * Replaces every listed triangle's corners (i0, i1, i2) by (corner a, corner b,
 * corner c) of the old ones; each corner number is 0, 1 or 2. Strips are left as they
 * are: permuting three consecutive strip indices would not permute triangles.
 */
void MOXTModelKIVReorderFaces(SKIVMesh& mesh, int a, int b, int c);

/**
 * Expands an indexed interleaved mesh: numVertices becomes the index count and the
 * buffer holds a copy of the vertex each index named, in index order. The faces data is
 * released (type kept, no components, stride 0); numFaces and the strips stay, so the
 * mesh is drawn without indices. Separate-channel meshes and meshes whose indices name
 * missing vertices are left as they are.
 */
void MOXTModelKIVDeIndex(SKIVMesh& mesh);
