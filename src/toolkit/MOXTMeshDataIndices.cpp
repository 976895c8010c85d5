/*
 * Counts, permutes and expands the triangle indices of one mesh in place. Both edits ask
 * FacesUsable before they touch an index and leave the mesh unchanged when it refuses. Expansion
 * has its new vertex block filled before it releases the old vertices and indices, so a failed
 * allocation changes nothing.
 */
#include "toolkit/MOXTMeshDataIndices.h"

#include "toolkit/MOXTMeshDataCheck.h"

#include <cstdlib>
#include <cstring>

using namespace moxtmesh;

unsigned int MOXTModelKIVCountIndices(const SKIVMesh& mesh)
{
    return static_cast<unsigned int>(IndexCount(mesh));
}

void MOXTModelKIVReorderFaces(SKIVMesh& mesh, int a, int b, int c)
{
    for (int corner : {a, b, c})
        if (corner < 0 || corner > 2)
            return;
    if (mesh.numFaces == 0 || mesh.numStrips != 0 || !FacesUsable(mesh, false))
        return;
    for (uint64_t t = 0; t < mesh.numFaces; ++t)
    {
        // All three corners are read before one is overwritten. With a, b, c = 0, 2, 1 the
        // triangle (7, 8, 9) becomes (7, 9, 8).
        const uint32_t old[3] = {IndexAt(mesh.faces, 3 * t), IndexAt(mesh.faces, 3 * t + 1),
                                 IndexAt(mesh.faces, 3 * t + 2)};
        SetIndexAt(mesh.faces, 3 * t, old[a]);
        SetIndexAt(mesh.faces, 3 * t + 1, old[b]);
        SetIndexAt(mesh.faces, 3 * t + 2, old[c]);
    }
}

void MOXTModelKIVDeIndex(SKIVMesh& mesh)
{
    const uint32_t stride = mesh.vertex.stride;
    if (!mesh.interleaved || mesh.numVertices == 0 || stride == 0 || !FacesUsable(mesh, true))
        return;
    const uint64_t count = IndexCount(mesh);
    // The index count becomes numVertices, which has only 32 bits.
    if (count == 0 || count > 0xFFFFFFFFull)
        return;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count) * stride));
    if (!buffer)
        return;
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(buffer + i * stride,
                    mesh.interleaved + static_cast<size_t>(IndexAt(mesh.faces, i)) * stride, stride);
    std::free(mesh.interleaved);
    mesh.interleaved = buffer;
    mesh.numVertices = static_cast<uint32_t>(count);
    std::free(mesh.faces.data);
    mesh.faces.data = nullptr;
    mesh.faces.numComponents = 0;
    mesh.faces.stride = 0;
}
