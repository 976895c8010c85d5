/*
 * Releases everything a KIV scene owns and works out how many floats a key channel holds.
 * MOXTModelKIVFreeScene walks the record arrays, frees the blocks inside each element first,
 * through FreeMesh and FreeNode for the larger records, and then the array itself. The size
 * functions read an index entry as a float offset, not a key number, so the largest offset plus
 * one key marks the array's end.
 */
#include "toolkit/MOXTModelKIV.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

void CKIVData::Reset()
{
    dataType = EMOXTDataTypeFloat;
    numComponents = 0;
    stride = 0;
    std::free(data);
    data = nullptr;
}

uint32_t MOXTModelKIVDataStride(const CKIVData& channel)
{
    return MOXTModelKIVDataTypeSize(channel.dataType) * channel.numComponents;
}

// Offsets {0, 3, 6} with 3 floats per key give 6 + 3 = 9.
uint32_t MOXTModelKIVGetAnimArraySize(const uint32_t* indices, uint32_t numFrames, uint32_t elementSize)
{
    if (!indices)
        return numFrames * elementSize;
    uint32_t largest = 0;
    for (uint32_t f = 0; f < numFrames; ++f)
        if (indices[f] > largest)
            largest = indices[f];
    return largest + elementSize;
}

uint64_t MOXTModelKIVKeyFloatCount(const uint32_t* indices, uint32_t numFrames, bool animated,
                                   uint32_t elementSize)
{
    // Tested before the indices, so a static channel counts one key even if an index array is
    // present.
    if (!animated)
        return elementSize;
    if (!indices)
        return static_cast<uint64_t>(numFrames) * elementSize;
    // Held in 64 bits so the final sum cannot wrap: 0xFFFFFFFF + 3 gives 4294967298.
    uint64_t largest = 0;
    for (uint32_t f = 0; f < numFrames; ++f)
        if (indices[f] > largest)
            largest = indices[f];
    return largest + elementSize;
}

namespace
{

void FreeMesh(SKIVMesh& mesh)
{
    std::free(mesh.faces.data);
    std::free(mesh.stripLengths);
    // Interleaved channels hold byte offsets in their data pointers, which must not reach free;
    // only the shared buffer is released.
    if (mesh.interleaved)
    {
        std::free(mesh.interleaved);
    }
    else
    {
        for (CKIVData* c : {&mesh.vertex, &mesh.normals, &mesh.tangents, &mesh.binormals, &mesh.vertexColours,
                            &mesh.boneIndices, &mesh.boneWeights})
            std::free(c->data);
        if (mesh.uvws)
            for (uint32_t i = 0; i < mesh.numUVWChannels; ++i)
                std::free(mesh.uvws[i].data);
    }
    std::free(mesh.uvws);
    std::free(mesh.batchBones);
    std::free(mesh.batchBoneCounts);
    std::free(mesh.batchOffsets);
}

void FreeNode(SKIVNode& node)
{
    std::free(node.name);
    std::free(node.positionIndices);
    std::free(node.rotationIndices);
    std::free(node.scaleIndices);
    std::free(node.matrixIndices);
    std::free(node.positions);
    std::free(node.rotations);
    std::free(node.scales);
    std::free(node.matrices);
    std::free(node.userData);
}

} // namespace

void MOXTModelKIVFreeScene(SKIVScene& scene)
{
    if (scene.cameras)
        for (uint32_t i = 0; i < scene.numCameras; ++i)
            std::free(scene.cameras[i].fovAnimation);
    std::free(scene.cameras);
    std::free(scene.lights);
    if (scene.materials)
        for (uint32_t i = 0; i < scene.numMaterials; ++i)
        {
            SKIVMaterial& m = scene.materials[i];
            std::free(m.name);
            std::free(m.effectFile);
            std::free(m.effectName);
            std::free(m.userData);
        }
    std::free(scene.materials);
    if (scene.meshes)
        for (uint32_t i = 0; i < scene.numMeshes; ++i)
            FreeMesh(scene.meshes[i]);
    std::free(scene.meshes);
    if (scene.nodes)
        for (uint32_t i = 0; i < scene.numNodes; ++i)
            FreeNode(scene.nodes[i]);
    std::free(scene.nodes);
    if (scene.textures)
        for (uint32_t i = 0; i < scene.numTextures; ++i)
            std::free(scene.textures[i].name);
    std::free(scene.textures);
    std::free(scene.userData);
    // Null pointers and zero counts make a second call harmless.
    std::memset(static_cast<void*>(&scene), 0, sizeof(SKIVScene));
}
