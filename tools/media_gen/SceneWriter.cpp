/*
 * Turns a generated scene into the bytes of a KIV file by filling the toolkit's plain scene
 * structure and having WriteKIV write it to a temporary file, which is then read back. The fill
 * helpers attach their allocations to the scene as they go, so one MOXTModelKIVFreeScene call
 * serves both the normal and the failing path. An fps item, where wanted, is spliced into the
 * finished bytes afterwards by walking their tags. The older option text is built on its own and
 * reaches a file only through the optionsText argument of WriteScene.
 */
#include "media_gen/SceneWriter.h"

#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{

// The memory is zeroed and no constructor runs, so T must be a plain type. Callers lean on the
// zeros: FillNode writes only the last rotation component and the first three scales.
template <typename T> T* Allocate(size_t count)
{
    // A count of 0 still asks for one element, because calloc may return null for an empty request
    // and that would be mistaken for exhausted memory.
    T* p = static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

char* Copy(const std::string& text)
{
    char* p = Allocate<char>(text.size() + 1);
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Carries a byte offset in a pointer field: the channels of an interleaved mesh hold their
// distance from the start of a vertex record, not an address to follow.
void* Offset(uint32_t bytes)
{
    return reinterpret_cast<void*>(uintptr_t(bytes));
}

void FillMesh(const SGenMesh& source, SKIVMesh& mesh)
{
    // Checked before the narrowing casts below, which would otherwise wrap an index such as 65536
    // to 0.
    if (source.VertexCount() > 0xFFFF)
        throw std::runtime_error("mesh too large for 16-bit indices: " + source.name);
    mesh.numVertices = source.VertexCount();
    mesh.numFaces = source.TriangleCount();
    mesh.numUVWChannels = source.hasUV ? 1 : 0;

    mesh.faces.dataType = EMOXTDataTypeUnsignedShort;
    mesh.faces.numComponents = 1;
    mesh.faces.stride = 2;
    uint16_t* indices = Allocate<uint16_t>(source.indices.size());
    for (size_t i = 0; i < source.indices.size(); ++i)
        indices[i] = uint16_t(source.indices[i]);
    mesh.faces.data = indices;

    // Bytes per vertex: three position floats and three normal floats make 24, two texture
    // coordinates bring it to 32. The channel offsets 0, 12 and 24 and the copies into the buffer
    // must keep to this same layout.
    const uint32_t stride = source.hasUV ? 32 : 24;
    auto channel = [&](CKIVData& c, uint32_t components, uint32_t offset)
    {
        c.dataType = EMOXTDataTypeFloat;
        c.numComponents = components;
        c.stride = stride;
        c.data = Offset(offset);
    };
    channel(mesh.vertex, 3, 0);
    channel(mesh.normals, 3, 12);
    if (source.hasUV)
    {
        mesh.uvws = Allocate<CKIVData>(1);
        channel(mesh.uvws[0], 2, 24);
    }
    uint8_t* buffer = Allocate<uint8_t>(size_t(stride) * mesh.numVertices);
    for (uint32_t v = 0; v < mesh.numVertices; ++v)
    {
        float* out = reinterpret_cast<float*>(buffer + size_t(v) * stride);
        std::memcpy(out, &source.positions[3 * v], 12);
        std::memcpy(out + 3, &source.normals[3 * v], 12);
        if (source.hasUV)
            std::memcpy(out + 6, &source.uvs[2 * v], 8);
    }
    mesh.interleaved = buffer;

    // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i)
        mesh.unpackMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void FillNode(SKIVNode& node, int32_t object, const std::string& name, const SGenVec3& position)
{
    node.objectIndex = object;
    node.name = Copy(name);
    node.materialIndex = -1;
    node.parentIndex = -1;
    node.animationFlags = 0;
    node.positions = Allocate<float>(3);
    node.positions[0] = float(position.x);
    node.positions[1] = float(position.y);
    node.positions[2] = float(position.z);
    // With the first three components left at zero, the 1 in the last one makes the identity
    // quaternion.
    node.rotations = Allocate<float>(4);
    node.rotations[3] = 1.0f;
    // Seven floats: the three axis factors become 1, the other four stay zero.
    node.scales = Allocate<float>(7);
    node.scales[0] = node.scales[1] = node.scales[2] = 1.0f;
}

std::vector<uint8_t> ReadAll(FILE* file)
{
    std::vector<uint8_t> bytes;
    // Writing leaves the file position at the end, so without this the first read would return
    // nothing.
    std::rewind(file);
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

// Puts the bytes together lowest first, whatever the host's byte order. The caller must make sure
// that four bytes exist from the given position on.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutWord(std::vector<uint8_t>& b, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(w >> (8 * i)));
}

// The writer stores the fps only for animated scenes; an fps item of an unanimated
// scene goes in front of the flags item, where the writer would have put it.
void InsertFpsItem(std::vector<uint8_t>& file, uint32_t fps)
{
    size_t at = 0;
    // A whole 8-byte header, tag and length, has to be left, which keeps both Word calls in range.
    while (at + 8 <= file.size())
    {
        const uint32_t tag = Word(file, at);
        const uint32_t length = Word(file, at + 4);
        if (tag == 2016)
        {
            // The item takes 20 bytes: opening tag, length 4, the value, then the same tag with
            // its top bit set and length 0 to close it. The flags item moves back by those 20
            // bytes, its contents unchanged.
            std::vector<uint8_t> item;
            PutWord(item, 2017);
            PutWord(item, 4);
            PutWord(item, fps);
            PutWord(item, 2017u | 0x80000000u);
            PutWord(item, 0);
            file.insert(file.begin() + std::ptrdiff_t(at), item.begin(), item.end());
            return;
        }
        // Blocks have length 0 and their items follow, so a flat walk visits every item.
        at += 8 + length;
    }
    throw std::runtime_error("no flags item to put the fps item in front of");
}

} // namespace

std::string OlderExportOptionsText()
{
    // Keys as the older exporter spelled them; bFixedPoint, bIndexAnimation and
    // exportSplines are its own and mean nothing to the current option set.
    static const char* const lines[] = {
        "bFixedPoint=0",
        "bFlipTextureV=0",
        "bIndexed=1",
        "bInterleaved=1",
        "bSortVtx=1",
        "bTangentSpace=0",
        "exportControllers=0",
        "bIndexAnimation=0",
        "exportGeom=1",
        "exportMatrices=0",
        "exportMappingChannel=1",
        "exportMaterials=1",
        "exportSkin=0",
        "m_bInvertTransparency=0",
        "exportObjectSpace=1",
        "exportSplines=0",
        "exportBoneGeometry=0",
        "m_bDisplayInKalmir=0",
        "exportNormals=1",
        "exportVertexColor=0",
        "fTangentSpaceVtxSplit=0.000000e+000",
        "eExpFormat=0",
        "cS=2",
        "eTriSort=0",
        "ePrimType=0",
        "eTextureFormat=1",
        "m_sMergeSrc=",
        "m_sScriptFile=",
        "staticFrame=0",
        "dwBoneLimit=8",
        "sVcOptPos.bExport=1",
        "sVcOptPos.eType=1",
        "sVcOptPos.nEnable=1196167",
        "sVcOptNor.bExport=1",
        "sVcOptNor.eType=1",
        "sVcOptNor.nEnable=1196167",
        "sVcOptCol.bExport=0",
        "sVcOptCol.eType=6",
        "sVcOptCol.nEnable=15",
        "psVcOptUVW[0].bExport=1",
        "psVcOptUVW[0].eType=1",
        "psVcOptUVW[0].nEnable=131",
    };
    std::string text;
    for (const char* line : lines)
        text.append(line).append("\n");
    return text;
}

std::vector<uint8_t> WriteScene(const SGenScene& source, const std::string& optionsText)
{
    SKIVScene scene;
    // Pointers that have not been filled yet stay null, which the cleanup in the catch block
    // depends on when filling stops half-way.
    std::memset(&scene, 0, sizeof scene);
    scene.backgroundColour[0] = scene.backgroundColour[1] = scene.backgroundColour[2] = 0.0f;
    scene.ambientColour[0] = scene.ambientColour[1] = scene.ambientColour[2] = 0.2f;
    scene.fps = 30;

    std::vector<uint8_t> bytes;
    FILE* file = nullptr;
    try
    {
        scene.numMeshes = uint32_t(source.meshes.size());
        scene.meshes = Allocate<SKIVMesh>(scene.numMeshes);
        for (uint32_t m = 0; m < scene.numMeshes; ++m)
            FillMesh(source.meshes[m], scene.meshes[m]);

        scene.numCameras = source.camera ? 1 : 0;
        if (source.camera)
        {
            scene.cameras = Allocate<SKIVCamera>(1);
            scene.cameras[0].targetNodeIndex = -1;
            // A quarter of pi: 45 degrees in radians.
            scene.cameras[0].fov = 0.785398f;
            scene.cameras[0].farPlane = 5000.0f;
            scene.cameras[0].nearPlane = 1.0f;
        }

        scene.numMeshNodes = scene.numMeshes;
        // Mesh nodes come first, the camera's node last. With two meshes, nodes 0 and 1 refer to
        // meshes 0 and 1, and node 2 to camera 0.
        scene.numNodes = scene.numMeshes + scene.numCameras;
        scene.nodes = Allocate<SKIVNode>(scene.numNodes);
        for (uint32_t m = 0; m < scene.numMeshes; ++m)
            FillNode(scene.nodes[m], int32_t(m), source.meshes[m].name, {});
        if (source.camera)
            FillNode(scene.nodes[scene.numMeshes], 0, "Camera01", source.cameraPosition);

        scene.numTextures = uint32_t(source.textures.size());
        if (scene.numTextures)
        {
            scene.textures = Allocate<SKIVTexture>(scene.numTextures);
            for (uint32_t t = 0; t < scene.numTextures; ++t)
                scene.textures[t].name = Copy(source.textures[t]);
        }

        file = std::tmpfile();
        if (!file)
            throw std::runtime_error("no temporary file for " + source.name);
        const char* history = source.history.empty() ? nullptr : source.history.c_str();
        // The flush is part of the check, since buffered data may fail to reach the file only at
        // this point.
        if (!WriteKIV(file, optionsText.c_str(), history, scene) || std::fflush(file) != 0)
            throw std::runtime_error("writing failed: " + source.name);
        bytes = ReadAll(file);
        std::fclose(file);
        // Cleared so that the catch block cannot close the file a second time.
        file = nullptr;
    }
    catch (...)
    {
        if (file)
            std::fclose(file);
        MOXTModelKIVFreeScene(scene);
        throw;
    }
    MOXTModelKIVFreeScene(scene);

    // Comes after the scene is released: InsertFpsItem may throw, and by now there is nothing left
    // to clean up.
    if (source.fpsItem)
        InsertFpsItem(bytes, 0);
    return bytes;
}
