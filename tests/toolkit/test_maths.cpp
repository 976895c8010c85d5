/*
 * Checks the matrix, quaternion, projection and vector toolkit against hand-worked values and
 * against itself. The helpers in the anonymous namespace build input matrices and compare results,
 * either within a tolerance or bit by bit, and the tests feed them to the free functions first and
 * to the class wrappers near the end. Several tests tie two routes together, such as an axis
 * rotation built directly and through a quaternion. Matrices are stored row by row with the
 * translation in f[12] to f[14], and points are row vectors, so the left factor of a free-function
 * product acts first.
 */
#include "toolkit/MOXTGeometry.h"
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTVector.h"

#include "support/maths_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

using mathstest::ExpectNear;

// Rounded to float, so c_Pi / 2 is not an exact quarter turn and cosines taken from it are tiny
// rather than zero.
const float c_Pi = 3.14159265358979f;

// Fills the elements in storage order, so each group of four in the list is one row. The list must
// not exceed 16 values, as nothing stops the index; a shorter list leaves the remaining elements
// as the declaration left them.
MOXTMATRIXf Mat(std::initializer_list<float> v)
{
    MOXTMATRIXf m;
    int i = 0;
    for (float x : v)
        m.f[i++] = x;
    return m;
}

MOXTMATRIXf Translation(float x, float y, float z)
{
    MOXTMATRIXf m;
    MOXTMatrixTranslationF(m, x, y, z);
    return m;
}

MOXTMATRIXf Scaling(float x, float y, float z)
{
    MOXTMATRIXf m;
    MOXTMatrixScalingF(m, x, y, z);
    return m;
}

// A general affine matrix: rotation, non-uniform scale and translation.
MOXTMATRIXf Affine()
{
    // Scale acts first, then rotation, then translation. Because the translation is the last
    // factor it is neither scaled nor turned, and the bottom row holds 4, -5, 6 as given.
    MOXTMATRIXf r, s, t, tmp, out;
    MOXTMatrixRotationYF(r, 0.7f);
    MOXTMatrixScalingF(s, 2.0f, 0.5f, 3.0f);
    MOXTMatrixTranslationF(t, 4.0f, -5.0f, 6.0f);
    MOXTMatrixMultiplyF(tmp, s, r);
    MOXTMatrixMultiplyF(out, tmp, t);
    return out;
}

// The tolerance is absolute and applies per element. Passing 0 demands an exact identity, which
// suits results that are assigned rather than computed.
void ExpectIdentity(const MOXTMATRIXf& m, float tol = 1e-5f)
{
    MOXTMATRIXf id;
    MOXTMatrixIdentityF(id);
    ExpectNear(m, id, tol);
}

// Stricter than comparing floats: 0 and -0 count as different, and a NaN matches the same NaN
// pattern. It suits cases where both sides must come from the same arithmetic or where nothing may
// have been written.
bool SameBits(const MOXTMATRIXf& a, const MOXTMATRIXf& b)
{
    return std::memcmp(a.f, b.f, sizeof(a.f)) == 0;
}

} // namespace

TEST(MatrixMultiply, FirstOperandIsAppliedFirst)
{
    MOXTMATRIXf out;
    // The offset (1, 2, 3) is applied before the doubling, so it is doubled as well and the bottom
    // row becomes (2, 4, 6).
    MOXTMatrixMultiplyF(out, Translation(1, 2, 3), Scaling(2, 2, 2));
    EXPECT_EQ(out.f[12], 2.0f);
    EXPECT_EQ(out.f[13], 4.0f);
    EXPECT_EQ(out.f[14], 6.0f);

    // With the scale first the offset stays (1, 2, 3), while the doubling still shows on the
    // diagonal. Together the two products pin the operand order.
    MOXTMatrixMultiplyF(out, Scaling(2, 2, 2), Translation(1, 2, 3));
    EXPECT_EQ(out.f[12], 1.0f);
    EXPECT_EQ(out.f[13], 2.0f);
    EXPECT_EQ(out.f[14], 3.0f);
    EXPECT_EQ(out.f[0], 2.0f);
}

