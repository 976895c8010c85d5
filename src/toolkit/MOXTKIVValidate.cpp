#include "toolkit/MOXTIndexRange.h"
#include "toolkit/MOXTKIVReaderDetail.h"
#include "toolkit/MOXTMeshDataCheck.h"
#include "toolkit/MOXTModelKIV.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// What later code relies on, checked once when a scene is read: the runtime, the
// writer, the copies and the renderer index these arrays without further tests.

namespace kivread
{

namespace
{

bool IndexOrNone(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count);
}

bool ValidKeys(const uint32_t* indices, uint64_t indexCount, const float* keys, uint64_t keyFloats,
               bool animated, uint32_t numFrames, uint32_t elementSize)
{
    // The writer and the copies store numFrames index entries whenever the array exists.
    if (indices && indexCount < numFrames)
        return false;
    if (!keys)
        return true;
    if (keyFloats < elementSize)
        return false;
    if (!animated || numFrames == 0)
        return true;
    if (!indices)
        return static_cast<uint64_t>(numFrames) * elementSize <= keyFloats;
    for (uint32_t f = 0; f < numFrames; ++f)
        if (static_cast<uint64_t>(indices[f]) + elementSize > keyFloats)
            return false;
    return true;
}

bool ValidNode(const SKIVScene& s, uint32_t i, const SNodeInfo& info)
{
    const SKIVNode& n = s.nodes[i];
    if (!IndexOrNone(n.parentIndex, s.numNodes) || n.parentIndex == static_cast<int32_t>(i))
        return false;
    if (!IndexOrNone(n.materialIndex, s.numMaterials))
        return false;

    // Mesh nodes, then one node per light, then one per camera.
    const uint64_t lightsEnd = static_cast<uint64_t>(s.numMeshNodes) + s.numLights;
    if (i < s.numMeshNodes)
    {
        if (n.objectIndex < 0 || static_cast<uint32_t>(n.objectIndex) >= s.numMeshes)
            return false;
    }
    else if (i < lightsEnd)
    {
        if (!IndexOrNone(n.objectIndex, s.numLights))
            return false;
    }
    else if (i < lightsEnd + s.numCameras)
    {
        if (n.objectIndex < 0 || static_cast<uint32_t>(n.objectIndex) >= s.numCameras)
            return false;
    }

    const uint32_t f = n.animationFlags;
    return ValidKeys(n.positionIndices, info.indexCount[0], n.positions, info.keyFloats[0],
                     (f & MOXTKIVAnimPosition) != 0, s.numFrames, MOXTKIVPositionKeySize) &&
           ValidKeys(n.rotationIndices, info.indexCount[1], n.rotations, info.keyFloats[1],
                     (f & MOXTKIVAnimRotation) != 0, s.numFrames, MOXTKIVRotationKeySize) &&
           ValidKeys(n.scaleIndices, info.indexCount[2], n.scales, info.keyFloats[2],
                     (f & MOXTKIVAnimScale) != 0, s.numFrames, MOXTKIVScaleKeySize) &&
           ValidKeys(n.matrixIndices, info.indexCount[3], n.matrices, info.keyFloats[3],
                     (f & MOXTKIVAnimMatrix) != 0, s.numFrames, MOXTKIVMatrixKeySize);
}

// Every parent chain ends at a root.
bool NoParentCycles(const SKIVScene& s)
{
    enum : uint8_t
    {
        Todo,
        OnPath,
        Done
    };
    std::vector<uint8_t> state(s.numNodes, Todo);
    std::vector<uint32_t> path;
    for (uint32_t k = 0; k < s.numNodes; ++k)
    {
        path.clear();
        uint32_t current = k;
        while (state[current] == Todo)
        {
            state[current] = OnPath;
            path.push_back(current);
            const int32_t parent = s.nodes[current].parentIndex;
            if (parent < 0)
                break;
            current = static_cast<uint32_t>(parent);
            if (state[current] == OnPath)
                return false;
        }
        for (uint32_t p : path)
            state[p] = Done;
    }
    return true;
}

// Vertex channel of a mesh without an interleaved buffer: its own block holds
// numVertices elements of stride bytes.
bool ValidOwnChannel(const CKIVData& c, const SChannelInfo& info, uint32_t numVertices)
{
    if (c.data && !info.owns)
        return false; // an offset without a buffer to point into
    // Copies and the writer take stride x count bytes of any block there is, even
    // one of a channel marked absent.
    if (c.data && info.bytes < static_cast<uint64_t>(c.stride) * numVertices)
        return false;
    if (c.numComponents == 0)
        return true;
    const uint64_t element = static_cast<uint64_t>(MOXTModelKIVDataTypeSize(c.dataType)) * c.numComponents;
    if (element == 0 || c.stride < element)
        return false;
    return numVertices == 0 || c.data;
}

// Vertex channel of an interleaved mesh: an offset whose elements fit inside each vertex.
bool ValidInterleavedChannel(const CKIVData& c, const SChannelInfo& info, uint32_t vertexStride)
{
    if (info.owns && c.data)
        return false; // read before the buffer: it would be taken for an offset
    if (c.numComponents == 0)
        return true;
    const uint64_t element = static_cast<uint64_t>(MOXTModelKIVDataTypeSize(c.dataType)) * c.numComponents;
    const uint64_t offset = reinterpret_cast<uintptr_t>(c.data);
    return element != 0 && offset + element <= vertexStride && element <= c.stride &&
           c.stride <= vertexStride;
}

bool ValidFaces(const SKIVMesh& m, const SChannelInfo& info)
{
    const uint64_t count = moxtmesh::IndexCount(m);
    const CKIVData& f = m.faces;
    if (!f.data)
    {
        // Without indices the triangles are drawn straight from the vertices.
        return (f.numComponents == 0 || count == 0) && count <= m.numVertices;
    }
    const uint32_t size = MOXTModelKIVDataTypeSize(f.dataType);
    if ((f.dataType != EMOXTDataTypeUnsignedShort && f.dataType != EMOXTDataTypeUnsignedInt) ||
        f.numComponents != 1 || f.stride != size)
        return false;
    if (info.bytes < count * size)
        return false;
    // The largest index taken while reading answers for exactly these indices;
    // units past the face count are not checked, as ever.
    if (info.indexSize == size && info.indexUnits == count)
        return count == 0 || info.largestIndex < m.numVertices;
    if (size == 2)
        return MOXTIndicesBelow(static_cast<const uint16_t*>(f.data), count, m.numVertices);
    return MOXTIndicesBelow(static_cast<const uint32_t*>(f.data), count, m.numVertices);
}

bool ValidStripsAndBatches(const SKIVMesh& m, const SMeshInfo& info, uint32_t numNodes)
{
    // The arrays hold what the counts promise before any of them is read.
    const uint64_t slots = static_cast<uint64_t>(m.batchBoneMax) * m.batchCount;
    if (m.stripLengths && info.stripCount < m.numStrips)
        return false;
    if (m.batchBones && info.batchBonesCount < slots)
        return false;
    if (m.batchBoneCounts && info.batchBoneCountsCount < m.batchCount)
        return false;
    if (m.batchOffsets && info.batchOffsetsCount < m.batchCount)
        return false;
    // A file gives bones for every slot, even for batches that use none.
    if (slots && !m.batchBones)
        return false;
    return moxtmesh::StripsConsistent(m) && moxtmesh::BatchesConsistent(m, numNodes);
}

// Whether valid(channel, bookkeeping) holds for every vertex channel, UVWs included.
template <typename F> bool EveryVertexChannel(const SKIVMesh& m, const SMeshInfo& info, F valid)
{
    for (const SVertexChannel& c : c_VertexChannels)
        if (!valid(m.*c.data, info.*c.info))
            return false;
    for (uint32_t k = 0; k < m.numUVWChannels; ++k)
        if (!valid(m.uvws[k], info.Uvw(k)))
            return false;
    return true;
}

bool ValidMesh(const SKIVMesh& m, const SMeshInfo& info, uint32_t numNodes)
{
    if (m.numUVWChannels != info.declaredUVWs || info.uvwsRead != info.declaredUVWs)
        return false;
    if (!ValidFaces(m, info.faces) || !ValidStripsAndBatches(m, info, numNodes))
        return false;

    if (m.interleaved)
    {
        // The buffer holds vertex-stride bytes per vertex; with no stride it holds nothing.
        const uint32_t stride = m.vertex.stride;
        if (info.interleavedBytes < static_cast<uint64_t>(stride) * m.numVertices ||
            (m.numVertices && !stride))
            return false;
        return EveryVertexChannel(m, info,
                                  [stride](const CKIVData& c, const SChannelInfo& ci)
                                  { return ValidInterleavedChannel(c, ci, stride); });
    }
    return EveryVertexChannel(m, info,
                              [&m](const CKIVData& c, const SChannelInfo& ci)
                              { return ValidOwnChannel(c, ci, m.numVertices); });
}

} // namespace

