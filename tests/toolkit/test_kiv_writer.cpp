/*
 * Tests the KIV scene writer and the save to disk. The writer tests build a scene in memory, write
 * it to a byte vector and then check either the raw tagged items or the model that the reader
 * makes of them. The save tests call SaveKIV on real files in a fresh folder and look at what is
 * left there: contents, permissions, links, temporary files and errno. Scenes filled by hand own
 * heap arrays, so these tests finish with MOXTModelKIVFreeScene, while a CMOXTModelKIV can be read
 * into again after Destroy. An item is a tag, a length and a payload, closed by the same tag with
 * its top bit set.
 */
#include "../support/FileSizeLimit.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "support/kiv_builder.h"
#include "support/kiv_fixture.h"
#include "support/writer_process.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kivfixture;
using kivbuild::Tags;

namespace
{

// Runs the writer on a memory stream and returns the bytes it produced. Options and history may be
// null. A failed write is recorded with EXPECT_TRUE, because the ASSERT macros cannot be used in a
// function that returns a value; the bytes written so far are still returned.
std::vector<uint8_t> Write(const SKIVScene& scene, const char* options = nullptr,
                           const char* history = nullptr)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    EXPECT_TRUE(WriteKIV(f, options, history, scene));
    // The stream must be closed before buffer and size are used: open_memstream brings both up to
    // date only on a flush or close. The buffer then belongs to the caller, hence the free below.
    std::fclose(f);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Returns the reader's result, where 0 means success. Destroy comes first so that a test can reuse
// one model for several reads without keeping data from the scene before.
int ReadBack(CMOXTModelKIV& model, const std::vector<uint8_t>& bytes)
{
    model.Destroy();
    return model.ReadFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Stream buffer iterators read raw bytes, so values that look like white space are kept. A file
// that cannot be opened gives an empty vector, which differs from any non-empty content a test
// expects.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the test's HOME (or /tmp).
std::string TempFolder()
{
    // An unset and an empty HOME both fall back to /tmp. mkdtemp replaces the six X characters in
    // place, so it needs the string's own writable storage, and pattern then holds the real name.
    // On failure the result is empty, which callers check before going on.
    const char* home = std::getenv("HOME");
    std::string pattern = std::string(home && *home ? home : "/tmp") + "/kivwriterXXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// Returns names without their folder, hidden ones included, so a forgotten temporary file whose
// name starts with a dot shows up too. The order is whatever readdir gives, so lists with more
// than one name must be sorted before they are compared. A folder that cannot be opened gives an
// empty list.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Zeroing the whole struct makes every count 0 and every pointer null, so a test sets just the
// parts it is about. The frame rate of 30 equals what the reader reports when a file holds no
// frame rate item.
SKIVScene Empty()
{
    SKIVScene s;
    std::memset(&s, 0, sizeof(s));
    s.fps = 30;
    return s;
}

// A scene touching every record kind, with animation, strips, batches, an
// interleaved mesh, user data and every light type.
void FullScene(SKIVScene& s)
{
    // Anything s held before is overwritten without being freed, so pass a scene that owns
    // nothing. The arrays set below are separate heap blocks, which the caller releases with
    // MOXTModelKIVFreeScene.
    s = Empty();
    s.backgroundColour[0] = 0.25f;
    s.ambientColour[2] = 0.75f;
    s.numFrames = 3;
    s.fps = 24;
    s.flags = 4;
    s.userDataSize = 3;
    s.userData = Bytes({1, 2, 3});

    s.numMeshes = 2;
    s.meshes = Records<SKIVMesh>(2);
    SKIVMesh& strip = s.meshes[0];
    strip = Mesh();
    strip.numVertices = 4;
    strip.numFaces = 2;
    // One strip of two triangles takes 2 + 2 x 1 = 4 indices, which is why faces holds 0, 1, 2, 3
    // and not the six indices that two separate triangles need.
    strip.numStrips = 1;
    strip.stripLengths = UInts({2});
    strip.faces = {EMOXTDataTypeUnsignedInt, 1, 4, UInts({0, 1, 2, 3})};
    strip.vertex = {EMOXTDataTypeFloat, 3, 12, Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})};
    strip.boneIndices = {EMOXTDataTypeUnsignedByte, 4, 4,
                         Bytes({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0})};
    // Two 16-bit weights per vertex make a stride of 4 bytes, so four vertices need the eight
    // values given here.
    strip.boneWeights = {EMOXTDataTypeShortNorm, 2, 4, Shorts({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000})};
    strip.numUVWChannels = 2;
    strip.uvws = Records<CKIVData>(2);
    strip.uvws[0] = {EMOXTDataTypeFloat, 2, 8, Floats({0, 0, 1, 0, 0, 1, 1, 1})};
    // batchBones has batchBoneMax entries for each batch, here 2 x 2 = 4. The first batch uses
    // bones 2 and 3; the second uses only bone 3, so its count is 1 and -1 fills the unused place.
    strip.batchBoneMax = 2;
    strip.batchCount = 2;
    strip.batchBones = Ints({2, 3, 3, -1});
    strip.batchBoneCounts = Ints({2, 1});
    strip.batchOffsets = UInts({0, 1});
    strip.unpackMatrix[12] = 5.0f;

    // In this second mesh the vertex data sits in one shared buffer, and the data pointers of its
    // channels hold byte offsets into that buffer instead of addresses. They must never be
    // followed or freed.
    SKIVMesh& inter = s.meshes[1];
    inter = Mesh();
    inter.numVertices = 3;
    inter.numFaces = 1;
    inter.faces = {EMOXTDataTypeUnsignedShort, 1, 2, Shorts({2, 1, 0})};
    // position 0 (3 floats), normal 12 (3 floats), uv 24 (2 floats), colour 32 (4 bytes); stride 36
    std::vector<uint8_t> buffer(3 * 36, 0);
    for (int v = 0; v < 3; ++v)
    {
        // The eight floats fill bytes 0 to 31 of a vertex, and the colour takes bytes 32 to 35.
        // Vertex 1, for example, has position 1, 2, 3, normal 0, 0, 1, uv 0.5, 1 and a first
        // colour byte of 10.
        const float values[8] = {float(v), float(v + 1), float(v + 2), 0, 0, 1, 0.5f * v, 1};
        std::memcpy(buffer.data() + 36 * v, values, sizeof(values));
        buffer[36 * v + 32] = static_cast<uint8_t>(10 * v);
        buffer[36 * v + 35] = 255;
    }
    inter.interleaved = static_cast<uint8_t*>(std::malloc(buffer.size()));
    std::memcpy(inter.interleaved, buffer.data(), buffer.size());
    // A null pointer here means offset 0, the start of each vertex, and not a missing channel.
    inter.vertex = {EMOXTDataTypeFloat, 3, 36, nullptr};
    inter.normals = {EMOXTDataTypeFloat, 3, 36, reinterpret_cast<void*>(uintptr_t{12})};
    inter.vertexColours = {EMOXTDataTypeRGBA, 1, 36, reinterpret_cast<void*>(uintptr_t{32})};
    inter.numUVWChannels = 1;
    inter.uvws = Records<CKIVData>(1);
    inter.uvws[0] = {EMOXTDataTypeFloat, 2, 36, reinterpret_cast<void*>(uintptr_t{24})};

    s.numLights = 3;
    s.lights = Records<SKIVLight>(3);
    for (uint32_t i = 0; i < 3; ++i)
    {
        SKIVLight& l = s.lights[i];
        // Only the last light, the spot, points at a target node; -1 stands for none.
        l.targetNodeIndex = i == 2 ? 0 : -1;
        l.colour[0] = 1.0f;
        // The index doubles as the type: 0 is a point light, 1 directional and 2 a spot. Each
        // light gets every attenuation and falloff value, so a test can tell which of them the
        // writer leaves out for a type.
        l.lightType = i;
        l.constantAttenuation = 1.0f;
        l.linearAttenuation = 0.5f;
        l.quadraticAttenuation = 0.25f;
        l.falloffAngle = 0.6f;
        l.falloffExponent = 3.0f;
    }
    s.numCameras = 1;
    s.cameras = Records<SKIVCamera>(1);
    // The last member is the animated field of view, one value for each of the three frames.
    s.cameras[0] = {1, 0.9f, 300.0f, 0.25f, Floats({0.9f, 1.0f, 1.1f})};

    s.numNodes = 8;
    s.numMeshNodes = 2;
    s.nodes = Records<SKIVNode>(8);
    s.nodes[0] = Node(0);
    s.nodes[0].name = String("strip");
    s.nodes[0].materialIndex = 1;
    s.nodes[0].animationFlags = MOXTKIVAnimPosition | MOXTKIVAnimRotation;
    s.nodes[0].positions = Floats({0, 0, 0, 1, 1, 1});
    // An index counts floats, not keys. Frame 0 starts at float 0, while frames 1 and 2 both start
    // at float 3, so two stored positions serve three frames.
    s.nodes[0].positionIndices = UInts({0, 3, 3});
    // Rotations have no index array here, so they need four floats for each of the three frames,
    // 12 in all.
    s.nodes[0].rotations = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    s.nodes[1] = Node(1, 0);
    StaticScale(s.nodes[1], 2, 2, 2);
    s.nodes[1].userDataSize = 2;
    s.nodes[1].userData = Bytes({5, 6});
    // Nodes 2, 3 and 4 get the numbers 0, 1 and 2, the index range of the three lights above.
    for (uint32_t i = 2; i < 5; ++i)
        s.nodes[i] = Node(static_cast<int32_t>(i - 2));
    s.nodes[5] = Node(0);
    StaticPosition(s.nodes[5], 0, 0, 10);
    s.nodes[6] = Node(-1);
    s.nodes[6].animationFlags = MOXTKIVAnimMatrix;
    // Three frames of 16 floats make 48. Stepping by 5 within a matrix hits its diagonal, elements
    // 0, 5, 10 and 15, so frame k becomes a scaling by 1 + k and the frames can be told apart.
    s.nodes[6].matrices = static_cast<float*>(std::calloc(48, sizeof(float)));
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 4; ++d)
            s.nodes[6].matrices[16 * k + 5 * d] = 1.0f + k;
    s.nodes[7] = Node(-1, 6);
    s.nodes[7].name = String("bone");

