#pragma once

#include "toolkit/MOXTMatrix.h"

#include <cstdint>

// The model's private cache record.
struct SMOXTModelKIVImpl
{
    float currentFrame;
    float blend;
    int32_t frameIndex;
    uint32_t numNodes;             ///< size of the three arrays
    float* cachedFrame;            ///< per node, the frame worldCache holds
    MOXTMATRIXf* worldCache;       ///< per node, world matrix at cachedFrame
    MOXTMATRIXf* worldCacheFrame0; ///< per node, world matrix at frame 0
    bool fromMemory;               ///< adopted: the scene's arrays belong to the caller
};
