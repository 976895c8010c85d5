// Every built-in scene reads back through the toolkit's KIV reader with the meshes,
// nodes, cameras and texture entries it is meant to have, its geometry is sound, and
// its exporter texts read as the scene model and the option set expect.

#include "support/MediaTestSupport.h"

#include "engine/COptions.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Triangles are held against numFaces, so {24, 12} means 24 vertices and 36 indices.
struct SMeshCounts
{
    uint32_t vertices;
    uint32_t triangles;
};

// One row of expectations. Meshes and textures stand in file order, since the tests compare them
// index by index with what the reader returns.
struct SSceneCase
{
    const char* name;
    std::vector<SMeshCounts> meshes;
    uint32_t uvChannels; ///< of every mesh
    uint32_t cameras;
    std::vector<std::string> textures;
    // The model reports 30 for a scene that stores no fps item, so 30 here does not mean that the
    // file holds one.
    uint32_t fps;
    int historyLines;
    bool closed; ///< every mesh encloses a volume
};

// The table is built on the first call and shared by reference afterwards. The parameterised suite
// and the flat item walk both take their scenes from it, so a new row reaches both.
const std::vector<SSceneCase>& Cases()
{
    static const std::vector<SSceneCase> cases = {
        {"__camera.kiv", {{24, 12}, {17, 8}}, 0, 0, {}, 30, 0, true},
        {"__light_direction.kiv", {{146, 216}, {169, 240}}, 0, 0, {}, 30, 0, true},
        {"__light_position.kiv", {{146, 216}, {482, 960}}, 0, 0, {}, 30, 0, true},
        {"__postprocessquad.kiv", {{4, 2}}, 1, 0, {"__defaulttexture.mox"}, 0, 2, false},
        {"__chamferboxt.kiv", {{138, 204}}, 1, 0, {}, 30, 0, true},
        {"__plane.kiv", {{25, 32}}, 1, 1, {}, 30, 0, false},
        {"__quad.kiv", {{4, 2}}, 1, 0, {"__defaulttexture.mox"}, 30, 0, false},
        {"__sphere.kiv", {{559, 960}}, 1, 0, {}, 30, 0, true},
        {"__teapot.kiv", {{669, 992}}, 1, 0, {}, 30, 0, true},
        {"__torus.kiv", {{325, 576}}, 1, 0, {}, 30, 0, true},
        {"__torusknot.kiv", {{1573, 2880}}, 1, 0, {}, 30, 0, true},
    };
    return cases;
}

struct SVec
{
    double x, y, z;
};

// Reads three floats of vertex v. The channel's data member is not an address here but a byte
// offset into the interleaved block: offset 12 with stride 24 puts vertex 2 at byte 12 + 2 * 24 =
// 60. The caller must have checked that the block exists, that the components are floats and that
// v is in range.
SVec Read3(const SKIVMesh& mesh, const CKIVData& channel, uint32_t v)
{
    const uint8_t* p =
        mesh.interleaved + reinterpret_cast<uintptr_t>(channel.data) + size_t(v) * channel.stride;
    float f[3];
    // Copying avoids reading floats through a byte pointer that need not be aligned for them.
    std::memcpy(f, p, sizeof f);
    return {f[0], f[1], f[2]};
}