    // The second texture is left without a name, to show that a missing name survives the round
    // trip as null.
    s.numTextures = 2;
    s.textures = Records<SKIVTexture>(2);
    s.textures[0].name = String("a.mox");
    s.numMaterials = 2;
    s.materials = Records<SKIVMaterial>(2);
    s.materials[0] = Material();
    s.materials[0].name = String("first");
    s.materials[0].diffuseTexture = 0;
    s.materials[0].glossinessTexture = 1;
    s.materials[0].effectFile = String("fx.jex");
    s.materials[0].effectName = String("Effect");
    s.materials[0].blendSrcRGB = 0x302;
    s.materials[0].blendOpAlpha = 0x800A;
    s.materials[0].blendColour[1] = 0.5f;
    s.materials[0].blendFactor[3] = 0.125f;
    s.materials[0].flags = 1;
    s.materials[0].opacity = 0.5f;
    s.materials[0].ambient[0] = 0.1f;
    s.materials[0].specular[2] = 0.9f;
    s.materials[0].shininess = 12.0f;
    s.materials[0].userDataSize = 1;
    s.materials[0].userData = Bytes({77});
    s.materials[1] = Material();
}

// Compares a channel as written (a) with the one read back (b). With owned set, data points at
// count elements of stride bytes, which are compared by content. Otherwise data is an offset into
// an interleaved buffer and the pointer values themselves must match. A null a.data must come back
// as null in both cases.
void ExpectSameChannel(const CKIVData& a, const CKIVData& b, uint32_t count, bool owned, const char* what)
{
    EXPECT_EQ(a.dataType, b.dataType) << what;
    EXPECT_EQ(a.numComponents, b.numComponents) << what;
    EXPECT_EQ(a.stride, b.stride) << what;
    if (!owned || !a.data)
    {
        EXPECT_EQ(a.data, b.data) << what;
        return;
    }
    // A failing ASSERT leaves this helper but not the test that called it; it is here to keep
    // memcmp away from a null pointer.
    ASSERT_NE(b.data, nullptr) << what;
    EXPECT_EQ(std::memcmp(a.data, b.data, static_cast<size_t>(a.stride) * count), 0) << what;
}

