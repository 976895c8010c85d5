/*
 * Checks the geometry helpers against small inputs whose results can be worked out by hand:
 * bounding boxes and their visibility, point transforms and their inverses, planes, skybox data,
 * powers of two and the debug text output. Each test calls the functions directly and shares no
 * state with the others; Identity and Frame only build matrices for them. Several tests fill the
 * outputs with marker values first, to show what a call writes and what it leaves alone.
 */
#include "toolkit/MOXTErrorOutputDebug.h"
#include "toolkit/MOXTGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

MOXTMATRIXf Identity()
{
    MOXTMATRIXf m;
    MOXTMatrixIdentityF(m);
    return m;
}

// A matrix whose rows 0..2 are the given axes (the far corners are
// (forward + sx * right + sy * up) * far) with no translation.
MOXTMATRIXf Frame(MOXTVECTOR3f right, MOXTVECTOR3f up, MOXTVECTOR3f forward)
{
    MOXTMATRIXf m = Identity();
    // Only the three axes are replaced. The fourth row and column keep their identity values, so
    // the view has no translation of its own.
    m.f[0] = right.x, m.f[1] = right.y, m.f[2] = right.z;
    m.f[4] = up.x, m.f[5] = up.y, m.f[6] = up.z;
    m.f[8] = forward.x, m.f[9] = forward.y, m.f[10] = forward.z;
    return m;
}

} // namespace

TEST(BoundingBox, CornerOrder)
{
    MOXTBOUNDINGBOX_TAG box;
    // A single point gives a box without size, so all eight corners must coincide.
    const MOXTVECTOR3f one[] = {{1, 2, 3}};
    MOXTBoundingBoxCompute(&box, one, 1);
    for (const MOXTVECTOR3f& p : box.Point)
    {
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
    }

    const MOXTVECTOR3f two[] = {{0, 0, 0}, {1, 2, 3}};
    MOXTBoundingBoxCompute(&box, two, 2);
    // The corner number is a set of bits that choose the maximum: 4 for x, 2 for y, 1 for z.
    // Corner 5 is 4 + 1, so it has the largest x and z but the smallest y, (1, 0, 3).
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(box.Point[k].x, (k & 4) ? 1.0f : 0.0f) << k;
        EXPECT_EQ(box.Point[k].y, (k & 2) ? 2.0f : 0.0f) << k;
        EXPECT_EQ(box.Point[k].z, (k & 1) ? 3.0f : 0.0f) << k;
    }
    EXPECT_EQ(box.Point[5].x, 1.0f);
    EXPECT_EQ(box.Point[5].z, 3.0f);
    EXPECT_EQ(box.Point[6].y, 2.0f);
}

TEST(BoundingBox, NaNNeverEntersAndNoPointsGivesZeroBox)
{
    MOXTBOUNDINGBOX_TAG box;
    // The second point has NaN in x and z only. Each axis is judged separately, so its y of -5
    // must still count, while x and z come from the other two points.
    const MOXTVECTOR3f pts[] = {{1, 1, 1}, {NAN, -5, NAN}, {2, 3, 0}};
    MOXTBoundingBoxCompute(&box, pts, 3);
    EXPECT_EQ(box.Point[0].x, 1.0f);
    EXPECT_EQ(box.Point[0].y, -5.0f);
    EXPECT_EQ(box.Point[7].x, 2.0f);
    EXPECT_EQ(box.Point[0].z, 0.0f);
    EXPECT_EQ(box.Point[7].z, 1.0f);

    // With a count of 0 the pointer is not read, so null is allowed.
    MOXTBoundingBoxCompute(&box, nullptr, 0);
    EXPECT_EQ(box.Point[7].x, 0.0f);
}

