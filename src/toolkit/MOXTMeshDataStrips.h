#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

/**
 * Turns strips into a triangle list or a triangle list into strips, keeping every
 * triangle and its corner order. Strips decode with the usual alternating winding:
 * triangle j of a strip is (e-2, e-1, e) for even j and (e-1, e-2, e) for odd j, e
 * being its last index. A list is joined greedily into strips; no strip crosses the
 * start of a bone batch. Meshes without indexed triangles, and meshes whose indices,
 * strip lengths or batch offsets do not match their counts, are left as they are.
 */
void MOXTModelKIVToggleStrips(SKIVMesh& mesh);
