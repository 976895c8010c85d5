/*
 * Builds deep copies of scene records, so that the copy shares no heap block with its source and
 * each can be freed on its own. CopyFromMemory empties the model, copies the plain fields, sends
 * each record array through CopyRecords and its per-record function, and builds the caches last.
 * The record functions expect a zero-filled destination. A failed allocation for a record's array
 * leaves a null pointer and the copy goes on; only a failure to build the cache record is reported
 * as 1.
 */
#include "toolkit/MOXTModelKIV.h"

#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTModelKIVImpl.h"

#include <cstdlib>
#include <cstring>

namespace
{

// Duplicate of a block of bytes; null for a null source, no bytes or no memory.
void* DupBytes(const void* src, size_t bytes)
{
    if (!src || bytes == 0)
        return nullptr;
    void* p = std::malloc(bytes);
    if (p)
        std::memcpy(p, src, bytes);
    return p;
}

char* DupString(const char* s)
{
    // The extra byte takes the terminator, so an empty string is copied as a one-byte block and
    // stays distinct from null.
    return s ? static_cast<char*>(DupBytes(s, std::strlen(s) + 1)) : nullptr;
}

template <typename T> T* DupArray(const T* src, size_t count)
{
    // Copies raw bytes, so T must be trivially copyable, and pointers inside T would still refer
    // to the source's data.
    return static_cast<T*>(DupBytes(src, count * sizeof(T)));
}

void CopyChannel(const uint32_t* srcIndices, const float* srcKeys, uint32_t*& dstIndices, float*& dstKeys,
                 uint32_t numFrames, bool animated, uint32_t elementSize)
{
    dstIndices = DupArray(srcIndices, numFrames);
    // No key count is passed in, so the length is worked out from the source's indices, the frame
    // count and the animated flag.
    dstKeys = srcKeys
                  ? DupArray(srcKeys, MOXTModelKIVKeyFloatCount(srcIndices, numFrames, animated, elementSize))
                  : nullptr;
}

} // namespace

void MOXTModelKIVCopyCKIVData(const CKIVData& src, CKIVData& dst, unsigned int count, bool shareData)
{
    // On entry dst.data must be null or a heap block of its own; an interleaved offset left there
    // would be handed to free.
    std::free(dst.data);
    dst.data = nullptr;
    dst.dataType = src.dataType;
    dst.numComponents = src.numComponents;
    dst.stride = src.stride;
    if (shareData)
    {
        // For an interleaved channel this value is an offset, which is equally valid in the copied
        // buffer.
        dst.data = src.data;
        return;
    }
    if (!src.data)
        return;
    // A padded channel keeps its stride, so readers stepping by it stay inside the copy.
    const size_t element = static_cast<size_t>(MOXTModelKIVDataStride(src));
    const size_t copied = static_cast<size_t>(count) * src.stride;
    // The block covers the larger of element and stride, while only count x stride source bytes
    // are read. With 10 elements of 12 bytes and a stride of 8, 80 bytes are copied into 120 and
    // the last 40 stay zero.
    const size_t allocated = static_cast<size_t>(count) * (element > src.stride ? element : src.stride);
    if (allocated == 0)
        return;
    void* p = std::calloc(allocated, 1);
    if (!p)
        return;
    std::memcpy(p, src.data, copied);
    dst.data = p;
}

void MOXTModelKIVCopyNode(const SKIVNode& src, SKIVNode& dst, int numFrames)
{
    // A negative count is treated as no frames, which leaves the index arrays null.
    const uint32_t frames = numFrames < 0 ? 0u : static_cast<uint32_t>(numFrames);
    dst.objectIndex = src.objectIndex;
    dst.materialIndex = src.materialIndex;
    dst.parentIndex = src.parentIndex;
    dst.animationFlags = src.animationFlags;
    dst.name = DupString(src.name);
    const uint32_t flags = src.animationFlags;
    CopyChannel(src.positionIndices, src.positions, dst.positionIndices, dst.positions, frames,
                (flags & MOXTKIVAnimPosition) != 0, MOXTKIVPositionKeySize);
    CopyChannel(src.rotationIndices, src.rotations, dst.rotationIndices, dst.rotations, frames,
                (flags & MOXTKIVAnimRotation) != 0, MOXTKIVRotationKeySize);
    CopyChannel(src.scaleIndices, src.scales, dst.scaleIndices, dst.scales, frames,
                (flags & MOXTKIVAnimScale) != 0, MOXTKIVScaleKeySize);
    CopyChannel(src.matrixIndices, src.matrices, dst.matrixIndices, dst.matrices, frames,
                (flags & MOXTKIVAnimMatrix) != 0, MOXTKIVMatrixKeySize);
    dst.userData = DupArray(src.userData, src.userDataSize);
    // The size follows the pointer, so a failed copy never claims bytes it does not hold.
    dst.userDataSize = dst.userData ? src.userDataSize : 0;
}

