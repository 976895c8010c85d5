/*
 * Builds tangent frames for an indexed mesh and splits vertices whose triangles disagree about
 * them. The first pass walks the triangles, decodes their corners and files one tangent and
 * binormal pair under each corner's vertex. The second walks the vertices, sorts those pairs into
 * agreeing groups and emits one output vertex per group. New indices gather in a separate array
 * and replace the caller's only at the end, because the second pass still looks corners up in the
 * original ones.
 */
#include "toolkit/MOXTTangentSpace.h"

#include "toolkit/MOXTVertexData.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

const unsigned c_MaxCorners = 32;

struct SContribution
{
    MOXTVECTOR3f tangent;
    MOXTVECTOR3f binormal;
    unsigned triangle;
};

// Takes 900 bytes per input vertex with 4-byte floats and integers: 32 items of 28 bytes plus the
// count.
struct SVertexCorners
{
    SContribution items[c_MaxCorners];
    unsigned count;
};

// Bytes one vertex read or write of `count` components touches.
uint64_t TouchedBytes(EMOXTDataType type, int count)
{
    const uint32_t size = MOXTModelKIVDataTypeSize(type);
    if (MOXTModelKIVDataTypeComponentCount(type) > 1)
        return size; // one packed word, whatever the count
    return static_cast<uint64_t>(size) * count;
}

bool Fits(unsigned offset, EMOXTDataType type, int count, unsigned stride)
{
    // The sum is 64-bit, so an offset near the top of the unsigned range cannot wrap round and
    // pass. Three separate 4-byte components at offset 20 end at 32, which fits a stride of 32 but
    // not one of 28.
    return offset + TouchedBytes(type, count) <= stride;
}

MOXTVECTOR3f Sub(const float* a, const float* b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

MOXTVECTOR3f Negated(const MOXTVECTOR3f& v)
{
    return {-v.x, -v.y, -v.z};
}

// A zero sum stays zero instead of becoming non-finite.
MOXTVECTOR3f NormalisedOrZero(const MOXTVECTOR3f& v)
{
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return v;
    MOXTVECTOR3f out;
    MOXTMatrixVec3NormalizeF(out, v);
    return out;
}

// A comparison with NaN is unordered and counts as agreeing.
bool Agrees(const SContribution& a, const SContribution& b, float threshold)
{
    // For unit vectors the dot product is the cosine of the angle between them, so a threshold of
    // 0.5 accepts up to 60 degrees. A zero vector gives 0 against any finite one, another zero
    // included, and so disagrees when the threshold is positive.
    return !(MOXTMatrixVec3DotProductF(a.tangent, b.tangent) < threshold) &&
           !(MOXTMatrixVec3DotProductF(a.binormal, b.binormal) < threshold);
}

struct SCornerData
{
    float pos[3];
    float uv[2];
    MOXTVECTOR3f normal;
};

} // namespace

