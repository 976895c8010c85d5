#pragma once

#include "engine/SCamera.h"

class CScene;

/**
 * The object of scene under a point of a width × height view drawn with camera (its
 * effectiveFov, position, target and up, looking right-handed), or -1 for none. x and y
 * are widget pixels from the top left. Only triangles that wind counter-clockwise toward
 * the camera and lie beyond its near plane are hit, edges included; of several objects the
 * nearest hit wins, and of equal ones the lower index. No window or GL is needed.
 */
int PickSceneObject(CScene& scene, const SCamera& camera, int x, int y, int width, int height);
