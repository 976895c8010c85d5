/*
 * Drives randomly built meshes through layout changes and compares their triangles, decoded to raw
 * vertex bytes, before and after. CRandomMesh fills the mesh and, in the first test, also picks
 * the operations, so a seed fixes the whole run and the traced seed is enough to repeat a failure.
 * Vertex numbers are not compared, because expanding indices renumbers them; the second test
 * separately checks that toggling twice restores the index bytes and leaves dense channels.
 */
#include "toolkit/MOXTMeshDataIndices.h"
#include "toolkit/MOXTMeshDataInterleave.h"
#include "toolkit/MOXTMeshDataStrips.h"
#include "toolkit/MOXTModelKIV.h"
#include "toolkit/MOXTVertexData.h"

#include "support/kiv_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// Property: whatever mix of interleaving, de-interleaving, strip toggling and index
// expansion a mesh goes through, every triangle keeps its corners' vertex values, in
// order. Triangles are decoded here independently of the code under test.

namespace
{

using kivfixture::SMeshHolder;

using Bytes = std::vector<uint8_t>;

// The fixed order makes the concatenated values comparable across layouts. The pointers lead into
// the mesh and its uvw array, so the list is rebuilt for each use instead of being kept across a
// layout change.
std::vector<const CKIVData*> Channels(const SKIVMesh& m)
{
    std::vector<const CKIVData*> out = {&m.vertex, &m.normals, &m.tangents, &m.binormals, &m.vertexColours};
    for (uint32_t k = 0; k < m.numUVWChannels; ++k)
        out.push_back(&m.uvws[k]);
    out.push_back(&m.boneIndices);
    out.push_back(&m.boneWeights);
    return out;
}

// Every value of vertex v: the element bytes of each present channel, in channel order.
Bytes VertexValues(const SKIVMesh& m, uint32_t v)
{
    Bytes out;
    for (const CKIVData* c : Channels(m))
    {
        // Presence is judged by the component count, since a data value of 0 is a valid offset in
        // an interleaved mesh.
        if (c->numComponents == 0)
            continue;
        // Only element bytes are taken, so padding added or dropped by a layout change does not
        // count as a difference.
        const size_t size = MOXTModelKIVDataStride(*c);
        const uint8_t* p = m.interleaved
                               ? m.interleaved + static_cast<size_t>(v) * m.vertex.stride +
                                     reinterpret_cast<uintptr_t>(c->data)
                               : static_cast<const uint8_t*>(c->data) + static_cast<size_t>(v) * c->stride;
        out.insert(out.end(), p, p + size);
    }
    return out;
}

// Each triangle as its three corners' values.
std::vector<Bytes> Triangles(const SKIVMesh& m)
{
    // These are places in the index order, not vertex numbers; they are resolved through the faces
    // block further down.
    std::vector<uint32_t> positions;
    if (m.numStrips == 0)
    {
        for (uint32_t i = 0; i < 3 * m.numFaces; ++i)
            positions.push_back(i);
    }
    else
    {
        uint32_t first = 0;
        for (uint32_t s = 0; s < m.numStrips; ++s)
        {
            for (uint32_t j = 0; j < m.stripLengths[s]; ++j)
            {
                // Odd triangles swap their first two corners to keep the winding. In a strip
                // starting at 0, j = 0 gives (0, 1, 2) and j = 1 gives (2, 1, 3).
                const uint32_t e = first + j + 2;
                positions.insert(positions.end(), {(j & 1) ? e - 1 : e - 2, (j & 1) ? e - 2 : e - 1, e});
            }
            // Even a strip of length 0 occupies two indices, so the step is the length plus 2:
            // after a strip of 2 triangles the next starts at 4.
            first += m.stripLengths[s] + 2;
        }
    }
    std::vector<Bytes> out;
    for (size_t i = 0; i < positions.size(); i += 3)
    {
        Bytes triangle;
        for (size_t k = 0; k < 3; ++k)
        {
            // Without a faces block, as after index expansion, the position itself is the vertex
            // number.
            uint32_t v = positions[i + k];
            if (m.faces.data)
                MOXTVertexRead(&v,
                               static_cast<const uint8_t*>(m.faces.data) + positions[i + k] * m.faces.stride,
                               m.faces.dataType);
            // The expectation only records the failure, so the return is needed to keep a bad
            // index from reading outside the channels.
            EXPECT_LT(v, m.numVertices);
            if (v >= m.numVertices)
                return out;
            const Bytes values = VertexValues(m, v);
            triangle.insert(triangle.end(), values.begin(), values.end());
        }
        out.push_back(triangle);
    }
    return out;
}

struct SType
{
    EMOXTDataType type;
    uint32_t components;
};

// All choices come from one generator, in call order. Adding, removing or moving a draw changes
// the mesh and the later operations for every seed.
class CRandomMesh
{
public:
    explicit CRandomMesh(uint32_t seed) : m_rng(seed) {}

