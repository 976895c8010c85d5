// Loading a KIV file into the scene model: built-in scenes, refused files, validation
// repairs, the coordinate system and mesh preparation.
#include "engine/CScene.h"
#include "engine/SceneMisc.h"
#include "support/kiv_fixture.h"
#include "support/scene_fixture.h"
#include "toolkit/MOXTMemoryFileSystem.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

using namespace scenefixture;

namespace
{

// Goes through the files registered in memory and keeps those whose names end in .kiv, so a newly
// built-in scene is tested without being listed here.
std::vector<std::string> BuiltInScenes()
{
    std::vector<std::string> names;
    for (int i = 0; i < CMOXTMemoryFileSystem::GetNumFiles(); ++i)
    {
        const std::string name = CMOXTMemoryFileSystem::GetFilename(i);
        // The length is tested first because size() - 4 would wrap round for a shorter name and
        // make compare throw. A name that is nothing but the ending is left out too.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kiv") == 0)
            names.push_back(name);
    }
    return names;
}

// Only constructs the scene, without calling Load: the read errors come from the constructor. The
// result is empty if nothing was thrown.
std::string LoadError(const std::string& path)
{
    return ErrorOf([&path] { CScene scene(path); });
}

} // namespace

TEST(SceneLoad, EveryBuiltInSceneLoadsUnmodifiedWithPreparedMeshes)
{
    FakeHost host;
    const std::vector<std::string> names = BuiltInScenes();
    // Without a lower bound an empty list would skip the loop and the test would pass having
    // loaded nothing.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        CScene scene(name);
        scene.Load();
        // Preparing the meshes must not count as an edit of the scene.
        EXPECT_FALSE(scene.GetModified());
        EXPECT_EQ(scene.GetKIVFilePath(), name);
        ASSERT_GT(scene.NumberOfObjects(), 0);
        for (int o = 0; o < scene.NumberOfObjects(); ++o)
        {
            const SKIVMesh* mesh = scene.GetObjectMesh(o);
            const SKIVMesh* layout = scene.GetObjectMeshDefault(o);
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(layout, nullptr);
            const SKIVMesh* raw = scene.GetObjectMeshRaw(o);
            EXPECT_EQ(layout->numVertices, raw->numVertices);
            // The built-in meshes store floats: their layout reads the file's own positions.
            EXPECT_EQ(layout->vertex.dataType, EMOXTDataTypeFloat);
            EXPECT_EQ(layout->vertex.numComponents, 3u);
            // In an interleaved mesh vertex.data is not an address but a byte offset into the
            // shared block: an offset of 12 means interleaved + 12. Otherwise it points at the
            // positions directly.
            const uint8_t* positions = raw->interleaved
                                           ? raw->interleaved + reinterpret_cast<uintptr_t>(raw->vertex.data)
                                           : static_cast<const uint8_t*>(raw->vertex.data);
            // The addresses are compared, not the values, so a layout that held a copy of the
            // positions would fail.
            EXPECT_EQ(layout->vertex.data, positions);
            const MOXTBOUNDINGBOX_TAG box = scene.GetObjectBoundingBox(o);
            // Points 0 and 7 are the lowest and the highest corner. Equality is allowed because a
            // flat mesh has no extent along one axis.
            EXPECT_LE(box.Point[0].x, box.Point[7].x);
            EXPECT_LE(box.Point[0].y, box.Point[7].y);
            EXPECT_LE(box.Point[0].z, box.Point[7].z);
        }
    }
    // Bounds the messages of all scenes taken together, to no more than one per scene on average.
    EXPECT_TRUE(host.output.rows.empty() || host.output.rows.size() <= names.size());
}

