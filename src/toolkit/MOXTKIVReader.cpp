#include "toolkit/MOXTKIVReader.h"

#include "toolkit/MOXTErrorOutputDebug.h"
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"
#include "toolkit/MOXTModelKIVImpl.h"

#include <cstdlib>
#include <cstring>

namespace
{

using namespace kivread;

// Makes room for sub-block `index` of a kind. Arrays grow with the blocks actually
// present, never beyond the declared count, so the memory a file can claim is
// bounded by its size; the record count stays the number of records allocated
// until the block ends.
template <typename T> bool GrowFor(T*& array, uint32_t& allocated, uint32_t index, uint32_t declared)
{
    if (index < allocated)
        return true;
    uint32_t grown = allocated ? allocated * 2 : 4;
    if (grown > declared || grown < allocated)
        grown = declared;
    T* p = static_cast<T*>(std::realloc(array, static_cast<size_t>(grown) * sizeof(T)));
    if (!p)
        return false;
    std::memset(static_cast<void*>(p + allocated), 0, static_cast<size_t>(grown - allocated) * sizeof(T));
    array = p;
    allocated = grown;
    return true;
}

bool ReadSubBlock(SKIVScene& scene, CSource& src, SSceneInfo& info, EKind kind)
{
    const uint32_t index = info.read[kind];
    if (index >= info.declared[kind])
        return false; // no array for it, or more blocks than the count says
    info.read[kind]++;
    switch (kind)
    {
    case KindCamera:
        if (!GrowFor(scene.cameras, scene.numCameras, index, info.declared[kind]))
            return false;
        info.fovCounts.resize(scene.numCameras);
        return ReadCamera(scene.cameras[index], src, info.fovCounts[index]);
    case KindLight:
        if (!GrowFor(scene.lights, scene.numLights, index, info.declared[kind]))
            return false;
        return ReadLight(scene.lights[index], src);
    case KindMesh:
        if (!GrowFor(scene.meshes, scene.numMeshes, index, info.declared[kind]))
            return false;
        info.meshes.resize(scene.numMeshes);
        return ReadMesh(scene.meshes[index], src, info.meshes[index]);
    case KindNode:
        if (!GrowFor(scene.nodes, scene.numNodes, index, info.declared[kind]))
            return false;
        info.nodes.resize(scene.numNodes);
        return ReadNode(scene.nodes[index], src, info.nodes[index]);
    case KindTexture:
        if (!GrowFor(scene.textures, scene.numTextures, index, info.declared[kind]))
            return false;
        return ReadTexture(scene.textures[index], src);
    case KindMaterial:
        if (!GrowFor(scene.materials, scene.numMaterials, index, info.declared[kind]))
            return false;
        return ReadMaterial(scene.materials[index], src);
    }
    return false;
}

bool ReadSceneItems(SKIVScene& scene, CSource& src, SSceneInfo& info)
{
    for (;;)
    {
        uint32_t tag, length;
        if (!src.ReadMarker(tag, length))
            return false;
        if (tag == (MOXTKIVTag::Scene | MOXTKIVTag::EndBit))
        {
            for (int k = 0; k < 6; ++k)
                if (info.read[k] != info.declared[k])
                    return false;
            return true;
        }
        bool ok = true;
        if (tag >= MOXTKIVTag::NumCameras && tag <= MOXTKIVTag::NumFrames)
        {
            bool& seen = info.seenCount[tag - MOXTKIVTag::NumCameras];
            if (seen)
                return false;
            seen = true;
            uint32_t value;
            if (!ReadFixedU32(src, length, value))
                return false;
            switch (tag)
            {
            case MOXTKIVTag::NumCameras:
                info.declared[KindCamera] = value;
                break;
            case MOXTKIVTag::NumLights:
                info.declared[KindLight] = value;
                break;
            case MOXTKIVTag::NumMeshes:
                info.declared[KindMesh] = value;
                break;
            case MOXTKIVTag::NumNodes:
                info.declared[KindNode] = value;
                break;
            case MOXTKIVTag::NumMeshNodes:
                scene.numMeshNodes = value;
                break;
            case MOXTKIVTag::NumTextures:
                info.declared[KindTexture] = value;
                break;
            case MOXTKIVTag::NumMaterials:
                info.declared[KindMaterial] = value;
                break;
            case MOXTKIVTag::NumFrames:
                scene.numFrames = value;
                break;
            }
            continue;
        }
        switch (tag)
        {
        case MOXTKIVTag::BackgroundColour:
            ok = ReadFixedFloats(src, length, scene.backgroundColour, 3);
            break;
        case MOXTKIVTag::AmbientColour:
            ok = ReadFixedFloats(src, length, scene.ambientColour, 3);
            break;
        case MOXTKIVTag::Camera:
            ok = ReadSubBlock(scene, src, info, KindCamera);
            break;
        case MOXTKIVTag::Light:
            ok = ReadSubBlock(scene, src, info, KindLight);
            break;
        case MOXTKIVTag::Mesh:
            ok = ReadSubBlock(scene, src, info, KindMesh);
            break;
        case MOXTKIVTag::Node:
            ok = ReadSubBlock(scene, src, info, KindNode);
            break;
        case MOXTKIVTag::Texture:
            ok = ReadSubBlock(scene, src, info, KindTexture);
            break;
        case MOXTKIVTag::Material:
            ok = ReadSubBlock(scene, src, info, KindMaterial);
            break;
        case MOXTKIVTag::Flags:
            ok = ReadFixedU32(src, length, scene.flags);
            break;
        case MOXTKIVTag::FPS:
            ok = ReadFixedU32(src, length, scene.fps);
            break;
        case MOXTKIVTag::SceneUserData:
            ok = ReadUserData(src, length, scene.userData, scene.userDataSize);
            break;
        default:
            ok = src.Skip(length);
            break;
        }
        if (!ok)
            return false;
    }
}

void FixInterleavedByteOrder(SKIVScene& scene)
{
    if (MOXTIsLittleEndian())
        return;
    for (uint32_t i = 0; i < scene.numMeshes; ++i)
    {
        SKIVMesh& m = scene.meshes[i];
        if (!m.interleaved)
            continue;
        for (CKIVData* c : {&m.vertex, &m.normals, &m.tangents, &m.binormals})
            MOXTFixInterleavedEndiannessUsingCKIVData(m.interleaved, *c, m.numVertices);
        for (uint32_t k = 0; k < m.numUVWChannels; ++k)
            MOXTFixInterleavedEndiannessUsingCKIVData(m.interleaved, m.uvws[k], m.numVertices);
        for (CKIVData* c : {&m.vertexColours, &m.boneIndices, &m.boneWeights})
            MOXTFixInterleavedEndiannessUsingCKIVData(m.interleaved, *c, m.numVertices);
    }
}

} // namespace

