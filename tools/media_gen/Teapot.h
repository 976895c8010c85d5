#pragma once

#include "media_gen/GenMesh.h"

#include <string>

/**
 * The teapot, Y up, standing on y = -height / 2, each patch cut into 4 x 4 quads; the
 * quads that meet in a point at the top of the lid and at the centre of the bottom
 * lose their empty half. Vertices are shared where patches meet and their texture
 * coordinates agree: the body patches carry the coordinates of each patch copy, the
 * lid and spout patches those of their kind (mirrored copies share them), the bottom
 * is wrapped once around the axis and the handle runs as one tube. 669 vertices and
 * 992 triangles.
 */
SGenMesh MakeTeapot(const std::string& name, double scale);
