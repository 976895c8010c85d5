/*
 * Turns one mesh into a world-space copy with packed Float channels. MeshUsable has to accept the
 * source first, since baking relies on its checks of channels, faces, strips and batches. BakeMesh
 * copies the mesh, drops the bone data from the copy, rebuilds each present channel as Float and
 * hands the channel pairs to BakeStatic or BakeSkinned. Both work vertex by vertex through
 * TransformCKIVData, reading the source and writing the destination, with one matrix for positions
 * and its inverse transpose for directions.
 */
#include "toolkit/MOXTFlattenMesh.h"

#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTVertexData.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace moxtmesh;

namespace moxtflatten
{

namespace
{

// Normals and other directions: the inverse transpose of the matrix's linear part.
void DirectionMatrix(MOXTMATRIXf& out, const MOXTMATRIXf& m)
{
    // The inverse transpose keeps normals perpendicular under uneven scaling. With x scaled by 2,
    // the surface direction (1,-1,0) becomes (2,-1,0) and the normal (1,1,0) becomes (0.5,1,0),
    // whose dot product is still 0.
    MOXTMATRIXf linear = m;
    // Elements 12 to 14 are the translation, which must not shift a direction whatever its w
    // holds; 3, 7 and 11 only feed the resulting w.
    for (int i : {3, 7, 11, 12, 13, 14})
        linear.f[i] = 0.0f;
    MOXTMATRIXf inverse;
    MOXTMatrixIdentityF(inverse); // kept for a matrix that cannot be inverted
    MOXTMatrixInverseF(inverse, linear);
    MOXTMatrixTransposeF(out, inverse);
}

// Lets x, y, z and w be indexed as 0 to 3, which relies on the four members lying next to each
// other.
const float* Component(const MOXTVECTOR4f& v)
{
    return &v.x;
}

// The vector is a row on the left of the matrix, so w scales elements 12 to 15 and a point with w
// = 1 picks up the translation.
MOXTVECTOR4f RowTimes(const MOXTVECTOR4f& v, const MOXTMATRIXf& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = in[0] * m.f[j] + in[1] * m.f[4 + j] + in[2] * m.f[8 + j] + in[3] * m.f[12 + j];
    return {r[0], r[1], r[2], r[3]};
}

const uint8_t* ElementOf(const CKIVData& c, uint32_t vertex)
{
    return static_cast<const uint8_t*>(c.data) + static_cast<size_t>(vertex) * c.stride;
}

/*
 * Transforms one element of `in` into `out`: by matrices[0] without bones, otherwise by
 * the weighted sum over the vertex's bones. False when a bone index (or, without bones,
 * matrix 0) is not among the given matrices.
 */
bool TransformCKIVData(const CKIVData& in, CKIVData& out, uint32_t vertex, const MOXTMATRIXf* matrices,
                       size_t matrixCount, const float* boneIndices, const float* boneWeights, int boneCount,
                       bool normalise)
{
    if (in.numComponents == 0)
        return true;
    MOXTVECTOR4f v;
    MOXTVertexRead(&v, ElementOf(in, vertex), in.dataType, static_cast<int>(in.numComponents));
    MOXTVECTOR4f r = {0.0f, 0.0f, 0.0f, 0.0f};
    if (boneCount == 0)
    {
        if (matrixCount == 0)
            return false;
        r = RowTimes(v, matrices[0]);
    }
    // Weights are applied as stored, without rescaling them to a sum of 1. Weights 0.75 and 0.25
    // on transformed x values 4 and 8 give 3 + 2 = 5.
    for (int i = 0; i < boneCount; ++i)
    {
        const float index = boneIndices[i];
        // The negated form also rejects NaN, and the test has to precede the cast to size_t. It
        // applies to bones of weight 0 as well. A fractional index is cut, so 2.7 selects matrix
        // 2.
        if (!(index >= 0.0f && index < static_cast<float>(matrixCount)))
            return false;
        const MOXTVECTOR4f p = RowTimes(v, matrices[static_cast<size_t>(index)]);
        const float w = boneWeights[i];
        r = {r.x + p.x * w, r.y + p.y * w, r.z + p.z * w, r.w + p.w * w};
    }
    if (normalise)
    {
        // Normalised after the sum, because blending and scaling matrices both change the length:
        // (0,3,4) has length 5 and becomes (0,0.6,0.8).
        const float lengthSquared = r.x * r.x + r.y * r.y + r.z * r.z;
        // A zero direction stays zero rather than turning into NaN.
        if (lengthSquared > 0.0f)
        {
            const double inverse = 1.0 / std::sqrt(static_cast<double>(lengthSquared));
            r.x = static_cast<float>(r.x * inverse);
            r.y = static_cast<float>(r.y * inverse);
            r.z = static_cast<float>(r.z * inverse);
        }
    }
    MOXTVertexWrite(static_cast<uint8_t*>(out.data) + static_cast<size_t>(vertex) * out.stride, out.dataType,
                    static_cast<int>(out.numComponents), &r);
    return true;
}

// The baked channels, source and destination side by side.
struct SBakedChannel
{
    const CKIVData* src;
    CKIVData* dst;
    // True for normals, tangents and binormals, which use the direction matrices and are
    // normalised; false for positions.
    bool direction;
};

// Leaves an empty channel; zero components is the mark by which the baking code recognises an
// absent one.
void Release(CKIVData& c)
{
    std::free(c.data);
    c = {EMOXTDataTypeFloat, 0, 0, nullptr};
}

/*
 * Makes dst a packed Float channel with every value of src's element (a DEC3N normal
 * keeps its three values), holding src's values as they are until they are transformed.
 */
bool MakeFloatChannel(const CKIVData& src, CKIVData& dst, uint32_t numVertices)
{
    // dst still holds the copy in the source's format. src must own separate memory, because it is
    // read after this free.
    std::free(dst.data);
    dst.data = nullptr;
    const uint32_t values = static_cast<uint32_t>(ElementValues(src));
    dst.dataType = EMOXTDataTypeFloat;
    dst.numComponents = values;
    // Tightly packed: three values give a stride of 12, so 100 vertices take 1200 bytes.
    dst.stride = 4 * values;
    const size_t bytes = static_cast<size_t>(numVertices) * dst.stride;
    // At least one byte is requested, so null means exhausted memory even for a mesh without
    // vertices.
    dst.data = std::calloc(bytes ? bytes : 1, 1);
    if (!dst.data)
    {
        dst.numComponents = 0;
        dst.stride = 0;
        return false;
    }
    for (uint32_t v = 0; v < numVertices; ++v)
    {
        MOXTVECTOR4f e;
        MOXTVertexRead(&e, ElementOf(src, v), src.dataType, static_cast<int>(src.numComponents));
        MOXTVertexWrite(static_cast<uint8_t*>(dst.data) + static_cast<size_t>(v) * dst.stride, dst.dataType,
                        static_cast<int>(values), &e);
    }
    return true;
}

// Entry j of points and of directions must belong to the same bone, since one index selects from
// either list and count covers both.
bool BakeVertex(const std::vector<SBakedChannel>& channels, uint32_t v, const MOXTMATRIXf* points,
                const MOXTMATRIXf* directions, size_t count, const float* bones, const float* weights,
                int boneCount)
{
    for (const SBakedChannel& c : channels)
        if (!TransformCKIVData(*c.src, *c.dst, v, c.direction ? directions : points, count, bones, weights,
                               boneCount, c.direction))
            return false;
    return true;
}

bool BakeStatic(CMOXTModelKIV& model, uint32_t meshNode, const SKIVMesh& src,
                const std::vector<SBakedChannel>& channels)
{
    MOXTMATRIXf world, direction;
    model.GetWorldMatrix(world, model.nodes[meshNode]);
    DirectionMatrix(direction, world);
    // A bone count of 0 makes TransformCKIVData use matrix 0. Every vertex is transformed,
    // including those no face refers to.
    for (uint32_t v = 0; v < src.numVertices; ++v)
        if (!BakeVertex(channels, v, &world, &direction, 1, nullptr, nullptr, 0))
            return false;
    return true;
}

// Index positions of one batch, continuing through the strips where the last batch ended.
void BatchPositions(const SKIVMesh& m, uint32_t b, uint32_t& strip, uint64_t& stripStart,
                    std::vector<uint64_t>& positions)
{
    positions.clear();
    // Batch offsets count triangles, and the last batch runs to the end of the faces. Without
    // strips, triangles 2 up to but excluding 4 cover index positions 6 to 11.
    const uint32_t first = m.batchOffsets[b];
    const uint32_t end = b + 1 < m.batchCount ? m.batchOffsets[b + 1] : m.numFaces;
    const uint32_t triangles = end - first;
    if (m.numStrips == 0)
    {
        for (uint64_t p = 3ull * first; p < 3ull * end; ++p)
            positions.push_back(p);
        return;
    }
    // A strip of n triangles occupies n + 2 index positions. Strips of 3 and 5 triangles cover
    // positions 0 to 4 and 5 to 11, and a first batch of 8 triangles takes both. strip and
    // stripStart carry over, so batches must be processed in order, beginning with batch 0.
    uint64_t consumed = 0;
    while (consumed < triangles && strip < m.numStrips)
    {
        const uint32_t length = m.stripLengths[strip++];
        for (uint64_t p = stripStart; p < stripStart + length + 2; ++p)
            positions.push_back(p);
        stripStart += static_cast<uint64_t>(length) + 2;
        consumed += length;
    }
}

bool BakeSkinned(CMOXTModelKIV& model, uint32_t meshNode, const SKIVMesh& src,
                 const std::vector<SBakedChannel>& channels)
{
    // Up to four bones per vertex: a packed bone channel (UBYTE4) holds all four in one unit.
    const int boneCount =
        static_cast<int>(src.boneIndices.numComponents ? ElementValues(src.boneIndices) : 0);
    // Triangles share vertices, so each vertex is baked once, with the bones of the first batch
    // that reaches it. A vertex that no batch reaches keeps the untransformed values written by
    // MakeFloatChannel.
    std::vector<bool> done(src.numVertices, false);
    std::vector<MOXTMATRIXf> points, directions;
    std::vector<uint64_t> positions;
    uint32_t strip = 0;
    uint64_t stripStart = 0;
    for (uint32_t b = 0; b < src.batchCount; ++b)
    {
        const uint32_t bones = static_cast<uint32_t>(src.batchBoneCounts[b]);
        points.resize(bones);
        directions.resize(bones);
        for (uint32_t j = 0; j < bones; ++j)
        {
            // The bone table has batchBoneMax entries per batch: with 20 per batch, bone 3 of
            // batch 2 is entry 43. Vertices store the position j within the batch, not the node
            // number.
            const int32_t bone = src.batchBones[static_cast<size_t>(b) * src.batchBoneMax + j];
            model.GetBoneWorldMatrix(points[j], model.nodes[meshNode], model.nodes[bone]);
            DirectionMatrix(directions[j], points[j]);
        }
        BatchPositions(src, b, strip, stripStart, positions);
        for (uint64_t p : positions)
        {
            // Without face indices, the position itself is the vertex number; MeshUsable has made
            // sure it stays below numVertices.
            const uint32_t v = src.faces.data ? IndexAt(src.faces, p) : static_cast<uint32_t>(p);
            if (done[v])
                continue;
            done[v] = true;
            // An absent channel reads like one without components.
            MOXTVECTOR4f indices = {0.0f, 0.0f, 0.0f, 1.0f};
            MOXTVECTOR4f weights = {0.0f, 0.0f, 0.0f, 1.0f};
            if (src.boneIndices.numComponents)
                MOXTVertexRead(&indices, ElementOf(src.boneIndices, v), src.boneIndices.dataType,
                               static_cast<int>(src.boneIndices.numComponents));
            if (src.boneWeights.numComponents)
                MOXTVertexRead(&weights, ElementOf(src.boneWeights, v), src.boneWeights.dataType,
                               static_cast<int>(src.boneWeights.numComponents));
            if (!BakeVertex(channels, v, points.data(), directions.data(), bones, Component(indices),
                            Component(weights), boneCount))
                return false;
        }
    }
    return true;
}

} // namespace

bool MeshUsable(const SKIVMesh& m, uint32_t numNodes)
{
    if (m.interleaved)
        return false;
    for (const CKIVData* c : {&m.vertex, &m.normals, &m.tangents, &m.binormals})
        if (!OwnChannelUsable(*c, m.numVertices))
            return false;
    if (m.faces.data ? !FacesUsable(m, true) : !StripsConsistent(m))
        return false;
    // Bone channels are left unchecked here because a mesh without batches is baked by its node's
    // matrix and never reads them.
    if (m.batchCount == 0)
        return true;
    if (!BatchesConsistent(m, numNodes) || !OwnChannelUsable(m.boneIndices, m.numVertices) ||
        !OwnChannelUsable(m.boneWeights, m.numVertices))
        return false;
    // Without indices each position is a vertex of its own.
    return m.faces.data || IndexCount(m) <= m.numVertices;
}

bool BakeMesh(CMOXTModelKIV& model, uint32_t meshNode, const SKIVMesh& src, SKIVMesh& dst)
{
    MOXTModelKIVCopyMesh(src, dst);
    // Only the copy loses its bone data; BakeSkinned still reads batches, indices and weights from
    // src.
    std::free(dst.batchBones);
    std::free(dst.batchBoneCounts);
    std::free(dst.batchOffsets);
    dst.batchBones = nullptr;
    dst.batchBoneCounts = nullptr;
    dst.batchOffsets = nullptr;
    dst.batchCount = 0;
    Release(dst.boneIndices);
    Release(dst.boneWeights);

    std::vector<SBakedChannel> channels;
    const SBakedChannel all[] = {{&src.vertex, &dst.vertex, false},
                                 {&src.normals, &dst.normals, true},
                                 {&src.tangents, &dst.tangents, true},
                                 {&src.binormals, &dst.binormals, true}};
    for (const SBakedChannel& c : all)
    {
        if (c.src->numComponents == 0)
            continue;
        if (!MakeFloatChannel(*c.src, *c.dst, src.numVertices))
            return false;
        channels.push_back(c);
    }
    // The batches decide the path: a mesh with bone channels but no batches is baked as a static
    // one.
    if (src.batchCount != 0)
        return BakeSkinned(model, meshNode, src, channels);
    return BakeStatic(model, meshNode, src, channels);
}

} // namespace moxtflatten
