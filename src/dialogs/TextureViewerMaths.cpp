/*
 * Works out where the viewer's image lands and how far a mouse drag may move it.
 * TextureViewerProjection and TextureViewerModel build the two matrices, and TransformCoordinates
 * applies them to a point in that order. PanTextureViewer sends two opposite image corners through
 * them at a trial offset and keeps an axis's step only if both edges pass.
 */
#include "dialogs/TextureViewerMaths.h"

#include <cmath>

const float c_fZoomLevels[4] = {1.0f, 1.5f, 2.0f, 3.0f};

MOXTMat4 TextureViewerProjection(float halfWidth, float halfHeight)
{
    MOXTMat4 m;
    for (float& f : m.f)
        f = 0.0f;
    // Both halves are divisors, so neither may be zero.
    m.f[0] = 1.0f / halfWidth;
    m.f[5] = -1.0f / halfHeight;
    m.f[10] = 1.0f;
    m.f[15] = 1.0f;
    return m;
}

MOXTMat4 TextureViewerModel(float zoom, float panX, float panY)
{
    MOXTMat4 scale, translation;
    MOXTMatrixScalingF(scale, zoom, zoom, 1.0f);
    MOXTMatrixTranslationF(translation, panX, panY, 0.0f);
    return scale * translation;
}

void TransformCoordinates(float x, float y, const MOXTMat4& model, const MOXTMat4& projection, float& outX,
                          float& outY)
{
    // The records are the GL's column-major matrices: element (row r, column c) is f[4c + r].
    const auto apply = [](const MOXTMat4& m, const float(&v)[4], float(&out)[4])
    {
        for (int r = 0; r < 4; ++r)
            out[r] = m.f[r] * v[0] + m.f[4 + r] * v[1] + m.f[8 + r] * v[2] + m.f[12 + r] * v[3];
    };
    const float point[4] = {x, y, 0.0f, 1.0f};
    float world[4], clip[4];
    apply(model, point, world);
    apply(projection, world, clip);
    outX = clip[0];
    outY = clip[1];
}

STextureViewerPan PanTextureViewer(const STextureViewerPan& pan, float mouseDx, float mouseDy, float zoom,
                                   int textureWidth, int textureHeight, const MOXTMat4& projection)
{
    // At zoom 2 a 5-pixel movement gives 2.5 and so a step of 2; a 1-pixel movement gives none.
    const float dx = std::trunc(mouseDx * (1.0f / zoom));
    const float dy = std::trunc(mouseDy * (1.0f / zoom));
    const MOXTMat4 model = TextureViewerModel(zoom, pan.x + dx, pan.y + dy);
    float x0, y0, x1, y1;
    // Subtracting the integer half keeps odd sizes whole: width 5 runs from -2 to 3.
    TransformCoordinates(float(-(textureWidth / 2)), float(-(textureHeight / 2)), model, projection, x0, y0);
    TransformCoordinates(float(textureWidth - textureWidth / 2), float(textureHeight - textureHeight / 2),
                         model, projection, x1, y1);
    STextureViewerPan moved = pan;
    if (x0 <= -1.0f && x1 >= 1.0f)
        moved.x += dx;
    // The projection flips y, so the top edge y0 is tested against 1 and the bottom edge y1
    // against -1.
    if (y0 >= 1.0f && y1 <= -1.0f)
        moved.y += dy;
    return moved;
}
