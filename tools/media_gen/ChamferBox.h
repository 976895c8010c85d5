#pragma once

#include "media_gen/GenMesh.h"

#include <string>

/**
 * Box with rounded edges and corners, built as a stack of rounded-rectangle rings around
 * the Y axis: `filletSegments` ring steps round each edge, `heightSegments` run down the
 * sides. The rings of the top and bottom edge have their corner points on top of each
 * other, so the quads there that would have no area become single triangles. The sides
 * wrap the texture once around (the first point of every ring is repeated at u = 1);
 * top and bottom are flat caps of two triangles with vertices of their own.
 *
 * With 2 fillet and 5 height segments: 138 vertices and 204 triangles.
 */
SGenMesh MakeChamferBox(const std::string& name, const SGenVec3& halfSize, double radius, int filletSegments,
                        int heightSegments);