bool ValidateScene(const SKIVScene& s, const SSceneInfo& info)
{
    if (s.numMeshNodes > s.numNodes ||
        static_cast<uint64_t>(s.numMeshNodes) + s.numLights + s.numCameras > s.numNodes)
        return false;

    for (uint32_t i = 0; i < s.numCameras; ++i)
    {
        const SKIVCamera& c = s.cameras[i];
        if (!IndexOrNone(c.targetNodeIndex, s.numNodes))
            return false;
        if (c.fovAnimation && info.fovCounts[i] < s.numFrames)
            return false;
    }
    for (uint32_t i = 0; i < s.numLights; ++i)
        if (!IndexOrNone(s.lights[i].targetNodeIndex, s.numNodes))
            return false;
    for (uint32_t i = 0; i < s.numMaterials; ++i)
    {
        const SKIVMaterial& m = s.materials[i];
        for (int32_t t : {m.diffuseTexture, m.ambientTexture, m.specularColourTexture, m.specularLevelTexture,
                          m.bumpTexture, m.emissiveTexture, m.glossinessTexture, m.opacityTexture,
                          m.reflectionTexture, m.refractionTexture})
            if (!IndexOrNone(t, s.numTextures))
                return false;
    }
    for (uint32_t i = 0; i < s.numNodes; ++i)
        if (!ValidNode(s, i, info.nodes[i]))
            return false;
    if (!NoParentCycles(s))
        return false;
    for (uint32_t i = 0; i < s.numMeshes; ++i)
        if (!ValidMesh(s.meshes[i], info.meshes[i], s.numNodes))
            return false;
    return true;
}

void FreePartialScene(SKIVScene& scene, const SSceneInfo& info)
{
    // Vertex channels are freed here by what they really hold; the general release
    // below then sees none of them.
    for (uint32_t i = 0; i < scene.numMeshes && i < info.meshes.size(); ++i)
    {
        SKIVMesh& m = scene.meshes[i];
        const SMeshInfo& mi = info.meshes[i];
        for (const SVertexChannel& c : c_VertexChannels)
        {
            if ((mi.*c.info).owns)
                std::free((m.*c.data).data);
            (m.*c.data).data = nullptr;
        }
        for (uint32_t k = 0; k < m.numUVWChannels && m.uvws; ++k)
        {
            if (k < mi.UvwsHeld() && mi.Uvw(k).owns)
                std::free(m.uvws[k].data);
            m.uvws[k].data = nullptr;
        }
    }
    MOXTModelKIVFreeScene(scene);
}

} // namespace kivread
