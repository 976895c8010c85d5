/*
 * Builds axis-aligned bounding boxes from positions, tests a box against the clip volume, and
 * applies or undoes 4x4 matrices. Vectors are rows on the left of the matrix, so elements 12 to 14
 * hold the translation. The forward transforms all end in MOXTTransform; going back uses an
 * inverse for arrays and a linear solve for a single vector. Without points, both box builders
 * give a box collapsed at the origin.
 */
#include "toolkit/MOXTGeometry.h"

#include <cstring>

namespace
{

// The bits of the corner number choose the bounds: 4 for x, 2 for y, 1 for z. Corner 5 is
// therefore (hi.x, lo.y, hi.z).
void BoxFromBounds(MOXTBOUNDINGBOX_TAG* box, const MOXTVECTOR3f& lo, const MOXTVECTOR3f& hi)
{
    for (int k = 0; k < 8; ++k)
    {
        box->Point[k].x = (k & 4) ? hi.x : lo.x;
        box->Point[k].y = (k & 2) ? hi.y : lo.y;
        box->Point[k].z = (k & 1) ? hi.z : lo.z;
    }
}

void Grow(MOXTVECTOR3f& lo, MOXTVECTOR3f& hi, const MOXTVECTOR3f& p)
{
    if (p.x < lo.x)
        lo.x = p.x;
    if (p.y < lo.y)
        lo.y = p.y;
    if (p.z < lo.z)
        lo.z = p.z;
    if (p.x > hi.x)
        hi.x = p.x;
    if (p.y > hi.y)
        hi.y = p.y;
    if (p.z > hi.z)
        hi.z = p.z;
}

// w = 1 applies the translation, w = 0 leaves it out.
MOXTVECTOR4f TransformPoint(const MOXTVECTOR3f& p, float w, const MOXTMATRIXf& m)
{
    const MOXTVECTOR4f in = {p.x, p.y, p.z, w};
    MOXTVECTOR4f out;
    MOXTTransform(&out, &in, &m);
    return out;
}

} // namespace

void MOXTBoundingBoxCompute(MOXTBOUNDINGBOX_TAG* box, const MOXTVECTOR3f* points, int n)
{
    MOXTVECTOR3f lo = {0.0f, 0.0f, 0.0f};
    MOXTVECTOR3f hi = lo;
    if (n >= 1)
    {
        // Seeded from the first point, since growing from the zero bounds would pull the origin
        // into every box.
        lo = hi = points[0];
        for (int k = 1; k < n; ++k)
            Grow(lo, hi, points[k]);
    }
    BoxFromBounds(box, lo, hi);
}

void MOXTBoundingBoxComputeInterleaved(MOXTBOUNDINGBOX_TAG* box, const unsigned char* data, int n, int offset,
                                       int stride)
{
    MOXTVECTOR3f lo = {0.0f, 0.0f, 0.0f};
    MOXTVECTOR3f hi = lo;
    for (int k = 0; k < n; ++k)
    {
        MOXTVECTOR3f p;
        // Copied bytewise because a position inside an interleaved vertex need not be aligned for
        // float access.
        std::memcpy(&p, data + offset + static_cast<long>(k) * stride, sizeof(p));
        if (k == 0)
            lo = hi = p;
        else
            Grow(lo, hi, p);
    }
    BoxFromBounds(box, lo, hi);
}