void MOXTVertexTangentBitangent(MOXTVECTOR3f* tangent, MOXTVECTOR3f* binormal, const MOXTVECTOR3f* normal,
                                const float* posA, const float* posB, const float* posC, const float* uvA,
                                const float* uvB, const float* uvC)
{
    const MOXTVECTOR3f zero = {0.0f, 0.0f, 0.0f};
    const MOXTVECTOR3f& n = *normal;
    if (n.x * n.x + n.y * n.y + n.z * n.z == 0.0f)
    {
        *tangent = *binormal = zero;
        return;
    }
    const MOXTVECTOR3f ba = Sub(posB, posA);
    const MOXTVECTOR3f ca = Sub(posC, posA);
    const float du1 = uvB[0] - uvA[0];
    const float dv1 = uvB[1] - uvA[1];
    const float du2 = uvC[0] - uvA[0];
    const float dv2 = uvC[1] - uvA[1];

    // A direction in the triangle's plane along which u stays constant, towards increasing v.
    MOXTVECTOR3f dir;
    if (uvB[0] == uvA[0] && uvC[0] == uvA[0])
    {
        *tangent = *binormal = zero;
        return;
    }
    if (uvB[0] == uvA[0])
        dir = dv1 < 0.0f ? Negated(ba) : ba;
    else if (uvC[0] == uvA[0])
        dir = dv2 < 0.0f ? Negated(ca) : ca;
    else
    {
        // Chosen so that du1 + f * du2 = 0, which cancels the change in u along ba + f * ca. With
        // du1 = 1 and du2 = 2, f is -0.5; if dv1 = 0 and dv2 = 1, v then changes by -0.5 and the
        // direction is turned round.
        const float f = -du1 / du2;
        dir = {ba.x + f * ca.x, ba.y + f * ca.y, ba.z + f * ca.z};
        if (dv1 + f * dv2 < 0.0f)
            dir = Negated(dir);
    }
    MOXTMatrixVec3NormalizeF(dir, dir);

    MOXTVECTOR3f t, b;
    // The first product is perpendicular to the normal; the second points along dir with its part
    // along the normal removed. b has to be taken before t may be negated, or it would change sign
    // too.
    MOXTMatrixVec3CrossProductF(t, n, dir);
    MOXTMatrixVec3CrossProductF(b, t, n);
    // The mirror test settles the tangent's sign. With A, B, C at (0,0), (1,0), (0,1) in both
    // position and texture space and the normal along +z, dir is +y and t is -x; du1 * dv2 = 1
    // exceeds 0, so t becomes +x, where u grows.
    if (du1 * dv2 > dv1 * du2)
        t = Negated(t);
    MOXTMatrixVec3NormalizeF(*tangent, t);
    MOXTMatrixVec3NormalizeF(*binormal, b);
}

