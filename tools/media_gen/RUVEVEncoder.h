#pragma once

#include "media_gen/GenImage.h"

#include <cstdint>
#include <vector>

/**
 * Encodes an RGBA image as a first-generation 4 bpp RUVEV surface: 4 x 4 blocks of 8
 * bytes (modulation word, then colour word, both little-endian) in Morton order, every
 * block opaque and in the plain modulation mode. Width and height must be powers of two
 * and at least 8; smaller MIP levels are encoded from their image tiled to 8 x 8, which
 * is how a decoder pads them. Returns an empty vector for a size it cannot encode.
 *
 * Each block takes a dark and a bright colour from the pixels around it; every pixel
 * then gets the modulation weight whose blend of the two decoded, interpolated colour
 * fields comes closest to it. Simple and sound rather than small or sharp.
 */
std::vector<uint8_t> EncodeRUVEV4(const SGenImage& image);

/** Decodes a surface made by EncodeRUVEV4 (or any 4 bpp RUVEV data) to RGBA. */
SGenImage DecodeRUVEV4(const std::vector<uint8_t>& data, unsigned width, unsigned height);
