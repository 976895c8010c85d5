#pragma once

#include "toolkit/MOXTVector.h"

/** A camera as the views and dialogs handle it. */
struct SCamera
{
    /** Free view camera. */
    static constexpr int c_freeCamera = -1;
    /** The camera that follows the selected node. */
    static constexpr int c_followSelection = -2;

    int number = c_freeCamera; ///< c_freeCamera, c_followSelection or a scene camera index
    float fov = 0.0f;          ///< radians
    float nearPlane = 0.0f;
    float farPlane = 1.0f;
    float effectiveFov = 0.0f; ///< the field of view drawn with, adjusted by the view to its aspect
    MOXTVec3 position;
    MOXTVec3 target;
    MOXTVec3 up;
    bool fovAnimated = false;      ///< the KIV camera has a field of view per frame
    bool positionAnimated = false; ///< the camera node moves (position or matrix keys)
};
