#pragma once

// Plain maths records and the free functions over them.
//
// Matrices are 16 floats read as a row-major matrix acting on row vectors
// (p' = p x M, translation in f[12], f[13], f[14]); the same memory read column
// by column is the column-vector matrix OpenGL expects, so records go to the GL
// without transposing. MOXTMatrixMultiplyF(out, A, B) is "A, then B".
// Every function reads all of its inputs before writing, so out may alias an input.

struct MOXTMATRIXf
{
    float f[16];
};

struct MOXTVECTOR2f
{
    float x, y;
};

struct MOXTVECTOR3f
{
    float x, y, z;
};

struct MOXTVECTOR4f
{
    float x, y, z, w;
};

/// Quaternion (x, y, z, w); w is the scalar part.
struct MOXTQUATERNIONf
{
    float x, y, z, w;
};

// ---- Matrix builders ---------------------------------------------------------

void MOXTMatrixIdentityF(MOXTMATRIXf& m);
void MOXTMatrixTranslationF(MOXTMATRIXf& m, float x, float y, float z);
void MOXTMatrixScalingF(MOXTMATRIXf& m, float x, float y, float z);
/// Rotations about the axes; angle in radians.
void MOXTMatrixRotationXF(MOXTMATRIXf& m, float angle);
void MOXTMatrixRotationYF(MOXTMATRIXf& m, float angle);
void MOXTMatrixRotationZF(MOXTMATRIXf& m, float angle);
void MOXTMatrixTransposeF(MOXTMATRIXf& out, const MOXTMATRIXf& in);

/// out = the transform by a followed by the transform by b.
void MOXTMatrixMultiplyF(MOXTMATRIXf& out, const MOXTMATRIXf& a, const MOXTMATRIXf& b);

/// Inverse of an affine matrix (in's f[3], f[7], f[11], f[15] are not read).
/// A singular matrix leaves out untouched, so initialise out when a defined result is needed.
void MOXTMatrixInverseF(MOXTMATRIXf& out, const MOXTMATRIXf& in);

/// General 4x4 inverse by four linear solves; no singularity test.
void MOXTMatrixInverseExF(MOXTMATRIXf& out, const MOXTMATRIXf& in);

/// Solves n equations; row r holds n + 1 floats [b, a1 .. an] for a1*x1 + .. + an*xn = b.
/// The solution goes to res[0 .. n-1]; the rows are overwritten.
void MOXTMatrixLinearEqSolveF(float* res, float** rows, int n);

/// View matrices looking from eye at at.
void MOXTMatrixLookAtLHF(MOXTMATRIXf& out, const MOXTVECTOR3f& eye, const MOXTVECTOR3f& at,
                         const MOXTVECTOR3f& up);
void MOXTMatrixLookAtRHF(MOXTMATRIXf& out, const MOXTVECTOR3f& eye, const MOXTVECTOR3f& at,
                         const MOXTVECTOR3f& up);

/// Perspective projections; fovy in radians. rotate appends a quarter turn about Z
/// (for portrait displays) and uses 1/aspect.
void MOXTMatrixPerspectiveFovLHF(MOXTMATRIXf& out, float fovy, float aspect, float nearPlane, float farPlane,
                                 bool rotate);
void MOXTMatrixPerspectiveFovRHF(MOXTMATRIXf& out, float fovy, float aspect, float nearPlane, float farPlane,
                                 bool rotate);

/// Orthographic projections of a w x h view volume; rotate prepends a quarter turn about Z.
void MOXTMatrixOrthoLHF(MOXTMATRIXf& out, float w, float h, float nearPlane, float farPlane, bool rotate);
void MOXTMatrixOrthoRHF(MOXTMATRIXf& out, float w, float h, float nearPlane, float farPlane, bool rotate);

// ---- 3-vectors ---------------------------------------------------------------

/// Unit vector; a zero vector gives non-finite components.
void MOXTMatrixVec3NormalizeF(MOXTVECTOR3f& out, const MOXTVECTOR3f& v);
void MOXTMatrixVec3CrossProductF(MOXTVECTOR3f& out, const MOXTVECTOR3f& a, const MOXTVECTOR3f& b);
float MOXTMatrixVec3DotProductF(const MOXTVECTOR3f& a, const MOXTVECTOR3f& b);
float MOXTMatrixVec3LengthF(const MOXTVECTOR3f& v);
/// out = a at t = 0, b at t = 1.
void MOXTMatrixVec3LerpF(MOXTVECTOR3f& out, const MOXTVECTOR3f& a, const MOXTVECTOR3f& b, float t);

// ---- Quaternions ---------------------------------------------------------------

void MOXTMatrixQuaternionIdentityF(MOXTQUATERNIONf& q);
/// Rotation by angle (radians) about axis; the axis is not normalised first.
void MOXTMatrixQuaternionRotationAxisF(MOXTQUATERNIONf& q, const MOXTVECTOR3f& axis, float angle);
/// A zero quaternion stays unchanged.
void MOXTMatrixQuaternionNormalizeF(MOXTQUATERNIONf& q);
void MOXTMatrixQuaternionToAxisAngleF(const MOXTQUATERNIONf& q, MOXTVECTOR3f& axis, float& angle);
/// Spherical interpolation from a (t = 0) to b (t = 1); t outside 0..1 gives the identity.
void MOXTMatrixQuaternionSlerpF(MOXTQUATERNIONf& out, const MOXTQUATERNIONf& a, const MOXTQUATERNIONf& b,
                                float t);
void MOXTMatrixRotationQuaternionF(MOXTMATRIXf& m, const MOXTQUATERNIONf& q);
/// Normalised Hamilton product a * b.
void MOXTMatrixQuaternionMultiplyF(MOXTQUATERNIONf& out, const MOXTQUATERNIONf& a, const MOXTQUATERNIONf& b);