void MOXTModelKIVCopyMesh(const SKIVMesh& src, SKIVMesh& dst)
{
    dst.numVertices = src.numVertices;
    dst.numFaces = src.numFaces;
    // Faces are always copied as a block of their own, even for an interleaved mesh, where only
    // the vertex channels hold offsets. IndexCount includes the two extra indices of each strip.
    MOXTModelKIVCopyCKIVData(src.faces, dst.faces, static_cast<unsigned int>(moxtmesh::IndexCount(src)),
                             false);

    const bool shared = src.interleaved != nullptr;
    const unsigned int nv = src.numVertices;
    dst.interleaved = nullptr;
    if (shared)
    {
        // An interleaved copy stays interleaved even with no vertices: its channels
        // hold offsets, which must never be taken for blocks of their own.
        const size_t bytes = static_cast<size_t>(src.vertex.stride) * nv;
        // At least one byte is requested because malloc(0) may return null, which would make the
        // copy look like a mesh with separate channels.
        dst.interleaved = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
        if (dst.interleaved && bytes)
            std::memcpy(dst.interleaved, src.interleaved, bytes);
    }
    auto copyVertexChannel = [&](const CKIVData& from, CKIVData& to)
    {
        // The same call serves both layouts: shared copies the offset, otherwise nv elements are
        // duplicated.
        MOXTModelKIVCopyCKIVData(from, to, nv, shared);
        if (shared && !dst.interleaved)
            to.data = nullptr; // the buffer the offset points into could not be copied
    };
    copyVertexChannel(src.vertex, dst.vertex);
    copyVertexChannel(src.normals, dst.normals);
    copyVertexChannel(src.tangents, dst.tangents);
    copyVertexChannel(src.binormals, dst.binormals);
    copyVertexChannel(src.vertexColours, dst.vertexColours);
    copyVertexChannel(src.boneIndices, dst.boneIndices);
    copyVertexChannel(src.boneWeights, dst.boneWeights);

    dst.uvws = nullptr;
    dst.numUVWChannels = 0;
    if (src.uvws && src.numUVWChannels)
    {
        // Zero-filled because the channel copy frees the destination's data first. The count is
        // set only once the array exists, so it never refers to missing channels.
        dst.uvws = static_cast<CKIVData*>(std::calloc(src.numUVWChannels, sizeof(CKIVData)));
        if (dst.uvws)
        {
            dst.numUVWChannels = src.numUVWChannels;
            for (uint32_t i = 0; i < src.numUVWChannels; ++i)
                copyVertexChannel(src.uvws[i], dst.uvws[i]);
        }
    }

    dst.stripLengths = DupArray(src.stripLengths, src.numStrips);
    dst.numStrips = src.numStrips;
    // Without batches the destination's batch fields are not written, which relies on the record
    // having been zero-filled.
    if (src.batchCount != 0)
    {
        dst.batchBoneMax = src.batchBoneMax;
        dst.batchCount = src.batchCount;
        // The table reserves batchBoneMax entries for every batch, however many it uses: 2 batches
        // with a maximum of 8 take 16 entries.
        dst.batchBones = DupArray(src.batchBones, static_cast<size_t>(src.batchBoneMax) * src.batchCount);
        dst.batchBoneCounts = DupArray(src.batchBoneCounts, src.batchCount);
        dst.batchOffsets = DupArray(src.batchOffsets, src.batchCount);
    }
    dst.reserved = src.reserved;
    std::memcpy(dst.unpackMatrix, src.unpackMatrix, sizeof(dst.unpackMatrix));
}