// n counts elements, not bytes, and does not matter when a is null, because then only b being null
// is checked. The comparison is bit for bit, so floats must come back exactly and not just nearly.
template <typename T> void ExpectSameArray(const T* a, const T* b, size_t n, const char* what)
{
    if (!a)
    {
        EXPECT_EQ(b, nullptr) << what;
        return;
    }
    ASSERT_NE(b, nullptr) << what;
    EXPECT_EQ(std::memcmp(a, b, n * sizeof(T)), 0) << what;
}

// Null and empty are different results here: a name that was null must be read back as null, not
// as an empty string.
void ExpectSameString(const char* a, const char* b, const char* what)
{
    if (!a)
        EXPECT_EQ(b, nullptr) << what;
    else
        EXPECT_STREQ(a, b) << what;
}

} // namespace

TEST(KIVWriter, FileStartsWithTheVersionItem)
{
    const SKIVScene s = Empty();
    const std::vector<uint8_t> bytes = Write(s);
    // Numbers are little-endian, so E8 03 00 00 is tag 1000. The length 0B is 11: ten characters
    // of text and the closing zero byte. The end follows as the same tag with the top bit set, E8
    // 03 00 80, and length 0.
    const uint8_t expected[] = {0xE8, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 'A',
                                'B',  '.',  'K',  'I',  'V',  '.',  '2',  '.',  '0',
                                0x00, 0xE8, 0x03, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
}

TEST(KIVWriter, ItemOrder)
{
    SKIVScene s = Empty();
    // More than zero frames makes the writer add the frame rate item, 2017, to the list below.
    s.numFrames = 2;
    s.numLights = 1;
    s.lights = Records<SKIVLight>(1);
    // A directional light stores no attenuation or falloff, so its block holds just the three
    // items 7000 to 7002.
    s.lights[0].lightType = 1;
    s.numMaterials = 1;
    s.materials = Records<SKIVMaterial>(1);
    s.materials[0] = Material();
    s.materials[0].name = String("m");
    s.numNodes = 1;
    s.nodes = Records<SKIVNode>(1);
    s.nodes[0] = Node(0);
    StaticPosition(s.nodes[0], 1, 2, 3);
    s.numTextures = 1;
    s.textures = Records<SKIVTexture>(1);
    s.textures[0].name = String("t");
    s.userData = Bytes({1});
    s.userDataSize = 1;

    // In this list a simple item shows up once, by its opening tag, while a block also shows its
    // end: 0x800007DB, for example, is 2011 with the top bit set and closes the light. 1002 and
    // 1003 are there because both texts are given to Write.
    const std::vector<uint32_t> expected = {
        1000,       1002, 1003,       1001, 2000, 2001, 2002, 2003, 2004, 2005,       2006, 2007,
        2008,       2009, 2017,       2016, 2018, 2011, 7000, 7001, 7002, 0x800007DB, // directional light
        2015,       3026, 3000,       3001, 3009, 3010, 3011, 3012, 3013, 3014,       3015, 3016,
        3017,       3002, 3003,       3004, 3005, 3006, 3018, 3019, 3020, 3021,       3022, 3023,
        3024,       3025, 0x800007DF, // material
        2013,       5000, 5002,       5003, 5012, 5007,
        0x800007DD,                   // node
        2014,       4000, 0x800007DE, // texture
        0x800003E9};
    EXPECT_EQ(Tags(Write(s, "opts", "hist")), expected);
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, MeshItemOrderAndStripIndexCount)
{
    SKIVScene s = Empty();
    s.numMeshes = 1;
    s.meshes = Records<SKIVMesh>(1);
    SKIVMesh& m = s.meshes[0];
    m = Mesh();
    m.numVertices = 4;
    m.numFaces = 2;
    m.numStrips = 1;
    m.stripLengths = UInts({2});
    m.faces = {EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 2, 3})};
    m.numUVWChannels = 1;
    m.uvws = Records<CKIVData>(1);
    m.batchCount = 1;
    m.batchBoneMax = 1;
    m.batchBones = Ints({0});
    m.batchBoneCounts = Ints({1});
    m.batchOffsets = UInts({0});

    const std::vector<uint8_t> bytes = Write(s);
    const std::vector<uint32_t> tags = Tags(bytes);
    // The list ends with 0x80001773, the close of block 6003. Tags 9000 to 9003 inside it describe
    // the faces, with 9003 carrying the indices.
    const std::vector<uint32_t> mesh = {2012, 6000, 6001, 6002, 6004, 6005, 6018, 6019, 6015,
                                        6016, 6017, 6020, 6003, 9000, 9001, 9002, 9003, 0x80001773};
    const auto at = std::find(tags.begin(), tags.end(), 2012u);
    ASSERT_NE(at, tags.end());
    EXPECT_TRUE(std::equal(mesh.begin(), mesh.end(), at));
    // Then the empty vertex channels in their fixed order, UVW in the middle.
    const std::vector<uint32_t> channels = {6006, 6007, 6008, 6009, 6010, 6011, 6012, 6013};
    // Keeps just the opening tags of the vertex channels. Their closing tags have the top bit set
    // and so fall outside the range.
    std::vector<uint32_t> seen;
    for (uint32_t t : tags)
        if (t >= 6006 && t <= 6013)
            seen.push_back(t);
    EXPECT_EQ(seen, channels);

    // 6003 carries numFaces + 2 x numStrips = 4 indices of 2 bytes.
    for (const kivbuild::Item& it : kivbuild::Walk(bytes))
        if (it.tag == 9003)
        {
            // The first 9003 in the file is the one for the faces, as the mesh writes block 6003
            // ahead of its vertex channels; the loop stops there so that no other channel's data
            // is measured.
            EXPECT_EQ(it.length, 8u);
            break;
        }
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, LightsAnimationAndNamesLeftOut)
{
    SKIVScene s;
    FullScene(s);
    s.materials[1].name = nullptr;
    CMOXTModelKIV model;
    ASSERT_EQ(ReadBack(model, Write(s)), 0);
    // Directional light: attenuations not stored; point light: no falloff; spot: everything.
    EXPECT_EQ(model.lights[1].constantAttenuation, 0.0f);
    // These fields were set to other values in FullScene, so a 0 here shows that the writer left
    // the item out and the reader filled in zero.
    EXPECT_EQ(model.lights[1].falloffAngle, 0.0f);
    EXPECT_EQ(model.lights[0].linearAttenuation, 0.5f);
    EXPECT_EQ(model.lights[0].falloffExponent, 0.0f);
    EXPECT_EQ(model.lights[2].quadraticAttenuation, 0.25f);
    EXPECT_EQ(model.lights[2].falloffAngle, 0.6f);
    EXPECT_EQ(model.materials[1].name, nullptr);

    // Without animation there is no frame rate item: it reads back as 30.
    s.numFrames = 0;
    s.cameras[0].fovAnimation[0] = 0.9f;
    // The pointer is cleared after the free because the scene is released as a whole at the end,
    // and a stale pointer would then be freed twice.
    std::free(s.cameras[0].fovAnimation);
    s.cameras[0].fovAnimation = nullptr;
    for (uint32_t i = 0; i < s.numNodes; ++i)
    {
        SKIVNode& n = s.nodes[i];
        // With no frames left, the flags and position indices have to go as well, so that no node
        // still claims keys per frame.
        n.animationFlags = 0;
        std::free(n.positionIndices);
        n.positionIndices = nullptr;
    }
    const std::vector<uint8_t> still = Write(s);
    const std::vector<uint32_t> tags = Tags(still);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 2017u), 0);
    ASSERT_EQ(ReadBack(model, still), 0);
    // The scene itself still says 24 frames a second, so 30 can only come from the reader's
    // default and not from the file.
    EXPECT_EQ(model.fps, 30u);
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, IndexedKeysStoreUpToTheLargestIndex)
{
    SKIVScene s = Empty();
    s.numFrames = 3;
    s.numNodes = 1;
    s.nodes = Records<SKIVNode>(1);
    s.nodes[0] = Node(-1);
    s.nodes[0].animationFlags = MOXTKIVAnimPosition;
    // The largest index is 3 and a position has three floats, so 3 + 3 = 6 floats must be stored.
    // Counting three floats for each of the three frames would give 9 and read past the end of the
    // array.
    s.nodes[0].positionIndices = UInts({0, 0, 3});
    s.nodes[0].positions = Floats({1, 2, 3, 4, 5, 6});
    const std::vector<uint8_t> bytes = Write(s);
    bool found = false;
    for (const kivbuild::Item& it : kivbuild::Walk(bytes))
        if (it.tag == 5007)
        {
            EXPECT_EQ(it.length, 6u * 4);
            // Byte 20 is where the sixth float starts; its value of 6 shows that the last used key
            // was written whole.
            EXPECT_EQ(kivbuild::ReadF32(bytes, it.offset + 20), 6.0f);
            found = true;
        }
    // Without this check the test would pass even if the item were never written.
    EXPECT_TRUE(found);
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, InterleavedPaddingIsZeroAndExactlyOneStridePerVertex)
{
    struct Case
    {
        const char* name;
        uint32_t stride;
        uint32_t offsets[3]; // position, normal, uv
    };
    // The channels take 12 + 12 + 8 = 32 bytes, so strides of 36 and 40 leave 4 and 8 bytes
    // unused. In the third case these are bytes 0 to 3 and 16 to 19. The last case puts uv first
    // and position last, though the mesh names them the other way round.
    const Case cases[] = {
        {"packed", 32, {0, 12, 24}},
        {"padded tail", 36, {0, 12, 24}},
        {"gap at the front and between", 40, {4, 20, 32}},
        {"channels listed out of offset order", 32, {20, 8, 0}},
    };
    for (const Case& c : cases)
    {
        SKIVScene s = Empty();
        s.numMeshes = 1;
        s.meshes = Records<SKIVMesh>(1);
        SKIVMesh& m = s.meshes[0];
        m = Mesh();
        m.numVertices = 2;
        // The block is exactly two strides long, so a writer that reads past the last vertex
        // leaves it.
        m.interleaved = static_cast<uint8_t*>(std::malloc(2 * c.stride));
        std::memset(m.interleaved, 0xAB, 2 * c.stride); // garbage in the gaps must not be written
        for (uint32_t v = 0; v < 2; ++v)
        {
            const float pos[3] = {1.0f + v, 2, 3}, nrm[3] = {0, 1, 0}, uv[2] = {0.5f, 0.25f};
            std::memcpy(m.interleaved + v * c.stride + c.offsets[0], pos, 12);
            std::memcpy(m.interleaved + v * c.stride + c.offsets[1], nrm, 12);
            std::memcpy(m.interleaved + v * c.stride + c.offsets[2], uv, 8);
        }
        m.vertex = {EMOXTDataTypeFloat, 3, c.stride, reinterpret_cast<void*>(uintptr_t{c.offsets[0]})};
        m.normals = {EMOXTDataTypeFloat, 3, c.stride, reinterpret_cast<void*>(uintptr_t{c.offsets[1]})};
        m.numUVWChannels = 1;
        m.uvws = Records<CKIVData>(1);
        m.uvws[0] = {EMOXTDataTypeFloat, 2, c.stride, reinterpret_cast<void*>(uintptr_t{c.offsets[2]})};

        const std::vector<uint8_t> bytes = Write(s);
        const std::vector<kivbuild::Item> items = kivbuild::Walk(bytes);
        const auto it =
            std::find_if(items.begin(), items.end(), [](const kivbuild::Item& i) { return i.tag == 6014; });
        ASSERT_NE(it, items.end()) << c.name;
        ASSERT_EQ(it->length, 2 * c.stride) << c.name;
        // The closing tag must come directly after the payload. One byte too many or too few would
        // shift it and give another number here, even if the stored length looked right.
        ASSERT_EQ(kivbuild::ReadU32(bytes, it->offset + it->length), 6014u | 0x80000000u) << c.name;
        for (uint32_t v = 0; v < 2; ++v)
        {
            const size_t base = it->offset + v * c.stride;
            // Marks the bytes of one vertex that belong to a channel: 12 for position and normal,
            // 8 for uv. The bytes left unmarked are padding and must be zero in the file, although
            // they are 0xAB in memory.
            std::vector<bool> used(c.stride, false);
            for (int k = 0; k < 3; ++k)
                for (uint32_t b = 0; b < (k == 2 ? 8u : 12u); ++b)
                    used[c.offsets[k] + b] = true;
            for (uint32_t b = 0; b < c.stride; ++b)
            {
                if (!used[b])
                {
                    EXPECT_EQ(bytes[base + b], 0) << c.name << " byte " << b;
                }
            }
            EXPECT_EQ(kivbuild::ReadF32(bytes, base + c.offsets[0]), 1.0f + v) << c.name;
            EXPECT_EQ(kivbuild::ReadF32(bytes, base + c.offsets[2] + 4), 0.25f) << c.name;
        }
        CMOXTModelKIV model;
        ASSERT_EQ(ReadBack(model, bytes), 0) << c.name;
        // After reading, the channel again holds its offset into the interleaved buffer, so the
        // pointer is compared as a number.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(model.meshes[0].normals.data), c.offsets[1]) << c.name;
        MOXTModelKIVFreeScene(s);
    }
}