SVec Sub(const SVec& a, const SVec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The order of the arguments sets the sign: x cross y gives +z, y cross x gives -z. The winding
// and volume checks depend on it.
SVec Cross(const SVec& a, const SVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const SVec& a, const SVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

class MediaScenes : public ::testing::TestWithParam<SSceneCase>
{
};

} // namespace

TEST_P(MediaScenes, ReadsWithTheStatedMeshesNodesAndEntries)
{
    const SSceneCase& c = GetParam();
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile(c.name), 0);
    ASSERT_EQ(model.numMeshes, c.meshes.size());
    for (uint32_t m = 0; m < model.numMeshes; ++m)
    {
        SCOPED_TRACE("mesh " + std::to_string(m));
        EXPECT_EQ(model.meshes[m].numVertices, c.meshes[m].vertices);
        EXPECT_EQ(model.meshes[m].numFaces, c.meshes[m].triangles);
        EXPECT_EQ(model.meshes[m].numUVWChannels, c.uvChannels);
        EXPECT_EQ(model.meshes[m].numStrips, 0u);
    }
    EXPECT_EQ(model.numMeshNodes, model.numMeshes);
    EXPECT_EQ(model.numNodes, model.numMeshes + c.cameras);
    EXPECT_EQ(model.numCameras, c.cameras);
    EXPECT_EQ(model.numLights, 0u);
    EXPECT_EQ(model.numMaterials, 0u);
    EXPECT_EQ(model.numFrames, 0u);
    EXPECT_EQ(model.fps, c.fps);
    for (uint32_t n = 0; n < model.numNodes; ++n)
    {
        EXPECT_EQ(model.nodes[n].materialIndex, -1);
        EXPECT_EQ(model.nodes[n].parentIndex, -1);
        // Mesh nodes come first and node n shows mesh n. A camera node after them must hold 0, the
        // index of the only camera a scene here can have.
        EXPECT_EQ(model.nodes[n].objectIndex, n < model.numMeshNodes ? int32_t(n) : 0);
    }
    ASSERT_EQ(model.numTextures, c.textures.size());
    for (uint32_t t = 0; t < model.numTextures; ++t)
        EXPECT_STREQ(model.textures[t].name, c.textures[t].c_str());
    model.Destroy();
}

TEST_P(MediaScenes, GeometryIsIndexedInRangeWithUnitNormalsFacingOutwards)
{
    const SSceneCase& c = GetParam();
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile(c.name), 0);
    for (uint32_t m = 0; m < model.numMeshes; ++m)
    {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const SKIVMesh& mesh = model.meshes[m];
        ASSERT_NE(mesh.interleaved, nullptr);
        ASSERT_EQ(mesh.vertex.dataType, EMOXTDataTypeFloat);
        ASSERT_EQ(mesh.vertex.numComponents, 3u);
        ASSERT_EQ(mesh.normals.numComponents, 3u);
        ASSERT_EQ(mesh.faces.dataType, EMOXTDataTypeUnsignedShort);
        // Unlike the vertex channels, the faces' data is a real pointer to the 16-bit indices,
        // three per triangle.
        const auto* indices = static_cast<const uint16_t*>(mesh.faces.data);
        ASSERT_NE(indices, nullptr);

        std::vector<bool> used(mesh.numVertices, false);
        double volume = 0.0;
        for (uint32_t t = 0; t < mesh.numFaces; ++t)
        {
            const uint16_t* tri = indices + 3 * t;
            ASSERT_LT(tri[0], mesh.numVertices);
            ASSERT_LT(tri[1], mesh.numVertices);
            ASSERT_LT(tri[2], mesh.numVertices);
            used[tri[0]] = used[tri[1]] = used[tri[2]] = true;
            const SVec a = Read3(mesh, mesh.vertex, tri[0]);
            const SVec b = Read3(mesh, mesh.vertex, tri[1]);
            const SVec d = Read3(mesh, mesh.vertex, tri[2]);
            // Cross product of two edges: its direction follows the winding and its length is
            // twice the area, so a zero length means repeated or collinear corners.
            const SVec face = Cross(Sub(b, a), Sub(d, a));
            EXPECT_GT(Dot(face, face), 0.0) << "triangle " << t << " has no area";
            // The triangle faces the way its vertices' normals point.
            const SVec na = Read3(mesh, mesh.normals, tri[0]);
            const SVec nb = Read3(mesh, mesh.normals, tri[1]);
            const SVec nd = Read3(mesh, mesh.normals, tri[2]);
            EXPECT_GT(Dot(face, {na.x + nb.x + nd.x, na.y + nb.y + nd.y, na.z + nb.z + nd.z}), 0.0)
                << "triangle " << t;
            // Signed volume of the tetrahedron between the origin and the triangle: corners
            // (1,0,0), (0,1,0), (0,0,1) give 1/6. Over a closed mesh wound outwards the parts add
            // up to the enclosed volume wherever the origin lies; wound inwards, the sum is
            // negative.
            volume += Dot(a, Cross(b, d)) / 6.0;
        }
        for (uint32_t v = 0; v < mesh.numVertices; ++v)
        {
            EXPECT_TRUE(used[v]) << "vertex " << v << " is not used";
            const SVec n = Read3(mesh, mesh.normals, v);
            // This is the squared length, so 1e-4 lets the length itself be off by about 5e-5.
            EXPECT_NEAR(Dot(n, n), 1.0, 1e-4) << "vertex " << v;
        }
        // For an open mesh the sum depends on where the origin lies, so it proves nothing.
        if (c.closed)
        {
            EXPECT_GT(volume, 0.0);
        }
    }
    model.Destroy();
}