TEST(BoundingBox, InterleavedUsesOffsetAndStride)
{
    // Two vertices of 20 bytes: 8 bytes of something else, then the position.
    std::vector<float> data = {99, 99, 1, 5, -2, 99, 99, -3, 6, 4};
    MOXTBOUNDINGBOX_TAG box;
    // Offset and stride are in bytes: 8 skips two floats and 20 spans five. The positions are
    // therefore (1, 5, -2) and (-3, 6, 4), and a 99 in the box would mean a wrong step.
    MOXTBoundingBoxComputeInterleaved(&box, reinterpret_cast<const unsigned char*>(data.data()), 2, 8, 20);
    EXPECT_EQ(box.Point[0].x, -3.0f);
    EXPECT_EQ(box.Point[0].y, 5.0f);
    EXPECT_EQ(box.Point[0].z, -2.0f);
    EXPECT_EQ(box.Point[7].x, 1.0f);
    EXPECT_EQ(box.Point[7].y, 6.0f);
    EXPECT_EQ(box.Point[7].z, 4.0f);
}

TEST(BoundingBox, Visibility)
{
    struct Case
    {
        const char* name;
        MOXTVECTOR3f lo, hi;
        bool visible, zclip;
    };
    // Identity as view-projection: W = 1, Z is the box's z.
    const Case cases[] = {
        {"inside", {-0.5f, -0.5f, 0.1f}, {0.5f, 0.5f, 0.9f}, true, false},
        {"behind near plane", {-0.5f, -0.5f, -2}, {0.5f, 0.5f, -1}, false, false},
        {"straddles near plane", {-0.5f, -0.5f, -1}, {0.5f, 0.5f, 1}, true, true},
        {"left of view", {-3, -0.5f, 0.1f}, {-2, 0.5f, 0.9f}, false, false},
        {"right of view", {2, -0.5f, 0.1f}, {3, 0.5f, 0.9f}, false, false},
        {"below view", {-0.5f, -3, 0.1f}, {0.5f, -2, 0.9f}, false, false},
        {"above view", {-0.5f, 2, 0.1f}, {0.5f, 3, 0.9f}, false, false},
        {"spans the view", {-3, -3, 0.1f}, {3, 3, 0.9f}, true, false},
    };
    const MOXTMATRIXf m = Identity();
    for (const Case& c : cases)
    {
        MOXTBOUNDINGBOX_TAG box;
        const MOXTVECTOR3f pts[] = {c.lo, c.hi};
        MOXTBoundingBoxCompute(&box, pts, 2);
        // Preset to the opposite of the expected value, so the check fails if the call leaves the
        // flag unwritten, also for boxes that are not visible.
        bool zclip = !c.zclip;
        EXPECT_EQ(MOXTBoundingBoxIsVisible(&box, &m, &zclip), c.visible) << c.name;
        EXPECT_EQ(zclip, c.zclip) << c.name;
    }
}

TEST(Transform, SingleAndArrays)
{
    MOXTMATRIXf m;
    MOXTMatrixTranslationF(m, 10, 20, 30);
    // Adds a scale of 2 in x to the translation, so the two parts of the matrix can be told apart
    // in the results.
    m.f[0] = 2;

    const MOXTVECTOR3f in[] = {{1, 1, 1}, {2, 0, -1}};
    MOXTVECTOR3f out[2];
    // The last argument is the W of the points. With 0 the translation drops out and x = 1 becomes
    // 2.
    MOXTTransformArray(out, in, 2, &m, 0.0f);
    EXPECT_EQ(out[0].x, 2.0f);
    EXPECT_EQ(out[0].y, 1.0f);
    EXPECT_EQ(out[1].z, -1.0f);
    // With W = 1 the translation is added after the scale: 1 x 2 + 10 = 12.
    MOXTTransformArray(out, in, 2, &m, 1.0f);
    EXPECT_EQ(out[0].x, 12.0f);
    EXPECT_EQ(out[1].y, 20.0f);
    EXPECT_EQ(out[1].z, 29.0f);

    MOXTVECTOR3f untouched = {7, 7, 7};
    MOXTTransformArray(&untouched, in, 0, &m, 1.0f);
    EXPECT_EQ(untouched.x, 7.0f);

    // Strided input (a float of padding) and output (two vectors apart).
    const float src[] = {1, 1, 1, -1, 2, 0, -1, -1};
    MOXTVECTOR4f dst[4] = {};
    // The output stride of two vectors puts the results in dst[0] and dst[2]. The gap at dst[1]
    // must stay zero, and reading the padding as input would bring in a -1.
    MOXTTransformVec3Array(dst, 2 * sizeof(MOXTVECTOR4f), reinterpret_cast<const MOXTVECTOR3f*>(src),
                           4 * sizeof(float), &m, 2);
    EXPECT_EQ(dst[0].x, 12.0f);
    EXPECT_EQ(dst[0].w, 1.0f);
    EXPECT_EQ(dst[2].x, 14.0f);
    EXPECT_EQ(dst[2].z, 29.0f);
    EXPECT_EQ(dst[1].x, 0.0f);
}