// A mesh without vertices writes an empty buffer, whatever stride it claims.
TEST(KIVWriter, InterleavedMeshWithoutVertices)
{
    SKIVScene s = Empty();
    s.numMeshes = 1;
    s.meshes = Records<SKIVMesh>(1);
    s.meshes[0] = Mesh();
    // One byte is enough to make the pointer non-null, which is what marks a mesh as interleaved.
    s.meshes[0].interleaved = Bytes({0});
    // The huge stride would show up at once if the writer sized its buffer by stride alone.
    // Multiplied by zero vertices it must come to a length of 0.
    s.meshes[0].vertex = {EMOXTDataTypeFloat, 3, 0x7FFFFFF0u, nullptr};
    const std::vector<uint8_t> bytes = Write(s);
    const std::vector<kivbuild::Item> items = kivbuild::Walk(bytes);
    const auto it =
        std::find_if(items.begin(), items.end(), [](const kivbuild::Item& i) { return i.tag == 6014; });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->length, 0u);
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, RoundTripKeepsEverythingStored)
{
    SKIVScene s;
    FullScene(s);
    CMOXTModelKIV model;
    ASSERT_EQ(ReadBack(model, Write(s, "options", "history")), 0);

    EXPECT_EQ(std::memcmp(model.backgroundColour, s.backgroundColour, sizeof(s.backgroundColour)), 0);
    EXPECT_EQ(std::memcmp(model.ambientColour, s.ambientColour, sizeof(s.ambientColour)), 0);
    EXPECT_EQ(model.numFrames, s.numFrames);
    EXPECT_EQ(model.fps, s.fps);
    EXPECT_EQ(model.flags, s.flags);
    EXPECT_EQ(model.numMeshNodes, s.numMeshNodes);
    ASSERT_EQ(model.userDataSize, s.userDataSize);
    ExpectSameArray(s.userData, model.userData, s.userDataSize, "scene user data");

    ASSERT_EQ(model.numCameras, s.numCameras);
    // The comparison stops before fovAnimation, because that pointer has a different address in
    // each scene; its three values are compared on their own below.
    EXPECT_EQ(std::memcmp(&model.cameras[0], &s.cameras[0], offsetof(SKIVCamera, fovAnimation)), 0);
    ExpectSameArray(s.cameras[0].fovAnimation, model.cameras[0].fovAnimation, 3, "fov");
    ASSERT_EQ(model.numLights, s.numLights);
    EXPECT_EQ(std::memcmp(&model.lights[2], &s.lights[2], sizeof(SKIVLight)), 0); // the spot light stores all

    ASSERT_EQ(model.numMaterials, s.numMaterials);
    for (uint32_t i = 0; i < s.numMaterials; ++i)
    {
        const SKIVMaterial &a = s.materials[i], &b = model.materials[i];
        ExpectSameString(a.name, b.name, "material name");
        ExpectSameString(a.effectFile, b.effectFile, "effect file");
        ExpectSameString(a.effectName, b.effectName, "effect name");
        // The plain fields of a material are compared as two runs of memory that leave out the
        // pointers between and after them. This relies on the order of the members in
        // SKIVMaterial: a pointer added inside either run would make the test compare addresses.
        EXPECT_EQ(std::memcmp(&a.diffuseTexture, &b.diffuseTexture,
                              offsetof(SKIVMaterial, effectFile) - offsetof(SKIVMaterial, diffuseTexture)),
                  0);
        EXPECT_EQ(std::memcmp(&a.blendSrcRGB, &b.blendSrcRGB,
                              offsetof(SKIVMaterial, userDataSize) - offsetof(SKIVMaterial, blendSrcRGB)),
                  0);
        ASSERT_EQ(a.userDataSize, b.userDataSize);
        ExpectSameArray(a.userData, b.userData, a.userDataSize, "material user data");
    }

    ASSERT_EQ(model.numNodes, s.numNodes);
    for (uint32_t i = 0; i < s.numNodes; ++i)
    {
        const SKIVNode &a = s.nodes[i], &b = model.nodes[i];
        ExpectSameString(a.name, b.name, "node name");
        EXPECT_EQ(a.objectIndex, b.objectIndex);
        EXPECT_EQ(a.materialIndex, b.materialIndex);
        EXPECT_EQ(a.parentIndex, b.parentIndex);
        EXPECT_EQ(a.animationFlags, b.animationFlags);
        ExpectSameArray(a.positionIndices, b.positionIndices, 3, "position indices");
        // Indexed positions hold six floats, the largest index 3 plus three components; a static
        // position holds three. Nodes without positions pass through the null case of the helper,
        // so the count does not matter for them.
        ExpectSameArray(a.positions, b.positions, a.positionIndices ? 6 : 3, "positions");
        // An animated rotation has four floats for each of three frames, a static one just four.
        // The matrices below follow the same pattern with 16 floats a frame.
        ExpectSameArray(a.rotations, b.rotations, (a.animationFlags & MOXTKIVAnimRotation) ? 12 : 4,
                        "rotations");
        ExpectSameArray(a.scales, b.scales, 7, "scales");
        ExpectSameArray(a.matrices, b.matrices, (a.animationFlags & MOXTKIVAnimMatrix) ? 48 : 16, "matrices");
        ASSERT_EQ(a.userDataSize, b.userDataSize);
        ExpectSameArray(a.userData, b.userData, a.userDataSize, "node user data");
    }

    ASSERT_EQ(model.numTextures, s.numTextures);
    ExpectSameString(s.textures[0].name, model.textures[0].name, "texture");
    EXPECT_EQ(model.textures[1].name, nullptr);

    ASSERT_EQ(model.numMeshes, s.numMeshes);
    for (uint32_t i = 0; i < s.numMeshes; ++i)
    {
        const SKIVMesh &a = s.meshes[i], &b = model.meshes[i];
        EXPECT_EQ(a.numVertices, b.numVertices);
        EXPECT_EQ(a.numFaces, b.numFaces);
        EXPECT_EQ(a.numStrips, b.numStrips);
        // The strip mesh has 2 + 2 x 1 = 4 indices, the mesh of separate triangles 3 x 1 = 3.
        const uint32_t indices = a.numStrips ? a.numFaces + 2 * a.numStrips : 3 * a.numFaces;
        ExpectSameChannel(a.faces, b.faces, indices, true, "faces");
        // Channels of an interleaved mesh hold offsets, so ExpectSameChannel must compare the
        // pointer values and not what they would point at. The faces above are passed as owned for
        // both meshes, because indices stay outside the interleaved buffer.
        const bool owned = a.interleaved == nullptr;
        ExpectSameChannel(a.vertex, b.vertex, a.numVertices, owned, "vertex");
        ExpectSameChannel(a.normals, b.normals, a.numVertices, owned, "normals");
        ExpectSameChannel(a.boneIndices, b.boneIndices, a.numVertices, owned, "bone indices");
        ExpectSameChannel(a.boneWeights, b.boneWeights, a.numVertices, owned, "bone weights");
        ExpectSameChannel(a.vertexColours, b.vertexColours, a.numVertices, owned, "colours");
        ASSERT_EQ(a.numUVWChannels, b.numUVWChannels);
        for (uint32_t k = 0; k < a.numUVWChannels; ++k)
            ExpectSameChannel(a.uvws[k], b.uvws[k], a.numVertices, owned, "uvw");
        // 36 is the stride that FullScene gives its interleaved mesh and has to change together
        // with it.
        ExpectSameArray(a.interleaved, b.interleaved, a.interleaved ? 36u * a.numVertices : 0, "interleaved");
        ExpectSameArray(a.stripLengths, b.stripLengths, a.numStrips, "strips");
        EXPECT_EQ(a.batchCount, b.batchCount);
        EXPECT_EQ(a.batchBoneMax, b.batchBoneMax);
        ExpectSameArray(a.batchBones, b.batchBones, a.batchBoneMax * a.batchCount, "batch bones");
        ExpectSameArray(a.batchBoneCounts, b.batchBoneCounts, a.batchCount, "batch counts");
        ExpectSameArray(a.batchOffsets, b.batchOffsets, a.batchCount, "batch offsets");
        EXPECT_EQ(std::memcmp(a.unpackMatrix, b.unpackMatrix, sizeof(a.unpackMatrix)), 0);
        EXPECT_EQ(b.reserved, 0u);
    }

    // The texts come back in text mode.
    char options[64] = {}, history[64] = {};
    CMOXTModelKIV texts;
    const std::vector<uint8_t> bytes = Write(s, "options", "history");
    EXPECT_EQ(texts.ReadFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size(), options,
                                   sizeof(options), history, sizeof(history)),
              0);
    EXPECT_STREQ(options, "options");
    EXPECT_STREQ(history, "history");

    // Empty or absent texts leave their items out.
    const std::vector<uint32_t> tags = Tags(Write(s, "", nullptr));
    // Neither count can be negative, so a sum of 0 shows that both items are absent.
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 1002u) + std::count(tags.begin(), tags.end(), 1003u), 0);
    MOXTModelKIVFreeScene(s);
}