bool ReadScene(SKIVScene& scene, CSource& source)
{
    std::memset(static_cast<void*>(&scene), 0, sizeof(SKIVScene));
    scene.fps = 30;
    SSceneInfo info;
    if (!ReadSceneItems(scene, source, info) || !ValidateScene(scene, info))
    {
        FreePartialScene(scene, info);
        return false;
    }
    FixInterleavedByteOrder(scene);
    return true;
}

int ReadFromSourceStream(CMOXTModelKIV* model, CSourceStream& source, char* optionsText,
                         size_t optionsTextLength, char* historyText, size_t historyTextLength)
{
    // The caller destroys an earlier scene first: its arrays are only forgotten here.
    model->DestroyImpl();
    model->ClearFields();

    bool wantOptions = optionsText != nullptr;
    bool wantHistory = historyText != nullptr;
    const bool textMode = wantOptions || wantHistory;
    bool versionSeen = false;
    bool sceneRead = false;
    SKIVScene scene;
    std::memset(static_cast<void*>(&scene), 0, sizeof(scene));

    auto fail = [&]()
    {
        MOXTModelKIVFreeScene(scene);
        return 1;
    };
    auto succeed = [&]()
    {
        static_cast<SKIVScene&>(*model) = scene;
        if (model->InitImpl() != 0)
        {
            model->ClearFields();
            MOXTModelKIVFreeScene(scene);
            return 1;
        }
        return 0;
    };

    bool sceneEndMet = false;
    for (;;)
    {
        uint32_t tag, length;
        if (!source.ReadMarker(tag, length))
            break;
        uint32_t remaining = length;
        switch (tag)
        {
        case MOXTKIVTag::Version:
        {
            char version[sizeof(c_MOXTKIVVersion)];
            if (length != sizeof(version) || !source.Read(version, sizeof(version)) ||
                std::memcmp(version, c_MOXTKIVVersion, sizeof(version)) != 0)
                return fail();
            versionSeen = true;
            remaining = 0;
            break;
        }
        case MOXTKIVTag::Scene:
            if (!textMode)
            {
                if (sceneRead || !ReadScene(scene, source))
                    return fail();
                sceneRead = true;
                remaining = 0;
            }
            break;
        case MOXTKIVTag::Options:
        case MOXTKIVTag::History:
        {
            const bool options = tag == MOXTKIVTag::Options;
            bool& wanted = options ? wantOptions : wantHistory;
            if (!wanted)
                break;
            char* buffer = options ? optionsText : historyText;
            const size_t capacity = options ? optionsTextLength : historyTextLength;
            const uint32_t n = static_cast<uint32_t>(length < capacity ? length : capacity);
            if (!source.Read(buffer, n))
                return fail();
            wanted = false;
            remaining = length - n;
            break;
        }
        case MOXTKIVTag::Scene | MOXTKIVTag::EndBit:
            sceneEndMet = true;
            break;
        case MOXTKIVTag::VersionSwapped:
            MOXTErrorOutputDebug("Error: Endianness mismatch between the .kiv file and the platform.\n");
            return fail();
        default:
            break;
        }
        if (sceneEndMet)
            break;
        if (textMode && !wantOptions && !wantHistory)
            return succeed();
        if (!source.Skip(remaining))
            return fail();
    }

    if (textMode && !sceneEndMet)
        return succeed();
    if (!versionSeen || !sceneRead)
        return fail();
    if (scene.flags & 1u)
    {
        MOXTErrorOutputDebug(
            "Error: The KIV file is in fixed point format but the tools haven't been compiled "
            "with fixed point enabled.\n");
        return fail();
    }
    return succeed();
}

int CMOXTModelKIV::ReadFromFile(const char* path, char* optionsText, size_t optionsTextLength,
                                char* historyText, size_t historyTextLength)
{
    CSourceStream source;
    if (!source.Init(path))
        return 1;
    return ReadFromSourceStream(this, source, optionsText, optionsTextLength, historyText, historyTextLength);
}

int CMOXTModelKIV::ReadFromMemory(const char* data, size_t size, char* optionsText, size_t optionsTextLength,
                                  char* historyText, size_t historyTextLength)
{
    CSourceStream source;
    if (!source.Init(data, size))
        return 1;
    return ReadFromSourceStream(this, source, optionsText, optionsTextLength, historyText, historyTextLength);
}
