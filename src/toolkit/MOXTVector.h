#pragma once

#include "toolkit/MOXTMatrix.h"

// Value classes over the plain maths records. Layouts match MOXTVECTOR2f/3f/4f and
// MOXTMATRIXf, so a MOXTMat4 goes wherever a MOXTMATRIXf is expected.
//
// In the column-by-column reading of the 16 floats the MOXTMat4 product is the
// ordinary product this x r, and a vector times a matrix is the row vector times it:
// MOXTVec4 * m equals MOXTTransform of the vector by the transpose of m.

class MOXTVec3;
class MOXTVec4;
class MOXTMat3;
class MOXTMat4;

class MOXTVec2 : public MOXTVECTOR2f
{
public:
    MOXTVec2() : MOXTVECTOR2f{0.0f, 0.0f} {}
    MOXTVec2(float x_, float y_) : MOXTVECTOR2f{x_, y_} {}
    /// (v.x, v.y).
    explicit MOXTVec2(const MOXTVec3& v);
};

class MOXTVec3 : public MOXTVECTOR3f
{
public:
    MOXTVec3() : MOXTVECTOR3f{0.0f, 0.0f, 0.0f} {}
    MOXTVec3(float x_, float y_, float z_) : MOXTVECTOR3f{x_, y_, z_} {}
    MOXTVec3(const MOXTVECTOR3f& v) : MOXTVECTOR3f(v) {}
    /// (v.x, v.y, v.z); w is dropped, not divided by.
    explicit MOXTVec3(const MOXTVec4& v);

    /// x' = m2 z + (m1 y + m0 x), y' = m5 z + (m4 y + m3 x), z' = m8 z + (m6 x + m7 y).
    MOXTVec3 operator*(const MOXTMat3& m) const;
    MOXTVec3& operator*=(const MOXTMat3& m);
};

class MOXTVec4 : public MOXTVECTOR4f
{
public:
    MOXTVec4() : MOXTVECTOR4f{0.0f, 0.0f, 0.0f, 0.0f} {}
    MOXTVec4(float x_, float y_, float z_, float w_) : MOXTVECTOR4f{x_, y_, z_, w_} {}
    MOXTVec4(const MOXTVECTOR4f& v) : MOXTVECTOR4f(v) {}

    /// Component i = ((f[4i] x + f[4i+1] y) + f[4i+2] z) + f[4i+3] w.
    MOXTVec4 operator*(const MOXTMat4& m) const;
    MOXTVec4& operator*=(const MOXTMat4& m);
};

/// 3x3 matrix, element (i, j) of the row-major reading at f[3i + j].
class MOXTMat3
{
public:
    float f[9];

    /// Identity.
    MOXTMat3();
    /// The upper-left 3x3 of m.
    explicit MOXTMat3(const MOXTMat4& m);

    /// Upper-left 3x3 of the matching MOXTMatrixRotation?F.
    static MOXTMat3 RotationX(float angle);
    static MOXTMat3 RotationY(float angle);
    static MOXTMat3 RotationZ(float angle);
};

class MOXTMat4 : public MOXTMATRIXf
{
public:
    /// Identity.
    MOXTMat4();
    MOXTMat4(const MOXTMATRIXf& m) : MOXTMATRIXf(m) {}

    static MOXTMat4 RotationX(float angle);
    static MOXTMat4 RotationY(float angle);
    static MOXTMat4 RotationZ(float angle);

    /// Exactly MOXTMatrixMultiplyF(result, r, *this): r first, then this.
    MOXTMat4 operator*(const MOXTMat4& r) const;

    /// Affine inverse in single precision; a determinant of exactly 0 gives the identity.
    MOXTMat4 inverse() const;
    /// General inverse by linear solves; a singular matrix gives non-finite elements.
    MOXTMat4 inverseEx() const;

    /// View matrix; rightHanded matches MOXTMatrixLookAtRHF, otherwise MOXTMatrixLookAtLHF.
    static MOXTMat4 LookAt(const MOXTVec3& eye, const MOXTVec3& target, const MOXTVec3& up, bool rightHanded);
};

/// Same procedure and results as MOXTMatrixLinearEqSolveF.
void MOXTLinearEqSolve(float* res, float** rows, int n);
