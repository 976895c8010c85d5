/*
 * Builds a static world-space copy of a scene in two passes over the nodes. Mesh nodes come first
 * in the array and each gets a baked mesh of its own; the remaining nodes then get their world
 * matrix as a single key. The input is checked before the output is allocated, because baking
 * indexes nodes, meshes and batches on the strength of that check. Each error return after that
 * point goes through Refuse, which frees the partly built scene.
 */
#include "toolkit/MOXTFlatten.h"

#include "toolkit/MOXTFlattenMesh.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

using namespace moxtflatten;

namespace
{

// Zero-filled, so records not yet copied hold null pointers if Refuse has to free the scene early.
// A count of zero also gives null, so callers test the count to tell that from exhausted memory.
template <typename T> T* AllocRecords(uint32_t count)
{
    return count ? static_cast<T*>(std::calloc(count, sizeof(T))) : nullptr;
}

bool ArrayMatchesCount(const void* array, uint32_t count)
{
    return count == 0 || array != nullptr;
}

// Everything flattening reads, checked before the output is built.
bool SceneUsable(const CMOXTModelKIV& in)
{
    if (!ArrayMatchesCount(in.nodes, in.numNodes) || !ArrayMatchesCount(in.meshes, in.numMeshes) ||
        !ArrayMatchesCount(in.cameras, in.numCameras) || !ArrayMatchesCount(in.lights, in.numLights) ||
        !ArrayMatchesCount(in.textures, in.numTextures) || !ArrayMatchesCount(in.materials, in.numMaterials))
        return false;
    // Mesh nodes are the front part of the node array, so they cannot outnumber it. World matrices
    // are read through the model's caches, hence the demand that a model with nodes is loaded.
    if (in.numMeshNodes > in.numNodes || (in.numNodes != 0 && !in.IsLoaded()))
        return false;
    for (uint32_t i = 0; i < in.numMeshNodes; ++i)
    {
        const int32_t mesh = in.nodes[i].objectIndex;
        if (mesh < 0 || static_cast<uint32_t>(mesh) >= in.numMeshes ||
            !MeshUsable(in.meshes[mesh], in.numNodes))
            return false;
    }
    return true;
}

// A copied node without parent, animation flags or keys (its index arrays are kept).
void DetachNode(SKIVNode& node)
{
    node.parentIndex = -1;
    node.animationFlags = 0;
    for (float** keys : {&node.positions, &node.rotations, &node.scales, &node.matrices})
    {
        std::free(*keys);
        *keys = nullptr;
    }
}

// The copied indices refer to keys that DetachNode has removed, and they would not fit the single
// matrix key a non-mesh node receives.
void DropIndexArrays(SKIVNode& node)
{
    for (uint32_t** indices :
         {&node.positionIndices, &node.rotationIndices, &node.scaleIndices, &node.matrixIndices})
    {
        std::free(*indices);
        *indices = nullptr;
    }
}

void CopyRecords(const CMOXTModelKIV& in, CMOXTModelKIV& out)
{
    // The copy takes a signed frame count, so a larger value is clamped to 2147483647 instead of
    // turning negative.
    const int frames = in.numFrames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(in.numFrames);
    if ((out.cameras = AllocRecords<SKIVCamera>(in.numCameras)) != nullptr)
    {
        out.numCameras = in.numCameras;
        for (uint32_t i = 0; i < in.numCameras; ++i)
            MOXTModelKIVCopyCamera(in.cameras[i], out.cameras[i], frames);
    }
    if ((out.lights = AllocRecords<SKIVLight>(in.numLights)) != nullptr)
    {
        out.numLights = in.numLights;
        for (uint32_t i = 0; i < in.numLights; ++i)
            MOXTModelKIVCopyLight(in.lights[i], out.lights[i]);
    }
    if ((out.textures = AllocRecords<SKIVTexture>(in.numTextures)) != nullptr)
    {
        out.numTextures = in.numTextures;
        for (uint32_t i = 0; i < in.numTextures; ++i)
            MOXTModelKIVCopyTexture(in.textures[i], out.textures[i]);
    }
    if ((out.materials = AllocRecords<SKIVMaterial>(in.numMaterials)) != nullptr)
    {
        out.numMaterials = in.numMaterials;
        for (uint32_t i = 0; i < in.numMaterials; ++i)
            MOXTModelKIVCopyMaterial(in.materials[i], out.materials[i]);
    }
}

// The output has no cache record while it is built, so its Destroy would free nothing.
unsigned int Refuse(CMOXTModelKIV& out)
{
    MOXTModelKIVFreeScene(out);
    out.Destroy();
    return 1;
}

} // namespace

unsigned int MOXTModelKIVFlattenToWorldSpace(CMOXTModelKIV& in, CMOXTModelKIV& out)
{
    // Tested before Destroy, which would otherwise empty the input too.
    if (&in == &out)
        return 1;
    out.Destroy();
    if (!SceneUsable(in))
        return 1;

    out.nodes = AllocRecords<SKIVNode>(in.numNodes);
    out.meshes = AllocRecords<SKIVMesh>(in.numMeshNodes);
    if ((in.numNodes && !out.nodes) || (in.numMeshNodes && !out.meshes))
        return Refuse(out);
    // The counts are set before baking starts, so that Refuse finds arrays and counts in
    // agreement.
    out.numNodes = in.numNodes;
    out.numMeshNodes = in.numMeshNodes;
    out.numMeshes = in.numMeshNodes;
    out.numFrames = 0;
    out.flags = in.flags;
    std::memcpy(out.backgroundColour, in.backgroundColour, sizeof(out.backgroundColour));
    std::memcpy(out.ambientColour, in.ambientColour, sizeof(out.ambientColour));
    const int frames = in.numFrames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(in.numFrames);

    for (uint32_t i = 0; i < in.numMeshNodes; ++i)
    {
        SKIVNode& node = out.nodes[i];
        MOXTModelKIVCopyNode(in.nodes[i], node, frames);
        DetachNode(node);
        // Output mesh i belongs to node i: a mesh shared by three nodes is baked three times, once
        // for each placement.
        node.objectIndex = static_cast<int32_t>(i);
        if (!BakeMesh(in, i, in.meshes[in.nodes[i].objectIndex], out.meshes[i]))
            return Refuse(out);
    }

    for (uint32_t r = in.numMeshNodes; r < in.numNodes; ++r)
    {
        SKIVNode& node = out.nodes[r];
        MOXTModelKIVCopyNode(in.nodes[r], node, frames);
        DetachNode(node);
        DropIndexArrays(node);
        MOXTMATRIXf world;
        // Computed from the input node, which still has its parent and keys; the copy has lost
        // both.
        in.GetWorldMatrix(world, in.nodes[r]);
        node.matrices = static_cast<float*>(std::malloc(sizeof(world.f)));
        if (!node.matrices)
            return Refuse(out);
        std::memcpy(node.matrices, world.f, sizeof(world.f));
    }

    CopyRecords(in, out);
    if (out.InitImpl() != 0)
        return Refuse(out);
    return 0;
}