void MOXTModelKIVCopyMaterial(const SKIVMaterial& src, SKIVMaterial& dst)
{
    // The assignment also copies the source's pointers. Each one must then be replaced below,
    // otherwise both records would free the same block; a new pointer field needs its own line
    // here.
    dst = src;
    dst.name = DupString(src.name);
    dst.effectFile = DupString(src.effectFile);
    dst.effectName = DupString(src.effectName);
    dst.userData = DupArray(src.userData, src.userDataSize);
    dst.userDataSize = dst.userData ? src.userDataSize : 0;
}

void MOXTModelKIVCopyCamera(const SKIVCamera& src, SKIVCamera& dst, int numFrames)
{
    dst.targetNodeIndex = src.targetNodeIndex;
    dst.fov = src.fov;
    dst.farPlane = src.farPlane;
    dst.nearPlane = src.nearPlane;
    // The animation holds one value per frame.
    dst.fovAnimation = numFrames > 0 ? DupArray(src.fovAnimation, static_cast<size_t>(numFrames)) : nullptr;
}

void MOXTModelKIVCopyLight(const SKIVLight& src, SKIVLight& dst)
{
    dst = src;
}

void MOXTModelKIVCopyTexture(const SKIVTexture& src, SKIVTexture& dst)
{
    dst.name = DupString(src.name);
}

namespace
{

// Copies count records into a new array of their own, leaving dst and dstCount as
// they are when there is nothing to copy or no memory for it.
template <typename T, typename Copy>
void CopyRecords(const T* src, uint32_t count, T*& dst, uint32_t& dstCount, Copy copy)
{
    if (!src || count == 0)
        return;
    // Zero-filling provides the empty destination that the record functions rely on.
    T* p = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!p)
        return;
    dst = p;
    dstCount = count;
    for (uint32_t i = 0; i < count; ++i)
        copy(src[i], p[i]);
}

} // namespace

int CMOXTModelKIV::CopyFromMemory(const SKIVScene& scene)
{
    // Copying a model onto itself has to stop here, as Destroy would release the source before it
    // is read.
    if (&scene == static_cast<SKIVScene*>(this))
        return 0;
    // Frees the arrays this model owns, so the scene must not refer to any of them.
    Destroy();
    numFrames = scene.numFrames;
    fps = scene.fps;
    flags = scene.flags;
    std::memcpy(backgroundColour, scene.backgroundColour, sizeof(backgroundColour));
    std::memcpy(ambientColour, scene.ambientColour, sizeof(ambientColour));
    // The record functions take an int, so larger frame counts are capped at its maximum.
    const int frames = scene.numFrames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(scene.numFrames);

    CopyRecords(scene.nodes, scene.numNodes, nodes, numNodes,
                [frames](const SKIVNode& from, SKIVNode& to) { MOXTModelKIVCopyNode(from, to, frames); });
    // If the nodes could not be copied, numMeshNodes stays 0 and counts no absent nodes.
    if (nodes)
        numMeshNodes = scene.numMeshNodes;
    CopyRecords(scene.meshes, scene.numMeshes, meshes, numMeshes, MOXTModelKIVCopyMesh);
    CopyRecords(scene.cameras, scene.numCameras, cameras, numCameras,
                [frames](const SKIVCamera& from, SKIVCamera& to)
                { MOXTModelKIVCopyCamera(from, to, frames); });
    CopyRecords(scene.lights, scene.numLights, lights, numLights, MOXTModelKIVCopyLight);
    CopyRecords(scene.textures, scene.numTextures, textures, numTextures, MOXTModelKIVCopyTexture);
    CopyRecords(scene.materials, scene.numMaterials, materials, numMaterials, MOXTModelKIVCopyMaterial);
    if (scene.userData)
    {
        userData = static_cast<uint8_t*>(DupBytes(scene.userData, scene.userDataSize));
        userDataSize = userData ? scene.userDataSize : 0;
    }
    // Runs last because the caches are sized by the copied numNodes and filled from the copied
    // nodes.
    if (InitImpl() != 0)
    {
        // Without a cache record the model would own nothing: release the copy.
        MOXTModelKIVFreeScene(*this);
        return 1;
    }
    return 0;
}