TEST(KIVWriter, ChannelWithoutDataOrTypeHasNoDataItem)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    // Here the data is present but the type is not a known one, so its size cannot be told. The
    // block must keep its three describing items and leave out 9003.
    const CKIVData unknownType = {static_cast<EMOXTDataType>(40), 1, 4, std::malloc(8)};
    const CKIVData noData = {EMOXTDataTypeFloat, 3, 12, nullptr};
    // The last argument tells whether data is memory to be stored or an offset. The same null
    // channel therefore has no 9003 when it is true, and has one when it is false, since offset 0
    // is a valid value.
    ASSERT_TRUE(WriteCKIVData(f, 6006, unknownType, 2, true));
    ASSERT_TRUE(WriteCKIVData(f, 6007, noData, 2, true));
    ASSERT_TRUE(WriteCKIVData(f, 6008, noData, 2, false)); // offset 0 item
    std::fclose(f);
    const std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    std::free(unknownType.data);
    const std::vector<uint32_t> tags = Tags(bytes);
    const std::vector<uint32_t> expected = {6006, 9000,       9001, 9002, 0x80001776, 6007, 9000, 9001,
                                            9002, 0x80001777, 6008, 9000, 9001,       9002, 9003, 0x80001778};
    EXPECT_EQ(tags, expected);
}