    // Gives 0 to n - 1; n must not be 0, as the modulo would be undefined.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_rng() % n); }
    bool Coin() { return Below(2) == 0; }

    CKIVData Channel(const std::vector<SType>& choices, uint32_t count)
    {
        const SType t = choices[Below(static_cast<uint32_t>(choices.size()))];
        CKIVData c;
        c.dataType = t.type;
        c.numComponents = t.components;
        // About half the channels are dense and the rest get 0 to 7 padding bytes, so three floats
        // end up with a stride from 12 to 19. The padding is filled with random bytes too, so code
        // that mistakes it for values is noticed.
        c.stride = MOXTModelKIVDataTypeSize(t.type) * t.components + (Coin() ? 0 : Below(8));
        const size_t bytes = static_cast<size_t>(count) * c.stride;
        c.data = std::malloc(bytes);
        for (size_t i = 0; i < bytes; ++i)
            static_cast<uint8_t*>(c.data)[i] = static_cast<uint8_t>(m_rng());
        return c;
    }

    // Expects a fresh mesh: it overwrites pointers without releasing them and leaves the strip and
    // interleaving fields alone.
    void Fill(SKIVMesh& m)
    {
        const uint32_t n = 3 + Below(40);
        m.numVertices = n;
        m.vertex = Channel({{EMOXTDataTypeFloat, 3}, {EMOXTDataTypeFloat, 4}, {EMOXTDataTypeShort, 3}}, n);
        if (Coin())
            m.normals =
                Channel({{EMOXTDataTypeDEC3N, 1}, {EMOXTDataTypeShortNorm, 3}, {EMOXTDataTypeFloat, 3}}, n);
        if (Coin())
            m.tangents = Channel({{EMOXTDataTypeByteNorm, 4}, {EMOXTDataTypeFloat, 3}}, n);
        if (Coin())
            m.vertexColours = Channel({{EMOXTDataTypeRGBA, 1}, {EMOXTDataTypeUnsignedByteNorm, 3}}, n);
        const uint32_t uvs = Below(3);
        if (uvs)
        {
            m.uvws = kivfixture::Records<CKIVData>(uvs);
            m.numUVWChannels = uvs;
            for (uint32_t k = 0; k < uvs; ++k)
                m.uvws[k] = Channel({{EMOXTDataTypeFloat, 2},
                                     {EMOXTDataTypeUnsignedShortNorm, 2},
                                     {EMOXTDataTypeByte, 2},
                                     {EMOXTDataTypeUnsignedByte, 1}},
                                    n);
        }
        if (Coin())
        {
            m.boneIndices = Channel({{EMOXTDataTypeUBYTE4, 1}, {EMOXTDataTypeUnsignedByte, 4}}, n);
            m.boneWeights = Channel({{EMOXTDataTypeUnsignedByteNorm, 4}, {EMOXTDataTypeFloat, 2}}, n);
        }

        // Runs that form strips, so that joining has something to find, and loose triangles.
        std::vector<uint32_t> list;
        const uint32_t runs = 1 + Below(5);
        for (uint32_t r = 0; r < runs; ++r)
        {
            std::vector<uint32_t> strip;
            const uint32_t length = 1 + Below(6);
            // Vertices are drawn with repetition, so degenerate triangles turn up as well.
            for (uint32_t k = 0; k < length + 2; ++k)
                strip.push_back(Below(n));
            for (uint32_t j = 0; j < length; ++j)
            {
                const uint32_t e = j + 2;
                list.insert(list.end(),
                            {strip[(j & 1) ? e - 1 : e - 2], strip[(j & 1) ? e - 2 : e - 1], strip[e]});
            }
            if (Coin())
                list.insert(list.end(), {Below(n), Below(n), Below(n)});
        }
        // There is always at least one triangle, and at most 5 * (6 + 1) = 35, which the second
        // test relies on when it expects strips.
        m.numFaces = static_cast<uint32_t>(list.size() / 3);
        m.faces.dataType = Coin() ? EMOXTDataTypeUnsignedShort : EMOXTDataTypeUnsignedInt;
        m.faces.numComponents = 1;
        m.faces.stride = MOXTModelKIVDataTypeSize(m.faces.dataType);
        m.faces.data = std::malloc(list.size() * m.faces.stride);
        for (size_t i = 0; i < list.size(); ++i)
            MOXTVertexWrite(static_cast<uint8_t*>(m.faces.data) + i * m.faces.stride, m.faces.dataType,
                            list[i]);

        if (Coin())
        {
            const uint32_t batches = 1 + Below(3);
            std::vector<uint32_t> offsets;
            // An offset may repeat or equal the triangle count, which gives empty batches. They
            // are sorted because strip toggling leaves a mesh with descending offsets unchanged.
            for (uint32_t b = 0; b < batches; ++b)
                offsets.push_back(Below(m.numFaces + 1));
            std::sort(offsets.begin(), offsets.end());
            m.batchCount = batches;
            m.batchOffsets = static_cast<uint32_t*>(std::malloc(batches * sizeof(uint32_t)));
            std::memcpy(m.batchOffsets, offsets.data(), batches * sizeof(uint32_t));
            m.batchBoneCounts = static_cast<int32_t*>(std::calloc(batches, sizeof(int32_t)));
        }
    }

private:
    std::mt19937 m_rng;
};

// Includes 0 for no padding and 3, which is not a power of two. The test draws an entry with
// Below(7), so that number must follow the length of this table.
const unsigned c_Alignments[] = {0, 1, 2, 3, 4, 8, 16};

TEST(MeshDataProperty, LayoutChangesKeepEveryTriangle)
{
    for (uint32_t seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE(seed);
        CRandomMesh random(seed);
        SMeshHolder h;
        random.Fill(h.mesh);
        const std::vector<Bytes> original = Triangles(h.mesh);
        // Guards the comparison itself: a decoder that stopped early would otherwise give a short
        // reference.
        ASSERT_EQ(original.size(), h.mesh.numFaces);

        // The effect of a step depends on the ones before it: expansion does nothing while
        // channels are separate, and once it has removed the indices no operation brings them
        // back. Checking after each step pins a failure to one operation.
        for (int step = 0; step < 12; ++step)
        {
            const uint32_t op = random.Below(3);
            if (op == 0)
                MOXTModelKIVToggleInterleaved(h.mesh, c_Alignments[random.Below(7)]);
            else if (op == 1)
                MOXTModelKIVToggleStrips(h.mesh);
            else
                MOXTModelKIVDeIndex(h.mesh);
            SCOPED_TRACE(op);
            ASSERT_EQ(Triangles(h.mesh), original) << "step " << step;
        }
    }
}

TEST(MeshDataProperty, StripsAndInterleavingAreUndone)
{
    // Toggling twice gives back the list exactly, and interleaving then separating
    // with no alignment gives back dense channels holding the same bytes.
    for (uint32_t seed = 1000; seed < 1200; ++seed)
    {
        SCOPED_TRACE(seed);
        CRandomMesh random(seed);
        SMeshHolder h;
        random.Fill(h.mesh);
        // The size is that of a list, so these bytes can be read only before the first toggle and
        // again after the second, when the strips are gone.
        const size_t indexBytes = static_cast<size_t>(3) * h.mesh.numFaces * h.mesh.faces.stride;
        const Bytes indices(static_cast<uint8_t*>(h.mesh.faces.data),
                            static_cast<uint8_t*>(h.mesh.faces.data) + indexBytes);
        MOXTModelKIVToggleStrips(h.mesh);
        ASSERT_GT(h.mesh.numStrips, 0u);
        // A lone triangle costs 1 + 2 = 3 indices, the same as in a list, and each one joined to a
        // strip costs just 1, so strips cannot need more.
        EXPECT_LE(MOXTModelKIVCountIndices(h.mesh), 3 * h.mesh.numFaces);
        MOXTModelKIVToggleStrips(h.mesh);
        ASSERT_EQ(h.mesh.numStrips, 0u);
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(h.mesh.faces.data),
                        static_cast<uint8_t*>(h.mesh.faces.data) + indexBytes),
                  indices);

        // Values are kept instead of whole blocks, because the random padding of the original
        // channels does not survive the round trip.
        std::vector<Bytes> vertices;
        for (uint32_t v = 0; v < h.mesh.numVertices; ++v)
            vertices.push_back(VertexValues(h.mesh, v));
        MOXTModelKIVToggleInterleaved(h.mesh, 0);
        ASSERT_NE(h.mesh.interleaved, nullptr);
        MOXTModelKIVToggleInterleaved(h.mesh, 0);
        ASSERT_EQ(h.mesh.interleaved, nullptr);
        for (const CKIVData* c : Channels(h.mesh))
            EXPECT_TRUE(c->numComponents == 0 || c->stride == MOXTModelKIVDataStride(*c));
        for (uint32_t v = 0; v < h.mesh.numVertices; ++v)
            EXPECT_EQ(VertexValues(h.mesh, v), vertices[v]);
    }
}

} // namespace
