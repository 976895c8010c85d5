#pragma once

#include "toolkit/MOXTModelKIV.h"

/**
 * Carries each source material's texture references, blend settings and effect over
 * to the first not yet merged destination material of the same name (a second source
 * material of that name goes to the second, and so on). Texture references are merged
 * with MergeTexture; opacity, colours, shininess and user data stay as the destination
 * has them. Returns 0 on success (also when either model has no materials) and 1 when
 * memory runs out, a material array is missing or a texture merge fails; materials
 * merged before that keep their changes.
 */
unsigned int MOXTModelKIVMergeMaterials(const CMOXTModelKIV& src, CMOXTModelKIV& dst);

/**
 * Merges one texture reference. A source index outside the source's textures changes
 * nothing. A destination index of -1 appends a copy of the source texture's name to
 * the destination and points the index at it. Otherwise the destination texture takes
 * the source's name when the two differ only after the source's first '.' and in no
 * more than one '.'-separated part, or when one name is a prefix of the other
 * ("stone.png" becomes "stone.tga", "stone" becomes "stone.tga", "brick.png" and
 * "a.b.png" against "a.c.png" stay). Returns false when the destination's texture
 * array cannot grow or the destination index names no texture.
 */
bool MergeTexture(const CMOXTModelKIV& src, CMOXTModelKIV& dst, const int& srcIndex, int& dstIndex);