TEST(KIVSave, ReplacesTheFileOnlyWhenComplete)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/scene.kiv";
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);

    WriteFile(path, {1, 2, 3});
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so the check
    // after the save can tell kept permissions from default ones.
    chmod(path.c_str(), 0640);
    ASSERT_EQ(model.SaveKIV(path.c_str(), "o", "h"), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file keeps its permissions
    CMOXTModelKIV again;
    ASSERT_EQ(again.ReadFromFile(path.c_str()), 0);
    EXPECT_STREQ(again.materials[0].name, "stone");
    // The scene alone is left in the folder, which shows that the save cleaned up any temporary
    // file it used.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"scene.kiv"});

    // Through a symbolic link the link stays and the file it names is replaced.
    const std::string link = folder + "/link.kiv";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_EQ(model.SaveKIV(link.c_str(), "o2", "h2"), 0);
    struct stat lst;
    // lstat looks at the link itself; stat would follow it and report the file behind it.
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    char options[16] = {};
    CMOXTModelKIV texts;
    // Reads by the real path and not through the link, so finding the text of the second save
    // proves that the linked file was replaced.
    ASSERT_EQ(texts.ReadFromFile(path.c_str(), options, sizeof(options), nullptr, 0), 0);
    EXPECT_STREQ(options, "o2");

    unlink(link.c_str());
    unlink(path.c_str());
    rmdir(folder.c_str());
}

