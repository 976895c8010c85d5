#pragma once

#include "toolkit/MOXTMatrix.h"

// Geometry helpers over the maths records. Matrices follow the row-vector
// convention (p' = p x M, translation in f[12..14]); strides are in bytes.

/// Axis-aligned box as its eight corners: bit 2 of the index selects the maximum x,
/// bit 1 the maximum y, bit 0 the maximum z.
struct MOXTBOUNDINGBOX_TAG
{
    MOXTVECTOR3f Point[8];
};

/// Box around n points; a point moves a bound only when strictly beyond it, so NaN
/// coordinates never enter. n < 1 gives a box of eight zero corners.
void MOXTBoundingBoxCompute(MOXTBOUNDINGBOX_TAG* box, const MOXTVECTOR3f* points, int n);
/// The same over n points whose three floats start at data + offset + k * stride.
void MOXTBoundingBoxComputeInterleaved(MOXTBOUNDINGBOX_TAG* box, const unsigned char* data, int n, int offset,
                                       int stride);
/// Frustum test against a view-projection matrix: false when the box is certainly
/// outside; *needZClip tells whether a visible box crosses the near plane.
bool MOXTBoundingBoxIsVisible(const MOXTBOUNDINGBOX_TAG* box, const MOXTMATRIXf* m, bool* needZClip);

/// out = in x M (all four components). out and in must not overlap.
void MOXTTransform(MOXTVECTOR4f* out, const MOXTVECTOR4f* in, const MOXTMATRIXf* m);
/// For each of count vectors: out = (x, y, z, 1) x M.
void MOXTTransformVec3Array(MOXTVECTOR4f* out, int outStride, const MOXTVECTOR3f* in, int inStride,
                            const MOXTMATRIXf* m, int count);
/// For count packed vectors: out = xyz of (x, y, z, w) x M; w = 1 for points, 0 for directions.
void MOXTTransformArray(MOXTVECTOR3f* out, const MOXTVECTOR3f* in, int count, const MOXTMATRIXf* m, float w);
/// Transforms count points by the affine inverse of m; a matrix that cannot be
/// inverted copies the points unchanged.
void MOXTTransformArrayBack(MOXTVECTOR3f* out, const MOXTVECTOR3f* in, int count, const MOXTMATRIXf* m);
/// Solves out x M = in.
void MOXTTransformBack(MOXTVECTOR4f* out, const MOXTVECTOR4f* in, const MOXTMATRIXf* m);

/// Point where the line p0-p1 meets the plane a x + b y + c z + d = 0; a line
/// parallel to the plane gives non-finite values.
void MOXTMiscCalculateIntersectionLinePlane(MOXTVECTOR3f* out, const float plane[4], const MOXTVECTOR3f* p0,
                                            const MOXTVECTOR3f* p1);
/// Polygon of the plane visible from `from` up to the distance far; writes up to 5
/// vertices of three floats, stride bytes apart, and returns their count.
int MOXTMiscCalculateInfinitePlane(float* out, int stride, const MOXTVECTOR4f* plane, const MOXTMATRIXf* m,
                                   const MOXTVECTOR3f* from, float far);

/// Allocates a skybox cube of 24 vertices (three floats each) and 24 texture
/// coordinates (two floats each); release with MOXTDestroySkybox.
void MOXTCreateSkybox(float scale, bool adjustUV, int textureSize, float** vertices, float** uvs);
void MOXTDestroySkybox(float* vertices, float* uvs);

/// Smallest power of two >= value, shifted left by n - 1 when n >= 2; 0 for value 0 or n < 0.
unsigned int MOXTGetPOTHigher(unsigned int value, int n);
/// Next power of two below that (halved n - 1 more times, never below 1); 0 for value 0 or n < 0.
unsigned int MOXTGetPOTLower(unsigned int value, int n);