TEST(Transform, BackInvertsForward)
{
    MOXTMATRIXf r, t, m;
    MOXTMatrixRotationXF(r, 0.6f);
    MOXTMatrixTranslationF(t, 1, -2, 3);
    MOXTMatrixMultiplyF(m, r, t);
    // W now depends on x: the point below gets 1 + 0.2 x 1.5 = 1.3. An inverse that assumed W = 1
    // would not lead back to the start.
    m.f[3] = 0.2f; // not affine: TransformBack solves the full system

    const MOXTVECTOR4f p = {1.5f, -0.5f, 2.0f, 1.0f};
    MOXTVECTOR4f q, back;
    MOXTTransform(&q, &p, &m);
    MOXTTransformBack(&back, &q, &m);
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);
    EXPECT_NEAR(back.w, p.w, 1e-5f);

    // The array versions work on three components and drop W, so the matrix has to be affine again
    // for the way back to be exact.
    m.f[3] = 0.0f;
    const MOXTVECTOR3f pts[] = {{1.5f, -0.5f, 2.0f}};
    MOXTVECTOR3f moved[1], restored[1];
    MOXTTransformArray(moved, pts, 1, &m, 1.0f);
    MOXTTransformArrayBack(restored, moved, 1, &m);
    EXPECT_NEAR(restored[0].x, pts[0].x, 1e-5f);
    EXPECT_NEAR(restored[0].y, pts[0].y, 1e-5f);
    EXPECT_NEAR(restored[0].z, pts[0].z, 1e-5f);
}

TEST(Plane, LineIntersection)
{
    const float plane[4] = {0, 1, 0, -2}; // y = 2
    const MOXTVECTOR3f p0 = {1, 0, 1}, p1 = {3, 4, 5};
    MOXTVECTOR3f out;
    // The line rises from y = 0 to y = 4 and meets y = 2 halfway, at (2, 2, 3).
    MOXTMiscCalculateIntersectionLinePlane(&out, plane, &p0, &p1);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);

    const MOXTVECTOR3f q1 = {5, 0, 1}; // parallel to the plane
    MOXTMiscCalculateIntersectionLinePlane(&out, plane, &p0, &q1);
    // A parallel line has no single meeting point and the call does not report it, so a caller has
    // to check the result for finite values.
    EXPECT_FALSE(std::isfinite(out.x));
}

