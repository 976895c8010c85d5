#include "toolkit/MOXTTangentSpace.h"
#include "toolkit/MOXTVertexData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// ---- One corner -----------------------------------------------------------------

struct SCornerCase
{
    const char* name;
    MOXTVECTOR3f normal;
    float uvB[2];
    float uvC[2];
    MOXTVECTOR3f tangent;
    MOXTVECTOR3f binormal;
};

// Triangle A (0,0,0), B (1,0,0), C (0,1,0); A's texture coordinate is (0, 0).
const SCornerCase c_Corners[] = {
    {"uv follow xy", {0, 0, 1}, {1, 0}, {0, 1}, {1, 0, 0}, {0, 1, 0}},
    {"u mirrored", {0, 0, 1}, {-1, 0}, {0, 1}, {-1, 0, 0}, {0, 1, 0}},
    {"v mirrored", {0, 0, 1}, {1, 0}, {0, -1}, {1, 0, 0}, {0, -1, 0}},
    {"u along y", {0, 0, 1}, {0, 1}, {1, 0}, {0, 1, 0}, {1, 0, 0}},
    // u = x + y, v = x + 2y: the tangent follows the gradient of u, the binormal the
    // line of constant u, oriented towards increasing v.
    {"both corners move in u",
     {0, 0, 1},
     {1, 1},
     {1, 2},
     {0.70710678f, 0.70710678f, 0},
     {-0.70710678f, 0.70710678f, 0}},
    {"same u everywhere", {0, 0, 1}, {0, 1}, {0, 2}, {0, 0, 0}, {0, 0, 0}},
    {"zero normal", {0, 0, 0}, {1, 0}, {0, 1}, {0, 0, 0}, {0, 0, 0}},
};

TEST(TangentSpaceCorner, Table)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    const float uvA[2] = {0, 0};
    for (const SCornerCase& k : c_Corners)
    {
        SCOPED_TRACE(k.name);
        MOXTVECTOR3f t = {9, 9, 9}, bn = {9, 9, 9};
        MOXTVertexTangentBitangent(&t, &bn, &k.normal, a, b, c, uvA, k.uvB, k.uvC);
        EXPECT_NEAR(t.x, k.tangent.x, 1e-6f);
        EXPECT_NEAR(t.y, k.tangent.y, 1e-6f);
        EXPECT_NEAR(t.z, k.tangent.z, 1e-6f);
        EXPECT_NEAR(bn.x, k.binormal.x, 1e-6f);
        EXPECT_NEAR(bn.y, k.binormal.y, 1e-6f);
        EXPECT_NEAR(bn.z, k.binormal.z, 1e-6f);
    }
}

TEST(TangentSpaceCorner, TangentIsPerpendicularToATiltedNormal)
{
    // A tilted normal: the frame follows the normal, not the triangle's plane.
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
    const float uvA[2] = {0, 0}, uvB[2] = {1, 0}, uvC[2] = {0, 1};
    MOXTVECTOR3f n;
    MOXTMatrixVec3NormalizeF(n, MOXTVECTOR3f{0.3f, 0.0f, 1.0f});
    MOXTVECTOR3f t, bn;
    MOXTVertexTangentBitangent(&t, &bn, &n, a, b, c, uvA, uvB, uvC);
    EXPECT_NEAR(MOXTMatrixVec3DotProductF(t, n), 0.0f, 1e-6f);
    EXPECT_NEAR(MOXTMatrixVec3DotProductF(bn, n), 0.0f, 1e-6f);
    EXPECT_NEAR(MOXTMatrixVec3LengthF(t), 1.0f, 1e-6f);
    EXPECT_NEAR(MOXTMatrixVec3LengthF(bn), 1.0f, 1e-6f);
    EXPECT_GT(t.x, 0.9f); // still along increasing u
    EXPECT_GT(bn.y, 0.9f);
}

// ---- Whole buffer -----------------------------------------------------------------

