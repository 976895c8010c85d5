#pragma once

#include "engine/SCamera.h"
#include "engine/SLineVertex.h"
#include "toolkit/MOXTVector.h"

#include <cstdint>
#include <vector>

/// The frame renderer's maths, kept apart from the GL so it can be checked on its own.
namespace RenderPassMaths
{

/**
 * Perspective projection for the scene's coordinate system: 2 (and any unknown value) the
 * right-handed GL form with depth -1..1, 0 right-handed and 1 left-handed with depth 0..1.
 * fov is the full vertical angle in radians, aspect width / height.
 */
MOXTMat4 Projection(int coordSystem, float fov, float aspect, float nearPlane, float farPlane);

/** The camera's view matrix: left-handed in coordinate system 1, right-handed otherwise. */
MOXTMat4 View(const SCamera& camera, int coordSystem);

/** T(x, y, z). */
MOXTMat4 Translation(float x, float y, float z);

/** Gizmo scale for a model-view matrix: 0.0002 times the distance of the unit cube's centre,
 *  so gizmos keep about the same size on screen. */
float ScaleFactor(const MOXTMat4& modelView);

/** Light gizmo colours for part 0 and 1: yellow and pale yellow. */
MOXTVec4 InfoObjectColourLight(int part);
/** Camera gizmo colours for part 0 and 1: green and pale green. */
MOXTVec4 InfoObjectColourCamera(int part);

/** A line vertex with an ARGB colour (0xAARRGGBB) stored as red, green, blue, alpha bytes. */
SLineVertex LineVertex(float x, float y, float z, uint32_t argb);

/**
 * The ground grid of a scene of the given radius on y = 0: fine gets 45 lines along z then 45
 * along x (180 vertices) in colourB, centre the two lines through the origin (4 vertices) in
 * colourA.
 */
void BuildGrid(float radius, uint32_t colourA, uint32_t colourB, std::vector<SLineVertex>& fine,
               std::vector<SLineVertex>& centre);

/** The axis helper's constant line tables, in the units the helper scale multiplies. */
const std::vector<SLineVertex>& AxisLines();
const std::vector<SLineVertex>& AxisLetterX();
const std::vector<SLineVertex>& AxisLetterY();
const std::vector<SLineVertex>& AxisLetterZ();

/** Where a directional light's gizmo stands: twice the scene radius from its centre, against
 *  the light direction (normalised over all four components; a zero vector stays put). */
MOXTVec3 DirectionalGizmoPosition(const MOXTVec3& sceneCentre, float sceneRadius, const MOXTVec4& direction);

} // namespace RenderPassMaths
