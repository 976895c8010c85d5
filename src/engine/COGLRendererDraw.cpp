/*
 * Draws the helper geometry (box outlines, line batches, small lit models, a textured rectangle)
 * through the fixed-function pipeline. The methods load the projection and model-view stacks,
 * point client arrays at ordinary memory, draw, and switch those arrays off again. The pointers
 * are real addresses, so no buffer may be bound to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER, or
 * the GL would take them as offsets. DrawLineBatch puts back the line width and depth state it
 * found; the others leave their matrices, and state such as the current colour or the bound
 * texture, changed.
 */
#include "engine/COGLRenderer.h"

#include "engine/COGLTexture.h"
#include "engine/SLineVertex.h"
#include "engine/SMatrixData.h"
#include "toolkit/MOXTModelKIV.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace
{

void LoadMatrix(GLenum mode, const MOXTMat4& m)
{
    // The matrix mode stays at the one loaded last. The sixteen floats are read column by column,
    // with the translation in elements 12 to 14.
    glMatrixMode(mode);
    glLoadMatrixf(m.f);
}

MOXTMat4 Scale(float s)
{
    // Only the diagonal is written here; element 15 and the zeros come from the default
    // constructor, so this relies on it giving the identity.
    MOXTMat4 m;
    m.f[0] = m.f[5] = m.f[10] = s;
    return m;
}

// Faces the viewer: the rotation and scale of the upper-left 3x3 go, the translation stays.
void RemoveRotation(MOXTMat4& m)
{
    // Elements are addressed as column * 4 + row, so column 1, row 1 is f[5]. The loops stop at 3
    // and never reach f[12] to f[14].
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.f[column * 4 + row] = column == row ? 1.0f : 0.0f;
}

// In an interleaved mesh the channel's data member holds a byte offset, not an address: a value of
// 12 means twelve bytes past mesh.interleaved.
const void* ChannelAddress(const SKIVMesh& mesh, const CKIVData& channel)
{
    return mesh.interleaved + reinterpret_cast<uintptr_t>(channel.data);
}

// The twelve edges of a box in the toolkit's corner order (0 the minimum, 7 the maximum).
const GLushort c_boxEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 0, 4, 2, 6, 3, 7, 1, 5, 4, 5, 5, 7, 7, 6, 6, 4};

struct SQuadVertex
{
    float x, y;
    float u, v;
    uint8_t colour[4];
};
// Four floats and four bytes make 4 * 4 + 4 = 20, so the assertion fails if padding creeps in.
static_assert(sizeof(SQuadVertex) == 20, "quad vertices are 20 bytes");

} // namespace

void COGLRenderer::DrawBoundingBox(const MOXTVec3* corners, const SMatrixData& data)
{
    LoadMatrix(GL_PROJECTION, data.projection);
    LoadMatrix(GL_MODELVIEW, data.worldView);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Stride 0 means tightly packed, so the eight corners must lie in memory as 24 consecutive
    // floats.
    glVertexPointer(3, GL_FLOAT, 0, corners);
    glDrawElements(GL_LINES, 24, GL_UNSIGNED_SHORT, c_boxEdges);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void COGLRenderer::DrawLineBatch(const SLineVertex* vertices, unsigned count, const MOXTMat4& world,
                                 const MOXTMat4& view, const MOXTMat4& projection, float scale, float lineWidth,
                                 bool depthTest, bool billboard)
{
    LoadMatrix(GL_PROJECTION, projection);

    // Read before anything is changed, so that the end of the method can restore the caller's
    // values.
    GLfloat oldWidth = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &oldWidth);
    const GLboolean oldDepthTest = glIsEnabled(GL_DEPTH_TEST);
    GLboolean oldDepthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glLineWidth(lineWidth);
    // Lines may be hidden by the scene's depth but never write their own, so they cannot hide what
    // is drawn after them.
    glDepthMask(GL_FALSE);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);

    MOXTMat4 modelView = view * world;
    if (billboard)
        RemoveRotation(modelView);
    // The scale comes after RemoveRotation, which would reset its diagonal to 1. Multiplied on the
    // right, it enlarges the lines about their own origin and leaves the translation alone.
    modelView = modelView * Scale(scale);
    LoadMatrix(GL_MODELVIEW, modelView);

    glVertexPointer(3, GL_FLOAT, sizeof(SLineVertex), vertices->position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SLineVertex), vertices->colour);
    // The count is of vertices, two to a line: 10 vertices draw 5 lines, and an odd last one is
    // ignored.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count));

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glLineWidth(oldWidth);
    if (oldDepthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(oldDepthMask);
}