TEST_P(MediaScenes, ExportOptionsAreOfTheOlderFormAndReadByTheOptionSet)
{
    const SSceneCase& c = GetParam();
    // Zero-filled, so that a text the reader leaves unwritten reads as an empty string.
    std::vector<char> options(10240, 0);
    std::vector<char> history(10240, 0);
    CMOXTModelKIV model;
    model.ReadFromFile(c.name, options.data(), options.size(), history.data(), history.size());
    model.Destroy();

    const std::string text(options.data());
    // Keys as the older exporters wrote them, some of which the option set no longer knows.
    EXPECT_NE(text.find("bFixedPoint=0\n"), std::string::npos);
    EXPECT_NE(text.find("dwBoneLimit=8\n"), std::string::npos);
    EXPECT_NE(text.find("fTangentSpaceVtxSplit=0.000000e+000\n"), std::string::npos);

    int lines = 0;
    for (const char* p = history.data(); (p = std::strchr(p, '\n')) != nullptr; ++p)
        ++lines;
    EXPECT_EQ(lines, c.historyLines) << history.data();

    // The scene model reads the coordinate system from the same file.
    COptions set;
    EXPECT_GT(set.ReadConfig(c.name), 20u);
    EXPECT_EQ(int(set.GetOption(COptionsData::eCoordSystem)), 2);
    EXPECT_EQ(set.GetOption(COptionsData::eBoneLimit), 8);
    EXPECT_TRUE(set.GetOption(COptionsData::eSortVertices));
    EXPECT_EQ(set.GetOption(COptionsData::eUVW0, CVectorOpt::eEnable), 0x120083u);
    EXPECT_EQ(int(set.GetOption(COptionsData::eColour, CVectorOpt::eDataType)), 6);
}

// A test name may not hold a dot, so only letters and digits are kept: __camera.kiv becomes
// camerakiv. The results must stay distinct, because GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(BuiltIn, MediaScenes, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SSceneCase>& info)
                         {
                             std::string n = info.param.name;
                             std::string out;
                             for (char ch : n)
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     out += ch;
                             return out;
                         });

TEST(MediaSceneFiles, OnlyThePostProcessQuadStoresAnFpsItem)
{
    // Items are tag, length, payload; blocks have length 0, so a flat walk meets every item.
    for (const SSceneCase& c : Cases())
    {
        const std::string bytes = mediatest::RegisteredBytes(c.name);
        bool fpsItem = false;
        // Eight bytes of tag and length must fit before they are read. A block's length of 0 moves
        // the walk 8 bytes on, to the first item inside it, while an item with 11 payload bytes
        // moves it 19.
        for (size_t at = 0; at + 8 <= bytes.size(); at += 8 + mediatest::Word(bytes, at + 4))
            fpsItem = fpsItem || mediatest::Word(bytes, at) == 2017;
        EXPECT_EQ(fpsItem, std::string(c.name) == "__postprocessquad.kiv") << c.name;
        // Every scene starts with the version item "AB.KIV.2.0".
        EXPECT_EQ(mediatest::Word(bytes, 0), 1000u);
        // The explicit length of 11 keeps the terminating zero in the comparison; without it the
        // string would end after 10 characters.
        EXPECT_EQ(bytes.substr(8, 11), std::string("AB.KIV.2.0\0", 11));
    }
}

TEST(MediaSceneFiles, ThePlaneCameraLooksDownOntoThePlane)
{
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromFile("__plane.kiv"), 0);
    ASSERT_EQ(model.numCameras, 1u);
    MOXTVECTOR3f position, target, up;
    model.GetCamera(position, target, up, 0);
    EXPECT_GT(position.y, 0.0f);
    EXPECT_LT(target.y, position.y);
    EXPECT_NEAR(target.x, position.x, 1e-5);
    EXPECT_NEAR(target.z, position.z, 1e-5);
    // The view is straight down, so the distance to the level y = 0 is position.y, and the far
    // plane must lie beyond it to keep that level in sight.
    EXPECT_GT(model.cameras[0].farPlane, position.y);
    model.Destroy();
}