// A scene opened through a symbolic link whose file another program deleted: the save makes the
// file where the link leads again and the link stays; where that cannot be, it says why.
TEST(KIVSave, ThroughALinkWhoseFileIsGoneTheLinkedFileIsMadeAgain)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string project = folder + "/project";
    const std::string shared = folder + "/shared";
    ASSERT_EQ(mkdir(project.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
    // Returns where a link leads, as text, or a marker that matches no expected text if the name
    // is no longer a link. readlink adds no closing zero, so the string is built from the length
    // it returns, and a failure, -1, is turned into an empty string.
    const auto linkText = [](const std::string& link)
    {
        char text[512] = {};
        struct stat st;
        if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return std::string("<no link>");
        return std::string(
            text, static_cast<size_t>(std::max<ssize_t>(0, readlink(link.c_str(), text, sizeof(text)))));
    };
    // Takes its list by value and returns a sorted copy, which leaves the caller's list as it was
    // and makes folder listings comparable.
    const auto sorted = [](std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    };

    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in project, link text
        std::string saved;                                      // name in project saved through
        std::string written;                                    // name in shared written
        int error;                                              // errno of a failed save, else 0
    } cases[] = {
        {"an absolute link", {{"abs.kiv", shared + "/abs.kiv"}}, "abs.kiv", "abs.kiv", 0},
        {"a relative link", {{"rel.kiv", "../shared/rel.kiv"}}, "rel.kiv", "rel.kiv", 0},
        {"a chain of two links",
         {{"one.kiv", "two.kiv"}, {"two.kiv", "../shared/chain.kiv"}},
         "one.kiv",
         "chain.kiv",
         0},
        {"a link into a folder that is gone",
         {{"lost.kiv", "../shared/gone/lost.kiv"}},
         "lost.kiv",
         "",
         ENOENT},
        {"a loop of links", {{"loop1.kiv", "loop2.kiv"}, {"loop2.kiv", "loop1.kiv"}}, "loop1.kiv", "", ELOOP},
        // ".." after the link is the parent of the folder it leads to, "shared", as the kernel
        // reads the path; tidied as text it would be "project".
        {"a linked folder and \"..\" in the path",
         {{"inner", shared + "/inner"}},
         "inner/../via.kiv",
         "via.kiv",
         0},
    };
    // Made before the loop, so inner is already part of the first listing of shared and does not
    // count as something a save produced.
    ASSERT_EQ(mkdir((shared + "/inner").c_str(), 0755), 0);
    std::vector<std::string> projectNames;
    // The cases run in the same two folders and do not clean up after themselves. projectNames
    // therefore grows with each case, and shared is listed again before each save.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const auto& link : c.links)
        {
            ASSERT_EQ(symlink(link.second.c_str(), (project + "/" + link.first).c_str()), 0);
            projectNames.push_back(link.first);
        }
        const std::vector<std::string> sharedBefore = sorted(FolderEntries(shared));
        // errno is cleared before the save and copied straight after it, since the file calls made
        // by the checks below may change it.
        errno = 0;
        const int result = model.SaveKIV((project + "/" + c.saved).c_str(), "saved", "h");
        const int error = errno;
        for (const auto& link : c.links)
            EXPECT_EQ(linkText(project + "/" + link.first), link.second) << link.first;
        EXPECT_EQ(sorted(FolderEntries(project)), sorted(projectNames)) << "the links alone, no temporary";
        if (c.error != 0)
        {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(error, c.error) << std::strerror(error);
            EXPECT_EQ(sorted(FolderEntries(shared)), sharedBefore) << "nothing made";
            continue;
        }
        ASSERT_EQ(result, 0);
        // Exactly one new name may appear in shared, the file the link leads to. A leftover
        // temporary file there would fail this as well.
        std::vector<std::string> sharedAfter = sharedBefore;
        sharedAfter.push_back(c.written);
        EXPECT_EQ(sorted(FolderEntries(shared)), sorted(sharedAfter));
        CMOXTModelKIV again;
        ASSERT_EQ(again.ReadFromFile((shared + "/" + c.written).c_str()), 0);
        EXPECT_STREQ(again.materials[0].name, "stone");
        char options[16] = {};
        CMOXTModelKIV texts;
        ASSERT_EQ(
            texts.ReadFromFile((shared + "/" + c.written).c_str(), options, sizeof(options), nullptr, 0), 0);
        EXPECT_STREQ(options, "saved");
    }
    std::filesystem::remove_all(folder);
}

// A scene its owner made read-only is refused as an in-place write would refuse it, wherever the
// links lead (a rename needs only the folder's permission), and a writable one is written where
// they lead; run without the power that lets root write any file.
TEST(KIVSave, WritesWhereTheLinksLeadAndRefusesAReadOnlyScene)
{
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        const std::string root = TempFolder();
        ASSERT_FALSE(root.empty());
        const std::string named = root + "/project/scene.kiv";
        const std::string file = root + "/shared/scene.kiv";
        moxtest::LaySaveRuleCase(c, named, file, "an older scene");
        // The snapshot has to be taken after the case is laid out and before the save, because it
        // is what the state afterwards is judged against.
        const auto before = moxtest::SaveRuleTree(root);
        int result = 0;
        int error = 0;
        {
            // The inner braces end this object's life right after the save, so the checks and the
            // removal of the folder run outside it. errno is copied before that, as ending the
            // scope may change it.
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            errno = 0;
            result = model.SaveKIV(named.c_str(), "saved", "h");
            error = errno;
        }
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, root, before, written, result == 0,
                                 result == 0 ? "" : std::strerror(error));
        // For a read-only scene the save is meant to be refused, so there is no new scene to read
        // back.
        if (!c.readOnly)
        {
            CMOXTModelKIV again;
            EXPECT_EQ(again.ReadFromFile(written.c_str()), 0);
            EXPECT_STREQ(again.materials[0].name, "stone");
        }
        std::filesystem::remove_all(root);
    }
}

