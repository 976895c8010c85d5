#pragma once

/** A light as the dialogs handle it. */
struct SLight
{
    float colour[3] = {0.0f, 0.0f, 0.0f};
    int type = 0;                                  ///< EKIVLightType: 0 point, 1 directional, 2 spot
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};  ///< world position, w 1 (point and spot lights)
    float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f}; ///< world direction, w 0 (directional and spot lights)
    bool animated = false;                         ///< the light node has any animation
    float constantAttenuation = 0.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    float falloffAngle = 0.0f;
    float falloffExponent = 0.0f;
};
