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
/**
 * Every motion has a step of its own formula, kept where it moves a scene of the given
 * bounding radius by a usable amount and held inside a band proportionate to the radius
 * elsewhere, so that scenes from a hundredth of a unit to hundreds of thousands of units
 * all move: per pixel of a drag between a 500th and a 100th of the radius, per wheel notch
 * between a 25th and a 5th of it (at sensitivity 1; the bands grow with s² like the
 * formulas). A radius that is not a positive finite number leaves the formula alone.
 */

/** Units a zoom drag of pixels moves at sensitivity s: pixels × s² / 2 within the band. */
float DollyStep(int pixels, float sensitivity, float sceneRadius);

/** Units a wheel notch of amount (the sensitivity truncated, negative backwards) moves:
 *  amount × s² / 2 within the band. */
float WheelStep(int amount, float sensitivity, float sceneRadius);

/** Moves position and target by step units toward the target. */
void Dolly(SCamera& camera, float step);

/** Units a pan moves per pixel: r³ × 1e-8 × s² within the band. */
float PanFactor(float sceneRadius, float sensitivity);

/** Moves position and target by dx × k along (line of sight × up) and dy × k along the up
 *  direction made square to the line of sight. */
void Pan(SCamera& camera, int dx, int dy, float k);

/** Turns position, target and up about pivot: first about the axis up × (position - target)
 *  by tiltAngle, then about the world y axis by turnAngle; radians. */
void Orbit(SCamera& camera, float tiltAngle, float turnAngle, const MOXTVec3& pivot);

/**
 * Turns the camera toward centre while keeping its distance along the line of sight;
 * the near plane comes in to that distance (not below 0.001) and the far plane goes out to
 * eight times it when needed. Returns the distance (0, and the camera unchanged, for a
 * camera without a line of sight).
 */
float CentreOn(SCamera& camera, const MOXTVec3& centre);

/** Brings the near plane in to distance (never below 0.001) and pushes the far plane out to
 *  eight times it, where the planes do not already reach that far. */
void KeepInPlanes(SCamera& camera, float distance);
} // namespace scenecamera