// Layout: position (3 floats) at 0, normal at 12, uv (2 floats) at 24, tangent at 32,
// binormal at 44, then 4 bytes of extra data at 56 that must be carried over.
const unsigned c_Stride = 60;

struct SVertex
{
    float pos[3];
    float uv[2];
    uint32_t tag;
};

std::vector<char> Buffer(const std::vector<SVertex>& vertices)
{
    std::vector<char> data(vertices.size() * c_Stride, 0);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        char* v = data.data() + i * c_Stride;
        const float normal[3] = {0, 0, 1};
        std::memcpy(v, vertices[i].pos, 12);
        std::memcpy(v + 12, normal, 12);
        std::memcpy(v + 24, vertices[i].uv, 8);
        std::memcpy(v + 56, &vertices[i].tag, 4);
    }
    return data;
}

struct SResult
{
    int code;
    unsigned count;
    char* data;
};

SResult Generate(std::vector<unsigned>& indices, const std::vector<char>& buffer, float threshold = 0.5f,
                 unsigned stride = c_Stride, unsigned tangentOffset = 32)
{
    SResult r = {-1, 12345, nullptr};
    r.code = MOXTVertexGenerateTangentSpace(
        &r.count, &r.data, indices.data(), static_cast<unsigned>(buffer.size() / c_Stride), buffer.data(),
        stride, 0, EMOXTDataTypeFloat, 12, EMOXTDataTypeFloat, 24, EMOXTDataTypeFloat, tangentOffset,
        EMOXTDataTypeFloat, 44, EMOXTDataTypeFloat, static_cast<unsigned>(indices.size() / 3), threshold);
    return r;
}

MOXTVECTOR3f Read3(const char* v, unsigned offset)
{
    MOXTVECTOR4f out;
    MOXTVertexRead(&out, v + offset, EMOXTDataTypeFloat, 3);
    return {out.x, out.y, out.z};
}

uint32_t Tag(const char* v)
{
    uint32_t tag;
    std::memcpy(&tag, v + 56, 4);
    return tag;
}

// Two triangles sharing the edge 1-2 of a unit square, both mapped the same way.
std::vector<SVertex> Square(bool mirrorSecond)
{
    const float u3 = mirrorSecond ? -1.0f : 1.0f;
    return {{{0, 0, 0}, {0, 0}, 100},
            {{1, 0, 0}, {1, 0}, 101},
            {{0, 1, 0}, {0, 1}, 102},
            {{1, 1, 0}, {u3, 1}, 103},
            {{5, 5, 5}, {0, 0}, 104}}; // used by no triangle
}

TEST(TangentSpaceBuffer, AgreeingFramesShareVertices)
{
    std::vector<unsigned> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<char> buffer = Buffer(Square(false));
    SResult r = Generate(indices, buffer);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.count, 4u); // vertex 4 is dropped
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
    for (unsigned i = 0; i < 4; ++i)
    {
        const char* v = r.data + i * c_Stride;
        EXPECT_EQ(Tag(v), 100 + i);
        const MOXTVECTOR3f t = Read3(v, 32), b = Read3(v, 44);
        EXPECT_NEAR(t.x, 1.0f, 1e-6f) << i;
        EXPECT_NEAR(b.y, 1.0f, 1e-6f) << i;
    }
    std::free(r.data);
}

