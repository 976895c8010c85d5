#pragma once

#include "toolkit/MOXTModelKIVRecords.h"

/**
 * Switches a mesh between separate vertex channels and one interleaved buffer. Each
 * channel's element takes a slot of its size raised to a multiple of `alignment` bytes
 * (0: no padding). Interleaving places the channels by type size, 4-byte types first,
 * then 2-byte, then 1-byte types, and within one size in the order positions, normals,
 * tangents, binormals, vertex colours, UVW channels, bone indices, bone weights; every
 * channel then shares the buffer's stride. Separating gives each channel its own block
 * with its slot as stride. A channel without components ends up with no data and
 * stride 0. Nothing happens without vertices, without positions, or when a channel's
 * element does not fit its stride or (interleaved) the vertex.
 */
void MOXTModelKIVToggleInterleaved(SKIVMesh& mesh, unsigned int alignment);