TEST(SceneLoad, RefusedFilesEndInTheReadError)
{
    FakeHost host;
    TempDir dir;
    const std::string good = dir.File("good.kiv");
    SceneRecord record(2, 1, 1, 1, 1);
    ASSERT_TRUE(record.Write(good));
    // The bad files are cut from a good one, so they fail for their length and not for some other
    // fault.
    const std::string bytes = ReadBytes(good);

    struct Case
    {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"empty.kiv", ""},
        {"truncated.kiv", bytes.substr(0, bytes.size() / 2)},
        {"garbage.kiv", std::string(300, '\x7f')},
        {"oneByteShort.kiv", bytes.substr(0, bytes.size() - 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The temporary stream is closed at the end of the statement, so the bytes are on file
        // before LoadError opens it.
        std::ofstream(dir.File(c.name), std::ios::binary) << c.contents;
        EXPECT_EQ(LoadError(dir.File(c.name)), "Scene: 170: Reading the file failed.");
    }
    EXPECT_EQ(LoadError(dir.File("missing.kiv")), "Scene: 170: Reading the file failed.");
    // The uncut file loads, which shows that the refusals above come from the damage.
    EXPECT_EQ(LoadError(good), "");

    // A save of another copy of the program holds the file (a lock belongs to one open of a file,
    // so this one stands for it): the box says why, and once that save is done the scene loads.
    const int holder = open(good.c_str(), O_RDONLY | O_CLOEXEC);
    // The lock is held until the close below, so a load that waited for it without limit would
    // hang here instead of reporting.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(LoadError(good), "Scene: 170: Reading the file failed: another program is still saving it.");
    // Closing the only descriptor of this open also releases its lock.
    close(holder);
    EXPECT_EQ(LoadError(good), "");
}

TEST(SceneLoad, ValidationRefusesMissingArraysInOrder)
{
    struct Case
    {
        // The nodes must be the sum of the other three. The first case has 5 against 3 + 2 + 1 =
        // 6; the rest have 3 = 1 + 1 + 1 and so get as far as the missing array.
        uint32_t nodes, meshNodes, lights, cameras;
        const char* missing; // which array is taken away
        const char* message;
    };
    const Case cases[] = {
        {5, 3, 2, 1, "", "Error in KIV file: Number of nodes does not match."},
        {3, 1, 1, 1, "nodes", "Node array does not exist."},
        {3, 1, 1, 1, "meshes", "Mesh array does not exist."},
        {3, 1, 1, 1, "lights", "Lights array does not exist."},
        {3, 1, 1, 1, "cameras", "Camera array does not exist."},
        {3, 1, 1, 1, "materials", "Materials array does not exist."},
        {3, 1, 1, 1, "textures", "Textures array does not exist."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        SceneRecord record(1, 1, 1, 1, 1);
        // The pointers are set to null in a copy, so the record keeps its own and can still free
        // the arrays.
        SKIVScene s = record.scene;
        s.numNodes = c.nodes;
        s.numMeshNodes = c.meshNodes;
        s.numLights = c.lights;
        s.numCameras = c.cameras;
        // Made a string so that the comparisons below look at the text and not at the addresses of
        // two literals.
        const std::string missing = c.missing;
        if (missing == "nodes")
            s.nodes = nullptr;
        if (missing == "meshes")
            s.meshes = nullptr;
        if (missing == "lights")
            s.lights = nullptr;
        if (missing == "cameras")
            s.cameras = nullptr;
        if (missing == "materials")
            s.materials = nullptr;
        if (missing == "textures")
            s.textures = nullptr;
        try
        {
            CScene::ValidateKIV(s);
            // Reached only if ValidateKIV did not throw.
            ADD_FAILURE() << "not refused";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// An index out of range is no reason to refuse a file: it is set to -1, which stands for none, and
// the return value tells that something was changed.
TEST(SceneLoad, ValidationRepairsIndicesToNone)
{
    struct Case
    {
        const char* what;
        // Valid are materials 0 to 2, meshes 0 and 1, and texture 0. An index equal to the count
        // is already out of range, as is a negative one other than -1, which is left alone and not
        // reported.
        int32_t material, mesh, diffuse;
        bool repaired;
        int32_t material2, mesh2, diffuse2;
    };
    // Three materials, two meshes, one texture.
    const Case cases[] = {
        {"all valid", 2, 1, 0, false, 2, 1, 0},
        {"none everywhere", -1, -1, -1, false, -1, -1, -1},
        {"material 7 of 3", 7, 0, 0, true, -1, 0, 0},
        {"material -5", -5, 0, 0, true, -1, 0, 0},
        {"mesh 2 of 2", 0, 2, 0, true, 0, -1, 0},
        {"texture 1 of 1", 0, 0, 1, true, 0, 0, -1},
        {"everything", 3, -2, 9, true, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneRecord record(2, 3, 1, 0, 0);
        record.scene.nodes[0].materialIndex = c.material;
        record.scene.nodes[0].objectIndex = c.mesh;
        record.scene.materials[0].diffuseTexture = c.diffuse;
        EXPECT_EQ(CScene::ValidateKIV(record.scene), c.repaired);
        EXPECT_EQ(record.scene.nodes[0].materialIndex, c.material2);
        EXPECT_EQ(record.scene.nodes[0].objectIndex, c.mesh2);
        EXPECT_EQ(record.scene.materials[0].diffuseTexture, c.diffuse2);
    }
}

TEST(SceneLoad, ExporterOptionsGiveTheCoordinateSystem)
{
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 0, 0, 0, 1);
    struct Case
    {
        const char* options;
        int coordSystem;
        bool warned;
    };
    const Case cases[] = {{"cS=0\n", 0, false}, {"cS=1\n", 1, false}, {"cS=2\n", 2, false}, {"", 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        // The host is shared by the cases, so the warning of an earlier one must not be counted
        // again.
        host.output.rows.clear();
        const std::string path = dir.File("coord.kiv");
        ASSERT_TRUE(record.Write(path, c.options, "history text"));
        // Load is not called: the options, the history and the camera are all available from the
        // constructor on.
        CScene scene(path);
        EXPECT_EQ(scene.GetCoordSystem(), c.coordSystem);
        EXPECT_EQ(scene.GetKivExporterHistory(), "history text");
        ASSERT_EQ(host.output.rows.size(), c.warned ? 1u : 0u);
        if (c.warned)
        {
            EXPECT_EQ(host.output.rows[0].first, "Failed to read KIV export options. Using default values.");
            EXPECT_EQ(host.output.rows[0].second, TaskListType::eWarning);
        }
        // Coordinate system 1 negates the camera's up vector and the horizontal mouse movement.
        const SCamera camera = scene.GetCamera(0);
        MOXTVECTOR3f p, t, u;
        // Reads the same file without the scene, which gives the up vector as stored, before any
        // change of sign.
        CMOXTModelKIV plain;
        ASSERT_EQ(plain.ReadFromFile(path.c_str()), 0);
        plain.GetCamera(p, t, u, 0);
        const float sign = c.coordSystem == 1 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(camera.up.x, sign * u.x);
        EXPECT_FLOAT_EQ(camera.up.y, sign * u.y);
        EXPECT_FLOAT_EQ(camera.up.z, sign * u.z);
        int a = 5, b = 7;
        scene.TransformMouseMovementForPan(a, b);
        EXPECT_EQ(a, c.coordSystem == 1 ? -5 : 5);
        EXPECT_EQ(b, 7);
        // Panning has already turned a into -5 in system 1; without the reset the rotation would
        // turn it back to 5.
        a = 5;
        scene.TransformMouseMovementForRotation(a, b);
        EXPECT_EQ(a, c.coordSystem == 1 ? -5 : 5);
        EXPECT_EQ(b, 7);
    }
}

TEST(SceneLoad, LongHistoryIsBoundedAtTheTextLimit)
{
    FakeHost host;
    TempDir dir;
    SceneRecord record(1, 0, 0, 0, 0);
    const std::string history(20000, 'h');
    ASSERT_TRUE(record.Write(dir.File("long.kiv"), "cS=2\n", history.c_str()));
    CScene scene(dir.File("long.kiv"));
    // A longer history is cut to its first 10240 characters, and the file still loads.
    EXPECT_EQ(scene.GetKivExporterHistory(), std::string(10240, 'h'));
}

TEST(SceneLoad, MiscellaneousQuadIsPreparedOnceAndSharedWhileScenesLive)
{
    FakeHost host;
    // An earlier test may have left the miscellaneous meshes prepared; releasing them makes the
    // first request below prepare them anew.
    DestroyMiscKivs();
    const SMeshExt* quad = GetMiscKIVMesh(eKivMiscPostProcessQuad, 0);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->preparedMesh.numVertices, 4u);
    // The quad's file has a single mesh, and an index past the end gives null.
    EXPECT_EQ(GetMiscKIVMesh(eKivMiscPostProcessQuad, 1), nullptr);
    {
        CScene first("__sphere.kiv");
        CScene second("__teapot.kiv");
        EXPECT_EQ(GetMiscKIVMesh(eKivMiscPostProcessQuad, 0), quad); // not re-prepared per scene
    }
    // From here on quad points at released memory and must not be read.
    EXPECT_EQ(g_pKivExtMisc, nullptr); // the last scene released it
    // A request after the release prepares the mesh again. No scene is alive to release it this
    // time, hence the explicit call that follows.
    EXPECT_NE(GetMiscKIVMesh(eKivMiscPostProcessQuad, 0), nullptr);
    DestroyMiscKivs();
}