TEST(MatrixMultiply, RowTimesColumnOfGeneralMatrices)
{
    const MOXTMATRIXf a = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const MOXTMATRIXf b = Mat({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1});
    MOXTMATRIXf out;
    MOXTMatrixMultiplyF(out, a, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Small whole numbers keep each sum exact, so equality is fair. For i = 0, j = 0 the
            // row (1, 2, 3, 4) meets the column (2, 0, 1, 0) and gives 2 + 0 + 3 + 0 = 5.
            float e = 0;
            for (int k = 0; k < 4; ++k)
                e += a.f[4 * i + k] * b.f[4 * k + j];
            EXPECT_EQ(out.f[4 * i + j], e) << i << "," << j;
        }
}

TEST(MatrixMultiply, OutputMayAliasEitherInput)
{
    const MOXTMATRIXf a = Affine();
    const MOXTMATRIXf b = Mat({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1});
    // x and y start as copies of the operands and are then overwritten by their own products. A
    // multiply that wrote elements straight into the output would read already changed inputs for
    // later elements.
    MOXTMATRIXf expected, x = a, y = b;
    MOXTMatrixMultiplyF(expected, a, b);
    MOXTMatrixMultiplyF(x, x, b);
    MOXTMatrixMultiplyF(y, a, y);
    EXPECT_TRUE(SameBits(x, expected));
    EXPECT_TRUE(SameBits(y, expected));
}

// The rotation builders and the quaternion matrix must agree on the sense of
// rotation for every axis.
TEST(MatrixRotation, AxisBuildersMatchQuaternionMatrix)
{
    struct Case
    {
        // The three builders share one signature, so a plain function pointer lets a single loop
        // cover them all.
        void (*build)(MOXTMATRIXf&, float);
        MOXTVECTOR3f axis;
    };
    const Case cases[] = {{MOXTMatrixRotationXF, {1, 0, 0}},
                          {MOXTMatrixRotationYF, {0, 1, 0}},
                          {MOXTMatrixRotationZF, {0, 0, 1}}};
    for (const Case& c : cases)
        for (float angle : {0.3f, -1.2f, 2.5f})
        {
            MOXTMATRIXf fromAxis, fromQuat;
            c.build(fromAxis, angle);
            MOXTQUATERNIONf q;
            MOXTMatrixQuaternionRotationAxisF(q, c.axis, angle);
            MOXTMatrixRotationQuaternionF(fromQuat, q);
            ExpectNear(fromAxis, fromQuat);
        }
}

TEST(MatrixRotation, ElementPlacement)
{
    MOXTMATRIXf m;
    // Computed with the float overloads of sine and cosine, and compared exactly below, so the
    // builders must arrive at the same float values.
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    MOXTMatrixRotationXF(m, 0.5f);
    // The minus sign sits above the diagonal for X and Z but below it for Y, where f[2] is +s and
    // f[8] is -s. Code that reads these elements directly depends on that pattern.
    EXPECT_EQ(m.f[6], -s);
    EXPECT_EQ(m.f[9], s);
    MOXTMatrixRotationYF(m, 0.5f);
    EXPECT_EQ(m.f[2], s);
    EXPECT_EQ(m.f[8], -s);
    EXPECT_EQ(m.f[0], c);
    MOXTMatrixRotationZF(m, 0.5f);
    EXPECT_EQ(m.f[1], -s);
    EXPECT_EQ(m.f[4], s);
    EXPECT_EQ(m.f[15], 1.0f);
}