TEST(KIVSave, FailedWriteKeepsTheOriginal)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/scene.kiv";
    const std::vector<uint8_t> original(5000, 0x5A);
    WriteFile(path, original);

    // A scene far larger than the file size limit set below.
    CMOXTModelKIV model;
    // The scene is put straight into the model instead of being read from a file, so InitImpl has
    // to be called by hand before the save.
    model.numMeshes = 1;
    model.meshes = Records<SKIVMesh>(1);
    model.meshes[0] = Mesh();
    model.meshes[0].numVertices = 100000;
    // 100000 vertices of 12 bytes are 1,200,000 bytes, far above the limit of 65,536, so the save
    // must fail after part of the data has been written.
    model.meshes[0].vertex = {EMOXTDataTypeFloat, 3, 12, std::calloc(100000, 12)};
    ASSERT_EQ(model.InitImpl(), 0);

    moxtest::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Held());
    const int result = model.SaveKIV(path.c_str(), "options", "history");
    // Lifted before anything else is done, so that the two saves further down fail for their own
    // reasons, a missing folder and a null path, and not because of the limit.
    limit.Lift();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(FileBytes(path), original);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"scene.kiv"}); // no temporary file left

    EXPECT_EQ(model.SaveKIV((folder + "/missing/scene.kiv").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(model.SaveKIV(nullptr, nullptr, nullptr), 1);

    unlink(path.c_str());
    rmdir(folder.c_str());
}

TEST(KIVSave, NextSaveOrLoadRemovesWhatKilledSavesLeft)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/scene.kiv";
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
    ASSERT_EQ(model.SaveKIV(path.c_str(), "o", "h"), 0);

    using moxtest::CWriterProcess;
    {
        // The objects stand for three other processes: one killed while saving this scene, one
        // still saving it, and one killed while saving a different scene. The prefix carries the
        // name of the target, which is what ties a temporary file to its scene.
        CWriterProcess killed(folder + "/.scene.kiv.", CWriterProcess::eKilled);
        CWriterProcess live(folder + "/.scene.kiv.", CWriterProcess::eKeepsWriting);
        CWriterProcess otherScene(folder + "/.other.kiv.", CWriterProcess::eKilled);
        ASSERT_FALSE(killed.path().empty());
        ASSERT_FALSE(live.path().empty());
        // Four entries are the scene and three temporary files. This makes sure the leftovers
        // exist before the save is expected to remove one of them.
        ASSERT_EQ(FolderEntries(folder).size(), 4u);
        ASSERT_EQ(model.SaveKIV(path.c_str(), "o", "h"), 0);
        EXPECT_EQ(access(killed.path().c_str(), F_OK), -1);
        EXPECT_EQ(access(live.path().c_str(), F_OK), 0); // a writer still at work keeps its file
        EXPECT_EQ(access(otherScene.path().c_str(), F_OK), 0); // another target's is not ours
        // Removed by hand, because neither saving nor loading scene.kiv touches the files of
        // another scene, and the listing below must show the scene alone.
        unlink(otherScene.path().c_str());

        // With its writer stopped, the remaining temporary file no longer has an owner at work, so
        // after the load just the scene may be left.
        live.stop();
        CMOXTModelKIV loaded;
        ASSERT_EQ(loaded.ReadFromFile(path.c_str()), 0);
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"scene.kiv"});
    }
    unlink(path.c_str());
    rmdir(folder.c_str());
}

TEST(KIVSave, SaveLeavesTheUmaskAloneForOtherThreads)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
    // Fixes the umask so that the expected mode is known: 0666 without the bits of 022 is 0644.
    // The old value is kept and put back at the end, since the umask belongs to the whole process.
    const mode_t old = umask(022);

    // A save must never change the process umask, even for a moment: a file created meanwhile
    // by another thread would get the wrong mode.
    std::atomic<bool> saving{true};
    std::atomic<int> wrongModes{0};
    std::thread creator(
        [&]
        {
            for (int i = 0; saving; ++i)
            {
                // Eight names are used in turn. Each file is removed again after its mode is
                // checked, so the folder does not fill up however long the loop runs.
                const std::string other = folder + "/other" + std::to_string(i % 8);
                const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                struct stat st;
                if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0644)
                    ++wrongModes;
                if (fd >= 0)
                    close(fd);
                unlink(other.c_str());
            }
        });
    // Many saves give the other thread many chances to create a file in the middle of one. Every
    // save uses a new name, so it has to make a file and cannot take the mode from an existing
    // one.
    for (int i = 0; i < 200; ++i)
    {
        const std::string path = folder + "/new" + std::to_string(i) + ".kiv";
        ASSERT_EQ(model.SaveKIV(path.c_str(), nullptr, nullptr), 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        unlink(path.c_str());
    }
    // Must come before the join, as the thread runs until it sees this flag. The umask is put back
    // only after the join, because doing it earlier could change the mode of a file the thread is
    // still creating.
    saving = false;
    creator.join();
    umask(old);
    EXPECT_EQ(wrongModes, 0);
    rmdir(folder.c_str());
}

TEST(KIVSave, DeviceThatRefusesWritesIsReportedAndKept)
{
    struct stat before;
    // /dev/full is a device on Linux that can be opened but reports a full disk on every write.
    // Where it does not exist, or is not a character device, the test is skipped.
    if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full here";
    CMOXTModelKIV model;
    ASSERT_EQ(model.ReadFromMemory(kivbuild::SmallScene().Data(), kivbuild::SmallScene().Size()), 0);
    EXPECT_EQ(model.SaveKIV("/dev/full", "o", "h"), 1);
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0);
    // Moving a finished temporary file over the path would leave a regular file here. That it is
    // still a character device with the same device number shows that the node was not replaced.
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}
