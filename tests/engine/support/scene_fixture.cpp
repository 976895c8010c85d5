/*
 * Implements the helpers with which scene tests stand in for the application and make their input.
 * FakeHost registers itself as the engine host while it lives, TempDir gives a test its own
 * folder, and SceneRecord builds a small scene in memory that Write saves as a KIV file. Such a
 * file can then be loaded through LoadWithMaterial or reduced to comparable bytes by SceneBytesOf.
 * A FakeHost should exist before the code that asks for the host runs.
 */
#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "support/kiv_fixture.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scenefixture
{

FakeHost::FakeHost(bool withSettings)
{
    if (withSettings)
        settings = std::make_shared<FakeSettings>();
    // Registered last, when the settings are already in place, so nobody can reach the host half
    // built.
    IEngineHost::Set(this);
}

FakeHost::~FakeHost()
{
    // Clears the registration rather than putting an earlier host back, so two FakeHosts should
    // not overlap in lifetime.
    IEngineHost::Set(nullptr);
}

void RecordingOutput::TaskListAddItem(const CMOXTString& text, TaskListType::EType type)
{
    // The text is copied into a std::string, so a row stays valid after the caller's string is
    // gone. The longer overload in the class also ends here.
    rows.emplace_back(std::string(text.c_str()), static_cast<int>(type));
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when set and not empty. mkdtemp replaces the six X characters in place,
    // which is why the pattern is copied to a writable buffer with its own terminating zero.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/mox_scene_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_Path = buffer.data();
    // A failure is recorded without stopping the test; m_Path then stays empty, which the
    // destructor checks so that it removes nothing.
    EXPECT_FALSE(m_Path.empty());
}

TempDir::~TempDir()
{
    if (m_Path.empty())
        return;
    std::error_code ec;
    // Tests may leave folders read-only; give them back before removing.
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_Path, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    // The walk above visits only what lies inside the folder, so the folder itself needs its own
    // call. Without write permission on a folder its entries cannot be deleted.
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_Path, ec);
}

