/*
 * Prepares two inputs of fixed-function OpenGL drawing: a light position and the client array
 * pointers. LightPosition only computes, and its caller hands the result to GL; SetClientArrays
 * changes GL state directly and needs a current context. The arrays it enables stay enabled on
 * return, and GL reads through the pointers at draw time, so the mesh data must still exist then.
 */
#include "engine/OGLFixedFunction.h"

#include "engine/CScene.h"
#include "engine/SLight.h"
#include "toolkit/MOXTMatrix.h"
#include "toolkit/MOXTModelKIVRecords.h"
#include "toolkit/MOXTGeometry.h"

#include <GL/gl.h>

#include <cstdint>

namespace OGLFixedFunction
{

namespace
{
// m applied to the column vector v, as GL applies its matrices (the row-vector product with
// the vector on the left would use the transpose).
MOXTVec4 Apply(const MOXTMat4& m, const MOXTVec4& v)
{
    MOXTVec4 out;
    MOXTTransform(&out, &v, &m);
    return out;
}
} // namespace

MOXTVec4 LightPosition(const CScene& scene, const MOXTMat4& world)
{
    MOXTMat4 inverse;
    MOXTMatrixInverseF(inverse, world);
    // With w 0 the translation of the inverse has no effect on this default direction.
    if (scene.NumberOfLights() == 0)
        return Apply(inverse, MOXTVec4(1.0f, 1.0f, 1.0f, 0.0f));
    const SLight light = scene.GetLight(0);
    // GL expects the vector towards a directional light, hence the sign change; w 0 marks it as
    // directional.
    if (light.type == 1)
        return MOXTVec4(-light.direction[0], -light.direction[1], -light.direction[2], 0.0f);
    // GL multiplies the position by the current world-view matrix, so the world part must cancel:
    // for an object moved by (5, 0, 0), a light at (5, 1, 0) is passed as (0, 1, 0).
    return Apply(inverse, MOXTVec4(light.position[0], light.position[1], light.position[2], light.position[3]));
}

void SetClientArrays(const SKIVMesh& mesh, unsigned batch, bool texCoords)
{
    // A skinned triangle list without indices keeps its batches one after the other.
    unsigned first = 0;
    // Batch offsets count triangles, so an offset of 10 starts at vertex 30. An indexed mesh keeps
    // first at 0.
    if (mesh.boneIndices.numComponents != 0 && mesh.faces.data == nullptr && mesh.batchOffsets &&
        batch < mesh.batchCount)
        first = 3 * mesh.batchOffsets[batch];
    const auto at = [&](const CKIVData& channel)
    {
        // In an interleaved mesh, data holds a byte offset into the shared block instead of an
        // address.
        const uint8_t* base = mesh.interleaved ? mesh.interleaved + reinterpret_cast<uintptr_t>(channel.data)
                                               : static_cast<const uint8_t*>(channel.data);
        return base + static_cast<size_t>(first) * channel.stride;
    };
    if (mesh.vertex.numComponents == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(static_cast<GLint>(mesh.vertex.numComponents), GL_FLOAT,
                    static_cast<GLsizei>(mesh.vertex.stride), at(mesh.vertex));
    if (mesh.normals.numComponents != 0)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(mesh.normals.stride), at(mesh.normals));
    }
    if (texCoords && mesh.numUVWChannels > 0 && mesh.uvws && mesh.uvws[0].numComponents != 0)
    {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(static_cast<GLint>(mesh.uvws[0].numComponents), GL_FLOAT,
                          static_cast<GLsizei>(mesh.uvws[0].stride), at(mesh.uvws[0]));
    }
}

} // namespace OGLFixedFunction
