#pragma once

#include "media_gen/GenImage.h"

// Procedural pictures of the built-in textures, top row first. All are seamless when
// tiled, so that wrapping filters and the codec's interpolation see no edge.

/** Light grey checkerboard with a darker grid and a tinted square at every eighth cell. */
SGenImage DefaultPattern(unsigned size);
/** Sandstone tiles with grout lines and a little colour variation per tile. */
SGenImage BasePattern(unsigned size);
/** Height of the tiles of BasePattern as a normal map (RGB normal, alpha the height). */
SGenImage NormalPattern(unsigned size);
/** Sky over ground seen in a mirror ball, for a reflection lookup. */
SGenImage ReflectionPattern(unsigned size);
/** Rippled water with bright caustic lines, for a refraction lookup. */
SGenImage RefractionPattern(unsigned size);
/** One face (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z) of a sky-and-ground cube map. */
SGenImage CubeFacePattern(unsigned size, int face);
/** Smooth swirls of film thickness, one 8-bit channel. */
SGenImage ThicknessPattern(unsigned size);