TEST(TangentSpaceBuffer, DisagreeingFramesSplitTheSharedVertices)
{
    // Vertex 3 takes u = -1, which turns the second triangle's u gradient away from
    // the first's, so the shared vertices 1 and 2 split.
    std::vector<unsigned> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<char> buffer = Buffer(Square(true));
    SResult r = Generate(indices, buffer);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.count, 6u);
    // Output order: vertex 0; vertex 1 (first triangle's copy, then the second's);
    // vertex 2 likewise; vertex 3.
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 3, 4, 2, 5}));
    const uint32_t tags[6] = {100, 101, 101, 102, 102, 103};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(Tag(r.data + i * c_Stride), tags[i]) << i;
    // Each triangle's corners point at copies holding its own frame: u = x in the
    // first triangle, u = 2 - x - 2y in the second.
    const float second[2] = {-0.4472136f, -0.8944272f};
    for (unsigned corner = 0; corner < 6; ++corner)
    {
        const MOXTVECTOR3f t = Read3(r.data + indices[corner] * c_Stride, 32);
        EXPECT_NEAR(t.x, corner < 3 ? 1.0f : second[0], 1e-5f) << corner;
        EXPECT_NEAR(t.y, corner < 3 ? 0.0f : second[1], 1e-5f) << corner;
    }
    std::free(r.data);
}

TEST(TangentSpaceBuffer, PackedTangentTypesAreWritten)
{
    std::vector<unsigned> indices = {0, 1, 2};
    const std::vector<char> buffer = Buffer(Square(false));
    SResult r = {-1, 0, nullptr};
    // Tangent as ShortNorm at 32 (6 bytes), binormal as DEC3N at 44.
    r.code =
        MOXTVertexGenerateTangentSpace(&r.count, &r.data, indices.data(), 5, buffer.data(), c_Stride, 0,
                                       EMOXTDataTypeFloat, 12, EMOXTDataTypeFloat, 24, EMOXTDataTypeFloat, 32,
                                       EMOXTDataTypeShortNorm, 44, EMOXTDataTypeDEC3N, 1, 0.5f);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.count, 3u);
    MOXTVECTOR4f t, b;
    MOXTVertexRead(&t, r.data + 32, EMOXTDataTypeShortNorm, 3);
    MOXTVertexRead(&b, r.data + 44, EMOXTDataTypeDEC3N, 1);
    EXPECT_NEAR(t.x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.y, 1.0f, 1e-4f);
    std::free(r.data);
}

struct SFailCase
{
    const char* name;
    std::vector<unsigned> indices;
    float threshold;
    unsigned stride;
    unsigned tangentOffset;
};

TEST(TangentSpaceBuffer, RefusedInputsKeepTheIndices)
{
    // Six vertices around vertex 0, used by 33 triangles.
    std::vector<unsigned> crowded;
    for (unsigned k = 0; k < 33; ++k)
        crowded.insert(crowded.end(), {0, 1 + k % 3, 4});
    const SFailCase cases[] = {
        {"repeated index", {0, 1, 1}, 0.5f, c_Stride, 32},
        {"index past the buffer", {0, 1, 7}, 0.5f, c_Stride, 32},
        {"tangent past the vertex", {0, 1, 2}, 0.5f, c_Stride, 50},
        {"stride shorter than the attributes", {0, 1, 2}, 0.5f, 20, 32},
        {"more than 32 corners on a vertex", crowded, 0.5f, c_Stride, 32},
        // A threshold no pair meets gives one copy per corner: 15 corners over 5 vertices.
        {"output above three copies per vertex",
         {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2},
         2.0f,
         c_Stride,
         32},
    };
    const std::vector<char> buffer = Buffer(Square(false));
    for (const SFailCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        std::vector<unsigned> indices = k.indices;
        SResult r = Generate(indices, buffer, k.threshold, k.stride, k.tangentOffset);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(indices, k.indices);
        EXPECT_LE(r.count, 15u);
        std::free(r.data);
    }
}

TEST(TangentSpaceBuffer, EveryCornerItsOwnCopyUnderAnImpossibleThreshold)
{
    std::vector<unsigned> indices = {0, 1, 2, 2, 1, 3};
    const std::vector<char> buffer = Buffer(Square(false));
    SResult r = Generate(indices, buffer, 2.0f);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.count, 6u);
    EXPECT_EQ(indices, (std::vector<unsigned>{0, 1, 3, 4, 2, 5}));
    std::free(r.data);
}

} // namespace