TEST(Plane, VisiblePolygonVertexCounts)
{
    struct Case
    {
        const char* name;
        MOXTVECTOR3f from;
        MOXTMATRIXf m;
        int count;
    };
    const MOXTVECTOR4f ground = {0, 1, 0, 0};
    // The count follows from the y of the four corner rays, forward ± right ± up. In the case with
    // 5 vertices they are 0.5, -1.5, -1.5 and -3.5: three rays hit the ground, and the cut at the
    // horizon on both sides of the fourth adds two points. With the horizon across the view, two
    // hits and two cuts give 4.
    const Case cases[] = {
        {"viewpoint below the plane", {0, -1, 0}, Frame({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), 0},
        {"looking straight down", {0, 10, 0}, Frame({1, 0, 0}, {0, 0, 1}, {0, -1, 0}), 4},
        {"horizon across the view", {0, 10, 0}, Frame({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 4},
        {"one corner above", {0, 10, 0}, Frame({1, 1, 0}, {0, 1, 1}, {0, -1.5f, 0}), 5},
        {"looking up", {0, 10, 0}, Frame({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), 0},
    };
    for (const Case& c : cases)
    {
        // Five rows are needed, because one corner above the horizon gives the largest count
        // tested.
        float out[5][4];
        // The marker in the fourth float of a row shows whether the call writes past x, y and z.
        for (auto& row : out)
            for (float& v : row)
                v = 123.0f;
        const int n =
            MOXTMiscCalculateInfinitePlane(&out[0][0], 4 * sizeof(float), &ground, &c.m, &c.from, 100);
        ASSERT_EQ(n, c.count) << c.name;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_NEAR(out[i][1], 0.0f, 1e-3f) << c.name << " vertex " << i;
            EXPECT_EQ(out[i][3], 123.0f) << "stride not honoured";
        }
    }
}

TEST(Skybox, GeometryAndTextureBounds)
{
    float* v = nullptr;
    float* uv = nullptr;
    MOXTCreateSkybox(2.0f, true, 512, &v, &uv);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(uv, nullptr);
    // The inset is 4 / 512 = 0.0078125 at each edge, so the coordinates run from 4 to 508 texels
    // of 512.
    const float lo = 0.0078125f, hi = 0.9921875f;
    for (int face = 0; face < 6; ++face)
    {
        // Each face has four vertices with two coordinates, so it takes eight floats.
        const float* t = uv + face * 8;
        EXPECT_EQ(t[0], lo);
        EXPECT_EQ(t[1], hi);
        EXPECT_EQ(t[2], hi);
        EXPECT_EQ(t[5], lo);
        EXPECT_EQ(t[6], hi);
        EXPECT_EQ(t[7], lo);
    }
    // Face 1 (x = 1), vertex 3 = (1, -1, 1) scaled by 2.
    EXPECT_EQ(v[(4 + 3) * 3 + 0], 2.0f);
    EXPECT_EQ(v[(4 + 3) * 3 + 1], -2.0f);
    EXPECT_EQ(v[(4 + 3) * 3 + 2], 2.0f);
    // Face 5 (y = -1): every vertex has y = -2.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(v[(20 + k) * 3 + 1], -2.0f);
    // Both arrays are released together before the pointers are used again for the second skybox.
    MOXTDestroySkybox(v, uv);

    MOXTCreateSkybox(1.0f, false, 512, &v, &uv);
    // Without the adjustment the coordinates reach the full range from 0 to 1.
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 1.0f);
    MOXTDestroySkybox(v, uv);
}

TEST(PowerOfTwo, HigherAndLower)
{
    struct Case
    {
        unsigned value;
        int n;
        unsigned higher, lower;
    };
    // The higher result may equal the value, but the lower one must be smaller: 8 gives 8 and 4.
    // Each further n moves one power on, so 5 with n = 3 goes 8, 16, 32 upwards and 4, 2, 1
    // downwards. Downwards it stops at 1, n = 0 acts like n = 1, and a negative n gives 0.
    const Case cases[] = {
        {5, 0, 8, 4},  {5, 1, 8, 4},  {8, 1, 8, 4},      {5, 3, 32, 1},
        {9, 1, 16, 8}, {9, 3, 64, 2}, {16, 10, 8192, 1}, {0, 1, 0, 0},
        {5, -1, 0, 0}, {1, 1, 1, 0},  {1, 0, 1, 0},      {0x80000000u, 1, 0x80000000u, 0x40000000u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MOXTGetPOTHigher(c.value, c.n), c.higher) << c.value << "," << c.n;
        EXPECT_EQ(MOXTGetPOTLower(c.value, c.n), c.lower) << c.value << "," << c.n;
    }
    // Beyond 2^31 no power of two fits: no wrap-around to a small value.
    EXPECT_EQ(MOXTGetPOTHigher(0x80000001u, 1), 0u);
    // The first power is 2^30, the second 2^31, and the third would be 2^32, which doesn't fit in
    // 32 bits.
    EXPECT_EQ(MOXTGetPOTHigher(0x40000000u, 3), 0u);
}

TEST(ErrorOutputDebug, WritesFormattedTextCutTo1023)
{
    testing::internal::CaptureStderr();
    MOXTErrorOutputDebug("value %d and %s", 42, "text");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "value 42 and text");

    const std::string longText(2000, 'x');
    // Reading the captured text ended the first capture, so a new one has to start before the next
    // output.
    testing::internal::CaptureStderr();
    MOXTErrorOutputDebug("%s!", longText.c_str());
    // The formatted text has 2001 characters. The cut keeps the first 1023, so the final '!' is
    // gone.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(1023, 'x'));
}