bool MOXTBoundingBoxIsVisible(const MOXTBOUNDINGBOX_TAG* box, const MOXTMATRIXf* m, bool* needZClip)
{
    MOXTVECTOR4f c[8];
    int behind = 0;
    for (int k = 0; k < 8; ++k)
    {
        c[k] = TransformPoint(box->Point[k], 1.0f, *m);
        if (c[k].z < 0.0f)
            ++behind;
    }
    if (behind == 8)
    {
        *needZClip = false;
        return false;
    }
    // The box is rejected only when all eight corners lie outside the same side plane. One whose
    // corners fall outside different planes is still reported visible.
    int left = 0, right = 0, bottom = 0, top = 0;
    for (const MOXTVECTOR4f& p : c)
    {
        // The second comparison matters for negative w. With w = -1, x = 0 passes both x < 1 and x
        // > -1, and the extra test keeps it from counting on either side.
        if (p.x < -p.w && p.x <= p.w)
            ++left;
        if (p.x > p.w && p.x >= -p.w)
            ++right;
        if (p.y < -p.w && p.y <= p.w)
            ++bottom;
        if (p.y > p.w && p.y >= -p.w)
            ++top;
    }
    if (left == 8 || right == 8 || bottom == 8 || top == 8)
    {
        *needZClip = false;
        return false;
    }
    *needZClip = behind > 0;
    return true;
}

void MOXTTransform(MOXTVECTOR4f* out, const MOXTVECTOR4f* in, const MOXTMATRIXf* m)
{
    const float* f = m->f;
    // All inputs are read before the first write, so out and in may be the same vector.
    const float x = in->x, y = in->y, z = in->z, w = in->w;
    out->x = ((f[0] * x + f[4] * y) + f[8] * z) + f[12] * w;
    out->y = ((f[1] * x + f[5] * y) + f[9] * z) + f[13] * w;
    out->z = ((f[2] * x + f[6] * y) + f[10] * z) + f[14] * w;
    out->w = ((f[3] * x + f[7] * y) + f[11] * z) + f[15] * w;
}

void MOXTTransformVec3Array(MOXTVECTOR4f* out, int outStride, const MOXTVECTOR3f* in, int inStride,
                            const MOXTMATRIXf* m, int count)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    const unsigned char* i = reinterpret_cast<const unsigned char*>(in);
    for (int k = 0; k < count; ++k)
    {
        // Strides are in bytes, and going through locals puts no alignment demand on either array.
        MOXTVECTOR3f p;
        std::memcpy(&p, i + static_cast<long>(k) * inStride, sizeof(p));
        const MOXTVECTOR4f r = TransformPoint(p, 1.0f, *m);
        std::memcpy(o + static_cast<long>(k) * outStride, &r, sizeof(r));
    }
}

void MOXTTransformArray(MOXTVECTOR3f* out, const MOXTVECTOR3f* in, int count, const MOXTMATRIXf* m, float w)
{
    for (int k = 0; k < count; ++k)
    {
        // The resulting w is dropped without a perspective division. Input and output may be the
        // same array.
        const MOXTVECTOR4f r = TransformPoint(in[k], w, *m);
        out[k] = {r.x, r.y, r.z};
    }
}

void MOXTTransformArrayBack(MOXTVECTOR3f* out, const MOXTVECTOR3f* in, int count, const MOXTMATRIXf* m)
{
    MOXTMATRIXf inv;
    MOXTMatrixIdentityF(inv); // kept when m cannot be inverted
    MOXTMatrixInverseF(inv, *m);
    MOXTTransformArray(out, in, count, &inv, 1.0f);
}

void MOXTTransformBack(MOXTVECTOR4f* out, const MOXTVECTOR4f* in, const MOXTMATRIXf* m)
{
    const float* f = m->f;
    const float b[4] = {in->x, in->y, in->z, in->w};
    float data[4][5];
    float* rows[4];
    for (int k = 0; k < 4; ++k)
    {
        // Each row is one equation of MOXTTransform with the known result in column 0 and the
        // coefficients after it: row 0 states in.x = f[0]x + f[4]y + f[8]z + f[12]w.
        data[k][0] = b[k];
        data[k][1] = f[k];
        data[k][2] = f[4 + k];
        data[k][3] = f[8 + k];
        data[k][4] = f[12 + k];
        rows[k] = data[k];
    }
    float x[4];
    MOXTMatrixLinearEqSolveF(x, rows, 4);
    *out = {x[0], x[1], x[2], x[3]};
}