TEST(MatrixTranspose, SwapsAndAllowsAliasing)
{
    MOXTMATRIXf m = Mat({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Source and destination are the same object, so each mirrored pair has to be exchanged, not
    // copied one way. Copying f[4] = 5 into f[1] without keeping the old 2 would leave 5 in both
    // places.
    MOXTMatrixTransposeF(m, m);
    EXPECT_EQ(m.f[1], 5.0f);
    EXPECT_EQ(m.f[4], 2.0f);
    EXPECT_EQ(m.f[3], 13.0f);
    EXPECT_EQ(m.f[12], 4.0f);
}

TEST(MatrixInverse, InvertsAffineMatrix)
{
    const MOXTMATRIXf a = Affine();
    MOXTMATRIXf inv, prod;
    MOXTMatrixInverseF(inv, a);
    // The inverse is tried on both sides, since rounding differs between a x inv and inv x a.
    MOXTMatrixMultiplyF(prod, a, inv);
    ExpectIdentity(prod);
    MOXTMatrixMultiplyF(prod, inv, a);
    ExpectIdentity(prod);
}

TEST(MatrixInverse, RelativeThresholdKeepsTinyScales)
{
    MOXTMATRIXf inv;
    // A refused inversion leaves its output alone, so starting from the identity makes a refusal
    // show up as 1 where 1e6 is expected.
    MOXTMatrixIdentityF(inv);
    // The determinant is about 1e-18. A fixed cut-off for singular matrices would reject it,
    // whereas one measured against the size of the terms accepts it, because nothing cancels here.
    MOXTMatrixInverseF(inv, Scaling(1e-6f, 1e-6f, 1e-6f));
    EXPECT_NEAR(inv.f[0], 1e6f, 1.0f);
    EXPECT_NEAR(inv.f[5], 1e6f, 1.0f);
    EXPECT_NEAR(inv.f[10], 1e6f, 1.0f);
}

TEST(MatrixInverse, SingularLeavesOutputUntouched)
{
    // Rows (1,2,3), (1,2,3), (4,5,7): the six determinant terms cancel exactly.
    const MOXTMATRIXf singular = Mat({1, 2, 3, 0, 1, 2, 3, 0, 4, 5, 7, 0, 0, 0, 0, 1});
    // The value 9 occurs nowhere in the input, so a partial write, a zero fill or a reset to the
    // identity would all change the bits.
    MOXTMATRIXf out = Mat({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    const MOXTMATRIXf before = out;
    MOXTMatrixInverseF(out, singular);
    EXPECT_TRUE(SameBits(out, before));
}

TEST(MatrixInverse, IgnoresFourthColumnAndAliases)
{
    MOXTMATRIXf a = Affine();
    MOXTMATRIXf b = a;
    // Elements 3, 7 and 11 form the fourth column, which is 0 in an affine matrix. The inverse
    // must not read them, so junk there has to give the very same bits.
    b.f[3] = 5.0f;
    b.f[7] = -2.0f;
    b.f[11] = 7.0f;
    MOXTMATRIXf ia, ib;
    MOXTMatrixInverseF(ia, a);
    MOXTMatrixInverseF(ib, b);
    EXPECT_TRUE(SameBits(ia, ib));
    // Runs last because it overwrites a, which the earlier calls still need as input.
    MOXTMatrixInverseF(a, a);
    EXPECT_TRUE(SameBits(a, ia));
}

TEST(MatrixInverseEx, InvertsProjection)
{
    MOXTMATRIXf p, inv, prod;
    // A perspective matrix carries its -1 in the fourth column and a 0 in f[15], exactly what
    // MOXTMatrixInverseF ignores, so the general form is needed here.
    MOXTMatrixPerspectiveFovRHF(p, 1.0f, 1.5f, 0.5f, 50.0f, false);
    MOXTMatrixInverseExF(inv, p);
    MOXTMatrixMultiplyF(prod, p, inv);
    // The wider tolerance allows for the rounding of a full 4 x 4 inverse with a far to near ratio
    // of 100.
    ExpectIdentity(prod, 1e-4f);
}

TEST(LinearEqSolve, SolvesSystemWithPivotSwap)
{
    // x + 2y + 3z = 14, 2x + y = 4, 3x + 5y = 13: only the first row has z, so it is
    // swapped to the bottom before elimination. Solution (1, 2, 3).
    float r0[] = {14, 1, 2, 3};
    // Each row holds the constant first and the coefficients after it, so {4, 2, 1, 0} reads 2x +
    // y + 0z = 4. An n-unknown system needs n + 1 floats per row.
    float r1[] = {4, 2, 1, 0};
    float r2[] = {13, 3, 5, 0};
    float* rows[] = {r0, r1, r2};
    float x[3];
    MOXTMatrixLinearEqSolveF(x, rows, 3);
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
    EXPECT_NEAR(x[1], 2.0f, 1e-5f);
    EXPECT_NEAR(x[2], 3.0f, 1e-5f);
    // The swap moved the z row into last place.
    EXPECT_EQ(rows[2][0], 14.0f);
    EXPECT_EQ(rows[2][3], 3.0f);
}

TEST(LinearEqSolve, SingleEquationAndClassWrapper)
{
    // The smallest system, 3x = 6, has nothing to eliminate and reduces to one division.
    float r0[] = {6, 3};
    float* rows[] = {r0};
    float x;
    MOXTMatrixLinearEqSolveF(&x, rows, 1);
    EXPECT_EQ(x, 2.0f);

    // The rows mean y0 + y1 = 5 and y0 - y1 = 1, so adding them gives 2 y0 = 6 and the solution
    // (3, 2).
    float a0[] = {5, 1, 1};
    float a1[] = {1, 1, -1};
    float* rows2[] = {a0, a1};
    float y[2];
    MOXTLinearEqSolve(y, rows2, 2);
    EXPECT_NEAR(y[0], 3.0f, 1e-6f);
    EXPECT_NEAR(y[1], 2.0f, 1e-6f);
}

TEST(LookAt, FreeFunctionsRightAndLeftHanded)
{
    const MOXTVECTOR3f eye = {0, 0, 5}, at = {0, 0, 0}, up = {0, 1, 0};
    MOXTMATRIXf m;
    // The right-handed view takes its z axis from target to eye, here (0, 0, 1). f[14] is minus
    // the eye's distance along that axis, which is -5.
    MOXTMatrixLookAtRHF(m, eye, at, up);
    EXPECT_FLOAT_EQ(m.f[10], 1.0f);
    EXPECT_FLOAT_EQ(m.f[14], -5.0f);
    EXPECT_FLOAT_EQ(m.f[0], 1.0f);
    EXPECT_FLOAT_EQ(m.f[5], 1.0f);
    EXPECT_EQ(m.f[15], 1.0f);

    // The left-handed z axis points from eye to target, (0, 0, -1), which flips f[10] and f[14].
    // The x axis follows from up and z, so f[0] turns negative as well.
    MOXTMatrixLookAtLHF(m, eye, at, up);
    EXPECT_FLOAT_EQ(m.f[10], -1.0f);
    EXPECT_FLOAT_EQ(m.f[14], 5.0f);
    EXPECT_FLOAT_EQ(m.f[0], -1.0f);
}

TEST(LookAt, RightHandedMapsTargetOntoNegativeZ)
{
    const MOXTVECTOR3f eye = {3, 4, -2}, at = {-1, 1, 5}, up = {0, 1, 0};
    MOXTMATRIXf m;
    MOXTMatrixLookAtRHF(m, eye, at, up);
    MOXTVECTOR4f in = {at.x, at.y, at.z, 1}, out;
    MOXTTransform(&out, &in, &m);
    // The offset from eye to target is (-4, -3, 7), with squares 16, 9 and 49. The view keeps
    // lengths, so the target must land on the axis at -sqrt(74), about -8.6.
    const float dist = std::sqrt(16.0f + 9.0f + 49.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, -dist, 1e-4f);
}

TEST(Projection, PerspectiveValues)
{
    MOXTMATRIXf m;
    // With a 90-degree field the scale is 1 / tan(45) = 1. Depth uses -(3 + 1) / (3 - 1) = -2 and
    // -2 * 3 * 1 / (3 - 1) = -3, so the near plane z = -1 divides to -1 and the far plane z = -3
    // to 1.
    MOXTMatrixPerspectiveFovRHF(m, c_Pi / 2, 1, 1, 3, false);
    EXPECT_FLOAT_EQ(m.f[0], 1.0f);
    EXPECT_FLOAT_EQ(m.f[5], 1.0f);
    EXPECT_FLOAT_EQ(m.f[10], -2.0f);
    EXPECT_EQ(m.f[11], -1.0f);
    EXPECT_FLOAT_EQ(m.f[14], -3.0f);
    EXPECT_EQ(m.f[15], 0.0f);

    // The left-handed form has another depth range: 3 / (3 - 1) = 1.5 and -1.5 send z = 1 to 0 and
    // z = 3 to 1. The aspect of 2 halves f[0].
    MOXTMatrixPerspectiveFovLHF(m, c_Pi / 2, 2, 1, 3, false);
    EXPECT_FLOAT_EQ(m.f[0], 0.5f);
    EXPECT_FLOAT_EQ(m.f[5], 1.0f);
    EXPECT_FLOAT_EQ(m.f[10], 1.5f);
    EXPECT_EQ(m.f[11], 1.0f);
    EXPECT_FLOAT_EQ(m.f[14], -1.5f);
}

// The quarter turn comes after the perspective projection but before the
// orthographic one, and its sense differs between the perspective forms.
TEST(Projection, RotatedFormsOrderAndSense)
{
    // The float cosine of a quarter turn is this small residue, not 0. The rotated matrix keeps
    // it, scaled by 2, so f[0] is compared with that product within a very tight tolerance.
    const float cq = -4.3711388e-08f;
    MOXTMATRIXf m;
    MOXTMatrixPerspectiveFovRHF(m, c_Pi / 2, 2, 1, 3, true); // a = 1/2, so f0 of P = 2
    EXPECT_FLOAT_EQ(m.f[1], 2.0f);
    EXPECT_FLOAT_EQ(m.f[4], -1.0f);
    EXPECT_NEAR(m.f[0], 2.0f * cq, 1e-12f);

    // The signs are opposite to the right-handed case: f[1] goes from 2 to -2 and f[4] from -1 to
    // 1, so the turn runs the other way.
    MOXTMatrixPerspectiveFovLHF(m, c_Pi / 2, 2, 1, 3, true);
    EXPECT_FLOAT_EQ(m.f[1], -2.0f);
    EXPECT_FLOAT_EQ(m.f[4], 1.0f);

    // P has 2 / 4 = 0.5 and 2 / 2 = 1 on its diagonal. Turning after P instead would swap the
    // sizes and give f[1] = 0.5 and f[4] = -1.
    MOXTMatrixOrthoRHF(m, 4, 2, 1, 3, true);
    EXPECT_FLOAT_EQ(m.f[1], 1.0f);  // row 0 of Rz x P picks row 1 of P
    EXPECT_FLOAT_EQ(m.f[4], -0.5f); // -1 x row 0 of P
    MOXTMatrixOrthoLHF(m, 4, 2, 1, 3, true);
    EXPECT_FLOAT_EQ(m.f[1], 1.0f);
    EXPECT_FLOAT_EQ(m.f[4], -0.5f);
}

TEST(Projection, OrthographicValues)
{
    MOXTMATRIXf m;
    // Right-handed depth runs from 0 to 1 here, unlike the perspective form: z = -1 gives 0.5 -
    // 0.5 = 0 and z = -3 gives 1.5 - 0.5 = 1. The left-handed form only flips f[10].
    MOXTMatrixOrthoRHF(m, 4, 2, 1, 3, false);
    EXPECT_FLOAT_EQ(m.f[0], 0.5f);
    EXPECT_FLOAT_EQ(m.f[5], 1.0f);
    EXPECT_FLOAT_EQ(m.f[10], -0.5f);
    EXPECT_FLOAT_EQ(m.f[14], -0.5f);
    EXPECT_EQ(m.f[15], 1.0f);
    MOXTMatrixOrthoLHF(m, 4, 2, 1, 3, false);
    EXPECT_FLOAT_EQ(m.f[10], 0.5f);
    EXPECT_FLOAT_EQ(m.f[14], -0.5f);
}

TEST(Vec3, BasicOperations)
{
    MOXTVECTOR3f out;
    MOXTMatrixVec3NormalizeF(out, {3, 4, 0});
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.8f);
    EXPECT_EQ(out.z, 0.0f);

    // A zero vector is divided by its zero length without a guard, so callers get a non-finite
    // result and must test for zero length themselves. The quaternion version behaves differently.
    MOXTMatrixVec3NormalizeF(out, {0, 0, 0});
    EXPECT_FALSE(std::isfinite(out.x));

    MOXTMatrixVec3CrossProductF(out, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(out.z, 1.0f);
    MOXTMatrixVec3CrossProductF(out, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(out.z, -1.0f);
    MOXTMatrixVec3CrossProductF(out, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(out.x, -3.0f);
    EXPECT_EQ(out.y, 6.0f);
    EXPECT_EQ(out.z, -3.0f);

    EXPECT_EQ(MOXTMatrixVec3DotProductF({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ(MOXTMatrixVec3LengthF({2, 3, 6}), 7.0f);

    // Each component is start + 0.25 * (end - start), so y goes from 10 to 10 + 0.25 * 10 = 12.5.
    // The inputs are chosen to be exact in binary.
    MOXTMatrixVec3LerpF(out, {0, 10, -2}, {4, 20, 2}, 0.25f);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 12.5f);
    EXPECT_EQ(out.z, -1.0f);
}

TEST(Quaternion, AxisAngleRoundTrip)
{
    MOXTQUATERNIONf q;
    MOXTMatrixQuaternionRotationAxisF(q, {0, 2, 0}, 1.0f); // axis not unit: result still normalised
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    MOXTVECTOR3f axis;
    float angle;
    MOXTMatrixQuaternionRotationAxisF(q, {0, 1, 0}, 1.0f);
    MOXTMatrixQuaternionToAxisAngleF(q, axis, angle);
    EXPECT_NEAR(angle, 1.0f, 1e-5f);
    EXPECT_NEAR(axis.y, 1.0f, 1e-5f);

    // The identity has no defined axis, because the sine of its half angle is 0. The conversion
    // reports angle 0 with a zero axis instead of dividing, so the axis is not always a unit
    // vector.
    MOXTMatrixQuaternionIdentityF(q);
    EXPECT_EQ(q.w, 1.0f);
    MOXTMatrixQuaternionToAxisAngleF(q, axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);
}

TEST(Quaternion, NormalizeLeavesZeroAlone)
{
    // A zero quaternion has no direction to keep, so it must come back as zero and not as NaN. The
    // second input has length 5, giving 3 / 5 and 4 / 5.
    MOXTQUATERNIONf q = {0, 0, 0, 0};
    MOXTMatrixQuaternionNormalizeF(q);
    EXPECT_EQ(q.w, 0.0f);
    q = {0, 3, 0, 4};
    MOXTMatrixQuaternionNormalizeF(q);
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
}

TEST(Quaternion, Slerp)
{
    MOXTQUATERNIONf id, z90, out;
    MOXTMatrixQuaternionIdentityF(id);
    MOXTMatrixQuaternionRotationAxisF(z90, {0, 0, 1}, c_Pi / 2);

    // Identical ends are handled apart from the general formula, whose divisor, the sine of the
    // angle between them, would be 0. There a t of 1.5 yields the identity, while 0.3 returns the
    // input exactly.
    MOXTMatrixQuaternionSlerpF(out, z90, z90, 1.5f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
    MOXTMatrixQuaternionSlerpF(out, z90, z90, 0.3f);
    EXPECT_EQ(out.z, z90.z);
    EXPECT_EQ(out.w, z90.w);

    // Halfway to 90 degrees is a 45-degree turn, and a quaternion stores half of that, so the
    // expected values use pi / 8.
    MOXTMatrixQuaternionSlerpF(out, id, z90, 0.5f);
    EXPECT_NEAR(out.z, std::sin(c_Pi / 8), 1e-6f);
    EXPECT_NEAR(out.w, std::cos(c_Pi / 8), 1e-6f);

    // The negated quaternion is the same rotation: the short way is taken, not a
    // 315-degree turn the long way round.
    const MOXTQUATERNIONf negated = {-z90.x, -z90.y, -z90.z, -z90.w};
    MOXTMatrixQuaternionSlerpF(out, id, negated, 0.5f);
    EXPECT_NEAR(out.z, std::sin(c_Pi / 8), 1e-6f);
    EXPECT_NEAR(out.w, std::cos(c_Pi / 8), 1e-6f);

    MOXTMatrixQuaternionSlerpF(out, id, z90, 0.0f);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    MOXTMatrixQuaternionSlerpF(out, id, z90, 1.0f);
    EXPECT_NEAR(out.z, z90.z, 1e-6f);
}

// The product's matrix is the product of the matrices in the same order; a
// swapped operand order gives a different rotation for these two axes.
TEST(Quaternion, MultiplyMatchesMatrixProduct)
{
    MOXTQUATERNIONf a, b, ab;
    MOXTMatrixQuaternionRotationAxisF(a, {1, 0, 0}, 0.8f);
    MOXTMatrixQuaternionRotationAxisF(b, {0, 1, 0}, -0.4f);
    MOXTMatrixQuaternionMultiplyF(ab, a, b);
    MOXTMATRIXf ma, mb, mab, prod;
    MOXTMatrixRotationQuaternionF(ma, a);
    MOXTMatrixRotationQuaternionF(mb, b);
    MOXTMatrixRotationQuaternionF(mab, ab);
    MOXTMatrixMultiplyF(prod, ma, mb);
    ExpectNear(mab, prod);

    // Turning twice by 0.8 about the same axis gives 1.6. It comes last because it overwrites a.
    MOXTMatrixQuaternionMultiplyF(a, a, a); // aliasing: doubles the angle
    MOXTVECTOR3f axis;
    float angle;
    MOXTMatrixQuaternionToAxisAngleF(a, axis, angle);
    EXPECT_NEAR(angle, 1.6f, 1e-5f);
}

TEST(VectorClasses, Vec4TimesMatUsesTransposedPattern)
{
    MOXTMat4 m;
    // Only f[3] is set, so the expectations rely on a default MOXTMat4 being the identity. The
    // operator sums along a row: x = 1 * 1 + 10 * 1 = 11.
    m.f[3] = 10.0f;
    const MOXTVec4 v(1, 2, 3, 1);
    const MOXTVec4 r = v * m;
    EXPECT_EQ(r.x, 11.0f);
    EXPECT_EQ(r.w, 1.0f);

    MOXTVECTOR4f t;
    // The free transform sums down a column, so the same f[3] feeds w instead: 1 * 10 + 1 = 11.
    // Replacing one form with the other transposes the matrix in effect.
    MOXTTransform(&t, &v, &m);
    EXPECT_EQ(t.x, 1.0f);
    EXPECT_EQ(t.w, 11.0f);

    MOXTVec4 w = v;
    w *= m;
    EXPECT_EQ(w.x, 11.0f);
}

TEST(VectorClasses, ConversionsAndMat3)
{
    // The conversion drops w without dividing by it; a perspective divide would have given x = 1.
    const MOXTVec3 v3(MOXTVec4(2, 4, 6, 2));
    EXPECT_EQ(v3.x, 2.0f);
    EXPECT_EQ(v3.z, 6.0f);
    const MOXTVec2 v2(MOXTVec3(7, 8, 9));
    EXPECT_EQ(v2.y, 8.0f);

    MOXTMat4 m4;
    for (int i = 0; i < 16; ++i)
        m4.f[i] = static_cast<float>(i);
    const MOXTMat3 m3(m4);
    const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3.f[i], expected[i]);

    // x' = m2 z + (m1 y + m0 x) etc.
    const MOXTVec3 r = MOXTVec3(1, 10, 100) * m3;
    EXPECT_EQ(r.x, 2 * 100 + 1 * 10 + 0 * 1);
    EXPECT_EQ(r.y, 6 * 100 + 5 * 10 + 4 * 1);
    EXPECT_EQ(r.z, 10 * 100 + 9 * 10 + 8 * 1);
    MOXTVec3 s(1, 10, 100);
    s *= m3;
    EXPECT_EQ(s.z, r.z);

    const MOXTMat3 rz = MOXTMat3::RotationZ(0.5f);
    const MOXTMat4 rz4 = MOXTMat4::RotationZ(0.5f);
    EXPECT_EQ(rz.f[1], rz4.f[1]);
    // Rows are three wide in one class and four in the other, so the element at row 1, column 0 is
    // f[3] here and f[4] there.
    EXPECT_EQ(rz.f[3], rz4.f[4]);
    EXPECT_EQ(MOXTMat3::RotationX(0.5f).f[5], MOXTMat4::RotationX(0.5f).f[6]);
    EXPECT_EQ(MOXTMat3::RotationY(0.5f).f[6], MOXTMat4::RotationY(0.5f).f[8]);
}

TEST(VectorClasses, Mat4ProductIsReversedFreeProduct)
{
    const MOXTMat4 a(Translation(1, 0, 0)), b(Translation(0, 2, 0));
    // Pure translations commute, so this loop passes for either operand order. The rotation and
    // translation below are what settle it.
    for (const MOXTMat4& p : {a * b, b * a})
    {
        EXPECT_EQ(p.f[12], 1.0f);
        EXPECT_EQ(p.f[13], 2.0f);
        EXPECT_EQ(p.f[14], 0.0f);
    }
    const MOXTMat4 r = MOXTMat4::RotationY(0.9f);
    const MOXTMat4 t(Translation(3, -1, 2));
    MOXTMATRIXf expected;
    // Operands swapped on purpose: r * t equals the free product of t and r, meaning the right
    // factor of the operator acts first on a row vector.
    MOXTMatrixMultiplyF(expected, t, r);
    EXPECT_TRUE(SameBits(r * t, expected));
}

TEST(VectorClasses, Mat4Inverses)
{
    const MOXTMat4 a(Affine());
    ExpectIdentity(a * a.inverse());
    ExpectIdentity(a * a.inverseEx(), 1e-4f);

    const MOXTMat4 tiny(Scaling(1e-6f, 1e-6f, 1e-6f));
    EXPECT_NEAR(tiny.inverse().f[0], 1e6f, 1.0f);

    MOXTMat4 singular(Mat({1, 2, 3, 0, 1, 2, 3, 0, 4, 5, 7, 0, 0, 0, 0, 1}));
    // Unlike the free function, which leaves its output alone, the member returns the identity for
    // a singular matrix. The zero tolerance requires it to be exact.
    ExpectIdentity(singular.inverse(), 0.0f);
}

TEST(VectorClasses, LookAt)
{
    const MOXTVec3 eye(0, 0, 5), target(0, 0, 0), up(0, 1, 0);
    // The last argument picks the handedness: true matches the right-handed free function and
    // false the left-handed one. The oblique view further down repeats this with no zero terms to
    // hide a mistake.
    MOXTMat4 m = MOXTMat4::LookAt(eye, target, up, true);
    EXPECT_FLOAT_EQ(m.f[10], 1.0f);
    EXPECT_FLOAT_EQ(m.f[14], -5.0f);
    m = MOXTMat4::LookAt(eye, target, up, false);
    EXPECT_FLOAT_EQ(m.f[10], -1.0f);
    EXPECT_FLOAT_EQ(m.f[14], 5.0f);

    const MOXTVec3 eye2(3, 4, -2), target2(-1, 1, 5);
    MOXTMATRIXf rh, lh;
    MOXTMatrixLookAtRHF(rh, eye2, target2, up);
    MOXTMatrixLookAtLHF(lh, eye2, target2, up);
    ExpectNear(MOXTMat4::LookAt(eye2, target2, up, true), rh);
    ExpectNear(MOXTMat4::LookAt(eye2, target2, up, false), lh);
}