int MOXTVertexGenerateTangentSpace(unsigned* vertexCountOut, char** vertexDataOut, unsigned* indices,
                                   unsigned vertexCount, const char* vertexData, unsigned stride,
                                   unsigned positionOffset, EMOXTDataType positionType, unsigned normalOffset,
                                   EMOXTDataType normalType, unsigned uvOffset, EMOXTDataType uvType,
                                   unsigned tangentOffset, EMOXTDataType tangentType, unsigned binormalOffset,
                                   EMOXTDataType binormalType, unsigned triangleCount, float splitThreshold)
{
    if (!vertexCountOut || !vertexDataOut)
        return 1;
    *vertexCountOut = 0;
    *vertexDataOut = nullptr;
    if ((!indices && triangleCount) || (!vertexData && vertexCount) || stride == 0)
        return 1;
    // Every attribute read or written must stay inside its vertex; the texture
    // coordinate is read as the two values it is used for.
    if (!Fits(positionOffset, positionType, 3, stride) || !Fits(normalOffset, normalType, 3, stride) ||
        !Fits(uvOffset, uvType, 2, stride) || !Fits(tangentOffset, tangentType, 3, stride) ||
        !Fits(binormalOffset, binormalType, 3, stride))
        return 1;

    const size_t capacity = 3 * static_cast<size_t>(vertexCount);
    const size_t bytes = capacity * stride;
    // Asks for at least one byte, so that null means failure even when there are no vertices.
    char* out = static_cast<char*>(std::malloc(bytes != 0 ? bytes : 1));
    *vertexDataOut = out;
    if (!out)
        return 1;
    const size_t indexCount = 3 * static_cast<size_t>(triangleCount);
    std::vector<unsigned> newIndices;
    std::vector<SVertexCorners> corners;
    try
    {
        newIndices.assign(indexCount, 0);
        corners.resize(vertexCount);
    }
    catch (...)
    {
        return 1;
    }
    for (SVertexCorners& c : corners)
        c.count = 0;

    for (unsigned t = 0; t < triangleCount; ++t)
    {
        const unsigned* tri = indices + 3 * static_cast<size_t>(t);
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount)
            return 1;
        // The second pass finds a corner by its vertex number, which needs three different
        // numbers. It also means a triangle adds one item per vertex, so testing the count once
        // below is enough.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
            return 1;
        SCornerData d[3];
        for (int k = 0; k < 3; ++k)
        {
            if (corners[tri[k]].count >= c_MaxCorners)
                return 1;
            const char* v = vertexData + static_cast<size_t>(tri[k]) * stride;
            MOXTVECTOR4f p, n, uv;
            MOXTVertexRead(&p, v + positionOffset, positionType, 3);
            MOXTVertexRead(&n, v + normalOffset, normalType, 3);
            MOXTVertexRead(&uv, v + uvOffset, uvType, 2);
            d[k] = {{p.x, p.y, p.z}, {uv.x, uv.y}, {n.x, n.y, n.z}};
        }
        for (int k = 0; k < 3; ++k)
        {
            const SCornerData& a = d[k];
            // Rotating the corners keeps the winding order: k = 1 computes corner B with C and A
            // as its neighbours.
            const SCornerData& b = d[(k + 1) % 3];
            const SCornerData& c = d[(k + 2) % 3];
            SVertexCorners& vc = corners[tri[k]];
            SContribution& item = vc.items[vc.count++];
            MOXTVertexTangentBitangent(&item.tangent, &item.binormal, &a.normal, a.pos, b.pos, c.pos, a.uv,
                                       b.uv, c.uv);
            item.triangle = t;
        }
    }

    unsigned written = 0;
    for (unsigned i = 0; i < vertexCount; ++i)
    {
        const SVertexCorners& vc = corners[i];
        // Groups as lists of member numbers, in creation order.
        unsigned group[c_MaxCorners][c_MaxCorners];
        unsigned groupSize[c_MaxCorners];
        unsigned groups = 0;
        // An item joins the first group whose members all agree with it, so the result depends on
        // triangle order. If items 0 and 1 disagree and item 2 agrees with both, the groups are
        // {0, 2} and {1}.
        for (unsigned m = 0; m < vc.count; ++m)
        {
            unsigned g = 0;
            for (; g < groups; ++g)
            {
                bool all = true;
                for (unsigned k = 0; k < groupSize[g] && all; ++k)
                    all = Agrees(vc.items[m], vc.items[group[g][k]], splitThreshold);
                if (all)
                    break;
            }
            if (g == groups)
                groupSize[groups++] = 0;
            group[g][groupSize[g]++] = m;
        }
        for (unsigned g = 0; g < groups; ++g)
        {
            // The limit is shared by the whole mesh: one vertex may split into more than three as
            // long as others use fewer.
            if (written >= capacity)
                return 1;
            MOXTVECTOR3f tSum = {0.0f, 0.0f, 0.0f};
            MOXTVECTOR3f bSum = tSum;
            for (unsigned k = 0; k < groupSize[g]; ++k)
            {
                const SContribution& c = vc.items[group[g][k]];
                tSum = {tSum.x + c.tangent.x, tSum.y + c.tangent.y, tSum.z + c.tangent.z};
                bSum = {bSum.x + c.binormal.x, bSum.y + c.binormal.y, bSum.z + c.binormal.z};
                const size_t base = 3 * static_cast<size_t>(c.triangle);
                const size_t corner = indices[base] == i       ? base
                                      : indices[base + 1] == i ? base + 1
                                                               : base + 2;
                newIndices[corner] = written;
            }
            // Normalising the sum makes dividing by the group size unnecessary.
            const MOXTVECTOR3f tn = NormalisedOrZero(tSum);
            const MOXTVECTOR3f bn = NormalisedOrZero(bSum);
            const MOXTVECTOR4f t4 = {tn.x, tn.y, tn.z, 0.0f};
            const MOXTVECTOR4f b4 = {bn.x, bn.y, bn.z, 0.0f};
            char* slot = out + static_cast<size_t>(written) * stride;
            // The full copy carries over the other attributes and must come before the two writes,
            // which it would otherwise overwrite.
            std::memcpy(slot, vertexData + static_cast<size_t>(i) * stride, stride);
            MOXTVertexWrite(slot + tangentOffset, tangentType, 3, &t4);
            MOXTVertexWrite(slot + binormalOffset, binormalType, 3, &b4);
            *vertexCountOut = ++written;
        }
    }

    // If shrinking fails, the original block stays valid and *vertexDataOut still points to it.
    // With nothing written the block is left alone, since a realloc to size zero may free it.
    if (written > 0)
        if (char* shrunk = static_cast<char*>(std::realloc(out, static_cast<size_t>(written) * stride)))
            *vertexDataOut = shrunk;
    if (indexCount)
        std::memcpy(indices, newIndices.data(), indexCount * sizeof(unsigned));
    return 0;
}
