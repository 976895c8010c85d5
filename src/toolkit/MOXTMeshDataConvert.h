#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

// Type conversion and component selection of one vertex channel, and packing of a
// mesh's positions into a smaller type. The channels must own their data (never a
// channel of an interleaved mesh). A channel that does not match its own fields
// (unknown type, more than four values per element, a stride shorter than the
// element, no data for its elements) is left as it is.

/**
 * Converts `count` elements of the channel to newType. A per-component new type gets
 * numComponents x the values of one old unit as components (one RGBA element becomes
 * four), a packed new type one component. The stride becomes the new element size.
 * Nothing happens without data, for the same type or for a type outside 1..18.
 */
void MOXTModelKIVDataConvert(CKIVData& channel, unsigned int count, EMOXTDataType newType);

/**
 * Packs the Float positions of a separate-channel mesh into newType (2..18): each axis
 * is scaled from the positions' box to the type's range and unpackMatrix is set to map
 * packed positions back. Returns 0 on success (also for a mesh without vertices, whose
 * unpackMatrix becomes identity) and 1 when the mesh is interleaved, its positions are
 * not Float with 3 or 4 components, or newType is not a packing type; the mesh,
 * unpackMatrix included, is then unchanged.
 */
unsigned int MOXTModelKIVScaleAndConvertVtxData(SKIVMesh& mesh, EMOXTDataType newType);

/**
 * Keeps the components named by up to four codes ('x', 'y', 'z', 'w', negated for a
 * negated component; a 0 ends the list) for `count` elements, in code order; at most the
 * old component count is kept. With no codes the data is released. Any other code
 * leaves the channel unchanged.
 */
void MOXTModelKIVDataShred(CKIVData& channel, unsigned int count, const int* codes);