void COGLRenderer::DrawInfoObject(CMOXTModelKIV* model, MOXTMat4 world, MOXTMat4 view, MOXTMat4 projection,
                                  float scale, MOXTVec4 (*colour)(int part), bool billboard)
{
    LoadMatrix(GL_PROJECTION, projection);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);

    MOXTMat4 viewWorld = view * world;
    if (billboard)
        RemoveRotation(viewWorld);

    // Draws at most the first two parts and uses one index for both node and mesh, so it stops at
    // the shorter of the two lists. A null model draws nothing.
    for (int part = 0; part < 2 && model && static_cast<uint32_t>(part) < model->numMeshes &&
                       static_cast<uint32_t>(part) < model->numNodes;
         ++part)
    {
        const MOXTVec4 c = colour ? colour(part) : MOXTVec4(1.0f, 1.0f, 1.0f, 1.0f);
        // Material and light get the same values and the GL multiplies them, so the colour counts
        // twice: a component of 0.5 gives a diffuse product of 0.45 * 0.45 = 0.2025.
        const GLfloat ambient[4] = {0.6f * c.x, 0.6f * c.y, 0.6f * c.z, 0.6f * c.w};
        const GLfloat diffuse[4] = {0.9f * c.x, 0.9f * c.y, 0.9f * c.z, 0.9f * c.w};
        const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT1, GL_SPECULAR, specular);

        // The scale stands to the left of the node's matrix, so it also scales the distance
        // between parts: a node at x = 10 with scale 2 lands at x = 20.
        const MOXTMat4 partMatrix = Scale(scale) * model->GetWorldMatrix(model->nodes[part]);
        // Set before the part's model-view matrix: the light stays fixed to the view.
        const GLfloat lightPosition[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        glLightfv(GL_LIGHT1, GL_POSITION, lightPosition);
        LoadMatrix(GL_MODELVIEW, viewWorld * partMatrix);

        const SKIVMesh& mesh = model->meshes[part];
        glVertexPointer(static_cast<GLint>(mesh.vertex.numComponents), GL_FLOAT,
                        static_cast<GLsizei>(mesh.vertex.stride), ChannelAddress(mesh, mesh.vertex));
        glNormalPointer(GL_FLOAT, static_cast<GLsizei>(mesh.normals.stride), ChannelAddress(mesh, mesh.normals));
        // Unlike the vertex channels, faces.data is used as an address directly. Any index type
        // other than unsigned short is read as 32-bit.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.numFaces * 3),
                       mesh.faces.dataType == EMOXTDataTypeUnsignedShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       mesh.faces.data);
    }

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT1);
}

void COGLRenderer::DrawScreenAlignedQuad(const CTexture* texture, int x, int y, int width, int height,
                                         const MOXTMat4& modelView, const MOXTMat4& projection)
{
    // Without a texture the quad is drawn plain white. With one, the object must really be a
    // COGLTexture, since the cast is unchecked.
    if (texture)
        glBindTexture(GL_TEXTURE_2D, static_cast<const COGLTexture*>(texture)->GetHandle());
    LoadMatrix(GL_PROJECTION, projection);
    LoadMatrix(GL_MODELVIEW, modelView);

    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
    // Strip order: the two triangles share the edge from (x0, y1) to (x1, y0). The v coordinate is
    // 1 at y and 0 at y + height; x = 10 and width = 100 span 10 to 110.
    const SQuadVertex quad[4] = {
        {x0, y0, 0.0f, 1.0f, {255, 255, 255, 255}},
        {x0, y1, 0.0f, 0.0f, {255, 255, 255, 255}},
        {x1, y0, 1.0f, 1.0f, {255, 255, 255, 255}},
        {x1, y1, 1.0f, 0.0f, {255, 255, 255, 255}},
    };
    if (texture)
        glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(SQuadVertex), &quad[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SQuadVertex), &quad[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SQuadVertex), quad[0].colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (texture)
        glDisable(GL_TEXTURE_2D);
}