std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        // Only std::runtime_error and types derived from it are turned into text; other exceptions
        // pass through to the test.
        action();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return std::string();
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string SceneBytesOf(const std::string& path)
{
    CMOXTModelKIV model;
    EXPECT_EQ(model.ReadFromFile(path.c_str()), 0) << path;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(WriteKIV(f, "o", "h", model));
    // The stream has to be closed before buffer and size are used, because open_memstream brings
    // them up to date only on a flush or close. The memory then belongs to the caller, hence the
    // copy and the free.
    std::fclose(f);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

std::unique_ptr<CScene> LoadWithMaterial(const std::string& kiv)
{
    auto scene = std::make_unique<CScene>(kiv);
    scene->Load();
    // The count is meaningful only after Load. AddMaterial's result is passed on as the material
    // of object 0, so the scene needs at least one object.
    if (scene->NumberOfMaterials() == 0)
        scene->SetObjectMaterial(0, scene->AddMaterial("Material"));
    return scene;
}

SceneRecord::SceneRecord(uint32_t meshNodes, uint32_t materials, uint32_t textures, uint32_t lights,
                         uint32_t cameras)
{
    using namespace kivfixture;
    // Zeroing first leaves each count and pointer not set below at zero or null, so that freeing
    // or writing the scene meets no stray values.
    std::memset(static_cast<void*>(&scene), 0, sizeof(scene));
    scene.fps = 30;
    // Gives 0, 1 or at most 2 meshes: with three mesh nodes there are two meshes and the nodes
    // show 0, 1, 0, so a shared mesh is covered too.
    const uint32_t meshes = meshNodes ? 1 + (meshNodes > 1) : 0;
    scene.numMeshes = meshes;
    scene.meshes = meshes ? Records<SKIVMesh>(meshes) : nullptr;
    for (uint32_t m = 0; m < meshes; ++m)
    {
        SKIVMesh& mesh = scene.meshes[m];
        mesh = Mesh();
        const float s = static_cast<float>(m + 1);
        mesh.numVertices = 3;
        mesh.numFaces = 1;
        // Three floats of 4 bytes make the stride of 12. For the second mesh s is 2, giving the
        // corners (0,0,0), (2,0,0) and (0,2,0).
        mesh.vertex = CKIVData{EMOXTDataTypeFloat, 3, 12, Floats({0, 0, 0, s, 0, 0, 0, s, 0})};
        mesh.faces = CKIVData{EMOXTDataTypeUnsignedShort, 1, 2, Shorts({0, 1, 2})};
    }
    scene.numMaterials = materials;
    scene.materials = materials ? Records<SKIVMaterial>(materials) : nullptr;
    for (uint32_t i = 0; i < materials; ++i)
    {
        scene.materials[i] = Material();
        scene.materials[i].name = String(("Material" + std::to_string(i)).c_str());
    }
    scene.numTextures = textures;
    scene.textures = textures ? Records<SKIVTexture>(textures) : nullptr;
    for (uint32_t i = 0; i < textures; ++i)
        scene.textures[i].name = String(("tex" + std::to_string(i) + ".png").c_str());
    scene.numLights = lights;
    scene.lights = lights ? Records<SKIVLight>(lights) : nullptr;
    for (uint32_t i = 0; i < lights; ++i)
    {
        // The record is zeroed, and 0 would name the first node as target; -1 means there is none.
        scene.lights[i].targetNodeIndex = -1;
        scene.lights[i].colour[0] = scene.lights[i].colour[1] = scene.lights[i].colour[2] = 1.0f;
    }
    scene.numCameras = cameras;
    scene.cameras = cameras ? Records<SKIVCamera>(cameras) : nullptr;
    for (uint32_t i = 0; i < cameras; ++i)
    {
        scene.cameras[i].targetNodeIndex = -1;
        scene.cameras[i].fov = 0.7f;
        scene.cameras[i].nearPlane = 1.0f;
        scene.cameras[i].farPlane = 1000.0f;
    }
    scene.numMeshNodes = meshNodes;
    // Nodes lie in the order meshes, lights, cameras, and the loops below rely on it for their
    // offsets. With 2 mesh nodes, 1 light and 1 camera, the light is node 2 and the camera node 3,
    // while the index stored in each node counts within its own kind.
    scene.numNodes = meshNodes + lights + cameras;
    scene.nodes = scene.numNodes ? Records<SKIVNode>(scene.numNodes) : nullptr;
    for (uint32_t i = 0; i < meshNodes; ++i)
    {
        scene.nodes[i] = Node(static_cast<int32_t>(i % (meshes ? meshes : 1)));
        scene.nodes[i].name = String(("Object" + std::to_string(i)).c_str());
        StaticPosition(scene.nodes[i], 0, 0, 0);
    }
    for (uint32_t i = 0; i < lights; ++i)
    {
        SKIVNode& n = scene.nodes[meshNodes + i];
        n = Node(static_cast<int32_t>(i));
        n.name = String(("Light" + std::to_string(i)).c_str());
        // Positions differ by index, x being 10, 20 and so on, so lights can be told apart. The
        // rotation 0, 0, 0, 1 is the identity quaternion.
        StaticPosition(n, 10.0f * (i + 1), 20, 30);
        StaticRotation(n, 0, 0, 0, 1);
    }
    for (uint32_t i = 0; i < cameras; ++i)
    {
        SKIVNode& n = scene.nodes[meshNodes + lights + i];
        n = Node(static_cast<int32_t>(i));
        n.name = String(("Camera" + std::to_string(i)).c_str());
        StaticPosition(n, 0, 0, 100.0f + i);
        StaticRotation(n, 0, 0, 0, 1);
    }
}

SceneRecord::~SceneRecord()
{
    // Frees the arrays and names along with the record, which is why the constructor takes them
    // from the kivfixture helpers instead of pointing at literals or locals.
    MOXTModelKIVFreeScene(scene);
}

bool SceneRecord::Write(const std::string& path, const char* options, const char* history) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = WriteKIV(f, options, history, scene);
    // fclose comes first in the expression so the file is closed even when writing failed. Its
    // result counts as well, since buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace scenefixture
