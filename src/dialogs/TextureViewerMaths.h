#pragma once

#include "toolkit/MOXTVector.h"

/** The texture viewer's zoom factors, by zoom index: 1, 1.5, 2 and 3. */
extern const float c_fZoomLevels[4];
const int c_zoomLevelCount = 4;

/**
 * Orthographic projection centred on the viewer with y growing downwards: a point (x, y) in
 * pixels from the centre lands at (x / halfWidth, -y / halfHeight).
 */
MOXTMat4 TextureViewerProjection(float halfWidth, float halfHeight);

/** Scale by zoom after a translation by the pan offset: p lands at zoom x (p + pan). */
MOXTMat4 TextureViewerModel(float zoom, float panX, float panY);

/**
 * (x, y, 0, 1) through model, then projection, as the GL applies the same records; the x and
 * y of the result, without division by w.
 */
void TransformCoordinates(float x, float y, const MOXTMat4& model, const MOXTMat4& projection, float& outX,
                          float& outY);

/** What a drag of the mouse does to the pan offset of an image larger than the viewer. */
struct STextureViewerPan
{
    float x = 0;
    float y = 0;
};

/**
 * The pan offset after the mouse moved by (mouseDx, mouseDy) pixels: each step is the
 * movement over the zoom, truncated towards zero to whole texels. An axis takes its step only
 * while the image still covers the viewer along it afterwards (an image edge may reach the
 * viewer's border, never come inside); the other axis moves on its own.
 */
STextureViewerPan PanTextureViewer(const STextureViewerPan& pan, float mouseDx, float mouseDy, float zoom,
                                   int textureWidth, int textureHeight, const MOXTMat4& projection);
