/*
 * Turns a stream of tagged items into a scene record and hands it to a model. The model's entry
 * points pick a source and pass it to ReadFromSourceStream, which walks the top-level items and
 * gives a scene block to ReadScene. Beside the record, ReadScene fills an SSceneInfo that lives
 * for one parse; validation and clean-up both work from it. The model takes over the record as the
 * last step, so a failed parse never leaves it with half a scene.
 */
#include "toolkit/MOXTKIVReader.h"

#include "toolkit/MOXTErrorOutputDebug.h"
#include "toolkit/MOXTKIVFileSource.h"
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTKIVTags.h"
#include "toolkit/MOXTKIVWriter.h"
#include "toolkit/MOXTModelKIVImpl.h"
#include "toolkit/MOXTRegularFile.h"
#include "toolkit/MOXTResourceFile.h"

#include <cerrno>

#include <cstdlib>
#include <cstring>

namespace
{

using namespace kivread;

// Sends one block to the next record of its kind. The count item has to come first: declared
// starts at 0, so without it the first block already fails with 0 >= 0.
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
        // Keeps the bookkeeping as long as the record array GrowFor may just have enlarged. With
        // 10 cameras declared, both grow to 4, 8 and then 10 entries.
        info.fovCounts.resize(scene.numCameras);
        return ReadCamera(scene.cameras[index], src, info.fovCounts[index]);
    case KindLight:
        if (!GrowFor(scene.lights, scene.numLights, index, info.declared[kind]))
            return false;
        return ReadLight(scene.lights[index], src);
    case KindMesh:
        if (!GrowFor(scene.meshes, scene.numMeshes, index, info.declared[kind]))
            return false;
        // Resizing can move the entries, so the reference passed to ReadMesh is taken after it.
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
    auto item = [&](uint32_t tag, uint32_t length)
    {
        if (tag >= MOXTKIVTag::NumCameras && tag <= MOXTKIVTag::NumFrames)
        {
            // The order follows the tags, and the same k picks the seenCount flag. A tag 4 above
            // NumCameras lands in scene.numMeshNodes, which has no blocks of its own and so goes
            // straight into the scene, as numFrames does.
            uint32_t* const counts[] = {&info.declared[KindCamera],   &info.declared[KindLight],
                                        &info.declared[KindMesh],     &info.declared[KindNode],
                                        &scene.numMeshNodes,          &info.declared[KindTexture],
                                        &info.declared[KindMaterial], &scene.numFrames};
            const uint32_t k = tag - MOXTKIVTag::NumCameras;
            return ReadCountOnce(src, length, info.seenCount[k], *counts[k]);
        }
        if (tag >= MOXTKIVTag::Camera && tag <= MOXTKIVTag::Material)
            return ReadSubBlock(scene, src, info, static_cast<EKind>(tag - MOXTKIVTag::Camera));
        switch (tag)
        {
        case MOXTKIVTag::BackgroundColour:
            return ReadFixedFloats(src, length, scene.backgroundColour, 3);
        case MOXTKIVTag::AmbientColour:
            return ReadFixedFloats(src, length, scene.ambientColour, 3);
        case MOXTKIVTag::Flags:
            return ReadFixedU32(src, length, scene.flags);
        case MOXTKIVTag::FPS:
            return ReadFixedU32(src, length, scene.fps);
        case MOXTKIVTag::SceneUserData:
            return ReadUserData(src, length, scene.userData, scene.userDataSize);
        default:
            return src.Skip(length);
        }
    };
    const bool complete = ReadItems(src, MOXTKIVTag::Scene | MOXTKIVTag::EndBit, item);
    if (!complete)
        return false;
    // Too many blocks already failed in ReadSubBlock; this catches too few, such as 3 declared and
    // 2 read. On equality the scene's array counts equal the declared ones too, because GrowFor
    // never allocates beyond them.
    for (int k = 0; k < 6; ++k)
        if (info.read[k] != info.declared[k])
            return false;
    return true;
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
        // Faces are absent because ReadMesh always reads them as owned data, which ReadOwnedData
        // has already put into host order.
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
    // Stands when the block has no FPS item.
    scene.fps = 30;
    SSceneInfo info;
    if (!ReadSceneItems(scene, source, info) || !ValidateScene(scene, info))
    {
        // The clean-up needs info because the record alone can't tell an owned data pointer from
        // an offset stored in its place.
        FreePartialScene(scene, info);
        return false;
    }
    // Has to follow ValidateScene, since the conversion works from channel offsets and vertex
    // counts that come from the data.
    FixInterleavedByteOrder(scene);
    return true;
}

int ReadFromSourceStream(CMOXTModelKIV* model, CSource& source, char* optionsText,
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
    // Cleared now so that fail() can free the record even before a scene block was read. In text
    // mode this empty record is what the model receives.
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
            // The assignment copied pointers, so model and scene now share the arrays. The model
            // has to forget them before they are freed through scene.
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
        // A marker that can't be read is no error in itself; the tests after the loop decide
        // whether enough has arrived.
        if (!source.ReadMarker(tag, length))
            break;
        // Payload bytes still to be stepped over at the end of the pass; a case that consumes its
        // payload lowers it.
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
            // In text mode the block isn't entered as a unit. Its inner items come through this
            // same loop and are skipped one by one, until the scene end marker stops it.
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
            // A text longer than its buffer is cut: with length 100 and capacity 64, 64 bytes are
            // copied and the other 36 are skipped through remaining. Clearing wanted below makes a
            // later item of the same tag pass unread.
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

    // Running out of data is a success for a text read, even if a wanted text never came. If the
    // scene end marker came first, the read falls through and returns 1, because text mode never
    // sets sceneRead.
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
    // Stays 0 for the other failures of this method, so a nonzero value marks a file that was busy
    // or torn.
    m_readError = 0;
    if (!path)
        return 1;
    // Before the first byte is read: a save cut short may have left the file torn.
    RemoveStaleKIVSaveFiles(path);
    // A file on disk is parsed as it is read, so its bytes are copied once, straight
    // into the scene's arrays; the resource layer (a load callback of the caller's,
    // the registered memory files) serves what is not there.
    CMOXTString diskPath;
    if (CMOXTResourceFile::DiskPath(path, diskPath))
    {
        CKIVFileSource file;
        if (file.Open(diskPath.c_str()))
        {
            // Once the disk file is open its result is final: a parse failure doesn't lead on to
            // the resource layer.
            return ReadFromSourceStream(this, file, optionsText, optionsTextLength, historyText,
                                        historyTextLength);
        }
        // The file is there and cannot be read whole now: another read would wait for it again,
        // and no file of its name from elsewhere is the scene.
        if (file.Error() == EBUSY || file.Error() == c_iMOXTFileTorn)
        {
            m_readError = file.Error();
            return 1;
        }
    }
    CSourceStream source;
    if (!source.Init(path))
        return 1;
    return ReadFromSourceStream(this, source, optionsText, optionsTextLength, historyText, historyTextLength);
}

int CMOXTModelKIV::ReadFromMemory(const char* data, size_t size, char* optionsText, size_t optionsTextLength,
                                  char* historyText, size_t historyTextLength)
{
    CSourceStream source;
    // A refused buffer returns before ReadFromSourceStream runs, so the model still holds its
    // earlier state.
    if (!source.Init(data, size))
        return 1;
    return ReadFromSourceStream(this, source, optionsText, optionsTextLength, historyText, historyTextLength);
}
