#pragma once

#include "engine/SCamera.h"
#include "toolkit/MOXTVector.h"

/**
 * The scene view's camera motions as plain maths on a camera, without a window: dolly,
 * pan, orbit and centring. A camera whose position and target coincide (or whose up
 * vector lies along its line of sight, for the orbit's tilt) has no direction to move
 * in; that part of the motion is left out instead of filling the camera with NaNs.
 */
namespace scenecamera
{
/** Whole scene units a dolly of amount moves at sensitivity s: amount × s² / 2, fractions
 *  dropped toward zero. */
int DollyStep(int amount, float sensitivity);

/** Moves position and target by step units toward the target. */
void Dolly(SCamera& camera, int step);

/** Units a pan moves per pixel in a scene of the given bounding radius: r³ × 1e-8 × s². */
float PanFactor(float sceneRadius, float sensitivity);

/** Moves position and target by dx × k along (line of sight × up) and dy × k along the up
 *  direction made square to the line of sight. */
void Pan(SCamera& camera, int dx, int dy, float k);

/** Turns position, target and up about pivot: first about the axis up × (position - target)
 *  by tiltAngle, then about the world y axis by turnAngle; radians. */
void Orbit(SCamera& camera, float tiltAngle, float turnAngle, const MOXTVec3& pivot);

/**
 * Turns the camera toward centre while keeping its distance along the line of sight;
 * the near plane comes in to that distance (not below 0.1) and the far plane goes out to
 * eight times it when needed. Returns the distance (0, and the camera unchanged, for a
 * camera without a line of sight).
 */
float CentreOn(SCamera& camera, const MOXTVec3& centre);

/** Brings the near plane in to distance (never below 0.1) and pushes the far plane out to
 *  eight times it, where the planes do not already reach that far. */
void KeepInPlanes(SCamera& camera, float distance);
} // namespace scenecamera
