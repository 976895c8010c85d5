#pragma once

// The Newell teapot as bicubic Bezier patches (public-domain data): ten patch kinds
// given for one quarter or one half of the pot, Z up, about 6.4 units wide.

/** Patches: 16 control point indices each, row by row. */
extern const int c_teapotPatches[10][16];
/** Control points: x, y, z. */
extern const double c_teapotPoints[127][3];
/**
 * Kinds 0-5 (rim, upper and lower body, lid top and rim, bottom) are repeated mirrored in
 * x, in y and in both; kinds 6-9 (handle, spout) mirrored in y only.
 */
constexpr int c_teapotRotationalKinds = 6;
